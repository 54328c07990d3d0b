// The ports' MACs of an adapter (XMAC on chip 0x0A, GMAC on the later
// chips), their MAC FIFOs, statistics counters, PHYs and cables: one state
// record per port. The register functions (mac_xmac.cpp, mac_gmac.cpp) keep
// the registers' bits in the window's storage and the state here; the frame
// path (mac_frames.cpp) implements sim/frame.h.
//
// Register windows: XMAC register r of port p is the 16-bit word at 0x2000 +
// p x 0x1000 + 2r (a 32-bit register is two words, r and r + 2); GMAC
// register g of port p is the 16-bit word at 0x2800 + p x 0x1000 + g.
#pragma once
#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "sim/description.h"
#include "sim/frame.h"
#include "sim/phy.h"

namespace sim {

class AdapterModel;
struct Reg;

constexpr uint32_t kXmacBlock = 0x2000;
constexpr uint32_t kGmacBlock = 0x2800;
constexpr uint32_t kMacPortStride = 0x1000;
constexpr unsigned kMacPorts = 2;

constexpr unsigned kXmCounters = 64;  // register numbers 0x280-0x37C, 4 apart
constexpr unsigned kGmCounters = 44;  // offsets 0x100-0x258, 8 apart

// A frame the MAC has taken from a transmit queue and is sending: it leaves
// the MAC (into a loop or onto the line) when its line time has passed.
enum class Route : uint8_t { FifoLoop, MacLoop, PhyLoop, Line, Lost };
struct TxFrame {
    Frame frame;          // the MAC FIFO loop's frame as gathered; else the bytes on the line
    Route route = Route::Lost;
    TxQueue queue = TxQueue::Async;
    uint64_t doneNs = 0;  // clock time its line time ends
    uint32_t cost = 0;    // buffer RAM it holds in its transmit queue
};

struct MacPort {
    // Frames received and accepted, waiting in the receive queue in buffer
    // RAM for a receive DMA engine; `rxUsed` counts the RAM they take.
    std::deque<Frame> rxQueue;
    uint32_t rxUsed = 0;
    // Frames taken for sending, in order, and the RAM they hold per queue
    // (synchronous, asynchronous); the line is busy until `lineFreeNs`.
    std::deque<TxFrame> txQueue;
    std::array<uint32_t, 2> txUsed{};
    // The synchronous transmit arbiter ("Trans arb Control", sim/txarb.cpp):
    // while it is stopped the frames the queues take wait here, in the order
    // taken, holding their RAM; when it starts they leave, with force sync
    // the synchronous queue's frames before the asynchronous ones.
    bool arbStopped = false, forceSync = false;
    std::deque<TxFrame> arbHeld;
    uint64_t lineFreeNs = 0;
    std::array<uint32_t, kXmCounters> xmLive{};  // XMAC: counting; the registers show a snapshot
    std::array<uint32_t, kGmCounters> gmCount{};
    std::array<uint16_t, kGmCounters> gmHighLatch{};  // GMAC: high half latched by a low-half read
    // What clears and chip resets took from the counters, kept for the
    // network driver, whose totals do not go back when the engine clears
    // them (sim/netcounters.h). A counter's total since power-on is this
    // plus what it holds now.
    std::array<uint64_t, kXmCounters> xmCleared{};
    std::array<uint64_t, kGmCounters> gmCleared{};
    uint64_t xmTotal(unsigned i) const { return xmCleared[i] + xmLive[i]; }
    uint64_t gmTotal(unsigned i) const { return gmCleared[i] + gmCount[i]; }
    PhyModel phy;
    Cable cable;
    LineOffer published;  // what the far ends on other adapters last saw
    // A management frame in flight on the XMAC's PHY port or the GMAC's SMI.
    uint64_t mgmtDoneUs = 0;
    bool mgmtBusy = false;
    bool phyReady = false;   // XMAC: the read value is in "PHY Data"
    uint16_t phyValue = 0;   // XMAC: the value the frame brings
    // Flow control: the transmitter honours a pause until `pausedUntilNs`;
    // the last pause frame this port sent.
    uint64_t pausedUntilNs = 0;
    uint64_t pauseSentNs = 0;
    bool pauseSent = false;
    // A transmitter that sends one frame again and again (the XMAC's
    // diagnostic repeat, Mode bit 21; the GM PHY's packet generator): the
    // frame and the clock time the next copy may start.
    std::vector<uint8_t> repeatFrame;
    uint64_t repeatNs = 0;
    // A loose cable (the link.flap fault): the line carries no signal in
    // either direction until this clock time (microseconds).
    uint64_t darkUntilUs = 0;
};

class MacModel {
public:
    explicit MacModel(const AdapterDesc& a);
    ~MacModel();
    MacModel(const MacModel&) = delete;
    MacModel& operator=(const MacModel&) = delete;

    void powerOn(AdapterModel& m);
    void chipReset(AdapterModel& m);
    // Due work: link timers of the PHYs, frames whose line time has passed,
    // frames a peer on another adapter sent. The links settle again only when
    // something that can change them happened since they last did (linkChanged,
    // the cables' generation, the fault table) or a PHY's link timer is due.
    void catchUp(AdapterModel& m);
    // Frames are on their way (the clock's readings let them arrive).
    bool busy() const { return work_.on(); }
    // A repeating transmitter started or stopped on some port.
    void repeaters(int delta) {
        repeaters_ += delta;
        work_.set(inFlight_ != 0 || repeaters_ != 0);
    }
    // Some port repeats a frame (its generator or the XMAC's repeat mode).
    bool repeating() const { return repeaters_ != 0; }
    // Frames taken for sending and not sent yet, on every port.
    void framesInFlight(int delta) {
        inFlight_ += delta;
        if (delta < 0) ++framesSent_;
        work_.set(inFlight_ != 0 || repeaters_ != 0);
    }
    // Frames that left the MAC since power-on: a frame that left frees room
    // a waiting transmit queue can take.
    uint64_t framesSent() const { return framesSent_; }
    // A PHY register was written, the chip's hold on a PHY may have changed,
    // or the chip was reset: the links settle at the next catch-up.
    void linkChanged() { ++linkGen_; }
    // The links must settle at the next catch-up.
    bool linkPending() const { return linkGen_ != settledGen_; }
    // The clock time of the next event: a frame's line time ends, a PHY's
    // link timer expires.
    uint64_t nextEventNs(uint64_t nowNs) const;
    // Whether a write at the window's `offset` can change a link (the MAC and
    // PHY blocks, the PHYs' reset lines, the chip's resets).
    static bool touchesLink(uint32_t offset, unsigned width);

    std::array<MacPort, kMacPorts> ports;
    const std::string adapter;
    unsigned portCount = 1;
    // The time stamp timer counts from `timeStampBase` at clock time
    // `timeStampNs` (counted from there, so that no fraction of a count is lost).
    uint64_t timeStampNs = 0;
    uint32_t timeStampBase = 0;
    bool timeStampRunning = false;
    // While frames whose line time has passed are delivered: the clock time
    // the one in hand arrived (0 otherwise: it arrives now).
    uint64_t deliveryNs = 0;
    // The faults of the MAC side as the fault table last stood (looked up
    // again only when it changes).
    struct Faults {
        bool linkDead = false;
        PhyFaults phy;
        bool noPause = false;      // the MAC never sends a pause frame
        bool pauseAlways = false;  // the MAC sends pause frames whatever the resolution
        int64_t rxDead = 0;     // port mask, or negative for every port
        bool rxCounting = false;  // a counting receive fault is set
    };
    const Faults& faults(const AdapterModel& m);

private:
    void settleLinks(AdapterModel& m, uint64_t nowUs, uint64_t world);
    uint64_t faultVersion_ = ~0ull;
    Faults faults_;
    int inFlight_ = 0;
    int repeaters_ = 0;
    uint64_t framesSent_ = 0;
    plat::ClockWork work_;
    uint64_t linkGen_ = 1, settledGen_ = 0;  // local changes, and the count the links last settled at
    uint64_t settledWorld_ = ~0ull;          // cables' generation + fault table version then
    uint64_t linkDueUs_ = 0;                 // the earliest PHY link timer
};

// Gives the MAC's and PHY's registers their functions (by name).
void bindMacRegister(Reg& r);
// The synchronous transmit arbiter's control register (sim/txarb.cpp).
void bindTxArbRegister(Reg& r);

namespace mac {

// The frame path's entries for the registers and the cable (mac_frames.cpp).
// A frame as it comes off the wire (destination first, FCS last) reaches the
// port's receiver.
void receiveFromWire(AdapterModel& m, unsigned port, std::vector<uint8_t>&& wire);
// Puts a frame the MAC took (its RAM already counted) on the line: it
// leaves one line time after the frame before it.
void schedule(AdapterModel& m, unsigned port, TxFrame&& t);
// Sends the frames of the port whose line time has passed by `nowUs`.
void sendDue(AdapterModel& m, unsigned port, uint64_t nowNs);
// The repeating transmitters: starts or stops them as their registers say,
// and sends the copies due by `nowNs`.
void repeatDue(AdapterModel& m, unsigned port, uint64_t nowNs);
// When a repeating transmitter's next copy is due (~0: none runs).
uint64_t repeatNextNs(const AdapterModel& m, unsigned port);
bool phyHeld(const AdapterModel& m, unsigned port);
// CRC-32 as the FCS carries it (reflected, final complement).
uint32_t crc32(const uint8_t* data, size_t n);
// The bit of the 64-bit multicast hash registers an address selects.
unsigned xmacHashIndex(const uint8_t* address);
unsigned gmacHashIndex(const uint8_t* address);

// The 64 XMAC counter numbers in register order; kXmCounter* index them.
enum XmCounter : unsigned {
    kXmTxOk = 0, kXmTxOctetsHigh = 1, kXmTxOctetsLow = 2, kXmTxBroadcast = 3, kXmTxMulticast = 4,
    kXmTxUnicast = 5, kXmTxLong = 6, kXmTx64 = 20, kXmTx127 = 21, kXmTx255 = 22, kXmTx511 = 23,
    kXmTx1023 = 24, kXmTxMax = 25,
    kXmRxOk = 32, kXmRxOctetsHigh = 33, kXmRxOctetsLow = 34, kXmRxBroadcast = 35, kXmRxMulticast = 36,
    kXmRxUnicast = 37, kXmRxFifoOverflow = 45, kXmRxShortEvent = 50, kXmRxRunt = 51, kXmRxTooLong = 52,
    kXmRxFcsError = 53, kXmRx64 = 58, kXmRx127 = 59, kXmRx255 = 60, kXmRx511 = 61, kXmRx1023 = 62,
    kXmRxMax = 63,
};
// GMAC counter slots (offset - 0x100) / 8.
enum GmCounter : unsigned {
    kGmRxUnicast = 0, kGmRxBroadcast = 1, kGmRxMulticast = 3, kGmRxFcsError = 4, kGmRxOctetsLow = 6,
    kGmRxOctetsHigh = 7, kGmRxShort = 10, kGmRxShortFcs = 11, kGmRx64 = 12, kGmRx127 = 13, kGmRx255 = 14,
    kGmRx511 = 15, kGmRx1023 = 16, kGmRx1518 = 17, kGmRxMax = 18, kGmRxTooLong = 19, kGmRxFifoOverflow = 22,
    kGmTxUnicast = 24, kGmTxBroadcast = 25, kGmTxMulticast = 27, kGmTxOctetsLow = 28, kGmTxOctetsHigh = 29,
    kGmTx64 = 30, kGmTx127 = 31, kGmTx255 = 32, kGmTx511 = 33, kGmTx1023 = 34, kGmTx1518 = 35, kGmTxMax = 36,
};

// Register helpers shared by the register functions and the frame path.
uint32_t xmOffset(unsigned port, uint32_t r);
uint32_t gmOffset(unsigned port, uint32_t g);
uint16_t xm16(const AdapterModel& m, unsigned port, uint32_t r);
uint32_t xm32(const AdapterModel& m, unsigned port, uint32_t r);
uint16_t gm16(const AdapterModel& m, unsigned port, uint32_t g);
unsigned portOfXm(const Reg& r);
unsigned portOfGm(const Reg& r);

// The time stamp timer (GMAC chips): counts at the core clock while on.
uint32_t timeStampNow(AdapterModel& m);
// Its value at clock time `ns` (a frame's arrival, which the catch-up may
// handle a little later), without touching the register.
uint32_t timeStampAt(const AdapterModel& m, uint64_t ns);
void restartTimeStamp(AdapterModel& m);

}  // namespace mac
}  // namespace sim
