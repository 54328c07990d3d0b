// Register helpers of the MAC layer's own files: the XMAC's 32-bit registers
// as two 16-bit words, read-modify-write of single bits, and the bounded
// wait on a register bit.
#pragma once
#include <stdint.h>

#include "engine/frame/hxdgctx.h"
#include "engine/hardware/hxgeregs.h"

namespace hxmac {

using hxge::gmReg;
using hxge::xmReg;

inline uint16_t xmRd16(const HxDgAdapterContext* ctx, int port, uint32_t r) { return HxRd16(ctx, xmReg(port, r)); }
inline void xmWr16(const HxDgAdapterContext* ctx, int port, uint32_t r, uint16_t v) { HxWr16(ctx, xmReg(port, r), v); }
// A 32-bit XMAC register is read as both halves and written low half first.
inline uint32_t xmRd32(const HxDgAdapterContext* ctx, int port, uint32_t r) {
    const uint32_t low = xmRd16(ctx, port, r);
    return low | uint32_t(xmRd16(ctx, port, r + 2)) << 16;
}
inline void xmWr32(const HxDgAdapterContext* ctx, int port, uint32_t r, uint32_t v) {
    xmWr16(ctx, port, r, uint16_t(v));
    xmWr16(ctx, port, r + 2, uint16_t(v >> 16));
}
inline uint16_t gmRd16(const HxDgAdapterContext* ctx, int port, uint32_t g) { return HxRd16(ctx, gmReg(port, g)); }
inline void gmWr16(const HxDgAdapterContext* ctx, int port, uint32_t g, uint16_t v) { HxWr16(ctx, gmReg(port, g), v); }

inline uint32_t withBit(uint32_t value, unsigned bit, bool on) {
    return on ? value | (1u << bit) : value & ~(1u << bit);
}
inline void xmSetBit16(const HxDgAdapterContext* ctx, int port, uint32_t r, unsigned bit, bool on) {
    xmWr16(ctx, port, r, uint16_t(withBit(xmRd16(ctx, port, r), bit, on)));
}
inline void xmSetBit32(const HxDgAdapterContext* ctx, int port, uint32_t r, unsigned bit, bool on) {
    xmWr32(ctx, port, r, withBit(xmRd32(ctx, port, r), bit, on));
}
inline void gmSetBit16(const HxDgAdapterContext* ctx, int port, uint32_t g, unsigned bit, bool on) {
    gmWr16(ctx, port, g, uint16_t(withBit(gmRd16(ctx, port, g), bit, on)));
}

// The port records hold ports 0 and 1; the command line passes what the
// user typed.
inline bool validPort(int port) { return port == 0 || port == 1; }

// A port with a PHY outside the MAC (XMAC boards with a Broadcom PHY).
inline bool externalPhy(const HxDgAdapterContext* ctx, int port) { return ctx->Port[port].PhyType != 0; }

// Waits on the engine clock until (register & mask) is `want`: true when it
// got there. A PHY answers within microseconds; a register that never
// changes (a PHY gone, a stuck bit) ends the wait after one to two ticks.
bool waitReg16(HxDgAdapterContext* ctx, uint32_t offset, uint16_t mask, uint16_t want);

// PHY access of the adapter's MAC family (XMAC PHY port or GMAC SMI); a
// read gives what the access left (all ones after a failed SMI read).
uint16_t phyRd(HxDgAdapterContext* ctx, int port, int reg);
void phyWr(HxDgAdapterContext* ctx, int port, int reg, uint16_t value);

}  // namespace hxmac
