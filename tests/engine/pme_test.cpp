// The PME test (1502 magic packet, 1503 link change) on the default machine
// with the operator at the bench: the operator cables the port to the
// repeater station, which holds the magic packet back while the adapter is
// told to sleep, and pulls and plugs the cable at the link-change steps.
// Healthy boards pass; each fault of the wake-up path, and a bench that
// cannot do its part, gives its number.
#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/frame/hxdgctx.h"
#include "engine/frame/hxdgpara.h"
#include "engine/probeengine.h"
#include "engine/testmodules/hxdgpow.h"
#include "defaultmachine.h"
#include "enginetest.h"
#include "platform/clock.h"
#include "sim/description.h"
#include "sim/sim.h"

namespace {

struct PmeCase {
    const char* adapter;
    int test;
    const char* fault;  // without the adapter's name; null: healthy
    int result;
    const char* printed = nullptr;  // a text the run must print
    uint32_t dState = 0;            // a sleeping state runs the body with the user's DState
    int cancelAt = -1;              // the question (message code) answered Cancel
    const char* cable = nullptr;    // the port's cable fixed to this kind instead of the operator's
    int questions = -1;             // how many questions the run asks (-1: not counted)
};
void PrintTo(const PmeCase& c, std::ostream* os) {
    *os << c.adapter << " " << c.test << " " << (c.fault ? c.fault : "healthy") << " D" << c.dState;
}

std::vector<int> g_asked;
int g_cancelAt = -1;
int answer(HxDgMessageCode code, HxDgButtonCode first, HxDgButtonCode second, HxDgButtonCode) {
    g_asked.push_back(int(code));
    return int(code) == g_cancelAt ? second : first;
}

// The default machine with the adapter's operator cables fixed to `kind`.
void bootWithFixedCable(const std::string& adapter, const std::string& kind) {
    std::ifstream in(NP_SOURCE_DIR "/data/machine.json");
    std::stringstream text;
    text << in.rdbuf();
    std::string json = text.str();
    const size_t from = json.find("\"name\": \"" + adapter + "\"");
    ASSERT_NE(from, std::string::npos);
    const size_t to = json.find("\"name\":", from + 1);
    const std::string plug = "\"cable\": \"operator\"";
    for (size_t at = json.find(plug, from); at != std::string::npos && at < to; at = json.find(plug, at))
        json.replace(at, plug.size(), "\"cable\": \"" + kind + "\"");
    sim::bootFromText(json, sim::stateDir());
}

uint16_t pmCsr(const sim::AdapterDesc& a) {
    uint16_t v = 0;
    sim::configRead(a.loc.bus, a.loc.device, a.loc.function, 0x4C, &v, 2);
    return v;
}

class Pme : public defaultmachine::Test<PmeCase> {};

TEST_P(Pme, TheTestGivesItsNumber) {
    const PmeCase& c = GetParam();
    if (c.cable) bootWithFixedCable(c.adapter, c.cable);
    startAndSelect(c.adapter);
    ASSERT_FALSE(HasFatalFailure());
    if (c.fault) sim::setFault(std::string(c.adapter) + c.fault, 1);
    HxDgCallbacks callbacks{};
    callbacks.Print = enginetest::CapturePrint;
    callbacks.Question = answer;
    enginetest::g_printed.clear();
    g_asked.clear();
    g_cancelAt = c.cancelAt;
    const HxDgRunOptions advanced{1, 0};
    g_HxDgCtx->AdvancedPrint = 1;  // every notice, for the failure's text
    int result;
    if (c.dState) {
        // The wrappers fix DState at 0, and the dispatcher would set the
        // sleeping adapter up again after the pass: the body runs alone.
        HxDgAdapterContext* ctx = g_HxDgCtx;
        ctx->Callbacks = callbacks;
        g_HxDg.CancelFlag.store(0);
        HxDgParaSet("DState", c.dState);
        HxDgParaSet("WOLMode", c.test == 1502 ? 1 : 4);
        result = HxDgPmeTest(ctx);
    } else {
        result = HxDgCoreDispatch(c.test, &advanced, &callbacks);
    }
    const std::string& out = enginetest::g_printed;
    EXPECT_EQ(result, c.result) << out.substr(out.size() > 3000 ? out.size() - 3000 : 0);
    if (c.printed) {
        EXPECT_NE(out.find(c.printed), std::string::npos) << out;
    }
    if (c.questions >= 0) {
        EXPECT_EQ(int(g_asked.size()), c.questions);
    }
    if (c.dState && result == 0 && c.test == 1502) {
        // Asleep with PME enabled: the station sends the magic packet back
        // after its delay, and the wake-up logic raises PME status.
        EXPECT_EQ(pmCsr(*a) & 0x8103, 0x0100 | c.dState) << "asleep, PME enabled, no wake-up yet";
        plat::clockSleepUs(6000000);
        EXPECT_EQ(pmCsr(*a) & 0x8000, 0x8000) << "the held magic packet woke the adapter";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, Pme,
    ::testing::Values(
        // Descriptor rings.
        PmeCase{"gmac-b2", 1502, nullptr, 0, "Magic Packet is OK\n", 0, -1, nullptr, 2},
        PmeCase{"gmac-b2", 1503, nullptr, 0, "Wake on Link Change OK\n", 0, -1, nullptr, 3},
        PmeCase{"gmac-b2", 1502, ".wol.no-pme", 574, "Failed to detect Magic Packet\n"},
        PmeCase{"gmac-b2", 1503, ".wol.no-pme", 580},
        PmeCase{"gmac-b2", 1503, ".wol.no-link-wake", 580, "Wake on Link status NOT set\n"},
        PmeCase{"gmac-b2", 1502, ".wol.no-link-wake", 0},
        // A bench that cannot do its part: a wrap plug sends the magic packet
        // back before the adapter sleeps; a cable nobody can pull never
        // changes the link.
        PmeCase{"gmac-b2", 1502, nullptr, 574, nullptr, 0, -1, "wrap"},
        PmeCase{"gmac-b2", 1503, nullptr, 580, nullptr, 0, -1, "repeater", 3},
        // Sleeping states: the test leaves the adapter asleep, the station's
        // packet wakes it; D3 needs PME from D3cold, which the early 0xB0
        // parts lack (before any question).
        PmeCase{"gmac-b2", 1502, nullptr, 0, "Press power button !!!\n", 1},
        PmeCase{"gmac-b0", 1502, nullptr, 575, "No VAUX set in PM Capabilities: 0x", 3, -1, nullptr, 0},
        // The operator cancels.
        PmeCase{"gmac-b2", 1502, nullptr, HXDG_TEST_CANCELLED, nullptr, 0, HXDG_MSG_MAGIC_IS_SENT},
        PmeCase{"gmac-b2", 1503, nullptr, HXDG_TEST_CANCELLED, nullptr, 0, HXDG_MSG_PLUG_CABLE},
        // List elements.
        PmeCase{"gmac2-b3", 1502, nullptr, 0, "Magic Packet is OK\n"},
        PmeCase{"gmac2-b3", 1503, nullptr, 0, "Wake on Link Change OK\n"},
        PmeCase{"gmac2-b7", 1502, ".wol.no-pme", 574}, PmeCase{"gmac2-b6", 1503, ".wol.no-link-wake", 580},
        PmeCase{"gmac2-b7", 1502, nullptr, 0, "Press power button !!!\n", 3},
        // Boards without the GM copper PHY.
        PmeCase{"xmac-sx", 1502, nullptr, 0, "This adapter does not support PME test\n"},
        PmeCase{"gmac-b1", 1503, nullptr, 0, "This adapter does not support PME test\n"}),
    [](const ::testing::TestParamInfo<PmeCase>& i) {
        std::string n = std::to_string(i.index) + "_" + i.param.adapter + "_" + std::to_string(i.param.test) + "_" +
                        (i.param.fault ? i.param.fault : "healthy");
        for (char& ch : n)
            if (!isalnum(uint8_t(ch))) ch = '_';
        return n;
    });

}  // namespace
