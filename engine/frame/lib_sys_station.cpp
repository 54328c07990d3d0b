// The link status table of the repeater station and the station's entry on
// the engine's one context.
#include "engine/frame/hxdgctx.h"
#include "engine/frame/hxdgutil.h"
#include "engine/testmodules/hxdgmon.h"
#include "engine/testmodules/hxdgrept.h"

namespace {

// Fills a two-column table for one port: column 0 gets the row labels and column 1 the values,
// through the context's message callback for coded texts and its print callback for formatted
// ones. A null callback drops its own cells while the others are still written. The counters come
// partly from the caller and partly from the port's queue record. The repeater run is handed on
// with the same global context.
enum Row {
    kMode, kState, kRole, kEstimate, kChanges, kFalseCarrier, kFcs, kReceived, kTransmitted, kPauseRx, kPauseTx,
    kOverflows, kRows
};
// Indexed by Row, so the order must match the enum; a label left out would still compile and leave
// the last entry zero.
constexpr HxDgMessageCode kLabels[kRows] = {
    HXDG_MSG_LINK_MODE,         HXDG_MSG_LINK_STATE,       HXDG_MSG_LINK_MASTER_SLAVE, HXDG_MSG_LINK_ESTIMATE,
    HXDG_MSG_LINK_CHANGES,      HXDG_MSG_FALSE_CARRIER,    HXDG_MSG_FCS_ERRORS,        HXDG_MSG_FRAMES_RECEIVED,
    HXDG_MSG_FRAMES_TRANSMITTED, HXDG_MSG_PAUSE_RECEIVED,  HXDG_MSG_PAUSE_TRANSMITTED, HXDG_MSG_RECEIVE_OVERFLOWS,
};

char flowLetter(uint8_t flowCtrl) {
    switch (flowCtrl) {
    case 2: return 'R';
    case 3: return 'T';
    case 4: return 'B';
    default: return '-';
    }
}

}  // namespace

// pauseTx comes before pauseRx here, the reverse of the table rows, and a call with the two
// swapped would still compile.
void HxDgShowLinkTable(int port, uint32_t received, uint32_t transmitted, uint32_t pauseTx, uint32_t pauseRx,
                       uint32_t linkChanges, uint32_t fcsErrors) {
    const HxDgAdapterContext* ctx = g_HxDgCtx;
    if (port < 0 || port > 1) return;
    const HxGePort& p = ctx->Port[port];
    const HxDgPortQueues& q = ctx->Queues[port];
    const auto message = ctx->Callbacks.CellMessage;
    const auto print = ctx->Callbacks.CellPrint;
    if (message)
        for (int r = 0; r < kRows; ++r) message(r, 0, kLabels[r]);
    auto value = [&](int row, HxDgMessageCode code) {
        if (message) message(row, 1, code);
    };
    auto number = [&](int row, const char* format, uint32_t v) {
        if (print) print(row, 1, format, static_cast<unsigned long>(v));
    };
    if (!p.LinkUp) {
        value(kMode, HXDG_MSG_NO_LINK);
    } else if (print) {
        // Speed codes from 2 up are powers of ten: 4 gives 10^3, so 1000 Mbps. Lower codes print
        // 0, which also keeps a code of 0 from wrapping to a huge exponent.
        const int mbps = p.Speed >= 2 ? int(HxDgIntPow(10, uint32_t(p.Speed - 1))) : 0;
        const char duplex = (p.DuplexMode == 3 || p.DuplexMode == 5) ? 'F' : 'H';
        print(kMode, 1, "%d Mbps %cD P:%c", mbps, duplex, flowLetter(p.FlowCtrl));
    }
    value(kState, p.LinkUp ? HXDG_MSG_LINK_UP : HXDG_MSG_LINK_DOWN);
    if (HxDgStationRoleApplies(ctx, port)) {
        value(kRole, (q.ResAbility & (1u << 14)) ? HXDG_MSG_ROLE_MASTER : HXDG_MSG_ROLE_SLAVE);
        if (print) print(kEstimate, 1, "1E-%02d", int(q.LinkEstimate));
    } else {
        value(kRole, HXDG_MSG_NOT_ACTIVE);
        value(kEstimate, HXDG_MSG_NOT_SUPPORTED);
    }
    number(kChanges, "%10lu", linkChanges);
    if (p.PhyType == HXGE_PHY_XMAC_INTERNAL)
        value(kFalseCarrier, HXDG_MSG_NOT_SUPPORTED);
    else
        number(kFalseCarrier, "%10lu", q.FalseCarrier);
    if (print) print(kFcs, 1, "%s%10lu", "", static_cast<unsigned long>(fcsErrors));
    number(kReceived, " %10lu", received);
    number(kTransmitted, " %10lu", transmitted);
    number(kPauseRx, " %10lu", pauseRx);
    number(kPauseTx, " %10lu", pauseTx);
    number(kOverflows, " %10lu", q.RxOverflows);
}

int HxDgRunRepeaterStation(int port) { return HxDgRepeaterStation(g_HxDgCtx, port); }
