// The levels of chip initialisation: what level 1 writes and in which order,
// its read-back check of "IRQ mod init value" (and the process exit that a
// failing I/O initialisation takes), the level order, and what level 2 sets.
#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "chipwindow.h"
#include "engine/frame/hxdgexit.h"
#include "engine/hardware/hxdginit.h"
#include "engine/hardware/hxgeinit.h"

namespace {

using inittest::ChipBoard;
using inittest::ChipTest;

// The ninth value is the bus status word, with the same bits that ident_test.cpp expects from its
// 64-bit, 66 MHz PCI adapter.
const ChipBoard kB3Rev2Pci = {0xB3, 0x20, 0x20, 0, 0x03, 'T', 'J', 0, (1u << 26) | (1u << 31) | (1u << 27), 1};
const ChipBoard kXmac = {0x0A, 0x00, 3, 0, 0, 'S', 'C', 0x300, 0, 0};
const ChipBoard kB0 = {0xB0, 0x01, 0, 0, 0, 'T', 'J', 0, 0, 0};
const ChipBoard kB6Pcie = {0xB6, 0x10, 0x20, 0, 0x03, 'T', 'J', 0, 0, 0};

struct Write {
    uint32_t offset;
    unsigned width;
    uint32_t value;
};

// Drops the reads and keeps the order of the writes, so the expected lists need not follow how
// often a register is read in between.
std::vector<Write> writesOf(const std::vector<enginetest::Access>& log) {
    std::vector<Write> w;
    for (const enginetest::Access& a : log)
        if (a.write) w.push_back({a.offset, a.width, a.value});
    return w;
}

// The sizes are asserted first because the loop indexes both lists. A failed assertion leaves only
// this helper; the calling test goes on.
void expectWrites(const std::vector<enginetest::Access>& log, const std::vector<Write>& expected) {
    const std::vector<Write> got = writesOf(log);
    ASSERT_EQ(got.size(), expected.size());
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].offset, expected[i].offset) << "write " << i;
        EXPECT_EQ(got[i].width, expected[i].width) << "write " << i;
        EXPECT_EQ(got[i].value, expected[i].value) << "write " << i;
    }
}

class InitLevels : public ChipTest {};

// Second-generation chip 0xB3 revision 2 on a two-port 64-bit PCI board:
// reset strobes, PCI error bits cleared through the mirror with the write
// enable on, cache line size, power control, the chip's own word 0x40 with
// bits 28 and 29, both links reset, write enable off, the TWSI interrupt per
// port, then the IRQ moderation pattern and its clearing.
TEST_F(InitLevels, Level1WritesInTheChipsOrder) {
    mapBoard(kB3Rev2Pci);
    // The status register is cleared by writing ones. With 0x10 planted here, the expected write
    // to 0x1C06 is 0xF110: the error bits 0xF100 together with the bit that was found.
    chip.bytes[0x1C06] = 0x10;  // a status bit that is not an error bit stays
    ASSERT_EQ(HxGeInit(ctx, ctx, 1), 0);
    expectWrites(chip.log, {
                               {0x0004, 1, 2},          {0x0004, 1, 1},       {0x0004, 1, 2},
                               {0x0158, 1, 2},          {0x1C06, 2, 0xF110},  {0x0004, 1, 8},
                               {0x1C0C, 1, 2},          {0x0007, 1, 0xA6},    {0x0120, 4, 1},
                               {0x011D, 1, 0x77},       {0x1C40, 4, 0x30000000},
                               {0x0F10, 1, 1},          {0x0F10, 1, 2},       {0x0F90, 1, 1},
                               {0x0F90, 1, 2},          {0x0158, 1, 1},       {0x0168, 4, 1},
                               {0x0168, 4, 1},          {0x0140, 4, 0x11335577}, {0x0140, 4, 0},
                           });
}

TEST_F(InitLevels, AsfFirmwareRunningKeepsTheResetStrobesAndLinksAlone) {
    ChipBoard b = kB6Pcie;
    // Bit 13 of the status word tells level 1 that the ASF firmware runs. The remaining steps
    // still happen, but nothing that would reset the chip or the links under the firmware.
    b.ctrlStat = 1u << 13;
    mapBoard(b);
    ASSERT_EQ(HxGeInit(ctx, ctx, 1), 0);
    EXPECT_EQ(ctx->AsfEnabled, 1);
    EXPECT_EQ(chip.writes(0x0F10), 0);
    EXPECT_EQ(chip.writes(0x0F90), 0);
    std::vector<uint32_t> ctrl;
    for (const Write& w : writesOf(chip.log))
        if (w.offset == 0x0004) ctrl.push_back(w.value);
    // The full sequence for register 0x0004 in the test above is 2, 1, 2, 8. Here the middle pair,
    // the reset strobe, is gone.
    EXPECT_EQ(ctrl, (std::vector<uint32_t>{2, 8}));
    // PCI Express: the error status of the extended space is cleared.
    EXPECT_EQ(chip.lastWrite(0x1D04, 4), 0xFFFFFFFF);
}

TEST_F(InitLevels, ChipWithoutRegister123LeavesTheFlagOffAndTheIrqBitOfTheHwErrorOff) {
    mapBoard(kB0);
    chip.fix(0x123, 0);  // reads 0 whatever is written: no such register
    // Both the interrupt (bit 31 at 0x08) and its hardware error source (bit 12 at 0x10) are
    // pending before level 1 starts. Level 1 must then take bit 31 out of IrqMask; the expected
    // 0x3FFFFFFF lacks bit 30 too.
    uint32_t irq = 1u << 31, hwe = 1u << 12;
    std::memcpy(chip.bytes + 0x08, &irq, 4);
    std::memcpy(chip.bytes + 0x10, &hwe, 4);
    ASSERT_EQ(HxGeInit(ctx, ctx, 1), 0);
    EXPECT_EQ(ctx->Reg123Present, 0);
    // The window returns -1 for a register that was not written, which is why values are compared
    // as signed 64-bit numbers elsewhere in these tests.
    EXPECT_EQ(chip.lastWrite(0x0120, 4), -1) << "nothing to restore";
    EXPECT_EQ(ctx->IrqMask, 0x3FFFFFFFu);
    EXPECT_EQ(ctx->WolRegOffset, 0x20u);
}

TEST_F(InitLevels, AuxiliaryPowerAndLedSetUpFromStatusAndEpromBytes) {
    struct Case {
        const char* what;
        ChipBoard board;
        uint16_t pmCaps;  // configuration 0x4A
        uint8_t vaux;
        uint16_t ledFlags;
    };
    // Auxiliary power needs two things: the status bit of the chip's generation (10 for older
    // chips, 16 for the second) and bit 15 of the power management capabilities, PME from D3cold.
    // 0x7E02 lacks bit 15, so the second row gives 0. For the LEDs, second-generation chips start
    // from flag 1, and EPROM byte 0x04 adds 8, giving 9.
    const Case cases[] = {
        {"older chip: status bit 10 and PME from D3cold", {0xB2, 0x01, 0, 4, 0, 'T', 'J', 1u << 10, 0, 0}, 0x8000, 1, 0},
        {"older chip: no PME from D3cold", {0xB2, 0x01, 0, 4, 0, 'T', 'J', 1u << 10, 0, 0}, 0x7E02, 0, 0},
        {"older chip: second generation's bit does not count", {0xB2, 0x01, 0, 4, 0, 'T', 'J', 1u << 16, 0, 0}, 0xFE02, 0, 0},
        {"second generation: status bit 16", {0xB4, 0x00, 0, 0, 0x00, 'T', 'J', 1u << 16, 0, 0}, 0xFE02, 1, 1},
        {"second generation: LED mode 1 in EPROM byte 2", {0xB4, 0x00, 0, 0, 0x04, 'T', 'J', 0, 0, 0}, 0xFE02, 0, 9},
        {"second generation: other LED mode", {0xB4, 0x00, 0, 0, 0x08, 'T', 'J', 0, 0, 0}, 0xFE02, 0, 1},
    };
    for (const Case& c : cases) {
        remapBoard(c.board);
        // The configuration space is mirrored in the registers at 0x1C00 from chip 0xB3 on and at
        // 0x0380 before it, so the capabilities word is planted at 0x1C4A or 0x03CA. This has to
        // follow remapBoard(), which sets up the window for the row.
        const uint32_t mirror = c.board.chip >= 0xB3 ? 0x1C00 : 0x0380;
        std::memcpy(chip.bytes + mirror + 0x4A, &c.pmCaps, 2);
        // The rows share one context, so level 0 runs first to clear the LED flags of the row
        // before.
        ASSERT_EQ(HxGeInit(ctx, ctx, 0), 0);
        ASSERT_EQ(HxGeInit(ctx, ctx, 1), 0) << c.what;
        EXPECT_EQ(ctx->VauxPresent, c.vaux) << c.what;
        EXPECT_EQ(ctx->PhyLedFlags, c.ledFlags) << c.what;
    }
}

TEST_F(InitLevels, OverrideSetsChangeTheChipFlags) {
    mapBoard(kB3Rev2Pci);
    // The sets are merged into the flags that level 1 works out for the chip. In word 1 the result
    // 0x1000C001 has bit 0 from the set mask and lacks bit 10, 0x400, from the clear mask.
    ctx->ChipFlagsSet[1] = 0x1;
    ctx->ChipFlagsClear[1] = 0x400;
    ctx->ChipFlagsSet[3] = 0x8;
    ASSERT_EQ(HxGeInit(ctx, ctx, 1), 0);
    EXPECT_EQ(ctx->ChipFlags[1], 0x1000C001u);
    EXPECT_EQ(ctx->ChipFlags[3], 0x8u);
    // Level 0 wipes the overrides along with the flags. A caller must therefore fill them in after
    // level 0 and before level 1, or they have no effect.
    HxGeInit(ctx, ctx, 0);
    EXPECT_EQ(ctx->ChipFlagsSet[1], 0u);
    EXPECT_EQ(ctx->ChipFlags[1], 0u);
}

TEST_F(InitLevels, Level0SetsPortDefaultsWithoutTouchingTheChip) {
    mapBoard(kB0);
    // Port and context are first given values that differ from the defaults, so the checks below
    // prove that level 0 writes them.
    ctx->Port[1].PortState = 3;
    ctx->Port[1].LinkUp = 1;
    ctx->PhyLedFlags = 0x55;
    ctx->InitLevel = 2;
    ASSERT_EQ(HxGeInit(ctx, ctx, 0), 0);
    EXPECT_TRUE(chip.log.empty());
    EXPECT_EQ(ctx->InitLevel, 0u);
    EXPECT_EQ(ctx->PhyLedFlags, 0);
    const HxGePort& p = ctx->Port[1];
    EXPECT_EQ(p.PortState, 0);
    EXPECT_EQ(p.LinkUp, 0);
    EXPECT_EQ(p.PortUsage, 1);
    // The queue bases are offsets added to each register block. Port 1's receive unit, for
    // instance, has its control word at 0x0400 + 0x080 + 0x34 = 0x04B4, where port 0 uses 0x0434.
    EXPECT_EQ(p.RxQBase, 0x080u);
    EXPECT_EQ(p.XsQBase, 0x300u);
    EXPECT_EQ(p.XaQBase, 0x380u);
    EXPECT_EQ(p.LinkModeCfg, 4);
    EXPECT_EQ(p.SpeedCapMask, 8);
    EXPECT_EQ(p.FlowModeCfg, 4);
    EXPECT_EQ(p.PMacJamIpgData, 28);
    EXPECT_EQ(p.PMacIpgData, 30);
}

TEST_F(InitLevels, IrqModerationReadBackFailureGives2AndLeavesTheLevel) {
    mapBoard(kB0);
    // All four bytes of the register are pinned to 0, so the pattern 0x11335577 written by level 1
    // cannot be read back.
    for (uint32_t i = 0; i < 4; ++i) chip.fix(0x140 + i, 0);
    ASSERT_EQ(HxGeInit(ctx, ctx, 0), 0);
    EXPECT_EQ(HxGeInit(ctx, ctx, 1), HXGE_INIT_IRQMOD_FAILED);
    EXPECT_EQ(ctx->InitLevel, 0u);
    EXPECT_EQ(chip.lastWrite(0x0140, 4), 0) << "the register is written back to 0";
}

TEST_F(InitLevels, LevelOrderIsEnforced) {
    mapBoard(kB0);
    // Level 2 is accepted only while InitLevel is exactly 1. It is refused here before level 1 has
    // run and again below, once InitLevel has become 2.
    EXPECT_EQ(HxGeInit(ctx, ctx, 2), HXGE_INIT_NOT_LEVEL1);
    ASSERT_EQ(HxGeInit(ctx, ctx, 1), 0);
    EXPECT_EQ(HxGeInit(ctx, ctx, 2), 0);
    EXPECT_EQ(ctx->InitLevel, 2u);
    EXPECT_EQ(HxGeInit(ctx, ctx, 2), HXGE_INIT_NOT_LEVEL1) << "a second level 2 needs a new level 1";
    testing::internal::CaptureStdout();
    EXPECT_EQ(HxGeInit(ctx, ctx, 3), HXGE_INIT_BAD_LEVEL);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "HxGeInit() called with illegal init Level");
    // An illegal level leaves the recorded level as it was.
    EXPECT_EQ(ctx->InitLevel, 2u);
}

TEST_F(InitLevels, Level2OnXmacSetsTimersAndArbitersInOrder) {
    mapBoard(kXmac);
    ASSERT_EQ(HxGeInit(ctx, ctx, 0), 0);
    ASSERT_EQ(HxGeInit(ctx, ctx, 1), 0);
    // Drops what levels 0 and 1 logged, so that the list starts with level 2's first write.
    chip.clearLog();
    ASSERT_EQ(HxGeInit(ctx, ctx, 2), 0);
    // The order matters in this list, and 0x01F0 appears twice: it gets 2 before the four 0xFFFF
    // values go to 0x01D0 to 0x01DC, and 0x0280 after them.
    std::vector<Write> expected = {
        {0x0E00, 4, 13281250}, {0x0E08, 1, 2},      {0x0170, 4, 26562500}, {0x0178, 1, 2},
        {0x01B8, 2, 2},        {0x01B0, 1, 0x48},   {0x01B1, 1, 0x48},     {0x01B2, 1, 0x48},
        {0x01B3, 1, 0x48},     {0x01C0, 1, 0},      {0x01C1, 1, 0},        {0x01C2, 1, 0},
        {0x01C3, 1, 0},        {0x01F0, 2, 2},      {0x01D0, 2, 0xFFFF},   {0x01D4, 2, 0xFFFF},
        {0x01D8, 2, 0xFFFF},   {0x01DC, 2, 0xFFFF}, {0x01F0, 2, 0x0280},   {0x0210, 1, 2},
        {0x0290, 1, 2},        {0x01A0, 1, 2},
    };
    // The last writes are twelve single bytes from 0x0190 to 0x019B, which makes 34 writes with
    // the 22 above.
    for (uint32_t r = 0; r < 12; ++r) expected.push_back({0x0190 + r, 1, 0x24});
    expectWrites(chip.log, expected);
}

TEST_F(InitLevels, Level2OnPcieSetsReadRequestSizeAndHwErrorMask) {
    mapBoard(kB6Pcie);
    ASSERT_EQ(HxGeInit(ctx, ctx, 1), 0);
    // The field is bits 12 to 14. Level 2 changes it from 7 to 4, which PCI Express defines as 128
    // << 4 = 2048 bytes, and 0x7C5F becomes 0x4C5F.
    const uint16_t devCtrl = 0x7C5F;  // read request size field 7, other bits kept
    std::memcpy(chip.bytes + 0x1CE8, &devCtrl, 2);
    // One more than the 24-bit timer can hold. Level 2 prints a message, uses 0xFFFFFF and still
    // succeeds.
    ctx->GIPollTimerVal = 0x1000000;
    chip.clearLog();
    testing::internal::CaptureStdout();
    ASSERT_EQ(HxGeInit(ctx, ctx, 2), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Illegal value specified for GIPollTimerVal");
    EXPECT_EQ(chip.lastWrite(0x0E00, 4), 0xFFFFFF);
    EXPECT_EQ(chip.lastWrite(0x1CE8, 2), 0x4C5F);
    EXPECT_EQ(chip.lastWrite(0x0014, 4), 0x2E003F3F);
    EXPECT_EQ(chip.writes(0x01A0), 1);
    EXPECT_EQ(chip.writes(0x01E0), 1) << "one RAM interface per port";
}

// A failing basic initialisation ends the process with its message.
TEST_F(InitLevels, InitIoWithAFailingReadBackEndsTheProcess) {
    // In this style the child process starts the test binary again and runs this test from the
    // top, so it sets up its own window before HxDgInitIo() ends it. The 2 in the message is level
    // 1's result for the failed read-back.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    mapBoard(kB0);
    for (uint32_t i = 0; i < 4; ++i) chip.fix(0x140 + i, 0);
    EXPECT_EXIT(HxDgInitIo(ctx), ::testing::ExitedWithCode(1), "Error in Init I/O \\(2\\)");
}

// -1 means that the hook was not called, since no exit code in these tests has that value.
int g_exitCode = -1;
void recordExit(int code) { g_exitCode = code; }

TEST_F(InitLevels, InitIoResetsPortsRamAndTheTestCounters) {
    mapBoard(kB3Rev2Pci);
    g_exitCode = -1;
    // With the hook in place, a failing initialisation would be recorded as an exit code and could
    // be checked.
    HxDgSetExitHook(recordExit);
    // Static, because the hooks are plain function pointers and cannot capture a local list.
    static std::vector<std::string> steps;
    steps.clear();
    g_HxGeLayerHooks.MacHardRst = [](HxDgAdapterContext*, HxDgAdapterContext*, int p) {
        steps.push_back("hard" + std::to_string(p));
    };
    g_HxGeLayerHooks.MacClearRst = [](HxDgAdapterContext*, HxDgAdapterContext*, int p) {
        steps.push_back("clear" + std::to_string(p));
    };
    g_HxGeLayerHooks.DescPoolReset = [](HxDgAdapterContext*) { steps.push_back("pool"); };
    g_HxGeLayerHooks.LinkMonitorStop = [](HxDgAdapterContext*, int p) { steps.push_back("lem" + std::to_string(p)); };
    // These fields hold leftovers from an imagined earlier run; the checks at the end show that
    // HxDgInitIo() clears each of them.
    ctx->TestErrors = 7;
    ctx->TestFlag = 1;
    ctx->Queues[1].LpAbility = 0x1234;
    ctx->DgXmWkType = 3;
    ctx->IsrcSeen = 0x80000000;
    HxDgInitIo(ctx);
    EXPECT_EQ(g_exitCode, -1);
    // Each MAC is reset and released before the next one, the descriptor pool is reset once for
    // the adapter, and the link monitors are stopped last.
    EXPECT_EQ(steps, (std::vector<std::string>{"hard0", "clear0", "hard1", "clear1", "pool", "lem0", "lem1"}));
    EXPECT_EQ(ctx->InitLevel, 1u);
    EXPECT_EQ(chip.lastWrite(0x0005, 1), 2) << "control register on for I/O";
    EXPECT_EQ(ctx->TestErrors, 0u);
    EXPECT_EQ(ctx->TestFlag, 0);
    EXPECT_EQ(ctx->StatCheckPending[0], 1);
    EXPECT_EQ(ctx->StatCheckPending[1], 1);
    EXPECT_EQ(ctx->Queues[1].LpAbility, 0);
    EXPECT_EQ(ctx->DgXmWkType, 0u);
    EXPECT_EQ(ctx->IsrcSeen, 0u) << "the interrupt polling starts afresh";
}

TEST_F(InitLevels, InitIoOnAnOlderChipUsesTheLedRegisterAsControl) {
    mapBoard(kB0);
    HxDgInitIo(ctx);
    // A chip before the second generation gets the value 2 at 0x0006, and 0x0005, used by the 0xB3
    // above, must not be written at all.
    EXPECT_EQ(chip.lastWrite(0x0006, 1), 2);
    EXPECT_EQ(chip.lastWrite(0x0005, 1), -1);
}

}  // namespace
