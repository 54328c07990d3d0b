// The hardware-error check after a run and the poll while frames move. The
// hardware-error source gathers the conditions of several units; each
// condition is acknowledged at the unit that raised it, so a check reads the
// source once and walks the conditions in a fixed order.
#include "engine/hardware/hxdgirq.h"

#include "engine/frame/hxdgctx.h"
#include "engine/hardware/hxgeregs.h"
#include "engine/hardware/hxlm80.h"
#include "engine/hardware/hxtwsi.h"

namespace {

using namespace hxge;

enum class Kind : uint8_t { All, XmacOnly, GmacOnly };
constexpr uint8_t kNone = 0xFF;  // the layout has no such bit

struct HwErrRow {
    int number;             // 0: acknowledged without an error number
    uint8_t bitRing, bitT2;  // bit in the descriptor-ring / list-element layout
    Kind kind;
    uint32_t ackReg;        // 0: nothing to acknowledge here
    uint8_t ackWidth;       // 1, 2 or 4 bytes; 0: the sensor's own acknowledge over TWSI
    uint32_t ackValue;
    int8_t pendingPort;     // the error counts only while this port's statistics check is not due
};

// The conditions in the order they are checked; the XMAC MAC FIFO rows only
// exist on XMAC boards, the time stamp and sensor rows on GMAC boards.
const HwErrRow kHwErrRows[] = {
    {920, 11, 27, Kind::All, 0, 0, 0, -1},
    {921, 10, 26, Kind::All, 0, 0, 0, -1},
    {922, 5, 5, Kind::All, kRamIfCtrl, 2, 0x0200, -1},
    {923, 4, 4, Kind::All, kRamIfCtrl, 2, 0x0100, -1},
    {924, 5, 13, Kind::All, kRamIf2Ctrl, 2, 0x0200, -1},
    {925, 4, 12, Kind::All, kRamIf2Ctrl, 2, 0x0100, -1},
    {926, 3, kNone, Kind::XmacOnly, kXmTxFifoCtrl1, 2, 0x8000, 0},
    {927, 2, kNone, Kind::XmacOnly, kXmTxFifoCtrl1 + 0x80, 2, 0x8000, 1},
    {928, 1, 2, Kind::All, kBmuCsrR1, 4, 8, -1},
    {929, 0, 10, Kind::All, kBmuCsrR2, 4, 8, -1},
    {0, 9, kNone, Kind::XmacOnly, kXmRxFifoCtrl1, 2, 1, -1},
    {0, 8, kNone, Kind::XmacOnly, kXmRxFifoCtrl1 + 0x80, 2, 1, -1},
    {0, 7, kNone, Kind::XmacOnly, kXmRxFifoCtrl1, 2, 2, -1},
    {0, 6, kNone, Kind::XmacOnly, kXmRxFifoCtrl1 + 0x80, 2, 2, -1},
    {0, 13, 29, Kind::GmacOnly, kTimeStampCtrl, 1, 1, -1},
    {0, 12, 28, Kind::GmacOnly, 0, 0, 8, -1},
};

// XMAC "max size Byte Tx Frame Cnt" and GMAC "1024-1518 Byte Tx Frame": a
// port has sent its largest frames once the counter moves.
constexpr uint32_t kXmTxMaxFrames = 0x2E4;
constexpr uint32_t kGmTxMaxFrames = 0x218;
constexpr uint8_t kSensorConfigReg = 0;

bool rowApplies(const HxDgAdapterContext* ctx, const HwErrRow& row) {
    switch (row.kind) {
    case Kind::XmacOnly: return ctx->IsXmac != 0;
    case Kind::GmacOnly: return ctx->IsGmac != 0;
    case Kind::All: break;
    }
    return true;
}

void acknowledge(HxDgAdapterContext* ctx, const HwErrRow& row) {
    switch (row.ackWidth) {
    case 1: HxWr8(ctx, row.ackReg, uint8_t(row.ackValue)); break;
    case 2: HxWr16(ctx, row.ackReg, uint16_t(row.ackValue)); break;
    case 4: HxWr32(ctx, row.ackReg, row.ackValue); break;
    default:
        // The sensor's interrupt goes away when its configuration register
        // is written with the interrupt-clear bit.
        if (row.ackValue) HxTwsiWrite(ctx, ctx, row.ackValue, kHxLm80Device, 0, kSensorConfigReg, 0);
        break;
    }
}

}  // namespace

int HxDgCheckHwErrors(HxDgAdapterContext* ctx) {
    const uint32_t source = HxRd32(ctx, kHwErrSrc);
    int last = 0;
    for (const HwErrRow& row : kHwErrRows) {
        const uint8_t bit = ctx->IsT2 ? row.bitT2 : row.bitRing;
        if (bit == kNone || !rowApplies(ctx, row) || !(source & (1u << bit))) continue;
        acknowledge(ctx, row);
        if (row.number == 0) continue;
        if (row.pendingPort >= 0 && ctx->StatCheckPending[row.pendingPort]) continue;
        if (ctx->AdvancedPrint) HxDgPrint(ctx, "Encountered error number %d.\n", row.number);
        last = row.number;
    }
    return last;
}

void HxDgPollHwErrors(HxDgAdapterContext* ctx) {
    for (uint32_t port = 0; port < portCount(ctx); ++port) {
        if (!ctx->StatCheckPending[port] || !ctx->StatisticFn) continue;
        uint32_t value = 0;
        if (ctx->IsXmac) {
            if (ctx->UpdateStatsFn) ctx->UpdateStatsFn(ctx, ctx, int(port));
            ctx->StatisticFn(ctx, ctx, int(port), kXmTxMaxFrames, &value);
        } else {
            ctx->StatisticFn(ctx, ctx, int(port), kGmTxMaxFrames, &value);
        }
        if (value == 0) continue;
        HxDgCheckHwErrors(ctx);
        ctx->StatCheckPending[port] = 0;
    }
}
