// Power-management capability test (705 power states, 706 power data; 0
// both): D1 and D2 (ignored on XMAC boards), D3 with the register window
// out of reach, the configuration after D3 -> D0, and the power figures of
// the data register.
#include "engine/frame/hxdgctx.h"
#include "engine/frame/hxdgos.h"
#include "engine/frame/hxdgpara.h"
#include "engine/hardware/hxdginit.h"
#include "engine/hardware/hxgeregs.h"
#include "engine/testmodules/hxdgspcl.h"

namespace {

constexpr uint32_t kCfgCommand = 0x04, kCfgCacheLine = 0x0C, kCfgLatency = 0x0D, kCfgBar1 = 0x10;
constexpr uint32_t kCfgPmCsr = 0x4C, kCfgPmData = 0x4F;
constexpr uint16_t kPmState = 0x0003, kPmPmeEnable = 0x0100;
constexpr uint32_t kSavedDwords = 17;    // 0x00-0x40 are read, 0x00-0x3C written back
constexpr uint32_t kRestoredDwords = 16;
constexpr uint16_t kRamIfReadable = 0x0002;
constexpr uint16_t kKeptCommandBits = 0x0547;
constexpr uint8_t kPciXLatency = 0x40;
constexpr uint32_t kMacBytes = 6;


// Chips with "no soft reset" keep their configuration over D3hot -> D0.
bool keepsSetup(const HxDgAdapterContext* ctx) {
    // This picks between opposite expectations in checkConfigAfterD3: ChipId 0xB6 at ChipRev 2
    // must keep its set-up, at ChipRev 1 it must lose it.
    return (ctx->ChipId == 0xB6 && ctx->ChipRev > 1) || (ctx->ChipId == 0xB3 && ctx->ChipRev > 0);
}

// The current tick may be nearly over when start is read, so waiting 2 ticks guarantees only a
// little more than one.
void waitTicks(HxDgAdapterContext* ctx, uint32_t ticks) {
    const uint32_t start = HxDgOsTicks(ctx);
    while (HxDgOsTicks(ctx) - start < ticks) HxDgOsSleep(1);
}

// The configuration after the return to D0; 0, 593 or 594.
int checkConfigAfterD3(HxDgAdapterContext* ctx) {
    if (ctx->AdvancedPrint) HxDgPrint(ctx, "Check PCI CFG registers\n");
    const uint16_t cmd = HxDgOsCfg16(ctx, kCfgCommand);
    const uint8_t cls = HxDgOsCfg8(ctx, kCfgCacheLine);
    const uint32_t bar1 = HxDgOsCfg32(ctx, kCfgBar1);
    // In a PCI base address register, 4 in the low three bits marks a 64-bit memory window. It
    // fills 0x10 and 0x14, so the second window's register is then at 0x18.
    const bool bar1Is64 = (bar1 & 0x7) == 0x4;
    const uint32_t bar2 = HxDgOsCfg32(ctx, bar1Is64 ? 0x18 : 0x14);
    const uint8_t lat = HxDgOsCfg8(ctx, kCfgLatency);
    if (ctx->AdvancedPrint)
        HxDgPrint(ctx, "\nPCICmd=%04x, BAR1=%08lx, BAR2=%08lx, CLS=%02x, Lat=%02x\n", unsigned(cmd),
                  static_cast<unsigned long>(bar1), static_cast<unsigned long>(bar2), unsigned(cls), unsigned(lat));
    int error = 0;
    // One surviving bit of the command mask is enough here. A bar2 of 1 is an I/O window whose
    // address is gone; the latency is not judged.
    if (keepsSetup(ctx)) {
        // A chip that keeps its set-up still has its enables on.
        if ((cmd & kKeptCommandBits) == 0 || (bar1 & ~0xFu) == 0 || bar2 == 1 || cls == 0) error = 594;
    } else {
        // Reset leaves the second window at 1, the bare I/O marker. BAR1's low four bits are
        // masked out because they give its type, not its address.
        const uint8_t resetLat = ctx->IsT2 && ctx->BusType == 2 ? kPciXLatency : 0;
        if (cmd != 0 || (bar1 & ~0xFu) != 0 || bar2 != 1 || cls != 0 || lat != resetLat) error = 593;
    }
    if (error) {
        HxDgPrint(ctx, "\tPCICmd=0x%04x, CLSize=0x%02x, Lat.Timer=0x%02x\n", unsigned(cmd), unsigned(cls),
                  unsigned(lat));
        HxDgPrint(ctx, "\tBaseAddr1=0x%08lx, BaseAddr2=0x%08lx\n", static_cast<unsigned long>(bar1),
                  static_cast<unsigned long>(bar2));
    }
    return error;
}

// D3 and back; the configuration is saved before and written back after on
// every way out, so that a failure never leaves the adapter asleep or
// without its set-up.
int powerStates(HxDgAdapterContext* ctx) {
    HxDgPrint(ctx, "Power Management Capability test ... \n");
    HxDgInitIo(ctx);
    uint16_t csr = HxDgOsCfg16(ctx, kCfgPmCsr);
    if (csr & kPmState) {
        HxDgPrint(ctx, "PM_CTL_ST=0x%04x\n", unsigned(csr & kPmState));
        return 590;
    }
    if (ctx->AdvancedPrint) HxDgPrint(ctx, "Write D3 state\n");
    // D2 follows D1 without a return to D0 between them. The words written are 0x0101 and 0x0102;
    // a board that is not XMAC must read back both state and PME enable, an XMAC board must still
    // show state 0.
    for (uint16_t s = 1; s <= 2; ++s) {
        HxDgOsCfgWriteU16(ctx, kCfgPmCsr, uint16_t(s | kPmPmeEnable));
        csr = HxDgOsCfg16(ctx, kCfgPmCsr);
        if (ctx->IsXmac && (csr & kPmState) != 0) {
            HxDgPrint(ctx, "Power State D%c is not ignored, PM_CTL_ST=0x%04x\n", char('0' + s), unsigned(csr & kPmState));
            HxDgOsCfgWriteU16(ctx, kCfgPmCsr, 0);
            return 599;
        }
        if (!ctx->IsXmac && (csr & (kPmState | kPmPmeEnable)) != (s | kPmPmeEnable)) {
            HxDgPrint(ctx, "Power State D%c is not set, PM_CTL_ST=0x%04x\n", char('0' + s),
                      unsigned(csr & (kPmState | kPmPmeEnable)));
            HxDgOsCfgWriteU16(ctx, kCfgPmCsr, 0);
            return 598;
        }
    }
    HxDgPrint(ctx, "test D3 state ... ");
    if (ctx->AdvancedPrint) HxDgPrint(ctx, "Read CFG Space\n");
    // Saved here, not in the shared test pattern, which other tests go on using.
    uint32_t saved[kSavedDwords];
    // A board that accepted D2 is still in it here, and its configuration space stays readable.
    // The copy stops at 0x40, below the power register at 0x4C, so the write-back cannot bring
    // back an old power state.
    for (uint32_t i = 0; i < kSavedDwords; ++i) {
        saved[i] = HxDgOsCfg32(ctx, 4 * i);
        if (ctx->AdvancedPrint) HxDgPrint(ctx, "%02x : %08lx\n", unsigned(4 * i), static_cast<unsigned long>(saved[i]));
    }
    int error = 0;
    HxDgOsCfgWriteU16(ctx, kCfgPmCsr, 3);
    csr = HxDgOsCfg16(ctx, kCfgPmCsr);
    // From here on errors are noted, not returned, so that the return to D0 and the write-back run
    // in every case.
    if ((csr & kPmState) != 3) {
        HxDgPrint(ctx, "PM_CTL_ST=0x%04x\n", unsigned(csr));
        error = 597;
    } else {
        if (ctx->AdvancedPrint) HxDgPrint(ctx, "Read RAM Interface control reg\n");
        const uint16_t ramIf = HxRd16(ctx, hxge::kRamIfCtrl);
        // An unanswered read commonly comes back as all ones. So 0xFFFF passes although it has the
        // readable bit set, while 0x0002 means the window still answers and gives 596.
        if ((ramIf & kRamIfReadable) && ramIf != 0xFFFF) error = 596;
    }
    if (ctx->AdvancedPrint) HxDgPrint(ctx, "Return to D0 state\n");
    HxDgOsCfgWriteU16(ctx, kCfgPmCsr, 0);
    if (ctx->AdvancedPrint)
        HxDgPrint(ctx, ctx->IsT2 ? "Check for D0 state ... wait 2 ticks to sure config loader done\n"
                                 : "Check for D0 state ... wait 2 ticks to avoid bus read timeout\n");
    waitTicks(ctx, 2);
    csr = HxDgOsCfg16(ctx, kCfgPmCsr);
    if (!error && (csr & kPmState)) {
        HxDgPrint(ctx, "PM_CTL_ST=0x%04x\n", unsigned(csr));
        error = 595;
    }
    // This must come before the write-back, which would cover the values being judged. An earlier
    // error skips it, because the first error is the one reported.
    if (!error) error = checkConfigAfterD3(ctx);
    if (ctx->AdvancedPrint) HxDgPrint(ctx, "Restore PCI CFG registers\n");
    for (uint32_t i = 0; i < kRestoredDwords; ++i) {
        if (ctx->AdvancedPrint) HxDgPrint(ctx, "%02x : %08lx\n", unsigned(4 * i), static_cast<unsigned long>(saved[i]));
        HxDgOsCfgWriteU32(ctx, 4 * i, saved[i]);
    }
    if (ctx->AdvancedPrint) HxDgPrint(ctx, "ReInit Hardware\n");
    // The MAC address is read through the register window, which a chip that lost its set-up has
    // again only after the write-back above.
    HxDgInitIo(ctx);
    if (ctx->AdvancedPrint) HxDgPrint(ctx, "Check MAC address\n");
    uint8_t mac[kMacBytes];
    bool same = true;
    // All six bytes are read even after a mismatch, since the message prints the whole address.
    // The mismatch becomes 592 only if no error came first.
    for (uint32_t i = 0; i < kMacBytes; ++i) {
        mac[i] = HxRd8(ctx, hxge::kMacAddr + i);
        same = same && mac[i] == ctx->MacAddress[i];
    }
    if (!same) {
        HxDgPrint(ctx, "MAC Address = ");
        for (uint8_t b : mac) HxDgPrint(ctx, "%02x-", unsigned(b));
        if (!error) error = 592;
    }
    if (!error) HxDgPrint(ctx, " o.k.\n");
    return error;
}

// D1/D2 figures are the copper GMAC boards' (not the first 0xB0 parts').
bool showsD1D2(const HxDgAdapterContext* ctx) {
    // A false answer alone hides nothing: powerData drops a D1 or D2 line only if its scale and
    // data are zero as well.
    if (!ctx->IsGmac || !ctx->IsCopper) return false;
    if (ctx->ChipId == 0xB0 && ctx->ChipRev == 0 && !ctx->NoSensorBus) return false;
    if (ctx->ChipId == 0xB0 && ctx->ChipRev == 1 && ctx->PciRevId == 0x14) return false;
    return true;
}

int powerData(HxDgAdapterContext* ctx) {
    HxDgInitIo(ctx);
    HxDgPrint(ctx, "Power Management Data Values\n");
    HxDgPrint(ctx, "Adapter State\t\tData Scale\t Power\n");
    HxDgPrint(ctx, "-------------------------------------------------");
    int error = 0;
    for (uint32_t select = 0; select < 16; ++select) {
        HxDgProgress(ctx, int(select * 6 + 3));
        // Bits 9-12 select the figure that the data byte shows, so the write must precede both
        // reads; select 5 writes 0x0A00. The state bits are zero, which keeps the adapter in D0.
        HxDgOsCfgWriteU16(ctx, kCfgPmCsr, uint16_t(select << 9));
        const uint32_t data = HxDgOsCfg8(ctx, kCfgPmData);
        const uint32_t scale = (HxDgOsCfg16(ctx, kCfgPmCsr) >> 13) & 0x3;
        if (ctx->AdvancedPrint) HxDgPrint(ctx, "\n%2u: pm_data=0x%04x, pm_scale=0x%04x", select, data, scale);
        // Selects 8-15 must read zero. An error does not end the loop, so the table is printed in
        // full.
        if (select >= 8) {
            if (scale || data) {
                HxDgPrint(ctx, "\nState No. %d (unused)\t%d  (exp. 0)\t%2.1f Watt (exp. 0)", int(select), int(scale),
                          data / 10.0);
                error = 591;
            }
            continue;
        }
        // Selects 0-3 are the power consumed in D0 to D3 and 4-7 the power dissipated, so the
        // remainder is the state: 7 is D3 dissipated.
        const bool d0d3 = select % 4 == 0 || select % 4 == 3;
        if (!d0d3 && !showsD1D2(ctx) && !scale && !data) continue;
        HxDgPrint(ctx, "\nD%d Power %s\t%d  \t\t", int(select % 4), select < 4 ? "consumed" : "dissipated", int(scale));
        HxDgPrint(ctx, "%4.1f Watt", data / 10.0);
        // Scale 1 stands for tenths of a watt, hence the division by 10 above: 25 prints as 2.5
        // Watt. D0 and D3 must have that scale and a nonzero figure.
        if (d0d3 && (scale != 1 || data == 0)) {
            HxDgPrint(ctx, " <=== ERROR");
            error = 591;
        }
    }
    HxDgPrint(ctx, "\n");
    HxDgOsCfgWriteU16(ctx, kCfgPmCsr, 0);
    return error;
}

}  // namespace

int HxDgPmCapTest(HxDgAdapterContext* ctx) {
    const uint32_t subTest = HxDgParaGet("SubTest");
    int result = 0;
    if (subTest == 0 || subTest == 1) result = powerStates(ctx);
    // List-element adapters end after the power states when both parts run.
    const bool dataPart = subTest == 2 || (subTest == 0 && !ctx->IsT2);
    if (!result && dataPart) result = powerData(ctx);
    HxDgProgress(ctx, 100);
    if (!result) HxDgPrint(ctx, " o.k.\n");
    return HxDgSpclReport(ctx, result);
}
