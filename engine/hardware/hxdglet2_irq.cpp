// Waiting for interrupt bits without interrupts: the wait polls "IRQ source"
// and "HW error IRQ source" until the expected bits have shown up, and
// acknowledges each interrupt bit at the unit that raised it as it arrives.
// The acknowledge table is in the list-element chips' interrupt layout: the
// list-element tests are the ones that wait here.
#include "engine/frame/hxdgctx.h"
#include "engine/hardware/hxdgirq.h"
#include "engine/frame/hxdgos.h"
#include "engine/hardware/hxgeregs.h"

namespace {

using namespace hxge;

struct IrqAck {
    uint32_t reg;  // 0: the bit needs no acknowledge
    uint32_t value;
};

// Indexed by "IRQ source" bit. The control/status byte takes its value as a
// command (0x40 switches the software interrupt off); every other register
// gets the value OR-ed in.
const IrqAck kIrqAcks[32] = {
    {kBmuCsr + 0x280, 0x400},  // 0: port 0 asynchronous transmit unit
    {kBmuCsr + 0x200, 0x400},  // 1: port 0 synchronous transmit unit
    {kBmuCsr + 0x000, 0x400},  // 2: port 0 receive unit
    {}, {}, {}, {}, {},
    {kBmuCsr + 0x380, 0x400},  // 8: port 1 asynchronous transmit unit
    {kBmuCsr + 0x300, 0x400},  // 9: port 1 synchronous transmit unit
    {kBmuCsr + 0x080, 0x400},  // 10: port 1 receive unit
    {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {},
    {kTimeStampCtrl, 0x01},    // 24: time stamp timer
    {kCtrlStat, 0x40},         // 25: software interrupt
    {kTwsiIrq, 0x01},          // 26: TWSI transfer done
    {kPortRingCtrl, 0x20},     // 27: special action unit
    {}, {},
    {kStatusRingCtrl, 0x10},   // 30: status ring
    {},
};

constexpr uint32_t kHwErrTimeStamp = 1u << 29;  // time stamp timer overflow: not an error
constexpr uint32_t kHwErrPexUncorr = 1u << 25;  // PCI Express uncorrectable error

uint32_t g_pexUncorrectable = 0;

void acknowledge(HxDgAdapterContext* ctx, uint32_t bits) {
    for (unsigned bit = 0; bit < 32; ++bit) {
        const IrqAck& ack = kIrqAcks[bit];
        if (!(bits & (1u << bit)) || ack.reg == 0) continue;
        if (ack.reg == kCtrlStat)
            HxWr8(ctx, ack.reg, uint8_t(ack.value));
        else
            HxWr32(ctx, ack.reg, HxRd32(ctx, ack.reg) | ack.value);
    }
}

// Clears the uncorrectable error status through the window's configuration
// mirror and prints what the error logged.
void reportPexUncorrectable(HxDgAdapterContext* ctx) {
    const uint32_t mirror = cfgMirror(ctx);
    HxWr8(ctx, kTestCtrl1, 2);
    HxWr32(ctx, mirror + kCfgUncorrStatus, 0xFFFFFFFFu);
    HxWr8(ctx, kTestCtrl1, 1);
    HxRd32(ctx, mirror + kCfgUncorrStatus);
    uint32_t log[4];
    for (unsigned i = 0; i < 4; ++i) log[i] = HxRd32(ctx, mirror + kCfgHeaderLog + 4 * i);
    const uint32_t advanced = HxRd32(ctx, mirror + kCfgAdvErrCaps);
    HxDgPrint(ctx, "Header Log Content: ");
    for (uint32_t word : log) HxDgPrint(ctx, "0x%08lX ", (unsigned long)word);
    HxDgPrint(ctx, "\n");
    HxDgPrint(ctx, "Advanced Error: 0x%08lX\n", (unsigned long)advanced);
    ++g_pexUncorrectable;
}

}  // namespace

uint32_t HxDgPexUncorrectableCount() { return g_pexUncorrectable; }

int HxDgWaitIrq(HxDgAdapterContext* ctx, uint32_t seconds, uint32_t* irq, uint32_t* hwe) {
    uint32_t second = HxDgOsTimeSec();
    while (seconds > 0 && (*irq || *hwe)) {
        const uint32_t source = HxRd32(ctx, kIrqSrc);
        const uint32_t arrived = source & *irq;
        *irq &= ~arrived;
        acknowledge(ctx, arrived);
        const uint32_t errors = HxRd32(ctx, kHwErrSrc);
        *hwe &= ~errors;
        const uint32_t now = HxDgOsTimeSec();
        if (now != second) {
            second = now;
            --seconds;
        }
        if (errors & ~kHwErrTimeStamp) {
            if (errors & kHwErrPexUncorr) reportPexUncorrectable(ctx);
            HxDgPrint(ctx, "PEX Uncorrectable Errors: %d\n", int(g_pexUncorrectable));
        }
    }
    return (*irq || *hwe) ? 1 : 0;
}
