// The adapter's network driver as the machine runs it: a device object
// registered under the adapter's physical device object name, there while the
// device node is enabled and the driver is not made absent by a fault. It
// answers IOCTL_NDIS_QUERY_GLOBAL_STATS: the 4-byte OID as input (ORed with
// the set or pre-set bit), the value area as output, which holds the value of
// a set on the way in and the reply on the way out. The full-record requests
// (OID 0xFFFFFFFF) carry no bit; the driver reads their operation from the
// request block whose data the value area is.
#pragma once
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "platform/devio.h"
#include "sim/description.h"
#include "sim/machine.h"
#include "sim/netcounters.h"

namespace sim {

enum class NetDriverOp { Get, Set, PreSet };

class NetDriver : public plat::DeviceObject {
public:
    // The driver reads the adapter's VPD EEPROM whenever it starts, and its
    // counters from the adapter's MACs whenever it is asked (none without a
    // model: the record's counters stay zero).
    NetDriver(const AdapterDesc& adapter, int node, const Eeprom& vpd, AdapterModel* hardware);

    bool present() override;
    uint32_t request(uint32_t code, const void* in, uint32_t inLen, void* out, uint32_t outLen,
                     uint32_t* returned) override;

    // The device node was disabled (the driver stops) or enabled (a stopped
    // driver starts afresh: idle, its record rebuilt).
    void nodeChanged(bool enabled);
    int node() const { return node_; }
    const std::string& adapterName() const { return adapter_.name; }
    uint8_t diagState();
    std::vector<uint8_t> record();

private:
    struct Reply {
        uint32_t error = 0;
        std::vector<uint8_t> bytes;
    };
    using Op = NetDriverOp;

    Reply get(uint32_t oid);
    Reply store(Op op, uint32_t oid, const uint8_t* value, uint32_t len);
    Reply diagStateSet(Op op, const uint8_t* value, uint32_t len);
    Reply recordSet(Op op, const uint8_t* value, uint32_t len);
    std::vector<uint8_t> diagStateBytes() const;
    bool faultOn(const char* which) const;

    const AdapterDesc& adapter_;
    const int node_;
    const Eeprom& vpd_;
    std::mutex mutex_;
    std::vector<uint8_t> record_;
    NetCounters counters_;
    bool stopped_ = false;
    uint8_t state_ = 0;
    uint8_t echo_[15] = {};
};

}  // namespace sim
