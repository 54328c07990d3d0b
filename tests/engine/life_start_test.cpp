// Start-up, listing and shutdown: the statuses of a failed start-up, what a
// listing says about each adapter, and what shutdown gives back.
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "engine/frame/hxdgdma.h"
#include "engine/frame/hxdglist.h"
#include "engine/probeengine.h"
#include "hwaccess/hwaccess.h"
#include "lifetest.h"
#include "sim/arena.h"
#include "sim/sim.h"

namespace {

using lifetest::cfgRead;
using lifetest::Life;

// The data area fits, the descriptor pool does not: the data area must not
// stay allocated. Another session takes all of the arena but 1 MB + 8 KB.
TEST(DmaAreas, FailedPoolAllocationFreesTheDataArea) {
    lifetest::boot();
    HxDgHandle other = 0;
    ASSERT_EQ(HxDgInit(&other), 0u);
    ASSERT_NE(HxDgAllocContiguousMemory(other, sim::kArenaSize - kHxDgDmaAreaSize - 0x2000), 0u);
    EXPECT_EQ(HxDgCoreInit(), HXDG_OUT_OF_MEMORY);
    EXPECT_EQ(g_HxDgCtx->DmaArea, 0u);
    EXPECT_NE(HxDgAllocContiguousMemory(other, kHxDgDmaAreaSize), 0u) << "the engine's data area was not freed";
    HxDgDeinit(other);
}

TEST_F(Life, StartUpLeavesNoAdapterSelectedAndTheDmaAreasReady) {
    EXPECT_EQ(ctx->PciBus, 0xFFFF);
    EXPECT_EQ(ctx->PciDevice, 0xFFFF);
    EXPECT_EQ(ctx->StopOnError, 1u);
    EXPECT_EQ(ctx->VpdCfgCycles, 1u);
    ASSERT_NE(ctx->DmaArea, 0u);
    EXPECT_EQ(ctx->PatternArea, ctx->DmaArea + 0x80000);
    uint32_t phys = HxDgVirt2Phys(g_HxDg.Handle, ctx->DescPoolStart);
    EXPECT_EQ(phys % 8, 0u);
    EXPECT_GE(ctx->DescPoolStart, ctx->DescPoolRaw);
    EXPECT_LT(ctx->DescPoolStart, ctx->DescPoolRaw + 8);
    EXPECT_EQ(ctx->DescPoolNext, ctx->DescPoolStart);
    // The pattern of the default mem_patt (0) is drawn from the generator:
    // not a constant fill.
    const uint8_t* p = HxDgPtr(ctx->PatternArea);
    EXPECT_FALSE(p[0] == p[1] && p[1] == p[2] && p[2] == p[3]);
}

// ---- listing

TEST_F(Life, ListingDescribesEveryAdapterOfTheVendorAndEndsWithAZeroRecord) {
    const HxDgPciIdPair ids[] = {{0x1D5A, 0}, {0, 0}};
    HxDgCardInfo* list = HxDgListCards(ids);
    ASSERT_NE(list, nullptr);
    struct Expect {
        uint32_t device;
        int32_t slot;
        uint32_t deviceId, subsystem;
        uint32_t irq, latency;
        const char* name;
        uint8_t valid, inUse;
    };
    const Expect expected[] = {
        {2, 2, 0x4320, 0x4321, 11, 0x40, "Gigabit Test Adapter", 1, 0},
        {3, 3, 0x4360, 0x4360, 5, 0, "E", 1, 0},  // PCI Express: no latency timer
        {5, 5, 0x4320, 0, 0, 0, "", 0, 1},        // not listed by the device installer: in use, not valid
        {6, 4, 0x4320, 0x4320, 11, 0x40, "", 1, 0},
    };
    for (size_t i = 0; i < sizeof expected / sizeof expected[0]; ++i) {
        const Expect& x = expected[i];
        const HxDgCardInfo& c = list[i];
        SCOPED_TRACE("device " + std::to_string(x.device));
        EXPECT_EQ(c.Bus, 0u);
        EXPECT_EQ(c.Device, x.device);
        EXPECT_EQ(c.SlotNumber, x.slot);
        EXPECT_EQ(c.VendorId, 0x1D5Au);
        EXPECT_EQ(c.DeviceId, x.deviceId);
        EXPECT_EQ(c.SubsystemId, x.subsystem);
        EXPECT_EQ(c.IrqLine, x.irq);
        EXPECT_EQ(c.Valid, x.valid);
        EXPECT_EQ(c.InUse, x.inUse);
        if (x.valid) {
            EXPECT_STREQ(c.VpdName, x.name);
            EXPECT_EQ(c.SubVendorId, 0x1D5Au);
            EXPECT_EQ(c.CacheLineSize, 8u);
            EXPECT_EQ(c.LatencyTimer, x.latency);
            EXPECT_EQ(c.ExpRomBase, cfgRead(x.device, 0x30, 4));
        } else {
            EXPECT_EQ(c.MemBase, 0u);
            EXPECT_EQ(c.IoBase, 0u);
            EXPECT_EQ(c.VpdName[0], '\0');
        }
    }
    HxDgCardInfo zero;
    std::memset(&zero, 0, sizeof zero);
    EXPECT_EQ(std::memcmp(&list[4], &zero, sizeof zero), 0) << "the record after the last is all zero";
}

TEST_F(Life, BaseAddressesFollowTheWidthOfTheMemoryRegister) {
    HxDgCardInfo* pci = card(0, 2);
    ASSERT_NE(pci, nullptr);
    EXPECT_EQ(pci->MemBase, cfgRead(2, 0x10, 4) & ~0x3FFFu);
    EXPECT_EQ(pci->IoBase, cfgRead(2, 0x14, 4) & ~0xFFu);
    EXPECT_NE(pci->IoBase, 0u);
    // The PCI Express board's register window is a 64-bit register: its I/O
    // register is the third.
    ASSERT_EQ((cfgRead(3, 0x10, 4) >> 1) & 3, 2u);
    HxDgCardInfo* pcie = card(0, 3);
    ASSERT_NE(pcie, nullptr);
    EXPECT_EQ(pcie->MemBase, cfgRead(3, 0x10, 4) & ~0x3FFFu);
    EXPECT_EQ(pcie->IoBase, cfgRead(3, 0x18, 4) & ~0xFFu);
    EXPECT_NE(pcie->IoBase, 0u);
}

TEST_F(Life, IdRowsSelectVendorAndDevice) {
    const HxDgPciIdPair gmacOnly[] = {{0x1D5A, 0x4360}, {0, 0}};
    HxDgCardInfo* list = HxDgListCards(gmacOnly);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list[0].Device, 3u);
    EXPECT_EQ(list[1].VendorId, 0u);
    const HxDgPciIdPair foreign[] = {{0x1C0A, 0}, {0, 0}};
    list = HxDgListCards(foreign);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list[0].Device, 0u);
    EXPECT_EQ(list[1].Device, 8u);
    EXPECT_EQ(list[1].VpdName[0], '\0') << "no VPD capability: the name stays empty";
    EXPECT_EQ(list[2].VendorId, 0u);
    EXPECT_EQ(HxDgListCards(nullptr), nullptr);
}

TEST_F(Life, AnAdapterClaimedElsewhereOrInDiagnosticsIsInUse) {
    HxDgHandle other = 0;
    ASSERT_EQ(HxDgInit(&other), 0u);
    ASSERT_EQ(HxDgSelectDevice(other, 0, 3), 0u);  // another session claimed e1
    lifetest::setDriverState("g1", 2);             // another program attached g1
    EXPECT_EQ(card(0, 2)->InUse, 1);
    EXPECT_EQ(card(0, 3)->InUse, 1);
    EXPECT_EQ(card(0, 6)->InUse, 0);
    HxDgDeselectDevice(other, 0, 3);
    HxDgDeinit(other);
}

TEST_F(Life, WhenEveryFunctionMatchesTheArrayHoldsThemAll) {
    // Every scanned function matches: room for exactly the count plus the end record.
    const HxDgPciIdPair all[] = {{0x1D5A, 0}, {0x1C0A, 0}, {0, 0}};
    HxDgCardInfo* list = HxDgListCards(all);
    ASSERT_NE(list, nullptr);
    int n = 0;
    while (list[n].VendorId != 0) ++n;
    EXPECT_EQ(n, g_HxDg.PciCount);
}

// ---- the VPD name

struct VpdCase {
    const char* name;
    int size;
    int result;
    const char* expected;
};
void PrintTo(const VpdCase& c, std::ostream* os) { *os << c.name; }

const VpdCase kVpdCases[] = {
    {"A", 8, 0, "A"},           {"ABCD", 8, 0, "ABCD"},    {"ABCDE", 8, 0, "ABCDE"},
    {"ABCDEF", 8, 0, "ABCDEF"}, {"ABCDEFG", 8, 0, "ABCDEFG"},
    {"ABCDEFGH", 8, -1, ""},  // no room for the terminating NUL
    {"ABCDEFGHIJ", 8, -1, ""},
};

class VpdName : public ::testing::TestWithParam<VpdCase> {
protected:
    void TearDown() override { HxDgCoreDeinit(); }
};

TEST_P(VpdName, TheNameNeverRunsPastItsField) {
    const VpdCase& c = GetParam();
    std::string machine = lifetest::kMachine;
    machine.replace(machine.find("Gigabit Test Adapter"), std::strlen("Gigabit Test Adapter"), c.name);
    lifetest::boot(machine);
    ASSERT_EQ(HxDgCoreInit(), 0);
    char buf[32];
    std::memset(buf, 0x5A, sizeof buf);
    EXPECT_EQ(HxDgReadVpdName(0, 2, buf, c.size), c.result);
    EXPECT_STREQ(buf, c.expected);
    for (int i = c.size; i < int(sizeof buf); ++i) EXPECT_EQ(buf[i], 0x5A) << "byte " << i << " past the field";
}

INSTANTIATE_TEST_SUITE_P(Lengths, VpdName, ::testing::ValuesIn(kVpdCases),
                         [](const auto& p) { return "Length" + std::to_string(std::strlen(p.param.name)); });

TEST_F(Life, AVpdThatDoesNotStartWithTheIdentifierGivesAnEmptyName) {
    // The EEPROM's first dword rewritten through the VPD capability (with
    // the write protection of its read-only half lifted, bits 24-31 of
    // configuration 0x44): a read-only resource tag where the identifier
    // string belongs.
    uint8_t unprotected = 0;
    ASSERT_TRUE(sim::configWrite(0, 2, 0, 0x47, &unprotected, 1));
    uint32_t data = 0x41000490;
    uint16_t address = 0x8000;
    ASSERT_TRUE(sim::configWrite(0, 2, 0, 0x54, &data, 4));
    ASSERT_TRUE(sim::configWrite(0, 2, 0, 0x52, &address, 2));
    char buf[256];
    std::memset(buf, 'x', sizeof buf);
    EXPECT_EQ(HxDgReadVpdName(0, 2, buf, sizeof buf), -1);
    EXPECT_EQ(buf[0], '\0');
    EXPECT_EQ(card(0, 2)->VpdName[0], '\0');
    EXPECT_EQ(HxDgReadVpdName(0, 2, nullptr, 8), -1);
}

// ---- shutdown

TEST_F(Life, ShutdownWithoutAnAdapterFreesTheDmaAreasAndTheList) {
    const HxDgPciIdPair ids[] = {{0x1D5A, 0}, {0, 0}};
    ASSERT_NE(HxDgListCards(ids), nullptr);
    EXPECT_EQ(HxDgCoreDeinit(), 0);
    started = false;
    EXPECT_EQ(ctx->DmaArea, 0u);
    EXPECT_EQ(ctx->DescPoolRaw, 0u);
    EXPECT_EQ(g_HxDg.CardArray, nullptr);
    // The engine's memory is back in the arena.
    HxDgHandle other = 0;
    ASSERT_EQ(HxDgInit(&other), 0u);
    EXPECT_NE(HxDgAllocContiguousMemory(other, sim::kArenaSize), 0u);
    HxDgDeinit(other);
}

}  // namespace
