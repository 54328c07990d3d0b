// The frame path of the ports: what the transmit DMA engines hand over goes
// through the MAC FIFO, the MAC, the PHY and the cable as the loop settings
// say; what comes back is checked (length, FCS), filtered by address and
// kept in the receive queue in buffer RAM until a receive DMA engine takes it.
#include <algorithm>
#include <cstring>

#include "platform/clock.h"
#include "regmap/blocks.h"
#include "sim/adapter.h"
#include "sim/asf.h"
#include "sim/faults.h"
#include "sim/mac.h"
#include "sim/rxfeatures.h"
#include "sim/wire.h"
#include "sim/wol.h"

namespace sim {
namespace mac {
namespace {

constexpr size_t kMinFrame = 64;       // with FCS
constexpr size_t kMaxFrame = 1518;     // with FCS, without large frames
constexpr size_t kMaxLargeFrame = 16383;
constexpr size_t kFcs = 4;

bool isXmac(const AdapterModel& m) { return m.personality().family == Family::Xmac; }

// ---- The port's settings, read from its registers -----------------------------

uint32_t queueCtrl(const AdapterModel& m, uint32_t queueBase) {
    return m.load(regmap::kRamBufferControl + queueBase, 1);
}
// A RAM buffer out of reset with its operation on.
bool ramBufferRuns(const AdapterModel& m, uint32_t queueBase) {
    uint32_t c = queueCtrl(m, queueBase);
    return (c & 0x2) && (c & 0x8);
}
uint32_t rxQueueBase(unsigned port) { return regmap::kRxQueues + port * regmap::kQueueStride; }
uint32_t txQueueBase(unsigned port, TxQueue q) {
    return regmap::kTxQueues + port * 2 * regmap::kQueueStride + (q == TxQueue::Async ? regmap::kQueueStride : 0);
}

// The receive queue holds what lies between its start and end (quad words).
uint32_t rxCapacity(const AdapterModel& m, unsigned port) {
    uint32_t base = regmap::kRamBufferBlock + rxQueueBase(port);
    uint32_t start = m.load(base, 4), end = m.load(base + 4, 4);
    if (!ramBufferRuns(m, rxQueueBase(port)) || end < start) return 0;
    return (end - start + 1) * 8;
}
// A frame takes its bytes in quad words and one quad word of status.
uint32_t ramCost(const Frame& f) { return uint32_t((f.bytes.size() + 7) / 8 * 8 + 8); }

constexpr uint32_t kXmTxFifo = 0x0D18, kXmFifoStride = 0x80;  // "Trans MAC FIFO Ctrl 1"
constexpr uint32_t kGmCtrl = 0x0F00, kGmPhyCtrl = 0x0F04, kLinkCtrl = 0x0F10, kGmPortStride = 0x80;

bool xmacInReset(const AdapterModel& m, unsigned port) { return m.load(kXmTxFifo + port * kXmFifoStride, 2) & 1; }
bool gmacInReset(const AdapterModel& m, unsigned port) {
    return (m.load(kGmCtrl + port * kGmPortStride, 1) & 1) || (m.load(kLinkCtrl + port * kGmPortStride, 1) & 1);
}

struct PortSettings {
    bool inReset, fifoLoop, macLoop, transmits, receives, noFcs, noPad, strip, large;
};

PortSettings settingsOf(const AdapterModel& m, unsigned port) {
    PortSettings s{};
    if (isXmac(m)) {
        uint16_t mmu = xm16(m, port, 0x00);
        s.inReset = xmacInReset(m, port);
        // Pair 10/11 of the transmit MAC FIFO's control: the FIFO hands its
        // frames straight to the receive MAC FIFO.
        s.fifoLoop = m.load(kXmTxFifo + port * kXmFifoStride, 2) & (1u << 10);
        s.macLoop = mmu & (1u << 9);
        s.transmits = mmu & 0x2;
        s.receives = mmu & 0x1;
        s.noFcs = xm16(m, port, 0x20) & 0x2;
        uint16_t rx = xm16(m, port, 0x30);
        s.strip = rx & (1u << 4);
        s.large = rx & (1u << 7);
    } else {
        uint16_t gpc = gm16(m, port, 0x04);
        s.inReset = gmacInReset(m, port);
        s.fifoLoop = m.load(kGmCtrl + port * kGmPortStride, 1) & 0x20;
        s.macLoop = gpc & (1u << 9);
        s.transmits = gpc & (1u << 12);
        s.receives = gpc & (1u << 11);
        s.noFcs = gm16(m, port, 0x08) & (1u << 14);
        s.noPad = gm16(m, port, 0x08) & (1u << 13);  // "Transmit Control": short frames leave as they are
        s.strip = gm16(m, port, 0x0C) & (1u << 13);
        s.large = gm16(m, port, 0x18) & (1u << 8);
    }
    return s;
}

// ---- Address filter ----------------------------------------------------------

bool isBroadcast(const uint8_t* d) { return std::all_of(d, d + 6, [](uint8_t b) { return b == 0xFF; }); }
bool isMulticast(const uint8_t* d) { return d[0] & 1; }

// The address in three 16-bit registers, first byte in the low half of the first.
bool matchWords(const uint8_t* d, uint16_t w0, uint16_t w1, uint16_t w2) {
    const uint16_t w[3] = {w0, w1, w2};
    for (unsigned i = 0; i < 6; ++i)
        if (d[i] != uint8_t(w[i / 2] >> (8 * (i % 2)))) return false;
    return true;
}

// Bit n of the 64-bit hash registers. The XMAC takes n from the low six bits
// of the address's CRC as the FCS carries it (complemented). The GMAC runs
// its CRC most significant bit first over the bits in wire order and keeps
// the register uncomplemented: its low six bits are the top six bits of the
// reflected register in reverse order.
unsigned xmacHashBit(const uint8_t* d) { return crc32(d, 6) & 0x3F; }
unsigned gmacHashBit(const uint8_t* d) {
    const uint32_t reg = ~crc32(d, 6);
    unsigned n = 0;
    for (unsigned i = 0; i < 6; ++i) n |= ((reg >> (31 - i)) & 1u) << i;
    return n;
}
bool hashHit(uint64_t hash, unsigned bit) { return (hash >> bit) & 1; }
// The broken filter of the hash fault lets every multicast frame through.
bool hashPassesAll(const AdapterModel& m) { return !faultTableEmpty() && fault(m.name + ".mac.hash-passes") != 0; }

bool xmacAccepts(const AdapterModel& m, unsigned port, const uint8_t* d) {
    uint32_t mode = xm32(m, port, 0x124);
    if (mode & (1u << 3)) return true;  // promiscuous
    if (isBroadcast(d)) return true;
    if (matchWords(d, xm16(m, port, 0x108), xm16(m, port, 0x10A), xm16(m, port, 0x10C))) return true;
    for (unsigned e = 0; e < 16; ++e) {
        uint32_t r = 0x80 + 8 * e;
        uint16_t w0 = xm16(m, port, r), w1 = xm16(m, port, r + 2), w2 = xm16(m, port, r + 4);
        if ((w0 | w1 | w2) && matchWords(d, w0, w1, w2)) return true;
    }
    if (isMulticast(d) && (mode & (1u << 15))) {
        uint64_t hash = uint64_t(xm32(m, port, 0x110)) | uint64_t(xm32(m, port, 0x114)) << 32;
        return hashHit(hash, xmacHashBit(d)) || hashPassesAll(m);
    }
    return false;
}

bool gmacAccepts(const AdapterModel& m, unsigned port, const uint8_t* d) {
    uint16_t rx = gm16(m, port, 0x0C);
    if (isBroadcast(d)) return true;
    if (isMulticast(d)) {
        if (!(rx & (1u << 14))) return true;
        uint64_t hash = 0;
        for (unsigned i = 0; i < 4; ++i) hash |= uint64_t(gm16(m, port, 0x34 + 4 * i)) << (16 * i);
        return hashHit(hash, gmacHashBit(d)) || hashPassesAll(m);
    }
    if (!(rx & (1u << 15))) return true;
    return matchWords(d, gm16(m, port, 0x1C), gm16(m, port, 0x20), gm16(m, port, 0x24)) ||
           matchWords(d, gm16(m, port, 0x28), gm16(m, port, 0x2C), gm16(m, port, 0x30));
}

// ---- Counters ----------------------------------------------------------------

unsigned sizeBin(size_t n) {
    if (n <= 64) return 0;
    if (n <= 127) return 1;
    if (n <= 255) return 2;
    if (n <= 511) return 3;
    if (n <= 1023) return 4;
    return n <= 1518 ? 5 : 6;
}

// A counter that wraps shows it in its family's event register: XMAC
// transmit counter i in bit i of "TX Counter Event", receive counter 32 + i
// in bit i of "RX Counter Event"; GMAC receive counters 0-15 in "Rx Overflow
// IRQ", 16-23 in the low byte of "Tx/Rx Overflow IRQ", transmit counters
// 24-39 in "Tx Overflow IRQ", 40-43 in its high byte.
void xmCount(AdapterModel& m, unsigned port, unsigned i, uint32_t n = 1) {
    uint32_t& c = m.mac.ports[port].xmLive[i];
    uint32_t before = c;
    c += n;
    if (c >= before) return;
    uint32_t r = i < 32 ? 0x208 : 0x204;
    unsigned bit = i % 32;
    uint32_t at = xmOffset(port, r + (bit >= 16 ? 2 : 0));
    m.save(at, 2, m.load(at, 2) | 1u << (bit % 16));
}

void gmCount(AdapterModel& m, unsigned port, unsigned slot, uint32_t n = 1) {
    uint32_t& c = m.mac.ports[port].gmCount[slot];
    uint32_t before = c;
    c += n;
    if (c >= before) return;
    uint32_t g = 0;
    unsigned bit = 0;
    if (slot < 16) {
        g = 0x48, bit = slot;
    } else if (slot < 24) {
        g = 0x4C, bit = slot - 16;
    } else if (slot < 40) {
        g = 0x44, bit = slot - 24;
    } else {
        g = 0x4C, bit = slot - 40 + 8;
    }
    uint32_t at = gmOffset(port, g);
    m.save(at, 2, m.load(at, 2) | 1u << bit);
}

void add64(uint32_t& low, uint32_t& high, size_t n) {
    uint64_t v = (uint64_t(high) << 32 | low) + n;
    low = uint32_t(v);
    high = uint32_t(v >> 32);
}

void countTx(AdapterModel& m, unsigned port, const std::vector<uint8_t>& w) {
    MacPort& p = m.mac.ports[port];
    const uint8_t* d = w.data();
    if (isXmac(m)) {
        auto& c = p.xmLive;
        xmCount(m, port, kXmTxOk);
        add64(c[kXmTxOctetsLow], c[kXmTxOctetsHigh], w.size());
        xmCount(m, port, isBroadcast(d) ? kXmTxBroadcast : isMulticast(d) ? kXmTxMulticast : kXmTxUnicast);
        xmCount(m, port, kXmTx64 + std::min(sizeBin(w.size()), 5u));
        if (w.size() > kMaxFrame) xmCount(m, port, kXmTxLong);
        return;
    }
    auto& c = p.gmCount;
    gmCount(m, port, isBroadcast(d) ? kGmTxBroadcast : isMulticast(d) ? kGmTxMulticast : kGmTxUnicast);
    add64(c[kGmTxOctetsLow], c[kGmTxOctetsHigh], w.size());
    gmCount(m, port, kGmTx64 + sizeBin(w.size()));
}

// ---- Receive -----------------------------------------------------------------

constexpr unsigned kXmTxPause = 8, kXmRxPause = 38;  // counters 0x2A0, 0x318
constexpr unsigned kGmRxPause = 2, kGmTxPause = 26;  // counters 0x110, 0x1D0

void sendPause(AdapterModel& m, unsigned port);

void countPause(AdapterModel& m, unsigned port, bool sent) {
    if (isXmac(m))
        xmCount(m, port, sent ? kXmTxPause : kXmRxPause);
    else
        gmCount(m, port, sent ? kGmTxPause : kGmRxPause);
}

void enqueue(AdapterModel& m, unsigned port, Frame&& f) {
    MacPort& p = m.mac.ports[port];
    uint32_t cost = ramCost(f);
    const uint32_t capacity = rxCapacity(m, port);
    if (p.rxUsed + cost > capacity / 4 * 3) sendPause(m, port);
    if (p.rxUsed + cost > capacity) {
        // The receive queue is full: the MAC FIFO overflows and the frame is lost.
        if (isXmac(m))
            xmCount(m, port, kXmRxFifoOverflow);
        else
            gmCount(m, port, kGmRxFifoOverflow);
        return;
    }
    p.rxUsed += cost;
    p.rxQueue.push_back(std::move(f));
}

// The broken-hardware faults of a port's receive side; false when the frame
// never arrives.
bool survives(AdapterModel& m, unsigned port, std::vector<uint8_t>& bytes) {
    const MacModel::Faults& f = m.mac.faults(m);
    if (f.rxDead < 0 || (f.rxDead & (1 << port))) return false;
    if (!f.rxCounting) return true;
    if (takeCountedFault(m.name + ".mac.rx-drop")) return false;
    if (bytes.size() > 20 && takeCountedFault(m.name + ".mac.rx-corrupt")) bytes[bytes.size() / 2] ^= 0x5A;
    if (bytes.size() > 32 && takeCountedFault(m.name + ".mac.rx-truncate")) bytes.resize(bytes.size() / 2);
    return true;
}

// The rate a port's MAC clocks its frames at, in Mbit/s. The MAC FIFO loop
// never reaches the MAC: it runs at the controller's internal rate. The XMAC
// is a gigabit MAC that follows its PHY's link. The GMAC's clock comes from
// the speed bits of its General Purpose Control (7 and 3: both 1000, only 3
// 100, neither 10 Mbit/s); it takes the PHY's resolved speed instead while
// the link is up and bits 0-2 (set for a forced link) leave the update on.
unsigned macRateMbps(const AdapterModel& m, unsigned port, Route route) {
    constexpr unsigned kInternalMbps = 1000;
    if (route == Route::FifoLoop) return kInternalMbps;
    unsigned phyMbps = m.mac.ports[port].phy.speedMbps();
    if (isXmac(m)) return phyMbps ? phyMbps : kInternalMbps;
    uint16_t gpc = gm16(m, port, 0x04);
    if (!(gpc & 0x7) && phyMbps) return phyMbps;
    return (gpc & 0x08) ? ((gpc & 0x80) ? 1000 : 100) : 10;
}

// Line time of a frame (`bytes` with its FCS): preamble with start
// delimiter (8 bytes), the frame and the inter-frame gap (12 bytes) at the
// MAC's rate; a 64-byte frame takes 84 bytes, 672 ns at 1000 Mbit/s.
constexpr uint64_t kPreambleBytes = 8, kGapBytes = 12;
// The MAC FIFO loop moves a frame (as gathered, without FCS) at the internal
// rate as long as it would take on the line, padded and with its FCS.
uint64_t lineTimeNs(const AdapterModel& m, unsigned port, Route route, size_t bytes) {
    const unsigned mbps = macRateMbps(m, port, route);
    if (route == Route::FifoLoop) bytes = std::max<size_t>(bytes, kMinFrame - kFcs) + kFcs;
    return (bytes + kPreambleBytes + kGapBytes) * 8 * 1000 / mbps;
}

// The transmit queue's share of buffer RAM.
uint32_t txCapacity(const AdapterModel& m, unsigned port, TxQueue q) {
    uint32_t base = regmap::kRamBufferBlock + txQueueBase(port, q);
    uint32_t start = m.load(base, 4), end = m.load(base + 4, 4);
    return end < start ? 0 : (end - start + 1) * 8;
}

unsigned queueIndex(TxQueue q) { return q == TxQueue::Sync ? 0 : 1; }

uint32_t le32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

// ---- Flow control ------------------------------------------------------------

const uint8_t kPauseAddress[6] = {0x01, 0x80, 0xC2, 0x00, 0x00, 0x01};
constexpr uint16_t kPauseQuanta = 0xFFFF;           // the pause time a MAC asks for
constexpr uint32_t kXmMode = 0x124;
constexpr uint32_t kXmModePauseOnFill = 1u << 17, kXmModeRepeat = 1u << 21;
constexpr uint16_t kXmMmuIgnorePause = 1u << 10;
constexpr uint8_t kGmCtrlPauseOn = 0x08;
// A repeating transmitter's copies delivered in one catch-up at most: what a
// lagging catch-up would add finds the far end's receive queue full anyway.
constexpr unsigned kMaxCopiesPerCatchUp = 32;

// A pause quantum is 512 bit times.
uint64_t pauseNs(const AdapterModel& m, unsigned port, uint16_t quanta) {
    return uint64_t(quanta) * 512 * 1000 / macRateMbps(m, port, Route::Line);
}

bool isPauseFrame(const std::vector<uint8_t>& w) {
    return w.size() >= 18 && std::equal(kPauseAddress, kPauseAddress + 6, w.begin()) && w[12] == 0x88 &&
           w[13] == 0x08 && w[14] == 0x00 && w[15] == 0x01;
}

// The MAC's own flow-control switches: the XMAC sends pause frames as its
// receive queue fills with Mode bit 17 and ignores received ones with MMU
// control bit 10; the GMAC's control pair 4/8 switches both.
bool macSendsPause(const AdapterModel& m, unsigned port) {
    if (isXmac(m)) return xm32(m, port, kXmMode) & kXmModePauseOnFill;
    return m.load(kGmCtrl + port * kGmPortStride, 1) & kGmCtrlPauseOn;
}
bool macHonoursPause(const AdapterModel& m, unsigned port) {
    if (isXmac(m)) return !(xm16(m, port, 0x00) & kXmMmuIgnorePause);
    return m.load(kGmCtrl + port * kGmPortStride, 1) & kGmCtrlPauseOn;
}

// The receive queue fills: a port whose negotiation resolved that it sends
// pause frames (full duplex only) asks its partner to stop, again once half
// the pause time it asked for has passed.
void sendPause(AdapterModel& m, unsigned port) {
    MacPort& p = m.mac.ports[port];
    const MacModel::Faults& f = m.mac.faults(m);
    if (f.noPause || !p.phy.linkUp() || !p.phy.fullDuplex() || p.phy.loopback() || phyHeld(m, port)) return;
    if (!f.pauseAlways && !(p.phy.link().txPause && macSendsPause(m, port))) return;
    const uint64_t now = m.mac.deliveryNs ? m.mac.deliveryNs : plat::clockPeekNs();
    if (p.pauseSent && now < p.pauseSentNs + pauseNs(m, port, kPauseQuanta) / 2) return;
    std::vector<uint8_t> w(kPauseAddress, kPauseAddress + 6);
    for (uint32_t i = 0; i < 6; ++i) w.push_back(uint8_t(m.load(0x0108 + port * 8 + i, 1)));
    for (uint8_t b : {uint8_t(0x88), uint8_t(0x08), uint8_t(0x00), uint8_t(0x01), uint8_t(kPauseQuanta >> 8),
                      uint8_t(kPauseQuanta & 0xFF)})
        w.push_back(b);
    w.resize(60, 0);
    const uint32_t fcs = crc32(w.data(), w.size());
    for (int i = 0; i < 4; ++i) w.push_back(uint8_t(fcs >> (8 * i)));
    p.pauseSent = true;
    p.pauseSentNs = now;
    countPause(m, port, true);
    wire::send(m, port, std::move(w));
}

}  // namespace

unsigned xmacHashIndex(const uint8_t* address) { return xmacHashBit(address); }
unsigned gmacHashIndex(const uint8_t* address) { return gmacHashBit(address); }

// The chip holds the PHY in reset: the GMAC's PHY control and link control,
// the XMAC's own reset for its internal PHY.
bool phyHeld(const AdapterModel& m, unsigned port) {
    if (isXmac(m)) {
        if (m.mac.ports[port].phy.flavour() == PhyFlavour::XmInternal) return xmacInReset(m, port);
        // The external PHY's reset line is a general-purpose pin: driven (bit
        // 16 + 2p) low (bit 2p clear) it holds the PHY.
        uint32_t gpio = m.load(0x015C, 4);
        return (gpio & (1u << (16 + 2 * port))) && !(gpio & (1u << (2 * port)));
    }
    return (m.load(kGmPhyCtrl + port * kGmPortStride, 1) & 1) || (m.load(kLinkCtrl + port * kGmPortStride, 1) & 1);
}

namespace {
// The reflected CRC-32 of every byte value, and of every byte value followed
// by one to seven zero bytes, so that the FCS takes eight bytes per step
// (a frame's FCS is made on transmit and checked on receive, and the
// looped frames' bytes are most of a loop test's work).
struct CrcTable {
    uint32_t step[8][256];
    constexpr CrcTable() : step() {
        for (uint32_t b = 0; b < 256; ++b) {
            uint32_t c = b;
            for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1)));
            step[0][b] = c;
        }
        for (uint32_t b = 0; b < 256; ++b)
            for (int t = 1; t < 8; ++t) step[t][b] = (step[t - 1][b] >> 8) ^ step[0][step[t - 1][b] & 0xFF];
    }
};
constexpr CrcTable kCrc;

uint32_t crcOf(const uint8_t* data, size_t n) {
    uint32_t c = 0xFFFFFFFFu;
    const auto& t = kCrc.step;
    for (; n >= 8; data += 8, n -= 8) {
        uint32_t lo, hi;
        std::memcpy(&lo, data, 4);
        std::memcpy(&hi, data + 4, 4);
        lo ^= c;  // little-endian: the first byte is the lowest
        c = t[7][lo & 0xFF] ^ t[6][(lo >> 8) & 0xFF] ^ t[5][(lo >> 16) & 0xFF] ^ t[4][lo >> 24] ^
            t[3][hi & 0xFF] ^ t[2][(hi >> 8) & 0xFF] ^ t[1][(hi >> 16) & 0xFF] ^ t[0][hi >> 24];
    }
    for (; n; ++data, --n) c = t[0][(c ^ *data) & 0xFF] ^ (c >> 8);
    return ~c;
}

// The last frames this thread made or checked an FCS for. A loop test
// circulates the same few frames: the transmit side makes the FCS, the
// receive side checks it over the same bytes, round after round, and a
// comparison with the bytes seen before costs a fraction of the CRC.
struct CrcSeen {  // zero (no frame) until first used: thread storage starts zeroed
    uint32_t size, crc;
    uint8_t bytes[1536];
};
constexpr unsigned kCrcSeen = 4;
__attribute__((tls_model("initial-exec"))) thread_local CrcSeen t_crcSeen[kCrcSeen];
__attribute__((tls_model("initial-exec"))) thread_local unsigned t_crcNext = 0;
}  // namespace

uint32_t crc32(const uint8_t* data, size_t n) {
    if (n < 64 || n > sizeof t_crcSeen[0].bytes) return crcOf(data, n);
    for (const CrcSeen& seen : t_crcSeen)
        if (seen.size == n && std::memcmp(seen.bytes, data, n) == 0) return seen.crc;
    CrcSeen& slot = t_crcSeen[t_crcNext++ % kCrcSeen];
    slot.size = uint32_t(n);
    slot.crc = crcOf(data, n);
    std::memcpy(slot.bytes, data, n);
    return slot.crc;
}

// The GMAC stamps every frame with the time-stamp timer's value, also while
// the timer stands (the descriptor's time-stamp valid bit is always set).
void gmStamp(AdapterModel& m, Frame* f) {
    f->stamped = true;
    if ((!faultTableEmpty() && m.faultOn(".mac.timestamp-stuck"))) {
        f->timeStamp = m.mac.timeStampBase;
        return;
    }
    f->timeStamp = m.mac.deliveryNs ? timeStampAt(m, m.mac.deliveryNs) : timeStampNow(m);
}

// The XMAC stamps a received frame while Mode bit 19 is on, in microseconds
// of its own free-running counter. In its diagnostic mode (Mode bit 21) the
// receive MAC FIFO expects a stamp with every frame: one without raises the
// port's missing-time-stamp error (hardware-error bit 7 port A, 6 port B).
constexpr uint32_t kXmModeHigh = 0x126;  // Mode bits 16-31
constexpr uint16_t kXmModeTimeStamp = 1u << 3, kXmModeDiag = 1u << 5;
void xmStamp(AdapterModel& m, unsigned port, Frame* f) {
    const uint16_t mode = xm16(m, port, kXmModeHigh);
    if (mode & kXmModeTimeStamp) {
        f->stamped = true;
        const uint64_t ns = m.mac.deliveryNs ? m.mac.deliveryNs : plat::clockPeekNs();
        f->timeStamp = (!faultTableEmpty() && m.faultOn(".mac.timestamp-stuck")) ? 0 : uint32_t(ns / 1000);
    } else if (mode & kXmModeDiag) {
        m.raiseHwErrorHeld(1u << (7 - port));
    }
}

// XMAC receive status: length in bits 18-31, bit 1 a receive error, bit 2 a bad FCS. GMAC:
// length in bits 16-31, bit 8 received OK, 9 broadcast, 10 multicast, and
// the errors: 0 FIFO overflow, 1 FCS, 3 fragment (too short), 4 too long.
void receiveFromWire(AdapterModel& m, unsigned port, std::vector<uint8_t>&& wire) {
    if (port >= m.mac.portCount || !survives(m, port, wire)) return;
    PortSettings s = settingsOf(m, port);
    if (s.inReset || !s.receives || wire.size() < 14) return;
    MacPort& p = m.mac.ports[port];
    const uint8_t* d = wire.data();
    bool bcast = isBroadcast(d), mcast = !bcast && isMulticast(d);
    bool fcsBad = wire.size() < kFcs + 6 || crc32(d, wire.size() - kFcs) != le32(d + wire.size() - kFcs);
    bool tooShort = wire.size() < kMinFrame;
    bool tooLong = wire.size() > (s.large ? kMaxLargeFrame : kMaxFrame);
    const uint32_t matched = m.wolActive ? wol::receive(m, port, wire) : 0;
    if (!fcsBad && isPauseFrame(wire)) {
        // The MAC counts a pause frame and honours it where the negotiation
        // resolved that this port obeys its partner's pauses. The XMAC keeps
        // it; the GMAC passes it on with receive status bit 7, for the
        // receive FIFO's flush or the host to deal with.
        countPause(m, port, false);
        if (p.phy.link().rxPause && p.phy.fullDuplex() && macHonoursPause(m, port)) {
            const uint64_t now = m.mac.deliveryNs ? m.mac.deliveryNs : plat::clockPeekNs();
            p.pausedUntilNs = now + pauseNs(m, port, uint16_t(wire[16] << 8 | wire[17]));
        }
        if (isXmac(m)) return;
    }
    if (!(isXmac(m) ? xmacAccepts(m, port, d) : gmacAccepts(m, port, d))) return;
    Frame f;
    f.bytes = std::move(wire);
    if (s.strip && f.bytes.size() >= kFcs) f.bytes.resize(f.bytes.size() - kFcs);
    uint32_t len = uint32_t(f.bytes.size());
    size_t wireLen = len + (s.strip ? kFcs : 0);
    if (isXmac(m)) {
        auto& c = p.xmLive;
        bool error = fcsBad || tooShort || tooLong;
        f.rxStatus = (len & 0x3FFF) << 18 | (error ? 0x2 : 0) | (fcsBad ? 0x4 : 0);
        xmStamp(m, port, &f);
        if (fcsBad) xmCount(m, port, kXmRxFcsError);
        if (tooShort) xmCount(m, port, fcsBad ? kXmRxShortEvent : kXmRxRunt);
        if (tooLong) xmCount(m, port, kXmRxTooLong);
        if (!error) {
            xmCount(m, port, kXmRxOk);
            add64(c[kXmRxOctetsLow], c[kXmRxOctetsHigh], wireLen);
            xmCount(m, port, bcast ? kXmRxBroadcast : mcast ? kXmRxMulticast : kXmRxUnicast);
            xmCount(m, port, kXmRx64 + std::min(sizeBin(wireLen), 5u));
        }
    } else {
        auto& c = p.gmCount;
        bool error = fcsBad || tooShort || tooLong;
        f.rxStatus = len << 16 | (bcast ? 0x200 : 0) | (mcast ? 0x400 : 0) | (fcsBad ? 0x2 : 0) |
                     (tooShort ? 0x8 : 0) | (tooLong ? 0x10 : 0) | (error ? 0 : 0x100) |
                     rxf::kindBits(f.bytes.data(), f.bytes.size());
        if (fcsBad) gmCount(m, port, tooShort ? kGmRxShortFcs : kGmRxFcsError);
        if (tooShort && !fcsBad) gmCount(m, port, kGmRxShort);
        if (tooLong) gmCount(m, port, kGmRxTooLong);
        if (!error) {
            gmCount(m, port, bcast ? kGmRxBroadcast : mcast ? kGmRxMulticast : kGmRxUnicast);
            add64(c[kGmRxOctetsLow], c[kGmRxOctetsHigh], wireLen);
            gmCount(m, port, kGmRx64 + sizeBin(wireLen));
        }
        gmStamp(m, &f);
        // The second generation's receive FIFO: short frames of the flushed
        // kinds go no further, long ones may be cut.
        if (rxf::flushes(m, port, f.rxStatus, wireLen)) return;
        rxf::truncate(m, port, f);
        // A frame the ASF unit diverts by its pattern goes to its own queue.
        if (matched && asf::divert(m, port, matched, f)) return;
    }
    enqueue(m, port, std::move(f));
}

}  // namespace mac

namespace mac {

// Sends what is due, in order: into the loop the frame was taken for, or
// onto the line (a line without a link loses it).
void sendDue(AdapterModel& m, unsigned port, uint64_t nowNs) {
    MacPort& p = m.mac.ports[port];
    while (!p.txQueue.empty() && p.txQueue.front().doneNs <= nowNs) {
        TxFrame t = std::move(p.txQueue.front());
        p.txQueue.pop_front();
        uint32_t& used = p.txUsed[queueIndex(t.queue)];
        used = used >= t.cost ? used - t.cost : 0;
        m.mac.framesInFlight(-1);
        m.mac.deliveryNs = t.doneNs;
        switch (t.route) {
        case Route::FifoLoop:
            if (survives(m, port, t.frame.bytes)) {
                if (!isXmac(m)) gmStamp(m, &t.frame);
                enqueue(m, port, std::move(t.frame));
            }
            break;
        case Route::MacLoop:
        case Route::PhyLoop:
            receiveFromWire(m, port, std::move(t.frame.bytes));
            break;
        case Route::Line:
            if (isXmac(m) && p.repeatFrame.empty() && (xm32(m, port, kXmMode) & kXmModeRepeat)) {
                // Diagnostic repeat: the frame goes on being sent.
                p.repeatFrame = t.frame.bytes;
                p.repeatNs = t.doneNs;
                m.mac.repeaters(1);
            }
            if (p.phy.linkUp() && !phyHeld(m, port)) wire::send(m, port, std::move(t.frame.bytes));
            break;
        case Route::Lost:
            break;
        }
        m.mac.deliveryNs = 0;
    }
}

namespace {

// What the GM PHY's packet generator sends: 64-byte broadcast frames.
std::vector<uint8_t> generatorFrame() {
    std::vector<uint8_t> w(60, 0);
    std::fill(w.begin(), w.begin() + 6, 0xFF);
    w[6] = 0x02;
    w[12] = 0x08;
    const uint32_t fcs = crc32(w.data(), w.size());
    for (int i = 0; i < 4; ++i) w.push_back(uint8_t(fcs >> (8 * i)));
    return w;
}

bool repeatWanted(const AdapterModel& m, unsigned port) {
    const MacPort& p = m.mac.ports[port];
    if (p.phy.generating()) return true;
    return isXmac(m) && !p.repeatFrame.empty() && (xm32(m, port, kXmMode) & kXmModeRepeat) &&
           !xmacInReset(m, port);
}

}  // namespace

void repeatDue(AdapterModel& m, unsigned port, uint64_t nowNs) {
    MacPort& p = m.mac.ports[port];
    if (!repeatWanted(m, port)) {
        if (!p.repeatFrame.empty()) {
            p.repeatFrame.clear();
            m.mac.repeaters(-1);
        }
        return;
    }
    if (p.repeatFrame.empty()) {
        p.repeatFrame = generatorFrame();
        p.repeatNs = nowNs;
        m.mac.repeaters(1);
    }
    if (!p.phy.linkUp() || phyHeld(m, port)) {
        p.repeatNs = nowNs;
        return;
    }
    const uint64_t each = lineTimeNs(m, port, Route::Line, p.repeatFrame.size());
    uint64_t next = std::max(p.repeatNs, p.pausedUntilNs);
    for (unsigned n = 0; next + each <= nowNs && n < kMaxCopiesPerCatchUp; ++n) {
        std::vector<uint8_t> copy = p.repeatFrame;
        if (isXmac(m)) countTx(m, port, copy);
        m.mac.deliveryNs = next + each;
        wire::send(m, port, std::move(copy));
        next = std::max(next + each, p.pausedUntilNs);
    }
    m.mac.deliveryNs = 0;
    if (next + each <= nowNs) next = nowNs;
    p.repeatNs = next;
}

uint64_t repeatNextNs(const AdapterModel& m, unsigned port) {
    if (port >= m.mac.portCount) return ~0ull;
    const MacPort& p = m.mac.ports[port];
    if (p.repeatFrame.empty() || !p.phy.linkUp()) return ~0ull;
    return std::max(p.repeatNs, p.pausedUntilNs) + lineTimeNs(m, port, Route::Line, p.repeatFrame.size());
}

void schedule(AdapterModel& m, unsigned port, TxFrame&& t) {
    MacPort& p = m.mac.ports[port];
    const uint64_t now = plat::clockPeekNs();
    const uint64_t start = t.route == Route::Line ? std::max(now, p.pausedUntilNs) : now;
    p.lineFreeNs = std::max(p.lineFreeNs, start) + lineTimeNs(m, port, t.route, t.frame.bytes.size());
    t.doneNs = p.lineFreeNs;
    p.txQueue.push_back(std::move(t));
    m.mac.framesInFlight(1);
    m.stir();  // a frame on its way: the horizon comes nearer
}

}  // namespace mac

// The MAC takes a frame while its transmit queue has room for it (a frame
// larger than the whole queue streams through an empty one). The MAC FIFO
// loop passes the frame as the DMA engine gathered it, with the status word
// the transmit side carried (there is no MAC to make one); on every other
// path the MAC pads a short frame to 60 bytes and appends the FCS, unless
// told not to. The frame leaves after its line time.
namespace {
// `ownQueue`: the ASF unit's transmit queue, which keeps its frames in its
// own RAM buffer until the MAC has taken them.
bool handOver(AdapterModel& m, unsigned port, TxQueue q, Frame&& f, bool ownQueue) {
    if (port >= m.mac.portCount) return false;
    if (!ownQueue && !mac::ramBufferRuns(m, mac::txQueueBase(port, q))) return false;
    mac::PortSettings s = mac::settingsOf(m, port);
    if (!s.fifoLoop && (s.inReset || !s.transmits)) return false;  // the MAC takes nothing: the frame waits
    MacPort& p = m.mac.ports[port];
    TxFrame t;
    t.queue = q;
    t.cost = ownQueue ? 0 : mac::ramCost(f);
    uint32_t& used = p.txUsed[mac::queueIndex(q)];
    if (!ownQueue && used && used + t.cost > mac::txCapacity(m, port, q)) return false;
    if (s.fifoLoop) {
        t.route = Route::FifoLoop;
        t.frame = std::move(f);
    } else {
        std::vector<uint8_t> wire = std::move(f.bytes);
        if (!(f.txFlags & kTxNoPad) && !s.noPad && wire.size() < 60) wire.resize(60, 0);
        // A MAC that appends its FCS whatever it is told (a fault).
        const bool noFcs = ((f.txFlags & kTxNoFcs) || s.noFcs) && !(!faultTableEmpty() && m.faultOn(".mac.crc-always"));
        if (!noFcs) {
            uint32_t fcs = mac::crc32(wire.data(), wire.size());
            for (int i = 0; i < 4; ++i) wire.push_back(uint8_t(fcs >> (8 * i)));
        }
        if (wire.size() < 14) return true;  // nothing a MAC can send
        mac::countTx(m, port, wire);
        t.route = s.macLoop ? Route::MacLoop
                  : mac::phyHeld(m, port) ? Route::Lost
                  : p.phy.loopback() ? Route::PhyLoop
                                     : Route::Line;
        t.frame.bytes = std::move(wire);
    }
    used += t.cost;
    if (p.arbStopped) {
        p.arbHeld.push_back(std::move(t));  // waits in buffer RAM for the arbiter
        return true;
    }
    mac::schedule(m, port, std::move(t));
    return true;
}
}  // namespace

bool portTransmit(AdapterModel& m, unsigned port, TxQueue q, Frame&& f) {
    return handOver(m, port, q, std::move(f), false);
}
bool portTransmitAsf(AdapterModel& m, unsigned port, Frame&& f) {
    return handOver(m, port, TxQueue::Async, std::move(f), true);
}

const Frame* portRxPeek(AdapterModel& m, unsigned port) {
    if (port >= m.mac.portCount || m.mac.ports[port].rxQueue.empty()) return nullptr;
    return &m.mac.ports[port].rxQueue.front();
}

void portRxPop(AdapterModel& m, unsigned port) {
    if (port >= m.mac.portCount) return;
    MacPort& p = m.mac.ports[port];
    if (p.rxQueue.empty()) return;
    uint32_t cost = mac::ramCost(p.rxQueue.front());
    p.rxUsed = p.rxUsed >= cost ? p.rxUsed - cost : 0;
    p.rxQueue.pop_front();
    m.stir();
}

}  // namespace sim

namespace sim {

// Every receive queue keeps room for `bytes` beside what waits in it and what
// the adapter's transmit queues still hold (a looped frame may reach any of
// them); a queue without RAM takes nothing anyway and holds nothing back.
bool portsCanTake(AdapterModel& m, size_t bytes) {
    uint32_t inFlight = 0;
    for (unsigned p = 0; p < m.mac.portCount; ++p) inFlight += m.mac.ports[p].txUsed[0] + m.mac.ports[p].txUsed[1];
    const uint32_t cost = uint32_t((bytes + 7) / 8 * 8 + 8 + 8);  // with its FCS and status
    for (unsigned p = 0; p < m.mac.portCount; ++p) {
        const uint32_t capacity = mac::rxCapacity(m, p);
        if (capacity && m.mac.ports[p].rxUsed + inFlight + cost > capacity) return false;
    }
    return true;
}

}  // namespace sim
