// The chip matrix: for each board (chip id, revision, bus, medium) what level
// 1 identifies, the texts it gives, and where the port initialisation puts
// the queues in the buffer RAM.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "chipwindow.h"
#include "engine/hardware/hxdginit.h"
#include "engine/hardware/hxgeinit.h"

namespace {

using inittest::ChipBoard;
using inittest::ChipTest;

// These bits go into the configuration 0x7C column of the 0xB3 rows. The older chips show their
// bus in Ctrl/Stat instead, where 0x100 goes with a 64-bit bus and 0x200 with 66 MHz. The
// constants are unsigned because bit 31 would not fit a signed int.
constexpr uint32_t kPciBus = 1u << 26;
constexpr uint32_t kPci64 = 1u << 31;
constexpr uint32_t kPci66 = 1u << 27;
constexpr uint32_t kPcix = 1u << 30;

// Sizes in kilobytes. The queues lie in the RAM in the order of these fields: 512, 256 and 256 put
// the start of xa at 768 KB, which is 0xC0000.
struct Queues {
    int32_t rx, xs, xa;
};

// The rows fill this by position, so a field added or moved here means changing every row of the
// table.
struct ChipCase {
    const char* name;
    ChipBoard board;
    // identified
    int result;
    // busType is 1 for PCI, 2 for PCI-X and 4 for PCI Express. The PCI-X row sets neither kPci64
    // nor kPci66, yet expects bus64 to be 1 and bus66 to be 0.
    uint8_t isXmac, isT2, busType, bus64, bus66;
    // chipRev is the high digit of the MAC configuration byte; the low digit appears in chipRevLow
    // on the 0xB6 rows only. ramSize is in kilobytes, ramOffset in bytes. For the chips before
    // 0xB3 the poll timer fits the clock times 156250, held at 0xFFFFFF: 85 gives 13281250, while
    // 125 would give 19531250 and is cut.
    uint32_t numPorts, chipRev, chipRevLow, ramSize, ramOffset, hostClock, pollTimer, flags1;
    int32_t phyType;
    uint16_t phyAddr;
    // The mask agrees with the medium text: 8 on the 1000Base rows, 15 on 10/100/1000BT and 6 on
    // 10/100BT.
    uint8_t speedCap, isCopper;
    const char* pmdText;
    const char* connectorText;
    // queues of both ports, the first port's result and layout
    Queues q[2];
    // 1 is a refused layout: 20 KB is no multiple of 8 on the 0xB1, and 128 + 8 KB exceed the 128
    // KB of the 0xB6. The 0xB3 takes 100 KB, so the multiple is not asked of every chip. -1 stands
    // in the row that level 1 rejects, where it is never compared.
    int initResult;
    // Byte addresses, the ends inclusive: 80 KB from 0 end at 0x13FFF. An empty queue has equal
    // start and end, as 0x1000 in the first 0xB6 row. rxStart1 follows port A's queues where the
    // ports share the RAM, but is 0 again on the two-port 0xB3.
    uint32_t rxEnd0, xaStart0, xaEnd0, rxStart1;
};

// Board bytes: chip, MAC config, EPROM 0 (RAM), EPROM 1 (PHY), EPROM 2,
// PMD, connector, Ctrl/Stat, configuration 0x7C, configuration 0x44.
const ChipCase kChips[] = {
    {"XmacFibreTwoPorts", {0x0A, 0x10, 3, 0, 0, 'S', 'C', 0x300, 0, 0},
     0, 1, 0, 1, 1, 1, 2, 1, 0, 1024, 0x80000, 85, 13281250, 0, 0, 0x000, 8, 0, "1000Base-SX", "Duplex-SC",
     {{256, 0, 256}, {256, 0, 256}}, 0, 0xBFFFF, 0xC0000, 0xFFFFF, 0x100000},
    {"XmacBroadcomCopperOnePort", {0x0A, 0x01, 2, 1, 0, 'T', 'J', 0, 0, 0},
     0, 1, 0, 1, 0, 0, 1, 0, 0, 1024, 0, 85, 13281250, 0, 1, 0x100, 8, 1, "1000Base-T", "UTP",
     {{512, 256, 256}, {0, 0, 0}}, 0, 0x7FFFF, 0xC0000, 0xFFFFF, 0},
    {"XmacUnknownPhyCode", {0x0A, 0x00, 2, 2, 0, 'T', 'J', 0, 0, 0},
     5, 1, 0, 1, 0, 0, 2, 0, 0, 1024, 0, 85, 13281250, 0, 2, 0, 8, 1, "1000Base-T", "UTP",
     {{0, 0, 0}, {0, 0, 0}}, -1, 0, 0, 0, 0},
    {"B0Rev0Copper", {0xB0, 0x01, 0, 0, 0, 'T', 'J', 0x200, 0, 0},
     0, 0, 0, 1, 0, 1, 1, 0, 0, 128, 0, 125, 0xFFFFFF, 0, 4, 0, 15, 1, "10/100/1000BT", "UTP",
     {{80, 0, 48}, {0, 0, 0}}, 0, 0x13FFF, 0x14000, 0x1FFFF, 0},
    {"B1FibreQueueNotMultipleOf8", {0xB1, 0x11, 0x20, 5, 0, 'S', 'L', 0x100, 0, 0},
     0, 0, 0, 1, 1, 0, 1, 1, 0, 128, 0, 125, 0xFFFFFF, 0, 5, 0, 8, 0, "1000Base-SX", "Duplex-LC",
     {{20, 0, 8}, {0, 0, 0}}, 1, 0, 0, 0, 0},
    {"B2CopperTwoPorts", {0xB2, 0x20, 0x40, 4, 0, 'T', 'J', 0, 0, 0},
     0, 0, 0, 1, 0, 0, 2, 2, 0, 256, 0, 125, 0xFFFFFF, 0, 4, 0, 15, 1, "10/100/1000BT", "UTP",
     {{64, 0, 64}, {64, 0, 64}}, 0, 0xFFFF, 0x10000, 0x1FFFF, 0x20000},
    {"B3Rev2Pci64At66TwoPorts", {0xB3, 0x20, 0x20, 0, 0x03, 'T', 'J', 0, kPciBus | kPci64 | kPci66, 1},
     0, 0, 1, 1, 1, 1, 2, 2, 0, 128, 0, 250, 11717, 0x1000C400, 4, 0, 15, 1, "10/100/1000BT", "UTP",
     {{64, 0, 64}, {64, 0, 64}}, 0, 0xFFFF, 0x10000, 0x1FFFF, 0},
    {"B3Rev0PcixFibre", {0xB3, 0x00, 0x20, 5, 0, 'S', 'L', 0, kPciBus | kPcix | (3u << 28), 0},
     0, 0, 1, 2, 1, 0, 1, 0, 0, 128, 0, 250, 11717, 0x10017C00, 5, 0, 8, 0, "1000Base-SX", "Duplex-LC",
     {{100, 0, 28}, {0, 0, 0}}, 0, 0x18FFF, 0x19000, 0x1FFFF, 0},
    {"B4PcieCopper", {0xB4, 0x10, 0x40, 0, 0, 'T', 'J', 0, 0, 0},
     0, 0, 1, 4, 0, 0, 1, 1, 0, 256, 0, 202, 9467, 0, 4, 0, 15, 1, "10/100/1000BT", "UTP",
     {{160, 0, 96}, {0, 0, 0}}, 0, 0x27FFF, 0x28000, 0x3FFFF, 0},
    {"B5HasNoClock", {0xB5, 0x00, 0x20, 0, 0, 'T', 'J', 0, 0, 0},
     0, 0, 1, 4, 0, 0, 1, 0, 0, 128, 0, 0, 0, 0, 4, 0, 15, 1, "10/100/1000BT", "UTP",
     {{64, 0, 64}, {0, 0, 0}}, 0, 0xFFFF, 0x10000, 0x1FFFF, 0},
    {"B6Rev0Low2FastEthernet", {0xB6, 0x02, 0x20, 0, 0, 'T', 'J', 0, 0, 0},
     0, 0, 1, 4, 0, 0, 1, 0, 2, 4, 0, 202, 9467, 0x1000C7FC, 4, 0, 6, 1, "10/100BT", "UTP",
     {{4, 0, 0}, {0, 0, 0}}, 0, 0xFFF, 0x1000, 0x1000, 0},
    {"B6Rev1Gigabit", {0xB6, 0x11, 0x20, 0, 0, 'T', 'J', 0, 0, 0},
     0, 0, 1, 4, 0, 0, 1, 1, 1, 128, 0, 202, 9467, 0x1000C41C, 4, 0, 15, 1, "10/100/1000BT", "UTP",
     {{128, 0, 8}, {0, 0, 0}}, 1, 0, 0, 0, 0},
    {"B7FastEthernet", {0xB7, 0x00, 0x20, 0, 0, 'T', 'J', 0, 0, 0},
     0, 0, 1, 4, 0, 0, 1, 0, 0, 4, 0, 161, 7546, 0x10008400, 4, 0, 6, 1, "10/100BT", "UTP",
     {{2, 0, 2}, {0, 0, 0}}, 0, 0x7FF, 0x800, 0xFFF, 0},
};

// Without this googletest would print the parameter as raw bytes.
void PrintTo(const ChipCase& c, std::ostream* os) { *os << c.name; }

class ChipMatrix : public ChipTest, public ::testing::WithParamInterface<ChipCase> {};

TEST_P(ChipMatrix, Level1IdentifiesTheBoardAndInitPortLaysOutItsQueues) {
    const ChipCase& c = GetParam();
    mapBoard(c.board);
    testing::internal::CaptureStdout();
    // Level 0 has to succeed before level 1 is tried, and the board must be mapped before either.
    ASSERT_EQ(HxGeInit(ctx, ctx, 0), 0);
    EXPECT_EQ(HxGeInit(ctx, ctx, 1), c.result);
    const std::string said = testing::internal::GetCapturedStdout();
    // The 0xB5 row is the only one that prints. It still expects a result of 0, with clock and
    // poll timer left at 0.
    EXPECT_EQ(said, c.board.chip == 0xB5 ? "HxGeInit() called with illegal Chip Id" : "");

    EXPECT_EQ(ctx->ChipId, c.board.chip);
    // A failed level 1 does not raise the level. The fields below are compared all the same, so
    // identification must have filled them in before the unknown PHY code gave 5.
    EXPECT_EQ(ctx->InitLevel, c.result == 0 ? 1u : 0u);
    EXPECT_EQ(ctx->IsXmac, c.isXmac);
    EXPECT_EQ(ctx->IsGmac, !c.isXmac);
    EXPECT_EQ(ctx->IsT2, c.isT2);
    EXPECT_EQ(ctx->BusType, c.busType);
    EXPECT_EQ(ctx->Bus64Bit, c.bus64);
    EXPECT_EQ(ctx->Bus66MHz, c.bus66);
    EXPECT_EQ(ctx->NumPorts, c.numPorts);
    EXPECT_EQ(ctx->ChipRev, c.chipRev);
    EXPECT_EQ(ctx->ChipRevLow, c.chipRevLow);
    EXPECT_EQ(ctx->RamSize, c.ramSize);
    EXPECT_EQ(ctx->RamOffset, c.ramOffset);
    EXPECT_EQ(ctx->HostClock, c.hostClock);
    EXPECT_EQ(ctx->GIPollTimerVal, c.pollTimer);
    EXPECT_EQ(ctx->ChipFlags[1], c.flags1);
    EXPECT_EQ(ctx->IrqMask, c.isT2 ? 0xEF001F1Fu : 0xBFFFFFFFu);
    EXPECT_EQ(ctx->HwErrIrqMask, c.isT2 ? 0x2E003F3Fu : 0u);
    EXPECT_EQ(ctx->PciRevId, 0x10 | c.chipRev);
    EXPECT_EQ(ctx->IsCopper, c.isCopper);
    for (uint32_t p = 0; p < c.numPorts; ++p) {
        EXPECT_EQ(ctx->Port[p].PhyType, c.phyType) << "port " << p;
        EXPECT_EQ(ctx->Port[p].PhyAddr, c.phyAddr) << "port " << p;
        EXPECT_EQ(ctx->Port[p].SpeedCapMask, c.speedCap) << "port " << p;
        // Station p: 02:1D:5A:00:01:1p, first byte in the low half.
        EXPECT_EQ(ctx->Port[p].MacAddr[0], 0x1D02);
        // Bytes 4 and 5 of the address, low byte first: port 1 ends in 01:11, which reads as
        // 0x1101.
        EXPECT_EQ(ctx->Port[p].MacAddr[2], 0x1001 + (p << 8));
    }
    // The texts are compared only after this call makes them, and the rejected board expects its
    // texts too.
    HxDgSetPmdTexts(ctx);
    EXPECT_STREQ(ctx->PmdText, c.pmdText);
    EXPECT_STREQ(ctx->ConnectorText, c.connectorText);
    EXPECT_EQ(ctx->MacAddress[5], 0x10);
    // A board that did not reach level 1 has no port to initialise.
    if (c.result != 0) return;

    // Both ports get their sizes before the call, because initialising port 0 also sets where port
    // 1 begins. One-port rows hand in zeros for the second.
    for (int p = 0; p < 2; ++p) {
        ctx->Port[p].PRxQSize = c.q[p].rx;
        ctx->Port[p].PXSQSize = c.q[p].xs;
        ctx->Port[p].PXAQSize = c.q[p].xa;
    }
    testing::internal::CaptureStdout();
    EXPECT_EQ(HxGeInitPort(ctx, ctx, 0), c.initResult);
    testing::internal::GetCapturedStdout();
    if (c.initResult != 0) {
        // After a refused layout the port stays in state 0, and its RAM addresses are not looked
        // at.
        EXPECT_EQ(ctx->Port[0].PortState, 0);
        return;
    }
    EXPECT_EQ(ctx->Port[0].PortState, 2);
    EXPECT_EQ(ctx->Port[0].RxRamStart, c.ramOffset);
    EXPECT_EQ(ctx->Port[0].RxRamEnd, c.rxEnd0);
    EXPECT_EQ(ctx->Port[0].XaRamStart, c.xaStart0);
    EXPECT_EQ(ctx->Port[0].XaRamEnd, c.xaEnd0);
    EXPECT_EQ(ctx->Port[1].RxRamStart, c.rxStart1);
    // The receive RAM buffer holds the queue's place in 8-byte words.
    EXPECT_EQ(chip.lastWrite(0x0800, 4), int64_t(c.ramOffset / 8));
    // The division drops the remainder, so the register names the last word that belongs to the
    // queue: 0x13FFF / 8 = 0x27FF.
    EXPECT_EQ(chip.lastWrite(0x0804, 4), int64_t(c.rxEnd0 / 8));
}

// The row names become part of the test names, so they must be unique and hold letters, digits or
// underscores only.
INSTANTIATE_TEST_SUITE_P(Boards, ChipMatrix, ::testing::ValuesIn(kChips),
                         [](const ::testing::TestParamInfo<ChipCase>& row) { return row.param.name; });

}  // namespace
