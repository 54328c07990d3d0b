// The frame-feature tests (flush 2001, RSS hash 2002, truncation 2003, the
// multicast hash filter 1301/1302 and its loop slots) on a
// board of each family, through the test table: a healthy board passes, a
// family without the unit skips with a pass, and each unit's fault gives the
// test's own number.
#include <cstring>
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
// The XMAC and the 0xB3 in revisions with a synchronous queue the rate
// control test runs on (PCI revision 0x12, chip revision 1).
std::string machine() {
    std::string json = machinejson::machine({{"xi", 2, "0x0A", "xmac-internal", {"wrap", "wrap"}},
                                             {"g1", 3, "0xB1", "gm-copper", {"wrap"}},
                                             {"b3", 4, "0xB3", "gm-copper", {"wrap", "wrap"}}});
    for (const char* chip : {"\"chip\": \"0x0A\",", "\"chip\": \"0xB3\","}) {
        const size_t at = json.find(chip) + std::strlen(chip);
        json.insert(at, " \"revision\": \"0x12\", \"chipRev\": 1,");
    }
    return json;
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
    // Printed by a family without the unit, by a healthy run or with the
    // fault; null: nothing looked for.
    const char* skipText;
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

// The multicast test names each port it runs in AsicPort; afterwards the
// user's value is back, so the fragment transfer of a one-port adapter
// selected next still runs on its port A.
TEST_F(FrameFeature, MulticastLeavesAsicPortAsItWas) {
    lifetest::boot(machine());
    ASSERT_EQ(HxDgCoreInit(), 0);
    started = true;
    HxDgCardInfo* two = nullptr;
    lifetest::selectCard(2, &two);
    ASSERT_FALSE(HasFatalFailure());
    HxDgCallbacks callbacks{};
    callbacks.Print = enginetest::CapturePrint;
    callbacks.Question = confirm;
    const HxDgRunOptions advanced{1, 0};
    ASSERT_EQ(HxDgParaGet("AsicPort"), 0u);
    EXPECT_EQ(HxDgCoreDispatch(1302, &advanced, &callbacks), 0) << enginetest::g_printed;  // port B
    EXPECT_EQ(HxDgParaGet("AsicPort"), 0u);
    ASSERT_EQ(HxDgDeselectCard(two), 0);
    lifetest::selectCard(3);
    ASSERT_FALSE(HasFatalFailure());
    enginetest::g_printed.clear();
    EXPECT_EQ(HxDgCoreDispatch(5, &advanced, &callbacks), 0) << enginetest::g_printed;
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
        FeatureCase{"truncate on a gmac skips", 3, 2003, nullptr, 0, 0, "skipped (feature not supported"},
        FeatureCase{"multicast xmac healthy", 2, 1301, nullptr, 0, 0, " o.k."},
        FeatureCase{"multicast xmac filter passes all", 2, 1301, ".mac.hash-passes", 1, 620, "Wrong frame, Da:"},
        FeatureCase{"multicast gmac healthy", 3, 1301, nullptr, 0, 0, " o.k."},
        FeatureCase{"multicast gmac filter passes all", 3, 1301, ".mac.hash-passes", 1, 620, "Wrong frame, Da:"},
        FeatureCase{"multicast list elements healthy", 4, 1302, nullptr, 0, 0, " o.k."},
        FeatureCase{"multicast list elements filter passes all", 4, 1302, ".mac.hash-passes", 1, 621, nullptr},
        FeatureCase{"rate control xmac healthy", 2, 4, nullptr, 0, 0, " o.k."},
        FeatureCase{"rate control xmac arbiter breaks the order", 2, 4, ".txarb.no-force-sync", 1, 408, nullptr},
        FeatureCase{"rate control gmac healthy", 3, 4, nullptr, 0, 0, " o.k."},
        FeatureCase{"rate control gmac arbiter breaks the order", 3, 4, ".txarb.no-force-sync", 1, 408, nullptr},
        FeatureCase{"rate control list elements healthy", 4, 4, nullptr, 0, 0, " o.k."},
        FeatureCase{"rate control list elements arbiter breaks the order", 4, 4, ".txarb.no-force-sync", 1, 408,
                    nullptr},
        FeatureCase{"multicast in loop mode 5 skips", 2, 1804, nullptr, 0, 0, "skipped (not supported LoopMode 5)"}),
    [](const ::testing::TestParamInfo<FeatureCase>& i) {
        std::string n;
        for (const char* p = i.param.what; *p; ++p) n += isalnum(uint8_t(*p)) ? *p : '_';
        return n;
    });

}  // namespace
