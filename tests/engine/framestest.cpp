/*
 * Boots one of the family boards with the chosen cabling, then runs tests by number through the
 * dispatcher, with the print buffer emptied before each run so that it holds that run's output
 * alone.
 */
#include "framestest.h"

#include "engine/probeengine.h"
#include "enginetest.h"
#include "sim/sim.h"

namespace framestest {

namespace {
int confirm(HxDgMessageCode, HxDgButtonCode first, HxDgButtonCode, HxDgButtonCode) { return first; }
}  // namespace

void FrameMachine::TearDown() {
    // Faults go first, so the base class tears down without them.
    sim::clearFaults();
    EngineMachine::TearDown();
}

void FrameMachine::boot(size_t board, Cabling cabling) {
    board_ = board;
    start(familyboards::machine(cabling));
    // Board indexes start at 0 and their device numbers at 2, so board 1 is device 3.
    ASSERT_NO_FATAL_FAILURE(lifetest::selectCard(uint32_t(2 + board)));
    ctx->Callbacks.Print = enginetest::CapturePrint;
    enginetest::g_printed.clear();
}

int FrameMachine::run(int number) {
    HxDgCallbacks callbacks{};
    callbacks.Print = enginetest::CapturePrint;
    callbacks.Question = confirm;
    enginetest::g_printed.clear();
    const HxDgRunOptions advanced{1, 0};
    return HxDgCoreDispatch(number, &advanced, &callbacks);
}

std::string FrameMachine::printed() {
    const std::string& s = enginetest::g_printed;
    return s.size() > 3000 ? s.substr(s.size() - 3000) : s;
}

}  // namespace framestest
