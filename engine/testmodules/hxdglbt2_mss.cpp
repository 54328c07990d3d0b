// The MSS snooping check: one 78-byte TCP SYN with a maximum segment size
// option of 64 goes out as a plain packet; the adapter's transmit unit is to
// rewrite the option with its own value and keep the TCP checksum right. No
// test entry reaches it; the caller has set up the port as the segmentation
// test does (HxDgSegSetUpPort).
#include <cstring>

#include "engine/frame/hxdgctx.h"
#include "engine/frame/hxdgpara.h"
#include "engine/frame/hxdgutil.h"
#include "engine/hardware/hxdgirq.h"
#include "engine/hardware/hxdglet2.h"
#include "engine/hardware/hxdgstartbrd.h"
#include "engine/hardware/hxgeregs.h"
#include "engine/testmodules/hxdgcsum.h"
#include "engine/testmodules/hxdglbt2.h"

using hxge::portCount;

namespace {

constexpr int kCancelled = 959;
constexpr uint32_t kKeep4 = 0x2000;  // ChipFlags word 1: received frames keep 4 more bytes
constexpr uint32_t kStatusBurst = 0x40000000;
constexpr int kWaitTimer = 2;
constexpr uint32_t kWaitSec = 5;
constexpr uint32_t kFrame = 78, kIp = 14, kTcp = 34, kTcpLen = kFrame - kTcp;
// The sum runs from the TCP header-length byte on; the ports and both
// numbers before it are left zero, so that it covers the whole segment.
constexpr uint32_t kSumFrom = 46, kSumLen = kFrame - kSumFrom;
constexpr uint32_t kMssAt = 67;
constexpr uint16_t kSentMss = 64;
constexpr uint8_t kAddress[4] = {0xC0, 0xA8, 0x00, 0x01};
// Protocol 6 and the TCP length, the pseudo header's fixed words.
constexpr uint8_t kFixedWords[4] = {0x00, 0x06, uint8_t(kTcpLen >> 8), uint8_t(kTcpLen)};
constexpr uint8_t kSyn = 0x02;

// The options of a SYN as a host sends them, the unit finding the MSS option
// behind a time stamp: time stamp (10 bytes) and a NOP, MSS 64 (value at
// frame bytes 67-68), window scale 7, SACK permitted, NOPs, end of list.
constexpr uint8_t kOptions[kFrame - kTcp - 20] = {
    0x08, 0x0A, 0x11, 0x22, 0x33, 0x44, 0x00, 0x00, 0x00, 0x00,  // time stamp, echo 0
    0x01,                                                          // NOP
    0x02, 0x04, uint8_t(kSentMss >> 8), uint8_t(kSentMss),        // MSS
    0x03, 0x03, 0x07,                                              // window scale
    0x04, 0x02,                                                    // SACK permitted
    0x01, 0x01, 0x01, 0x00,                                        // NOPs, end of list
};

uint32_t addressOf(const uint8_t* p) { return uint32_t(reinterpret_cast<uintptr_t>(p)); }
uint16_t be16(const uint8_t* p) { return uint16_t(p[0] << 8 | p[1]); }
bool verifies(uint16_t c) { return c == 0 || c == 0xFFFF; }

int fail(HxDgAdapterContext* ctx, int error) {
    if (ctx->AdvancedPrint && error != kCancelled) HxDgPrint(ctx, "Encountered error number %d.\n", error);
    return error;
}

// The sum the returned frame is checked with (a frame carrying its right
// checksum gives 0x0000 or 0xFFFF).
uint16_t snoopSum(const uint8_t* f) {
    uint16_t c = HxDgInetChecksum(f + kSumFrom, kSumLen, 0);
    c = HxDgInetChecksum(kAddress, 4, c);
    c = HxDgInetChecksum(kAddress, 4, c);
    return HxDgInetChecksum(kFixedWords, 4, c);
}

// Ethernet header for `rxPort`, IPv4 without options (total length 0,
// protocol 6), the SYN with its options and its checksum.
void buildFrame(HxDgAdapterContext* ctx, int rxPort, uint8_t* f) {
    std::memset(f, 0, kFrame);
    HxDgBuildEthHdr(ctx, rxPort, 0x0800, HxDgParaGet("LoopMode"), f);
    HxDgBuildIpHdr(ctx, 0, 0, 6, kAddress, kAddress, f + kIp);
    uint8_t* tcp = f + kTcp;
    tcp[12] = uint8_t(kTcpLen / 4 * 16);
    tcp[13] = kSyn;
    tcp[14] = 0x20;  // window 8192
    std::memcpy(tcp + 20, kOptions, sizeof kOptions);
    const uint16_t c = snoopSum(f);
    tcp[16] = uint8_t(c >> 8);
    tcp[17] = uint8_t(c);
}

// The next receive status: its length, or 900 / 959. Every wait is bounded
// by the timer, also when status elements of other kinds keep coming.
int receiveStatus(HxDgAdapterContext* ctx, uint16_t* length) {
    HxDgTimer(ctx, kWaitTimer, kWaitSec);
    for (;;) {
        if (g_HxDg.CancelFlag.load() != 0) return kCancelled;
        uint32_t flags = 0;
        uint8_t control = 0;
        if (HxDgLeGetStatus(ctx, nullptr, nullptr, length, nullptr, nullptr, nullptr, &control, &flags) == 0) {
            if (flags & HXDG_LE_ST_F_RX) return 0;
            continue;
        }
        uint32_t irq = kStatusBurst, hwe = 0;
        if (HxDgTimer(ctx, kWaitTimer, 0) || HxDgWaitIrq(ctx, kWaitSec, &irq, &hwe) != 0) {
            HxDgPrint(ctx, "ERROR\t: Timeout waiting for the status burst interrupt for the MSS snooping packet!\n");
            return fail(ctx, HXDG_SEG_NO_STATUS);
        }
    }
}

}  // namespace

int HxDgMssSnoopTest(HxDgAdapterContext* ctx, int port, int t, uint8_t* tx, uint8_t* rx) {
    if (!ctx->IsT2) {
        HxDgPrint(ctx, "Test not supported for selected adapter!\n");
        return 0;
    }
    const int ports = int(portCount(ctx));
    const int rxPort = HxDgParaGet("LoopMode") == HXDG_LOOP_PORT ? (port + 1) % ports : port;
    // A chip whose received frames keep 4 more bytes gets the room for them.
    const uint32_t fcs = (ctx->ChipFlags[1] & kKeep4) ? 4 : 0;
    buildFrame(ctx, rxPort, tx);
    std::memset(rx, 0, kFrame + fcs);
    HxDgLePutRxBuf(ctx, rxPort, addressOf(rx), kFrame + fcs, 0, 0);
    if (int r = HxDgLePutTxPacket(ctx, port, t + 1, addressOf(tx), kFrame, 0, 0, 0, 0, 0, 0))
        return r == kCancelled ? kCancelled : fail(ctx, HXDG_SEG_NO_STATUS);
    uint16_t length = 0;
    if (int r = receiveStatus(ctx, &length)) return r;
    if (length != kFrame + fcs) {
        HxDgPrint(ctx, "MSS snooping packet size incorrect! Received: 0x%x Expected 0x%x\n", unsigned(length),
                  unsigned(kFrame + fcs));
        return fail(ctx, HXDG_SEG_LENGTH);
    }
    const uint16_t sum = snoopSum(rx);
    if (!verifies(sum)) {
        HxDgPrint(ctx, "TCP checksum of the MSS snooping packet is wrong (0x%04x)\n", unsigned(sum));
        if (ctx->AdvancedPrint) {
            HxDgPrint(ctx, "Sent packet:\n");
            HxDgHexDump(tx, kFrame);
            HxDgPrint(ctx, "Received packet:\n");
            HxDgHexDump(rx, length);
        }
        return fail(ctx, HXDG_MSS_SUM);
    }
    const uint16_t mss = be16(rx + kMssAt);
    if (mss == kSentMss) {
        HxDgPrint(ctx, "MSS snooping: the MSS came back unchanged (%d)\n", int(mss));
        return fail(ctx, HXDG_MSS_UNCHANGED);
    }
    HxDgPrint(ctx, "INFORMATION: Hardware snooping of MSS successful. New MSS: %d(0x%x)\n", int(mss), unsigned(mss));
    return 0;
}
