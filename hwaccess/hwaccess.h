// libhwaccess: sessions, the kernel driver "hwaccdrv", register windows, I/O
// ports, PCI configuration space, PCI bus scans with physical slot numbers,
// physically contiguous DMA memory, the cross-process table of claimed
// adapters and the hand-over from the network driver, IP settings, delays and
// the debug level. Plain C functions with 32-bit integers and pointers;
// failures are result codes, never exceptions.
//
// Results: 0 is success; the codes of HxDgError are the library's own; every
// other non-zero value is a system error number (8 out of memory, 15 adapter
// not listed by the device manager, 87 bad parameter, ...).
#pragma once
#include <stdint.h>

#if defined(__GNUC__)
#define HXDG_API __attribute__((visibility("default")))
#else
#define HXDG_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

// A session handle: unique across all processes that have the library loaded
// at the same time; 0 is never handed out.
typedef uint32_t HxDgHandle;

typedef uint32_t HxDgError;
enum {
    HXDG_SUCCESS = 0,
    HXDG_ERR_INTERNAL = 3,       // driver not open, a driver reply of the wrong size
    HXDG_ERR_HANDLE = 4,         // invalid handle; HxDgInit with a null out-pointer
    HXDG_ERR_NO_ADMIN = 6,       // driver installation refused
    HXDG_ERR_SELECTED = 7,       // adapter claimed by another session, or the hand-over failed
    HXDG_ERR_MAP = 11,           // register window mapping failed
    HXDG_ERR_UNMAP = 12,         // register window release failed
    HXDG_ERR_REGISTER = 13,      // register offset outside every mapped window
    HXDG_ERR_OFFSET = 16,        // address of no mapped window; denied I/O port
    HXDG_ERR_PARAMETER = 17,     // bad argument, an address that no block holds
    HXDG_ERR_MEMORY = 22,        // 10000 sessions, no memory, claim table full
    HXDG_ERR_DRIVER_FILE = 27,   // driver open or installation failed
};

// One PCI function of the last scan (24 bytes).
typedef struct HxDgPCIScanEntry {
    uint32_t Bus;
    int32_t Slot;       // physical slot (-1 = none known); the driver's slot number when the result is 15
    uint32_t Device;    // device number (driver's slot number AND 0x1F)
    uint32_t Function;
    uint16_t VendorId;
    uint16_t DeviceId;
    uint16_t SubsystemVendorId;  // 0 unless the header type (AND 0x7F) is 0
    uint16_t SubsystemId;
} HxDgPCIScanEntry;

// ---- sessions and error texts
// 0 and *out; 4 for a null out; 22 at 10000 sessions of this process; 27 or 6
// when the driver cannot be opened or installed.
HXDG_API HxDgError HxDgInit(HxDgHandle* out);
// 0, or 4 for an invalid handle. Windows and blocks still held are not released.
HXDG_API HxDgError HxDgDeinit(HxDgHandle handle);
// Writes the text of `code` (at most `size` bytes, NUL-terminated); nothing for
// an invalid handle.
HXDG_API void HxDgGetErrString(HxDgHandle handle, uint32_t code, char* buffer, int32_t size);
// The outcome of the session's last call, or 4 for an invalid handle.
HXDG_API uint32_t HxDgGetLastError(HxDgHandle handle);
// 0 (library version 0x00010000 and the driver's version word); 87 for a null
// pointer; 3 when this process has not opened the driver; else the request's error.
HXDG_API uint32_t HxDgGetVersion(uint32_t* libraryVersion, uint32_t* driverVersion);

// ---- register windows (stored as the session's last error)
// 0 and *userAddress; 17 for size 0 or a null userAddress; 22; 11 when the
// driver cannot map it or its reply is not the 4-byte address (*userAddress
// is then left as it was).
HXDG_API HxDgError HxDgInitMMIO(HxDgHandle handle, uint32_t interfaceType, uint32_t device, uint32_t bus,
                                uint32_t physicalBase, uint32_t size, uint32_t* userAddress);
// 0; 16 when no window of the session starts there; 12 when the driver refuses.
HXDG_API HxDgError HxDgReleaseMMIO(HxDgHandle handle, uint32_t userAddress);
// The offset addresses the first window of the session (in mapping order)
// that holds the whole access (offset + width <= size); else 13.
HXDG_API HxDgError HxDgReadRegisterU8(HxDgHandle handle, uint32_t offset, uint8_t* value);
HXDG_API HxDgError HxDgReadRegisterU16(HxDgHandle handle, uint32_t offset, uint16_t* value);
HXDG_API HxDgError HxDgReadRegisterU32(HxDgHandle handle, uint32_t offset, uint32_t* value);
HXDG_API void HxDgWriteRegisterU8(HxDgHandle handle, uint32_t offset, uint8_t value);
HXDG_API void HxDgWriteRegisterU16(HxDgHandle handle, uint32_t offset, uint16_t value);
HXDG_API void HxDgWriteRegisterU32(HxDgHandle handle, uint32_t offset, uint32_t value);

// ---- I/O ports
// The value read. A port this session has not opened, or one the process's
// I/O permission map denies, returns 16 as the value and stores 16; an invalid
// handle returns 4. Success leaves the last error as it was.
HXDG_API uint8_t HxDgPortInU8(HxDgHandle handle, uint32_t port);
HXDG_API uint16_t HxDgPortInU16(HxDgHandle handle, uint32_t port);
HXDG_API uint32_t HxDgPortInU32(HxDgHandle handle, uint32_t port);
HXDG_API void HxDgPortOutU8(HxDgHandle handle, uint32_t port, uint8_t value);
HXDG_API void HxDgPortOutU16(HxDgHandle handle, uint32_t port, uint16_t value);
HXDG_API void HxDgPortOutU32(HxDgHandle handle, uint32_t port, uint32_t value);
// Opens ports base .. base + count (count + 1 ports): 0; 17 past port 65535;
// else the driver request's error. The process may use a port only where
// every one of its sessions has opened it.
HXDG_API uint32_t HxDgInitPortRange(HxDgHandle handle, uint32_t base, uint32_t count);
// The session refuses ports base .. base + count again: 0, or 4. The process's
// map at the driver is not changed.
HXDG_API uint32_t HxDgFreePortRange(HxDgHandle handle, uint32_t base, uint32_t count);

// ---- PCI configuration space (no session). `device` is the device number
// (function 0). 0; 17 for a null buffer or length above 4; 3 for a malformed
// reply; else the request's system error.
HXDG_API uint32_t HxDgPCIReadConfigData(uint32_t bus, uint32_t device, uint32_t offset, void* buffer,
                                        uint32_t length);
HXDG_API uint32_t HxDgPCIWriteConfigData(uint32_t bus, uint32_t device, uint32_t offset, void* buffer,
                                         uint32_t length);

// ---- PCI bus scan
// The number of functions found, or on failure 3, 22 or a system error. A
// failed scan leaves no entry in the list, so a result n is a count exactly
// when HxDgPCIScanGetEntry(n - 1, ...) does not return 87.
HXDG_API int32_t HxDgPCIScan(void);
// 0; 87 for an index not below the count or a null entry; 15 when the device
// manager does not list the device (the entry is copied all the same).
HXDG_API uint32_t HxDgPCIScanGetEntry(uint32_t index, HxDgPCIScanEntry* entry);

// ---- debug level (registry)
HXDG_API uint32_t HxDgSetDebugLevel(uint32_t level);
// The level, or the registry's error code (the two cannot be told apart).
HXDG_API uint32_t HxDgGetDebugLevel(void);

// ---- contiguous DMA memory
HXDG_API void HxDgFlushBuffers(HxDgHandle handle);
// The block's process address, or 0 (the reason stays as the last error).
HXDG_API uint32_t HxDgAllocContiguousMemory(HxDgHandle handle, uint32_t size);
HXDG_API void HxDgFreeContiguousMemory(HxDgHandle handle, uint32_t userAddress);
HXDG_API uint32_t HxDgFlushDMABuffers(HxDgHandle handle, uint32_t userAddress, uint32_t value);
// 0 (and 17 stored) for an address of no block of the session.
HXDG_API uint32_t HxDgVirt2Phys(HxDgHandle handle, uint32_t address);
HXDG_API uint32_t HxDgPhys2Virt(HxDgHandle handle, uint32_t address);

// ---- adapter claims
// 0 claimed (or already by this session); 7 claimed by another session or
// the hand-over failed; 22 when all 20 rows of the table are taken; 4.
HXDG_API uint32_t HxDgSelectDevice(HxDgHandle handle, uint32_t bus, uint32_t device);
// 0 released; 7 not claimed by this session; 4.
HXDG_API uint32_t HxDgDeselectDevice(HxDgHandle handle, uint32_t bus, uint32_t device);
// The 1-based row holding (bus, device), 0 when none, -1 for an invalid handle.
HXDG_API int32_t HxDgIsCardSelected(HxDgHandle handle, uint32_t bus, uint32_t device);

// ---- waits: on the process clock. There is no thread message queue on this
// platform, so HxDgDelayMs always returns 0 after the wait.
HXDG_API int32_t HxDgDelayMs(uint32_t ms);
HXDG_API void HxDgSleep(uint32_t ms);

// ---- IP settings of the adapter this process claimed last. The texts live in
// buffers of the calling thread, overwritten by its next call of the same
// function. Null when there is no claimed adapter, it is not bound to TCP/IP
// or a setting is missing.
HXDG_API char* HxDgLibGetIPAddr(uint32_t ignored, char* isStatic);
HXDG_API char* HxDgLibGetSubnetMask(uint32_t ignored);

// Enables (non-zero) or disables the device node of (bus, device), keeping its
// PCI header: 0, or -1 when no node is at that location.
HXDG_API int32_t HxDgLibSwitchDeviceState(uint32_t bus, uint32_t device, uint32_t enable);

#ifdef __cplusplus
}  // extern "C"
#include <cstddef>
static_assert(sizeof(HxDgPCIScanEntry) == 24, "HxDgPCIScanEntry is 24 bytes");
static_assert(offsetof(HxDgPCIScanEntry, Slot) == 4, "");
static_assert(offsetof(HxDgPCIScanEntry, Device) == 8, "");
static_assert(offsetof(HxDgPCIScanEntry, Function) == 12, "");
static_assert(offsetof(HxDgPCIScanEntry, VendorId) == 16, "");
static_assert(offsetof(HxDgPCIScanEntry, DeviceId) == 18, "");
static_assert(offsetof(HxDgPCIScanEntry, SubsystemVendorId) == 20, "");
static_assert(offsetof(HxDgPCIScanEntry, SubsystemId) == 22, "");
#endif
