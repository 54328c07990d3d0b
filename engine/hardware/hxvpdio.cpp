// Transfers through the PCI VPD capability: a read starts with the address
// written with the flag (bit 15) clear and is done when the flag reads 1; a
// write starts with the data in place and the address written with the flag
// set, and is done when the flag reads 0. Data moves a dword at a time.
#include <algorithm>

#include "engine/frame/hxdgctx.h"
#include "engine/frame/hxdgos.h"
#include "engine/hardware/hxgeregs.h"
#include "engine/hardware/hxvpd.h"
#include "hwaccess/hwaccess.h"

namespace {

constexpr uint32_t kCfgVpdAddress = 0x52;
constexpr uint32_t kCfgVpdData = 0x54;
constexpr uint16_t kVpdFlag = 0x8000;
constexpr uint32_t kVpdAddressMask = 0x7FFF;
constexpr uint32_t kVpdAddressSpace = 0x8000;
constexpr uint32_t kFlagWaitTicks = 20;  // 1 s of the engine clock
constexpr uint32_t kFlagPauseMs = 1;

bool cfgRead(const HxVpdPath& p, uint32_t offset, unsigned width, uint32_t* value) {
    if (p.cfgCycles) {
        uint32_t v = 0;
        if (HxDgPCIReadConfigData(p.bus, p.device, offset, &v, width) != 0) return false;
        *value = v;
        return true;
    }
    if (!p.ctx || p.ctx->Regs == 0) return false;
    *value = HxDgWinRead(p.ctx, hxge::cfgMirror(p.ctx) + offset, width);
    return true;
}

// The mirror takes configuration writes only while its write enable is on.
void cfgWrite(const HxVpdPath& p, uint32_t offset, unsigned width, uint32_t value) {
    if (p.cfgCycles) {
        HxDgPCIWriteConfigData(p.bus, p.device, offset, &value, width);
        return;
    }
    if (!p.ctx) return;
    HxWr8(p.ctx, hxge::kTestCtrl1, 2);
    HxDgWinWrite(p.ctx, hxge::cfgMirror(p.ctx) + offset, width, value);
    HxWr8(p.ctx, hxge::kTestCtrl1, 1);
}

void startRead(const HxVpdPath& p, uint32_t address) { cfgWrite(p, kCfgVpdAddress, 2, address & kVpdAddressMask); }

uint32_t data(const HxVpdPath& p) {
    uint32_t v = 0;
    return cfgRead(p, kCfgVpdData, 4, &v) ? v : 0xFFFFFFFFu;
}

// The part of [address, address + length) a transfer may cover: nothing for
// length 0 or an address above size - 4, else cut at the EEPROM's end.
uint32_t transferLength(const HxVpdPath& p, uint32_t address, uint32_t length) {
    if (length == 0 || p.size < 4 || address > p.size - 4) return 0;
    return std::min(length, p.size - address);
}

}  // namespace

HxVpdPath HxVpdPathOf(HxDgAdapterContext* ctx) {
    return {ctx, ctx->PciBus, ctx->PciDevice, ctx->VpdCfgCycles != 0, ctx->VpdSize, 0, 0};
}

HxVpdPath HxVpdConfigPath(uint32_t bus, uint32_t device, int polls, uint32_t pollSleepMs) {
    return {nullptr, bus, device, true, kVpdAddressSpace, polls, pollSleepMs};
}

// The EEPROM needs a good part of a millisecond per dword. Between looks at
// the flag the clock wait pauses a millisecond: the poll does not spin, and
// the clock moves on even where reading the flag takes no clock time
// (configuration cycles), so a flag that never flips ends the wait in time.
bool HxVpdWaitFlag(const HxVpdPath& p, bool set) {
    const uint32_t start = p.polls ? 0 : HxDgOsTicks(p.ctx);
    for (int i = 0;; ++i) {
        if (p.polls) {
            if (i >= p.polls) return false;
            if (p.pollSleepMs) HxDgSleep(p.pollSleepMs);
        }
        uint32_t v = 0;
        if (!cfgRead(p, kCfgVpdAddress, 2, &v)) return false;
        if (((v & kVpdFlag) != 0) == set) return true;
        if (p.polls) continue;
        if (HxDgOsTicks(p.ctx) - start > kFlagWaitTicks) return false;
        HxDgOsSleep(kFlagPauseMs);
    }
}

uint32_t HxVpdReadBlockAt(const HxVpdPath& p, uint8_t* buf, uint32_t address, uint32_t length) {
    const uint32_t n = transferLength(p, address, length);
    uint32_t word = 0;
    for (uint32_t i = 0; i < n; ++i) {
        if (i % 4 == 0) {
            startRead(p, address + i);
            if (!HxVpdWaitFlag(p, true)) return i;
            word = data(p);
        }
        buf[i] = uint8_t(word >> (8 * (i % 4)));
    }
    return n;
}

// Each dword is fetched first, so that a partial dword keeps its other
// bytes, then written and read back.
uint32_t HxVpdWriteBlockAt(const HxVpdPath& p, const uint8_t* buf, uint32_t address, uint32_t length) {
    const uint32_t n = transferLength(p, address, length);
    uint32_t word = 0;
    for (uint32_t i = 0; i < n; ++i) {
        const uint32_t first = i - i % 4;
        const uint32_t at = address + first;
        if (i % 4 == 0) {
            startRead(p, at);
            if (!HxVpdWaitFlag(p, true)) return i;
            word = data(p);
        }
        const uint32_t shift = 8 * (i % 4);
        word = (word & ~(0xFFu << shift)) | uint32_t(buf[i]) << shift;
        if (i % 4 != 3 && i + 1 != n) continue;
        cfgWrite(p, kCfgVpdData, 4, word);
        cfgWrite(p, kCfgVpdAddress, 2, (at & kVpdAddressMask) | kVpdFlag);
        if (!HxVpdWaitFlag(p, false)) return first;
        startRead(p, at);
        if (!HxVpdWaitFlag(p, true)) return first;
        const uint32_t back = data(p);
        for (uint32_t k = first; k <= i; ++k)
            if (uint8_t(back >> (8 * (k - first))) != buf[k]) return k;
    }
    return n;
}

uint32_t HxVpdReadDWord(HxDgAdapterContext* adapter, HxDgAdapterContext*, uint32_t address) {
    const HxVpdPath p = HxVpdPathOf(adapter);
    startRead(p, address);
    HxVpdWaitFlag(p, true);
    return data(p);
}

uint32_t HxVpdReadBlock(HxDgAdapterContext* adapter, HxDgAdapterContext*, uint8_t* buf, uint32_t address,
                        uint32_t length) {
    return HxVpdReadBlockAt(HxVpdPathOf(adapter), buf, address, length);
}

uint32_t HxVpdWriteBlock(HxDgAdapterContext* adapter, HxDgAdapterContext*, const uint8_t* buf, uint32_t address,
                         uint32_t length) {
    return HxVpdWriteBlockAt(HxVpdPathOf(adapter), buf, address, length);
}
