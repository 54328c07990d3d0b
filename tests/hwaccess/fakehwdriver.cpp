/*
 * Plays the hardware access driver inside the test process. Each call enters through request(),
 * which counts it, applies the failure a test may have set, and otherwise lets answer() pass it to
 * the handler for its code. The handlers work on the simulated PCI functions and on lists of the
 * windows and memory blocks handed out, which stay valid until they are released or the object is
 * destroyed. Tests prepare functions, failWith and replyBytes beforehand and read counts,
 * configLog and lastPortMap afterwards.
 */
#include "fakehwdriver.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstring>

#include "platform/portio.h"
#include "platform/service.h"
#include "platform/winerr.h"

namespace {

constexpr uint32_t kBlockTag = 0x484B4C42;  // the driver's mark on its own records
// Size of each function's register bank and also the longest window mapWindow() grants.
constexpr uint32_t kWindowBytes = 0x4000;

// ctx is the pointer registerAsBuiltin() passed in. It must be cast back to FakeHwDriver first,
// since that is the type it had when it became a void pointer. The same object is returned on
// every call, so its state outlives a reopen.
plat::DeviceObject* factory(void* ctx) { return static_cast<FakeHwDriver*>(ctx); }

}  // namespace

// Builds the value from the lowest byte up. Bytes past the end read as 0xFF, so a 4-byte read with
// only two bytes left gives 0xFFFF in its upper half.
uint32_t FakeRegisters::mmioRead(uint32_t offset, unsigned width) {
    uint32_t v = 0;
    for (unsigned i = 0; i < width; ++i)
        v |= uint32_t(offset + i < bytes.size() ? bytes[offset + i] : 0xFF) << (8 * i);
    return v;
}

// Stores the lowest byte first and drops the bytes that fall past the end, so a write across the
// end is done in part.
void FakeRegisters::mmioWrite(uint32_t offset, unsigned width, uint32_t value) {
    for (unsigned i = 0; i < width; ++i)
        if (offset + i < bytes.size()) bytes[offset + i] = uint8_t(value >> (8 * i));
}

// Configuration space is little-endian: 0x4320 is stored as 0x20 at off and 0x43 at off + 1,
// whatever the host's byte order.
void FakeFunction::setU16(uint32_t off, uint16_t v) {
    config[off] = uint8_t(v);
    config[off + 1] = uint8_t(v >> 8);
}

void FakeFunction::setU32(uint32_t off, uint32_t v) {
    for (int i = 0; i < 4; ++i) config[off + i] = uint8_t(v >> (8 * i));
}

// The low four bits of a memory BAR are flags and not address: 0xF0000008 gives 0xF0000000.
// mapWindow() compares this result with the address asked for.
uint32_t FakeFunction::bar0() const {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= uint32_t(config[0x10 + i]) << (8 * i);
    return v & ~0xFu;
}

// Fills in only the header fields the tests use, at their standard offsets.
FakeFunction makeFunction(uint32_t bus, uint32_t device, uint32_t function, uint16_t vendor, uint16_t deviceId,
                          uint8_t headerType, uint16_t subVendor, uint16_t subsystem, uint32_t bar) {
    FakeFunction f;
    f.bus = bus;
    f.device = device;
    f.function = function;
    f.setU16(0x00, vendor);
    f.setU16(0x02, deviceId);
    f.config[0x0E] = headerType;
    f.setU16(0x2C, subVendor);
    f.setU16(0x2E, subsystem);
    f.setU32(0x10, bar);
    // Held by shared pointer, so copies of the function, such as the one stored in the driver's
    // list, keep using one register bank.
    f.registers = std::make_shared<FakeRegisters>(kWindowBytes);
    return f;
}

FakeHwDriver::FakeHwDriver() = default;

FakeHwDriver::~FakeHwDriver() {
    // This body runs before the members are destroyed, so the windows are unmapped while the
    // register banks behind them still exist.
    for (uint32_t w : windows_) plat::mmioUnmapWindow(w);
    for (Block& b : blocks_) munmap(b.memory, b.span);
}

// Registers this very object and not a copy, so it has to stay alive as long as the registration
// can be used.
void FakeHwDriver::registerAsBuiltin() { plat::registerBuiltinDriver("hwaccdrv", factory, this); }

void FakeHwDriver::unregisterBuiltin() { plat::unregisterBuiltinDriver("hwaccdrv"); }

// slot holds the device in bits 0 to 4 and the function in bits 5 to 7: 0x21 is device 1, function
// 1. The pointer goes into the functions vector and may dangle once that grows.
FakeFunction* FakeHwDriver::find(uint32_t bus, uint32_t slot) {
    for (FakeFunction& f : functions)
        if (f.bus == bus && f.device == (slot & 0x1F) && f.function == (slot >> 5 & 7)) return &f;
    return nullptr;
}

uint32_t FakeHwDriver::request(uint32_t code, const void* in, uint32_t inLen, void* out, uint32_t outLen,
                               uint32_t* returned) {
    // Counted before anything can fail, so refused requests show up in counts as well.
    ++counts[code];
    *returned = 0;
    auto fail = failWith.find(code);
    // Returned before answer() runs, so a forced failure changes no state.
    if (fail != failWith.end()) return fail->second;
    uint32_t e = answer(code, in, inLen, out, outLen, returned);
    auto odd = replyBytes.find(code);
    // Only the count of a successful answer is replaced. The request has had its effect and the
    // output is filled by then; an allocation, for example, has really been made.
    if (e == 0 && odd != replyBytes.end()) *returned = odd->second;
    return e;
}

uint32_t FakeHwDriver::answer(uint32_t code, const void* in, uint32_t inLen, void* out, uint32_t outLen,
                              uint32_t* returned) {
    switch (code) {
    case IOCTL_HXDG_GET_VERSION:
        if (outLen < 4) return plat::kErrInsufficientBuffer;
        std::memcpy(out, &version, 4);
        *returned = 4;
        return 0;
    case IOCTL_HXDG_PCI_SCAN: return scan(out, outLen, returned);
    case IOCTL_HXDG_SET_PORT_MAP:
        if (inLen != sizeof(HxDgPortMap)) return plat::kErrInvalidParameter;
        // Kept so that a test can compare the bytes sent, while the next call puts the map into
        // force.
        lastPortMap.assign(static_cast<const uint8_t*>(in), static_cast<const uint8_t*>(in) + inLen);
        plat::setIoPermissionMap(static_cast<const uint8_t*>(in));
        return 0;
    case IOCTL_HXDG_ALLOC_CONTIGUOUS: return alloc(in, inLen, out, outLen, returned);
    case IOCTL_HXDG_FREE_CONTIGUOUS: return freeBlock(in, inLen);
    case IOCTL_HXDG_PCI_READ_CONFIG: return config(false, in, inLen, out, outLen, returned);
    case IOCTL_HXDG_PCI_WRITE_CONFIG: return config(true, in, inLen, out, outLen, returned);
    case IOCTL_HXDG_MAP_MMIO: return mapWindow(in, inLen, out, outLen, returned);
    case IOCTL_HXDG_UNMAP_MMIO: {
        if (inLen != 4) return plat::kErrInvalidParameter;
        uint32_t address = 0;
        std::memcpy(&address, in, 4);
        for (auto it = windows_.begin(); it != windows_.end(); ++it) {
            // Only addresses that mapWindow() handed out and that are still mapped are accepted,
            // so a second unmap of the same address fails.
            if (*it != address) continue;
            plat::mmioUnmapWindow(address);
            // Erasing invalidates the iterator, so the loop must be left at once.
            windows_.erase(it);
            return 0;
        }
        return plat::kErrInvalidParameter;
    }
    case IOCTL_HXDG_FLUSH_BUFFERS: return 0;
    case IOCTL_HXDG_FLUSH_DMA: {
        if (inLen != sizeof(HxDgFlushDMARequest)) return plat::kErrInvalidParameter;
        HxDgFlushDMARequest req;
        std::memcpy(&req, in, sizeof req);
        // The block must match a live one in its whole record, not just by address.
        return findBlock(req.Block) ? uint32_t(0) : uint32_t(plat::kErrInvalidParameter);
    }
    default: return plat::kErrInvalidParameter;
    }
}

uint32_t FakeHwDriver::scan(void* out, uint32_t outLen, uint32_t* returned) {
    uint32_t n = 0;
    auto* records = static_cast<HxDgPCIScanRecord*>(out);
    for (const FakeFunction& f : functions) {
        // Stops at the record limit or when the next record would not fit. That is no error: room
        // for two and a half records yields two, and the caller learns the number from the byte
        // count.
        if (n == kHxDgMaxScanRecords || (n + 1) * sizeof(HxDgPCIScanRecord) > outLen) break;
        HxDgPCIScanRecord r;
        r.Bus = f.bus;
        // The same packing find() undoes: device 1, function 1 becomes 0x21.
        r.Slot = f.device | f.function << 5;
        r.Function = f.function;
        std::memcpy(r.Config, f.config.data(), sizeof r.Config);
        std::memcpy(&records[n++], &r, sizeof r);
    }
    *returned = n * uint32_t(sizeof(HxDgPCIScanRecord));
    return 0;
}

// Reads and writes share one record, which travels in both directions; the reply is the request
// with its Data filled in by a read or left as sent by a write.
uint32_t FakeHwDriver::config(bool write, const void* in, uint32_t inLen, void* out, uint32_t outLen,
                              uint32_t* returned) {
    if (inLen != sizeof(HxDgPCIConfigRequest) || outLen < sizeof(HxDgPCIConfigRequest)) return plat::kErrInvalidParameter;
    HxDgPCIConfigRequest req;
    std::memcpy(&req, in, sizeof req);
    FakeFunction* f = find(req.Bus, req.Device);
    if (!f || req.Length > 4 || req.Offset + req.Length > f->config.size()) return plat::kErrInvalidParameter;
    // Starts at zero so that the log has clean upper bytes for short accesses: 11 22 33 is logged
    // as 0x00332211 on a little-endian host.
    uint32_t data = 0;
    if (write) {
        std::memcpy(&f->config[req.Offset], req.Data, req.Length);
        std::memcpy(&data, req.Data, req.Length);
    } else {
        std::memcpy(req.Data, &f->config[req.Offset], req.Length);
        std::memcpy(&data, req.Data, req.Length);
    }
    // Reached only by accesses that were carried out, so refused requests appear in counts but not
    // here.
    configLog.push_back(ConfigAccess{write, req.Bus, req.Device, req.Offset, req.Length, data});
    std::memcpy(out, &req, sizeof req);
    *returned = sizeof req;
    return 0;
}

uint32_t FakeHwDriver::mapWindow(const void* in, uint32_t inLen, void* out, uint32_t outLen, uint32_t* returned) {
    if (inLen != sizeof(HxDgMMIOMapRequest) || outLen < 4) return plat::kErrInvalidParameter;
    HxDgMMIOMapRequest req;
    std::memcpy(&req, in, sizeof req);
    // Only the BAR of a function that exists, and no more of it than it has.
    for (FakeFunction& f : functions) {
        // A BAR of 0 counts as absent; without that test a request for address 0 would match such
        // a function.
        if (f.bus != req.BusNumber || f.bar0() == 0 || f.bar0() != req.BusAddress || req.Length > kWindowBytes) continue;
        // The window works directly on the function's own bank, so a test sees register writes
        // there and two windows on one function share their contents.
        uint32_t address = plat::mmioMapWindow(req.Length, f.registers.get());
        if (address == 0) return plat::kErrNotEnoughMemory;
        windows_.push_back(address);
        std::memcpy(out, &address, 4);
        *returned = 4;
        return 0;
    }
    return plat::kErrInvalidParameter;
}

uint32_t FakeHwDriver::alloc(const void* in, uint32_t inLen, void* out, uint32_t outLen, uint32_t* returned) {
    if (inLen != 4 || outLen < sizeof(HxDgContiguousBlock)) return plat::kErrInvalidParameter;
    uint32_t size = 0;
    std::memcpy(&size, in, 4);
    uint32_t page = uint32_t(sysconf(_SC_PAGESIZE));
    // Rounds up to whole pages: with 4096-byte pages 82000 becomes 86016. Size 0 gives 0, and so
    // does a size so large that the sum wraps around; both are refused below.
    uint32_t span = (size + page - 1) / page * page;
    if (span == 0) return plat::kErrInvalidParameter;
    // The record has only 32 bits for the user address, so the mapping must lie in the low part of
    // the address space; otherwise the cast below would cut the address off.
    void* p = mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_32BIT, -1, 0);
    if (p == MAP_FAILED) return plat::kErrNotEnoughMemory;
    Block b{};
    // Zeroed first because findBlock() compares records byte by byte. The running id keeps records
    // distinct even when mmap returns an address that was used before.
    b.record.DriverWords[0] = nextBlockId_++;
    b.record.UserAddress = uint32_t(reinterpret_cast<uintptr_t>(p));
    b.record.PhysicalAddress = nextPhys_;
    b.record.DriverTag = kBlockTag;
    // The record carries the rounded length, not the size asked for.
    b.record.Length = span;
    b.memory = p;
    b.span = span;
    nextPhys_ += span + page;  // blocks do not touch, so a translation cannot slip into the next one
    blocks_.push_back(b);
    std::memcpy(out, &b.record, sizeof b.record);
    *returned = sizeof b.record;
    return 0;
}

// The caller must send back the record exactly as alloc() gave it; one changed field means no
// match. The pointer is good only until blocks_ changes.
FakeHwDriver::Block* FakeHwDriver::findBlock(const HxDgContiguousBlock& r) {
    for (Block& b : blocks_)
        if (std::memcmp(&b.record, &r, sizeof r) == 0) return &b;
    return nullptr;
}

uint32_t FakeHwDriver::freeBlock(const void* in, uint32_t inLen) {
    if (inLen != sizeof(HxDgContiguousBlock)) return plat::kErrInvalidParameter;
    HxDgContiguousBlock r;
    std::memcpy(&r, in, sizeof r);
    Block* b = findBlock(r);
    if (!b) return plat::kErrInvalidParameter;
    // Must come before the erase, after which b no longer refers to this block.
    munmap(b->memory, b->span);
    // Pointer minus start of the vector gives the index that erase() needs as an iterator.
    blocks_.erase(blocks_.begin() + (b - blocks_.data()));
    return 0;
}
