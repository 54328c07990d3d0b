/*
 * Builds the network driver's statistics record from an adapter description and its VPD image.
 * buildFullRecord starts with a zeroed Record, stores the adapter-wide values, lets putSensors and
 * putPorts add the repeated ones, and hands the bytes over. Every store ends in Record::put, which
 * takes the position from the OID table. Whatever is not stored stays zero, which is how the
 * counters begin.
 */
#include "sim/netrecord.h"

#include <cstring>
#include <string>

#include "oidaccess/hxoidrecord.h"
#include "oidaccess/hxoidtable.h"
#include "sim/vpd.h"

namespace sim {
namespace {

using namespace hxoid;

constexpr uint32_t kMtu = 1500;

// Places one value of an OID (value `index` of its row) into the record:
// the table says where it lies, so the record and the OID answers share one
// definition of every offset.
class Record {
public:
    Record() : bytes_(kFullMibSize, 0) {}

    // The copy goes straight to Offset + index * Stride, so the OID must have a row in the table
    // and the index and length must fit that row.
    void put(uint32_t oid, uint32_t index, const void* value, uint32_t len) {
        const HxOidAccessOidRow& r = HxOidAccessOidTable[HxOidAccessFindOid(oid)];
        std::memcpy(bytes_.data() + r.Offset + index * r.Stride, value, len);
    }
    void putU8(uint32_t oid, uint32_t index, uint8_t v) { put(oid, index, &v, 1); }
    void putU16(uint32_t oid, uint16_t v) { putLe(oid, 0, v, 2); }
    void putU32(uint32_t oid, uint32_t index, uint32_t v) { putLe(oid, index, v, 4); }
    // A text field: at most its width less one byte, so a NUL always ends it.
    void putText(uint32_t oid, const std::string& s) {
        const HxOidAccessOidRow& r = HxOidAccessOidTable[HxOidAccessFindOid(oid)];
        // The closing NUL is not written here: it is the zero the record was filled with, so a
        // field should be written once.
        put(oid, 0, s.data(), uint32_t(std::min<size_t>(s.size(), r.ValueSize - 1)));
    }
    // A length-prefixed value cut to the room of its field.
    void putPrefixed(uint32_t oid, uint32_t index, const std::string& s, uint32_t fieldWidth) {
        uint8_t buf[256];
        // The length byte counts towards the field width: with a width of 8, a 10-character string
        // is stored as the byte 7 and its first 7 characters. The width must be from 1 to 256 to
        // suit both the subtraction and the buffer.
        uint32_t n = uint32_t(std::min<size_t>(s.size(), fieldWidth - 1));
        buf[0] = uint8_t(n);
        std::memcpy(buf + 1, s.data(), n);
        put(oid, index, buf, n + 1);
    }
    std::vector<uint8_t> take() { return std::move(bytes_); }

private:
    // Shifts fix the byte order as little-endian whatever the host uses; a length of 2 stores the
    // low half of v.
    void putLe(uint32_t oid, uint32_t index, uint32_t v, uint32_t len) {
        uint8_t b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
        put(oid, index, b, len);
    }
    std::vector<uint8_t> bytes_;
};

uint32_t prefixedWidth(uint32_t oid) {
    for (const PrefixedField& f : kPrefixedFields)
        if (f.Oid == oid) return f.Width;
    // With width 1, putPrefixed stores just a zero length byte, and its fieldWidth - 1 cannot
    // wrap.
    return 1;
}

bool isFibre(PhyKind k) { return k == PhyKind::XmacInternal || k == PhyKind::GmFibre; }

// Error limits are tested first, so a value beyond both kinds of limit reports 2. A value equal to
// a limit is still within it.
uint8_t sensorStatus(const SensorDesc& s) {
    if (s.value < s.errLow || s.value > s.errHigh) return 2;
    if (s.value < s.warnLow || s.value > s.warnHigh) return 1;
    return 0;
}

void putPorts(Record& r, const AdapterDesc& a) {
    for (uint32_t p = 0; p < a.ports.size(); ++p) {
        const PortDesc& port = a.ports[p];
        bool link = port.cable.kind != CableKind::None;
        r.put(OID_PHYS_CUR_ADDR, p, port.mac.data(), 6);
        // Both addresses start out equal; a later set can change the current one until the record
        // is built again.
        r.put(OID_PHYS_FAC_ADDR, p, port.mac.data(), 6);
        r.putU8(OID_PMD, p, isFibre(port.phy) ? 'S' : 'T');
        r.putU8(OID_CONNECTOR, p, isFibre(port.phy) ? 'C' : 'J');
        r.putU8(OID_LINK_STATUS, p, link ? kLinkUp : kLinkDown);
        r.putU8(OID_LINK_MODE_STATUS, p, link ? 3 : 0);
        r.putU8(OID_SPEED_STATUS, p, link ? 4 : 0);
    }
}

void putSensors(Record& r, const AdapterDesc& a) {
    r.putU8(OID_SENSOR_NUMBER, 0, uint8_t(a.sensors.size()));
    for (uint32_t i = 0; i < a.sensors.size(); ++i) {
        const SensorDesc& s = a.sensors[i];
        r.putU8(OID_SENSOR_INDEX, i, uint8_t(i));
        r.putPrefixed(OID_SENSOR_DESCR, i, s.name, prefixedWidth(OID_SENSOR_DESCR));
        r.putU8(OID_SENSOR_TYPE, i, uint8_t(s.type));
        r.putU32(OID_SENSOR_VALUE, i, uint32_t(s.value));
        r.putU32(OID_SENSOR_WAR_THRES_LOW, i, uint32_t(s.warnLow));
        r.putU32(OID_SENSOR_WAR_THRES_UPP, i, uint32_t(s.warnHigh));
        r.putU32(OID_SENSOR_ERR_THRES_LOW, i, uint32_t(s.errLow));
        r.putU32(OID_SENSOR_ERR_THRES_UPP, i, uint32_t(s.errHigh));
        r.putU8(OID_SENSOR_STATUS, i, sensorStatus(s));
    }
}

std::string hardwareVersion(const AdapterDesc& a, const std::vector<uint8_t>& vpd) {
    std::string ec = vpdKeyword(vpd, "EC");
    if (!ec.empty()) return ec;
    // Without an EC keyword the version comes from the revision's nibbles, each printed in
    // decimal: 0x21 gives "2.1" and 0x1A gives "1.10".
    return std::to_string(a.revision >> 4) + "." + std::to_string(a.revision & 0xF);
}

}  // namespace

std::vector<uint8_t> buildFullRecord(const AdapterDesc& a, const std::vector<uint8_t>& vpdImage) {
    Record r;
    r.putU32(OID_MDB_VERSION, 0, kMdbVersion);
    // Stored as the port count less one, so two ports give 1; the description must have at least
    // one port or this wraps.
    r.putU32(OID_PORT_NUMBER, 0, uint32_t(a.ports.size() - 1));
    r.putU32(OID_DEVICE_TYPE, 0, a.deviceId);
    r.putText(OID_DRIVER_DESCR, a.netdrv.description);
    r.putText(OID_DRIVER_VERSION, a.netdrv.version);
    r.putText(OID_HW_DESCR, vpdIdentifier(vpdImage));
    r.putText(OID_HW_VERSION, hardwareVersion(a, vpdImage));
    r.putU16(OID_CHIPSET, a.chip);
    r.putU32(OID_MTU, 0, kMtu);
    r.putU8(OID_BUS_TYPE, 0, a.busKind == BusKind::Pci ? 1 : a.busKind == BusKind::Pcix ? 2 : 4);
    r.putU8(OID_BUS_SPEED, 0, uint8_t(a.busClock));
    r.putU8(OID_BUS_WIDTH, 0, uint8_t(a.busWidth));
    putSensors(r, a);
    putPorts(r, a);
    return r.take();
}

}  // namespace sim
