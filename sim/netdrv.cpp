#include "sim/netdrv.h"

#include <cstring>

#include "oidaccess/hxoiddevice.h"
#include "oidaccess/hxoidrecord.h"
#include "oidaccess/hxoidtable.h"
#include "platform/devinst.h"
#include "platform/winerr.h"
#include "sim/faults.h"
#include "sim/netrecord.h"

namespace sim {
namespace {

using namespace hxoid;

constexpr uint32_t kFlags = kOidFlagSet | kOidFlagPreSet;

std::vector<uint8_t> u32Bytes(uint32_t v) { return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)}; }

std::vector<uint8_t> prefixedText(const std::string& s) {
    size_t n = std::min<size_t>(s.size(), 255);
    std::vector<uint8_t> out(n + 1);
    out[0] = uint8_t(n);
    std::memcpy(out.data() + 1, s.data(), n);
    return out;
}

// The transitions of the diagnostics state the driver makes: it hands the
// adapter over (idle <-> attached) and gives it up to the engine completely
// (attached <-> run). Setting the state it is in changes nothing.
bool allowedTransition(uint8_t from, uint8_t to) {
    if (from == to) return to <= DIAG_ATTACHED;
    return (from == DIAG_IDLE && to == DIAG_ATTACHED) || (from == DIAG_ATTACHED && to == DIAG_IDLE) ||
           (from == DIAG_ATTACHED && to == DIAG_RUN) || (from == DIAG_RUN && to == DIAG_ATTACHED);
}

const HxOidAccessOidRow* tableRow(uint32_t oid) {
    int i = HxOidAccessFindOid(oid);
    if (i < 0 || HxOidAccessOidTable[i].CopyRule == Copy::None) return nullptr;
    return &HxOidAccessOidTable[i];
}

// The counts a record gives about itself; a record handed in by a set is
// read with the driver's own counts, so that it cannot make the driver
// store more values than its adapter has.
const uint32_t kCountFields[] = {kOffPortNumber, kOffVpdEntriesNumber, kOffDuvaPortNumber, kOffDuvaMonitorNumber,
                                 kOffTrapNumber};

// The three full-record requests come with the same OID and no flag bit; the
// output area is the data of the statistics library's request block, and the
// block's operation word in front of it says which request it is.
bool fullRecordOp(const uint8_t* area, NetDriverOp* op) {
    HxOidAccessRequestBlock header;
    std::memcpy(&header, area - offsetof(HxOidAccessRequestBlock, Data), offsetof(HxOidAccessRequestBlock, Data));
    if (header.Oid != kOidFullRecord) return false;
    switch (header.Op) {
    case kHxOidOpGetFull: *op = NetDriverOp::Get; return true;
    case kHxOidOpSetFull: *op = NetDriverOp::Set; return true;
    case kHxOidOpPreSetFull: *op = NetDriverOp::PreSet; return true;
    default: return false;
    }
}

}  // namespace

namespace {

// The EEPROM as it stands now (the bus lock guards it).
std::vector<uint8_t> eepromNow(const Eeprom& e) {
    std::lock_guard<std::mutex> lock(busMutex());
    return e.bytes();
}

}  // namespace

NetDriver::NetDriver(const AdapterDesc& adapter, int node, const Eeprom& vpd, AdapterModel* hardware)
    : adapter_(adapter), node_(node), vpd_(vpd), record_(buildFullRecord(adapter, vpd.bytes())), counters_(hardware) {}

bool NetDriver::faultOn(const char* which) const { return sim::faultOn(adapter_.name + which); }

bool NetDriver::present() {
    uint32_t problem = 0;
    if (faultOn(".netdrv.absent")) return false;
    return plat::getDevStatus(node_, &problem) == plat::kErrSuccess && problem != plat::kProblemDisabled;
}

void NetDriver::nodeChanged(bool enabled) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!enabled || !stopped_) {
        stopped_ = !enabled;
        return;
    }
    stopped_ = false;
    record_ = buildFullRecord(adapter_, eepromNow(vpd_));
    counters_.restart();
    state_ = DIAG_IDLE;
    std::memset(echo_, 0, sizeof echo_);
}

uint8_t NetDriver::diagState() {
    std::lock_guard<std::mutex> lock(mutex_);
    return state_;
}

std::vector<uint8_t> NetDriver::record() {
    std::lock_guard<std::mutex> lock(mutex_);
    counters_.fill(record_);
    return record_;
}

uint32_t NetDriver::request(uint32_t code, const void* in, uint32_t inLen, void* out, uint32_t outLen,
                            uint32_t* returned) {
    *returned = 0;
    if (code != IOCTL_NDIS_QUERY_GLOBAL_STATS || !in || inLen != 4 || (!out && outLen != 0))
        return plat::kErrInvalidParameter;
    uint32_t oid;
    std::memcpy(&oid, in, 4);
    auto* area = static_cast<uint8_t*>(out);
    Op op = Op::Get;
    if (oid == kOidFullRecord) {
        if (!area || !fullRecordOp(area, &op)) return plat::kErrInvalidParameter;
    } else {
        if ((oid & kFlags) == kFlags) return plat::kErrInvalidParameter;
        op = (oid & kOidFlagSet) ? Op::Set : (oid & kOidFlagPreSet) ? Op::PreSet : Op::Get;
        oid &= ~kFlags;
    }
    if (faultOn(op == Op::Get ? ".netdrv.refuse-get" : ".netdrv.refuse-set")) return plat::kErrGenFailure;
    if (op == Op::Get && oid == OID_DIAG_STATE && faultOn(".netdrv.refuse-diag-get")) return plat::kErrGenFailure;
    std::lock_guard<std::mutex> lock(mutex_);
    counters_.fill(record_);
    Reply r = op == Op::Get ? get(oid) : store(op, oid, area, outLen);
    if (r.error) return r.error;
    if (r.bytes.size() > outLen) return plat::kErrMoreData;
    if (!r.bytes.empty()) std::memcpy(area, r.bytes.data(), r.bytes.size());
    *returned = uint32_t(r.bytes.size());
    return plat::kErrSuccess;
}

std::vector<uint8_t> NetDriver::diagStateBytes() const {
    std::vector<uint8_t> b(kDiagStateLen);
    b[0] = state_;
    std::memcpy(b.data() + 1, echo_, sizeof echo_);
    return b;
}

// The one reply format per OID (what a caller finds in the value area):
//   whole record (ALL_DATA, or the full-record get)  the 22016-byte record
//   DIAG_STATE                  16 bytes: the state, then bytes 1-15 of the last set
//                               (zero until one); a shorter area gets ERROR_MORE_DATA
//   DRIVER_NAME 0xFF020211,     a length byte and the text
//   DRIVER_DATE 0xFF020210
//   MDB_VERSION                 u32 0x00030001
//   SUPPORTED_LIST              the table's 176 OIDs as u32, in table order
//   802_3_PERMANENT_ADDRESS,    6 bytes: port A's factory (permanent) or current MAC address
//   802_3_CURRENT_ADDRESS
//   GEN_ and 802_3_ counters    4 bytes: the sum over the ports of the per-port counter
//   at a per-port counter's     at that place (sim/netcounters.h)
//   place in the record
//   every other table OID       exactly what picking it out of the record gives: the values
//                               back to back, GEN_ and 802_3_ counters 4 bytes, STAT_ counters
//                               one u64 per port, per-port settings one byte (or 6-byte
//                               address) per port, texts without their NUL, length-prefixed
//                               values with their length bytes
// Anything else is ERROR_INVALID_PARAMETER.
NetDriver::Reply NetDriver::get(uint32_t oid) {
    if (oid == kOidFullRecord || oid == OID_ALL_DATA) return {0, record_};
    if (oid == OID_DIAG_STATE) {
        if (!adapter_.netdrv.diagState) return {plat::kErrInvalidParameter, {}};
        return {0, diagStateBytes()};
    }
    if (oid == OID_DRIVER_NAME) return {0, prefixedText(adapter_.netdrv.name)};
    if (oid == OID_DRIVER_DATE) return {0, prefixedText(adapter_.netdrv.date)};
    if (oid == OID_MDB_VERSION) return {0, u32Bytes(kMdbVersion)};
    if (oid == OID_SUPPORTED_LIST) {
        std::vector<uint8_t> list;
        for (uint32_t i = 0; i + 1 < kOidTableRows; ++i) {
            std::vector<uint8_t> b = u32Bytes(HxOidAccessOidTable[i].Oid);
            list.insert(list.end(), b.begin(), b.end());
        }
        return {0, list};
    }
    if (oid == OID_802_3_PERMANENT_ADDRESS || oid == OID_802_3_CURRENT_ADDRESS) {
        const HxOidAccessOidRow* r = tableRow(oid == OID_802_3_CURRENT_ADDRESS ? OID_PHYS_CUR_ADDR : OID_PHYS_FAC_ADDR);
        return {0, std::vector<uint8_t>(record_.begin() + r->Offset, record_.begin() + r->Offset + 6)};
    }
    const HxOidAccessOidRow* row = tableRow(oid);
    if (!row) return {plat::kErrInvalidParameter, {}};
    std::vector<uint8_t> value;
    if (summedCounter(oid, record_, &value)) return {0, value};
    value.resize(2 * kFullMibSize);
    uint32_t len = uint32_t(value.size()), mibLen = kFullMibSize;
    if (HxOidAccessExtractOid(oid, value.data(), &len, record_.data(), &mibLen) != 0) return {plat::kErrGenFailure, {}};
    value.resize(len);
    return {0, value};
}

// Sets store into the record (or the diagnostics state) and answer with the
// value as stored; pre-sets check the value the same way and store nothing.
NetDriver::Reply NetDriver::store(Op op, uint32_t oid, const uint8_t* value, uint32_t len) {
    if (oid == OID_DIAG_STATE) {
        if (!adapter_.netdrv.diagState) return {plat::kErrInvalidParameter, {}};
        return diagStateSet(op, value, len);
    }
    if (oid == kOidFullRecord || oid == OID_ALL_DATA) return recordSet(op, value, len);
    const HxOidAccessOidRow* row = tableRow(oid);
    if (!row || !row->Writable) return {plat::kErrInvalidParameter, {}};
    std::vector<uint8_t> copy;
    uint8_t* target = record_.data();
    if (op == Op::PreSet) {
        copy = record_;
        target = copy.data();
    }
    uint32_t mibLen = kFullMibSize, valueLen = len;
    if (HxOidAccessInsertOid(oid, target, &mibLen, value, &valueLen) != 0) return {plat::kErrGenFailure, {}};
    return {0, std::vector<uint8_t>(value, value + len)};
}

NetDriver::Reply NetDriver::diagStateSet(Op op, const uint8_t* value, uint32_t len) {
    if (len != kDiagStateLen) return {plat::kErrGenFailure, {}};
    if (!allowedTransition(state_, value[0])) return {plat::kErrGenFailure, {}};
    if (op == Op::PreSet) return {0, std::vector<uint8_t>(value, value + len)};
    if (!faultOn(".netdrv.stuck-state")) state_ = value[0];
    std::memcpy(echo_, value + 1, sizeof echo_);
    return {0, diagStateBytes()};
}

// A whole record handed in: the driver takes over the values of the rows
// that may be set (the settings: current addresses, link, flow control, PHY
// and speed modes, MTU, the redundancy settings, ACTION), read with its own
// counts. VPD_ACTION is a command on the VPD, not a setting, and is not
// taken from a record. The reply is the driver's record afterwards.
NetDriver::Reply NetDriver::recordSet(Op op, const uint8_t* value, uint32_t len) {
    if (len != kFullMibSize) return {plat::kErrGenFailure, {}};
    std::vector<uint8_t> given(value, value + len);
    for (uint32_t off : kCountFields) std::memcpy(given.data() + off, record_.data() + off, 4);
    std::vector<uint8_t> result = record_;
    std::vector<uint8_t> buf(2 * kFullMibSize);
    for (uint32_t i = 0; i < kOidTableRows; ++i) {
        const HxOidAccessOidRow& row = HxOidAccessOidTable[i];
        if (!row.Writable || row.Oid == OID_ALL_DATA || row.Oid == OID_VPD_ACTION || row.CopyRule == Copy::None)
            continue;
        uint32_t n = uint32_t(buf.size());
        if (HxOidAccessExtractRow(row, buf.data(), &n, given.data()) != 0 ||
            HxOidAccessInsertRow(row, result.data(), buf.data(), n) != 0)
            return {plat::kErrGenFailure, {}};
    }
    if (op == Op::Set) record_ = result;
    return {0, result};
}

}  // namespace sim
