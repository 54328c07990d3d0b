// The MAC and PHY faults of the adapter models, seen through the loopback
// slots of the test table: each broken part makes the run report the number
// that part's failure gives, on a descriptor-ring XMAC board, a GMAC board
// and a list-element board.
#include <string>

#include "engine/frame/hxdgpara.h"
#include "engine/probeengine.h"
#include "enginetest.h"
#include "lifetest.h"
#include "machinejson.h"
#include "sim/sim.h"

namespace {

// Device 2: XMAC with the internal PHY; 3: XMAC with the external copper
// PHY; 4: GMAC 0xB1 copper; 5: 0xB3 copper. A wrap plug or a repeater on
// every port, as the slot needs.
std::string machine(const char* cable) {
    return machinejson::machine({{"xi", 2, "0x0A", "xmac-internal", {cable}},
                                 {"xe", 3, "0x0A", "xmac-external", {cable}},
                                 {"g1", 4, "0xB1", "gm-copper", {cable}},
                                 {"b3", 5, "0xB3", "gm-copper", {cable}}});
}

struct FaultCase {
    const char* what;
    uint32_t device;
    int slot;
    const char* cable;
    const char* fault;  // without the adapter's name; null: healthy
    int64_t value;
    int result;
};
void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.what; }

const char* adapterAt(uint32_t device) {
    static const char* const names[] = {"xi", "xe", "g1", "b3"};
    return names[device - 2];
}

// The operator plugs what each question asks for and retries a link that
// does not come up.
int confirm(HxDgMessageCode, HxDgButtonCode first, HxDgButtonCode, HxDgButtonCode) { return first; }

class MacFault : public ::testing::TestWithParam<FaultCase> {
protected:
    void TearDown() override {
        sim::clearFaults();
        if (started) HxDgCoreDeinit();
    }
    bool started = false;
};

TEST_P(MacFault, TheRunReportsTheBrokenPartsNumber) {
    const FaultCase& c = GetParam();
    lifetest::boot(machine(c.cable));
    ASSERT_EQ(HxDgCoreInit(), 0);
    started = true;
    lifetest::selectCard(c.device);
    ASSERT_FALSE(HasFatalFailure());
    if (c.fault) sim::setFault(std::string(adapterAt(c.device)) + c.fault, c.value);
    HxDgParaSet("LoopSec", 1);
    HxDgCallbacks callbacks{};
    callbacks.Print = enginetest::CapturePrint;
    callbacks.Question = confirm;
    enginetest::g_printed.clear();
    const HxDgRunOptions advanced{1, 0};
    const int result = HxDgCoreDispatch(c.slot, &advanced, &callbacks);
    const std::string& out = enginetest::g_printed;
    EXPECT_EQ(result, c.result) << out.substr(out.size() > 3000 ? out.size() - 3000 : 0);
}

INSTANTIATE_TEST_SUITE_P(
    Table, MacFault,
    ::testing::Values(
        FaultCase{"xmac healthy wrap plug", 2, 1601, "wrap", nullptr, 0, 0},
        FaultCase{"xmac link never up", 2, 1601, "wrap", ".link.down", 1, 950},
        FaultCase{"xmac receives nothing", 2, 1601, "wrap", ".mac.rx-dead", -1, 303},
        FaultCase{"xmac corrupted frame", 2, 1601, "wrap", ".mac.rx-corrupt", 1, 300},
        FaultCase{"xmac truncated frame", 2, 1601, "wrap", ".mac.rx-truncate", 1, 300},
        FaultCase{"external phy port stuck", 3, 2101, "repeater", ".phy.stuck", 1, 950},
        FaultCase{"external phy healthy repeater", 3, 2101, "repeater", nullptr, 0, 0},
        FaultCase{"gmac healthy wrap plug", 4, 1601, "wrap", nullptr, 0, 0},
        FaultCase{"gmac smi stuck", 4, 1601, "wrap", ".smi.stuck", 1, 950},
        FaultCase{"gmac corrupted frame", 4, 2101, "repeater", ".mac.rx-corrupt", 1, 300},
        FaultCase{"list elements healthy wrap plug", 5, 1601, "wrap", nullptr, 0, 0},
        FaultCase{"list elements receive nothing", 5, 1601, "wrap", ".mac.rx-dead", -1, 306},
        FaultCase{"list elements dropped frame", 5, 1601, "wrap", ".mac.rx-drop", 1, 306},
        FaultCase{"list elements corrupted frame", 5, 1601, "wrap", ".mac.rx-corrupt", 1, 308},
        FaultCase{"list elements truncated frame", 5, 1601, "wrap", ".mac.rx-truncate", 1, 308},
        FaultCase{"list elements link never up", 5, 2101, "repeater", ".link.down", 1, 950}),
    [](const ::testing::TestParamInfo<FaultCase>& i) {
        std::string n;
        for (const char* p = i.param.what; *p; ++p) n += isalnum(uint8_t(*p)) ? *p : '_';
        return n;
    });

}  // namespace
