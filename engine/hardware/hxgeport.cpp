// Port set-up of the hardware layer: the queue sizes and their places in the
// buffer RAM, the RAM buffers, the MAC FIFOs and the queues' bus master units,
// the RAM interfaces, the synchronous transmit arbiter and the small register
// switches.
#include <cstdint>
#include <cstdio>

#include "engine/frame/hxdgctx.h"
#include "engine/hardware/hxgeinit.h"
#include "engine/hardware/hxgeregs.h"

using namespace hxge;

namespace {

// Turns the queue sizes in the context into a running port. HxGeInitPort checks the sizes of all
// ports, places the queues in the buffer RAM, then sets up MAC, FIFOs, RAM buffers and bus master
// units, and marks the port with PortState 2. From then on its queues may not move. The bases,
// RamSize and HostClock come from the earlier levels of HxGeInit, so those must have run. The
// remaining functions program the synchronous arbiter or write single on/off switches for one
// port.
bool validPort(int port) { return port == 0 || port == 1; }

// First pass: sizes are multiples of 8 KB on chips without list elements (the
// RAM buffer pointers count 8-byte words in 8 KB steps there), and they fit
// the RAM: in total on those chips, per port on second-generation chips (each
// port has a RAM of its own). A negative size would lay a queue over its
// neighbours, so it is refused as well.
bool queueSizesValid(const HxDgAdapterContext* ctx) {
    // Summed in 64 bits so that several large 32-bit sizes cannot wrap and slip under the limit.
    int64_t total = 0;
    for (uint32_t p = 0; p < portCount(ctx); ++p) {
        const HxGePort& port = ctx->Port[p];
        const int32_t sizes[3] = {port.PRxQSize, port.PXSQSize, port.PXAQSize};
        if (ctx->IsT2) total = 0;
        for (int32_t s : sizes) {
            if (s < 0 || (!ctx->IsT2 && s % 8 != 0)) {
                std::printf("HxGeInitPort(): invalid Queue Size specified");
                return false;
            }
            total += s;
        }
        // Both sides are in KB. With 128 KB on an older chip, 64 KB for each of two ports just
        // fits; a second-generation chip allows 128 KB for each port.
        if (total > int64_t(int32_t(ctx->RamSize))) {
            std::printf("HxGeInitPort(): invalid Queue Size specified");
            return false;
        }
    }
    return true;
}

// Second pass: the queues of each port one after the other from RamOffset
// (from 0 for each port on second-generation chips). A running port's queues
// may not move; the others take their new places.
bool layOutQueues(HxDgAdapterContext* ctx) {
    uint32_t a = ctx->RamOffset;
    for (uint32_t p = 0; p < portCount(ctx); ++p) {
        HxGePort& port = ctx->Port[p];
        if (ctx->IsT2) a = 0;
        const int32_t sizes[3] = {port.PRxQSize, port.PXSQSize, port.PXAQSize};
        uint32_t* fields[3][2] = {{&port.RxRamStart, &port.RxRamEnd},
                                  {&port.XsRamStart, &port.XsRamEnd},
                                  {&port.XaRamStart, &port.XaRamEnd}};
        bool changed = false;
        for (int q = 0; q < 3; ++q) {
            const uint32_t start = a;
            uint32_t end = a;
            // From a = 0 with sizes 48, 0 and 16, receive gets 0x0000-0xBFFF, the synchronous
            // queue start = end = 0xC000, and the asynchronous queue 0xC000-0xFFFF. Equal start
            // and end is how HxGeInitRamBuffer recognises an empty queue.
            if (sizes[q] != 0) {
                end = a + uint32_t(sizes[q]) * 1024u - 1u;
                a = end + 1u;
            }
            // Only a port that is not running takes the new places; for a running one they are
            // compared, and a difference is reported once after its three queues.
            if (port.PortState < 2) {
                *fields[q][0] = start;
                *fields[q][1] = end;
            } else if (*fields[q][0] != start || *fields[q][1] != end) {
                changed = true;
            }
        }
        if (changed) {
            std::printf("HxGeInitPort(): cfg changed for running queue");
            return false;
        }
    }
    return true;
}

void initMacFifos(HxDgAdapterContext* ctx, int port) {
    const HxGePort& p = ctx->Port[port];
    // The two families have different FIFO registers, so the XMAC part returns before the GMAC
    // writes.
    if (ctx->IsXmac) {
        HxWr8(ctx, portReg(kXmRxFifoCtrl2, port), 2);
        HxWr16(ctx, portReg(kXmRxFifoCtrl1, port), 0x0800);
        HxWr8(ctx, portReg(kXmRxFifoCtrl2, port), 8);
        HxWr8(ctx, portReg(kXmTxFifoCtrl2, port), 2);
        HxWr16(ctx, portReg(kXmTxFifoCtrl1, port), 0x2820);
        HxWr8(ctx, portReg(kXmTxFifoCtrl2, port), 8);
        if (p.PortUsage == 3) HxWr16(ctx, portReg(kXmRxFifoCtrl1, port), 0x0020);
        return;
    }
    HxWr8(ctx, portReg(kGmRxFifoCtrl, port), 2);
    HxWr16(ctx, portReg(kGmRxFifoCtrl, port), (ctx->ChipId == 0xB0 && ctx->Reg123Present) ? 0x0008 : 0x0088);
    HxWr16(ctx, portReg(kGmRxFifo4C, port), 0x10EB);
    uint16_t threshold = 10;
    // The threshold is 11 on older chips, 8 on 0xB6 with ASF enabled, and 10 on the other
    // second-generation chips.
    if (!ctx->IsT2)
        threshold = 11;
    else if (ctx->ChipId == 0xB6 && ctx->AsfEnabled)
        threshold = 8;
    HxWr16(ctx, portReg(kGmRxFifo50, port), threshold);
    HxWr8(ctx, portReg(kGmTxFifoCtrl, port), 2);
    HxWr16(ctx, portReg(kGmTxFifoCtrl, port), 8);
}

void initQueueBmus(HxDgAdapterContext* ctx, int port) {
    const HxGePort& p = ctx->Port[port];
    struct Queue {
        uint32_t base;
        bool used;
    };
    const bool t2 = ctx->IsT2 != 0;
    const bool noSync = ctx->ChipId == 0xB6 || ctx->ChipId == 0xB7;
    const Queue queues[3] = {{p.RxQBase, true},
                             {p.XsQBase, p.PXSQSize != 0 && !(t2 && noSync)},
                             {p.XaQBase, p.PXAQSize != 0}};
    // Used only by older chips: a 64-bit or 66 MHz bus gets the larger value.
    const uint32_t flag = (ctx->Bus64Bit || ctx->Bus66MHz) ? 0x600u : 0x300u;
    for (const Queue& q : queues) {
        if (!q.used) continue;
        if (t2) {
            // Three separate writes to one register, ending with 0x80, the value
            // HxGeSetRxQueueOper uses for on. None carries the bits 0x1000 to 0x8000 of the hash
            // and checksum switches, so those are set separately.
            HxWr32(ctx, kBmuCsr + q.base, 0x16);
            HxWr32(ctx, kBmuCsr + q.base, 0x0D28);
            HxWr32(ctx, kBmuCsr + q.base, 0x80);
            HxWr32(ctx, kQReg40 + q.base, 0x600);
        } else {
            HxWr32(ctx, kBmuCsr + q.base, 0x002AAA00);
            HxWr32(ctx, kQFlag + q.base, flag);
        }
    }
}

void writeBmu(HxDgAdapterContext* ctx, uint32_t base, uint32_t value) { HxWr32(ctx, kBmuCsr + base, value); }

}  // namespace

int HxGeInitPort(HxDgAdapterContext* ctx, HxDgAdapterContext*, int port) {
    if (!validPort(port)) return 1;
    // Checks and lays out the queues of every port, not just this one, so the sizes of both must
    // be filled in before the first call. It also comes before the running check: a running port
    // gives 1 if its layout changed and 2 if not.
    if (!queueSizesValid(ctx) || !layOutQueues(ctx)) {
        std::printf("HxGeInitPort(): Queue Size illegal configured");
        return 1;
    }
    HxGePort& p = ctx->Port[port];
    if (p.PortState >= 2) {
        std::printf("HxGeInitPort(): cannot init running ports");
        return 2;
    }
    if (ctx->IsXmac && g_HxGeLayerHooks.SetLedCounter) {
        g_HxGeLayerHooks.SetLedCounter(ctx, ctx, portReg(kTxLedCnt, port), 1);
        g_HxGeLayerHooks.SetLedCounter(ctx, ctx, portReg(kRxLedCnt, port), 1);
    }
    // Runs before the FIFO and queue set-up; without a MAC layer the step is skipped and the
    // chip-level part still completes.
    if (g_HxGeLayerHooks.InitMac) g_HxGeLayerHooks.InitMac(ctx, ctx, port);
    initMacFifos(ctx, port);
    const int32_t smallRx = ctx->IsT2 ? 10 : 16;
    // The limit itself counts as small: on an older chip 16 KB is a small receive queue and 24 KB
    // a normal one.
    HxGeInitRamBuffer(ctx, ctx, p.RxQBase, p.RxRamStart, p.RxRamEnd, p.PRxQSize > smallRx ? HXGE_RB_RX : HXGE_RB_SMALL_RX);
    HxGeInitRamBuffer(ctx, ctx, p.XsQBase, p.XsRamStart, p.XsRamEnd, HXGE_RB_TX);
    HxGeInitRamBuffer(ctx, ctx, p.XaQBase, p.XaRamStart, p.XaRamEnd, HXGE_RB_TX);
    if (p.PXSQSize != 0) HxWr8(ctx, portReg(kTxArbCtrl, port), 0x80);
    initQueueBmus(ctx, port);
    // Set last, so that later layouts treat the queues as fixed and a second call for this port is
    // refused.
    p.PortState = 2;
    return 0;
}

void HxGeInitRamBuffer(HxDgAdapterContext* ctx, HxDgAdapterContext*, uint32_t base, uint32_t start, uint32_t end,
                       uint32_t kind) {
    if (start == end) {
        // An empty queue gets this one control write and no pointers. A used queue is at least 1
        // KB long, so its start and end always differ.
        HxWr8(ctx, kRbCtrl + base, 1);
        return;
    }
    const uint32_t bytes = end + 1u - start;
    // Thresholds count 8-byte words, 8 KB and 16 KB below the queue size. For 48 KB they are 5120
    // and 4096. A small receive queue of 16 KB gets 1024 and 0 + 768 = 768.
    const uint32_t up = (bytes - 8192u) / 8u;
    uint32_t low = (bytes - 16384u) / 8u;
    HxWr8(ctx, kRbCtrl + base, 2);
    HxWr32(ctx, kRbStart + base, start / 8u);
    // end is the last byte, so the division gives the last word: a queue at 0xC000-0xFFFF is
    // programmed as 0x1800 to 0x1FFF.
    HxWr32(ctx, kRbEnd + base, end / 8u);
    HxWr32(ctx, kRbWp + base, start / 8u);
    HxWr32(ctx, kRbRp + base, start / 8u);
    if (kind == HXGE_RB_SMALL_RX) low += 768u;
    // Only receive queues have thresholds written; for transmit queues the two values are computed
    // but not used.
    if (kind == HXGE_RB_SMALL_RX || kind == HXGE_RB_RX) {
        HxWr32(ctx, kRbUpThr + base, up);
        HxWr32(ctx, kRbLowThr + base, low);
    } else if (kind == HXGE_RB_TX) {
        if (ctx->Port[0].PortUsage == 3 || ctx->Port[1].PortUsage == 3 || ctx->IsGmac)
            HxWr8(ctx, kRbCtrl + base, 0x20);
    }
    HxWr8(ctx, kRbCtrl + base, 8);
}

void HxGeInitRamInterface(HxDgAdapterContext* ctx, HxDgAdapterContext*) {
    // Second-generation chips have one RAM interface per port. Older ones must stay at one, as the
    // second set of timeouts would fall on 0x01D0, the first packet arbiter register.
    const uint32_t n = ctx->IsT2 ? portCount(ctx) : 1u;
    for (uint32_t i = 0; i < n; ++i) {
        HxWr8(ctx, kRamIfCtrl + i * kRamIfStride, 2);
        for (uint32_t r = 0; r < 12; ++r) HxWr8(ctx, kRamIfTimeouts + r + i * kRamIfStride, 0x24);
    }
}

int HxGeCfgSync(HxDgAdapterContext* ctx, HxDgAdapterContext*, int port, uint32_t interval, uint32_t limit,
                uint32_t mode) {
    // Interval and limit must be both zero or both set, and the limit may not exceed the interval.
    if (!validPort(port) || limit > interval || ((interval == 0) != (limit == 0))) {
        std::printf("HxGeCfgSync() called with invalid parameters");
        return 1;
    }
    if (ctx->Port[port].PXSQSize == 0) {
        std::printf("HxGeCfgSync() called although PXSQSize zero");
        return 2;
    }
    // The product in 64 bits: in 32 it would wrap for long intervals and
    // program a short timer instead of refusing.
    const uint64_t t = uint64_t(interval / 2u) * ctx->HostClock / 100u;
    // With HostClock 125, interval 2000 gives a timer of 1000 x 125 / 100 = 1250, and limit 1000
    // gives 125. Each must fit 24 bits, and both are checked before the first register write, so a
    // refusal changes nothing.
    const uint32_t l = limit / 8u;
    if (t > 0xFFFFFF || l > 0xFFFFFF) {
        std::printf("HxGeCfgSync() called with invalid parameters");
        return 1;
    }
    HxWr8(ctx, portReg(kTxArbCtrl, port), 0x94);
    HxWr32(ctx, portReg(kTxArbTimer, port), uint32_t(t));
    HxWr32(ctx, portReg(kTxArbLimit, port), l);
    // Only bits 4 and 5 of mode reach the register; other bits from the caller are dropped.
    HxWr8(ctx, portReg(kTxArbCtrl, port), uint8_t(mode & 0x30u));
    // Follows the timer and limit writes, and is left out when both are zero, so a call with 0 and
    // 0 does not start the timer.
    if (t != 0 || l != 0) HxWr8(ctx, portReg(kTxArbCtrl, port), 0x48);
    return 0;
}

void HxGeSetControl(HxDgAdapterContext* ctx, HxDgAdapterContext*, uint32_t on) {
    // The same values, 2 for on and 1 for off, go to a different register on each chip generation.
    HxWr8(ctx, ctx->IsT2 ? kCtrl5 : kLedReg, on ? 2 : 1);
}

void HxGeSetGmacFifoMode(HxDgAdapterContext* ctx, HxDgAdapterContext*, int port, uint8_t on) {
    // Older chips and bad port numbers are ignored without a message, here and in the hash and
    // checksum switches.
    if (!ctx->IsT2 || !validPort(port)) return;
    const uint32_t v = on ? 0x02000000u : 0x01000000u;
    HxWr32(ctx, portReg(kGmRxFifoCtrl, port), v);
    HxWr32(ctx, portReg(kGmTxFifoCtrl, port), v);
}

void HxGeSetRxHash(HxDgAdapterContext* ctx, HxDgAdapterContext*, int port, uint8_t on) {
    // On and off are two different bits of the CSR, so one write changes this switch without
    // reading the register first.
    if (ctx->IsT2 && validPort(port)) writeBmu(ctx, ctx->Port[port].RxQBase, on ? 0x8000u : 0x4000u);
}

void HxGeSetRxChecksum(HxDgAdapterContext* ctx, HxDgAdapterContext*, int port, uint8_t on) {
    if (ctx->IsT2 && validPort(port)) writeBmu(ctx, ctx->Port[port].RxQBase, on ? 0x2000u : 0x1000u);
}

void HxGeSetRxQueueOper(HxDgAdapterContext* ctx, HxDgAdapterContext*, int port, uint8_t on) {
    // Unlike the hash and checksum switches this works on both generations, since the port number
    // is the only condition.
    if (validPort(port)) writeBmu(ctx, ctx->Port[port].RxQBase, on ? 0x80u : 0x40u);
}

void HxGeSetTxQueueOper(HxDgAdapterContext* ctx, HxDgAdapterContext*, int port, uint8_t on) {
    if (!validPort(port)) return;
    const HxGePort& p = ctx->Port[port];
    // Queues without RAM are skipped, so PXSQSize and PXAQSize must still hold the values the port
    // was set up with.
    if (p.PXSQSize != 0) writeBmu(ctx, p.XsQBase, on ? 0x80u : 0x40u);
    if (p.PXAQSize != 0) writeBmu(ctx, p.XaQBase, on ? 0x80u : 0x40u);
}
