// The special tests (701-707) and the wake-on-LAN test (1501) on one board of
// each family of the default machine: healthy they pass; each fault of the
// parity, power, buffer-unit, CRC, time-stamp and wake-up models makes its
// test report its own number.
#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "engine/probeengine.h"
#include "defaultmachine.h"
#include "enginetest.h"
#include "sim/description.h"
#include "sim/sim.h"

namespace {

struct FaultCase {
    const char* adapter;
    int test;
    const char* fault;  // without the adapter's name; null: healthy
    int result;
};
void PrintTo(const FaultCase& c, std::ostream* os) {
    *os << c.adapter << " " << c.test << " " << (c.fault ? c.fault : "healthy");
}

int confirm(HxDgMessageCode, HxDgButtonCode first, HxDgButtonCode, HxDgButtonCode) { return first; }

class SpclFault : public defaultmachine::Test<FaultCase> {};

TEST_P(SpclFault, TheTestReportsItsNumber) {
    const FaultCase& c = GetParam();
    startAndSelect(c.adapter);
    ASSERT_FALSE(HasFatalFailure());
    if (c.fault) sim::setFault(std::string(c.adapter) + c.fault, 1);
    HxDgCallbacks callbacks{};
    callbacks.Print = enginetest::CapturePrint;
    callbacks.Question = confirm;
    enginetest::g_printed.clear();
    const HxDgRunOptions advanced{1, 0};
    const int result = HxDgCoreDispatch(c.test, &advanced, &callbacks);
    const std::string& out = enginetest::g_printed;
    EXPECT_EQ(result, c.result) << out.substr(out.size() > 3000 ? out.size() - 3000 : 0);
}

INSTANTIATE_TEST_SUITE_P(
    Table, SpclFault,
    ::testing::Values(
        // XMAC: two ports, internal PHY, 64-bit bus (case D runs too).
        FaultCase{"xmac-sx", 701, nullptr, 0}, FaultCase{"xmac-sx", 701, ".pci.parity-missed", 500},
        FaultCase{"xmac-sx", 702, ".desc.dev0-ignored", 515}, FaultCase{"xmac-sx", 703, ".mac.crc-always", 533},
        FaultCase{"xmac-sx", 704, ".mac.timestamp-stuck", 526}, FaultCase{"xmac-sx", 705, ".pm.keeps-setup", 593},
        // GMAC on descriptor rings.
        FaultCase{"gmac-b0", 701, ".pci.parity-missed", 500}, FaultCase{"gmac-b0", 702, ".desc.dev0-ignored", 515},
        FaultCase{"gmac-b0", 703, ".mac.crc-always", 533}, FaultCase{"gmac-b0", 704, ".mac.timestamp-stuck", 526},
        FaultCase{"gmac-b0", 705, ".pm.keeps-setup", 593},
        // The chain reports the first failing sub-test, not the last one's pass.
        FaultCase{"gmac-b0", 707, ".desc.dev0-ignored", 515}, FaultCase{"gmac-b0", 707, ".pm.keeps-setup", 593},
        // List elements: a chip that keeps its set-up (0xB3 after revision 0), one that resets it.
        FaultCase{"gmac2-b3", 705, nullptr, 0}, FaultCase{"gmac2-b3", 705, ".pm.loses-setup", 594},
        FaultCase{"gmac2-b3", 707, ".pm.loses-setup", 594}, FaultCase{"gmac2-b7", 705, ".pm.keeps-setup", 593},
        FaultCase{"gmac2-b7", 706, nullptr, 0},
        // Wake-on-LAN on descriptor rings: magic packets and patterns.
        FaultCase{"gmac-b2", 1501, nullptr, 0}, FaultCase{"gmac-b2", 1501, ".wol.no-pme", 574},
        FaultCase{"gmac-b2", 1501, ".wol.pattern-miss", 579}, FaultCase{"xmac-sx", 1501, nullptr, 0},
        // ... and on list elements.
        FaultCase{"gmac2-b3", 1501, nullptr, 0}, FaultCase{"gmac2-b7", 1501, ".wol.no-pme", 574},
        FaultCase{"gmac2-b6", 1501, ".wol.pattern-miss", 579}),
    [](const ::testing::TestParamInfo<FaultCase>& i) {
        std::string n = std::string(i.param.adapter) + "_" + std::to_string(i.param.test) + "_" +
                        (i.param.fault ? i.param.fault : "healthy");
        for (char& ch : n)
            if (!isalnum(uint8_t(ch))) ch = '_';
        return n;
    });

}  // namespace
