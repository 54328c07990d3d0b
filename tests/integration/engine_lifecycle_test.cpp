// The engine's life cycle on every adapter of the default machine, through the
// library's exports only: start-up, listing, selection with the network
// driver's hand-over, nested locks, one test run, deselection and shutdown,
// leaving each network driver in the state it was found in.
#include <gtest/gtest.h>

#include <string>

#include "engine/probeengine.h"
#include "sim/description.h"
#include "sim/sim.h"

namespace {

int g_lastProgress = -1;
void recordProgress(int percent) { g_lastProgress = percent; }

class EngineOnDefaultMachine : public ::testing::Test {
protected:
    void SetUp() override { sim::bootFromFile(NP_SOURCE_DIR "/data/machine.json"); }
};

const sim::AdapterDesc* describedAt(const HxDgCardInfo& card) {
    for (const auto& a : sim::description().adapters)
        if (a.loc.bus == card.Bus && a.loc.device == card.Device && a.loc.function == 0) return &a;
    return nullptr;
}

TEST_F(EngineOnDefaultMachine, EveryListedAdapterGoesThroughTheWholeLifeCycle) {
    ASSERT_EQ(HxDgCoreInit(), 0);
    const HxDgPciIdPair ids[] = {{0x1D5A, 0}, {0, 0}};
    HxDgCardInfo* cards = HxDgListCards(ids);
    ASSERT_NE(cards, nullptr);
    int selected = 0;
    for (HxDgCardInfo* card = cards; card->VendorId != 0; ++card) {
        const sim::AdapterDesc* a = describedAt(*card);
        ASSERT_NE(a, nullptr) << "listed card " << card->Bus << ":" << card->Device << " is not described";
        SCOPED_TRACE(a->name);
        if (!a->listed) {
            EXPECT_TRUE(card->InUse);
            EXPECT_FALSE(card->Valid);
            continue;
        }
        ASSERT_TRUE(card->Valid);
        const uint8_t before = sim::netDriverState(a->name);
        // A driver without the diagnostics state is bypassed (its node is
        // disabled instead), so only cooperating drivers move through states.
        auto expectDriver = [&](int want, const char* why) {
            if (a->netdrv.diagState) {
                EXPECT_EQ(sim::netDriverState(a->name), want) << why;
            }
        };
        ASSERT_EQ(HxDgSelectCard(card), 0);
        ++selected;
        EXPECT_EQ(card->MacAddress[5], a->ports.at(0).mac[5]) << "the station address of port 0";
        expectDriver(2, "attached");

        ASSERT_EQ(HxDgLockAdapter(), 0);
        ASSERT_EQ(HxDgLockAdapter(), 0);
        expectDriver(1, "locked for diagnostics");

        HxDgCallbacks cb{};
        cb.Progress = recordProgress;
        HxDgRunOptions options{0, 0};
        g_lastProgress = -1;
        EXPECT_EQ(HxDgCoreDispatch(1901, &options, &cb), 0);
        EXPECT_EQ(g_lastProgress, 100);

        ASSERT_EQ(HxDgUnlockAdapter(), 0);
        expectDriver(1, "one level still held");
        ASSERT_EQ(HxDgUnlockAdapter(), 0);
        expectDriver(2, "back to attached");

        ASSERT_EQ(HxDgDeselectCard(card), 0);
        EXPECT_EQ(sim::netDriverState(a->name), before) << "the network driver is left as it was found";
        EXPECT_TRUE(sim::nodeEnabled(a->name));
    }
    EXPECT_GE(selected, 8) << "every chip family of the default machine";
    EXPECT_EQ(HxDgCoreDeinit(), 0);
}

}  // namespace
