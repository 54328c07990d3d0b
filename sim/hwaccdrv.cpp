/*
 * Answers device requests by finding the code in a table of exact buffer lengths and running the
 * matching handler under the bus mutex. Memory blocks and register windows handed out are recorded
 * in blocks_ and windows_, and a request to free, flush or unmap succeeds only for something still
 * recorded there. An allocation therefore has to come before its free or flush, and a mapping
 * before its unmap. Named faults can make allocation and mapping fail, or make the scan and
 * configuration replies report a different length.
 */
#include "sim/hwaccdrv.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#include "hwaccess/hxdgioctl.h"
#include "platform/clock.h"
#include "platform/mmio.h"
#include "platform/portio.h"
#include "platform/winerr.h"
#include "sim/faults.h"
#include "sim/flash.h"
#include "sim/machine.h"

namespace sim {
namespace {

constexpr uint32_t kErrInvalidFunction = 1;
// Lengths of a request that has a variable output (the scan).
constexpr uint32_t kAnyLength = ~0u;
// The driver's words in a block record: a mark, the block's id, its place in
// the arena; the tag holds its pages.
constexpr uint32_t kBlockMark = 0x42445848;  // "HXDB"

// One request: its code, the lengths it demands and the member function that serves it. Handlers
// rely on these lengths and do not check them again.
struct Rule {
    uint32_t code;
    uint32_t inLen;
    uint32_t outLen;
    HwAccDriver::Handler handler;
};

// The scan is the only entry with a free output length, so pciScan has to compare outLen with what
// it is about to write.
const Rule kRules[] = {
    {IOCTL_HXDG_GET_VERSION, 0, 4, &HwAccDriver::getVersion},
    {IOCTL_HXDG_PCI_SCAN, 0, kAnyLength, &HwAccDriver::pciScan},
    {IOCTL_HXDG_SET_PORT_MAP, sizeof(HxDgPortMap), 0, &HwAccDriver::setPortMap},
    {IOCTL_HXDG_ALLOC_CONTIGUOUS, 4, sizeof(HxDgContiguousBlock), &HwAccDriver::allocContiguous},
    {IOCTL_HXDG_FREE_CONTIGUOUS, sizeof(HxDgContiguousBlock), 0, &HwAccDriver::freeContiguous},
    {IOCTL_HXDG_PCI_READ_CONFIG, sizeof(HxDgPCIConfigRequest), sizeof(HxDgPCIConfigRequest), &HwAccDriver::readConfig},
    {IOCTL_HXDG_PCI_WRITE_CONFIG, sizeof(HxDgPCIConfigRequest), sizeof(HxDgPCIConfigRequest), &HwAccDriver::writeConfig},
    {IOCTL_HXDG_MAP_MMIO, sizeof(HxDgMMIOMapRequest), 4, &HwAccDriver::mapMmio},
    {IOCTL_HXDG_UNMAP_MMIO, 4, 0, &HwAccDriver::unmapMmio},
    {IOCTL_HXDG_FLUSH_BUFFERS, 0, 0, &HwAccDriver::flushBuffers},
    {IOCTL_HXDG_FLUSH_DMA, sizeof(HxDgFlushDMARequest), 0, &HwAccDriver::flushDma},
};

// Copies the value out, because the caller's buffer need not be aligned for T.
template <typename T>
T load(const uint8_t* p) {
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// A fault that makes a reply report another length (never more than the
// output area holds).
uint32_t reportedLength(const char* fault, uint32_t real, uint32_t outLen) {
    // Zero or a negative value leaves the real length. With an output area of 20 bytes, a fault
    // value of 8 reports 8 and a value of 50 reports 20.
    int64_t n = sim::fault(fault);
    return n > 0 ? uint32_t(std::min<int64_t>(n, outLen)) : real;
}

}  // namespace

// The list is emptied too, so a second call, such as the destructor's after an explicit one, does
// nothing. Blocks of the arena are not touched.
void HwAccDriver::unmapAll() {
    for (uint32_t w : windows_) plat::mmioUnmapWindow(w);
    windows_.clear();
}

// The returned length is zeroed first, so a request that fails before its handler sets it reports
// no output.
uint32_t HwAccDriver::request(uint32_t code, const void* in, uint32_t inLen, void* out, uint32_t outLen,
                              uint32_t* returned) {
    *returned = 0;
    for (const Rule& r : kRules) {
        if (r.code != code) continue;
        // A null input is accepted only when the request takes no input.
        if (inLen != r.inLen || (r.inLen && !in)) return plat::kErrInvalidParameter;
        if (r.outLen != kAnyLength && outLen != r.outLen) return plat::kErrInvalidParameter;
        if (outLen && !out) return plat::kErrInvalidParameter;
        // Held for the whole handler. A handler must not lock the bus mutex itself, since a
        // std::mutex cannot be taken twice by one thread.
        std::lock_guard<std::mutex> lock(busMutex());
        return (this->*r.handler)(static_cast<const uint8_t*>(in), static_cast<uint8_t*>(out), outLen, returned);
    }
    return kErrInvalidFunction;
}

uint32_t HwAccDriver::getVersion(const uint8_t*, uint8_t* out, uint32_t, uint32_t* returned) {
    std::memcpy(out, &kDriverVersion, 4);
    *returned = 4;
    return plat::kErrSuccess;
}

uint32_t HwAccDriver::pciScan(const uint8_t*, uint8_t* out, uint32_t outLen, uint32_t* returned) {
    uint32_t count = uint32_t(std::min<size_t>(m_.functions.size(), kHxDgMaxScanRecords));
    // Tested before the first record is written, so a short buffer gets an error and no partial
    // list.
    if (outLen < count * sizeof(HxDgPCIScanRecord)) return plat::kErrInsufficientBuffer;
    for (uint32_t i = 0; i < count; ++i) {
        const PciFunction& f = *m_.functions[i];
        // Zeroed, so fields not set below go out as zero.
        HxDgPCIScanRecord rec{};
        rec.Bus = f.loc.bus;
        // Device and function share one value: device 3, function 1 gives 3 | 1 << 5 = 0x23.
        rec.Slot = f.loc.device | f.loc.function << kHxDgSlotFunctionShift;
        rec.Function = f.loc.function;
        f.cfg.read(0, rec.Config, sizeof rec.Config);
        std::memcpy(out + i * sizeof rec, &rec, sizeof rec);
    }
    *returned = reportedLength("hwaccdrv.scan-length", count * uint32_t(sizeof(HxDgPCIScanRecord)), outLen);
    return plat::kErrSuccess;
}

uint32_t HwAccDriver::setPortMap(const uint8_t* in, uint8_t*, uint32_t, uint32_t*) {
    plat::setIoPermissionMap(in);
    return plat::kErrSuccess;
}

uint32_t HwAccDriver::allocContiguous(const uint8_t* in, uint8_t* out, uint32_t, uint32_t* returned) {
    uint32_t size = load<uint32_t>(in);
    if (size == 0) return plat::kErrInvalidParameter;
    if (takeCountedFault("hwaccdrv.alloc-fail")) return plat::kErrNotEnoughMemory;
    ArenaBlock b;
    if (!arenaAlloc(size, &b)) return plat::kErrNotEnoughMemory;
    // Taken only after the arena gave a block, so a failed request uses no id.
    uint32_t id = nextBlockId_++;
    blocks_.emplace_back(id, b);
    HxDgContiguousBlock rec{};
    rec.DriverWords[0] = kBlockMark;
    rec.DriverWords[1] = id;
    rec.DriverWords[2] = b.phys - kArenaPhysBase;
    rec.UserAddress = b.user;
    rec.PhysicalAddress = b.phys;
    rec.DriverTag = b.length / kArenaPage;
    // This is the arena's length, not the size asked for. The caller must return it unchanged,
    // because heldBlock compares it.
    rec.Length = b.length;
    std::memcpy(out, &rec, sizeof rec);
    *returned = sizeof rec;
    return plat::kErrSuccess;
}

// Whether the record is one this driver handed out and has not taken back.
bool HwAccDriver::heldBlock(const uint8_t* record, ArenaBlock* block) {
    auto rec = load<HxDgContiguousBlock>(record);
    if (rec.DriverWords[0] != kBlockMark) return false;
    for (const auto& [id, b] : blocks_) {
        if (id != rec.DriverWords[1]) continue;
        // Ids are not shared between blocks, so a mismatch in the fields ends the search at once.
        if (b.user != rec.UserAddress || b.phys != rec.PhysicalAddress || b.length != rec.Length) return false;
        *block = b;
        return true;
    }
    return false;
}

uint32_t HwAccDriver::freeContiguous(const uint8_t* in, uint8_t*, uint32_t, uint32_t*) {
    ArenaBlock b;
    if (!heldBlock(in, &b)) return plat::kErrInvalidParameter;
    arenaFree(b.user);
    uint32_t id = load<HxDgContiguousBlock>(in).DriverWords[1];
    // The search cannot fail: heldBlock has just found this id and the bus mutex is still held.
    blocks_.erase(std::find_if(blocks_.begin(), blocks_.end(), [id](const auto& e) { return e.first == id; }));
    return plat::kErrSuccess;
}

// Serves both directions. The reply is the request record itself, with Data replaced by the bytes
// read when it is a read.
uint32_t HwAccDriver::configRequest(bool write, const uint8_t* in, uint8_t* out, uint32_t* returned) {
    auto req = load<HxDgPCIConfigRequest>(in);
    if (req.Length > 4 || req.Device > 0xFF) return plat::kErrInvalidParameter;
    // Splits Device back into its parts: 0x23 is device 3, function 1.
    PciFunction* f = findFunction(m_, req.Bus, req.Device & kHxDgSlotDeviceMask, req.Device >> kHxDgSlotFunctionShift);
    // The sum is made in 64 bits, so an offset such as 0xFFFFFFFF cannot wrap round to a small
    // number and pass.
    if (!f || uint64_t(req.Offset) + req.Length > f->cfg.size()) return plat::kErrInvalidParameter;
    // A configuration cycle takes bus time like a register access, so a poll
    // on configuration space alone still reaches its deadline.
    plat::clockSpendNs(plat::kBusAccessNs);
    // A request of length 0 has still been checked for an existing function and has taken bus
    // time, but it transfers nothing.
    if (req.Length > 0) {
        f->cfg.targetCycle();
        if (write)
            configCycleWrite(*f, req.Offset, req.Data, req.Length);
        else
            f->cfg.read(req.Offset, req.Data, req.Length);
    }
    std::memcpy(out, &req, sizeof req);
    *returned = reportedLength("hwaccdrv.config-length", sizeof req, sizeof req);
    return plat::kErrSuccess;
}

uint32_t HwAccDriver::readConfig(const uint8_t* in, uint8_t* out, uint32_t, uint32_t* returned) {
    return configRequest(false, in, out, returned);
}

uint32_t HwAccDriver::writeConfig(const uint8_t* in, uint8_t* out, uint32_t, uint32_t* returned) {
    return configRequest(true, in, out, returned);
}

uint32_t HwAccDriver::mapMmio(const uint8_t* in, uint8_t* out, uint32_t, uint32_t* returned) {
    auto req = load<HxDgMMIOMapRequest>(in);
    // Base 0 is refused here, so a function whose memory base is still zero can never be matched
    // below.
    if (req.AddressSpace != 0 || req.Length == 0 || req.BusAddress == 0 || req.BusAddress > 0xFFFFFFFFu)
        return plat::kErrInvalidParameter;
    PciFunction* target = nullptr;
    // Functions without a register model are passed over. The base must match exactly; an address
    // inside the BAR is not enough.
    for (auto& f : m_.functions)
        if (f->loc.bus == req.BusNumber && f->regs && memBarBase(*f) == req.BusAddress) target = f.get();
    if (!target || req.Length > target->memBarSize) return plat::kErrInvalidParameter;
    if (takeCountedFault("hwaccdrv.map-fail")) return plat::kErrGenFailure;
    uint32_t address = plat::mmioMapWindow(req.Length, target->regs.get());
    if (address == 0) return plat::kErrNotEnoughMemory;
    // Recorded so that unmapMmio accepts the address and unmapAll can remove a window the host
    // left behind.
    windows_.push_back(address);
    std::memcpy(out, &address, 4);
    *returned = 4;
    return plat::kErrSuccess;
}

uint32_t HwAccDriver::unmapMmio(const uint8_t* in, uint8_t*, uint32_t, uint32_t*) {
    uint32_t address = load<uint32_t>(in);
    // The address must be the one mapMmio returned; one further inside the window is not found.
    auto it = std::find(windows_.begin(), windows_.end(), address);
    if (it == windows_.end()) return plat::kErrInvalidParameter;
    plat::mmioUnmapWindow(address);
    windows_.erase(it);
    // The host has let go of an adapter: what its flash holds unwritten (an
    // erase no read followed) goes to the state files now.
    flushAllFlash();
    return plat::kErrSuccess;
}

uint32_t HwAccDriver::flushBuffers(const uint8_t*, uint8_t*, uint32_t, uint32_t*) { return plat::kErrSuccess; }

// The input is read from its start as the record allocContiguous returned. Only that record is
// checked; no data is moved.
uint32_t HwAccDriver::flushDma(const uint8_t* in, uint8_t*, uint32_t, uint32_t*) {
    ArenaBlock b;
    return heldBlock(in, &b) ? plat::kErrSuccess : plat::kErrInvalidParameter;
}

}  // namespace sim
