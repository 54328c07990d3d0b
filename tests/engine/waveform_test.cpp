// Tests 1401-1408: the copper PHY of the chosen port shows the chosen
// transmitter test mode (PHY register 9 bits 13-15) while the test waits for
// the user, and every PHY is back in normal mode once it is cancelled.
#include <string>

#include "engine/frame/hxdgctx.h"
#include "engine/frame/hxdgpara.h"
#include "engine/frame/hxdgtests.h"
#include "engine/hardware/hxxmac2.h"
#include "engine/probeengine.h"
#include "regtest.h"

namespace regtest {
namespace {

constexpr uint16_t kModeBits = 0xE000;

uint16_t reg9(int port) {
    uint16_t v = 0xFFFF;
    EXPECT_EQ(HxMacPhyRead(g_HxDgCtx, g_HxDgCtx, port, 9, &v), 0);
    return v;
}

struct WaveCase {
    const char* what;
    const char* board;
    int number;
    int port;           // the PHY that must show the mode; -1: the port is not there
    uint16_t mode;      // register 9 bits 13-15 while the test waits
    const char* line;   // printed before the wait
};
void PrintTo(const WaveCase& c, std::ostream* os) { *os << c.what; }

const WaveCase kWave[] = {
    {"B6PortAWaveform", "b6", 1401, 0, 1, "(1) Transmit Waveform Test selected\n"},
    {"B3PortBSlaveJitter", "b3", 1406, 1, 3, "(3) Slave Transmit Jitter Test selected\n"},
    {"B6MasterJitter", "b6", 1403, 0, 2, "(2) Master Transmit Jitter Test selected\n"},
    {"G2PortBMasterJitter", "g2", 1404, 1, 2, "(2) Master Transmit Jitter Test selected\n"},
    {"XmacExternalDistortion", "xe", 1407, 0, 4, "(4) Transmitter Destortion Test selected\n"},
    {"OnePortBoardPortB", "b7", 1408, -1, 0, "Port B not present\n"},
};

class Waveform : public RegMachine, public ::testing::WithParamInterface<WaveCase> {};

TEST_P(Waveform, HoldsTheModeUntilCancelledThenNormal) {
    const WaveCase& c = GetParam();
    select(c.board);
    int seen = -1;
    watch = [&](const std::string& line) {
        if (line != c.line) return;
        if (c.port >= 0) seen = (reg9(c.port) & kModeBits) >> 13;
        HxDgTestCancel();
    };
    EXPECT_EQ(run(c.number), HXDG_TEST_CANCELLED) << printed;
    EXPECT_NE(printed.find(c.line), std::string::npos) << printed;
    if (c.port >= 0) {
        EXPECT_EQ(seen, c.mode) << printed;
    }
    for (uint32_t p = 0; p < g_HxDgCtx->NumPorts; ++p) EXPECT_EQ(reg9(int(p)) & kModeBits, 0) << "port " << p;
}

INSTANTIATE_TEST_SUITE_P(Cases, Waveform, ::testing::ValuesIn(kWave),
                         [](const auto& p) { return std::string(p.param.what); });

// Fibre boards have no transmitter test modes: the test ends at once.
TEST_F(RegMachine, WaveformOnFibreReturnsAtOnce) {
    select("gf");
    EXPECT_EQ(run(1401), 0);
    EXPECT_EQ(printed, "");
}

// A sub-test beyond the five modes selects the last one, not a name past
// the table nor a value beyond the three-bit field.
TEST_F(RegMachine, WaveformClampsTheSubTest) {
    select("b6");
    HxDgParaSet("WavePort", 0);
    HxDgParaSet("SubTest", 9);
    int seen = -1;
    watch = [&](const std::string& line) {
        if (line.find(" selected\n") == std::string::npos || line[0] != '(') return;
        seen = reg9(0) >> 13;
        HxDgTestCancel();
    };
    EXPECT_EQ(runBody(HXDG_BODY_WAVEFORM), 0);
    EXPECT_NE(printed.find("(4) Transmitter Destortion Test selected\n"), std::string::npos) << printed;
    EXPECT_EQ(seen, 4);
}

}  // namespace
}  // namespace regtest
