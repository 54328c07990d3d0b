// The TCP segmentation test's check of the segments one large frame comes
// back as: each segment's length, control bits, both checksums, the header
// fields it shares with the large frame, its data, sequence number and IP
// identification.
#include <cstring>

#include "engine/frame/hxdgctx.h"
#include "engine/frame/hxdgpara.h"
#include "engine/frame/hxdgutil.h"
#include "engine/hardware/hxdgirq.h"
#include "engine/hardware/hxdglet2.h"
#include "engine/hardware/hxdgstartbrd.h"
#include "engine/testmodules/hxdgcsum.h"
#include "engine/testmodules/hxdglbt2.h"

namespace {

constexpr int kCancelled = 959;
constexpr uint32_t kKeep4 = 0x2000;  // ChipFlags word 1: received frames keep 4 more bytes
constexpr uint32_t kStatusBurst = 0x40000000;
constexpr int kSegTimer = 2;
constexpr uint32_t kSegWaitSec = 2;
constexpr uint32_t kMinFrame = 60, kEth = 14;
constexpr uint8_t kFin = 0x01, kRst = 0x04, kPsh = 0x08, kAck = 0x10, kUrg = 0x20;

uint16_t be16(const uint8_t* p) { return uint16_t(p[0] << 8 | p[1]); }
uint32_t be32(const uint8_t* p) { return uint32_t(be16(p)) << 16 | be16(p + 2); }
uint32_t addressOf(const uint8_t* p) { return uint32_t(reinterpret_cast<uintptr_t>(p)); }
// Zero has two forms in one's complement arithmetic, so both count as a right checksum.
bool verifies(uint16_t c) { return c == 0 || c == 0xFFFF; }
const char* setText(bool on) { return on ? "SET" : "NOT SET"; }

// One frame's headers as pointers and lengths.
struct Frame {
    // The pointers refer to the caller's buffers and copy nothing. A segment's headers therefore
    // last only until the next segment arrives in the same receive buffer.
    const uint8_t* eth;
    const uint8_t* ip;
    const uint8_t* tcp;
    // Both lengths are in bytes and include the options.
    uint32_t ipLen, tcpLen;
};

void dumpHeaders(HxDgAdapterContext* ctx, const char* which, const Frame& f) {
    HxDgPrint(ctx, "%s packet headers:\n", which);
    HxDgPrint(ctx, "Ethernet header:\n");
    HxDgHexDump(f.eth, kEth);
    HxDgPrint(ctx, "IP header:\n");
    HxDgHexDump(f.ip, f.ipLen);
    HxDgPrint(ctx, "TCP header:\n");
    HxDgHexDump(f.tcp, f.tcpLen);
}

// What one HxDgCheckSegments call shares with its helpers: the large frame as the reference and
// the segment being looked at.
struct Check {
    HxDgAdapterContext* ctx;
    Frame large;
    Frame seg{};
    // Stays false until the first segment's headers have been located, so that a failure before
    // then does not dump through null pointers. Later on, a failed wait dumps the headers located
    // last.
    bool haveSegment = false;

    // Hands `error` back so that a check can report and return in one statement. Without
    // AdvancedPrint it prints nothing.
    int fail(int error) const {
        if (ctx->AdvancedPrint) {
            dumpHeaders(ctx, "Large", large);
            if (haveSegment) dumpHeaders(ctx, "Fragment", seg);
            HxDgPrint(ctx, "Encountered error number %d.\n", error);
        }
        return error;
    }
    // Equal byte ranges {from, to} of both frames' header `which`, else the
    // dumps and `error`.
    int same(const uint8_t* a, const uint8_t* b, uint32_t length, const uint32_t (*ranges)[2], size_t n,
             const char* original, const char* segment, int error) const {
        for (size_t i = 0; i < n; ++i) {
            const uint32_t from = ranges[i][0], to = ranges[i][1];
            // Both ends of a range are included, hence the + 1: {6, 9} compares four bytes.
            if (std::memcmp(a + from, b + from, to - from + 1) == 0) continue;
            HxDgPrint(ctx, "%s", original);
            HxDgHexDump(a, length);
            HxDgPrint(ctx, "%s", segment);
            HxDgHexDump(b, length);
            return fail(error);
        }
        return 0;
    }
};

// A bit that must equal the large frame's (`keep`) or be clear. `where` names
// the segment the rule is about ("first ", "last ") when it is that one.
int bitRule(const Check& c, const char* name, uint8_t bit, uint8_t large, uint8_t segment, bool keep,
            const char* where, int error) {
    const bool inLarge = large & bit, inSeg = segment & bit;
    // The bit has to be set only where the rule keeps it and the large frame has it. With PSH set
    // in the large frame, a middle segment (`keep` false) must show it clear and the last one set.
    // A bit that is clear in the large frame must be clear in the segment either way.
    if (inSeg == (keep && inLarge)) return 0;
    const bool both = inLarge && inSeg;
    HxDgPrint(c.ctx,
              "%s bit was %s in the original packet %s is %s in the %ssegmented packet%s!\n\tOriginal control bits: "
              "0x%X Segmented packet control bits: 0x%X\n",
              name, setText(inLarge), both ? "and" : "but", setText(inSeg), where, both ? "" : " too",
              unsigned(large), unsigned(segment));
    return c.fail(error);
}

// ACK must match in every segment, URG belongs to the first one only, and PSH, RST and FIN to the
// last one only. Control bits 0x3D spread over three segments must come back as 0x30, 0x10 and
// 0x1D. A frame that fits in one segment is both first and last and keeps them all. SYN takes no
// part in the comparison.
int controlBits(const Check& c, uint8_t large, uint8_t segment, bool first, bool last) {
    if ((large & kAck) != (segment & kAck)) {
        HxDgPrint(c.ctx,
                  "ACK was %s in the original packet but is %s in the segmented packet!\n\tOriginal control bits: "
                  "0x%X Segmented packet control bits: 0x%X\n",
                  setText(large & kAck), setText(segment & kAck), unsigned(large), unsigned(segment));
        return c.fail(HXDG_SEG_ACK);
    }
    if (int r = bitRule(c, "URG", kUrg, large, segment, first, first ? "first " : "", HXDG_SEG_URG)) return r;
    const char* where = last ? "last " : "";
    if (int r = bitRule(c, "PSH", kPsh, large, segment, last, where, HXDG_SEG_PSH)) return r;
    if (int r = bitRule(c, "RST", kRst, large, segment, last, where, HXDG_SEG_RST)) return r;
    return bitRule(c, "FIN", kFin, large, segment, last, where, HXDG_SEG_FIN);
}

// The receive status of the next segment: its length, or an error (900, 915,
// 959) with *length 0.
int nextSegment(Check& c, uint16_t* length) {
    HxDgAdapterContext* ctx = c.ctx;
    // Started once per segment; the call with 0 seconds further down asks whether the time has run
    // out.
    HxDgTimer(ctx, kSegTimer, kSegWaitSec);
    for (;;) {
        if (g_HxDg.CancelFlag.load() != 0) return kCancelled;
        uint32_t flags = 0;
        uint8_t control = 0;
        if (HxDgLeGetStatus(ctx, nullptr, nullptr, length, nullptr, nullptr, nullptr, &control, &flags) == 0) {
            // A status with length 0 counts as no status, so the caller does not go on to read
            // headers from an empty buffer. Elements of other kinds are taken off the queue and
            // passed over.
            if (flags & HXDG_LE_ST_F_RX) return *length ? 0 : c.fail(HXDG_SEG_NO_STATUS);
            continue;
        }
        // Reached only when the status queue is empty. The interrupt wait below just wakes the
        // loop; the result itself is always read from the queue.
        if (HxDgTimer(ctx, kSegTimer, 0)) return c.fail(HXDG_SEG_TIMER);
        uint32_t irq = kStatusBurst, hwe = 0;
        if (HxDgWaitIrq(ctx, kSegWaitSec, &irq, &hwe) != 0) {
            HxDgPrint(ctx, "Timeout waiting for the status burst interrupt!\n");
            return c.fail(HXDG_SEG_NO_STATUS);
        }
    }
}

}  // namespace

// Takes the segments in order. Each round posts one receive buffer, waits for its status, locates
// the headers, runs the checks and then moves the expected sequence number, identification and
// remaining data on. `segment` is the size of a whole frame, headers included. The large frame
// must stay unchanged in its buffer meanwhile, as everything is compared with it. The first failed
// check ends the call with its error number.
int HxDgCheckSegments(HxDgAdapterContext* ctx, int rxPort, const uint8_t* eth, const uint8_t* ip, const uint8_t* tcp,
                      const uint8_t* data, uint32_t length, uint32_t segment, uint8_t bits, uint8_t* rx,
                      int idIncrement) {
    const uint32_t fcs = (ctx->ChipFlags[1] & kKeep4) ? 4 : 0;
    const bool repeater = HxDgParaGet("LoopMode") == HXDG_LOOP_REPEATER;
    // The header lengths come from the distances between the pointers, so `ip`, `tcp` and `data`
    // must follow each other without a gap in one buffer.
    Check c{ctx, Frame{eth, ip, tcp, uint32_t(tcp - ip), uint32_t(data - tcp)}};
    uint32_t sequence = be32(tcp + 4), remaining = length, count = 0, allowance = 0;
    uint16_t id = be16(ip + 4);
    bool first = true, last = false;
    while (!last) {
        HxDgLePutRxBuf(ctx, rxPort, addressOf(rx), segment + fcs, 0, 0);
        uint16_t received = 0;
        if (int r = nextSegment(c, &received)) return r;
        // The headers' lengths as the segment gives them, kept to what its
        // buffer holds.
        const uint32_t ipLen = uint32_t(rx[kEth] & 0x0F) * 4;
        // The upper four bits count 32-bit words: 0xA0 gives 10 words, a header of 40 bytes.
        const uint32_t tcpLen = uint32_t(rx[kEth + ipLen + 12] >> 4) * 4;
        c.seg = Frame{rx, rx + kEth, rx + kEth + ipLen, ipLen, tcpLen};
        c.haveSegment = true;
        const uint32_t rest = remaining + kEth + ipLen + tcpLen;  // the frame the rest would make
        // A segment is either full size, or exactly what is left, or padded to the 60-byte
        // minimum. With 1000 bytes left and two 20-byte headers, `rest` is 1054.
        if (received != segment + fcs && received != rest + fcs && received != kMinFrame + fcs) {
            HxDgPrint(ctx, "Expected packet size: %d, received: %d\n", int(segment < rest ? segment : rest),
                      int(received));
            HxDgPrint(ctx, "TxDataSize = %d, Fragment Size = %d\n", int(length), int(segment));
            return c.fail(HXDG_SEG_LENGTH);
        }
        // Has to come before the checks below: they read 20 bytes of each header and subtract the
        // header lengths from `received`, which could otherwise wrap.
        if (ipLen < 20 || tcpLen < 20 || kEth + ipLen + tcpLen > received) {
            HxDgPrint(ctx, "Original IP header:\n");
            HxDgHexDump(ip, c.large.ipLen);
            HxDgPrint(ctx, "IP header of the segment:\n");
            HxDgHexDump(rx + kEth, received > kEth ? received - kEth : 0);
            return c.fail(HXDG_SEG_IP_HDR);
        }
        // A rest below 60 bytes comes back padded and never matches its own length, so it is taken
        // as the last one by its size. Two data bytes behind 40 bytes of headers make 56 and
        // arrive as 60. A large frame without data also ends here after one segment.
        last = rest + fcs == received || rest < kMinFrame;
        const uint8_t* sip = c.seg.ip;
        const uint8_t* stcp = c.seg.tcp;
        if (int r = controlBits(c, tcp[13], stcp[13], first, last)) return r;
        uint16_t ipSum = HxDgInetChecksum(sip, ipLen, 0);
        // On chip 0xB6 a later segment whose expected identification is 0 may give a header sum of
        // 1. From then on 1 is taken off each sum for the rest of this large frame, so that 1
        // becomes 0 and 0 becomes 0xFFFF, which both verify.
        if (ctx->ChipId == 0xB6 && id == 0 && !first && ipSum == 1 && allowance == 0) allowance = 1;
        ipSum = uint16_t(ipSum - allowance);
        if (!verifies(ipSum)) {
            HxDgPrint(ctx, "IP header checksum of the segment is wrong (0x%04x)\n", unsigned(ipSum));
            return c.fail(HXDG_SEG_IP_SUM);
        }
        // The segment's data as its IP total length gives it, within what came.
        const uint32_t total = be16(sip + 2), headers = ipLen + tcpLen;
        // Taken from the IP total length and not from the received length, so that padding is not
        // mistaken for data: a 60-byte frame with total length 42 and two 20-byte headers holds 2
        // data bytes.
        uint32_t dataBytes = total > headers ? total - headers : 0;
        if (kEth + headers + dataBytes > received) dataBytes = received - kEth - headers;
        const uint32_t tcpTotal = tcpLen + dataBytes;
        // The TCP pseudo header: both addresses, a zero byte, the protocol and the TCP length in
        // network order. It is built from the segment's own header, and its sum continues from the
        // sum over the TCP part.
        uint8_t pseudo[12];
        std::memcpy(pseudo, sip + 12, 8);
        pseudo[8] = 0x00;
        pseudo[9] = sip[9];
        pseudo[10] = uint8_t(tcpTotal >> 8);
        pseudo[11] = uint8_t(tcpTotal);
        const uint16_t tcpSum = HxDgInetChecksum(pseudo, 12, HxDgInetChecksum(stcp, tcpTotal, 0));
        if (!verifies(tcpSum)) {
            HxDgPrint(ctx, "TCP checksum of the segment is wrong (0x%04x)\n", unsigned(tcpSum));
            return c.fail(HXDG_SEG_TCP_SUM);
        }
        static const uint32_t kEthRanges[][2] = {{0, 13}};
        // Leaves out what differs from segment to segment: total length (2-3), identification
        // (4-5) and header checksum (10-11).
        static const uint32_t kIpRanges[][2] = {{0, 1}, {6, 9}, {12, 19}};
        // Leaves out the sequence number (4-7), the header length and control bits (12-13) and the
        // checksum (16-17).
        static const uint32_t kTcpRanges[][2] = {{0, 3}, {8, 11}, {14, 15}, {18, 19}};
        if (!repeater)
            if (int r = c.same(eth, rx, kEth, kEthRanges, 1, "Original ethernet header:\n",
                               "Ethernet header of the segment:\n", HXDG_SEG_ETH_HDR))
                return r;
        // Only the fixed 20 bytes are compared, here and for TCP; the options are not.
        if (int r = c.same(ip, sip, 20, kIpRanges, 3, "Original IP header:\n", "IP header of the segment:\n",
                           HXDG_SEG_IP_HDR))
            return r;
        if (int r = c.same(tcp, stcp, 20, kTcpRanges, 4, "Original TCP header:\n", "TCP header of the segment:\n",
                           HXDG_SEG_TCP_HDR))
            return r;
        const uint32_t offset = length - remaining;
        // The size is tested first, so that the comparison never runs past the end of the large
        // frame's data.
        if (dataBytes > remaining || std::memcmp(data + offset, stcp + tcpLen, dataBytes) != 0) {
            HxDgPrint(ctx, "Tx Size = %d, Original data from offset %d:\n", int(length), int(offset));
            HxDgHexDump(data + offset, dataBytes < remaining ? dataBytes : remaining);
            HxDgPrint(ctx, "received segmented data:\n");
            HxDgHexDump(stcp + tcpLen, dataBytes);
            return c.fail(HXDG_SEG_DATA);
        }
        if (be32(stcp + 4) != sequence) {
            HxDgPrint(ctx, "Wrong sequence number in the segment received! Expected: %d, received: %d\n",
                      int(sequence), int(be32(stcp + 4)));
            return c.fail(HXDG_SEG_SEQUENCE);
        }
        if (be16(sip + 4) != id) {
            HxDgPrint(ctx, "Wrong ID field content in the segment received! Expected: 0x%04x, received: 0x%04x\n",
                      unsigned(id), unsigned(be16(sip + 4)));
            return c.fail(HXDG_SEG_IP_ID);
        }
        // The last segment carries all that is left; one before it that
        // carries nothing would never end the frame.
        if (last ? dataBytes != remaining : dataBytes == 0) {
            HxDgPrint(ctx, "Expected packet size: %d, received: %d\n", int(rest), int(received));
            return c.fail(HXDG_SEG_LENGTH);
        }
        // Wraps from 0xFFFF to 0 as the field does. With the increment off, every segment must
        // carry the large frame's identification.
        if (idIncrement) ++id;
        sequence += dataBytes;
        // Every segment before the last has carried data by now, so this shrinks each round and
        // the loop comes to an end.
        remaining -= dataBytes;
        first = false;
        ++count;
        if (ctx->AdvancedPrint) {
            // Data bytes per full segment, at least 1 so that the division holds. A segment size
            // of 1514 with 40 bytes of headers gives 1460, and 3000 data bytes then count as 3
            // fragments.
            const uint32_t per = segment > kEth + headers ? segment - kEth - headers : 1;
            HxDgPrint(ctx, "Fragments received so far: %d/%d\n", int(count), int(length / per + (length % per ? 1 : 0)));
        }
    }
    return 0;
}
