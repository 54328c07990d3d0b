// HxDgListCards: the PCI scan as an engine-owned array of card records.
#include "engine/frame/hxdglist.h"

#include <cstdlib>
#include <cstring>

#include "engine/frame/hxdgctx.h"
#include "engine/frame/hxdgnetdrv.h"
#include "engine/hardware/hxvpd.h"

namespace {

constexpr uint32_t kNotListed = 15;  // the device installer does not know the function
// The listing reads the name of functions it has not selected, by their
// location, with a short wait of its own: at most 11 reads of the flag.
constexpr int kVpdPolls = 11;
constexpr uint8_t kVpdTagIdentifier = 0x82;

uint32_t cfg(uint32_t bus, uint32_t device, uint32_t offset, uint32_t length) {
    uint32_t v = 0;
    HxDgPCIReadConfigData(bus, device, offset, &v, length);
    return v;
}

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

void fillRecord(HxDgCardInfo* c, const HxDgPCIScanEntry& e, uint32_t result) {
    c->Valid = 1;
    c->Bus = e.Bus;
    c->Device = e.Device;
    c->SlotNumber = e.Slot;
    c->VendorId = cfg(e.Bus, e.Device, 0x00, 2);
    c->DeviceId = cfg(e.Bus, e.Device, 0x02, 2);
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
    HxDgReadVpdName(e.Bus, e.Device, c->VpdName, int(sizeof c->VpdName));
    if (c->InUse == 0) c->InUse = uint8_t(HxDgIsAdapterInDiag(e.Bus, e.Device));
}

}  // namespace

int HxDgMatchCardId(const HxDgPCIScanEntry* entry, const HxDgPciIdPair* ids) {
    for (const HxDgPciIdPair* row = ids; row->VendorId != 0; ++row)
        if (row->VendorId == entry->VendorId && (row->DeviceId == 0 || row->DeviceId == entry->DeviceId)) return 1;
    return 0;
}

int HxDgIsAdapterInDiag(uint32_t bus, uint32_t device) {
    HxOidAccessDevice* dev = HxDgOpenNetDriver(bus, device);
    if (!dev) return 0;
    uint8_t state = 0;
    bool answered = HxDgDiagRead(dev, &state);
    HxDgCloseNetDriver(dev);
    return answered && state != HXDG_DIAG_IDLE ? 1 : 0;
}

int HxDgReadVpdName(uint32_t bus, uint32_t device, char* buf, int size) {
    if (!buf) return -1;
    if (size <= 0) return -1;
    buf[0] = '\0';
    // The first dword with a sleep before each look at the flag, the rest
    // without.
    HxVpdPath path = HxVpdConfigPath(bus, device, kVpdPolls, 1);
    uint8_t head[4];
    if (HxVpdReadBlockAt(path, head, 0, 4) != 4) return -1;
    const uint32_t length = head[1] | uint32_t(head[2]) << 8;
    if (head[0] != kVpdTagIdentifier || length == 0 || length >= uint32_t(size)) return -1;
    buf[0] = char(head[3]);
    // Only the characters of the name: the last dword may hold bytes beyond
    // it, which must not land past the caller's field.
    path.pollSleepMs = 0;
    if (HxVpdReadBlockAt(path, reinterpret_cast<uint8_t*>(buf) + 1, 4, length - 1) != length - 1) {
        buf[0] = '\0';
        return -1;
    }
    buf[length] = '\0';
    return 0;
}

extern "C" PROBEENGINE_API HxDgCardInfo* HxDgListCards(const HxDgPciIdPair* ids) {
    if (!ids || g_HxDg.PciCount < 0) return nullptr;
    std::free(g_HxDg.CardArray);
    g_HxDg.CardArray = static_cast<HxDgCardInfo*>(std::calloc(size_t(g_HxDg.PciCount) + 1, sizeof(HxDgCardInfo)));
    if (!g_HxDg.CardArray) return nullptr;
    int k = 0;
    for (int32_t i = 0; i < g_HxDg.PciCount; ++i) {
        HxDgPCIScanEntry e{};
        uint32_t r = HxDgPCIScanGetEntry(uint32_t(i), &e);
        if (r != 0 && r != kNotListed) return nullptr;
        if (HxDgMatchCardId(&e, ids) == 1) fillRecord(&g_HxDg.CardArray[k++], e, r);
    }
    return g_HxDg.CardArray;
}
