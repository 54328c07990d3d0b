// The checksum offload test on descriptor rings (the body under the checksum
// procedures of tests 401/402 and their loop-mode variants): a frame of three
// fragments carries a checksum request; the controller inserts the transmit
// sum and reports two receive sums, which are checked against the software's
// sum, and the frame data are compared outside the checksum field.
#include <cstring>
#include <vector>

#include "engine/frame/hxdgctx.h"
#include "engine/frame/hxdgos.h"
#include "engine/frame/hxdgpara.h"
#include "engine/frame/hxdgtests.h"
#include "engine/frame/hxdgutil.h"
#include "engine/hardware/hxdgdesc.h"
#include "engine/hardware/hxdginit.h"
#include "engine/hardware/hxdgirq.h"
#include "engine/hardware/hxdgstartbrd.h"
#include "engine/hardware/hxxmac2.h"
#include "engine/testmodules/hxdgasic.h"
#include "engine/testmodules/hxdgcsum.h"

namespace {

enum CsumError { kNoRxDesc = 410, kCsumWrong = 411, kDataDiffer = 412 };

constexpr uint32_t kFragLens[] = {3, 4, 5, 6, 7, 1500, 1530, 1570, 8832, 0};
constexpr uint32_t kMaxFragLen = 8832;
constexpr uint32_t kHeader = 14, kMaxLengthField = 1500, kLargeFrames = 1600;
constexpr uint32_t kCycles = 8, kSteps = 5, kAligns = 8, kExternalMin = 60;
constexpr uint32_t kPatternBytes = 0x80000;
constexpr uint32_t kLastBit = 0x20000000, kStatusValid = 0x02000000, kCtrlCheck = 0x78000000, kCtrlGood = 0x70000000;
constexpr uint32_t kRxErr = 0x2, kGmRxOk = 0x100, kGmRxOk2 = 0x800;
constexpr uint32_t kRxCmdXmac = 0x4, kRxCmdLarge = 0x40;
constexpr uint16_t kReqFlags = 3;

bool cancelled() { return g_HxDg.CancelFlag.load() != 0; }
void trace(HxDgAdapterContext* ctx, int e) {
    if (ctx->AdvancedPrint) HxDgPrint(ctx, "Encountered error number %d.\n", e);
}
bool external(uint32_t mode) { return mode >= 4; }
// Every loop but the one inside the controller passes the MAC, which pads.
bool padsFrames() {
    const uint32_t mode = HxDgParaGet("LoopMode");
    return mode != HXDG_LOOP_ASIC;
}
int receiver(HxDgAdapterContext* ctx, int port) {
    return HxDgParaGet("LoopMode") == HXDG_LOOP_PORT && ctx->NumPorts > 1 ? 1 - port : port;
}

// The frame header. On a wrap plug (mode 4) a frame comes back to the port
// that sent it, whose filter drops the station multicast address the header
// names in that mode: the frame goes to the broadcast address instead. The
// repeater station (mode 6) answers the station address to its sender.
void header(HxDgAdapterContext* ctx, uint8_t* h, int port) {
    HxDgMakeFrameHeader(ctx, h, uint32_t(port));
    if (HxDgParaGet("LoopMode") == HXDG_LOOP_WRAP) std::memset(h, 0xFF, 6);
}

void layOut(HxDgAdapterContext* ctx, HxDgFrag* f, uint32_t count) {
    uint32_t cursor = ctx->PatternArea;
    int32_t step = 8;
    for (uint32_t i = 0; i < count; ++i) {
        cursor += uint32_t(step + 24);
        step = -step;
        f[i].buffer = cursor + f[i].offset;
        cursor += (f[i].length + f[i].offset + 7) & ~7u;
    }
}

struct Frame {
    HxDgFrag* f;
    int mode;
    uint32_t wrPos;
    uint16_t startVal;
    uint8_t* tx;  // the transmitted frame (contiguous or fragment 1)
};

// Bytes 12-13: the payload length when it fits, else the test type.
void lengthField(const Frame& fr, uint32_t total) {
    if (total - kHeader > kMaxLengthField) return;
    uint8_t* at = fr.mode == kHxDgFragRead ? HxDgPtr(fr.f[0].buffer) : fr.tx;
    at[12] = uint8_t((total - kHeader) >> 8);
    at[13] = uint8_t(total - kHeader);
}

// The transmitted frame as one run of bytes (fragments gathered in read mode).
uint16_t calcSum(HxDgAdapterContext* ctx, const Frame& fr, uint32_t total) {
    (void)ctx;
    if (fr.mode != kHxDgFragRead) return HxDgCSumBuf(fr.tx + fr.wrPos + 2, total - fr.wrPos - 2, fr.startVal);
    // Fragment 2 from behind the field, then fragment 3; the split at an odd
    // byte count is carried as the hardware sums one run of words.
    std::vector<uint8_t> buf(fr.f[1].length + fr.f[2].length);
    uint32_t n = 0;
    for (int i = 1; i < 3; ++i) {
        std::memcpy(buf.data() + n, HxDgPtr(fr.f[i].buffer), fr.f[i].length);
        n += fr.f[i].length;
    }
    const uint32_t skip = fr.wrPos + 2 - kHeader;
    return HxDgCSumBuf(buf.data() + skip, n - skip, fr.startVal);
}

int compareFrags(HxDgAdapterContext* ctx, const Frame& fr) {
    int result = 0;
    uint32_t cursor = ctx->DmaArea;
    const uint32_t inFrag = fr.wrPos - kHeader;
    for (int i = 0; i < 3; ++i) {
        const HxDgFrag& g = fr.f[i];
        bool differ;
        if (i == 1) {
            differ = HxDgCompareBuf(HxDgPtr(g.buffer), HxDgPtr(cursor), inFrag) != 0 ||
                     HxDgCompareBuf(HxDgPtr(g.buffer + inFrag + 2), HxDgPtr(cursor + inFrag + 2),
                                    g.length - inFrag - 2) != 0;
        } else {
            differ = HxDgCompareBuf(HxDgPtr(g.buffer), HxDgPtr(cursor), g.length) != 0;
        }
        if (differ) {
            HxDgPrint(ctx, "\n%d. fragment differ ! ", i + 1);
            HxDgPrint(ctx, "Frag(%08lx) != %08lx (Len %d)\n", static_cast<unsigned long>(g.buffer),
                      static_cast<unsigned long>(cursor), int(g.length));
            HxDgPrint(ctx, "CsCurWrPos = %d\n", int(inFrag));
            result = kDataDiffer;
        }
        cursor += g.length;
    }
    return result;
}

int checkSums(HxDgAdapterContext* ctx, const Frame& fr, HxDgDesc* last, uint32_t total) {
    const uint16_t cal = calcSum(ctx, fr, total);
    const uint8_t* field = fr.mode == kHxDgFragRead ? HxDgPtr(ctx->DmaArea + fr.wrPos)
                                                     : HxDgPtr(fr.f[1].buffer + fr.wrPos - kHeader);
    const uint16_t txCSum = uint16_t(field[0] | field[1] << 8);
    const uint16_t rx1 = HxDgToLe16(last->Csum1), rx2 = HxDgToLe16(last->Csum2);
    const uint16_t s = HxDgCSumAdd(cal, txCSum);
    const bool good = HxDgCSumAdd(rx2, fr.startVal) == s && HxDgCSumAdd(rx1, fr.startVal) == s &&
                      txCSum == uint16_t(~cal);
    int result = 0;
    if (!good) {
        HxDgPrint(ctx, "\nChecksum Error, CalCSum=0x%04x, TxCSum=0x%04x\n", unsigned(cal), unsigned(txCSum));
        HxDgPrint(ctx, "RxTcpSum1=0x%04x, RxTcpSum2=0x%04x, StartVal=0x%04x\n", unsigned(rx1), unsigned(rx2),
                  unsigned(fr.startVal));
        if (!ctx->IsXmac) {
            HxDgPrint(ctx, "CalCSum=0x%04x\n", unsigned(cal));
            HxDgPrint(ctx, "RxTcpSum1=0x%04x, RxTcpSum2=0x%04x, TxCSum=0x%04x, StartVal=0x%04x\n", unsigned(rx1),
                      unsigned(rx2), unsigned(txCSum), unsigned(fr.startVal));
            HxDgPrint(ctx, "\nCSumWrPos = %d, 1. frag align = %d, 2. frag len = %d, 3. frag len = %d\n",
                      int(fr.wrPos), int(fr.f[0].buffer & 3), int(fr.f[1].length), int(fr.f[2].length));
            result = kCsumWrong;
        } else if (rx1 <= 1 || rx2 <= 1 || txCSum >= 0xFFFE) {
            HxDgPrint(ctx, "\nKnown Checksum problem, ignore it");
        }
    }
    if (ctx->AdvancedPrint) {
        HxDgPrint(ctx, "\nCalCSum=0x%04x, TxCSum=0x%04x\n", unsigned(cal), unsigned(txCSum));
        HxDgPrint(ctx, "RxTcpSum1=0x%04x, RxTcpSum2=0x%04x, StartVal=0x%04x\n", unsigned(rx1), unsigned(rx2),
                  unsigned(fr.startVal));
    }
    return result;
}

void reportStatus(HxDgAdapterContext* ctx, HxDgDesc* d, uint32_t received, int mode) {
    const uint32_t ctrl = HxDgToLe32(d->Ctrl);
    if (mode == kHxDgFragRead && ctx->AdvancedPrint && (ctrl & kCtrlCheck) != kCtrlGood)
        HxDgPrint(ctx, "Error in RxD=%p:   RxCtrl=0x%08lx\n", static_cast<void*>(d), static_cast<unsigned long>(ctrl));
    if (ctx->AdvancedPrint)
        HxDgPrint(ctx, "RxAdrLo=0x%08lx, RxTiSt=0x%08lx, RxStat=0x%08lx: ", static_cast<unsigned long>(d->BufPhysLo),
                  static_cast<unsigned long>(d->TimeStamp), static_cast<unsigned long>(d->Status));
    if (!(ctrl & kStatusValid)) {
        HxDgPrint(ctx, "No valid RxStat !!!\n");
        return;
    }
    const uint32_t st = HxDgToLe32(d->Status);
    const bool bad = (st & kRxErr) || (!ctx->IsXmac && !(st & (kGmRxOk | kGmRxOk2)));
    const uint32_t len = ctx->IsXmac ? st >> 18 : st >> 16;
    if (ctx->AdvancedPrint) HxDgPrint(ctx, " %s\n", bad ? "ERROR" : "OK");
    if (len != received) HxDgPrint(ctx, "Different lengths !!!\n");
}

}  // namespace

int BuildCSumNTest(HxDgAdapterContext* ctx, int port, HxDgFrag* f, int mode, const uint8_t* hdr, uint32_t wrPos) {
    if (ctx->AdvancedPrint) HxDgPrint(ctx, "BuildCSumNTest(), CsCurWrPos=%u\n", unsigned(wrPos));
    uint32_t startVal = HxDgParaGet("CSumStart");
    if (startVal == 0) startVal = HxDgRandNext(ctx) & 0xFFFF;
    f[2].length = 0;
    Frame fr{f, mode, wrPos, uint16_t(startVal), nullptr};
    int result = 0;
    for (uint32_t cycle = 0; cycle < kCycles && result == 0; ++cycle) {
        layOut(ctx, f, 3);
        if (mode == kHxDgFragRead) {
            std::memcpy(HxDgPtr(f[0].buffer), hdr, kHeader);
            std::memset(HxDgPtr(f[1].buffer + wrPos - kHeader), 0, 2);
            fr.tx = HxDgPtr(f[0].buffer);
        } else {
            uint8_t* tx = HxDgPtr(ctx->DmaArea);
            std::memcpy(tx, hdr, kHeader);
            std::memset(tx + wrPos, 0, 2);
            fr.tx = tx;
        }
        // In the write direction the fragments are the receive buffers: on a
        // loop that pads short frames on the line, fragment 3 takes the
        // padding, or the frame's tail would have no buffer to go to.
        const uint32_t padded = kExternalMin - kHeader;
        if (mode == kHxDgFragWrite && padsFrames() && f[1].length + f[2].length < padded)
            f[2].length = padded - f[1].length;
        const uint32_t total = f[0].length + f[1].length + f[2].length;
        if (cycle == 0 && total > kLargeFrames) HxMacSetRxCmd(ctx, ctx, port, kRxCmdLarge);
        lengthField(fr, total);
        if (ctx->AdvancedPrint) {
            HxDgPrint(ctx, "\nNo. Frags=%u:   ", 3u);
            for (int i = 0; i < 3; ++i) HxDgPrint(ctx, "Len=0x%04x ", unsigned(f[i].length));
            HxDgPrint(ctx, " --> SumLen=0x%04x (%u)\n", unsigned(total), unsigned(total));
        }
        const HxDgCsumReq req{kReqFlags, uint16_t(wrPos), uint16_t(wrPos),
                              {uint16_t(startVal), uint16_t(wrPos), uint16_t(wrPos)}};
        const int rxPort = receiver(ctx, port);
        // An empty fragment 3 is no fragment: as the last receive descriptor
        // it would carry the end-of-frame interrupt of a frame that never reaches it.
        const uint32_t count = f[2].length ? 3 : 2;
        if (int r = HxDgFragSendDescTo(ctx, port, rxPort, f, count, mode, ctx->DmaArea, &req)) return r;
        if (ctx->AdvancedPrint) HxDgPrint(ctx, ".");
        HxDgDesc* last = nullptr;
        uint32_t received = 0;
        while (HxDgDesc* d = HxDgDescFromBrd(ctx, rxPort, HXDG_Q_RX)) {
            received += HxDgToLe32(d->Ctrl) & kHxDgDescLenMask;
            last = d;
            if (HxDgToLe32(d->Ctrl) & kLastBit) break;
        }
        if (!last) {
            result = kNoRxDesc;
            trace(ctx, result);
            break;
        }
        reportStatus(ctx, last, received, mode);
        result = checkSums(ctx, fr, last, total);
        if (result == 0) {
            uint8_t std[kHeader];
            header(ctx, std, port);
            std::memcpy(HxDgPtr(ctx->DmaArea), std, kHeader);
            std::memcpy(HxDgPtr(f[0].buffer), std, kHeader);
            result = compareFrags(ctx, fr);
        }
        if (result) {
            trace(ctx, result);
            break;
        }
        ++f[2].length;
    }
    HxDgPollHwErrors(ctx);
    if (int hw = HxDgCheckHwErrors(ctx)) result = hw;
    return result;
}

int CreateCSumFrags(HxDgAdapterContext* ctx, int port, uint32_t fragLen, int mode) {
    if (ctx->AdvancedPrint) HxDgPrint(ctx, "CreateCSumFrags(), CSumFragLen=%u\n", unsigned(fragLen));
    uint8_t hdr[kHeader];
    header(ctx, hdr, port);
    if (ctx->AdvancedPrint) HxDgPrint(ctx, "#");
    HxDgFrag f[3] = {{0, kHeader, 0}, {0, fragLen, 0}, {0, 0, 0}};
    HxDgRandSeed(ctx, HxDgOsTicks(ctx));
    const uint32_t mode4 = HxDgParaGet("LoopMode");
    for (uint32_t align = 0; align < kAligns; ++align) {
        f[0].offset = align;
        uint32_t p = 0;
        for (uint32_t k = 0; k < kSteps; ++k) {
            if (int r = BuildCSumNTest(ctx, port, f, mode, hdr, p + kHeader)) return r;
            if (mode4 == HXDG_LOOP_WRAP || mode4 == HXDG_LOOP_REPEATER)
                HxDgProgress(ctx, int(align * kSteps + k + uint32_t(port) * 40));
            if (cancelled()) return 0;
            const uint32_t before = p;
            if (fragLen > 10) {
                p = (HxDgRandNext(ctx) % fragLen) & ~1u;
                // The field stays inside fragment 2: an odd length's last byte is no position.
                if (p + 2 > fragLen) p -= 2;
            } else if (p + 4 <= fragLen) {
                p += 2;
            }
            if (p == before) break;
        }
    }
    return 0;
}

int CheckCSum(HxDgAdapterContext* ctx, int port, int mode) {
    uint32_t loopMode = HxDgParaGet("LoopMode");
    if (loopMode == 0) loopMode = HXDG_LOOP_PHY;
    if (ctx->AdvancedPrint)
        HxDgPrint(ctx, "CheckCSum(), Port=%u, Mode=%u, LoopMode=%u\n", unsigned(port), unsigned(mode), unsigned(loopMode));
    if (ctx->IsT2) {
        // The list-element chips check their checksums in the VLAN test.
        HxDgPrint(ctx, "skipped (no descriptor rings)\n");
        return 0;
    }
    HxDgInitIo(ctx);
    const bool cable = loopMode == HXDG_LOOP_PORT && ctx->NumPorts > 1;
    // The rings (4n descriptors a port) are kept to what the pool holds.
    uint32_t n = HxDgParaGet("LoopDescCnt");
    const uint32_t room = HxDgDescPoolRoom(ctx) / (cable ? 8 : 4);
    if (n > room) n = room;
    // Port to port: the frames come in at the other port, which needs its
    // rings and its start as well.
    for (int p = 0; p < 2; ++p) {
        if (p != port && !cable) continue;
        HxDgDescInit(ctx, p, 2 * n, n, n);
        ctx->Port[p].PortUsage = 3;
    }
    if (int r = HxDgStartBrd(ctx, loopMode, cable ? -1 : port, 0, 0, 0)) return r;
    if (ctx->IsXmac) HxMacSetRxCmd(ctx, ctx, port, kRxCmdXmac);
    HxDgOsSleep(2000);
    HxDgFillPattern(HxDgPtr(ctx->PatternArea), kPatternBytes);
    // The largest fragment of the list is the longest the buffers are laid out for.
    uint32_t csumLen = HxDgParaGet("CSumLen");
    if (csumLen > kMaxFragLen) csumLen = kMaxFragLen;
    if (csumLen == 0 && loopMode < HXDG_LOOP_WRAP) {
        for (const uint32_t* len = kFragLens; *len; ++len) {
            if (int r = CreateCSumFrags(ctx, port, *len, mode)) return r;
            if (cancelled()) return 0;
            HxDgPrint(ctx, ".");
        }
        return 0;
    }
    // Every external loop pads short frames on the line: a fragment shorter
    // than the padded frame would leave the frame's tail without a buffer.
    if (csumLen < kExternalMin && external(loopMode)) csumLen = kExternalMin;
    return CreateCSumFrags(ctx, port, csumLen, mode);
}

namespace {
struct Install {
    Install() { HxDgInstallTestBody(HXDG_BODY_CHECK_CSUM, [](HxDgAdapterContext* c, int port, int mode) {
        return CheckCSum(c, port, mode);
    }); }
} g_install;
}  // namespace
