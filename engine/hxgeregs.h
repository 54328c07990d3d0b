// Register offsets and chip facts shared by the chip-initialisation modules
// (hxgeinit*.cpp, hxdginit.cpp). One definition each.
#pragma once
#include <stdint.h>

#include "engine/hxdgctx.h"

namespace hxge {

// Control and identity.
constexpr uint32_t kCtrlStat = 0x0004;    // "Ctrl/Stat Register"
constexpr uint32_t kCtrl5 = 0x0005;       // control register of second-generation chips
constexpr uint32_t kLedReg = 0x0006;      // "LED"
constexpr uint32_t kPowerCtrl = 0x0007;   // "Power Ctrl"
constexpr uint32_t kIrqSrc = 0x0008;      // "IRQ source"
constexpr uint32_t kHwErrSrc = 0x0010;    // "HW error IRQ source"
constexpr uint32_t kHwErrMask = 0x0014;   // "HW error IRQ mask"
constexpr uint32_t kMacAddr = 0x0100;     // station addresses, 8 bytes apart
constexpr uint32_t kConnector = 0x0118;
constexpr uint32_t kPmd = 0x0119;
constexpr uint32_t kMacCfg = 0x011A;      // "MAC config": revision nibbles, one-port bit
constexpr uint32_t kChipId = 0x011B;
constexpr uint32_t kEprom0 = 0x011C;      // RAM size code
constexpr uint32_t kEprom1 = 0x011D;      // PHY type code
constexpr uint32_t kEprom2 = 0x011E;      // second generation: LED set-up and port bits
constexpr uint32_t kReg120 = 0x0120;
constexpr uint32_t kReg123 = 0x0123;
constexpr uint32_t kIrqModInit = 0x0140;  // "IRQ mod init value"
constexpr uint32_t kTestCtrl1 = 0x0158;   // configuration write enable: 2 on, 1 off
constexpr uint32_t kTwsiCtrl = 0x0160;    // "TWSI Control": controller transfers
constexpr uint32_t kTwsiData = 0x0164;
constexpr uint32_t kTwsiIrq = 0x0168;
constexpr uint32_t kTwsiSw = 0x016C;      // "TWSI Software": the bus lines
constexpr uint32_t kBlinkInit = 0x0170;
constexpr uint32_t kBlinkCtrl = 0x0178;
constexpr uint32_t kRamIfTimeouts = 0x0190;  // twelve bytes, + i x 0x40
constexpr uint32_t kRamIfCtrl = 0x01A0;
constexpr uint32_t kRamIfStride = 0x40;
constexpr uint32_t kMacArbToInit = 0x01B0;  // r1 r2 t1 t2
constexpr uint32_t kMacArbCtrl = 0x01B8;
constexpr uint32_t kMacArbRcInit = 0x01C0;
constexpr uint32_t kPackArbToInit = 0x01D0;  // four 16-bit registers 4 bytes apart
constexpr uint32_t kPackArbCtrl = 0x01F0;
constexpr uint32_t kTxArbTimer = 0x0200;     // + port x 0x80
constexpr uint32_t kTxArbLimit = 0x0208;
constexpr uint32_t kTxArbCtrl = 0x0210;
constexpr uint32_t kXmRxFifoCtrl1 = 0x0C18;  // XMAC MAC FIFOs, + port x 0x80
constexpr uint32_t kXmRxFifoCtrl2 = 0x0C1C;
constexpr uint32_t kXmTxFifoCtrl1 = 0x0D18;
constexpr uint32_t kXmTxFifoCtrl2 = 0x0D1C;
constexpr uint32_t kRxLedCnt = 0x0C20;
constexpr uint32_t kTxLedCnt = 0x0D20;
constexpr uint32_t kGmRxFifoCtrl = 0x0C48;   // GMAC FIFOs, + port x 0x80
constexpr uint32_t kGmRxFifo4C = 0x0C4C;
constexpr uint32_t kGmRxFifo50 = 0x0C50;
constexpr uint32_t kGmTxFifoCtrl = 0x0D48;
constexpr uint32_t kDescPollInit = 0x0E00;
constexpr uint32_t kDescPollCtrl = 0x0E08;
constexpr uint32_t kFwRelease = 0x0E60;      // written when the engine hands the firmware back
constexpr uint32_t kFwWord = 0x0E68;         // firmware state in bits 2-3
constexpr uint32_t kFwStateMask = 0x0C;      // bits 2-3: 01 running, 10 held by the engine
constexpr uint32_t kFwRunning = 0x04;
constexpr uint32_t kFwHeld = 0x08;
constexpr uint32_t kGmacCtrl = 0x0F00;       // + port x 0x80
constexpr uint32_t kGmPhyCtrl = 0x0F04;
constexpr uint32_t kGmLinkCtrl = 0x0F10;

// Queue registers: 0x0400 + queue base; RAM buffer registers: 0x0800 + base.
constexpr uint32_t kBmuCsr = 0x0434;
constexpr uint32_t kQFlag = 0x0438;
constexpr uint32_t kQReg40 = 0x0440;
constexpr uint32_t kQPrefetch = 0x0450;
constexpr uint32_t kRbStart = 0x0800;
constexpr uint32_t kRbEnd = 0x0804;
constexpr uint32_t kRbWp = 0x0808;
constexpr uint32_t kRbRp = 0x080C;
constexpr uint32_t kRbUpThr = 0x0810;
constexpr uint32_t kRbLowThr = 0x0814;
constexpr uint32_t kRbCtrl = 0x0828;
constexpr uint32_t kRbLevelA = 0x0846;
constexpr uint32_t kRbLevelB = 0x084A;

constexpr uint32_t kXmacChip = 10;

inline uint32_t portReg(uint32_t reg, int port) { return reg + uint32_t(port) * 0x80u; }

// The ports to work on: NumPorts, but never more than the two port records.
inline uint32_t portCount(const HxDgAdapterContext* ctx) { return ctx->NumPorts < 2 ? ctx->NumPorts : 2; }

// Second-generation chips (list elements, configuration mirror at 0x1C00).
inline bool isT2Chip(uint32_t chipId) { return chipId >= 0xB3 && chipId <= 0xB7; }

// The window's mirror of configuration space for a chip.
inline uint32_t cfgMirror(uint32_t chipId) { return isT2Chip(chipId) ? 0x1C00u : 0x0380u; }
inline uint32_t cfgMirror(const HxDgAdapterContext* ctx) { return ctx->IsT2 ? 0x1C00u : 0x0380u; }

// Clears the PCI error bits of the status word through the mirror, with the
// configuration write enable on; the caller switches it off again.
inline void clearPciErrors(HxDgAdapterContext* ctx, uint32_t mirror) {
    HxWr8(ctx, kTestCtrl1, 2);
    HxWr16(ctx, mirror + 0x06, uint16_t(HxRd16(ctx, mirror + 0x06) | 0xF100u));
}

}  // namespace hxge
