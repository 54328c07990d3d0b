// Test 1 and the waveform tests on a machine of the tests' own: one board
// of each register family, every port cabled to a wrap plug, selected the
// way the program selects it, and the test run through the dispatcher with
// its printed lines kept.
#pragma once
#include <functional>
#include <string>

#include "lifetest.h"

namespace regtest {

struct Board {
    const char* name;
    uint32_t device;
    const char* chip;
    const char* phy;
    unsigned ports;
};
// XMAC boards with the internal PHY, an external PHY on one port and on two;
// GMAC 0xB0-0xB2 copper and fibre; the second generation 0xB3 (two links),
// 0xB6 and 0xB7 (one each).
extern const Board kBoards[];
extern const size_t kBoardCount;
const Board& board(const std::string& name);

class RegMachine : public lifetest::EngineMachine {
protected:
    void SetUp() override;
    void select(const std::string& name);
    // The test's result through the dispatcher in advanced mode.
    int run(int number);
    // A test body called as it is, with the parameters as they stand and
    // the same printing.
    int runBody(int body);
    std::string printed;
    // Called with each line the test prints (the person watching the run).
    std::function<void(const std::string&)> watch;
};

}  // namespace regtest
