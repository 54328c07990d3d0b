// The monitor station: everything that arrives on one port is counted, and
// an 11-row status table (link, role, error-rate estimate, buffer set-up,
// frames, short events, FCS errors, pause frames) is kept up to date in the
// window through CellMessage and CellPrint. It can also send one frame
// continuously through the MAC's diagnostic mode. It runs until it is
// cancelled, its link wait is cancelled or a hardware error ends it.
#include <algorithm>
#include <cstring>

#include "engine/frame/hxdgctx.h"
#include "engine/frame/hxdgos.h"
#include "engine/frame/hxdgpara.h"
#include "engine/frame/hxdgstation.h"
#include "engine/frame/hxdgutil.h"
#include "engine/hardware/hxdgdesc.h"
#include "engine/hardware/hxdginit.h"
#include "engine/hardware/hxdgirq.h"
#include "engine/hardware/hxdgled.h"
#include "engine/hardware/hxdglem.h"
#include "engine/hardware/hxdglet2.h"
#include "engine/hardware/hxdglink.h"
#include "engine/hardware/hxdgstartbrd.h"
#include "engine/hardware/hxgeinit.h"
#include "engine/hardware/hxgeregs.h"
#include "engine/hardware/hxxmac2.h"
#include "engine/testmodules/hxdgcsum.h"
#include "engine/testmodules/hxdgloop.h"
#include "engine/testmodules/hxdgmon.h"

namespace {

// The ten buffers of 8192 bytes lie one behind the other from DmaArea on, so the monitor uses
// 81920 bytes of that area.
constexpr uint32_t kBuffers = 10, kBufLen = 8192;
// Start and end flag together: one descriptor carries a whole frame.
constexpr uint32_t kFrameControl = kHxDgDescStf | kHxDgDescEof;
// Each timer has a slot of its own. HxDgTimer with a time starts a slot, and with 0 it asks
// whether the slot has run out.
constexpr int32_t kWaitTimer = 1, kFiveSecTimer = 2, kRefreshTimer = 3, kTxTimer = 4;
constexpr uint32_t kFiveSeconds = 5;
constexpr uint16_t kXmRxFifoJumbo = 0x10, kXmIrqRxOverflow = 0x0008;
constexpr uint8_t kGmIrqRxOverflow = 0x02;
constexpr uint32_t kXmOctetsTx = 0x288, kGmOctetsTx = 0x1E0;
constexpr uint32_t kGmMacIrqSrc = 0x0F08;
constexpr uint8_t kGmRxFifoClearOverflow = 0x20;
constexpr uint64_t kLineBytesPerSecond = 125000000;
constexpr uint8_t kLedLinkDown = 1;

// The values are the row numbers in the window, and labels() indexes its text table with the same
// numbers. A row added or moved here must be added or moved there too.
enum Row { kLink, kRole, kEstimate, kBufferCount, kBufferSize, kFrames, kShort, kDelta, kFcs, kPauseRx, kPauseTx };

bool cancelled() { return g_HxDg.CancelFlag.load() != 0; }

// The state of one monitor run, handed to the helpers below. HxDgMonitorStation fills in ctx, port
// and frameLen; frame stays null until run() has a started board and builds the header in
// PatternArea.
struct Monitor {
    HxDgAdapterContext* ctx;
    int port;
    uint32_t frameLen;
    uint8_t* frame;
    // given counts the buffers handed to the adapter since the start and is not set back, because
    // its remainder selects the next buffer. interval is the refresh time in seconds and stays
    // between 1 and 9.
    uint32_t given = 0, received = 0, interval = 1;
    bool transmitting = false;
    // Two separate bases for the same short-event counter: shownShort is its value at the last
    // refresh, fiveSecBase its value at the last 5-second check.
    uint32_t shownShort = 0, fiveSecBase = 0;
    uint32_t prevOctets = 0;
    double payload = 0;

    // Maps the running count onto the ten buffers: for i = 13 the remainder is 3, which gives
    // DmaArea + 24576.
    uint32_t buffer(uint32_t i) const { return ctx->DmaArea + (i % kBuffers) * kBufLen; }
};

// Column 1 holds the values, column 0 the row names. The callback may be absent, and the station
// then runs on without a table.
void cellMessage(const HxDgAdapterContext* ctx, int row, HxDgMessageCode code) {
    if (ctx->Callbacks.CellMessage) ctx->Callbacks.CellMessage(row, 1, code);
}
template <typename... Args>
void cellPrint(const HxDgAdapterContext* ctx, int row, const char* format, Args... args) {
    if (ctx->Callbacks.CellPrint) ctx->Callbacks.CellPrint(row, 1, format, args...);
}

// Writes the row names once and gives the value column a start state, so that the table is
// complete before the board start, which may have to wait for a link.
void labels(const HxDgAdapterContext* ctx) {
    const HxDgMessageCode rows[] = {
        HXDG_MSG_LINK_STATE,    HXDG_MSG_LINK_MASTER_SLAVE, HXDG_MSG_LINK_ESTIMATE, HXDG_MSG_NUMBER_OF_BUFFERS,
        HXDG_MSG_RX_PACKET_SIZE, HXDG_MSG_FRAMES_RECEIVED,  HXDG_MSG_RX_SHORT_EVENT, HXDG_MSG_DELTA_COUNTER,
        HXDG_MSG_FCS_ERRORS,    HXDG_MSG_PAUSE_RECEIVED,    HXDG_MSG_PAUSE_TRANSMITTED,
    };
    if (ctx->Callbacks.CellMessage)
        for (int r = 0; r < int(sizeof rows / sizeof rows[0]); ++r) ctx->Callbacks.CellMessage(r, 0, rows[r]);
    cellMessage(ctx, kLink, HXDG_MSG_LINK_DOWN);
    cellMessage(ctx, kRole, HXDG_MSG_NOT_ACTIVE);
    cellMessage(ctx, kEstimate, HXDG_MSG_NOT_SUPPORTED);
    cellPrint(ctx, kBufferCount, "%d", int(kBuffers));
    cellPrint(ctx, kBufferSize, "%d", int(kBufLen));
    for (int r : {kFrames, kShort, kDelta, kFcs, kPauseRx, kPauseTx}) cellPrint(ctx, r, "0");
}

// Sets up the rings of the port for either adapter family. run() passes reset = false the first
// time and true after a failed start, when list elements from the earlier attempt have to be
// dropped first.
void buildQueues(Monitor& m, bool reset) {
    if (m.ctx->IsT2) {
        if (reset) HxDgLeReset(m.ctx);
        HxDgLeInitPort(m.ctx, m.port, 128, 128, 128, 384);
    } else {
        HxDgDescInit(m.ctx, m.port, 80, 10, 10);
    }
    m.ctx->DgXmWkType = 1;
}

// Hands the next buffer to the receive queue. given moves on only by what was accepted, so a
// refused buffer is offered again by the next call. On descriptor rings the caller has to start
// the queue afterwards.
void giveRx(Monitor& m) {
    HxDgAdapterContext* ctx = m.ctx;
    if (ctx->IsT2) {
        if (HxDgLePutRxBuf(ctx, m.port, m.buffer(m.given), kBufLen, 0, 0) == 0) ++m.given;
        return;
    }
    m.given += HxDgDescToBrd(ctx, m.port, HXDG_Q_RX, 0, m.buffer(m.given), kBufLen, kFrameControl, nullptr);
}

// Step 10: the frame goes out again and again in the MAC's diagnostic mode.
void startTransmission(Monitor& m) {
    HxDgAdapterContext* ctx = m.ctx;
    HxDgPrint(ctx, "Starts frame transmission\n");
    HxXmSetModeFlag(ctx, ctx, m.port);
    HxMacSetDiagMode(ctx, ctx, m.port, 1);
    // Set before the frame is put out and left set after a timeout, so that linkLost() and
    // resetPort() start the transmission again until the 't' key ends it.
    m.transmitting = true;
    if (!ctx->IsT2) {
        HxDgDescToBrd(ctx, m.port, HXDG_Q_XA, 0, uint32_t(reinterpret_cast<uintptr_t>(m.frame)), m.frameLen,
                      kFrameControl, nullptr);
        HxDgStartQueue(ctx, m.port, HXDG_Q_XA);
        // Waits at most one second for the descriptor to come back. The descriptor is looked at
        // before the timer, so a frame that finishes at the last moment is not reported as a
        // timeout.
        HxDgTimer(ctx, kTxTimer, 1);
        for (;;) {
            if (HxDgDescFromBrd(ctx, m.port, HXDG_Q_XA)) break;
            if (HxDgTimer(ctx, kTxTimer, 0)) {
                HxDgPrint(ctx, "Error: Tx timeout\n");
                break;
            }
            HxDgOsSleep(1);
        }
    }
    HxDgOsSleep(0);
}

// Rewrites the value column from fresh counter readings, then looks for receive FIFO overflows and
// starts its own timer again. timers() calls it when that timer has run out.
void refresh(Monitor& m) {
    HxDgAdapterContext* ctx = m.ctx;
    const HxGePort& p = ctx->Port[m.port];
    HxDgPortQueues& q = ctx->Queues[m.port];
    HxDgStationStats s{};
    HxDgReadStationStats(ctx, m.port, &s);
    cellMessage(ctx, kLink, p.LinkUp ? HXDG_MSG_LINK_UP : HXDG_MSG_LINK_DOWN);
    if (HxDgStationRoleApplies(ctx, m.port)) {
        cellMessage(ctx, kRole, (q.ResAbility & (1u << 14)) ? HXDG_MSG_ROLE_MASTER : HXDG_MSG_ROLE_SLAVE);
        // The estimate is stored as a positive exponent: 7 is shown as 1E-07, 10 as 1E-10.
        cellPrint(ctx, kEstimate, "1E-%02d", int(q.LinkEstimate));
    } else {
        cellMessage(ctx, kRole, HXDG_MSG_NOT_ACTIVE);
        cellMessage(ctx, kEstimate, HXDG_MSG_NOT_SUPPORTED);
    }
    cellPrint(ctx, kFrames, "%lu", static_cast<unsigned long>(m.received));
    cellPrint(ctx, kShort, "%lu", static_cast<unsigned long>(s.shortEvents));
    // Events since the last refresh: with 12 shown before and 17 read now, the row says 5. This
    // must come before shownShort takes the new value.
    cellPrint(ctx, kDelta, "%lu", static_cast<unsigned long>(s.shortEvents - m.shownShort));
    cellPrint(ctx, kFcs, "%lu", static_cast<unsigned long>(s.fcsErrors));
    cellPrint(ctx, kPauseRx, "%lu", static_cast<unsigned long>(s.pauseRx));
    cellPrint(ctx, kPauseTx, "%lu", static_cast<unsigned long>(s.pauseTx));
    m.shownShort = s.shortEvents;

    // Starts from 0 each time, and the counter is read only when the interrupt source shows an
    // overflow. The value therefore belongs to this refresh alone.
    q.RxOverflows = 0;
    uint32_t octets = 0;
    if (ctx->IsXmac) {
        if (HxRd16(ctx, hxge::xmReg(m.port, hxge::kXmIrqSrc)) & kXmIrqRxOverflow)
            q.RxOverflows = HxDgReadRxOverflows(ctx, m.port);
        XmMacStatistic(ctx, ctx, m.port, kXmOctetsTx, &octets);
    } else {
        if (HxRd16(ctx, kGmMacIrqSrc + uint32_t(m.port) * 0x80) & kGmIrqRxOverflow) {
            HxWr8(ctx, hxge::kGmRxFifoCtrl + uint32_t(m.port) * 0x80, kGmRxFifoClearOverflow);
            q.RxOverflows = HxDgReadRxOverflows(ctx, m.port);
        }
        GmMacStatistic(ctx, ctx, m.port, kGmOctetsTx, &octets);
    }
    if (q.RxOverflows != 0 && ctx->AdvancedPrint)
        HxDgPrint(ctx, "Rx FIFO Overflow, cnt=%u\n", unsigned(q.RxOverflows));
    // In 64 bits: a second of line rate is 125 million bytes, times the
    // interval in seconds, times 100 per cent.
    const uint64_t moved = octets > m.prevOctets ? octets - m.prevOctets : m.prevOctets - octets;
    m.payload = moved == 0 ? 0.0 : double(moved * 100) / double(kLineBytesPerSecond * m.interval);
    m.prevOctets = octets;
    // Started last and with the current interval, so a new interval chosen by key counts from the
    // next refresh on.
    HxDgTimer(ctx, kRefreshTimer, m.interval);
}

// 0 go on, 1 the link wait was cancelled.
int linkLost(Monitor& m) {
    // After the wait both short-event bases start again from 0, and a transmission that was
    // switched on is set up anew.
    if (HxDgStationLinkWait(m.ctx, m.port, 0, kBufLen) == 1) return 1;
    m.shownShort = 0;
    m.fiveSecBase = 0;
    if (m.transmitting) startTransmission(m);
    return 0;
}

// Step 9.3: the refresh and the 5-second short-event check. 0 go on, 1 end.
int timers(Monitor& m) {
    HxDgAdapterContext* ctx = m.ctx;
    if (!HxDgTimer(ctx, kRefreshTimer, 0)) return 0;
    refresh(m);
    // Asked only right after a refresh, so the check can come later than five seconds: with an
    // interval of 9 it runs after nine, and delta covers all of them.
    if (!HxDgTimer(ctx, kFiveSecTimer, 0)) return 0;
    HxDgStationStats s{};
    HxDgReadStationStats(ctx, m.port, &s);
    const uint32_t delta = s.shortEvents - m.fiveSecBase;
    // Two events are tolerated. With a base of 40, a reading of 42 passes and 43 sends the station
    // into the link wait, though only on the XMAC's internal PHY.
    if (ctx->Port[m.port].PhyType == HXGE_PHY_XMAC_INTERNAL && delta > 2) {
        HxDgPrint(ctx, "Short Events (%ld) exceeds 5 second interval\n", long(delta));
        return linkLost(m);  // slot 2 stays expired
    }
    m.fiveSecBase = s.shortEvents;
    HxDgTimer(ctx, kFiveSecTimer, kFiveSeconds);
    return 0;
}

// Stops the port and starts it again in repeater mode while the station keeps running, then
// repeats the receive settings run() made. If the start fails, it returns early with the bases and
// the transmission left as they were.
void resetPort(Monitor& m) {
    HxDgAdapterContext* ctx = m.ctx;
    HxDgPrint(ctx, "Perform a reset");
    HxDgSetLedReg(ctx, m.port, 1);
    HxGeStopPort(ctx, ctx, m.port, 3, 2);
    if (ctx->IsT2) {
        uint32_t flags = 0;
        uint8_t control = 0;
        // Reads the status list until it is empty and drops the entries, so that statuses from
        // before the reset are not counted as received frames.
        while (HxDgLeGetStatus(ctx, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &control, &flags) == 0) {
        }
    }
    if (HxDgStartBrd(ctx, HXDG_LOOP_REPEATER, m.port, 0, 0, 0) != 0) {
        HxDgPrint(ctx, "===> Port Init failed!\n");
        return;
    }
    HxDgPrint(ctx, "\n");
    HxMacPromiscMode(ctx, ctx, m.port, 1);
    if (ctx->IsXmac) HxWr16(ctx, hxge::kXmRxFifoCtrl1 + uint32_t(m.port) * 0x80, kXmRxFifoJumbo);
    if (!ctx->IsT2) HxDgStartQueue(ctx, m.port, HXDG_Q_RX);
    m.shownShort = m.fiveSecBase = 0;
    if (m.transmitting) startTransmission(m);
}

// One key of the monitor's key table: 0 go on, 1 end the station.
int key(Monitor& m, int c) {
    HxDgAdapterContext* ctx = m.ctx;
    if (c >= '1' && c <= '9') {
        // '5' - '0' gives 5. The digit 0 is not accepted, which keeps the interval from becoming
        // zero, a value refresh() could not divide by.
        m.interval = uint32_t(c - '0');
        HxDgPrint(ctx, "Update screen every %d seconds\n", int(m.interval));
    } else if (c == 't') {
        if (!m.transmitting) {
            startTransmission(m);
        } else {
            HxDgPrint(ctx, "Stop frame transmission\n");
            HxMacSetDiagMode(ctx, ctx, m.port, 0);
            m.transmitting = false;
        }
    } else if (c == 'q') {
        // Diagnostic mode is switched off before leaving, or the MAC would go on repeating the
        // frame after the station has ended.
        if (m.transmitting) HxMacSetDiagMode(ctx, ctx, m.port, 0);
        return 1;
    } else if (c == 'r') {
        resetPort(m);
    } else if (c == 'm' && ctx->IsXmac) {
        HxDgPrint(ctx, "Send multicast frames on next Tx start\n");
        // run() set the destination to six bytes of FF. Clearing the last five leaves FF 00 00 00
        // 00 00, whose lowest bit in the first byte still marks a group address.
        std::memset(m.frame + 1, 0x00, 5);
    } else if (c == 'l' && ctx->IsXmac) {
        // Bytes 6 to 11 of an Ethernet frame are the source address. It is read from the port's
        // own address registers, which lie 8 bytes apart from port to port.
        for (uint32_t i = 0; i < 6; ++i) m.frame[6 + i] = HxRd8(ctx, hxge::kStationAddr2 + uint32_t(m.port) * 8 + i);
        HxDgPrint(ctx, "Frame loaded (len = %d), ready for transmit\n", int(m.frameLen));
    } else if (c == 'i' && ctx->Port[m.port].PhyType != HXGE_PHY_XMAC_INTERNAL) {
        const HxDgPortQueues& q = ctx->Queues[m.port];
        HxDgPrint(ctx, "Station is %s, ", (q.ResAbility & (1u << 14)) ? "Master" : "Slave");
        HxDgPrint(ctx, "False Carr Cnt = %ld\n", long(q.FalseCarrier));
    }
    return 0;
}

// Counts what has arrived and replaces each counted frame's buffer. With list elements it empties
// the status list in one call; with descriptors it takes at most one frame, and run() comes back
// for the next on its following pass.
void receive(Monitor& m) {
    HxDgAdapterContext* ctx = m.ctx;
    if (ctx->IsT2) {
        uint32_t flags = 0;
        uint8_t control = 0;
        while (HxDgLeGetStatus(ctx, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &control, &flags) == 0) {
            // Statuses without the receive flag are read and dropped, since neither the frame
            // count nor the buffers depend on them.
            if (!(flags & HXDG_LE_ST_F_RX)) continue;
            ++m.received;
            giveRx(m);
        }
        return;
    }
    if (HxDgDesc* d = HxDgDescFromBrd(ctx, m.port, HXDG_Q_RX)) {
        ++m.received;
        HxDgCheckRxDesc(ctx, d, 4, 0);
        giveRx(m);
        // The queue is started after the new descriptor is in the ring, so that the adapter finds
        // it.
        HxDgStartQueue(ctx, m.port, HXDG_Q_RX);
    }
    HxDgCheckArbiter(ctx);
}

// Builds the queues, starts the board, fills the receive ring and then loops over receiving, link
// check, timers, keys and error check until one of them ends the station.
int run(Monitor& m) {
    HxDgAdapterContext* ctx = m.ctx;
    int result;
    buildQueues(m, false);
    labels(ctx);
    for (;;) {
        ctx->Port[m.port].PortUsage = 3;
        result = HxDgStartBrd(ctx, HXDG_LOOP_REPEATER, m.port, 0, 0, 0);
        // Only a missing link is tried again. Each new attempt initialises the adapter first and
        // therefore rebuilds the queues as well.
        if (result != HXDG_SB_LINK_DOWN || cancelled()) break;
        HxDgInitIo(ctx);
        buildQueues(m, true);
    }
    // A cancel during the start is a normal end and returns 0; other start errors go to the
    // caller.
    if (result == HXDG_SB_CANCELLED || (result == HXDG_SB_LINK_DOWN && cancelled())) return 0;
    if (result != 0) return result;

    m.frame = HxDgPtr(ctx->PatternArea);
    HxDgMakeFrameHeader(ctx, m.frame, uint32_t(m.port));
    std::memset(m.frame, 0xFF, 6);
    // Gives out nine of the ten buffers. The first frame received is then answered with buffer 9
    // and the second with buffer 0, so a received buffer rests for one more frame before it is
    // used again.
    for (uint32_t i = 0; i + 1 < kBuffers; ++i) giveRx(m);
    if (!ctx->IsT2) HxDgStartQueue(ctx, m.port, HXDG_Q_RX);
    HxMacPromiscMode(ctx, ctx, m.port, 1);
    if (ctx->IsXmac) {
        HxWr16(ctx, hxge::kXmRxFifoCtrl1 + uint32_t(m.port) * 0x80, kXmRxFifoJumbo);
        const uint32_t mask = hxge::xmReg(m.port, hxge::kXmIrqMask);
        // The bit is added to the mask that is already there, so the other interrupt bits keep
        // their setting.
        HxWr16(ctx, mask, uint16_t(HxRd16(ctx, mask) | kXmIrqRxOverflow));
    } else {
        const uint32_t mask = hxge::kGmIrqMask + uint32_t(m.port) * 0x80;
        HxWr8(ctx, mask, uint8_t(HxRd8(ctx, mask) | kGmIrqRxOverflow));
    }
    const uint32_t wait = HxDgParaGetClamped("WaitAfterUp");
    if (wait != 0) {
        HxDgTimer(ctx, kWaitTimer, wait);
        while (!HxDgTimer(ctx, kWaitTimer, 0) && !cancelled()) HxDgOsSleep(1000 / kHxDgTicksPerSecond);
    }
    // Both timers start after the optional wait, so their first periods are not shortened by it.
    HxDgTimer(ctx, kRefreshTimer, m.interval);
    HxDgTimer(ctx, kFiveSecTimer, kFiveSeconds);
    HxDgLemStart(ctx, m.port);

    for (;;) {
        receive(m);
        HxDgLinkDownCheck(ctx, m.port);
        if (!ctx->Port[m.port].LinkUp) {
            if (ctx->AdvancedPrint) HxDgPrint(ctx, "Link down Port %c\n", 'A' + m.port);
            cellMessage(ctx, kLink, HXDG_MSG_LINK_DOWN);
            cellMessage(ctx, kRole, HXDG_MSG_NOT_ACTIVE);
            if (linkLost(m) == 1) break;
            // After a link wait the pass starts over, so timers and keys are served only once the
            // link check has found the link up.
            continue;
        }
        if (timers(m) == 1) break;
        if (cancelled()) break;
        // The character is fetched only when a key is waiting, so that the loop does not stop to
        // wait for input.
        if (HxDgOsKbHit() && key(m, HxDgOsGetChar()) == 1) break;
        HxDgLemAccumulate(ctx);
        // A hardware error ends the station with its number.
        result = HxDgCheckHwErrors(ctx);
        if (result != 0) break;
        HxDgOsSleep(0);
    }
    // A nonzero result leaves the loop at once, so a cancel, the 'q' key or a cancelled link wait
    // finds 0 here.
    return result;
}

}  // namespace

int HxDgMonitorStation(HxDgAdapterContext* ctx) {
    HxDgInitIo(ctx);
    Monitor m{};
    m.ctx = ctx;
    const uint32_t mon = HxDgParaGet("MonPort");
    // A port number the board does not have falls back to port 0: MonPort = 1 on a board with one
    // port monitors port 0.
    m.port = mon < ctx->NumPorts && mon < 2 ? int(mon) : 0;
    // Values outside the range are moved to its ends: 10 becomes 64, 9000 becomes 4096.
    m.frameLen = std::min(std::max(HxDgParaGet("RepPktSize"), 64u), 4096u);  // the parameter's range
    const int result = run(m);
    HxDgLemStop(ctx, m.port);
    HxDgPrint(ctx, "Monitor Port %c: %lu frames received%s\n", 'A' + m.port, static_cast<unsigned long>(m.received),
              result >= 920 && result <= 929 ? ", ended by a hardware error" : "");
    return result;
}
