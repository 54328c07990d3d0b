// The TCP segmentation test: IPv4/TCP frames with random option lengths go
// to the large-send engine as one element each with a segment size; the
// segments come back through the loop and are checked one by one
// (hxdglbt2_segcheck.cpp), each large frame followed by one plain frame.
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
#include "engine/testmodules/hxdglbt2.h"

using namespace hxge;

namespace {

constexpr int kCancelled = 959;
constexpr uint32_t kKeep4 = 0x2000;  // ChipFlags word 1: received frames keep 4 more bytes
constexpr uint32_t kMinRing = 128;
// The first offset is added to a transmit queue's base, the three thresholds to a receive queue's
// base.
constexpr uint32_t kBmuCtrl = 0x0434, kRbUpThrPp = 0x0810, kRbUpThr = 0x0818, kRbLowThr = 0x081C;
// Turning the step on and turning it off are separate bits of the same register, so each is
// written on its own without reading the register first.
constexpr uint32_t kIdStepOn = 0x2000, kIdStepOff = 0x1000;
constexpr uint32_t kTxCtrlNoPad = 0x2000;  // GMAC "Transmit Control" bit 13
constexpr uint32_t kRxCmdStrip = 0x1, kRxCmdKeep4 = 0x2, kRxCmdLarge = 0x40;
constexpr uint32_t kStatusBurst = 0x40000000;
constexpr uint32_t kNormalLength = 60;
constexpr uint32_t kHeaderRoom = 14 + 60 + 60;  // Ethernet and both headers at their longest
constexpr uint16_t kTcpPort = 0x8000;
constexpr uint8_t kAddress[4] = {0xC0, 0xA8, 0x00, 0x01};
constexpr uint8_t kSyn = 0x02;

bool cancelled() { return g_HxDg.CancelFlag.load() != 0; }
bool keep4(const HxDgAdapterContext* ctx) { return (ctx->ChipFlags[1] & kKeep4) != 0; }
// Relies on the loop modes from HXDG_LOOP_WRAP to HXDG_LOOP_REPEATER having consecutive values.
bool external(uint32_t mode) { return mode >= HXDG_LOOP_WRAP && mode <= HXDG_LOOP_REPEATER; }
uint32_t addressOf(const uint8_t* p) { return uint32_t(reinterpret_cast<uintptr_t>(p)); }
// Stores only the low 16 bits of `v`, which put32 relies on for its second half.
void put16(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v >> 8);
    p[1] = uint8_t(v);
}
void put32(uint8_t* p, uint32_t v) {
    put16(p, v >> 16);
    put16(p + 2, v);
}

// A cancelled run is passed on without being reported as an error.
int fail(HxDgAdapterContext* ctx, int error) {
    if (ctx->AdvancedPrint && error != kCancelled) HxDgPrint(ctx, "Encountered error number %d.\n", error);
    return error;
}

// An option length: 0..40 in steps of 4.
uint32_t optionLength(HxDgAdapterContext* ctx) { return (HxDgRandNext(ctx) % 41) & ~3u; }

// `t` counts transmit queues from 0, while the list element calls get t + 1, because queue 0 there
// is the receive queue.
uint32_t txQueueBase(const HxDgAdapterContext* ctx, int port, int t) {
    return t == 0 ? ctx->Port[port].XaQBase : ctx->Port[port].XsQBase;
}

// The plain frame after the segments: the first 60 bytes of the large one.
int normalFrame(HxDgAdapterContext* ctx, int port, int rxPort, int t, const uint8_t* tx, uint8_t* rx) {
    const uint32_t fcs = keep4(ctx) ? 4 : 0;
    // The buffer still holds the last segment; clearing it keeps old bytes from passing the
    // comparison below.
    std::memset(rx, 0, kNormalLength + 8);
    HxDgLePutRxBuf(ctx, rxPort, addressOf(rx), kNormalLength + (fcs ? 8 : 0), 0, 0);
    // The frame is sent from the start of the large frame's buffer, so that buffer must not be
    // rebuilt before this point.
    if (int r = HxDgLePutTxPacket(ctx, port, t + 1, addressOf(tx), kNormalLength, 0, 0, 0, 0, 0, 0))
        return r == kCancelled ? kCancelled : fail(ctx, HXDG_SEG_NO_STATUS);
    uint16_t length = 0;
    for (;;) {
        if (cancelled()) return kCancelled;
        uint32_t flags = 0;
        uint8_t control = 0;
        if (HxDgLeGetStatus(ctx, nullptr, nullptr, &length, nullptr, nullptr, nullptr, &control, &flags) == 0) {
            if (flags & HXDG_LE_ST_F_RX) break;
            // Some other status element, such as one that is not for a received frame; the queue
            // is read again before any waiting.
            continue;
        }
        uint32_t irq = kStatusBurst, hwe = 0;
        if (HxDgWaitIrq(ctx, 5, &irq, &hwe) != 0) {
            HxDgPrint(ctx, "ERROR\t: Timeout waiting for the status burst interrupt for the normal packet Rx!\n");
            return fail(ctx, HXDG_SEG_NO_STATUS);
        }
    }
    if (length != kNormalLength + fcs) {
        HxDgPrint(ctx, "Normal packet size incorrect! Received: 0x%x Expected 0x%x\n", unsigned(length),
                  unsigned(kNormalLength + fcs));
        return fail(ctx, HXDG_SEG_LENGTH);
    }
    // Starts behind the two Ethernet addresses, so the type field and everything after it are
    // compared.
    if (std::memcmp(tx + 12, rx + 12, kNormalLength - 12) != 0) {
        HxDgPrint(ctx, "Normal packet received does not match the sent packet!");
        if (ctx->AdvancedPrint) {
            HxDgPrint(ctx, "Sent packet:\n");
            HxDgHexDump(tx, kNormalLength);
            HxDgPrint(ctx, "Received packet:\n");
            HxDgHexDump(rx, length);
        }
        return fail(ctx, HXDG_SEG_DATA);
    }
    return 0;
}

// Readies one port for list element traffic and must run again after HxDgLeReset, which
// HxDgTcpSegTest calls at the end of each port's pass.
void setUpPort(HxDgAdapterContext* ctx, int port, uint32_t ring, uint32_t mode) {
    HxDgLeInitPort(ctx, port, ring, ring, ring, ring);
    HxMacPromiscMode(ctx, ctx, port, 0);
    // Inside the adapter the MAC leaves short frames as they are, so that
    // the padding seen is the segmentation engine's own.
    const uint32_t txCtrl = gmReg(port, kGmTxCtrl);
    const uint16_t c = HxRd16(ctx, txCtrl);
    HxWr16(ctx, txCtrl, uint16_t(external(mode) ? c & ~kTxCtrlNoPad : c | kTxCtrlNoPad));
    // Chips that keep the 4 extra bytes get a different receive command from the others, and the
    // checks add those 4 bytes to each expected length. Large frames are switched on only from
    // RamSize 20 up, the same limit segRound uses before it picks segment sizes above 1460.
    HxMacSetRxCmd(ctx, ctx, port, (keep4(ctx) ? kRxCmdKeep4 : kRxCmdStrip) | (ctx->RamSize >= 20 ? kRxCmdLarge : 0));
    // Turns the queue size from units of 1024 bytes into units of 8 bytes. A size of 16 gives
    // 2048, so the upper threshold becomes 1536 and the lower one 1024.
    const uint32_t q = uint32_t(ctx->Port[port].PRxQSize) * 1024 / 8;
    HxWr32(ctx, ctx->Port[port].RxQBase + kRbUpThr, q * 3 / 4);
    HxWr32(ctx, ctx->Port[port].RxQBase + kRbLowThr, q / 2);
    if (ctx->RamSize < 5) HxWr32(ctx, ctx->Port[port].RxQBase + kRbUpThrPp, 2);
}

struct BitsCase {
    // Added to the round's segment size, so each case also runs with a size of its own. The steps
    // are even and keep the size even.
    uint32_t k;
    uint8_t bits;
    const char* info;
};
const BitsCase kBitsCases[] = {
    {0, 0x3D, "INFO: Checking segmentation engine with all control bits set except for SYN..."},
    {2, 0x10, "INFO: Checking segmentation engine only with ACK bit set..."},
    {4, 0x20, "INFO: Checking segmentation engine only with URG bit set..."},
    {6, 0x08, "INFO: Checking segmentation engine only with PSH bit set..."},
    {8, 0x04, "INFO: Checking segmentation engine only with RST bit set..."},
    {10, 0x01, "INFO: Checking segmentation engine only with FIN bit set..."},
    {12, 0x02, "INFO: Checking segmentation engine only with SYN bit set..."},
    {14, 0x3F, "INFO: Checking segmentation engine with all control bits set including SYN..."},
};

// LoopSec 0xFFFF runs until cancelled: the deadline is kept in 64 bits.
bool passed(uint64_t deadline) { return uint64_t(HxDgOsTimeSec()) > deadline; }

// One round on Tx queue t: the short frames, then the eight control-bit cases.
int segRound(HxDgAdapterContext* ctx, int p, int t, uint8_t* tx, uint8_t* rx, uint64_t deadline) {
    const uint32_t length = HxDgRandNext(ctx) % 24000;
    // Sizes up to 9000 are drawn only with RamSize 20 or more, and then in about half the rounds.
    const uint32_t most = (ctx->RamSize >= 20 && (HxDgRandNext(ctx) & 1)) ? 9000 : 1460;
    uint32_t s = (HxDgRandNext(ctx) % most) & ~1u;
    // With RamSize below 5 the size is always 60, whatever was drawn. HxDgSendLargeSend may still
    // raise it to fit the headers.
    if (s < 60 || ctx->RamSize < 5) s = 60;
    const bool info = ctx->AdvancedPrint != 0;
    if (info) HxDgPrint(ctx, "INFO: Checking segmentation engine with data packet size between 0 and 8 ... ");
    // Data lengths 0 to 7 with a segment size of 1514 each fit in one segment, which must then
    // carry the bits of a first and a last segment together.
    for (uint32_t n = 0; n < 8; ++n) {
        if (cancelled()) return kCancelled;
        if (int r = HxDgSendLargeSend(ctx, p, t, n, 1514, 0x3D, tx, rx, 0)) return r;
    }
    if (info) HxDgPrint(ctx, "done!(INFO)\n");
    for (const BitsCase& c : kBitsCases) {
        // Running out of time is not an error: the remaining cases are left out and the round
        // counts as good.
        if (passed(deadline)) return 0;
        if (cancelled()) return kCancelled;
        if (info) HxDgPrint(ctx, "%s", c.info);
        if (int r = HxDgSendLargeSend(ctx, p, t, length, s + c.k, c.bits, tx, rx, 0)) return r;
        if (info) HxDgPrint(ctx, "done!(INFO)\n");
    }
    return 0;
}

// Runs the alignment test on each queue and then a random round on each queue, again and again
// until the time is up. The first error or a cancel ends the pass.
int portPass(HxDgAdapterContext* ctx, int p, int queues, uint32_t seconds, uint8_t* tx, uint8_t* rx) {
    const uint64_t deadline = uint64_t(HxDgOsTimeSec()) + seconds;
    // At least one round: a deadline passed at once must not pass the test
    // with nothing sent.
    do {
        if (ctx->AdvancedPrint) HxDgPrint(ctx, "INFO: Executing segments alignment test ... ");
        for (int t = 0; t < queues; ++t)
            if (int r = HxDgSegAlignTest(ctx, p, t, tx, rx)) return r;
        if (ctx->AdvancedPrint) HxDgPrint(ctx, "done!(INFO)\n");
        // With no time left the pass ends after the alignment test, which has then run once on
        // every queue.
        if (passed(deadline)) break;
        for (int t = 0; t < queues; ++t)
            if (int r = segRound(ctx, p, t, tx, rx, deadline)) return r;
    } while (!passed(deadline));
    return 0;
}

// Fits the test to the signature of a test body; both integers go unused, as the test reads its
// settings from the parameters.
int tcpSegBody(HxDgAdapterContext* ctx, int, int) { return HxDgTcpSegTest(ctx); }

// The constructor of the global object registers the test during static initialization, so nothing
// has to call it by name.
struct Install {
    Install() { HxDgInstallTestBody(HXDG_BODY_TCP_SEG, tcpSegBody); }
} g_install;

}  // namespace

void HxDgSegSetUpPort(HxDgAdapterContext* ctx, int port, uint32_t ring, uint32_t mode) {
    setUpPort(ctx, port, ring, mode);
}

// Writes an IPv4 header and returns its length, so the caller knows where the next header starts.
// `optLength` must be a multiple of 4 and at most 40, because the length field holds four bits of
// 32-bit words: 20 + 40 bytes give 15 and a first byte of 0x4F.
uint32_t HxDgBuildIpHdr(HxDgAdapterContext* ctx, uint32_t totalLength, uint32_t optLength, uint8_t protocol,
                        const uint8_t* source, const uint8_t* destination, uint8_t* b) {
    const uint32_t length = 20 + optLength;
    // Also zeroes the checksum field, which has to be 0 while the sum is taken.
    std::memset(b, 0, 20);
    b[0] = uint8_t(0x40 + length / 4);
    put16(b + 2, totalLength);
    // A random identification. HxDgCheckSegments reads it back from the large frame as the first
    // value to expect.
    b[4] = uint8_t(HxDgRandNext(ctx));
    b[5] = uint8_t(HxDgRandNext(ctx));
    b[9] = protocol;
    std::memcpy(b + 12, source, 4);
    std::memcpy(b + 16, destination, 4);
    // The options must be in place before the next line, since the checksum covers them.
    for (uint32_t i = 20; i < length; ++i) b[i] = uint8_t(HxDgRandNext(ctx));
    put16(b + 10, HxDgInetChecksum(b, length, 0));
    return length;
}

// Writes the TCP header at `b`. The data must already stand right behind it, because the sum runs
// on over `pseudo.dataLength` bytes past the header.
uint32_t HxDgBuildTcpHdr(HxDgAdapterContext* ctx, uint32_t optLength, uint16_t sourcePort, uint16_t destPort,
                         uint32_t sequence, uint32_t ack, uint8_t bits, uint16_t window, uint16_t urgent,
                         uint16_t ipTotalLength, const HxDgTcpPseudo& pseudo, uint8_t* b) {
    const uint32_t length = 20 + optLength;
    put16(b, sourcePort);
    put16(b + 2, destPort);
    put32(b + 4, sequence);
    put32(b + 8, ack);
    // The header length in 32-bit words goes into the upper four bits: 60 bytes are 15 words,
    // giving 0xF0.
    b[12] = uint8_t(length / 4 * 16);
    b[13] = bits;
    put16(b + 14, window);
    put16(b + 16, 0);
    put16(b + 18, urgent);
    if (bits & kSyn) {
        const uint8_t mss[4] = {0x02, 0x04, 0x00, 0x40};
        std::memcpy(b + 20, mss, 4);
    }
    // The adapter sums every segment itself; this field only travels with
    // the plain frame. The sum runs over the header and data, then the IP
    // total length in host order, the bytes 00 08 and both addresses.
    uint16_t sum = HxDgInetChecksum(b, length + pseudo.dataLength, 0);
    const uint8_t tail[4] = {uint8_t(ipTotalLength), uint8_t(ipTotalLength >> 8), 0x00, 0x08};
    sum = HxDgInetChecksum(tail, 4, sum);
    sum = HxDgInetChecksum(pseudo.addresses, 8, sum);
    put16(b + 16, sum);
    for (uint32_t i = 20; i < length; ++i) b[i] = uint8_t(HxDgRandNext(ctx));
    return length;
}

// Builds one large frame in `tx`, queues it with a segment size, has HxDgCheckSegments verify what
// comes back and then sends the plain frame. `length` counts data bytes, or the whole frame when
// `align` is set. The headers get random option lengths, so the same arguments give different
// frames.
int HxDgSendLargeSend(HxDgAdapterContext* ctx, int port, int t, uint32_t length, uint32_t segment, uint8_t bits,
                      uint8_t* tx, uint8_t* rx, int align) {
    const int ports = int(portCount(ctx));
    // In port mode the frame arrives at the next port, the last port wrapping round to the first.
    // Its destination address and receive buffers belong to that port.
    const int rxPort = HxDgParaGet("LoopMode") == HXDG_LOOP_PORT ? (port + 1) % ports : port;
    // Every data byte behind the headers holds the pattern, however long the
    // options come out.
    HxDgFillPattern(tx, length + kHeaderRoom);
    uint8_t* ip = tx + HxDgBuildEthHdr(ctx, rxPort, 0x0800, HxDgParaGet("LoopMode"), tx);
    const uint32_t ipOpt = optionLength(ctx), tcpOpt = optionLength(ctx);
    const uint32_t headers = 20 + ipOpt + 20 + tcpOpt;
    // Takes the headers off so that the finished frame has the length asked for: 1017 with 40
    // bytes of headers leaves 963 data bytes. A length too short for the headers gives a frame
    // without data.
    if (align) length = length > 14 + headers ? length - 14 - headers : 0;
    uint8_t addresses[8];
    std::memcpy(addresses, kAddress, 4);
    std::memcpy(addresses + 4, kAddress, 4);
    const uint32_t ipLen = HxDgBuildIpHdr(ctx, headers + length, ipOpt, 6, kAddress, kAddress, ip);
    uint8_t* tcp = ip + ipLen;
    const uint32_t sequence = HxDgRandNext(ctx), ack = HxDgRandNext(ctx);
    const uint32_t tcpLen = HxDgBuildTcpHdr(ctx, tcpOpt, kTcpPort, kTcpPort, sequence, ack, bits, uint16_t(length), 40,
                                            uint16_t(headers + length), HxDgTcpPseudo{addresses, length}, tcp);
    // The segment size includes the 14-byte Ethernet header, so 16 above the other headers leaves
    // at least 2 data bytes per segment. Without this floor long options could fill a segment and
    // the data would never advance. With 120 bytes of headers the smallest size is 136.
    if (segment < headers + 16) segment = headers + 16;
    const int step = int(HxDgRandNext(ctx) & 1);
    if (ctx->AdvancedPrint)
        HxDgPrint(ctx, step ? "Turning on IP ID increment feature\n" : "Turning off IP ID increment feature\n");
    // Must be set before the frame is queued; the same choice goes to HxDgCheckSegments, which
    // expects the identifications to match it.
    HxWr32(ctx, txQueueBase(ctx, port, t) + kBmuCtrl, step ? kIdStepOn : kIdStepOff);
    if (int r = HxDgLePutLargeSend(ctx, port, t + 1, addressOf(tx), 14 + headers + length, segment))
        return r == kCancelled ? kCancelled : fail(ctx, HXDG_SEG_NO_STATUS);
    if (int r = HxDgCheckSegments(ctx, rxPort, tx, ip, tcp, tcp + tcpLen, length, segment, bits, rx, step)) {
        if (r != kCancelled) HxDgPrint(ctx, "TCP Hdr Len = %d, IP Hdr Len = %d\n", int(tcpLen), int(ipLen));
        return r;
    }
    // A large frame without data can be only 54 bytes long. The pattern fill reaches past it, so
    // the 60 bytes sent here are still defined.
    return normalFrame(ctx, port, rxPort, t, tx, rx);
}

// Sends frames whose whole length lies just around one, two and three times the segment size. For
// a size of 1000 these are 993 to 1007, 1993 to 2007 and 2993 to 3007, so that the last segment is
// nearly full, exactly full or only a few bytes over.
int HxDgSegAlignTest(HxDgAdapterContext* ctx, int port, int t, uint8_t* tx, uint8_t* rx) {
    uint32_t s = (HxDgRandNext(ctx) % 1460) & ~1u;
    if (s < 512) s = 512;
    // Chip 0xB6 revision 0 is tested only up to the exact multiple, not beyond it.
    const int kmax = (ctx->ChipId == 0xB6 && ctx->ChipRev == 0) ? 0 : 7;
    int sent = 0;
    for (int m = 1; m <= 3; ++m) {
        for (int k = -7; k <= kmax; ++k) {
            if (cancelled()) return kCancelled;
            // Computed as signed because k may be negative; with a size of at least 512 the
            // smallest length is 505, so the conversion is harmless.
            const uint32_t length = uint32_t(m * int(s) + k);
            if (int r = HxDgSendLargeSend(ctx, port, t, length, s, 0x3D, tx, rx, 1)) {
                if (r == kCancelled) return r;
                HxDgPrint(ctx, "Alignment test for segments failed! Packet size: %d*MTU%+d = 0x%x\n", m, k,
                          unsigned(length));
                HxDgPrint(ctx, "Number of packets %d\n", sent);
                return r;
            }
            ++sent;
            if (ctx->AdvancedPrint)
                HxDgPrint(ctx, "INFO: %d/%d segment alignments tested so far\n", (m - 1) * 15 + 8 + k, 60);
        }
    }
    return 0;
}

// Settles the mode, ports and ring size, starts the board and runs portPass for each chosen port.
// A configuration the test cannot run on is reported as skipped and returns 0, so callers see it
// as no failure.
int HxDgTcpSegTest(HxDgAdapterContext* ctx) {
    HxDgPrint(ctx, "TCP Segmentation test ... ");
    if (!ctx->IsT2) {
        HxDgPrint(ctx, "skipped (the feature is not supported on this adapter)\n");
        return 0;
    }
    uint32_t ring = HxDgParaGet("LoopDescCnt");
    if (ring < kMinRing) ring = kMinRing;
    // The second transmit queue is used only when asked for, and not on chips 0xB6 and 0xB7.
    const bool dual = HxDgParaGet("LoopDualTx") && ctx->ChipId != 0xB6 && ctx->ChipId != 0xB7;
    uint32_t mode = HxDgParaGet("LoopMode");
    if (mode == 0) mode = HXDG_LOOP_MAC;
    const int ports = int(portCount(ctx));
    if (mode == HXDG_LOOP_PORT && ports < 2) {
        HxDgPrint(ctx, "Skipped: no 2nd Port for P2P mode\n");
        return 0;
    }
    if (mode == HXDG_LOOP_ASIC && keep4(ctx)) {
        HxDgPrint(ctx, "Skipped for Tarrow-2 Rev. A0\n");
        return 0;
    }
    const int loopPort = int(HxDgParaGet("LoopPort"));
    // -1 stands for all ports. Port mode needs it, as does a LoopPort outside the range; a
    // single-port adapter always uses port 0.
    int portArg = (loopPort < 0 || loopPort >= ports || mode == HXDG_LOOP_PORT) ? -1 : loopPort;
    if (ports == 1) portArg = 0;
    HxDgInitIo(ctx);
    // Seeding from the clock varies option lengths, sizes and identifications between runs.
    HxDgRandSeed(ctx, HxDgOsTimeSec());
    // The board start's result is reported: a board that does not come up
    // has no loop to test.
    if (int r = HxDgStartBrd(ctx, mode, portArg, 1, 0, 0)) {
        HxDgPrint(ctx, "board start failed (%d)\n", r);
        return r;
    }
    if (external(mode) || mode == HXDG_LOOP_PHY) HxDgWaitAfterUp(0);
    const bool both = mode == HXDG_LOOP_PORT;
    // The ring is fitted for the number of ports set up together, which is all of them in port
    // mode. A result of 0 leaves the requested size in place.
    const uint32_t n = HxDgLeFitRing(ctx, both ? uint32_t(ports) : 1, ring, kMinRing, 1);
    if (n) ring = n;
    // One transmit and one receive buffer serve all ports and queues, which works because each
    // frame is checked completely before the next is built.
    uint8_t* tx = HxDgPtr(ctx->PatternArea);
    uint8_t* rx = HxDgPtr(ctx->DmaArea);
    const uint32_t seconds = HxDgParaGet("LoopSec");
    // Covers every port for -1, otherwise just the chosen one.
    for (int p = portArg < 0 ? 0 : portArg; p < (portArg < 0 ? ports : portArg + 1); ++p) {
        if (both) {
            // In port mode the frames arrive at another port than the sending one, so all ports
            // must be ready before the pass.
            for (int q = ports - 1; q >= 0; --q) setUpPort(ctx, q, ring, mode);
        } else {
            setUpPort(ctx, p, ring, mode);
        }
        const int r = portPass(ctx, p, dual ? 2 : 1, seconds, tx, rx);
        // Comes before the result is looked at, so that a failed or cancelled pass also leaves the
        // list elements reset.
        HxDgLeReset(ctx);
        if (r) return r;
        HxDgProgress(ctx, (p + 1) * 100 / ports);
    }
    HxDgPrint(ctx, "o.k.\n");
    HxDgProgress(ctx, 100);
    return 0;
}
