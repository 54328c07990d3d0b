// The frame-feature tests (flush 2001, RSS hash 2002, truncation 2003) on a
// board of each family, through the test table: a healthy board passes, a
// family without the unit skips with a pass, and each unit's fault gives the
// test's own number.
#include <string>

#include "engine/frame/hxdgpara.h"
#include "engine/probeengine.h"
#include "enginetest.h"
#include "lifetest.h"
#include "machinejson.h"
#include "sim/sim.h"

namespace {

// Device 2: XMAC (descriptor rings); 3: GMAC 0xB1 (descriptor rings); 4:
// 0xB3 (list elements), two ports on wrap plugs.
std::string machine() {
    return machinejson::machine({{"xi", 2, "0x0A", "xmac-internal", {"wrap", "wrap"}},
                                 {"g1", 3, "0xB1", "gm-copper", {"wrap"}},
                                 {"b3", 4, "0xB3", "gm-copper", {"wrap", "wrap"}}});
}
const char* adapterAt(uint32_t device) {
    static const char* const names[] = {"xi", "g1", "b3"};
    return names[device - 2];
}

struct FeatureCase {
    const char* what;
    uint32_t device;
    int test;
    const char* fault;  // without the adapter's name; null: healthy
    int64_t value;
    int result;
    const char* skipText;  // printed by a family without the unit, else null
};
void PrintTo(const FeatureCase& c, std::ostream* os) { *os << c.what; }

int confirm(HxDgMessageCode, HxDgButtonCode first, HxDgButtonCode, HxDgButtonCode) { return first; }

class FrameFeature : public ::testing::TestWithParam<FeatureCase> {
protected:
    void TearDown() override {
        sim::clearFaults();
        if (started) HxDgCoreDeinit();
    }
    bool started = false;
};

TEST_P(FrameFeature, TheRunGivesItsResult) {
    const FeatureCase& c = GetParam();
    lifetest::boot(machine());
    ASSERT_EQ(HxDgCoreInit(), 0);
    started = true;
    lifetest::selectCard(c.device);
    ASSERT_FALSE(HasFatalFailure());
    if (c.fault) sim::setFault(std::string(adapterAt(c.device)) + c.fault, c.value);
    HxDgCallbacks callbacks{};
    callbacks.Print = enginetest::CapturePrint;
    callbacks.Question = confirm;
    enginetest::g_printed.clear();
    const HxDgRunOptions advanced{1, 0};
    const int result = HxDgCoreDispatch(c.test, &advanced, &callbacks);
    const std::string& out = enginetest::g_printed;
    EXPECT_EQ(result, c.result) << out.substr(out.size() > 3000 ? out.size() - 3000 : 0);
    if (c.skipText) {
        EXPECT_NE(out.find(c.skipText), std::string::npos) << out;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, FrameFeature,
    ::testing::Values(
        FeatureCase{"flush healthy", 4, 2001, nullptr, 0, 0, nullptr},
        FeatureCase{"flush keeps the short frames", 4, 2001, ".mac.flush-keeps", 1, 861, nullptr},
        FeatureCase{"flush on descriptor rings skips", 3, 2001, nullptr, 0, 0, "skipped (feature is not supported"},
        FeatureCase{"rss healthy", 4, 2002, nullptr, 0, 0, nullptr},
        FeatureCase{"rss key in the wrong byte order", 4, 2002, ".rss.key-order", 1, 625, nullptr},
        FeatureCase{"rss on an xmac skips", 2, 2002, nullptr, 0, 0, "RSS Hash test ...skipped"},
        FeatureCase{"truncate healthy", 4, 2003, nullptr, 0, 0, nullptr},
        FeatureCase{"truncation that does not cut", 4, 2003, ".mac.no-truncate", 1, 630, nullptr},
        FeatureCase{"truncate on a gmac skips", 3, 2003, nullptr, 0, 0, "skipped (feature not supported"}),
    [](const ::testing::TestParamInfo<FeatureCase>& i) {
        std::string n;
        for (const char* p = i.param.what; *p; ++p) n += isalnum(uint8_t(*p)) ? *p : '_';
        return n;
    });

}  // namespace
