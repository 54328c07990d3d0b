// The descriptor engine of the descriptor-ring chips (XMAC and GMAC
// 0xB0-0xB2): one buffer management unit per queue (receive of each port,
// synchronous and asynchronous transmit of each port) walking a chain of
// 40-byte descriptors in host memory.
//
// Descriptor (little-endian words): 0x00 control (bit 31 OWN, 30 start of
// frame, 29 end of frame, 28 interrupt at end of frame, 25 receive status
// valid, 16-23 opcode, 0-15 buffer length), 0x04 physical address of the next
// descriptor, 0x08/0x0C buffer address (low/high), 0x10 receive status or
// the transmit marker, 0x14 receive time stamp, 0x18 checksums, 0x1C checksum
// start positions (on chip 0xB2 bit 31 is a second OWN bit and the word takes
// a copy of the completed control word), 0x20/0x24 the host's own words.
//
// A queue runs once its BMU CSR has released all reset pairs and got the
// start command; it begins at "curr descr addr". A running queue follows the
// chain while it finds OWN set: a transmit queue gathers the buffers of a frame
// up to end of frame and hands the frame to its port, a receive queue stores
// each frame its port holds into as many buffers as it needs and writes the
// status and time stamp into the frame's last descriptor. Each descriptor
// done gets OWN cleared and its length (receive: the bytes stored); an end of
// frame with bit 28 set raises the queue's end-of-frame interrupt. When the
// queue meets a descriptor the host still owns, it goes idle and looks again
// only at the next start command or expiry of the descriptor poll timer.
//
// DMA goes through the arena only: a descriptor or buffer outside it (or a
// non-zero high address word) raises the bus interface's error bit and
// "received master abort", touches no host memory and halts the queue until
// its reset. The work takes bus time in the clock's fast mode. Everything
// runs with the model's lock held.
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

// End-of-frame interrupt of each queue slot (queue base / 0x80): receive of
// port 0 and 1, then synchronous and asynchronous transmit of port 0 and 1.
constexpr std::array<uint32_t, 8> kIrqDescEof = {1u << 17, 1u << 14, 0, 0, 1u << 11, 1u << 8, 1u << 5, 1u << 2};

constexpr uint32_t kDescOwn = 1u << 31;
constexpr uint32_t kDescStartOfFrame = 1u << 30;
constexpr uint32_t kDescEndOfFrame = 1u << 29;
constexpr uint32_t kDescIrqAtEof = 1u << 28;
constexpr uint32_t kDescStatusValid = 1u << 25;
constexpr uint32_t kDescTimeStampValid = 1u << 24;  // receive: word 0x14 holds the frame's time stamp
constexpr uint32_t kDescTxNoCrc = 1u << 25;         // transmit, first descriptor: no FCS appended
constexpr uint32_t kDescDev0 = 1u << 26;            // receive: DEV_0, the buffer's data go nowhere
constexpr uint32_t kDescLength = 0xFFFF;
constexpr uint32_t kDescSize = 40;

// The BMU CSR commands of a descriptor queue.
constexpr uint32_t kBmuAckEof = 1u << 2;
constexpr uint32_t kBmuStart = 1u << 4;
constexpr uint32_t kBmuStop = 1u << 5;
constexpr uint32_t kBmuResetOn = 0x00155500;  // the first bit of each reset pair

struct DescQueue {
    bool running = false;  // started and not stopped or reset since
    bool idle = true;      // met a descriptor the host owns; waits for start or poll
    bool halted = false;   // a DMA error stopped it until its reset
    bool holding = false;  // transmit: a gathered frame its port had no room for
    Frame held;
    uint32_t heldNext = 0;  // transmit: the descriptor after the held frame's last
    std::vector<uint32_t> heldDescs;
};

class DescEngine {
public:
    void reset();
    // Work may be due (read without the model's lock by the clock listener).
    bool busy() const { return busy_.on(); }
    // A BMU CSR write of the queue in `slot` (the bits written).
    void command(AdapterModel& m, unsigned slot, uint32_t bits);
    // The queue has no transfer left (BMU CSR idle bit).
    bool idle(unsigned slot) const;
    // Everything due: poll timer, transmits, receives.
    void catchUp(AdapterModel& m);
    // The clock time of the next event after a catch-up: `nowNs` while a
    // queue can move, the poll timer's expiry while a queue waits for it;
    // a queue waiting for its port (room to send, a frame to receive) waits
    // for the MAC's events.
    uint64_t nextEventNs(AdapterModel& m, uint64_t nowNs) const;
    // Writes to the queues' short control/status registers at 0x0060-0x0077.
    void observeWrite(AdapterModel& m, uint32_t offset, unsigned width, uint32_t value);

    std::array<DescQueue, 8> q{};
    // The descriptor poll timer.
    bool pollRunning = false;
    uint64_t pollStartUs = 0;  // clock time the current count began

private:
    friend void bindDescRegister(Reg& r);
    void pollIdleQueues(AdapterModel& m);
    void updateBusy();
    bool inPass_ = false;
    plat::ClockWork busy_;  // the clock's readings drive the queues while set
};

// Gives the poll timer's registers their functions (from bindRegister).
void bindDescRegister(Reg& r);

namespace desc {

bool isRx(unsigned slot);
unsigned portOf(unsigned slot);
uint32_t queueRegs(unsigned slot);  // window offset of the queue's register block

// DMA with the error rule above; false after an error (the queue halted).
bool hostRead(AdapterModel& m, unsigned slot, uint32_t phys, void* dst, uint32_t len);
bool hostWrite(AdapterModel& m, unsigned slot, uint32_t phys, const void* src, uint32_t len);

// One descriptor in host memory.
struct Desc {
    uint32_t w[8];  // words 0x00-0x1C
};
bool readDesc(AdapterModel& m, unsigned slot, uint32_t phys, Desc* d);
// Whether the adapter owns it (chip 0xB2: both OWN bits).
bool owned(const AdapterModel& m, const Desc& d);
// Hands a finished descriptor back: the control word (chip 0xB2: into word
// 0x1C too) and, for a receive frame's last buffer, status and time stamp.
bool complete(AdapterModel& m, unsigned slot, uint32_t phys, uint32_t control, const Frame* last);

// The queue's "curr descr addr": where it works now (false in *reachable,
// the bus error raised and the queue halted, when the high word is not 0).
uint32_t currentAddress(AdapterModel& m, unsigned slot, bool* reachable);
void setCurrentAddress(AdapterModel& m, unsigned slot, uint32_t phys);

// The frame paths (desc_frames.cpp): false when the queue must wait.
bool runTx(AdapterModel& m, unsigned slot);
bool runRx(AdapterModel& m, unsigned slot);

}  // namespace desc
}  // namespace sim
