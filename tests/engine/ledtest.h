// The fixture of the LED tests on a small simulated machine: XMAC boards
// "x2" (two ports) and "x1" (one port), GMAC boards "g0" (0xB0 copper, two
// ports), "gf" (0xB0 fibre), "b3", "b6" and "b7" (copper).
//
// The user of the LED tests is played by the Question callback: on XMAC
// boards it looks at the lamps the adapter model shows (sim::adapterLeds) and
// answers YES only when every lamp of the kind asked about is in the state
// asked about, so a stuck LED (the fault "<adapter>.led.stuck") is answered NO
// and the test reports it. GMAC boards drive their LEDs through the PHY's LED
// override register: there a small PHY register file of the test takes the
// engine's PHY accesses (installed as the GMAC family's PHY routines), and
// the user notes the override value each question is asked with.
#pragma once
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/frame/hxdgctx.h"
#include "engine/hardware/hxgeinit.h"

namespace ledtest {

// A register file per port with pages (chip 0xB3 selects them through
// register 0x16; the others never do).
struct FakePhy {
    std::array<std::array<std::array<uint16_t, 32>, 4>, 2> regs{};
    struct Write {
        int port, page, reg;
        uint16_t value;
    };
    std::vector<Write> writes;
    int page(int port) const { return regs[size_t(port)][0][0x16] & 3; }
    uint16_t& at(int port, int reg) { return regs[size_t(port)][reg == 0x16 ? 0 : size_t(page(port))][size_t(reg)]; }
};
extern FakePhy g_phy;

// The user: the answer it gives regardless of the LEDs (0: it looks), the
// questions asked and, on GMAC boards, port 0's override at each question.
extern int g_forcedAnswer;
extern std::vector<int> g_questions;
extern std::vector<uint16_t> g_overrideAsked;

class Leds : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Selects the adapter and clears the PHY's write log and the printed text.
    void select(const std::string& name);
    // Test `number` through the dispatcher, with the user and a capturing Print.
    int run(int number);

    HxDgCallbacks callbacks_{};
    HxDgCardInfo* selected_ = nullptr;

private:
    HxGeLayerHooks savedHooks_{};
};

}  // namespace ledtest
