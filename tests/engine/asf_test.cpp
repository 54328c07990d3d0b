// Test 107, the ASF loopback, on every adapter of the default machine:
// healthy it passes where the chip has an ASF unit and skips with its reason
// elsewhere; each fault of the ASF queues and of the pattern unit that feeds
// them makes it report its own number. However it ends, the ASF unit is off
// again and LinkSpeed is what it was.
#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "engine/frame/hxdgctx.h"
#include "engine/frame/hxdgos.h"
#include "engine/frame/hxdgpara.h"
#include "engine/probeengine.h"
#include "defaultmachine.h"
#include "enginetest.h"
#include "sim/description.h"
#include "sim/sim.h"

namespace {

struct AsfCase {
    const char* adapter;
    const char* fault;  // without the adapter's name; null: healthy
    int result;
    const char* said;   // a text the run prints
    int loopPort = 2;   // all ports
};
void PrintTo(const AsfCase& c, std::ostream* os) { *os << c.adapter << " " << (c.fault ? c.fault : "healthy"); }

constexpr const char* kSkip = "skipped (adapter doesn't support ASF)";

class AsfLoop : public defaultmachine::Test<AsfCase> {};

TEST_P(AsfLoop, TheTestReportsItsNumber) {
    const AsfCase& c = GetParam();
    startAndSelect(c.adapter);
    ASSERT_FALSE(HasFatalFailure());
    if (c.fault) {
        sim::setFault(std::string(c.adapter) + c.fault, -1);
        g_HxDgCtx->AdvancedPrint = 1;  // the error's own line
    }
    HxDgParaSet("LoopSec", 1);
    HxDgParaSet("LoopPort", uint32_t(c.loopPort));
    HxDgParaSet("LinkSpeed", 0);
    HxDgCallbacks callbacks{};
    callbacks.Print = enginetest::CapturePrint;
    enginetest::g_printed.clear();
    const HxDgRunOptions advanced{1, 0};
    const int result = HxDgCoreDispatch(107, &advanced, &callbacks);
    const std::string& out = enginetest::g_printed;
    const std::string tail = out.substr(out.size() > 3000 ? out.size() - 3000 : 0);
    EXPECT_EQ(result, c.result) << tail;
    EXPECT_NE(out.find(c.said), std::string::npos) << tail;
    EXPECT_EQ(HxDgParaGet("LinkSpeed"), 0u) << "LinkSpeed is put back";
    if (std::string(c.said) != kSkip) {
        EXPECT_EQ(HxRd16(g_HxDgCtx, 0x0004) & 0x2000, 0) << "the ASF unit is off again";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, AsfLoop,
    ::testing::Values(
        // Healthy: the chips with an ASF unit pass (both ports of the 0xB3
        // boards), every other family skips with its reason.
        AsfCase{"gmac2-b3", nullptr, 0, "packets at port B ... o.k."}, AsfCase{"gmac2-b3r0", nullptr, 0, "o.k."},
        AsfCase{"gmac2-b6", nullptr, 0, "packets at port A ... o.k."}, AsfCase{"gmac2-b3", nullptr, 0, "port B", 1},
        AsfCase{"gmac2-b7", nullptr, 0, kSkip}, AsfCase{"xmac-sx", nullptr, 0, kSkip},
        AsfCase{"xmac-tx", nullptr, 0, kSkip}, AsfCase{"xmac-t2", nullptr, 0, kSkip},
        AsfCase{"gmac-b0", nullptr, 0, kSkip}, AsfCase{"gmac-b1", nullptr, 0, kSkip},
        AsfCase{"gmac-b2", nullptr, 0, kSkip}, AsfCase{"gmac-onboard", nullptr, 0, kSkip},
        // A frame the ASF receive queue loses reaches no queue at all.
        AsfCase{"gmac2-b3", ".asf.drop", 820, "Flush Threshold"}, AsfCase{"gmac2-b6", ".asf.drop", 820, "Pattern id"},
        // A unit that diverts nothing, or a pattern that never matches: the
        // frame arrives unchanged in the normal queue.
        AsfCase{"gmac2-b3", ".asf.no-divert", 826, "that is identical with sent frame!"},
        AsfCase{"gmac2-b6", ".wol.pattern-miss", 826, "There is a frame in normal queue"},
        // A unit that cannot be switched off keeps the last frame from the normal queue.
        AsfCase{"gmac2-b3", ".asf.stays-on", 825, "Encountered error number 825"},
        AsfCase{"gmac2-b6", ".asf.stays-on", 825, "packets at port A"},
        // A transmit queue that stays busy, or keeps part of a frame, stops the next frame.
        AsfCase{"gmac2-b3", ".asf.tx-busy", 828, "PC=1"}, AsfCase{"gmac2-b6", ".asf.tx-busy", 828, "PC=1"},
        AsfCase{"gmac2-b3", ".asf.tx-level", 829, "Level=0x1"}),
    [](const ::testing::TestParamInfo<AsfCase>& i) {
        std::string n = std::string(i.param.adapter) + "_" + (i.param.fault ? i.param.fault : "healthy") + "_" +
                        std::to_string(i.param.loopPort);
        for (char& ch : n)
            if (!isalnum(uint8_t(ch))) ch = '_';
        return n;
    });

}  // namespace
