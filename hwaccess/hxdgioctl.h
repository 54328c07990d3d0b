// The request interface between libhwaccess and the kernel driver "hwaccdrv":
// the eleven device control codes and the records that cross the wire. The
// driver side (the machine's built-in hwaccdrv) includes this header too, so
// both ends share one definition of every code, size and offset.
//
// Every record is packed and little-endian, holds no pointer and keeps its
// exact size on any build (addresses are 32-bit numbers; windows and DMA
// blocks live in the low 2 GB of the process).
#pragma once
#include <cstddef>
#include <cstdint>

// Device type 0xA410, read and write access, functions 0xB10-0xB1A.
// GET_VERSION uses direct output; all others are buffered. Every request is
// synchronous.
enum : uint32_t {
    IOCTL_HXDG_GET_VERSION = 0xA410EC42,       // in: none; out: u32 driver version
    IOCTL_HXDG_PCI_SCAN = 0xA410EC44,          // in: none; out: up to 100 HxDgPCIScanRecord
    IOCTL_HXDG_SET_PORT_MAP = 0xA410EC48,      // in: HxDgPortMap; out: none
    IOCTL_HXDG_ALLOC_CONTIGUOUS = 0xA410EC4C,  // in: u32 size; out: HxDgContiguousBlock
    IOCTL_HXDG_FREE_CONTIGUOUS = 0xA410EC50,   // in: HxDgContiguousBlock; out: none
    IOCTL_HXDG_PCI_READ_CONFIG = 0xA410EC54,   // in/out: HxDgPCIConfigRequest
    IOCTL_HXDG_PCI_WRITE_CONFIG = 0xA410EC58,  // in/out: HxDgPCIConfigRequest
    IOCTL_HXDG_MAP_MMIO = 0xA410EC5C,          // in: HxDgMMIOMapRequest; out: u32 user address
    IOCTL_HXDG_UNMAP_MMIO = 0xA410EC60,        // in: u32 user address; out: none
    IOCTL_HXDG_FLUSH_BUFFERS = 0xA410EC64,     // in: none; out: none
    IOCTL_HXDG_FLUSH_DMA = 0xA410EC68,         // in: HxDgFlushDMARequest; out: none
};

#pragma pack(push, 1)

// Maps a range of an adapter's memory space into the calling process,
// uncached. The reply is exactly 4 bytes: the user address of the first byte.
struct HxDgMMIOMapRequest {
    uint32_t InterfaceType;  // the caller's interface type (the engine passes 0)
    uint32_t BusNumber;      // PCI bus number
    uint64_t BusAddress;     // physical bus address of the window (high half 0)
    uint32_t AddressSpace;   // 0 = memory space
    uint32_t Length;         // window length in bytes
};

// One physically contiguous DMA block as the driver describes it. The library
// keeps the record and hands it back unchanged to free or flush the block; the
// driver words are the driver's own bookkeeping.
struct HxDgContiguousBlock {
    uint32_t DriverWords[3];
    uint32_t UserAddress;      // the block in the calling process
    uint32_t PhysicalAddress;  // bus address of the first byte
    uint32_t DriverTag;
    uint32_t Length;           // bytes
};

struct HxDgFlushDMARequest {
    HxDgContiguousBlock Block;
    uint32_t Value;
};

// Sent and returned in the same 20-byte buffer.
struct HxDgPCIConfigRequest {
    uint32_t Bus;
    uint32_t Device;   // device number in bits 0-4, function number in bits 5-7
    uint32_t Offset;   // configuration space offset
    uint8_t Data[4];   // the first Length bytes: written on a write, read on a read
    uint32_t Length;   // 1-4 (0 transfers nothing)
};

// One PCI function in the scan reply, back to back with the next.
struct HxDgPCIScanRecord {
    uint32_t Bus;
    uint32_t Slot;      // device number in bits 0-4, function number in bits 5-7
    uint32_t Function;
    uint8_t Config[256];
};

// The processor's I/O permission map convention: bit n (byte n/8, bit n%8) is
// port n, 1 = access denied.
struct HxDgPortMap {
    uint8_t Bits[8192];
};

#pragma pack(pop)

// Configuration space helpers for HxDgPCIConfigRequest::Device.
constexpr uint32_t kHxDgSlotDeviceMask = 0x1F;
constexpr uint32_t kHxDgSlotFunctionShift = 5;

constexpr uint32_t kHxDgMaxScanRecords = 100;
constexpr uint32_t kHxDgScanBufferSize = 26800;  // room for kHxDgMaxScanRecords records
constexpr uint32_t kHxDgPortCount = 65536;

static_assert(sizeof(HxDgMMIOMapRequest) == 24, "map request is 24 bytes");
static_assert(offsetof(HxDgMMIOMapRequest, InterfaceType) == 0, "");
static_assert(offsetof(HxDgMMIOMapRequest, BusNumber) == 4, "");
static_assert(offsetof(HxDgMMIOMapRequest, BusAddress) == 8, "");
static_assert(offsetof(HxDgMMIOMapRequest, AddressSpace) == 16, "");
static_assert(offsetof(HxDgMMIOMapRequest, Length) == 20, "");

static_assert(sizeof(HxDgContiguousBlock) == 28, "contiguous block is 28 bytes");
static_assert(offsetof(HxDgContiguousBlock, DriverWords) == 0, "");
static_assert(offsetof(HxDgContiguousBlock, UserAddress) == 12, "");
static_assert(offsetof(HxDgContiguousBlock, PhysicalAddress) == 16, "");
static_assert(offsetof(HxDgContiguousBlock, DriverTag) == 20, "");
static_assert(offsetof(HxDgContiguousBlock, Length) == 24, "");

static_assert(sizeof(HxDgFlushDMARequest) == 32, "flush request is 32 bytes");
static_assert(offsetof(HxDgFlushDMARequest, Block) == 0, "");
static_assert(offsetof(HxDgFlushDMARequest, Value) == 28, "");

static_assert(sizeof(HxDgPCIConfigRequest) == 20, "config request is 20 bytes");
static_assert(offsetof(HxDgPCIConfigRequest, Bus) == 0, "");
static_assert(offsetof(HxDgPCIConfigRequest, Device) == 4, "");
static_assert(offsetof(HxDgPCIConfigRequest, Offset) == 8, "");
static_assert(offsetof(HxDgPCIConfigRequest, Data) == 12, "");
static_assert(offsetof(HxDgPCIConfigRequest, Length) == 16, "");

static_assert(sizeof(HxDgPCIScanRecord) == 268, "scan record is 268 bytes");
static_assert(offsetof(HxDgPCIScanRecord, Bus) == 0, "");
static_assert(offsetof(HxDgPCIScanRecord, Slot) == 4, "");
static_assert(offsetof(HxDgPCIScanRecord, Function) == 8, "");
static_assert(offsetof(HxDgPCIScanRecord, Config) == 12, "");

static_assert(sizeof(HxDgPortMap) == kHxDgPortCount / 8, "port map is 8192 bytes");
static_assert(kHxDgScanBufferSize == kHxDgMaxScanRecords * sizeof(HxDgPCIScanRecord), "scan buffer holds 100 records");
