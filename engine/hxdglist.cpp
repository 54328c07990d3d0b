// HxDgListCards: the PCI scan as an engine-owned array of card records.
#include "engine/hxdglist.h"

#include <cstdlib>
#include <cstring>

#include "engine/hxdgctx.h"
#include "engine/hxdgnetdrv.h"

namespace {

constexpr uint32_t kNotListed = 15;  // the device installer does not know the function
constexpr uint32_t kCfgVpdAddress = 0x52;
constexpr uint32_t kCfgVpdData = 0x54;
// Written as 0 together with the address, it requests a read; the device sets it once the data
// register holds the dword.
constexpr uint16_t kVpdFlag = 0x8000;
constexpr int kVpdPolls = 11;
constexpr uint8_t kVpdTagIdentifier = 0x82;

// Starts from zero so that bytes a short read does not fill are zero. The caller gets no sign of a
// failed read.
uint32_t cfg(uint32_t bus, uint32_t device, uint32_t offset, uint32_t length) {
    uint32_t v = 0;
    HxDgPCIReadConfigData(bus, device, offset, &v, length);
    return v;
}

// Starts the read of the VPD dword at `address` and waits for its data.
bool vpdReadDword(uint32_t bus, uint32_t device, uint16_t address, bool sleep, uint32_t* data) {
    // The address must be below 0x8000, since bit 15 of this register is the flag itself.
    HxDgPCIWriteConfigData(bus, device, kCfgVpdAddress, &address, 2);
    for (int i = 0; i < kVpdPolls; ++i) {
        if (sleep) HxDgSleep(1);
        if (cfg(bus, device, kCfgVpdAddress, 2) & kVpdFlag) {
            *data = cfg(bus, device, kCfgVpdData, 4);
            return true;
        }
    }
    return false;
}

// Needs Bus and Device already set in the record. Bit 0 of a base register tells I/O from memory.
// A 64-bit memory base takes two dwords, so the step is then 8: 0xF8000004 has type 2, gives
// MemBase 0xF8000000 and moves on to 0x18.
void fillBases(HxDgCardInfo* c) {
    uint32_t offset = 0x10;
    for (int i = 0; i < 2; ++i) {
        uint32_t bar = cfg(c->Bus, c->Device, offset, 4);
        if (bar & 1) {
            c->IoBase = bar & ~0xFFu;
            offset += 4;
        } else {
            c->MemBase = bar & ~0x3FFFu;
            offset += ((bar >> 1) & 3) == 2 ? 8 : 4;
        }
    }
}

// Expects a zeroed record, because fields that are not reached keep their zeros.
void fillRecord(HxDgCardInfo* c, const HxDgPCIScanEntry& e, uint32_t result) {
    c->Valid = 1;
    c->Bus = e.Bus;
    c->Device = e.Device;
    c->SlotNumber = e.Slot;
    c->VendorId = cfg(e.Bus, e.Device, 0x00, 2);
    c->DeviceId = cfg(e.Bus, e.Device, 0x02, 2);
    // A function the installer does not know gets only its location and ids, and is marked invalid
    // and in use.
    if (result == kNotListed) {
        c->Valid = 0;
        c->InUse = 1;
        return;
    }
    c->SubsystemId = cfg(e.Bus, e.Device, 0x2E, 2);
    c->SubVendorId = cfg(e.Bus, e.Device, 0x2C, 2);
    c->CacheLineSize = cfg(e.Bus, e.Device, 0x0C, 1);
    c->IrqLine = cfg(e.Bus, e.Device, 0x3C, 1);
    c->LatencyTimer = cfg(e.Bus, e.Device, 0x0D, 1);
    fillBases(c);
    c->ExpRomBase = cfg(e.Bus, e.Device, 0x30, 4);
    c->InUse = HxDgIsCardSelected(g_HxDg.Handle, e.Bus, e.Device) != 0 ? 1 : 0;
    // The result can be ignored: a failed read leaves an empty name.
    HxDgReadVpdName(e.Bus, e.Device, c->VpdName, int(sizeof c->VpdName));
    // The driver is opened and asked only when the card is not already known to be selected.
    if (c->InUse == 0) c->InUse = uint8_t(HxDgIsAdapterInDiag(e.Bus, e.Device));
}

}  // namespace

// The list must end with a row of vendor 0, the loop's only stop besides a match.
int HxDgMatchCardId(const HxDgPCIScanEntry* entry, const HxDgPciIdPair* ids) {
    for (const HxDgPciIdPair* row = ids; row->VendorId != 0; ++row)
        if (row->VendorId == entry->VendorId && (row->DeviceId == 0 || row->DeviceId == entry->DeviceId)) return 1;
    return 0;
}

// A driver that cannot be opened or does not answer counts as not in diagnostics, giving 0.
int HxDgIsAdapterInDiag(uint32_t bus, uint32_t device) {
    HxOidAccessDevice* dev = HxDgOpenNetDriver(bus, device);
    if (!dev) return 0;
    uint8_t state = 0;
    bool answered = HxDgDiagRead(dev, &state);
    HxDgCloseNetDriver(dev);
    return answered && state != HXDG_DIAG_IDLE ? 1 : 0;
}

// Returns 0 with a terminated name, or -1; once the buffer arguments pass, a failure leaves an
// empty string.
int HxDgReadVpdName(uint32_t bus, uint32_t device, char* buf, int size) {
    if (!buf) return -1;
    if (size <= 0) return -1;
    buf[0] = '\0';
    uint32_t word = 0;
    if (!vpdReadDword(bus, device, 0, true, &word)) return -1;
    // The first dword holds the tag, a two-byte length and the first character. 0x41000682 means
    // tag 0x82, length 6 and 'A'; four more characters come from address 4 and the last from
    // address 8.
    uint32_t length = (word >> 8) & 0xFFFF;
    if ((word & 0xFF) != kVpdTagIdentifier || length == 0 || length >= uint32_t(size)) return -1;
    uint32_t n = 0;
    buf[n++] = char(word >> 24);
    for (uint16_t address = 4; n < length; address = uint16_t(address + 4)) {
        if (!vpdReadDword(bus, device, address, false, &word)) {
            // Drops the part already copied, so a caller never sees half a name.
            buf[0] = '\0';
            return -1;
        }
        // Only the characters that remain: the last dword may hold bytes
        // beyond the name, which must not land past the caller's field.
        for (int k = 0; k < 4 && n < length; ++k) buf[n++] = char(word >> (8 * k));
    }
    // Fits because a length equal to or above the buffer size was refused earlier.
    buf[n] = '\0';
    return 0;
}

// The engine owns the array: the next call with valid arguments frees it, so older record pointers
// die then and callers must not free it.
extern "C" PROBEENGINE_API HxDgCardInfo* HxDgListCards(const HxDgPciIdPair* ids) {
    if (!ids || g_HxDg.PciCount < 0) return nullptr;
    std::free(g_HxDg.CardArray);
    // The extra zeroed record ends the list even when every scanned entry matches; with no entries
    // it is the only one.
    g_HxDg.CardArray = static_cast<HxDgCardInfo*>(std::calloc(size_t(g_HxDg.PciCount) + 1, sizeof(HxDgCardInfo)));
    if (!g_HxDg.CardArray) return nullptr;
    int k = 0;
    for (int32_t i = 0; i < g_HxDg.PciCount; ++i) {
        HxDgPCIScanEntry e{};
        uint32_t r = HxDgPCIScanGetEntry(uint32_t(i), &e);
        // One entry that fails in another way gives up the whole listing.
        if (r != 0 && r != kNotListed) return nullptr;
        // The index moves only on a match, which keeps the records packed ahead of the end record.
        if (HxDgMatchCardId(&e, ids) == 1) fillRecord(&g_HxDg.CardArray[k++], e, r);
    }
    return g_HxDg.CardArray;
}
