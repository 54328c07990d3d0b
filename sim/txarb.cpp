// The synchronous transmit arbiter of each port: "Trans arb Control"
// (0x0210 + p x 0x80, 8-bit) takes commands in pairs, the upper bit of a
// pair switching on: 0/1 arbiter stop/start, 2/3 rate control stop/start,
// 4/5 allocation of free bandwidth off/on, 6/7 force sync off/on. It reads
// back what was written last. A chip reset leaves the arbiter running
// without force sync.
//
// While the arbiter is stopped the MAC takes frames from both transmit
// queues into buffer RAM but sends none (sim/mac_frames.cpp); when it
// starts, the waiting frames leave one after the other, with force sync
// every frame of the synchronous queue before the first of the
// asynchronous queue, else in the order the queues took them. The rate
// control of the synchronous queue (interval timer and limit) is not
// modelled: its registers hold what is written.
#include <algorithm>
#include <cstring>

#include "sim/adapter.h"
#include "sim/faults.h"
#include "sim/mac.h"

namespace sim {
namespace {

constexpr uint32_t kTxArbControl = 0x0210, kPortStride = 0x80;
constexpr uint32_t kStop = 1u << 0, kStart = 1u << 1, kForceSyncOff = 1u << 6, kForceSyncOn = 1u << 7;

// The broken arbiter lets the waiting frames leave in the order taken.
bool ignoresForceSync(const AdapterModel& m) {
    return !faultTableEmpty() && fault(m.name + ".txarb.no-force-sync") != 0;
}

void release(AdapterModel& m, unsigned port) {
    MacPort& p = m.mac.ports[port];
    std::deque<TxFrame> held;
    held.swap(p.arbHeld);
    if (p.forceSync && !ignoresForceSync(m))
        std::stable_partition(held.begin(), held.end(), [](const TxFrame& t) { return t.queue == TxQueue::Sync; });
    for (TxFrame& t : held) mac::schedule(m, port, std::move(t));
}

void writeTxArbControl(AdapterModel& m, const Reg& r, uint32_t v, uint32_t lanes) {
    v &= lanes & 0xFF;
    m.store(r, v);
    const unsigned port = (r.offset - kTxArbControl) / kPortStride;
    if (port >= m.mac.portCount) return;
    MacPort& p = m.mac.ports[port];
    if (v & kForceSyncOff) p.forceSync = false;
    if (v & kForceSyncOn) p.forceSync = true;
    if (v & kStop) p.arbStopped = true;
    if ((v & kStart) && p.arbStopped) {
        p.arbStopped = false;
        release(m, port);
    }
}

}  // namespace

void bindTxArbRegister(Reg& r) {
    if (std::strcmp(r.name, "Trans arb Control") == 0) r.write = writeTxArbControl;
}

}  // namespace sim
