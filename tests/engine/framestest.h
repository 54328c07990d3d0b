// The frame tests' fixture: the three family boards of familyboards.h (XMAC
// and GMAC on descriptor rings, a list-element chip), every port cabled
// alike, the engine started and one board selected; a test number runs
// through the dispatcher as the program runs it, its print collected.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "familyboards.h"
#include "lifetest.h"

namespace framestest {

using loopslots::Cabling;

class FrameMachine : public lifetest::EngineMachine {
protected:
    void TearDown() override;
    // Boots the machine, starts the engine and selects board `board` of
    // familyboards::kBoards (print collected in enginetest::g_printed).
    void boot(size_t board, Cabling cabling = Cabling::Wrap);
    // The board's adapter name, for its faults.
    std::string adapter() const { return familyboards::kBoards[board_].name; }
    // Runs test `number` in advanced mode, every cabling question answered OK.
    int run(int number);
    // The last 3000 characters printed, for failure messages.
    static std::string printed();

private:
    size_t board_ = 0;
};

}  // namespace framestest
