// PHY register access: the XMAC's PHY port (internal PHY, or an external PHY
// behind the MAC's management interface) and the GMAC's serial management
// interface (SMI).
#include <cstdint>

#include "engine/frame/hxdgos.h"
#include "engine/hardware/hxxmac2.h"
#include "engine/hardware/hxxmac2_io.h"

using namespace hxge;
using namespace hxmac;

namespace {

// XMAC "MMU control": the external PHY's transfer is running / its read data
// is ready.
constexpr uint16_t kMmuPhyBusy = 0x0800;
constexpr uint16_t kMmuPhyRdy = 0x1000;

// SMI Control: PHY address in bits 11-15, register in 6-10, bit 5 read, bit 4
// read data valid, bit 3 busy.
constexpr uint16_t kSmiRead = 0x0020;
constexpr uint16_t kSmiValid = 0x0010;
constexpr uint16_t kSmiBusy = 0x0008;
// The SMI limit in time-stamp counts per MHz of core clock (6.25 ms).
constexpr uint32_t kSmiCountsPerMHz = 6250;
// The time-stamp timer only runs while the time stamp is switched on, so the
// SMI waits are bounded by the engine clock as well: more than one tick.
constexpr uint32_t kPhyWaitTicks = 1;

uint16_t smiCommand(const HxDgAdapterContext* ctx, int port, int reg) {
    return uint16_t(((uint32_t(ctx->Port[port].PhyAddr) << 11) & 0xF800u) | ((uint32_t(reg) << 6) & 0x07C0u));
}

// Elapsed time of an SMI transfer: time-stamp counts in unsigned 32-bit
// arithmetic (a wrap of the timer does not end the wait early) and ticks of
// the engine clock.
struct SmiClock {
    HxDgAdapterContext* ctx;
    uint32_t startCount;
    uint32_t startTick;
    uint32_t limit;
    explicit SmiClock(HxDgAdapterContext* c)
        : ctx(c),
          startCount(HxRd32(c, kTimeStampVal)),
          startTick(HxDgOsTicks(c)),
          limit(c->HostClock * kSmiCountsPerMHz) {}
    bool expired() const {
        return HxRd32(ctx, kTimeStampVal) - startCount > limit || HxDgOsTicks(ctx) - startTick > kPhyWaitTicks;
    }
};

}  // namespace

namespace hxmac {

bool waitReg16(HxDgAdapterContext* ctx, uint32_t offset, uint16_t mask, uint16_t want) {
    const uint32_t start = HxDgOsTicks(ctx);
    for (;;) {
        if ((HxRd16(ctx, offset) & mask) == want) return true;
        if (HxDgOsTicks(ctx) - start > kPhyWaitTicks) return (HxRd16(ctx, offset) & mask) == want;
    }
}

uint16_t phyRd(HxDgAdapterContext* ctx, int port, int reg) {
    uint16_t v = 0;
    if (ctx->IsXmac)
        HxXmPhyRead(ctx, ctx, port, reg, &v);
    else
        HxGmPhyRead(ctx, ctx, port, reg, &v);
    return v;
}

void phyWr(HxDgAdapterContext* ctx, int port, int reg, uint16_t value) {
    if (ctx->IsXmac)
        HxXmPhyWrite(ctx, ctx, port, reg, value);
    else
        HxGmPhyWrite(ctx, ctx, port, reg, value);
}

}  // namespace hxmac

int HxXmPhyRead(HxDgAdapterContext* ctx, HxDgAdapterContext*, int port, int reg, uint16_t* value) {
    if (!validPort(port)) return HXMAC_PHY_DEAD;
    const HxGePort& p = ctx->Port[port];
    xmWr16(ctx, port, kXmPhyAddr, uint16_t(uint32_t(reg) | p.PhyAddr));
    *value = xmRd16(ctx, port, kXmPhyData);
    if (!externalPhy(ctx, port)) return HXMAC_PHY_OK;
    // The first read starts the external transfer; the data is there once
    // the MAC shows it ready.
    const bool ready = waitReg16(ctx, xmReg(port, kXmMmuCtrl), kMmuPhyRdy, kMmuPhyRdy);
    *value = xmRd16(ctx, port, kXmPhyData);
    return ready ? HXMAC_PHY_OK : HXMAC_PHY_TIMEOUT;
}

int HxXmPhyWrite(HxDgAdapterContext* ctx, HxDgAdapterContext*, int port, int reg, uint16_t value) {
    if (!validPort(port)) return HXMAC_PHY_DEAD;
    const bool external = externalPhy(ctx, port);
    const uint32_t mmu = xmReg(port, kXmMmuCtrl);
    if (external && !waitReg16(ctx, mmu, kMmuPhyBusy, 0)) return HXMAC_PHY_TIMEOUT;
    xmWr16(ctx, port, kXmPhyAddr, uint16_t(uint32_t(reg) | ctx->Port[port].PhyAddr));
    xmWr16(ctx, port, kXmPhyData, value);
    if (external && !waitReg16(ctx, mmu, kMmuPhyBusy, 0)) return HXMAC_PHY_TIMEOUT;
    return HXMAC_PHY_OK;
}

int HxGmPhyRead(HxDgAdapterContext* ctx, HxDgAdapterContext*, int port, int reg, uint16_t* value) {
    *value = 0xFFFF;
    if (!validPort(port)) return HXMAC_PHY_DEAD;
    const uint16_t command = uint16_t(smiCommand(ctx, port, reg) | kSmiRead);
    gmWr16(ctx, port, kGmSmiCtrl, command);
    const uint16_t back = gmRd16(ctx, port, kGmSmiCtrl);
    if (back == 0xFFFF || !(back & kSmiRead)) return HXMAC_PHY_DEAD;
    // Done: the command with "valid" set and "busy" clear.
    const uint16_t done = uint16_t(command | kSmiValid);
    const SmiClock clock(ctx);
    int result = HXMAC_PHY_TIMEOUT;
    while (!clock.expired()) {
        const uint16_t s = gmRd16(ctx, port, kGmSmiCtrl);
        if (s == 0xFFFF) return HXMAC_PHY_DEAD;
        if (s == done) {
            result = HXMAC_PHY_OK;
            break;
        }
    }
    // A timeout still delivers the data register.
    *value = gmRd16(ctx, port, kGmSmiData);
    return result;
}

int HxGmPhyWrite(HxDgAdapterContext* ctx, HxDgAdapterContext*, int port, int reg, uint16_t value) {
    if (!validPort(port)) return HXMAC_PHY_DEAD;
    gmWr16(ctx, port, kGmSmiData, value);
    gmWr16(ctx, port, kGmSmiCtrl, smiCommand(ctx, port, reg));
    const SmiClock clock(ctx);
    while (!clock.expired()) {
        const uint16_t s = gmRd16(ctx, port, kGmSmiCtrl);
        if (s == 0xFFFF) return HXMAC_PHY_DEAD;
        if (!(s & kSmiBusy)) return HXMAC_PHY_OK;
    }
    return HXMAC_PHY_TIMEOUT;
}

int HxMacPhyRead(HxDgAdapterContext* ctx, HxDgAdapterContext* io, int port, int reg, uint16_t* value) {
    return ctx->PhyReadFn ? ctx->PhyReadFn(ctx, io, port, reg, value) : HXMAC_PHY_DEAD;
}

int HxMacPhyWrite(HxDgAdapterContext* ctx, HxDgAdapterContext* io, int port, int reg, uint16_t value) {
    return ctx->PhyWriteFn ? ctx->PhyWriteFn(ctx, io, port, reg, value) : HXMAC_PHY_DEAD;
}
