// The network driver's statistics counters: running 64-bit totals per port,
// collected from its adapter's MAC counters (sim/mac.h) as a network driver
// collects them, so that they only ever go up while the driver runs.
//
// The engine clears the MAC counters (the XMAC's "Statistic Command", the
// GMAC's clear-on-read) and resets the chip while it tests; a driver that
// read the registers would lose what they held. The MAC model therefore
// keeps, per port and counter, what its clears and resets took away; the
// driver reads that and what the counter shows now, whenever it is asked for
// a counter, and subtracts what the hardware had counted when the driver
// started (a started driver counts from zero).
//
// Which MAC counter each per-port statistics OID stands for is the table in
// netcounters.cpp; an OID without a counter on the adapter's MAC keeps its
// record value. The adapter-wide standard counters (GEN_, 802_3_) that share
// their place in the record with a per-port counter answer that counter
// summed over the ports.
#pragma once
#include <cstdint>
#include <vector>

namespace sim {

class AdapterModel;

class NetCounters {
public:
    // No adapter model: the record's counters stay as they are.
    explicit NetCounters(AdapterModel* adapter);

    // Counting starts from zero now.
    void restart();
    // Puts the totals into the record's per-port counters.
    void fill(std::vector<uint8_t>& record) const;

private:
    std::vector<uint64_t> hardwareTotals() const;  // per table row, per port
    AdapterModel* adapter_;
    std::vector<uint64_t> start_;
};

// The adapter-wide counter `oid` when it is the sum of a per-port counter:
// its reply (the table's size of the sum) in *reply, and true.
bool summedCounter(uint32_t oid, const std::vector<uint8_t>& record, std::vector<uint8_t>* reply);

}  // namespace sim
