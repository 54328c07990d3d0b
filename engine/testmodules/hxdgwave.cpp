// Module hxdgwave: tests 1401-1408, the 1000BASE-T transmitter test modes.
// The copper PHY of one port is put into a test mode (PHY register 9 bits
// 13-15) so that its signal can be measured, and held there until the user
// cancels the test. Then every port's PHY gets back the control and
// 1000BASE-T control words it had, so the adapter leaves the test in normal
// mode rather than sending a test waveform until the next initialisation.
#include <algorithm>
#include <cstdint>

#include "engine/frame/hxdgctx.h"
#include "engine/frame/hxdgos.h"
#include "engine/frame/hxdgpara.h"
#include "engine/frame/hxdgtests.h"
#include "engine/hardware/hxdginit.h"
#include "engine/hardware/hxxmac2.h"

namespace {

const char* const kHxDgWaveModeNames[] = {
    "(0) Test stopped",
    "(1) Transmit Waveform Test",
    "(2) Master Transmit Jitter Test",
    "(3) Slave Transmit Jitter Test",
    "(4) Transmitter Destortion Test",
};
constexpr uint32_t kModeCount = sizeof kHxDgWaveModeNames / sizeof kHxDgWaveModeNames[0];

constexpr int kPhyControl = 0x00, kPhy1000Control = 0x09;
constexpr int kGmPhySpecific = 0x10, kGmExtAddress = 0x1D, kGmExtData = 0x1E;
constexpr uint16_t kReset = 0x8000, kAnEnable = 0x1000;
constexpr uint16_t kMdiCrossover = 0x0060;  // GM PHY register 0x10 bits 5-6
constexpr uint16_t kManualRole = 0x1000, kMaster = 0x0800;
constexpr unsigned kModeShift = 13;
constexpr uint16_t kModeBits = 0x7u << kModeShift;
constexpr uint32_t kWaitStepMs = 100;
constexpr int kMaxPorts = 2;

// The mode field of register 9 as an index into the name table: three bits
// give 0-7, the table names 0-4.
const char* modeName(uint16_t reg9) {
    uint32_t m = (reg9 & kModeBits) >> kModeShift;
    return m < kModeCount ? kHxDgWaveModeNames[m] : "(?) Unknown test mode";
}

int phyRead(HxDgAdapterContext* ctx, int port, int reg, uint16_t* v) { return HxMacPhyRead(ctx, ctx, port, reg, v); }
int phyWrite(HxDgAdapterContext* ctx, int port, int reg, uint16_t v) { return HxMacPhyWrite(ctx, ctx, port, reg, v); }

int waveformTest(HxDgAdapterContext* ctx) {
    if (!ctx->IsCopper) return 0;
    const uint32_t port = std::min<uint32_t>(HxDgParaGet("WavePort"), 1);
    // The mode is a three-bit field with five named values.
    const uint32_t mode = std::min<uint32_t>(HxDgParaGet("SubTest"), kModeCount - 1);
    HxDgPrint(ctx, "Waveform test %c started on port %c\n", char('0' + mode), char('A' + port));
    HxDgProgress(ctx, 100);
    HxDgInitIo(ctx);

    const int ports = int(std::min<uint32_t>(ctx->NumPorts, kMaxPorts));
    uint16_t savedCtrl[kMaxPorts] = {}, saved1000[kMaxPorts] = {}, ctrl[kMaxPorts] = {};
    for (int p = 0; p < ports; ++p) {
        phyRead(ctx, p, kPhyControl, &savedCtrl[p]);
        phyRead(ctx, p, kPhy1000Control, &saved1000[p]);
        ctrl[p] = uint16_t(savedCtrl[p] & ~kAnEnable);
        phyWrite(ctx, p, kPhyControl, ctrl[p]);
        if (ctx->IsGmac) {
            uint16_t specific = 0;
            HxGmPhyRead(ctx, ctx, p, kGmPhySpecific, &specific);
            HxGmPhyWrite(ctx, ctx, p, kGmPhySpecific, uint16_t(specific & ~kMdiCrossover));
            phyWrite(ctx, p, kPhyControl, uint16_t(ctrl[p] | kReset));
        }
    }

    if (int(port) < ports) {
        const int p = int(port);
        HxDgPrint(ctx, "Port %c selected\n", char('A' + port));
        uint16_t reg9 = 0;
        phyRead(ctx, p, kPhy1000Control, &reg9);
        HxDgPrint(ctx, "Current test mode is %s\n", modeName(reg9));
        if (ctx->ChipId == 0xB6 && (mode == 2 || mode == 3)) {
            HxGmPhyWrite(ctx, ctx, p, kGmExtAddress, 0x1D);
            HxGmPhyWrite(ctx, ctx, p, kGmExtData, 0xC0);
            reg9 = uint16_t((reg9 | kManualRole) & ~kMaster);
            if (mode == 2) reg9 |= kMaster;
            phyWrite(ctx, p, kPhy1000Control, reg9);
            phyWrite(ctx, p, kPhyControl, uint16_t(ctrl[p] | kReset));
        }
        reg9 = uint16_t((reg9 & ~kModeBits) | mode << kModeShift);
        phyWrite(ctx, p, kPhy1000Control, reg9);
        HxDgPrint(ctx, "%s selected\n", kHxDgWaveModeNames[mode]);
    } else {
        HxDgPrint(ctx, "Port %c not present\n", char('A' + port));
    }

    // The measurement runs until the user stops it; the wait sleeps on the
    // engine clock and touches nothing.
    while (!g_HxDg.CancelFlag.load()) HxDgOsSleep(kWaitStepMs);

    for (int p = 0; p < ports; ++p) {
        phyWrite(ctx, p, kPhy1000Control, uint16_t(saved1000[p] & ~kModeBits));
        phyWrite(ctx, p, kPhyControl, uint16_t(savedCtrl[p] | kReset));
    }
    return 0;
}

int body(HxDgAdapterContext* ctx, int, int) { return waveformTest(ctx); }

struct Install {
    Install() { HxDgInstallTestBody(HXDG_BODY_WAVEFORM, body); }
} g_install;

}  // namespace
