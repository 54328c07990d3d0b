// Register offsets and chip facts shared by the chip-initialisation modules
// (hxgeinit*.cpp, hxdginit.cpp). One definition each.
#pragma once
#include <stdint.h>

#include "engine/frame/hxdgctx.h"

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

// ---- MAC and PHY layer (hxxmac2*.cpp, hxdglink*.cpp, hxdgstartbrd*.cpp).
// XMAC register number r of port p is the 16-bit word at 0x2000 + p x 0x1000
// + 2r; a 32-bit XMAC register is two such words, low half first. GMAC
// register g of port p is the 16-bit word at 0x2800 + p x 0x1000 + g.
constexpr uint32_t kXmacBlock = 0x2000;
constexpr uint32_t kGmacBlock = 0x2800;
constexpr uint32_t kMacPortStride = 0x1000;
inline uint32_t xmReg(int port, uint32_t r) { return kXmacBlock + uint32_t(port) * kMacPortStride + 2u * r; }
inline uint32_t gmReg(int port, uint32_t g) { return kGmacBlock + uint32_t(port) * kMacPortStride + g; }

// XMAC register numbers.
constexpr uint32_t kXmMmuCtrl = 0x00;     // "MMU control"
constexpr uint32_t kXmTxCmd = 0x20;       // "Transmit Command"
constexpr uint32_t kXmRxCmd = 0x30;       // "Receive Command"
constexpr uint32_t kXmPhyAddr = 0x34;     // "PHY Address"
constexpr uint32_t kXmPhyData = 0x38;     // "PHY Data"
constexpr uint32_t kXmGp = 0x40;          // "General Pupose" (32-bit)
constexpr uint32_t kXmIrqMask = 0x44;     // "Interrupt Mask"
constexpr uint32_t kXmIrqSrc = 0x48;      // "Interrupt Source"
constexpr uint32_t kXmReg4C = 0x4C;
constexpr uint32_t kXmTxThres = 0x64;     // "TX Request Thrshold"
constexpr uint32_t kXmPauseTime = 0x76;   // "Pause Time"
constexpr uint32_t kXmExactAddr = 0x80;   // 16 entries of 8 words
constexpr uint32_t kXmSrcCheck = 0x100;   // "Source Check Address", four words
constexpr uint32_t kXmStationAddr = 0x108;
constexpr uint32_t kXmHash = 0x110;       // "Hash Match address", four words
constexpr uint32_t kXmRxHighWm = 0x11A;   // "Receive High Watermark"
constexpr uint32_t kXmRxThres = 0x11C;    // "Receive Request Threshold"
constexpr uint32_t kXmMode = 0x124;       // "Mode" (32-bit)
constexpr uint32_t kXmStatCmd = 0x200;    // "Statistic Command"
constexpr uint32_t kXmRxCntEvent = 0x204; // "RX Counter Event" (32-bit)
constexpr uint32_t kXmTxCntEvent = 0x208; // "TX Counter Event" (32-bit)
constexpr uint32_t kXmRxEventMask = 0x20C;
constexpr uint32_t kXmTxEventMask = 0x210;
constexpr uint32_t kXmStatFirst = 0x280;  // "Transmit Frames OK"
constexpr uint32_t kXmStatLast = 0x37C;   // "max size RX Frame Cnt"
constexpr uint32_t kXmStatShortEvents = 0x348;

// GMAC register offsets.
constexpr uint32_t kGmGpStatus = 0x00;    // "General Purpose Status"
constexpr uint32_t kGmGpCtrl = 0x04;      // "General Purpose Control"
constexpr uint32_t kGmTxCtrl = 0x08;      // "Transmit Control"
constexpr uint32_t kGmRxCtrl = 0x0C;      // "Receive Control"
constexpr uint32_t kGmTxFlowCtrl = 0x10;  // "Transmit Flow Control"
constexpr uint32_t kGmTxParam = 0x14;     // "Transmit Parameter"
constexpr uint32_t kGmSerialMode = 0x18;  // "Serial Mode"
constexpr uint32_t kGmSrcAddr1 = 0x1C;    // three words 4 bytes apart
constexpr uint32_t kGmSrcAddr2 = 0x28;
constexpr uint32_t kGmMcHash = 0x34;      // "Multicast Address Hash 1"-"4", 4 bytes apart
constexpr uint32_t kGmTxOvIrq = 0x44;     // "Tx Overflow IRQ"
constexpr uint32_t kGmRxOvIrq = 0x48;
constexpr uint32_t kGmTxRxOvIrq = 0x4C;
constexpr uint32_t kGmTxOvMask = 0x50;    // "Tx Ov IRQ Mask"
constexpr uint32_t kGmRxOvMask = 0x54;
constexpr uint32_t kGmTxRxOvMask = 0x58;
constexpr uint32_t kGmSmiCtrl = 0x80;     // "SMI Control"
constexpr uint32_t kGmSmiData = 0x84;     // "SMI Data"
constexpr uint32_t kGmPhyAddr = 0x88;     // "PHY Address": bit 5 clear-on-read switch of the counters
constexpr uint32_t kGmStatFirst = 0x100;
constexpr uint32_t kGmStatLast = 0x258;

// Chip registers of the MAC layer.
constexpr uint32_t kGpio = 0x015C;        // "General Purpose IO" (32-bit)
constexpr uint32_t kStationAddr2 = 0x0108;  // second station address, + port x 8
constexpr uint32_t kTimeStampVal = 0x0E14;  // "Time Stamp Timer Val" (32-bit)
constexpr uint32_t kTimeStampCtrl = 0x0E18; // "Time Stamp Timer Ctrl" (8-bit)
constexpr uint32_t kGmIrqMask = 0x0F0C;     // "GMAC IRQ Mask", + port x 0x80
constexpr uint32_t kChipIrqMask = 0x000C;   // "IRQ mask"

}  // namespace hxge

namespace hxge {

// ---- Interrupt and hardware-error polling (hxdgirq.cpp, hxdglet2_irq*.cpp).
constexpr uint32_t kRamIf2Ctrl = 0x01E0;    // "RAM iface control" of the second RAM interface (16-bit)
constexpr uint32_t kBmuCsrR1 = 0x0060;      // "BMU CSR (r1)": 8 acknowledges its hardware error
constexpr uint32_t kBmuCsrR2 = 0x0064;      // "BMU CSR (r2)"
constexpr uint32_t kPortRingCtrl = 0x0E20;  // list-element port ring (special action unit) control
constexpr uint32_t kStatusRingCtrl = 0x0E80;  // list-element status ring control
constexpr uint32_t kCfgUncorrStatus = 0x104;  // PCI Express uncorrectable error status (configuration)
constexpr uint32_t kCfgAdvErrCaps = 0x118;    // advanced error capabilities and control
constexpr uint32_t kCfgHeaderLog = 0x11C;     // four header-log dwords

}  // namespace hxge

namespace hxge {

// ---- List-element queues (hxdglet2*.cpp, hxdglbt2*.cpp): per queue from its
// base (RxQBase, XaQBase, XsQBase), the prefetch unit's registers; the status
// ring and the port ring (control words: kStatusRingCtrl, kPortRingCtrl).
constexpr uint32_t kLePrefetchCtrl = kQPrefetch;  // 1 reset, 6 then 10 at set-up
constexpr uint32_t kLeLastIdx = 0x0454;           // bits 0-11: size - 1
constexpr uint32_t kLeAddrLow = 0x0458;
constexpr uint32_t kLeAddrHigh = 0x045C;
constexpr uint32_t kLeGetIdx = 0x0460;            // the controller's (16-bit)
constexpr uint32_t kLePutIdx = 0x0464;            // the engine's (16-bit)
constexpr uint32_t kLeIdxMask = 0x0FFF;
constexpr uint32_t kLePortAddrLow = 0x0E28;
constexpr uint32_t kLePortAddrHigh = 0x0E2C;
constexpr uint32_t kLeStatusLastIdx = 0x0E84;
constexpr uint32_t kLeStatusAddrLow = 0x0E88;
constexpr uint32_t kLeStatusAddrHigh = 0x0E8C;
constexpr uint32_t kLeStatusPutIdx = 0x0E9C;
constexpr uint32_t kLeStatusWm1 = 0x0EAC;         // bytes, 1 each at set-up
constexpr uint32_t kLeStatusWm2 = 0x0EAD;
constexpr uint32_t kGmTxCtrlNoFcsBit = 0x2000;    // GMAC "Transmit Control" bit 13
constexpr uint32_t kRbRxUpThr = 0x0818;           // receive RAM buffer thresholds of the loop (+ queue base)
constexpr uint32_t kRbRxLowThr = 0x081C;
// The receive FIFO's flush and truncation, and the RSS key (+ port x 0x80).
constexpr uint32_t kGmRxFlushMask = kGmRxFifo4C;
constexpr uint32_t kGmRxFlushThr = kGmRxFifo50;
constexpr uint32_t kGmRxTruncThr = 0x0C54;
constexpr uint32_t kRssKey0 = 0x0220;             // key bytes 12-15; Key 1-3 follow at +4, +8, +12
constexpr uint32_t kLeStatusTxIdxThr = 0x0E98;    // "Status TX Index Threshold" (16-bit)

}  // namespace hxge
