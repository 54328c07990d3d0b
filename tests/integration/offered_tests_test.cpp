// Every test the shipped data files offer an adapter of the default machine,
// run through the engine's exports on that adapter as the program runs them
// (the adapter's entries in the file's order, each entry's sub-tests by
// index, in advanced mode, where every entry is offered), with a person at
// the bench answering the questions (tests/common/benchperson.h).
//
// The tests that ask for nothing run on the bench as it stands at power-on
// (the port-to-port tests need their ports joined and nothing asks for
// that), those that ask for their cable in a run of their own (two tests per
// adapter, so that each stays short).
//
// A test whose body is not built yet answers -3; the run lists those and
// goes on, so the check grows by itself as bodies land. Any other non-zero
// result fails, except the engine's known gaps below, which must still
// answer their number (a gap closed shows as a failure: remove its row).
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/probeengine.h"
#include "sim/description.h"
#include "sim/sim.h"
#include "tests/common/benchperson.h"

namespace {

// Offered tests the engine cannot pass yet for a reason outside the test.
struct Gap {
    uint32_t chip;
    int number, result;
    const char* why;
};
// A gap found gets a row {chip, test, result, why}.
const std::vector<Gap> kGaps = {};
const Gap* gapOf(uint32_t chip, int number) {
    for (const Gap& g : kGaps)
        if (g.chip == chip && g.number == number) return &g;
    return nullptr;
}

struct Part {
    std::string adapter;
    bool cabled;  // the tests that ask for a cable, else those that ask for nothing
};
void PrintTo(const Part& p, std::ostream* os) { *os << p.adapter << (p.cabled ? ", cabled" : ""); }

std::vector<Part> parts() {
    std::vector<Part> out;
    for (const std::string& name : benchperson::listedAdapters())
        for (bool cabled : {false, true}) out.push_back({name, cabled});
    return out;
}

class OfferedTests : public ::testing::TestWithParam<Part> {
protected:
    void SetUp() override { sim::bootFromFile(NP_SOURCE_DIR "/data/machine.json"); }
};

const sim::AdapterDesc& described(const std::string& name) {
    for (const auto& a : sim::description().adapters)
        if (a.name == name) return a;
    throw std::invalid_argument(name);
}

TEST_P(OfferedTests, EveryOfferedTestWithABodyPasses) {
    const Part& part = GetParam();
    const sim::AdapterDesc& a = described(part.adapter);
    std::vector<int> offered =
        benchperson::offeredTests(benchperson::modelKey(a.vendorId, a.deviceId, a.subVendorId, a.subsystemId));
    ASSERT_FALSE(offered.empty()) << a.name << ": its adapter model offers nothing";
    offered.erase(std::remove_if(offered.begin(), offered.end(),
                                 [&](int n) { return benchperson::asksForACable(n) != part.cabled; }),
                  offered.end());

    ASSERT_EQ(HxDgCoreInit(), 0);
    const HxDgPciIdPair ids[] = {{0x1D5A, 0}, {0, 0}};
    HxDgCardInfo* card = HxDgListCards(ids);
    ASSERT_NE(card, nullptr);
    while (card->VendorId && !(card->Bus == a.loc.bus && card->Device == a.loc.device)) ++card;
    ASSERT_NE(card->VendorId, 0u) << a.name << " is not listed";
    ASSERT_EQ(HxDgSelectCard(card), 0);

    const HxDgCallbacks cb = benchperson::callbacks(a.name);
    const HxDgRunOptions advanced{1, 0};
    std::vector<int> passed, notBuilt;
    for (int number : offered) {
        benchperson::printed().clear();
        const int result = HxDgCoreDispatch(number, &advanced, &cb);
        if (result == -3) {
            notBuilt.push_back(number);
        } else if (const Gap* gap = gapOf(a.chip, number)) {
            EXPECT_EQ(result, gap->result) << a.name << " test " << number << ": a known gap (" << gap->why
                                           << ") answers otherwise now\n"
                                           << benchperson::printed();
        } else if (benchperson::runsUntilCancelled(number) && result == HXDG_TEST_CANCELLED) {
            passed.push_back(number);
        } else {
            EXPECT_EQ(result, 0) << a.name << " test " << number << "\n" << benchperson::printed();
            if (result == 0) passed.push_back(number);
        }
    }
    std::string built, missing;
    for (int n : passed) built += " " + std::to_string(n);
    for (int n : notBuilt) missing += " " + std::to_string(n);
    std::printf("%s passed:%s\n%s not built yet (-3):%s\n", a.name.c_str(), built.c_str(), a.name.c_str(),
                missing.c_str());
    EXPECT_FALSE(passed.empty()) << "no offered test of " << a.name << " in this part has a body";
    EXPECT_EQ(HxDgDeselectCard(card), 0);
    EXPECT_EQ(HxDgCoreDeinit(), 0);
}

INSTANTIATE_TEST_SUITE_P(DefaultMachine, OfferedTests, ::testing::ValuesIn(parts()),
                         [](const ::testing::TestParamInfo<Part>& param) {
                             std::string n = param.param.adapter + (param.param.cabled ? "_cabled" : "_asking_nothing");
                             for (char& c : n)
                                 if (!isalnum(static_cast<unsigned char>(c))) c = '_';
                             return n;
                         });

}  // namespace
