// The person at the bench. At a cabling prompt the operator plugs what it
// asked for at once (the engine's next access sees the new line). At the
// power-management steps the person takes the time a bench takes: a cable
// pulled and plugged in again is out long enough for the link to drop, and
// after plugging a cable in the person watches the link lamps and confirms
// once the negotiation is over, as the step expects the link change to have
// happened by then.
#include <algorithm>
#include <vector>

#include "platform/clock.h"
#include "sim/adapter.h"
#include "sim/wire.h"

namespace sim {
namespace wire {
namespace {

constexpr uint64_t kHandUs = 500000;       // a cable out of its socket before it goes back in
constexpr uint64_t kLookUs = 100000;       // between two looks at the lamps
constexpr uint64_t kPatienceUs = 10000000;  // the longest a person waits for a lamp

void step(AdapterModel& m, plat::CablingPrompt prompt) {
    m.alter([prompt](AdapterModel& am) { operatorConfirmed(am, prompt); });
}

// The operator's ports' lamps, looked at until none is still negotiating.
void watchLamps(AdapterModel& m) {
    std::vector<unsigned> theirs;
    m.peek([&theirs](const AdapterModel& am) {
        for (unsigned p = 0; p < std::min(am.mac.portCount, unsigned(kMacPorts)); ++p)
            if (am.mac.ports[p].cable.byOperator) theirs.push_back(p);
    });
    for (uint64_t waited = 0;; waited += kLookUs) {
        bool coming = false;
        for (unsigned p : theirs)
            if (m.linkNow(p) == AdapterModel::LinkNow::Coming) coming = true;
        if (!coming || waited >= kPatienceUs) return;
        plat::clockSleepUs(kLookUs);
    }
}

}  // namespace

void operatorTends(AdapterModel& m, plat::CablingPrompt prompt) {
    switch (prompt) {
    case plat::CablingPrompt::RemoveAndPlug:
        step(m, plat::CablingPrompt::RemoveCable);
        watchLamps(m);  // the board sees its line go dark
        plat::clockSleepUs(kHandUs);
        step(m, plat::CablingPrompt::PlugCable);
        watchLamps(m);
        return;
    case plat::CablingPrompt::RemoveCable:
    case plat::CablingPrompt::PlugCable:
        step(m, prompt);
        watchLamps(m);
        return;
    default:
        step(m, prompt);
        return;
    }
}

}  // namespace wire
}  // namespace sim
