// Wake-on-LAN test (1501): the WOL registers and the pattern RAM, then magic
// packets and wake-up frames through the MAC loop, each of which the
// wake-up logic must flag (and raise PME with) while it is enabled.
#include <cstring>

#include "engine/frame/hxdgctx.h"
#include "engine/frame/hxdgos.h"
#include "engine/frame/hxdgpara.h"
#include "engine/frame/hxdgtests.h"
#include "engine/frame/hxdgutil.h"
#include "engine/hardware/hxdgdesc.h"
#include "engine/hardware/hxdginit.h"
#include "engine/hardware/hxdgirq.h"
#include "engine/hardware/hxdglet2.h"
#include "engine/hardware/hxdgstartbrd.h"
#include "engine/hardware/hxgeinit.h"
#include "engine/hardware/hxgeregs.h"
#include "engine/hardware/hxxmac2.h"
#include "engine/testmodules/hxdgasic.h"
#include "engine/testmodules/hxdgpow.h"

namespace {

// Offset in PCI configuration space, while the offsets below count from the port's WOL register
// block. In this word, bit 8 lets the adapter raise PME and bit 15 tells that it did.
constexpr uint32_t kCfgPmCsr = 0x4C;
constexpr uint16_t kPmeEnable = 0x0100, kPmeStatus = 0x8000;
// The 16-bit control register sits at offset 0 of the block, so it has no name here and is
// accessed as plain `regs`.
constexpr uint32_t kMatchCtrl = 2, kMatchRes = 3, kAddrLow = 4, kAddrHigh = 8, kLeMatchCtrl = 0x0A, kLenLow = 0x10,
                   kLenHigh = 0x14;
// Status bits read from the control register, 0x2000 and 0x4000; the link change status is its bit
// 0x8000.
constexpr uint16_t kStatusFrame = 1u << 13, kStatusMagic = 1u << 14;
constexpr uint32_t kMaxFrame = 1514, kFrameControl = 0x70000000u;
constexpr uint32_t kRxStatusIrq = 0x40000000u;
// Timer slot shared by convention: the frame tests arm it before their loop and exchange() only
// asks whether it has run out.
constexpr int32_t kRepeatSlot = 2;
constexpr uint8_t kMagicAddr[6] = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66};

int report(HxDgAdapterContext* ctx, int error) {
    if (error && ctx->AdvancedPrint) HxDgPrint(ctx, "Encountered error number %d.\n", error);
    return error;
}

uint16_t pmCsr(HxDgAdapterContext* ctx) {
    uint16_t v = 0;
    HxDgOsCfgReadU16(ctx, kCfgPmCsr, &v);
    return v;
}

// True where a missing PME is tolerated: with ChipFlags[1] bit 3 at speed code 2 or 3, when the
// pattern starts one byte past a multiple of four, such as offsets 1, 5 and 9.
bool magicErratum(const HxDgAdapterContext* ctx, int port, uint32_t offset) {
    const uint8_t speed = ctx->Port[port].LinkSpeedCfg;
    return (ctx->ChipFlags[1] & (1u << 3)) && (speed == 2 || speed == 3) && offset % 4 == 1;
}

// State handed by reference through the steps of one test run. The register block and chip
// revision are worked out once in HxDgWolTest, after the port number has been checked.
struct Run {
    HxDgAdapterContext* ctx;
    int port;
    uint32_t regs;  // the port's WOL register block
    // Selects the shorter 60-byte pattern, leaves the pattern length registers unwritten and drops
    // the printouts of the wake-up status bits.
    bool early;     // chip 0xB0 revision 0
};

// One frame out through the loop and back into DmaArea: 0, or 578 when it
// did not come back. On descriptor rings a frame lost while the PHY still
// comes up is sent again until the repeat slot expires.
int exchange(Run& r, uint32_t length, uint32_t frameNo, const char* compareError) {
    HxDgAdapterContext* ctx = r.ctx;
    const int port = r.port;
    uint32_t rxLength = 0;
    if (!ctx->IsT2) {
        for (;;) {
            // The receive buffer is queued and its queue started before the transmit queue, so the
            // looped frame has somewhere to land.
            HxDgDescToBrd(ctx, port, HXDG_Q_RX, 0, ctx->DmaArea, kMaxFrame, kFrameControl, nullptr);
            HxDgDescToBrd(ctx, port, HXDG_Q_XA, 0, ctx->PatternArea, length, kFrameControl, nullptr);
            HxDgStartQueue(ctx, port, HXDG_Q_RX);
            HxDgStartQueue(ctx, port, HXDG_Q_XA);
            const int eof = HxDgWaitQueueEof(ctx, port == 0 ? kHxDgQueueR1 : kHxDgQueueR2);
            // Takes back all finished transmit descriptors, whether or not the frame arrived, so a
            // repeat does not pile up on them.
            while (HxDgDescFromBrd(ctx, port, HXDG_Q_XA)) {
            }
            if (eof == 0) break;
            // The slot is armed by the caller, once for its whole series of frames. After it has
            // expired, a single lost frame ends the test without a repeat.
            if (HxDgTimer(ctx, kRepeatSlot, 0)) return 578;
            HxDgPrint(ctx, "Warning: PHY init not finished. Repeat the frame %d\n", int(frameNo));
            while (HxDgDescFromBrd(ctx, port, HXDG_Q_RX)) {
            }
        }
        const HxDgDesc* d = HxDgDescFromBrd(ctx, port, HXDG_Q_RX);
        if (!d) {
            if (ctx->AdvancedPrint) HxDgPrint(ctx, "\nError in RxD=%p:   RxCtrl=0x%08lx\n", static_cast<const void*>(d), 0ul);
            return 578;
        }
        rxLength = d->Ctrl & kHxDgDescLenMask;
    } else {
        // ChipFlags[1] bit 13 makes the buffer 1514 + 4 = 1518 bytes. startPort chooses the
        // receive command by the same bit, so the two must change together.
        const uint32_t rxBuffer = (ctx->ChipFlags[1] & (1u << 13)) ? kMaxFrame + 4 : kMaxFrame;
        HxDgLePutRxBuf(ctx, port, ctx->DmaArea, rxBuffer, 0, 0);
        HxDgLePutTxPacket(ctx, port, 1, ctx->PatternArea, length, 0, 0, 0, 0, 0, 0);
        // This path has no repeat: a frame that yields no receive status is 578 at once.
        if (int e = HxDgWaitRxStatus(ctx, 2, "No Status IRQ received!\n", "\nERROR: No RXSTAT LE found!\n", &rxLength))
            return e;
    }
    // Bytes 12 on: the compare only tells, it does not fail the frame.
    const uint32_t n = rxLength < length ? rxLength : length;
    // Skips the two MAC addresses at the front. The test for more than 12 bytes also keeps the
    // unsigned `n - 12` from wrapping on a very short frame.
    if (n > 12 && HxDgCompareBuf(HxDgPtr(ctx->PatternArea) + 12, HxDgPtr(ctx->DmaArea) + 12, n - 12) &&
        ctx->AdvancedPrint)
        HxDgPrint(ctx, compareError);
    return 0;
}

// Broadcast destination and the adapter's own address as source, 12 bytes in all; bytes 12 and 13
// are left to the caller.
void frameHeader(HxDgAdapterContext* ctx, uint8_t* f) {
    std::memset(f, 0xFF, 6);
    std::memcpy(f + 6, ctx->MacAddress, 6);
}

int registerChecks(Run& r) {
    HxDgAdapterContext* ctx = r.ctx;
    HxDgPrint(ctx, "WOL register and pattern RAM check: ");
    uint16_t csr = pmCsr(ctx);
    if (csr & kPmeEnable) {
        if (ctx->AdvancedPrint) HxDgPrint(ctx, "\n*** PME generation enabled after reset !\n");
        // Tries a plain write first and turns to HxDgPmeEnable only if the bit stays set. A
        // pending PME status is written back as 1 here, which clears it as well.
        HxDgOsCfgWriteU16(ctx, kCfgPmCsr, uint16_t(csr & ~kPmeEnable));
        if ((pmCsr(ctx) & kPmeEnable) && HxDgPmeEnable(ctx, ctx, 0)) return 576;
    }
    // Bit 12 acts on write and must not read back, while the lower bits must hold: 0x1555 written
    // gives 0x1555 - 0x1000 = 0x0555.
    HxWr16(ctx, r.regs, 0x1555);
    const uint16_t ctrl = HxRd16(ctx, r.regs);
    if (ctrl != 0x0555) {
        HxDgPrint(ctx, "Reset WOLControl is 0x%04X (exp. 0x%04X)\n", unsigned(ctrl), 0x555u);
        return 571;
    }
    return 0;
}

int ramFills(Run& r) {
    HxDgAdapterContext* ctx = r.ctx;
    const int p = r.port;
    // HxDgPatternRamFill returns 1 for success, the reverse of the other pattern routines, hence
    // the negations.
    if (!HxDgPatternRamFill(ctx, ctx, p, 0xFFFFFFFF, 0xFFFFFFFF) ||
        !HxDgPatternRamFill(ctx, ctx, p, 0xFFFFFFFF, 0x00FFFFFF) || !HxDgPatternRamFill(ctx, ctx, p, 0, 0))
        return 570;
    // Walks a single bit through the low word, then through bits 0 to 23 of the high word, each
    // alone and paired with one of the high word's bits 24 to 30. For b = 3 and m = 2 the first
    // half fills low 0x00000008 with high 0x04000000. That makes 32 x 8 + 24 x 8 = 448 fills of
    // the whole RAM.
    for (uint32_t b = 0; b < 32; ++b) {
        if (!HxDgPatternRamFill(ctx, ctx, p, 1u << b, 0)) return 570;
        for (uint32_t m = 0; m < 7; ++m)
            if (!HxDgPatternRamFill(ctx, ctx, p, 1u << b, 1u << (24 + m))) return 570;
        // Bits 24 and up of the high word are the ones the inner loops pair with, so from here on
        // only the low word is walked.
        if (b >= 24) continue;
        if (!HxDgPatternRamFill(ctx, ctx, p, 0, 1u << b)) return 570;
        for (uint32_t m = 0; m < 7; ++m)
            if (!HxDgPatternRamFill(ctx, ctx, p, 0, (1u << b) | (1u << (24 + m)))) return 570;
    }
    uint8_t* pattern = HxDgPtr(ctx->PatternArea);
    HxDgFillPattern(pattern, 128);
    uint8_t mask[16], readMask[16];
    // One mask bit per pattern byte: 16 x 8 = 128, so the whole pattern counts.
    std::memset(mask, 0xFF, sizeof mask);
    for (uint32_t id = 0; id < 7; ++id) {
        if (HxDgWolPatternWrite(ctx, ctx, p, id, 128, mask, pattern)) return 570;
        // Read into the receive buffer, which keeps the source pattern intact for the compare and
        // for the next id.
        HxDgWolPatternRead(ctx, ctx, p, id, 128, readMask, HxDgPtr(ctx->DmaArea));
        if (HxDgCompareBuf(pattern, HxDgPtr(ctx->DmaArea), 128)) {
            HxDgPrint(ctx, "\nCompare error on Pattern Id: %u\n", id);
            return 570;
        }
    }
    HxDgPrint(ctx, " o.k.\n");
    HxDgProgress(ctx, 20);
    return 0;
}

int magicPackets(Run& r) {
    HxDgAdapterContext* ctx = r.ctx;
    const int p = r.port;
    ctx->Port[p].FlowModeCfg = 1;
    uint32_t offset = HxDgParaGet("MagicPktOffs");
    if (offset > 1398) offset = 1398;
    // 14 header bytes, `offset` filler bytes, 6 bytes of 0xFF, 16 x 6 address bytes and 13
    // trailing bytes: offset + 129. The writes into the frame below must add up to this.
    uint32_t length = offset + 129;
    const uint32_t count = kMaxFrame - length;
    HxDgPrint(ctx, "\nStarting AMD Magic Packet test at %d Mbps (%d packets)\n",
              int(HxDgIntPow(10, ctx->Port[p].LinkSpeedCfg > 0 ? ctx->Port[p].LinkSpeedCfg - 1u : 0)), int(count));
    if (HxDgPmeEnable(ctx, ctx, 1)) return 577;
    // Ten seconds for the whole series, not per packet; repeats in exchange() are possible only
    // within them.
    HxDgTimer(ctx, kRepeatSlot, 10);
    uint8_t* f = HxDgPtr(ctx->PatternArea);
    // Each packet moves the pattern one byte further and grows by one byte. From offset 0 that is
    // 1514 - 129 = 1385 packets, of 129 to 1513 bytes.
    for (uint32_t n = 0; n < count; ++n, ++offset, ++length) {
        frameHeader(ctx, f);
        // Length field, high byte first, without the header: a 329-byte frame has 315 = 0x013B,
        // stored as 0x01, 0x3B.
        f[12] = uint8_t((length - 14) >> 8);
        f[13] = uint8_t(length - 14);
        std::memset(f + 14, 0xA5, offset);
        // A magic packet is recognised by six 0xFF bytes followed directly by sixteen copies of
        // the address, so no gap may come between these two writes.
        std::memset(f + 14 + offset, 0xFF, 6);
        for (uint32_t k = 0; k < 16; ++k) std::memcpy(f + 20 + offset + 6 * k, kMagicAddr, 6);
        std::memset(f + 116 + offset, 0xEC, 13);
        HxDgProgress(ctx, 30);
        // The registers take the address lowest byte first: 0x44332211 here and 0x6655 in the high
        // half. It is a test address, not the adapter's own, and must equal the one repeated in
        // the frame.
        HxWr32(ctx, r.regs + kAddrLow, uint32_t(kMagicAddr[0]) | kMagicAddr[1] << 8 | kMagicAddr[2] << 16 |
                                           uint32_t(kMagicAddr[3]) << 24);
        HxWr16(ctx, r.regs + kAddrHigh, uint16_t(kMagicAddr[4] | kMagicAddr[5] << 8));
        // Written after both address registers, so the address is complete when the unit gets its
        // new control value.
        HxWr16(ctx, r.regs, 0x0208);
        if (ctx->AdvancedPrint) HxDgPrint(ctx, "\nSend packet #%d with magic pattern at offset %d\n", int(n + 1), int(offset));
        if (int e = exchange(r, length, n, "Compare ERROR on Magic Packet\n")) return e;
        // Read before anything is cleared; this value decides the result and is later written
        // back.
        const uint16_t csr = pmCsr(ctx);
        if (ctx->AdvancedPrint) {
            if (!r.early) HxDgPrint(ctx, "Magic Packet status %s set\n", (HxRd16(ctx, r.regs) & kStatusMagic) ? "is" : "NOT");
            HxDgPrint(ctx, "PME status %s set\n", (csr & kPmeStatus) ? "is" : "NOT");
        }
        // The verdict rests on PME status alone; the unit's own magic status is only printed.
        if (!(csr & kPmeStatus) && !magicErratum(ctx, p, offset)) {
            HxDgPrint(ctx, "Failed to detect Magic Packet #%d\n", int(n + 1));
            return 574;
        }
        HxDgProgress(ctx, 40);
        HxWr16(ctx, r.regs, 0x1000);
        if (ctx->AdvancedPrint)
            HxDgPrint(ctx, "Magic Packet status %s cleared\n", (HxRd16(ctx, r.regs) & kStatusMagic) ? "NOT" : "is");
        // Writing the value back clears a set PME status and keeps PME enabled, so the next packet
        // has to raise it anew.
        HxDgOsCfgWriteU16(ctx, kCfgPmCsr, csr);
    }
    if (HxDgPmeEnable(ctx, ctx, 0)) return 576;
    HxDgPrint(ctx, "Magic Packet is OK\n");
    return 0;
}

int patternFrames(Run& r) {
    HxDgAdapterContext* ctx = r.ctx;
    const int p = r.port;
    HxWr16(ctx, r.regs, 0x1555);
    HxDgPrint(ctx, "\nStarting WOL Pattern matching test\n");
    // The mask takes whole bytes: 80 / 8 = 10 cover 80 pattern bytes, 60 / 8 = 7 cover 56. The
    // rest of the mask is zero, so the 8 extra bytes written with each pattern do not count.
    const uint32_t P = r.early ? 60 : 80;
    uint8_t* f = HxDgPtr(ctx->PatternArea);
    frameHeader(ctx, f);
    HxDgFillPattern(f + 14, kMaxFrame - 14);
    uint8_t mask[16] = {};
    std::memset(mask, 0xFF, P / 8);
    HxDgTimer(ctx, kRepeatSlot, 10);
    // Two passes over the seven patterns: rounds 0 to 6 with PME disabled need only the match,
    // rounds 7 to 13 with PME enabled need the match and PME status.
    for (uint32_t n = 0; n < 14; ++n) {
        const uint32_t id = n % 7;
        if (HxDgPmeEnable(ctx, ctx, n >= 7 ? 1 : 0)) return n >= 7 ? 577 : 576;
        if (HxDgWolPatternWrite(ctx, ctx, p, id, P + 8, mask, f)) return 570;
        // Enables just this pattern, so a match can come from no other slot.
        HxWr8(ctx, r.regs + kMatchCtrl, uint8_t(1u << id));
        HxWr16(ctx, r.regs, 0x1082);
        if (ctx->IsT2) HxWr8(ctx, r.regs + kLeMatchCtrl, uint8_t(1u << id));
        // One byte per pattern, ids 0 to 3 in the low register and 4 to 6 in the high one. Id 5
        // with 80 bytes writes 79 << 8 = 0x4F00 to the high register. The neighbours' lengths
        // become 0, which does not matter while only this pattern is enabled.
        if (!r.early) HxWr32(ctx, r.regs + (id < 4 ? kLenLow : kLenHigh), (P - 1) << (8 * (id % 4)));
        if (int e = exchange(r, kMaxFrame, n, "Compare ERROR on Wake up Frame\n")) return e;
        const uint16_t csr = pmCsr(ctx);
        if (ctx->AdvancedPrint) {
            HxDgPrint(ctx, "PME status %s set\n", (csr & kPmeStatus) ? "is" : "NOT");
            if (!r.early)
                HxDgPrint(ctx, "Wake up Frame status %s set\n", (HxRd16(ctx, r.regs) & kStatusFrame) ? "is" : "NOT");
        }
        // Has to be read before the match control and status are cleared below.
        const bool matched = (HxRd8(ctx, r.regs + kMatchRes) >> id) & 1;
        HxDgPrint(ctx, "WOL Pattern [%d] match %s OK\n", int(id), matched ? "is" : "NOT");
        if (!matched) {
            HxDgPrint(ctx, "Failed to detect WOL Pattern for Pattern [%d]\n", int(id));
            return 579;
        }
        // Leaves no pattern enabled while the next round rewrites the pattern RAM.
        HxWr8(ctx, r.regs + kMatchCtrl, 0);
        HxWr16(ctx, r.regs, 0x1000);
        if (ctx->AdvancedPrint)
            HxDgPrint(ctx, "Wake up Frame status %s cleared\n", (HxRd16(ctx, r.regs) & kStatusFrame) ? "NOT" : "is");
        if (n >= 7 && !(csr & kPmeStatus)) {
            HxDgPrint(ctx, "No PME generated on WOL Pattern[%d]\n", int(id));
            return 579;
        }
        // PME status is cleared by writing it back as 1.
        HxDgOsCfgWriteU16(ctx, kCfgPmCsr, csr);
        if (HxDgPmeEnable(ctx, ctx, 0)) return 576;
        if ((pmCsr(ctx) & kPmeStatus) && ctx->AdvancedPrint) HxDgPrint(ctx, "*** PME status still set !\n");
        HxDgProgress(ctx, int(40 + 4 * n));
    }
    if (!ctx->IsT2) HxDgDescPoolReset(ctx);
    return 0;
}

// The operator's steps end with 0 on a cancel too, so this flag is what tells a cancel from a
// pass.
bool cancelled() { return g_HxDg.CancelFlag.load() != 0; }

// Wake on a link change: the operator plugs, pulls and plugs the cable
// again; the link change must raise PME status within 30 seconds.
int linkChange(Run& r) {
    HxDgAdapterContext* ctx = r.ctx;
    const int p = r.port;
    if (HxDgPmeEnable(ctx, ctx, 1)) return 577;
    if (!HxDgOperatorDid(ctx, HXDG_MSG_CHECK_LINK)) return 0;
    HxGePort& port = ctx->Port[p];
    port.LinkModeCfg = 5;
    port.FlowModeCfg = 4;
    port.MsModeCfg = 1;
    port.LinkSpeedCfg = 1;
    ctx->LoopSpeed = 1;
    if (!HxDgOperatorPullsCable(ctx, r.regs, p)) return 0;
    // Uses slot 1, apart from the repeat slot of the frame tests.
    HxDgTimer(ctx, 1, 30);
    while (!(pmCsr(ctx) & kPmeStatus) && !HxDgTimer(ctx, 1, 0)) HxDgOsSleep(10);
    // Read once more after the wait, so a PME raised just as the time ran out still counts.
    const uint16_t csr = pmCsr(ctx);
    if (ctx->AdvancedPrint) {
        HxDgPrint(ctx, "PME status %s set !\n", (csr & kPmeStatus) ? "is" : "NOT");
        if (!r.early) HxDgPrint(ctx, "Wake on Link status %s set\n", (HxRd16(ctx, r.regs) & 0x8000) ? "is" : "NOT");
    }
    if (!(csr & kPmeStatus)) return 580;
    HxDgPrint(ctx, "Wake on Link Change OK\n");
    if (HxDgPmeEnable(ctx, ctx, 0)) return 576;
    if ((pmCsr(ctx) & kPmeStatus) && ctx->AdvancedPrint) HxDgPrint(ctx, "PME status still set\n");
    HxWr16(ctx, r.regs, 0x1000);
    if (ctx->AdvancedPrint)
        HxDgPrint(ctx, "Wake on Link status %s cleared\n", (HxRd16(ctx, r.regs) & 0x8000) ? "NOT" : "is");
    return 0;
}

// Builds the queues exchange() will use, descriptor rings or list elements, before the board is
// started on them. Any start error is reported as 578.
int startPort(Run& r, uint32_t mode) {
    HxDgAdapterContext* ctx = r.ctx;
    if (!ctx->IsT2)
        HxDgDescInit(ctx, r.port, 2, 2, 1);
    else
        HxDgLeInitPort(ctx, r.port, 128, 128, 128, 384);
    if (HxDgStartBrd(ctx, mode, r.port, 0, 0, 0)) return 578;
    HxMacSetRxCmd(ctx, ctx, r.port, (ctx->ChipFlags[1] & (1u << 13)) ? 0x2 : 0x1);
    return 0;
}

int wolRun(Run& r, uint32_t mode, uint32_t savedSpeed) {
    HxDgAdapterContext* ctx = r.ctx;
    const int p = r.port;
    HxMacTimeStamp(ctx, ctx, p, 1);
    if (HxDgPatternRamInit(ctx, p)) return 1;
    if (int e = registerChecks(r)) return e;
    ctx->Port[p].FlowModeCfg = 1;
    // Changes the stored parameter only for this run; HxDgWolTest puts it back. `savedSpeed` stays
    // 0, so the later tests on it still see the original choice.
    if (ctx->ChipId == 0xB6 && savedSpeed == 0) HxDgParaSet("LinkSpeed", 2);
    if (int e = startPort(r, mode)) return e;
    if (int e = ramFills(r)) return e;
    // On descriptor rings, speed parameters 1 and 2 are kept; 0 and those above 2 restart the
    // port. Parameter 2 goes with port code 3, which magicPackets prints as 10 to the power of 2 =
    // 100 Mbps.
    if (!ctx->IsT2 && (savedSpeed == 0 || savedSpeed > 2)) {
        HxGeStopPort(ctx, ctx, p, 3, 2);
        ctx->Port[p].LinkSpeedCfg = 3;
        ctx->LoopSpeed = 3;
        HxDgParaSet("LinkSpeed", 2);
        if (HxDgStartBrd(ctx, mode, p, 0, 0, 0)) return 578;
        HxDgWaitAfterUp(0);
        HxDgPrint(ctx, "\n");
    }
    // A bit set: 1 for magic packets, 2 for pattern frames, 4 for the link change. A value of 3
    // thus runs without asking the operator anything.
    const uint32_t wolMode = HxDgParaGet("WOLMode");
    if (wolMode & 1)
        if (int e = magicPackets(r)) return e;
    if (wolMode & 2)
        if (int e = patternFrames(r)) return e;
    if (wolMode & 4) {
        const int e = linkChange(r);
        if (e || cancelled()) return e;
    }
    HxGeStopPort(ctx, ctx, p, 3, 2);
    if (ctx->IsT2)
        HxDgLeReset(ctx);
    else
        HxDgDescPoolReset(ctx);
    HxDgProgress(ctx, 100);
    return 0;
}

}  // namespace

int HxDgWaitRxStatus(HxDgAdapterContext* ctx, uint32_t seconds, const char* noIrq, const char* noStatus,
                     uint32_t* length) {
    // The wait takes the wanted interrupt through this variable and may change it, so both are set
    // again before each further wait.
    uint32_t irq = kRxStatusIrq, hwe = 0;
    if (HxDgWaitIrq(ctx, seconds, &irq, &hwe)) {
        HxDgPrint(ctx, "%s", noIrq);
        return 578;
    }
    uint32_t status = 0, flags = 0;
    uint16_t len = 0;
    uint8_t control = 0;
    // The transmit report comes as the frame leaves, the receive status
    // once it is back: an interrupt for the first is no reason to give up
    // on the second.
    for (;;) {
        // Elements are taken until one carries the receive flag, and others are dropped. Only when
        // none is left does it wait again, with the full time: at 2 seconds, a transmit interrupt
        // followed by silence takes up to about 4.
        if (HxDgLeGetStatus(ctx, &status, nullptr, &len, nullptr, nullptr, nullptr, &control, &flags) == 0) {
            if (flags & HXDG_LE_ST_F_RX) break;
            continue;
        }
        irq = kRxStatusIrq;
        hwe = 0;
        if (HxDgWaitIrq(ctx, seconds, &irq, &hwe)) {
            HxDgPrint(ctx, "%s", noStatus);
            return 578;
        }
    }
    *length = len;
    return 0;
}

bool HxDgOperatorPullsCable(HxDgAdapterContext* ctx, uint32_t wolRegs, int port) {
    if (!HxDgOperatorDid(ctx, HXDG_MSG_REMOVE_CABLE)) return false;
    // Armed once the operator has confirmed the removal and before the cable is plugged again, so
    // that the returning link is seen.
    HxWr16(ctx, wolRegs, 0x1965);
    uint16_t phyStatus = 0;
    HxGmPhyRead(ctx, ctx, port, 0x11, &phyStatus);
    // With the link bit clear the cable is really out, and plugging it in is all that remains.
    if (!(phyStatus & 0x0400)) {
        if (!HxDgOperatorDid(ctx, HXDG_MSG_PLUG_CABLE)) return false;
    } else {
        const uint16_t csr = pmCsr(ctx);
        if (csr & kPmeStatus) {
            // A status left set would end the wait in linkChange at once, before the operator had
            // done anything.
            HxDgOsCfgWriteU16(ctx, kCfgPmCsr, csr);
            HxDgPrint(ctx, "Link is still up - PME ignored\n");
        }
        if (!HxDgOperatorDid(ctx, HXDG_MSG_REMOVE_AND_PLUG)) return false;
    }
    return true;
}

bool HxDgOperatorDid(HxDgAdapterContext* ctx, HxDgMessageCode question) {
    if (HxDgAsk(ctx, question, HXDG_BTN_OK, HXDG_BTN_CANCEL, HXDG_BTN_NONE) == HXDG_BTN_OK) {
        HxDgOsCablingConfirmed(ctx, question);
        return true;
    }
    g_HxDg.CancelFlag.store(1);
    return false;
}

int HxDgWolTest(HxDgAdapterContext* ctx) {
    HxDgInitIo(ctx);
    HxDgProgress(ctx, 0);
    if (ctx->IsXmac) {
        HxDgPrint(ctx, "This adapter does not support WOL\n");
        return 0;
    }
    // A port the adapter does not have is port A.
    uint32_t port = HxDgParaGet("LinkPort");
    if (port >= ctx->NumPorts) port = 0;
    uint32_t mode = HxDgParaGet("LoopMode");
    // Loop mode 0 becomes 2; of the others only 2, 3 and 4 run, and the rest are skipped with
    // result 0.
    if (mode < 1) mode = 2;
    if (mode == 1 || mode >= 5) {
        HxDgPrint(ctx, "WOL test: skipped (not supported LoopMode %d)\n", int(mode));
        return 0;
    }
    const uint32_t savedSpeed = HxDgParaGet("LinkSpeed");
    Run r{ctx, int(port), HxDgWolRegs(ctx, int(port)), ctx->ChipId == 0xB0 && ctx->ChipRev == 0};
    const int result = wolRun(r, mode, savedSpeed);
    // wolRun leaves by many returns after changing this parameter, so it is restored here, on
    // success and error alike.
    HxDgParaSet("LinkSpeed", savedSpeed);
    return report(ctx, result);
}

namespace {

// The constructor of the static object registers the test during static initialization, before
// main; the two integers passed to a test body are not used.
struct Install {
    Install() { HxDgInstallTestBody(HXDG_BODY_WOL, [](HxDgAdapterContext* c, int, int) { return HxDgWolTest(c); }); }
} g_install;

}  // namespace
