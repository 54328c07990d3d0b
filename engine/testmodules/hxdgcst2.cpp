// Checksum, VLAN and multi-packet checksum tests on list elements (403, 1607,
// 1707, 1805, 2107, 2207 and the checksum procedures on list-element chips).
// Each frame goes out with a transmit checksum from a random start and write
// position and a random VLAN tag; it comes back stripped of the tag, with
// the tag and two receive sums in status elements, and every sum is
// recomputed here. The multi-packet variant sends one buffer as several
// packets under one transmit checksum.
#include <cstring>

#include "engine/frame/hxdgctx.h"
#include "engine/frame/hxdgos.h"
#include "engine/frame/hxdgpara.h"
#include "engine/frame/hxdgtests.h"
#include "engine/frame/hxdgutil.h"
#include "engine/hardware/hxdginit.h"
#include "engine/hardware/hxdgirq.h"
#include "engine/hardware/hxdglet2.h"
#include "engine/hardware/hxdgstartbrd.h"
#include "engine/hardware/hxgeregs.h"
#include "engine/hardware/hxxmac2.h"
#include "engine/testmodules/hxdgcsum.h"

using namespace hxge;

namespace {

enum { kNoIrq = 410, kSumWrong = 411, kDataWrong = 412, kMissing = 413, kVlanWrong = 414, kSumsDiffer = 415,
       kLengthWrong = 416, kCancelled = 959 };

constexpr uint32_t kKeepFcs = 0x2000;       // ChipFlags word 1: received frames keep their FCS
constexpr uint32_t kStatusBurst = 0x40000000;
constexpr uint32_t kMinRing = 128;
constexpr uint32_t kBmuCtrl = 0x0434, kRbUpThr = 0x0818, kRbLowThr = 0x081C;
constexpr uint32_t kSumsOn = 0x2000, kSumsOff = 0x1000;
constexpr uint32_t kTxCtrlNoPad = 0x2000;    // GMAC "Transmit Control" bit 13
constexpr uint32_t kRxVlanType = 0x0C5C, kTxVlanType = 0x0D5C;

// Bytes 2-9 of the five special packets. Those the fixed table leaves open
// (packet 3 bytes 8-9, packet 4) get values of their own, so that a unit that
// drops or mixes them shows in the sums.
constexpr uint8_t kSpecial[5][8] = {
    {0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x01, 0xFF, 0xFF}, {0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x02, 0xFF, 0xFF},
    {0xFF, 0xFF, 0xFF, 0xFE, 0x00, 0x03, 0xFF, 0xFF}, {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x5A, 0x04},
    {0x7F, 0xFF, 0x80, 0x00, 0x00, 0x05, 0xA5, 0x5A},
};

bool cancelled() { return g_HxDg.CancelFlag.load() != 0; }
bool keepsFcs(const HxDgAdapterContext* ctx) { return (ctx->ChipFlags[1] & kKeepFcs) != 0; }
bool noSyncQueue(const HxDgAdapterContext* ctx) { return ctx->ChipId == 0xB6 || ctx->ChipId == 0xB7; }

int fail(HxDgAdapterContext* ctx, int error) {
    if (ctx->AdvancedPrint) HxDgPrint(ctx, "Encountered error number %d.\n", error);
    return error;
}

// The next status element; when none is there yet, one more status burst is
// waited for (the transmit indices raise it too, ahead of the frame's receive
// status). 0 taken, 1 none.
struct Status {
    uint32_t flags = 0;
    uint16_t length = 0, vlan = 0, sum1 = 0, sum2 = 0;
};
int nextStatus(HxDgAdapterContext* ctx, Status* s) {
    for (int tries = 0; tries < 2; ++tries) {
        *s = Status{};
        uint8_t control = 0;
        if (HxDgLeGetStatus(ctx, nullptr, nullptr, &s->length, &s->vlan, &s->sum1, &s->sum2, &control, &s->flags) ==
            0)
            return 0;
        uint32_t irq = kStatusBurst, hwe = 0;
        if (tries == 0) HxDgWaitIrq(ctx, 2, &irq, &hwe);
    }
    return 1;
}

int waitBurst(HxDgAdapterContext* ctx) {
    uint32_t irq = kStatusBurst, hwe = 0;
    if (HxDgWaitIrq(ctx, 2, &irq, &hwe) == 0) return 0;
    HxDgPrint(ctx, "Timeout waiting for packet!\n");
    return fail(ctx, kNoIrq);
}

void setUpPort(HxDgAdapterContext* ctx, int port, uint32_t n, bool thresholds) {
    HxMacPromiscMode(ctx, ctx, port, 1);
    const uint32_t txCtrl = gmReg(port, kGmTxCtrl);
    HxWr16(ctx, txCtrl, uint16_t(HxRd16(ctx, txCtrl) | kTxCtrlNoPad));
    HxDgLeInitPort(ctx, port, n, n, n, n);
    HxWr32(ctx, ctx->Port[port].RxQBase + kBmuCtrl, kSumsOn);
    if (thresholds) {
        const uint32_t r = uint32_t(ctx->Port[port].PRxQSize) * 1024 / 8;
        HxWr32(ctx, ctx->Port[port].RxQBase + kRbUpThr, r * 3 / 4);
        HxWr32(ctx, ctx->Port[port].RxQBase + kRbLowThr, r / 2);
    }
    HxMacSetRxCmd(ctx, ctx, port, keepsFcs(ctx) ? 2 : 1);
}

// The receive, transmit and data checks of one looped frame (steps after the
// status elements): 0, 411 or 412.
int checkFrame(HxDgAdapterContext* ctx, uint32_t size, uint32_t received, uint16_t start, uint16_t write,
               uint16_t init, uint16_t sum1) {
    uint8_t* rx = HxDgPtr(ctx->DmaArea);
    const uint8_t* tx = HxDgPtr(ctx->PatternArea);
    const uint32_t fcs = keepsFcs(ctx) ? 4 : 0;
    int result = 0;
    const uint16_t c = HxDgInetChecksum(rx + start, received - start, 0);
    if (sum1 != uint16_t(~c)) {
        HxDgPrint(ctx, " HW reported checksum: %#x Expected checksum: %#x\n", unsigned(sum1), unsigned(uint16_t(~c)));
        result = kSumWrong;
    }
    const uint16_t t = HxDgInetChecksum(rx + start, received - start - fcs, uint16_t(~init));
    const uint16_t wrote = uint16_t(rx[write] << 8 | rx[write + 1]);
    if (t != wrote) {
        HxDgPrint(ctx,
                  "HW reported checksum: %#x HW wrote checksum: 0x%02x%02x  SW computed checksum: %#x\n\t(Checksum "
                  "Init value: %#x, ~ChkInit: %#x)\n",
                  unsigned(sum1), unsigned(rx[write]), unsigned(rx[write + 1]), unsigned(t), unsigned(init),
                  unsigned(uint16_t(~init)));
        result = kSumWrong;
    }
    rx[write] = rx[write + 1] = 0;
    if (std::memcmp(rx, tx, received - fcs) != 0) {
        HxDgPrint(ctx, "Sent packet: \n");
        HxDgHexDump(tx, size);
        HxDgPrint(ctx, "Received packet:\n");
        HxDgHexDump(rx, received);
        result = kDataWrong;
    }
    return result ? fail(ctx, result) : 0;
}

// One frame of the VLAN test on `queue`: 0 or the error number.
int loopOne(HxDgAdapterContext* ctx, int port, int queue, uint32_t* index, uint32_t looped) {
    const bool fcs = keepsFcs(ctx);
    uint32_t size = HxDgRandNext(ctx) % 1514;
    if (size < 60) size = 60;
    uint16_t start = uint16_t(((HxDgRandNext(ctx) % (size - 10)) + 2) & ~1u);
    uint16_t write = uint16_t((HxDgRandNext(ctx) % start) & ~1u);
    uint16_t init = uint16_t(HxDgRandNext(ctx));
    uint8_t* tx = HxDgPtr(ctx->PatternArea);
    HxDgCSumFillPacket(ctx, tx, size, &start, &start, &init, &write, (*index)++);
    tx[write] = tx[write + 1] = 0;
    HxDgLePutRxBuf(ctx, port, 0, 0, start, start);
    const uint16_t vlan = uint16_t(HxDgRandNext(ctx));
    const uint16_t other = uint16_t(HxDgRandNext(ctx));
    HxWr32(ctx, portReg(kRxVlanType, port), other);
    HxWr32(ctx, portReg(kTxVlanType, port), other);
    HxDgLePutRxBuf(ctx, port, ctx->DmaArea, fcs ? size + 4 : size, size / 2, 0);
    if (int r = HxDgLePutTxPacket(ctx, port, queue, ctx->PatternArea, size, 0x2E, start, write, init, vlan, size / 4))
        return r == kCancelled ? kCancelled : fail(ctx, kNoIrq);
    if (int r = waitBurst(ctx)) return r;
    uint32_t received = 0, elements = 0;
    bool vlanSeen = false;
    uint16_t sum1 = 0;
    int result = 0;
    const uint32_t expected = fcs ? size + 4 : size;
    while (!(received >= size && vlanSeen) && !(result && ctx->StopOnError)) {
        Status s;
        if (nextStatus(ctx, &s) != 0) {
            HxDgPrint(ctx, "%d packets were looped (LEs=%d)\n", int(looped), int(elements));
            return fail(ctx, kMissing);
        }
        ++elements;
        if (s.flags & HXDG_LE_ST_F_VLAN) {
            if (s.vlan == vlan) {
                vlanSeen = true;
            } else {
                HxDgPrint(ctx, "Expected: 0x%04x Received: 0x%04x\n", unsigned(vlan), unsigned(s.vlan));
                result = kVlanWrong;
            }
        }
        if (s.flags & HXDG_LE_ST_F_CSUM) {
            sum1 = s.sum1;
            if (s.sum1 != s.sum2) result = kSumsDiffer;
        }
        if (s.flags & HXDG_LE_ST_F_RX) {
            if (s.length == expected) {
                received += s.length;
            } else {
                HxDgPrint(ctx, "Received: 0x%x Expected: 0x%x\n", unsigned(s.length), unsigned(size));
                result = kLengthWrong;
            }
        }
    }
    // Stopped at a wrong tag, sum or length, the elements after it were not
    // read: that error is the frame's, not a missing element.
    if (!result && (!vlanSeen || received == 0)) {
        if (!vlanSeen) HxDgPrint(ctx, "\tVLAN tag not received\n");
        if (received == 0) HxDgPrint(ctx, "\tRXSTAT LE not received\n");
        result = kMissing;
    }
    if (result) return fail(ctx, result);
    return checkFrame(ctx, size, received, start, write, init, sum1);
}

int vlanPort(HxDgAdapterContext* ctx, int port, uint32_t n, bool dual, uint32_t seconds, int position, int ports) {
    setUpPort(ctx, port, n, true);
    uint32_t looped = 0, index = 0;
    const uint32_t begin = HxDgOsTimeSec(), end = begin + seconds + 1;
    while (HxDgOsTimeSec() <= end) {
        for (int queue = 1; queue <= (dual ? 2 : 1); ++queue) {
            if (cancelled()) return kCancelled;
            if (int r = loopOne(ctx, port, queue, &index, looped)) return r;
            ++looped;
            if (ctx->AdvancedPrint)
                HxDgPrint(ctx, "%d packets succesfully looped until now (last packet was a %s packet with size %d)\n",
                          int(looped), "normal", 0);
        }
        // The share of this port's run that is done, over the run's ports.
        const uint32_t done = (HxDgOsTimeSec() - begin) * 100 / (seconds + 1);
        HxDgProgress(ctx, int((uint32_t(position) * 100 + (done > 100 ? 100 : done)) / uint32_t(ports)));
    }
    HxWr32(ctx, ctx->Port[port].RxQBase + kBmuCtrl, kSumsOff);
    HxDgLeReset(ctx);
    return 0;
}

int board(HxDgAdapterContext* ctx, uint32_t mode, int port) {
    // The board start's result is reported: a board that does not come up
    // has no loop to test.
    const int r = HxDgStartBrd(ctx, mode, port, 1, 0, 0);
    if (r) HxDgPrint(ctx, "board start failed (%d)\n", r);
    return r;
}

uint32_t ringSize(HxDgAdapterContext* ctx, uint32_t ports) {
    uint32_t n = HxDgParaGet("LoopDescCnt");
    if (n < kMinRing) n = kMinRing;
    const uint32_t fit = HxDgLeFitRing(ctx, ports, n, 8, 1);
    return fit ? fit : n;
}

int vlanBody(HxDgAdapterContext* ctx, int port, int) { return HxDgCSumVlanTest(ctx, port); }

struct Install {
    Install() { HxDgInstallTestBody(HXDG_BODY_CSUM_VLAN, vlanBody); }
} g_install;

}  // namespace

void HxDgCSumFillPacket(HxDgAdapterContext*, uint8_t* buffer, uint32_t length, uint16_t* start1, uint16_t* start2,
                        uint16_t* init, uint16_t* write, uint32_t index) {
    if (index >= 5) {
        HxDgFillPattern(buffer, length);
        return;
    }
    std::memset(buffer, 0, length);
    std::memcpy(buffer + 2, kSpecial[index], length >= 10 ? 8 : 0);
    *start1 = *start2 = 2;
    *write = 0;
    *init = 0;
}

int HxDgCSumVlanTest(HxDgAdapterContext* ctx, int port) {
    if (HxDgParaGet("MultiPacketChkSum")) return HxDgMultiPktCSumTest(ctx);
    uint32_t mode = HxDgParaGet("LoopMode");
    if (mode == 0) mode = 2;
    const bool dual = HxDgParaGet("LoopDualTx") && !noSyncQueue(ctx);
    const uint32_t seconds = HxDgParaGet("LoopSec");
    if (mode == 1 || mode == 5 || mode == 6) {
        HxDgPrint(ctx, "skipped (not supported LoopMode %d)", int(mode));
        return 0;
    }
    if (!ctx->IsT2) {
        HxDgPrint(ctx, "skipped (no list elements)\n");
        return 0;
    }
    HxDgInitIo(ctx);
    HxDgRandSeed(ctx, HxDgOsTimeSec());
    HxDgPrint(ctx, "Starting checksum and VLAN test ... ");
    const int ports = int(portCount(ctx));
    const bool one = port >= 0 && port < ports;
    if (int r = board(ctx, mode, port)) return r;
    const uint32_t n = ringSize(ctx, one ? 1 : uint32_t(ports));
    for (int p = one ? port : 0, i = 0; p < (one ? port + 1 : ports); ++p, ++i)
        if (int r = vlanPort(ctx, p, n, dual, seconds, i, one ? 1 : ports)) return r;
    HxDgProgress(ctx, 100);
    return 0;
}

int HxDgMultiPktPut(HxDgAdapterContext* ctx, int port, int queue, uint32_t buffer, uint32_t total, uint32_t segment,
                    uint16_t init, uint16_t start1, uint16_t start2, uint16_t write, int order) {
    uint32_t count = (total + segment - 1) / segment;
    if (order && count == 1) count = 2;
    if (HxDgLePutRetry(ctx, port, queue, HXDG_LE_OWN | HXDG_LE_TX_CSUM, order ? 1 : count, 0, init, 0, write, 0))
        return 0;
    for (uint32_t i = order ? 1 : 0; i < count; ++i) {
        const uint32_t at = i * segment;
        // The last packet takes the remainder when there is one. The packet
        // the order flag adds to a single-packet total has a whole segment.
        const uint32_t length = total > at && total - at < segment ? total - at : segment;
        const uint32_t flags = i == 0 ? 0x11F : (order && i == 1) ? 0x11B : 0x103;
        if (HxDgLePutRetry(ctx, port, queue, HXDG_LE_OWN | HXDG_LE_RX_CSUM_START, 0, 0, 0, i == 0 ? start1 : start2,
                           0, 0) ||
            HxDgLePutTxPacket(ctx, port, queue, buffer + at, length, flags, 0, 0, 0, 0, 0))
            return int(i);
    }
    if (order &&
        (HxDgLePutRetry(ctx, port, queue, HXDG_LE_OWN | HXDG_LE_RX_CSUM_START, 0, 0, 0, start1, 0, 0) ||
         HxDgLePutTxPacket(ctx, port, queue, buffer, segment, 0x117, 0, 0, 0, 0, 0)))
        return int(count - 1);
    return int(count);
}

int HxDgRecvCSumPacket(HxDgAdapterContext* ctx, int port, uint32_t buffer, uint32_t length, uint32_t* outLength,
                       uint16_t* startSum1, uint16_t* startSum2) {
    HxDgLePutRxBuf(ctx, port, 0, 0, *startSum1, *startSum2);
    HxDgLePutRxBuf(ctx, port, buffer, length, 0, 0);
    if (int r = waitBurst(ctx)) return r;
    *outLength = 0;
    *startSum1 = *startSum2 = 0;
    bool sums = false;
    while (!(sums && *outLength)) {
        Status s;
        if (nextStatus(ctx, &s) != 0) {
            HxDgPrint(ctx, *outLength == 0 ? "\tRXSTAT LE missing!\n" : "\tRXTCPCHK LE missing\n");
            return fail(ctx, kMissing);
        }
        if (s.flags & HXDG_LE_ST_F_CSUM) {
            *startSum1 = s.sum1;
            *startSum2 = s.sum2;
            sums = true;
        }
        if (s.flags & HXDG_LE_ST_F_RX) *outLength = s.length;
    }
    return 0;
}

namespace {

// The host takes the packets of a group back one by one only once the whole
// group is put, and they reach the port's receive queue meanwhile (with the
// order flag as they are put, else together when the group's sum is done).
// So a group is kept to the frames that queue's buffer RAM holds, each in
// quad words with its FCS and one quad word of status: beyond that the
// receive FIFO overflows and a healthy adapter loses frames (the 4 KB chips
// give the queue 2 KB).
uint32_t groupThatFits(const HxDgAdapterContext* ctx, int port, uint32_t total, uint32_t segment) {
    const uint32_t perFrame = (segment + 4 + 7) / 8 * 8 + 8;
    uint32_t frames = uint32_t(ctx->Port[port].PRxQSize) * 1024 / perFrame;
    if (frames == 0) frames = 1;
    return (total + segment - 1) / segment > frames ? segment * frames : total;
}

// A receive sum against the software's over the received bytes from `start`
// (none when the start lies past them); a software sum of 0 also matches a
// hardware sum of 0, whose complement is 0xFFFF.
bool rxSumRight(HxDgAdapterContext* ctx, const uint8_t* rx, uint32_t length, uint16_t start, uint16_t hw) {
    const uint16_t w = start < length ? HxDgInetChecksum(rx + start, length - start, 0xFFFF) : 0xFFFF;
    if (w == uint16_t(~hw) || (w == 0 && uint16_t(~hw) == 0xFFFF)) return true;
    HxDgPrint(ctx, "\tRX hardware checksum: 0x%04x    Software checksum: 0x%04x\n", unsigned(uint16_t(~hw)),
              unsigned(w));
    return false;
}

// The packets of one multi-packet send as they come back: 0 or the error.
int receiveGroup(HxDgAdapterContext* ctx, int port, uint32_t count, uint32_t segment, uint16_t start1,
                 uint16_t start2, uint16_t write, uint16_t init, int order, uint32_t looped) {
    const uint32_t fcs = keepsFcs(ctx) ? 4 : 0;
    uint8_t* rx = HxDgPtr(ctx->DmaArea);
    const uint8_t* tx = HxDgPtr(ctx->PatternArea);
    const uint8_t* cursor = order ? tx + segment : tx;
    uint16_t s = uint16_t(~init), transmitted = 0;
    for (uint32_t i = 0; i < count; ++i) {
        if (cancelled()) return kCancelled;
        const bool carrier = order ? i == count - 1 : i == 0;
        uint32_t length = 0;
        uint16_t sum1 = start1, sum2 = start2;
        // The buffer leaves room for the FCS the MAC keeps.
        if (int r = HxDgRecvCSumPacket(ctx, port, ctx->DmaArea, segment + fcs, &length, &sum1, &sum2)) {
            HxDgPrint(ctx, "Packets looped: %d\n", int(looped));
            return r;
        }
        const uint16_t start = carrier ? start1 : start2;
        if (carrier) {
            transmitted = uint16_t(rx[write] << 8 | rx[write + 1]);
            cursor = tx;
        }
        // The packet's own sum (from start 1 on the carrier, start 2 on the
        // others) first, then the other one: the unit reports both for every
        // packet, and a wrong one must not pass unseen.
        const uint16_t own = carrier ? sum1 : sum2, other = carrier ? sum2 : sum1;
        if (!rxSumRight(ctx, rx, length, start, own) || !rxSumRight(ctx, rx, length, carrier ? start2 : start1, other))
            return fail(ctx, kSumWrong);
        if (carrier) rx[write] = rx[write + 1] = 0;
        const uint32_t d = length > fcs ? length - fcs : 0;
        if (start < d) s = HxDgInetChecksum(rx + start, d - start, s);
        if (std::memcmp(cursor, rx, d) != 0) {
            HxDgPrint(ctx, "Sent:\n");
            HxDgHexDump(cursor, length);
            HxDgPrint(ctx, "Received:\n");
            HxDgHexDump(rx, length);
            return fail(ctx, kDataWrong);
        }
        cursor += d;
    }
    if (transmitted != s && !(s == 0 && transmitted == 0xFFFF)) {
        HxDgPrint(ctx, "\tTX hardware checksum: 0x%04x    Software checksum: 0x%04x\n", unsigned(transmitted),
                  unsigned(s));
        HxDgPrint(ctx, "Packets looped: %d\n", int(looped));
        return fail(ctx, kSumWrong);
    }
    return 0;
}

}  // namespace

int HxDgMultiPktCSumTest(HxDgAdapterContext* ctx) {
    const int order = HxDgParaGet("OrnellOrder") != 0;
    uint32_t maxSize = HxDgParaGet("MaxChecksumSize");
    const int32_t loopPort = int32_t(HxDgParaGet("LoopPort"));
    const uint32_t mode = HxDgParaGet("LoopMode"), seconds = HxDgParaGet("LoopSec");
    if (mode != 0 && mode != 2) {
        HxDgPrint(ctx, "skipped (not supported LoopMode %d)", int(mode));
        return 0;
    }
    if (!ctx->IsT2) {
        HxDgPrint(ctx, "skipped (no list elements)\n");
        return 0;
    }
    HxDgInitIo(ctx);
    const bool dual = HxDgParaGet("LoopDualTx") && !noSyncQueue(ctx);
    HxDgRandSeed(ctx, HxDgOsTimeSec());
    HxDgPrint(ctx, "Starting multi packet checksum test ... ");
    const int ports = int(portCount(ctx));
    const bool one = loopPort >= 0 && loopPort < ports;
    if (int r = board(ctx, 2, one ? loopPort : -1)) return r;
    const uint32_t n = ringSize(ctx, one ? 1 : uint32_t(ports));
    if (maxSize == 0) maxSize = 1;
    for (int p = one ? loopPort : 0; p < (one ? loopPort + 1 : ports); ++p) {
        setUpPort(ctx, p, n, false);
        uint32_t looped = 0, index = 0;
        const uint32_t end = HxDgOsTimeSec() + seconds + 1;
        while (HxDgOsTimeSec() <= end) {
            for (int queue = 1; queue <= (dual ? 2 : 1); ++queue) {
                if (cancelled()) return kCancelled;
                uint32_t total = HxDgRandNext(ctx) % maxSize;
                if (total < 1514) total = 3028;
                uint32_t segment = HxDgRandNext(ctx) % 1514;
                if (segment < 60) segment = 60;
                if (segment & 1) ++segment;
                if (total % segment < 60) total -= total % segment;
                if (total / segment > 3 * n / 4) total = segment * n * 3 / 4;
                total = groupThatFits(ctx, p, total, segment);
                uint16_t start1 = uint16_t((HxDgRandNext(ctx) % segment) & ~1u);
                uint16_t start2 = uint16_t((HxDgRandNext(ctx) % segment) & ~1u);
                if (start1 < 2) start1 = 2;
                if (start2 < 2) start2 = 2;
                uint16_t write = uint16_t(start1 - 2);
                uint16_t init = uint16_t(HxDgRandNext(ctx));
                uint8_t* tx = HxDgPtr(ctx->PatternArea);
                // With the order flag a single-packet total goes out as two
                // packets: the second one's bytes are filled as well.
                const uint32_t sent = order && total <= segment ? 2 * segment : total;
                HxDgCSumFillPacket(ctx, tx, sent, &start1, &start2, &init, &write, index++);
                tx[write] = tx[write + 1] = 0;
                if (ctx->AdvancedPrint) HxDgPrint(ctx, "PACK: SENDING NEW PACKET\n");
                const int count = HxDgMultiPktPut(ctx, p, queue, ctx->PatternArea, total, segment, init, start1,
                                                  start2, write, order);
                if (int r = receiveGroup(ctx, p, uint32_t(count), segment, start1, start2, write, init, order, looped))
                    return r;
                looped += uint32_t(count);
            }
        }
        HxDgProgress(ctx, (p + 1) * 100 / ports);
        HxDgLeReset(ctx);
    }
    HxDgProgress(ctx, 100);
    return 0;
}
