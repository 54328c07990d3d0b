// Test 107, the ASF loopback. Per port: frames of random length, each with a
// wake-up pattern made of its own first bytes, go out through the ASF
// transmit queue and must come back in the ASF receive queue, for LoopSec
// seconds; then, with the ASF unit off, one frame must reach the normal
// list-element receive queue. The ASF unit, the wake-up pattern enables and
// LinkSpeed are put back however the test ends.
#include <cstring>

#include "engine/frame/hxdgctx.h"
#include "engine/frame/hxdgos.h"
#include "engine/frame/hxdgpara.h"
#include "engine/frame/hxdgtests.h"
#include "engine/frame/hxdgutil.h"
#include "engine/hardware/hxdginit.h"
#include "engine/hardware/hxdglet2.h"
#include "engine/hardware/hxdgstartbrd.h"
#include "engine/hardware/hxgeregs.h"
#include "engine/hardware/hxxmac2.h"
#include "engine/testmodules/hxdgasf2.h"
#include "engine/testmodules/hxdgpow.h"

namespace {

using namespace hxge;

// Each direction has its own bit, so switching is a plain write with no read first; when read,
// kAsfOn tells whether the unit is on.
constexpr uint16_t kAsfOn = 0x2000, kAsfOff = 0x1000;
constexpr uint32_t kMatchCtrl = 2, kMatchRes = 3, kAsfPatternEnable = 0x0B;
constexpr uint16_t kWolPatternOn = 2, kWolClearStatus = 0x1000;
constexpr uint32_t kRxFlushThreshold = 0x0C50;
constexpr uint16_t kTxCtrlBit13 = 0x2000;
constexpr uint32_t kKeep4Flag = 0x2000;  // ChipFlags word 1: received frames keep their FCS
// The late look into the normal queue receives at 2048, clear of the ASF buffer at the start of
// DmaArea, which takes up to 1028 bytes with FCS.
constexpr uint32_t kBufferLength = 1024, kNormalOffset = 2048;
// Ids run from 0 to 6, giving match bits 0x01 to 0x40.
constexpr uint32_t kPatterns = 7;
constexpr int32_t kStatusSlot = 1;

// Kept from one run to the next, as the engine keeps them while loaded.
uint8_t g_frameCounter = 0;
uint8_t g_patternId = 0;

// State passed down through one run: mode, fcs and compareFrom are fixed, port and wol are set for
// each port, and buildFrame sets size and patternLength for each frame.
struct Run {
    HxDgAdapterContext* ctx;
    uint32_t mode;
    bool fcs;
    uint32_t compareFrom;  // the repeater answers with its own addresses
    int port = 0;
    uint32_t wol = 0;      // the port's WOL registers
    uint32_t size = 0, patternLength = 0;
};

int fail(const Run& r, int error) {
    if (r.ctx->AdvancedPrint) HxDgPrint(r.ctx, "Encountered error number %d.\n", error);
    return error;
}

// Disarms the pattern on the current port. testPort calls it after each good frame, so an old
// pattern cannot answer for the next one.
void clearEnables(const Run& r) {
    HxWr8(r.ctx, r.wol + kMatchCtrl, 0);
    HxWr8(r.ctx, r.wol + kAsfPatternEnable, 0);
}

// The 4 bytes are the FCS: a 60-byte frame arrives as 64.
uint32_t expected(const Run& r) { return r.fcs ? r.size + 4 : r.size; }

// The length of the next receive status within a second, or -1.
int32_t normalFrame(HxDgAdapterContext* ctx) {
    HxDgTimer(ctx, kStatusSlot, 1);
    for (;;) {
        uint32_t status = 0, flags = 0;
        uint16_t length = 0;
        uint8_t control = 0;
        // Takes the status elements at hand and drops those without the receive flag; the timer is
        // looked at once none are left.
        while (HxDgLeGetStatus(ctx, &status, nullptr, &length, nullptr, nullptr, nullptr, &control, &flags) == 0)
            if (flags & HXDG_LE_ST_F_RX) return length;
        if (HxDgTimer(ctx, kStatusSlot, 0)) return -1;
        HxDgOsSleep(1);
    }
}

void buildFrame(Run& r, uint32_t n, uint8_t* frame, uint8_t* mask) {
    HxDgAdapterContext* ctx = r.ctx;
    // Together with the lower limit this gives 60 to 1023 bytes, which fits the 1024-byte receive
    // buffer.
    r.size = HxDgRandNext(ctx) % 1024;
    if (r.size < 60) r.size = 60;
    HxDgAsfHeader(ctx, r.port, frame);
    if (r.mode == HXDG_LOOP_WRAP || r.mode == HXDG_LOOP_REPEATER) {
        // The destination becomes broadcast, or FF 00 00 00 00 00 with RepMode set, which still
        // has the group bit.
        std::memset(frame, 0xFF, 6);
        if (HxDgParaGet("RepMode") != 0) std::memset(frame + 1, 0, 5);
    }
    HxDgFillPattern(frame + 14, r.size - 14);
    // Overwrites the first payload byte after the fill, so a stale frame shows up in the data
    // compare.
    frame[14] = g_frameCounter;
    // Lies between 16 and 127 and stays below the frame size. The divisor is at least 28, so it
    // cannot be zero: n = 100 with size 60 gives 100 % 28 + 16 = 32.
    r.patternLength = (n % 112) % (r.size - 32) + 16;
    std::memset(mask, 0, 16);
    const bool repeater = r.mode == HXDG_LOOP_WRAP || r.mode == HXDG_LOOP_REPEATER;
    // One mask bit stands for one pattern byte, 128 in total. With the lowest bit first, 0x00 0xF0
    // selects bytes 12 to 15, behind the two addresses a repeater replaces; otherwise the first 16
    // bytes count.
    mask[0] = repeater ? 0x00 : 0xFF;
    mask[1] = repeater ? 0xF0 : 0xFF;
}

void hexDumps(const Run& r, const uint8_t* frame, const uint8_t* got) {
    HxDgPrint(r.ctx, "Transmitted frame:\n");
    HxDgHexDump(frame, r.size);
    HxDgPrint(r.ctx, "Received frame:\n");
    HxDgHexDump(got, r.size);
}

// The frame missed the ASF receive queue: is it in the normal one?
int normalQueueCheck(Run& r, uint32_t n, const uint8_t* frame) {
    HxDgAdapterContext* ctx = r.ctx;
    const int p = r.port;
    HxDgPrint(ctx, "Packets looped until now: %d\n", int(n));
    HxDgPrint(ctx, "Last Packet size %d byte, Pattern size %d byte, Port %d\n", int(r.size), int(r.patternLength), p);
    HxDgPrint(ctx, "Flush Threshold: 0x%x Pattern id %d \n", HxRd16(ctx, portReg(kRxFlushThreshold, p)),
              int(g_patternId));
    // Phase 0 runs without a list-element buffer, so the port is set up and given one here before
    // the queue is polled.
    clearEnables(r);
    HxDgLeInitPort(ctx, p, 128, 128, 128, 128);
    HxDgLePutRxBuf(ctx, p, ctx->DmaArea + kNormalOffset, r.fcs ? kBufferLength + 4 : kBufferLength, 0, 0);
    const int32_t length = normalFrame(ctx);
    if (length < 0) return fail(r, kHxDgAsfLost);
    HxDgPrint(ctx, "There is a frame in normal queue with size %d!!!", int(length));
    const uint8_t* got = HxDgPtr(ctx->DmaArea + kNormalOffset);
    // A frame shorter than the one sent counts as different without a compare. A longer one is
    // compared over the sent size, so a trailing FCS does not matter.
    const uint32_t upTo = uint32_t(length) < r.size ? uint32_t(length) : r.size;
    if (upTo < r.size || std::memcmp(frame + r.compareFrom, got + r.compareFrom, r.size - r.compareFrom) != 0) {
        HxDgPrint(ctx, "\nthat differs from sent one!\n");
        HxDgPrint(ctx, "\tFirst difference encountered at offset: 0x%04x\n", HxDgFirstDiff(frame, got, upTo));
        HxDgPrint(ctx, "Frame in normal Queue:\n");
        HxDgHexDump(got, upTo);
        return kHxDgAsfMissedChanged;
    }
    HxDgPrint(ctx, "\nthat is identical with sent frame!\n");
    // Even an identical frame is an error, since it belonged in the ASF queue.
    return kHxDgAsfMissedSame;
}

// One frame out and back: 0 or the error.
int moveFrame(Run& r, uint32_t n, int phase) {
    HxDgAdapterContext* ctx = r.ctx;
    const int p = r.port;
    uint8_t* frame = HxDgPtr(ctx->PatternArea);
    uint8_t* got = HxDgPtr(ctx->DmaArea);
    const uint32_t capacity = r.fcs ? kBufferLength + 4 : kBufferLength;
    // Phase 0 uses the ASF queue, phase 1 the normal one, whose buffer must be in place before the
    // frame is sent.
    if (phase == 1) {
        HxDgLeInitPort(ctx, p, 128, 128, 128, 128);
        HxDgLePutRxBuf(ctx, p, ctx->DmaArea, capacity, 0, 0);
    }
    uint8_t mask[16];
    buildFrame(r, n, frame, mask);
    const uint8_t bit = uint8_t(1u << g_patternId);
    HxWr16(ctx, r.wol, kWolPatternOn);
    if (HxDgWolPatternWrite(ctx, ctx, p, g_patternId, r.patternLength, mask, frame)) return kHxDgAsfMissedSame;
    // Enabled after the pattern is written, so a half-written one cannot match.
    HxWr8(ctx, r.wol + kMatchCtrl, bit);
    HxWr8(ctx, r.wol + kAsfPatternEnable, bit);
    // Patterns up to 48 bytes use 8; longer ones add one per 8 bytes, from 10 at 49 to 19 at 127.
    if (ctx->IsT2)
        HxWr16(ctx, portReg(kRxFlushThreshold, p), uint16_t(r.patternLength < 49 ? 8 : r.patternLength / 8 + 4));
    if (int e = HxDgAsfSendFrame(ctx, p, frame, r.size)) return fail(r, e);
    uint32_t received = 0;
    if (phase == 0) {
        uint16_t size = uint16_t(expected(r));
        const int e = HxDgAsfRecvFrame(ctx, p, got, &size, 2);
        // A frame that is too long ends the test; other errors lead to a search in the normal
        // queue.
        if (e == kHxDgAsfTooLong) return fail(r, e);
        if (e) return normalQueueCheck(r, n, frame);
        received = size;
    } else {
        const int32_t length = normalFrame(ctx);
        if (length < 0) return fail(r, kHxDgAsfNoNormal);
        received = uint32_t(length);
        if (ctx->AdvancedPrint)
            HxDgPrint(ctx, "\nReceived ASF-frame in normal queue that was sent after ASF-unit was disabled!\n");
    }
    // Read before the status is cleared; it must equal the one bit of this frame's pattern.
    const uint8_t match = HxRd8(ctx, r.wol + kMatchRes);
    HxWr16(ctx, r.wol, kWolClearStatus);
    if (match != bit) {
        HxDgPrint(ctx, "\nPattern match result register value is 0x%02x instead of 0x%02x\n", unsigned(match),
                  unsigned(bit));
        clearEnables(r);
        return fail(r, kHxDgAsfMatchResult);
    }
    if (received != expected(r)) {
        HxDgPrint(ctx, "\nReceived frame size (0x%x) not equal to transmitted frame size (0x%x)\n", received, r.size);
        clearEnables(r);
        return fail(r, kHxDgAsfLength);
    }
    // The lengths agree by now, so r.size bytes are valid in both buffers; the FCS is left out.
    if (std::memcmp(frame + r.compareFrom, got + r.compareFrom, r.size - r.compareFrom) != 0) {
        HxDgPrint(ctx, "Packets looped until now: %d\n", int(n));
        HxDgPrint(ctx, "Last Packet size %d byte, Pattern size %d byte, Port %d\n", int(r.size), int(r.patternLength),
                  p);
        HxDgPrint(ctx, "\tFirst difference encountered at offset: 0x%04x\n", HxDgFirstDiff(frame, got, r.size));
        hexDumps(r, frame, got);
        clearEnables(r);
        return fail(r, kHxDgAsfData);
    }
    return 0;
}

int testPort(Run& r, uint32_t loopSec) {
    HxDgAdapterContext* ctx = r.ctx;
    const int p = r.port;
    const uint32_t txCtrl = gmReg(p, kGmTxCtrl);
    HxWr16(ctx, txCtrl, uint16_t(HxRd16(ctx, txCtrl) & ~kTxCtrlBit13));
    if (ctx->ChipId == 0xB6) {
        HxWr8(ctx, portReg(kGmRxFifoCtrl, p), 0x80);
        HxWr16(ctx, portReg(kRxFlushThreshold, p), 8);
    }
    HxDgAsfRamSetup(ctx);
    HxMacSetRxCmd(ctx, ctx, p, r.fcs ? 2 : 1);
    // Both phases share this end. Phase 1 starts after it has passed and so finishes with its
    // first good frame.
    const uint32_t begin = HxDgOsTimeSec(), end = begin + loopSec;
    uint32_t n = 0;
    for (int phase = 0; phase < 2;) {
        // A cancel ends the run between frames (a long LoopSec runs for hours).
        if (g_HxDg.CancelFlag.load() != 0) return HXDG_SB_CANCELLED;
        if (int e = moveFrame(r, n, phase)) return e;
        g_frameCounter = uint8_t(g_frameCounter + 1);
        g_patternId = uint8_t((g_patternId + 1) % kPatterns);
        ++n;
        clearEnables(r);
        const uint32_t now = HxDgOsTimeSec();
        // Capped so that progress runs from 20 to 90: 45 of 60 seconds gives 20 + 3150 / 60 = 72.
        // With LoopSec 0 the divisor is 1 and the value stays 20.
        const uint32_t spent = now - begin < loopSec ? now - begin : loopSec;
        HxDgProgress(ctx, int(20 + 70 * spent / (loopSec ? loopSec : 1)));
        // Tested after the frame, so even LoopSec 0 sends at least one per phase. The ASF unit
        // goes off before phase 1 begins.
        if (now > end) {
            if (phase == 0) HxDgPrint(ctx, "%d packets at port %c ... ", int(n), 'A' + p);
            n = 0;
            HxWr16(ctx, kCtrlStat, kAsfOff);
            ++phase;
        }
    }
    return 0;
}

int runPorts(HxDgAdapterContext* ctx, uint32_t mode) {
    const uint32_t loopPort = HxDgParaGet("LoopPort");
    // A LoopPort below NumPorts picks that port; a larger value means each port in turn. With two
    // ports, 1 tests port 1 alone and 2 tests both.
    const bool one = ctx->NumPorts == 1 || loopPort < ctx->NumPorts;
    const int first = ctx->NumPorts == 1 ? 0 : one ? int(loopPort) : 0;
    const int last = one ? first : int(ctx->NumPorts) - 1;
    const uint32_t speed = HxDgParaGet("LinkSpeed");
    // Still changed when this function returns; HxDgAsfLoopTest puts the old value back.
    if (ctx->ChipId == 0xB6 && speed == 0) HxDgParaSet("LinkSpeed", 2);
    const uint32_t loopSec = HxDgParaGet("LoopSec");
    HxDgRandSeed(ctx, HxDgOsTimeSec());
    HxDgProgress(ctx, 10);
    HxDgInitIo(ctx);
    if (int e = HxDgStartBrd(ctx, mode, one ? first : -1, 1, 0, 0)) return e;
    if (mode == HXDG_LOOP_PHY || mode == HXDG_LOOP_WRAP || mode == HXDG_LOOP_REPEATER) HxDgWaitAfterUp(0);
    Run r{ctx, mode, (ctx->ChipFlags[1] & kKeep4Flag) != 0,
          mode == HXDG_LOOP_WRAP || mode == HXDG_LOOP_REPEATER ? 12u : 0u};
    for (int p = first; p <= last; ++p) {
        r.port = p;
        r.wol = HxDgWolRegs(ctx, p);
        const int e = testPort(r, loopSec);
        if (e) return e;
    }
    HxDgPrint(ctx, "o.k.\n");
    HxDgProgress(ctx, 100);
    return 0;
}

}  // namespace

int HxDgAsfLoopTest(HxDgAdapterContext* ctx) {
    HxDgPrint(ctx, "ASF loopback test: ");
    const bool hasAsf = ctx->ChipId == 0xB3 || (ctx->IsT2 && (ctx->ChipRevLow & 1) && ctx->ChipId != 0xB7);
    if (!hasAsf) {
        HxDgPrint(ctx, "skipped (adapter doesn't support ASF)\n");
        return 0;
    }
    uint32_t mode = HxDgParaGet("LoopMode");
    if (mode == 0) mode = HXDG_LOOP_MAC;
    if (mode == HXDG_LOOP_ASIC || mode == HXDG_LOOP_PORT) {
        HxDgPrint(ctx, " skipped (not supported LoopMode %d)\n", int(mode));
        return 0;
    }
    // Whatever way the run ends, the ASF unit is switched as it was, no
    // pattern stays enabled for it and LinkSpeed is what it was.
    const uint32_t speed = HxDgParaGet("LinkSpeed");
    // Sampled before runPorts, since the port test writes this register. The skip returns above
    // come before any change and need no restoring.
    const bool wasOn = (HxRd16(ctx, kCtrlStat) & kAsfOn) != 0;
    const int result = runPorts(ctx, mode);
    for (uint32_t p = 0; p < ctx->NumPorts && p < 2; ++p) {
        HxWr8(ctx, HxDgWolRegs(ctx, int(p)) + kMatchCtrl, 0);
        HxWr8(ctx, HxDgWolRegs(ctx, int(p)) + kAsfPatternEnable, 0);
    }
    HxWr16(ctx, kCtrlStat, wasOn ? kAsfOn : kAsfOff);
    HxDgParaSet("LinkSpeed", speed);
    return result;
}

namespace {

struct Install {
    Install() { HxDgInstallTestBody(HXDG_BODY_ASF_LOOP, [](HxDgAdapterContext* c, int, int) { return HxDgAsfLoopTest(c); }); }
} g_install;

}  // namespace
