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
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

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

struct MacPort {
    // Frames received and accepted, waiting in the receive queue in buffer
    // RAM for a receive DMA engine; `rxUsed` counts the RAM they take.
    std::deque<Frame> rxQueue;
    uint32_t rxUsed = 0;
    std::array<uint32_t, kXmCounters> xmLive{};  // XMAC: counting; the registers show a snapshot
    std::array<uint32_t, kGmCounters> gmCount{};
    std::array<uint16_t, kGmCounters> gmHighLatch{};  // GMAC: high half latched by a low-half read
    PhyModel phy;
    Cable cable;
};

class MacModel {
public:
    explicit MacModel(const AdapterDesc& a);
    ~MacModel();
    MacModel(const MacModel&) = delete;
    MacModel& operator=(const MacModel&) = delete;

    void powerOn(AdapterModel& m);
    void chipReset(AdapterModel& m);
    // Due work: link timers of the PHYs, frames a peer on another adapter sent.
    void catchUp(AdapterModel& m);

    std::array<MacPort, kMacPorts> ports;
    const std::string adapter;
    unsigned portCount = 1;
    uint64_t timeStampUs = 0;   // clock time the time stamp timer was last brought up to
    bool timeStampRunning = false;
};

// Gives the MAC's and PHY's registers their functions (by name).
void bindMacRegister(Reg& r);

namespace mac {

// The frame path's entries for the registers and the cable (mac_frames.cpp).
// A frame as it comes off the wire (destination first, FCS last) reaches the
// port's receiver.
void receiveFromWire(AdapterModel& m, unsigned port, std::vector<uint8_t>&& wire);
// CRC-32 as the FCS carries it (reflected, final complement).
uint32_t crc32(const uint8_t* data, size_t n);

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

}  // namespace mac
}  // namespace sim
