/*
 * Turns an adapter's MAC counters into the statistics values of a byte record laid out by the OID
 * table. A fixed table names, for each statistic, the counters behind it on the two MAC families.
 * NetCounters keeps the totals read at construction or at the last restart as a baseline, and
 * filling a record stores the growth since then, port by port. The summing function reads such a
 * record instead of the hardware, so the record has to be filled before it is asked for a sum.
 */
#include "sim/netcounters.h"

#include <algorithm>
#include <cstring>

#include "oidaccess/hxoidrecord.h"
#include "oidaccess/hxoidtable.h"
#include "sim/adapter.h"

namespace sim {
namespace {

using namespace hxoid;

constexpr uint8_t X = 0xFF;  // no counter

// A statistics value on one MAC: the counters summed into it (up to three),
// and for the 64-bit octet counts the counter that holds the upper half.
struct Source {
    // Filled from the front: counted() tests the first entry alone, so a source with X there is
    // skipped whatever the rest holds.
    uint8_t sum[3];
    // In the XMAC column the upper half is the counter before the lower one (1 with 2), in the
    // GMAC column the one after it (29 with 28).
    uint8_t high;
};
constexpr Source kNone = {{X, X, X}, X};
constexpr Source one(uint8_t c) { return {{c, X, X}, X}; }

struct CounterRow {
    uint32_t oid;
    Source xmac;  // XMAC counter numbers (register 0x280 + 4 n)
    Source gmac;  // GMAC counter slots (offset 0x100 + 8 n)
};

// The GMAC counts no frames as such: its frames are its unicast, broadcast
// and multicast ones. Its "Octets Received Invalid" is what the statistics
// page shows as missed.
constexpr CounterRow kCounterRows[] = {
    {OID_STAT_TX, one(0), {{24, 25, 27}, X}},
    {OID_STAT_TX_OCTETS, {{2, X, X}, 1}, {{28, X, X}, 29}},
    {OID_STAT_TX_BROADCAST, one(3), one(25)},
    {OID_STAT_TX_MULTICAST, one(4), one(27)},
    {OID_STAT_TX_UNICAST, one(5), one(24)},
    {OID_STAT_TX_LONGFRAMES, one(6), one(36)},
    {OID_STAT_TX_BURST, one(7), kNone},
    {OID_STAT_TX_PFLOWC, one(8), one(26)},
    {OID_STAT_TX_FLOWC, one(9), kNone},
    {OID_STAT_TX_SINGLE_COL, one(10), one(42)},
    {OID_STAT_TX_MULTI_COL, one(11), one(41)},
    {OID_STAT_TX_EXCESS_COL, one(12), one(40)},
    {OID_STAT_TX_LATE_COL, one(13), one(39)},
    {OID_STAT_TX_DEFFERAL, one(14), kNone},
    {OID_STAT_TX_EXCESS_DEF, one(15), kNone},
    {OID_STAT_TX_UNDERRUN, one(16), one(43)},
    {OID_STAT_TX_CARRIER, one(17), kNone},
    {OID_STAT_TX_64, one(20), one(30)},
    {OID_STAT_TX_127, one(21), one(31)},
    {OID_STAT_TX_255, one(22), one(32)},
    {OID_STAT_TX_511, one(23), one(33)},
    {OID_STAT_TX_1023, one(24), one(34)},
    {OID_STAT_TX_MAX, one(25), one(35)},
    {OID_STAT_RX, one(32), {{0, 1, 3}, X}},
    {OID_STAT_RX_OCTETS, {{34, X, X}, 33}, {{6, X, X}, 7}},
    {OID_STAT_RX_BROADCAST, one(35), one(1)},
    {OID_STAT_RX_MULTICAST, one(36), one(3)},
    {OID_STAT_RX_UNICAST, one(37), one(0)},
    {OID_STAT_RX_PFLOWC, one(38), one(2)},
    {OID_STAT_RX_FLOWC, one(39), kNone},
    {OID_STAT_RX_PFLOWC_ERR, one(40), kNone},
    {OID_STAT_RX_FLOWC_UNKWN, one(41), kNone},
    {OID_STAT_RX_BURST, one(42), kNone},
    {OID_STAT_RX_MISSED, one(43), {{8, X, X}, 9}},
    {OID_STAT_RX_FRAMING, one(44), kNone},
    {OID_STAT_RX_OVERFLOW, one(45), one(22)},
    {OID_STAT_RX_JABBER, one(46), one(20)},
    {OID_STAT_RX_CARRIER, one(47), kNone},
    {OID_STAT_RX_IR_LENGTH, one(48), kNone},
    {OID_STAT_RX_SYMBOL, one(49), kNone},
    {OID_STAT_RX_SHORTS, one(50), one(10)},
    {OID_STAT_RX_RUNT, one(51), one(11)},
    {OID_STAT_RX_CEXT, one(55), kNone},
    {OID_STAT_RX_TOO_LONG, one(52), one(19)},
    {OID_STAT_RX_FCS, one(53), one(4)},
    {OID_STAT_RX_64, one(58), one(12)},
    {OID_STAT_RX_127, one(59), one(13)},
    {OID_STAT_RX_255, one(60), one(14)},
    {OID_STAT_RX_511, one(61), one(15)},
    {OID_STAT_RX_1023, one(62), one(16)},
    {OID_STAT_RX_MAX, one(63), one(17)},
    {OID_STAT_RX_LONGFRAMES, kNone, one(18)},
};
constexpr size_t kRows = sizeof kCounterRows / sizeof kCounterRows[0];

bool counted(const Source& s) { return s.sum[0] != X; }

uint64_t total(const MacPort& p, bool xmac, uint8_t c) { return xmac ? p.xmTotal(c) : p.gmTotal(c); }

uint64_t valueOf(const MacPort& p, bool xmac, const Source& s) {
    uint64_t v = 0;
    for (uint8_t c : s.sum)
        if (c != X) v += total(p, xmac, c);
    // With the lower counter at 5 and the upper one at 1, the value is 0x100000005.
    if (s.high != X) v += total(p, xmac, s.high) << 32;
    return v;
}

// The index is used unchecked, so each OID in kCounterRows needs a row in the OID table too.
const HxOidAccessOidRow& tableRow(uint32_t oid) { return HxOidAccessOidTable[HxOidAccessFindOid(oid)]; }

// The record stores the number of its last port, counted from zero: 1 means two ports. The cap at
// kPortBlocks bounds the callers' loops, and 0xFFFFFFFF wraps to no ports. The record must reach
// past the port number field.
uint32_t portsIn(const std::vector<uint8_t>& record) {
    uint32_t last;
    std::memcpy(&last, record.data() + kOffPortNumber, 4);
    return std::min(last + 1, kPortBlocks);
}

}  // namespace

NetCounters::NetCounters(AdapterModel* adapter) : adapter_(adapter) { restart(); }

void NetCounters::restart() { start_ = hardwareTotals(); }

std::vector<uint64_t> NetCounters::hardwareTotals() const {
    // One block of kMacPorts entries per table row, at full size even without an adapter. Entries
    // nobody counts stay zero, so two readings can be subtracted index by index.
    std::vector<uint64_t> totals(kRows * kMacPorts, 0);
    if (!adapter_) return totals;
    adapter_->peek([&](const AdapterModel& m) {
        const bool xmac = m.personality().family == Family::Xmac;
        for (size_t r = 0; r < kRows; ++r) {
            const Source& s = xmac ? kCounterRows[r].xmac : kCounterRows[r].gmac;
            if (!counted(s)) continue;
            for (unsigned p = 0; p < m.mac.portCount; ++p) totals[r * kMacPorts + p] = valueOf(m.mac.ports[p], xmac, s);
        }
    });
    return totals;
}

void NetCounters::fill(std::vector<uint8_t>& record) const {
    if (!adapter_) return;
    const bool xmac = adapter_->personality().family == Family::Xmac;
    const std::vector<uint64_t> now = hardwareTotals();
    // Port blocks in the record beyond the adapter's own ports keep their bytes.
    const uint32_t ports = std::min<uint32_t>(portsIn(record), adapter_->mac.portCount);
    for (size_t r = 0; r < kRows; ++r) {
        // A statistic this family does not count is left as the caller had it, not zeroed.
        if (!counted(xmac ? kCounterRows[r].xmac : kCounterRows[r].gmac)) continue;
        const HxOidAccessOidRow& row = tableRow(kCounterRows[r].oid);
        for (uint32_t p = 0; p < ports; ++p) {
            // A baseline of 100 and a total of 130 give 30.
            const uint64_t v = now[r * kMacPorts + p] - start_[r * kMacPorts + p];
            std::memcpy(record.data() + row.Offset + p * row.Stride, &v, 8);
        }
    }
}

// Returns false, with the reply untouched, for an unknown OID, one not counted as Count::One, or
// one without a matching per-port row.
bool summedCounter(uint32_t oid, const std::vector<uint8_t>& record, std::vector<uint8_t>* reply) {
    int i = HxOidAccessFindOid(oid);
    if (i < 0 || HxOidAccessOidTable[i].CountRule != Count::One) return false;
    const HxOidAccessOidRow& standard = HxOidAccessOidTable[i];
    for (const HxOidAccessOidRow& row : HxOidAccessOidTable) {
        // The per-port twin of a standard OID is recognised by its equal offset and 8-byte values.
        if (row.CountRule != Count::Ports || row.Offset != standard.Offset || row.ValueSize != 8) continue;
        uint64_t sum = 0;
        for (uint32_t p = 0, n = portsIn(record); p < n; ++p) {
            uint64_t v;
            std::memcpy(&v, record.data() + row.Offset + p * row.Stride, 8);
            sum += v;
        }
        reply->resize(standard.ValueSize);
        // A 4-byte reply takes the first four bytes of the sum, which is its low half on a
        // little-endian host.
        std::memcpy(reply->data(), &sum, std::min<size_t>(standard.ValueSize, 8));
        return true;
    }
    return false;
}

}  // namespace sim
