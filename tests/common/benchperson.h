// Running the offered tests of an adapter of the default machine as the
// program does, for the integration test and the benchmark: the tests the
// shipped data files offer each adapter model, and the person at the bench
// who answers the engine's questions.
#pragma once
#include <string>
#include <vector>

#include "engine/probeengine.h"

namespace benchperson {

// The listed adapters of the default machine (data/machine.json), by name.
std::vector<std::string> listedAdapters();

// The engine's test numbers the data files offer the adapter model
// "VVVV:DDDD:SSSS:SSSS": its entries in the file's order, each entry's
// sub-tests by index. Empty when the model is not described.
std::vector<int> offeredTests(const std::string& modelKey);
std::string modelKey(uint16_t vendor, uint16_t device, uint16_t subVendor, uint16_t subsystem);

// Whether the test asks for a cable (echo, link tests at a repeater and on
// a loop cable, wrap plug and repeater on port A and B before they run; the
// PME tests 1502 and 1503 at their steps).
bool asksForACable(int number);

// Whether the test runs until it is cancelled (the waveform tests
// 1401-1408, which the person cancels once the PHY shows its test mode).
bool runsUntilCancelled(int number);
// Whether a printed line is the one after which such a test only waits: the
// mode it selected, or the port it was asked for not being there (inline:
// the engine's own tests, linked with the engine's objects, use it too).
inline bool showsTestMode(const std::string& l) {
    const auto endsWith = [&l](const std::string& tail) {
        return l.size() >= tail.size() && l.compare(l.size() - tail.size(), tail.size(), tail) == 0;
    };
    return (!l.empty() && l[0] == '(' && endsWith(" selected\n")) ||
           (l.rfind("Port ", 0) == 0 && endsWith(" not present\n"));
}

// The callbacks of a run on `adapter`: OK to each cabling prompt, the LED
// questions answered by looking at the board (boards whose lamps the model
// does not show are taken to show what the engine drove, as a healthy board
// does), Abort when a link does not come up (the bench is cabled: there is
// nothing to plug), the first button to anything else. The printed text is
// kept (its last few KB).
HxDgCallbacks callbacks(const std::string& adapter);
std::string& printed();

}  // namespace benchperson
