// The loop-mode table, the mode and speed driver of the loopback tests and
// the port chooser.
#include "engine/frame/hxdgctx.h"
#include "engine/hardware/hxdglet2.h"
#include "engine/testmodules/hxdgloop.h"
#include "engine/frame/hxdgpara.h"
#include "engine/frame/hxdgtests.h"
#include "engine/frame/hxdgutil.h"

// Runs the chosen loop modes at the chosen speeds and reports the first failure. HxDgLoopbackTests
// narrows this table to a range of rows, publishes each speed through the LinkSpeed parameter and
// LoopSpeed, and hands each row to HxDgLoopbackPorts. That function decides which ports run alone
// or together and calls the port run that suits the controller. A non-zero result stops the walk,
// and LinkSpeed gets its old value back.
const HxDgLoopModeDesc HxDgLoopModeTable[7] = {
    {1, "ASIC", 1, 1, 0},
    {2, "MAC", 1, 2, 0},
    {3, "PHY", 1, 2, 0},
    {4, "Wrap Plug", 1, 2, 1},
    {5, "Port to Port", 2, 2, 2},
    {6, "Repeater", 1, 2, 3},
    {0, nullptr, 0, 0, 0},
};

namespace {

constexpr uint32_t kModeCount = 6;
constexpr uint32_t kModeAsic = 1, kModeMac = 2, kModePhy = 3, kModePortToPort = 5;
constexpr uint32_t kSpeed1000 = 3;  // LinkSpeed parameter values 1..3: 10, 100, 1000 Mbit/s
// Capability bits are numbered by LinkSpeed value, so 1000 Mbit/s (3) is 0x08; the speed loop
// tests 1u << s the same way.
constexpr uint8_t kCap1000 = 1u << 3;

const char* jumboText(int jumbo) { return jumbo ? "with Jumbo Frames" : ""; }

// Restores LinkSpeed on every way out.
struct LinkSpeedKeeper {
    uint32_t saved = HxDgParaGet("LinkSpeed");
    ~LinkSpeedKeeper() { HxDgParaSet("LinkSpeed", saved); }
};

// The modes and the speeds to run them at, as the place in the speed range.
bool skipSilently(const HxDgAdapterContext* ctx, const HxDgLoopModeDesc& row, uint32_t linkSpeedAsked,
                  uint32_t speed, int jumbo) {
    // Any non-zero LinkSpeed switches the skips off: with LinkSpeed 2, jumbo frames do run at 100
    // Mbit/s.
    if (linkSpeedAsked != 0) return false;
    // The PHY loop runs at 1000 Mbit/s only where the port has it; jumbo
    // frames exist at 1000 Mbit/s only.
    if (row.id == kModePhy && (ctx->Port[0].SpeedCapMask & kCap1000) && speed != kSpeed1000) return true;
    return jumbo && speed != kSpeed1000;
}

// i == numPorts stands for the run on all ports together. LoopPort 3 admits that run alone, while
// values such as 2 admit single and joint runs.
bool portAdmitted(uint32_t loopPort, uint32_t i, uint32_t numPorts) {
    switch (loopPort) {
    case 0:
    case 1:
        return i == loopPort;
    case 3:
        return i == numPorts;
    default:
        return true;
    }
}

// The value exists for its initializer, which registers the loopback body during static
// initialization, before any call from main.
const bool g_installed = [] {
    HxDgInstallTestBody(HXDG_BODY_LOOPBACK, [](HxDgAdapterContext* c, int mode, int jumbo) {
        return HxDgLoopbackTests(c, mode, jumbo);
    });
    return true;
}();

}  // namespace

int HxDgLoopbackTests(HxDgAdapterContext* ctx, int modeId, int jumbo) {
    const uint32_t loopMode = HxDgParaGet("LoopMode");
    uint32_t firstRow = 0, endRow = kModeCount;
    // Ids are one above the row index: LoopMode 4 gives rows 3 up to but not including 4, the wrap
    // plug. A LoopMode above 6 is ignored and modeId decides.
    if (loopMode != 0 && loopMode <= kModeCount) {
        firstRow = loopMode - 1;
        endRow = loopMode;
    } else if (modeId >= 1 && modeId <= int(kModeCount)) {
        firstRow = uint32_t(modeId) - 1;
        endRow = uint32_t(modeId);
    }
    // Must be created before the loop first sets LinkSpeed, since it saves the value it finds.
    LinkSpeedKeeper keeper;
    const uint32_t asked = keeper.saved;
    // LinkSpeed 2 gives the range 2..2; 0 or anything above 3 gives 1..3.
    const uint32_t firstSpeed = asked >= 1 && asked <= 3 ? asked : 1, lastSpeed = asked >= 1 && asked <= 3 ? asked : 3;
    const uint32_t speeds = lastSpeed - firstSpeed + 1;
    HxDgPrint(ctx, "Starting Loopback Tests %s ...\n", jumboText(jumbo));
    for (uint32_t s = firstSpeed; s <= lastSpeed; ++s) {
        if (!(ctx->Port[0].SpeedCapMask & (1u << s))) continue;
        HxDgParaSet("LinkSpeed", s);
        // One above the parameter value, so the printed speed is 10 to the power s: s = 2 stores 3
        // and prints 100.
        ctx->LoopSpeed = s + 1;
        // Integer division gives 33, 66 and 99 for three speeds; the closing call after the loops
        // brings it to 100.
        const int progress = int((100 / speeds) * (s - firstSpeed + 1));
        for (uint32_t r = firstRow; r < endRow && HxDgLoopModeTable[r].name; ++r) {
            const HxDgLoopModeDesc& row = HxDgLoopModeTable[r];
            HxDgProgress(ctx, progress);
            if (skipSilently(ctx, row, asked, s, jumbo)) continue;
            HxDgPrint(ctx, "%s Loopback%s (Speed=%d) ", row.name, jumbo ? " with Jumbo Frames" : "",
                      int(HxDgIntPow(10, ctx->LoopSpeed - 1)));
            if (ctx->AdvancedMode == 0 && (row.id == kModeAsic || row.id == kModeMac)) {
                HxDgPrint(ctx, " skip test for customer mode\n");
                continue;
            }
            if (row.id == kModePhy && ctx->Port[0].PhyType == 0) HxDgPrint(ctx, "(SERDES)");
            const int result = HxDgLoopbackPorts(ctx, &row, jumbo);
            if (result != 0) {
                HxDgPrint(ctx, "Error occured during %s Loopback\n", row.name);
                return result;
            }
            HxDgPrint(ctx, " o.k.\n");
            HxDgProgress(ctx, progress);
        }
    }
    if (loopMode == kModePortToPort && ctx->ExtConnection == 0) return 0;
    HxDgPrint(ctx, "Finishing Loopback Tests %s ... o.k.\n", jumboText(jumbo));
    HxDgProgress(ctx, 100);
    return 0;
}

// A failing run is never covered by a later one that passes: the first
// error stays the result even when the runs go on (StopOnError clear).
int HxDgLoopbackPorts(HxDgAdapterContext* ctx, const HxDgLoopModeDesc* row, int jumbo) {
    const uint32_t loopPort = HxDgParaGet("LoopPort");
    const uint32_t numPorts = ctx->NumPorts < 2 ? ctx->NumPorts : 2;
    int result = 0;
    // One pass more than there are ports: with two ports, i = 0 and 1 are single runs and i = 2 is
    // the joint run.
    for (uint32_t i = 0; i <= numPorts; ++i) {
        const bool all = i == numPorts;
        if (!all && row->minPorts >= 2) continue;
        // The joint run is dropped when the row allows fewer ports than there are, as for ASIC on
        // two ports, or when a single port would just repeat its own run.
        if (all && (numPorts > row->portsTogether || numPorts == 1)) continue;
        if (!portAdmitted(loopPort, i, numPorts)) continue;
        if (ctx->AdvancedPrint) {
            if (all)
                HxDgPrint(ctx, "Running on all ports ");
            else
                HxDgPrint(ctx, "Running on port %c", char('A' + i));
        }
        // Returning here loses no run, because the joint pass is the last one; errors of the
        // single runs are kept in result.
        if (all && jumbo && !ctx->IsT2) {
            if (ctx->AdvancedPrint) HxDgPrint(ctx, "skipped jumbo multiport\n");
            return result;
        }
        const int port = all ? -1 : int(i);
        const int r = ctx->IsT2 ? HxDgT2LoopbackPort(ctx, port, row->id, jumbo)
                                : HxDgLoopbackPort(ctx, port, row->id, jumbo);
        if (r != 0 && ctx->StopOnError) return r;
        if (result == 0) result = r;
    }
    return result;
}

int HxDgAllLoopbackTests(HxDgAdapterContext* ctx) { return HxDgLoopbackTests(ctx, -1, 0); }

int HxDgJumboLoopTest(HxDgAdapterContext* ctx) {
    if (ctx->RamSize <= 4) {
        HxDgPrint(ctx, "Jumbo Frame Tests skipped, not supported\n");
        return 0;
    }
    int mode = 0;
    // The mode chosen here is a default: HxDgLoopbackTests reads LoopMode again, and a value of
    // 1..6 there wins even over the plug or repeater mode.
    if (ctx->ExtConnection == 1)
        mode = 4;
    else if (ctx->ExtConnection == 3)
        mode = 6;
    else
        mode = HxDgParaGet("LoopMode") ? int(HxDgParaGet("LoopMode")) : kModePhy;
    return HxDgLoopbackTests(ctx, mode, 1);
}
