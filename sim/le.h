// The list-element engine of the second-generation chips: one prefetch unit
// per queue, the special-action unit and the status unit.
//
// A prefetch unit owns a ring of 8-byte elements in host memory (address,
// last index = size - 1). The host writes elements and moves the put index;
// the unit fetches the elements between its get index and the put index,
// checks each opcode against its unit's set and moves the get index past what
// it took. An element whose OWN bit (opcode bit 7) is clear, or whose opcode
// the unit does not know, is refused: the unit raises its queue's interrupt
// bit and goes on with the next element. The receive unit stores each
// frame the port's MAC holds into the buffers of the elements; the transmit
// units gather buffers until an element carries end of packet and hand the
// frame to the MAC. The status unit writes what happened into the status
// ring (receive status, time stamps, transmit indices), each element with
// OWN set for the host, and raises the status burst interrupt; it writes only
// into slots whose OWN bit the host has cleared. The special-action unit reads
// one element per port from the port ring when it starts and when polled.
//
// Element: data word (buffer address or value), 16-bit length, control byte
// (0x80 end of packet), opcode byte; all little-endian.
//
// Every element and buffer moves through the DMA arena; an address outside it
// raises kHwErrMasterAbort, touches no host memory and halts that unit until
// its reset. The work takes bus time in the clock's fast mode. Everything
// runs at AdapterModel::catchUp, with the model's lock held.
#pragma once
#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

#include "platform/clock.h"
#include "sim/frame.h"

namespace sim {

class AdapterModel;
struct Reg;

// Interrupt sources of the engine ("Interrupt Source").
constexpr uint32_t kIrqLeStatusBurst = 1u << 30;  // the status unit wrote elements
constexpr uint32_t kIrqLeSpecial = 1u << 27;      // the special-action unit refused an element
// The queue's unit refused an element, by queue slot (queue base / 0x80):
// receive 0/1, then synchronous and asynchronous transmit of port 0 and 1.
constexpr std::array<uint32_t, 8> kIrqLeQueue = {1u << 2, 1u << 10, 0, 0, 1u << 1, 1u << 0, 1u << 9, 1u << 8};
// Hardware-error source: a bus-master transfer found no memory (the bus
// interface's error bit of the second-generation layout); configuration
// status bit 13 records the master abort as well.
constexpr uint32_t kHwErrMasterAbort = 1u << 27;
constexpr uint32_t kCfgReceivedMasterAbort = 1u << 13;

// Status element opcodes (OWN added by the unit).
constexpr uint8_t kLeOwn = 0x80;
constexpr uint8_t kLeRxStatus = 0x60;
constexpr uint8_t kLeTimeStamp = 0x61;
constexpr uint8_t kLeTxIndex = 0x68;
constexpr uint8_t kLeEndOfPacket = 0x80;  // control byte of a data element

struct LeElement {
    uint32_t data = 0;
    uint16_t length = 0;
    uint8_t control = 0;
    uint8_t opcode = 0;
};

// A prefetch unit's own state beside its registers.
struct LeUnit {
    bool halted = false;            // a DMA error stopped it until its reset
    std::vector<uint8_t> gather;    // transmit: bytes of the packet so far
    uint32_t gatheredBuffers = 0;   // transmit: buffers of the packet so far
    bool holding = false;           // transmit: a whole frame the MAC had no room for
    Frame held;
    uint32_t highAddress = 0;       // the upper address word of the next buffer
    uint32_t waitingAt = ~0u;       // receive: get index of a fetched buffer set waiting for a frame
};
constexpr uint32_t kNoIndex = ~0u;

struct LeState {
    std::array<LeUnit, 8> units{};
    bool specialHalted = false;
    bool statusHalted = false;
    bool txDone = false;  // a transmit unit finished a frame in this pass
};

class LeEngine {
public:
    void reset() {
        s = LeState{};
        setBusy(0);
    }
    // Units that may have work (by slot): set by the host's writes to their
    // registers, cleared by a pass that leaves them nothing to take, so that
    // the clock's many readings cost nothing while the engine rests (read
    // without the model's lock by the clock listener).
    void wake(unsigned slot) { setBusy(uint8_t(busy_.load(std::memory_order_relaxed) | (1u << (slot % 8)))); }
    void wakeAll() { setBusy(0xFF); }
    bool busy() const { return busy_.load(std::memory_order_relaxed) != 0; }
    // Moves everything that is due: fetches, transmits, receives, status.
    void catchUp(AdapterModel& m);
    // The clock time of the next event after a catch-up: `nowNs` while a
    // unit can move; a unit waiting for its port (room to send, a frame to
    // receive) waits for the MAC's events, one waiting for the host for a
    // register write.
    uint64_t nextEventNs(AdapterModel& m, uint64_t nowNs) const;
    // Whether the queue's unit has nothing left to do (BMU idle bit).
    bool unitIdle(const AdapterModel& m, unsigned slot) const;

    LeState s;

private:
    void setBusy(uint8_t units) {
        busy_.store(units, std::memory_order_relaxed);
        work_.set(units != 0);
    }
    bool inPass_ = false;  // a doorbell inside a pass starts no second one
    std::atomic<uint8_t> busy_{0};
    plat::ClockWork work_;  // the clock's readings drive the units while any may have work
};

// Gives the engine's registers their functions (from bindRegister).
void bindLeRegister(Reg& r);

// ---- Inside the engine (le*.cpp) -------------------------------------------
namespace le {

// A prefetch unit's queue slot: the queue's port and kind.
enum class QueueKind { Rx, TxSync, TxAsync };
QueueKind kindOf(unsigned slot);
unsigned portOf(unsigned slot);
uint32_t queueBase(unsigned slot);  // window offset of the queue's BMU block (0x400 + base)

// Whether the unit of this kind takes the opcode (OWN set, known opcode).
bool validOpcode(QueueKind kind, uint8_t opcode);
bool validSpecialOpcode(uint8_t opcode);

// DMA of host memory with the error rule above; false after an error.
bool hostRead(AdapterModel& m, uint32_t phys, void* dst, uint32_t len);
bool hostWrite(AdapterModel& m, uint32_t phys, const void* src, uint32_t len);
void spendBusTime(AdapterModel& m, uint32_t bytes);
LeElement decode(const uint8_t b[8]);

// The status unit: free slots and writing one element.
unsigned statusRoom(AdapterModel& m, unsigned wanted);
bool statusWrite(AdapterModel& m, const LeElement& e);

// A prefetch unit's fetch (le.cpp): whether it may fetch, the element at its
// get index (false when none or after a DMA error), moving past it, and the
// opcode check that raises the queue's interrupt for a refused element.
bool unitRunning(AdapterModel& m, unsigned slot);
bool nextElement(AdapterModel& m, unsigned slot, LeElement* e, uint32_t* get);
bool elementAt(AdapterModel& m, unsigned slot, uint32_t index, LeElement* e);
uint32_t ringSize(const AdapterModel& m, unsigned slot);
uint32_t putIndex(const AdapterModel& m, unsigned slot);
uint32_t getIndex(const AdapterModel& m, unsigned slot);
void setGet(AdapterModel& m, unsigned slot, uint32_t index);
bool takeOpcode(AdapterModel& m, unsigned slot, const LeElement& e);

// The frame paths of one unit (le_frames.cpp): false when the unit must wait.
void runRx(AdapterModel& m, unsigned slot);
void runTx(AdapterModel& m, unsigned slot);

}  // namespace le
}  // namespace sim
