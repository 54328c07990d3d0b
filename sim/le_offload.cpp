// The list-element offload units: transmit checksum and its packet groups,
// VLAN insertion and stripping, the receive sums and the large-send engine
// (sim/le_offload.h).
#include "sim/le_offload.h"

#include <algorithm>

#include "sim/adapter.h"
#include "sim/csum.h"
#include "sim/faults.h"

namespace sim {
namespace le {
namespace {

constexpr uint8_t kOpRxStarts = 0x12, kOpTxCsum = 0x1F, kOpVlan = 0x22, kOpLargeSend = 0x24;
constexpr uint8_t kCtrlCsum = 0x02, kCtrlGroup = 0x01, kCtrlCarrier = 0x04, kCtrlGroupStart = 0x08;
constexpr uint8_t kCtrlInsertVlan = 0x20;
constexpr uint8_t kLeVlan = 0x62, kLeSums = 0x64, kLeVlanSums = 0x66;
constexpr uint32_t kRxFifoCtrl = 0x0C48, kPortStride = 0x80, kStripOn = 1u << 25;
constexpr size_t kMinFrame = 60, kEth = 14;

uint16_t swap16(uint16_t v) { return uint16_t(v << 8 | v >> 8); }
uint16_t be16(const uint8_t* p) { return uint16_t(p[0] << 8 | p[1]); }
uint32_t be32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }
void put16(uint8_t* p, uint16_t v) {
    p[0] = uint8_t(v >> 8);
    p[1] = uint8_t(v);
}
void put32(uint8_t* p, uint32_t v) {
    put16(p, uint16_t(v >> 16));
    put16(p + 2, uint16_t(v));
}

bool faulty(AdapterModel& m, const char* name) { return !faultTableEmpty() && takeCountedFault(m.name + name); }

// The checksum field at `at`: the complement of the sum (a broken unit gets
// its lowest bit wrong).
void writeSum(AdapterModel& m, std::vector<uint8_t>& bytes, size_t at, uint16_t sum) {
    if (at + 2 > bytes.size()) return;
    uint16_t c = uint16_t(~sum);
    if (faulty(m, ".le.csum-tx-wrong")) c ^= 1;
    put16(bytes.data() + at, c);
}

void insertTag(AdapterModel& m, LeUnit& u, std::vector<uint8_t>& bytes) {
    if (bytes.size() < 12 || faulty(m, ".le.vlan-lost")) return;
    const uint8_t tag[4] = {0x81, 0x00, uint8_t(u.vlanTag >> 8), uint8_t(u.vlanTag)};
    bytes.insert(bytes.begin() + 12, tag, tag + 4);
}

// The packets of a group behind their carrier leave once its sum is complete.
void releaseGroup(AdapterModel& m, LeUnit& u) {
    writeSum(m, u.group.front().bytes, u.csumWrite, u.groupSum);
    for (Frame& f : u.group) u.ready.push_back(std::move(f));
    u.group.clear();
}

// ---- Large send ----------------------------------------------------------------

struct Headers {
    size_t ip, tcp, data;  // offsets
};
bool headersOf(const std::vector<uint8_t>& b, Headers* h) {
    if (b.size() < kEth + 20) return false;
    h->ip = kEth;
    h->tcp = h->ip + size_t(b[h->ip] & 0x0F) * 4;
    if (b.size() < h->tcp + 20) return false;
    h->data = h->tcp + size_t(b[h->tcp + 12] >> 4) * 4;
    return h->data <= b.size();
}

// Segment `no` of the large frame: its headers rewritten, both checksums.
std::vector<uint8_t> segment(AdapterModel& m, LeUnit& u, const Headers& h, size_t offset, size_t n, bool last,
                             bool stepId) {
    const std::vector<uint8_t>& b = u.large;
    std::vector<uint8_t> s(b.begin(), b.begin() + long(h.data));
    s.insert(s.end(), b.begin() + long(h.data + offset), b.begin() + long(h.data + offset + n));
    uint8_t* ip = s.data() + h.ip;
    uint8_t* tcp = s.data() + h.tcp;
    const size_t ipLen = h.tcp - h.ip, tcpLen = s.size() - h.tcp;
    put16(ip + 2, uint16_t(ipLen + tcpLen));
    put16(ip + 4, uint16_t(be16(b.data() + h.ip + 4) + (stepId ? u.segmentNo : 0)));
    put16(ip + 10, 0);
    put16(ip + 10, uint16_t(~csum::sum(ip, ipLen, 0, csum::Order::Big)));
    uint32_t seq = be32(b.data() + h.tcp + 4) + uint32_t(offset);
    if (faulty(m, ".lso.seq-wrong")) seq += 1;
    put32(tcp + 4, seq);
    constexpr uint8_t kFin = 0x01, kSyn = 0x02, kRst = 0x04, kPsh = 0x08, kUrg = 0x20;
    uint8_t flags = b[h.tcp + 13];
    if (u.segmentNo != 0) flags &= uint8_t(~(kUrg | kSyn));
    if (!last) flags &= uint8_t(~(kPsh | kRst | kFin));
    tcp[13] = flags;
    put16(tcp + 16, 0);
    uint8_t pseudo[12];
    std::copy(ip + 12, ip + 20, pseudo);
    put16(pseudo + 8, ip[9]);
    put16(pseudo + 10, uint16_t(tcpLen));
    uint16_t sum = csum::sum(pseudo, sizeof pseudo, 0, csum::Order::Big);
    put16(tcp + 16, uint16_t(~csum::sum(tcp, tcpLen, sum, csum::Order::Big)));
    if (s.size() < kMinFrame) s.resize(kMinFrame, 0);
    return s;
}

// ---- MSS snooping ----------------------------------------------------------------

// The maximum segment size option of a TCP SYN the unit sends as it is: its
// value becomes what one segment of the queue's segment size carries behind
// the fixed IP and TCP headers (a queue that was given none since its reset
// cuts standard 1514-byte frames), so that the far end never sends segments
// larger than this adapter cuts. The TCP checksum field is brought along by
// the difference (RFC 1624), so neither the IP total length nor the data
// need be known; frames tagged, not IPv4/TCP, without SYN or without the
// option leave untouched.
constexpr size_t kFixedHeaders = kEth + 20 + 20;
constexpr uint16_t kDefaultSegment = 1514;

// Offset of the option's value within the TCP header at `tcp`, 0 when none.
size_t mssOption(const std::vector<uint8_t>& b, size_t tcp, size_t end) {
    constexpr uint8_t kEnd = 0, kNop = 1, kMss = 2;
    for (size_t i = tcp + 20; i < end;) {
        const uint8_t kind = b[i];
        if (kind == kEnd) return 0;
        if (kind == kNop) {
            ++i;
            continue;
        }
        if (i + 1 >= end || b[i + 1] < 2 || i + b[i + 1] > end) return 0;  // a broken list ends the walk
        if (kind == kMss && b[i + 1] == 4) return i + 2;
        i += b[i + 1];
    }
    return 0;
}

void snoopMss(AdapterModel& m, const LeUnit& u, std::vector<uint8_t>& b) {
    constexpr uint8_t kSyn = 0x02;
    if (b.size() < kFixedHeaders || be16(b.data() + 12) != 0x0800 || (b[kEth] >> 4) != 4 || b[kEth + 9] != 6) return;
    const size_t tcp = kEth + size_t(b[kEth] & 0x0F) * 4;
    if (tcp < kEth + 20 || tcp + 20 > b.size() || !(b[tcp + 13] & kSyn)) return;
    const size_t end = tcp + size_t(b[tcp + 12] >> 4) * 4;
    if (end > b.size()) return;
    const size_t at = mssOption(b, tcp, end);
    const uint16_t segment = u.segmentSize ? u.segmentSize : kDefaultSegment;
    if (at == 0 || segment <= kFixedHeaders || faulty(m, ".lso.no-mss-snoop")) return;
    const uint16_t old = be16(b.data() + at), mss = uint16_t(segment - kFixedHeaders);
    put16(b.data() + at, mss);
    if (faulty(m, ".lso.mss-sum-stale")) return;
    // HC' = ~(~HC + ~m + m'); an option at an odd offset in the segment
    // lies across two of the sum's words, its bytes counted the other way
    // round.
    const uint16_t notOld = uint16_t(~old);
    uint8_t diff[4] = {uint8_t(notOld >> 8), uint8_t(notOld), uint8_t(mss >> 8), uint8_t(mss)};
    if ((at - tcp) & 1) {
        std::swap(diff[0], diff[1]);
        std::swap(diff[2], diff[3]);
    }
    const uint16_t field = be16(b.data() + tcp + 16);
    const uint16_t sum = csum::sum(diff, 4, uint16_t(~field), csum::Order::Big);
    put16(b.data() + tcp + 16, uint16_t(~sum));
}

}  // namespace

bool takeTxSetting(LeUnit& u, const LeElement& e) {
    switch (e.opcode & 0x7F) {
    case kOpTxCsum:
        u.csumWrite = uint16_t(e.data);
        u.csumStart = uint16_t(e.data >> 16);
        u.csumInit = swap16(e.length);
        u.groupCount = e.control;
        return true;
    case kOpRxStarts:  // on a transmit queue: the next packet's start
        u.csumStart = uint16_t(e.data >> 16);
        return true;
    case kOpVlan:
        u.vlanTag = swap16(e.length);
        return true;
    case kOpLargeSend:
        u.segmentSize = uint16_t(e.data);
        return true;
    default:
        return false;
    }
}

void finishPacket(AdapterModel& m, LeUnit& u, std::vector<uint8_t>&& bytes, uint8_t control,
                  bool largeSend) {
    if (largeSend) {
        u.large = std::move(bytes);
        u.largeOffset = 0;
        u.segmentNo = 0;
        u.cutting = true;
        emitSegments(m, u);
        return;
    }
    snoopMss(m, u, bytes);
    const bool summed = control & kCtrlCsum, grouped = summed && (control & kCtrlGroup);
    if (summed && !grouped) {
        writeSum(m, bytes, u.csumWrite, csum::sum(bytes, u.csumStart, u.csumInit, csum::Order::Big));
    } else if (grouped) {
        const uint16_t from = (control & kCtrlGroupStart) ? u.csumInit : u.groupSum;
        u.groupSum = csum::sum(bytes, u.csumStart, from, csum::Order::Big);
    }
    if (control & kCtrlInsertVlan) insertTag(m, u, bytes);
    Frame f;
    f.bytes = std::move(bytes);
    if (grouped && (control & kCtrlCarrier)) {
        u.group.push_back(std::move(f));
        u.groupLeft = u.groupCount > 1 ? u.groupCount - 1u : 0u;
    } else if (grouped && !u.group.empty()) {
        u.group.push_back(std::move(f));
        if (u.groupLeft) --u.groupLeft;
    } else {
        u.ready.push_back(std::move(f));
        return;
    }
    if (u.groupLeft == 0) releaseGroup(m, u);
}

void emitSegments(AdapterModel& m, LeUnit& u) {
    if (!u.cutting || !u.ready.empty()) return;
    Headers h;
    if (!headersOf(u.large, &h)) {  // not a TCP frame: it leaves as it is
        u.ready.push_back(Frame{u.large});
        u.cutting = false;
        return;
    }
    const size_t data = u.large.size() - h.data;
    const size_t per = u.segmentSize > h.data ? u.segmentSize - h.data : 1;
    const size_t n = std::min(per, data - u.largeOffset);
    if (!portsCanTake(m, h.data + n)) return;  // the receivers first make room
    const bool last = u.largeOffset + n >= data;
    const unsigned slot = unsigned(&u - m.le.s.units.data());
    Frame f;
    f.bytes = segment(m, u, h, u.largeOffset, n, last, m.le.s.ipIdStep[slot % 8]);
    u.ready.push_back(std::move(f));
    u.largeOffset += n;
    ++u.segmentNo;
    if (last) {
        u.cutting = false;
        u.large.clear();
    }
}

void takeRxStarts(LeUnit& u, const LeElement& e) {
    u.rxStart1 = uint16_t(e.data);
    u.rxStart2 = uint16_t(e.data >> 16);
}

unsigned rxOffload(AdapterModel& m, unsigned port, const LeUnit& u, std::vector<uint8_t>& bytes, LeElement* report) {
    const bool strip = (m.load(kRxFifoCtrl + port * kPortStride, 4) & kStripOn) && bytes.size() >= 18 &&
                       be16(bytes.data() + 12) == 0x8100;
    const bool sums = m.le.s.rxSumsOn[port % 2];
    if (!strip && !sums) return 0;
    *report = LeElement{};
    report->control = uint8_t(port);
    if (strip) {
        report->length = swap16(be16(bytes.data() + 14));
        bytes.erase(bytes.begin() + 12, bytes.begin() + 16);
    }
    if (sums) {
        const uint16_t s1 = csum::sum(bytes, u.rxStart1, 0, csum::Order::Big);
        const uint16_t s2 = csum::sum(bytes, u.rxStart2, 0, csum::Order::Big);
        report->data = uint32_t(swap16(s1)) | uint32_t(swap16(s2)) << 16;
    }
    report->opcode = strip && sums ? kLeVlanSums : strip ? kLeVlan : kLeSums;
    return 1;
}

void rxSumFault(AdapterModel& m, LeElement* report) {
    if (report->opcode != kLeSums && report->opcode != kLeVlanSums) return;
    if (!faulty(m, ".le.csum-rx-off-by-one")) return;
    const uint16_t s1 = uint16_t(swap16(uint16_t(report->data)) + 1);
    report->data = (report->data & 0xFFFF0000u) | swap16(s1);
}

}  // namespace le
}  // namespace sim
