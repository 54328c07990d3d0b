// The wire format between nicprobe and an adapter's network driver: the OID
// numbers, the layout of the driver's full statistics record, the request code
// and flag bits, and the OID table that says where each OID lives in the
// record. liboidaccess uses it to pick values out of a record (and put them
// in); the network driver stand-in of the simulated machine uses it to build
// the record and answer single OIDs, so both sides share one definition.
//
// Requests to the driver: IOCTL_NDIS_QUERY_GLOBAL_STATS with the 4-byte OID as
// input and the value area as output. A set carries the OID with kOidFlagSet
// ORed in, a pre-set (check the value, apply nothing) with kOidFlagPreSet; the
// value of a set or pre-set travels in the output area, which the driver reads
// and then overwrites with its reply. The three full-record requests (get, set,
// pre-set) carry kOidFullRecord with no flag bit; the output area is the data
// of the library's request block, whose operation word (ops 4-6) tells the
// driver which of the three it is. A single get or set of OID_ALL_DATA moves
// the record like any other OID.
#pragma once
#include <cstdint>

#include "oidaccess/hxoidnumbers.h"

namespace hxoid {

// ---- Requests ---------------------------------------------------------------
inline constexpr uint32_t IOCTL_NDIS_QUERY_GLOBAL_STATS = 0x00170002;
inline constexpr uint32_t kOidFlagSet = 0x00800000;
inline constexpr uint32_t kOidFlagPreSet = 0x00400000;
inline constexpr uint32_t kOidFullRecord = 0xFFFFFFFF;

// The MDB_VERSION a driver must answer to speak this interface.
inline constexpr uint32_t kMdbVersion = 0x00030001;

// ---- Private OIDs the table does not list -----------------------------------
// Diagnostics state: 16-byte value, the state in byte 0, bytes 1-15 sent back
// as last read.
inline constexpr uint32_t OID_DIAG_STATE = 0xFF020204;
inline constexpr uint32_t kDiagStateLen = 16;
inline constexpr uint8_t DIAG_IDLE = 0;      // the network driver owns the adapter
inline constexpr uint8_t DIAG_RUN = 1;       // locked for diagnostics
inline constexpr uint8_t DIAG_ATTACHED = 2;  // attached, not locked
// Texts for the driver page, each answered as a length byte and the text.
inline constexpr uint32_t OID_DRIVER_DATE = 0xFF020210;  // driver release date
inline constexpr uint32_t OID_DRIVER_NAME = 0xFF020211;

// ---- The full statistics record (little-endian) -----------------------------
inline constexpr uint32_t kFullMibSize = 22016;  // 0x5600

// Counts the record holds about itself, read by the count rules below.
inline constexpr uint32_t kOffVpdEntriesNumber = 0x0290;   // u32
inline constexpr uint32_t kOffPortNumber = 0x4614;         // u32, port blocks in use - 1
inline constexpr uint32_t kOffDuvaPortNumber = 0x4FD4;     // u32
inline constexpr uint32_t kOffDuvaMonitorNumber = 0x5050;  // u32
inline constexpr uint32_t kOffTrapNumber = 0x5378;         // u32
// Trap records, each starting with its own length byte, up to the driver
// counters.
inline constexpr uint32_t kOffTrapRecords = 0x537C;
inline constexpr uint32_t kEndTrapRecords = 0x5580;

// Repeated blocks: how many the record has room for.
inline constexpr uint32_t kVpdEntries = 128;     // 0x87 bytes each from 0x0294
inline constexpr uint32_t kSensors = 8;          // 0x58 bytes each from 0x4700
inline constexpr uint32_t kChecksumUnits = 3;    // 0x28 bytes each from 0x49C8
inline constexpr uint32_t kPortBlocks = 3;       // statistics 0x1C0 from 0x4A40, settings 0x1B from 0x4F80
inline constexpr uint32_t kDuvaPorts = 2;        // 0x28 bytes each from 0x5000
inline constexpr uint32_t kDuvaMonitors = 20;    // 0x28 bytes each from 0x5058
inline constexpr uint32_t kSupportedListCount = 177;

// ---- The OID table ----------------------------------------------------------
// How many values an OID has in the record and how large each one is.
enum class Count : uint32_t {
    None,           // end row
    One,            // 1
    SupportedList,  // 177
    Sensors,        // kSensors
    ChecksumUnits,  // kChecksumUnits
    Ports,          // get: PORT_NUMBER + 1; set: value length / ValueSize
    Text,           // 1 value: the NUL-terminated text at Offset, at most ValueSize bytes, without the NUL
    Traps,          // 1 value: the TRAP_NUMBER trap records from kOffTrapRecords
    VpdEntries,     // VPD_ENTRIES_NUMBER
    VpdAction,      // get: VPD_ENTRIES_NUMBER of 1 byte; set: 1 value sized by its first byte
    DuvaPorts,      // DUVA_PORT_NUMBER
    DuvaMonitors,   // get: DUVA_MONITOR_NUMBER; set: the value length, at most kDuvaMonitors
};

// fixed: value i is the `size` bytes at Offset + i * Stride.
// prefixed: value i is a length byte n and n bytes at Offset + i * Stride.
// In the caller's buffer the values lie back to back either way.
enum class Copy : uint32_t { None, Fixed, Prefixed };

struct HxOidAccessOidRow {
    uint32_t Oid;
    char Name[32];
    uint32_t ValueSize;  // bytes of one value; 0 for prefixed rows; field width for Text rows
    Count CountRule;
    Copy CopyRule;
    uint32_t Stride;     // distance between consecutive values in the record
    uint32_t Offset;     // first value in the record
    uint32_t Writable;   // 1 when the OID may be stored into a record
};

// The most values a count rule can name: the room the record has for them.
// Counts read from a record are clamped to this.
constexpr uint32_t maxCount(Count rule) {
    switch (rule) {
    case Count::One: case Count::Text: case Count::Traps: return 1;
    case Count::SupportedList: return kSupportedListCount;
    case Count::Sensors: return kSensors;
    case Count::ChecksumUnits: return kChecksumUnits;
    case Count::Ports: return kPortBlocks;
    case Count::VpdEntries: case Count::VpdAction: return kVpdEntries;
    case Count::DuvaPorts: return kDuvaPorts;
    case Count::DuvaMonitors: return kDuvaMonitors;
    case Count::None: break;
    }
    return 0;
}

// The fields of the prefixed rows (length byte included): a length byte
// larger than its field holds is cut to the field.
struct PrefixedField {
    uint32_t Oid;
    uint32_t Width;
};
inline constexpr PrefixedField kPrefixedFields[] = {
    {OID_VPD_KEY, 0x05},       // entry +0x00 .. +0x05
    {OID_VPD_VALUE, 0x80},     // entry +0x05 .. +0x85
    {OID_SENSOR_DESCR, 0x19},  // sensor +0x01 .. +0x1A
};

inline constexpr uint32_t kOidTableRows = 177;  // 176 OIDs and the end row

// In the order the driver interface lists them; the end row closes the table.
// Oid, Name, ValueSize, count rule, copy rule, Stride, Offset, Writable
inline constexpr HxOidAccessOidRow HxOidAccessOidTable[kOidTableRows] = {
    {OID_GEN_XMIT_OK, "GEN_XMIT_OK", 4, Count::One, Copy::Fixed, 0, 0x4A40, 0},
    {OID_GEN_RCV_OK, "GEN_RCV_OK", 4, Count::One, Copy::Fixed, 0, 0x4B10, 0},
    {OID_GEN_XMIT_ERROR, "GEN_XMIT_ERROR", 4, Count::One, Copy::Fixed, 0, 0x55D8, 0},
    {OID_GEN_RCV_ERROR, "GEN_RCV_ERROR", 4, Count::One, Copy::Fixed, 0, 0x55D0, 0},
    {OID_GEN_RCV_NO_BUFFER, "GEN_RCV_NO_BUFFER", 4, Count::One, Copy::Fixed, 0, 0x55A8, 0},
    {OID_GEN_DIRECTED_FRAMES_XMIT, "GEN_DIRECTED_FRAMES_XMIT", 4, Count::One, Copy::Fixed, 0, 0x4A60, 0},
    {OID_GEN_MULTICAST_FRAMES_XMIT, "GEN_MULTICAST_FRAMES_XMIT", 4, Count::One, Copy::Fixed, 0, 0x4A58, 0},
    {OID_GEN_BROADCAST_FRAMES_XMIT, "GEN_BROADCAST_FRAMES_XMIT", 4, Count::One, Copy::Fixed, 0, 0x4A50, 0},
    {OID_GEN_DIRECTED_FRAMES_RCV, "GEN_DIRECTED_FRAMES_RCV", 4, Count::One, Copy::Fixed, 0, 0x4B30, 0},
    {OID_GEN_MULTICAST_FRAMES_RCV, "GEN_MULTICAST_FRAMES_RCV", 4, Count::One, Copy::Fixed, 0, 0x4B28, 0},
    {OID_GEN_BROADCAST_FRAMES_RCV, "GEN_BROADCAST_FRAMES_RCV", 4, Count::One, Copy::Fixed, 0, 0x4B20, 0},
    {OID_GEN_RCV_CRC_ERROR, "GEN_RCV_CRC_ERROR", 4, Count::One, Copy::Fixed, 0, 0x4BC0, 0},
    {OID_GEN_TRANSMIT_QUEUE_LENGTH, "GEN_TRANSMIT_QUEUE_LENGTH", 4, Count::One, Copy::Fixed, 0, 0x5580, 0},
    {OID_802_3_PERMANENT_ADDRESS, "802_3_PERMANENT_ADDRESS", 6, Count::One, Copy::Fixed, 0, 0x0000, 0},
    {OID_802_3_CURRENT_ADDRESS, "802_3_CURRENT_ADDRESS", 6, Count::One, Copy::Fixed, 0, 0x0000, 0},
    {OID_802_3_RCV_ERROR_ALIGNMENT, "802_3_RCV_ERROR_ALIGNMENT", 4, Count::One, Copy::Fixed, 0, 0x4B70, 0},
    {OID_802_3_XMIT_ONE_COLLISION, "802_3_XMIT_ONE_COLLISION", 4, Count::One, Copy::Fixed, 0, 0x4A88, 0},
    {OID_802_3_XMIT_MORE_COLLISIONS, "802_3_XMIT_MORE_COLLISIONS", 4, Count::One, Copy::Fixed, 0, 0x4A90, 0},
    {OID_802_3_XMIT_DEFERRED, "802_3_XMIT_DEFERRED", 4, Count::One, Copy::Fixed, 0, 0x4AA8, 0},
    {OID_802_3_XMIT_MAX_COLLISIONS, "802_3_XMIT_MAX_COLLISIONS", 4, Count::One, Copy::Fixed, 0, 0x4A98, 0},
    {OID_802_3_RCV_OVERRUN, "802_3_RCV_OVERRUN", 4, Count::One, Copy::Fixed, 0, 0x4B78, 0},
    {OID_802_3_XMIT_UNDERRUN, "802_3_XMIT_UNDERRUN", 4, Count::One, Copy::Fixed, 0, 0x4AB8, 0},
    {OID_802_3_XMIT_TIMES_CRS_LOST, "802_3_XMIT_TIMES_CRS_LOST", 4, Count::One, Copy::Fixed, 0, 0x4AC0, 0},
    {OID_802_3_XMIT_LATE_COLLISIONS, "802_3_XMIT_LATE_COLLISIONS", 4, Count::One, Copy::Fixed, 0, 0x4AA0, 0},
    {OID_MDB_VERSION, "MDB_VERSION", 4, Count::One, Copy::Fixed, 0, 0x0000, 0},
    {OID_SUPPORTED_LIST, "SUPPORTED_LIST", 4, Count::SupportedList, Copy::Fixed, 0, 0x0000, 0},
    {OID_VPD_FREE_BYTES, "VPD_FREE_BYTES", 4, Count::One, Copy::Fixed, 0, 0x000C, 0},
    {OID_VPD_ENTRIES_LIST, "VPD_ENTRIES_LIST", 128, Count::Text, Copy::Fixed, 0, 0x0010, 0},
    {OID_VPD_ENTRIES_NUMBER, "VPD_ENTRIES_NUMBER", 4, Count::One, Copy::Fixed, 0, kOffVpdEntriesNumber, 0},
    {OID_VPD_KEY, "VPD_KEY", 0, Count::VpdEntries, Copy::Prefixed, 0x87, 0x0294, 0},
    {OID_VPD_VALUE, "VPD_VALUE", 0, Count::VpdEntries, Copy::Prefixed, 0x87, 0x0299, 0},
    {OID_VPD_ACCESS, "VPD_ACCESS", 1, Count::VpdEntries, Copy::Fixed, 0x87, 0x0319, 0},
    {OID_VPD_ACTION, "VPD_ACTION", 1, Count::VpdAction, Copy::Fixed, 0x87, 0x031A, 1},
    {OID_PORT_NUMBER, "PORT_NUMBER", 4, Count::One, Copy::Fixed, 0, kOffPortNumber, 0},
    {OID_DEVICE_TYPE, "DEVICE_TYPE", 4, Count::One, Copy::Fixed, 0, 0x4618, 0},
    {OID_DRIVER_DESCR, "DRIVER_DESCR", 80, Count::Text, Copy::Fixed, 0, 0x461C, 0},
    {OID_DRIVER_VERSION, "DRIVER_VERSION", 25, Count::Text, Copy::Fixed, 0, 0x466C, 0},
    {OID_HW_DESCR, "HW_DESCR", 80, Count::Text, Copy::Fixed, 0, 0x4685, 0},
    {OID_HW_VERSION, "HW_VERSION", 25, Count::Text, Copy::Fixed, 0, 0x46D5, 0},
    {OID_CHIPSET, "CHIPSET", 2, Count::One, Copy::Fixed, 0, 0x46EE, 0},
    {OID_ACTION, "ACTION", 4, Count::One, Copy::Fixed, 0, 0x46F4, 1},
    {OID_RESULT, "RESULT", 4, Count::One, Copy::Fixed, 0, 0x46F8, 0},
    {OID_BUS_TYPE, "BUS_TYPE", 1, Count::One, Copy::Fixed, 0, 0x46FC, 0},
    {OID_BUS_SPEED, "BUS_SPEED", 1, Count::One, Copy::Fixed, 0, 0x46FD, 0},
    {OID_BUS_WIDTH, "BUS_WIDTH", 1, Count::One, Copy::Fixed, 0, 0x46FE, 0},
    {OID_SENSOR_NUMBER, "SENSOR_NUMBER", 1, Count::One, Copy::Fixed, 0, 0x46FF, 0},
    {OID_SENSOR_INDEX, "SENSOR_INDEX", 1, Count::Sensors, Copy::Fixed, 0x58, 0x4700, 0},
    {OID_SENSOR_DESCR, "SENSOR_DESCR", 0, Count::Sensors, Copy::Prefixed, 0x58, 0x4701, 0},
    {OID_SENSOR_TYPE, "SENSOR_TYPE", 1, Count::Sensors, Copy::Fixed, 0x58, 0x471A, 0},
    {OID_SENSOR_VALUE, "SENSOR_VALUE", 4, Count::Sensors, Copy::Fixed, 0x58, 0x471C, 0},
    {OID_SENSOR_WAR_THRES_LOW, "SENSOR_WAR_THRES_LOW", 4, Count::Sensors, Copy::Fixed, 0x58, 0x4720, 0},
    {OID_SENSOR_WAR_THRES_UPP, "SENSOR_WAR_THRES_UPP", 4, Count::Sensors, Copy::Fixed, 0x58, 0x4724, 0},
    {OID_SENSOR_ERR_THRES_LOW, "SENSOR_ERR_THRES_LOW", 4, Count::Sensors, Copy::Fixed, 0x58, 0x4728, 0},
    {OID_SENSOR_ERR_THRES_UPP, "SENSOR_ERR_THRES_UPP", 4, Count::Sensors, Copy::Fixed, 0x58, 0x472C, 0},
    {OID_SENSOR_STATUS, "SENSOR_STATUS", 1, Count::Sensors, Copy::Fixed, 0x58, 0x4730, 0},
    {OID_SENSOR_WAR_CTS, "SENSOR_WAR_CTS", 8, Count::Sensors, Copy::Fixed, 0x58, 0x4738, 0},
    {OID_SENSOR_ERR_CTS, "SENSOR_ERR_CTS", 8, Count::Sensors, Copy::Fixed, 0x58, 0x4740, 0},
    {OID_SENSOR_WAR_TIME, "SENSOR_WAR_TIME", 8, Count::Sensors, Copy::Fixed, 0x58, 0x4748, 0},
    {OID_SENSOR_ERR_TIME, "SENSOR_ERR_TIME", 8, Count::Sensors, Copy::Fixed, 0x58, 0x4750, 0},
    {OID_CHKSM_NUMBER, "CHKSM_NUMBER", 1, Count::One, Copy::Fixed, 0, 0x49C0, 0},
    {OID_CHKSM_RX_OK_CTS, "CHKSM_RX_OK_CTS", 8, Count::ChecksumUnits, Copy::Fixed, 0x28, 0x49C8, 0},
    {OID_CHKSM_RX_UNABLE_CTS, "CHKSM_RX_UNABLE_CTS", 8, Count::ChecksumUnits, Copy::Fixed, 0x28, 0x49D0, 0},
    {OID_CHKSM_RX_ERR_CTS, "CHKSM_RX_ERR_CTS", 8, Count::ChecksumUnits, Copy::Fixed, 0x28, 0x49D8, 0},
    {OID_CHKSM_TX_OK_CTS, "CHKSM_TX_OK_CTS", 8, Count::ChecksumUnits, Copy::Fixed, 0x28, 0x49E0, 0},
    {OID_CHKSM_TX_UNABLE_CTS, "CHKSM_TX_UNABLE_CTS", 8, Count::ChecksumUnits, Copy::Fixed, 0x28, 0x49E8, 0},
    {OID_STAT_TX, "STAT_TX", 8, Count::Ports, Copy::Fixed, 0x1C0, 0x4A40, 0},
    {OID_STAT_TX_OCTETS, "STAT_TX_OCTETS", 8, Count::Ports, Copy::Fixed, 0x1C0, 0x4A48, 0},
    {OID_STAT_TX_BROADCAST, "STAT_TX_BROADCAST", 8, Count::Ports, Copy::Fixed, 0x1C0, 0x4A50, 0},
    {OID_STAT_TX_MULTICAST, "STAT_TX_MULTICAST", 8, Count::Ports, Copy::Fixed, 0x1C0, 0x4A58, 0},
    {OID_STAT_TX_UNICAST, "STAT_TX_UNICAST", 8, Count::Ports, Copy::Fixed, 0x1C0, 0x4A60, 0},
    {OID_STAT_TX_LONGFRAMES, "STAT_TX_LONGFRAMES", 8, Count::Ports, Copy::Fixed, 0x1C0, 0x4A68, 0},
    {OID_STAT_TX_BURST, "STAT_TX_BURST", 8, Count::Ports, Copy::Fixed, 0x1C0, 0x4A70, 0},
    {OID_STAT_TX_PFLOWC, "STAT_TX_PFLOWC", 8, Count::Ports, Copy::Fixed, 0x1C0, 0x4A78, 0},
    {OID_STAT_TX_FLOWC, "STAT_TX_FLOWC", 8, Count::Ports, Copy::Fixed, 0x1C0, 0x4A80, 0},
    {OID_STAT_TX_SINGLE_COL, "STAT_TX_SINGLE_COL", 8, Count::Ports, Copy::Fixed, 0x1C0, 0x4A88, 0},
    {OID_STAT_TX_MULTI_COL, "STAT_TX_MULTI_COL", 8, Count::Ports, Copy::Fixed, 0x1C0, 0x4A90, 0},
    {OID_STAT_TX_EXCESS_COL, "STAT_TX_EXCESS_COL", 8, Count::Ports, Copy::Fixed, 0x1C0, 0x4A98, 0},
    {OID_STAT_TX_LATE_COL, "STAT_TX_LATE_COL", 8, Count::Ports, Copy::Fixed, 0x1C0, 0x4AA0, 0},
    {OID_STAT_TX_DEFFERAL, "STAT_TX_DEFFERAL", 8, Count::Ports, Copy::Fixed, 0x1C0, 0x4AA8, 0},
    {OID_STAT_TX_EXCESS_DEF, "STAT_TX_EXCESS_DEF", 8, Count::Ports, Copy::Fixed, 0x1C0, 0x4AB0, 0},
    {OID_STAT_TX_UNDERRUN, "STAT_TX_UNDERRUN", 8, Count::Ports, Copy::Fixed, 0x1C0, 0x4AB8, 0},
    {OID_STAT_TX_CARRIER, "STAT_TX_CARRIER", 8, Count::Ports, Copy::Fixed, 0x1C0, 0x4AC0, 0},
    {OID_STAT_TX_64, "STAT_TX_64", 8, Count::Ports, Copy::Fixed, 0x1C0, 0x4AD0, 0},
    {OID_STAT_TX_127, "STAT_TX_127", 8, Count::Ports, Copy::Fixed, 0x1C0, 0x4AD8, 0},
    {OID_STAT_TX_255, "STAT_TX_255", 8, Count::Ports, Copy::Fixed, 0x1C0, 0x4AE0, 0},
    {OID_STAT_TX_511, "STAT_TX_511", 8, Count::Ports, Copy::Fixed, 0x1C0, 0x4AE8, 0},
    {OID_STAT_TX_1023, "STAT_TX_1023", 8, Count::Ports, Copy::Fixed, 0x1C0, 0x4AF0, 0},
    {OID_STAT_TX_MAX, "STAT_TX_MAX", 8, Count::Ports, Copy::Fixed, 0x1C0, 0x4AF8, 0},
    {OID_STAT_TX_SYNC, "STAT_TX_SYNC", 8, Count::Ports, Copy::Fixed, 0x1C0, 0x4B00, 0},
    {OID_STAT_TX_SYNC_OCTETS, "STAT_TX_SYNC_OCTETS", 8, Count::Ports, Copy::Fixed, 0x1C0, 0x4B08, 0},
    {OID_STAT_RX, "STAT_RX", 8, Count::Ports, Copy::Fixed, 0x1C0, 0x4B10, 0},
    {OID_STAT_RX_OCTETS, "STAT_RX_OCTETS", 8, Count::Ports, Copy::Fixed, 0x1C0, 0x4B18, 0},
    {OID_STAT_RX_BROADCAST, "STAT_RX_BROADCAST", 8, Count::Ports, Copy::Fixed, 0x1C0, 0x4B20, 0},
    {OID_STAT_RX_MULTICAST, "STAT_RX_MULTICAST", 8, Count::Ports, Copy::Fixed, 0x1C0, 0x4B28, 0},
    {OID_STAT_RX_UNICAST, "STAT_RX_UNICAST", 8, Count::Ports, Copy::Fixed, 0x1C0, 0x4B30, 0},
    {OID_STAT_RX_PFLOWC, "STAT_RX_PFLOWC", 8, Count::Ports, Copy::Fixed, 0x1C0, 0x4B40, 0},
    {OID_STAT_RX_FLOWC, "STAT_RX_FLOWC", 8, Count::Ports, Copy::Fixed, 0x1C0, 0x4B48, 0},
    {OID_STAT_RX_PFLOWC_ERR, "STAT_RX_PFLOWC_ERR", 8, Count::Ports, Copy::Fixed, 0x1C0, 0x4B50, 0},
    {OID_STAT_RX_FLOWC_UNKWN, "STAT_RX_FLOWC_UNKWN", 8, Count::Ports, Copy::Fixed, 0x1C0, 0x4B58, 0},
    {OID_STAT_RX_BURST, "STAT_RX_BURST", 8, Count::Ports, Copy::Fixed, 0x1C0, 0x4B60, 0},
    {OID_STAT_RX_MISSED, "STAT_RX_MISSED", 8, Count::Ports, Copy::Fixed, 0x1C0, 0x4B68, 0},
    {OID_STAT_RX_FRAMING, "STAT_RX_FRAMING", 8, Count::Ports, Copy::Fixed, 0x1C0, 0x4B70, 0},
    {OID_STAT_RX_OVERFLOW, "STAT_RX_OVERFLOW", 8, Count::Ports, Copy::Fixed, 0x1C0, 0x4B78, 0},
    {OID_STAT_RX_JABBER, "STAT_RX_JABBER", 8, Count::Ports, Copy::Fixed, 0x1C0, 0x4B80, 0},
    {OID_STAT_RX_CARRIER, "STAT_RX_CARRIER", 8, Count::Ports, Copy::Fixed, 0x1C0, 0x4B88, 0},
    {OID_STAT_RX_IR_LENGTH, "STAT_RX_IR_LENGTH", 8, Count::Ports, Copy::Fixed, 0x1C0, 0x4B90, 0},
    {OID_STAT_RX_SYMBOL, "STAT_RX_SYMBOL", 8, Count::Ports, Copy::Fixed, 0x1C0, 0x4B98, 0},
    {OID_STAT_RX_SHORTS, "STAT_RX_SHORTS", 8, Count::Ports, Copy::Fixed, 0x1C0, 0x4BA0, 0},
    {OID_STAT_RX_RUNT, "STAT_RX_RUNT", 8, Count::Ports, Copy::Fixed, 0x1C0, 0x4BA8, 0},
    {OID_STAT_RX_CEXT, "STAT_RX_CEXT", 8, Count::Ports, Copy::Fixed, 0x1C0, 0x4BB0, 0},
    {OID_STAT_RX_TOO_LONG, "STAT_RX_TOO_LONG", 8, Count::Ports, Copy::Fixed, 0x1C0, 0x4BB8, 0},
    {OID_STAT_RX_FCS, "STAT_RX_FCS", 8, Count::Ports, Copy::Fixed, 0x1C0, 0x4BC0, 0},
    {OID_STAT_RX_64, "STAT_RX_64", 8, Count::Ports, Copy::Fixed, 0x1C0, 0x4BD0, 0},
    {OID_STAT_RX_127, "STAT_RX_127", 8, Count::Ports, Copy::Fixed, 0x1C0, 0x4BD8, 0},
    {OID_STAT_RX_255, "STAT_RX_255", 8, Count::Ports, Copy::Fixed, 0x1C0, 0x4BE0, 0},
    {OID_STAT_RX_511, "STAT_RX_511", 8, Count::Ports, Copy::Fixed, 0x1C0, 0x4BE8, 0},
    {OID_STAT_RX_1023, "STAT_RX_1023", 8, Count::Ports, Copy::Fixed, 0x1C0, 0x4BF0, 0},
    {OID_STAT_RX_MAX, "STAT_RX_MAX", 8, Count::Ports, Copy::Fixed, 0x1C0, 0x4BF8, 0},
    {OID_STAT_RX_LONGFRAMES, "STAT_RX_LONGFRAMES", 8, Count::Ports, Copy::Fixed, 0x1C0, 0x4B38, 0},
    {OID_PHYS_CUR_ADDR, "PHYS_CUR_ADDR", 6, Count::Ports, Copy::Fixed, 0x1B, 0x4F80, 1},
    {OID_PHYS_FAC_ADDR, "PHYS_FAC_ADDR", 6, Count::Ports, Copy::Fixed, 0x1B, 0x4F86, 0},
    {OID_PMD, "PMD", 1, Count::Ports, Copy::Fixed, 0x1B, 0x4F8C, 0},
    {OID_CONNECTOR, "CONNECTOR", 1, Count::Ports, Copy::Fixed, 0x1B, 0x4F8D, 0},
    {OID_LINK_CAP, "LINK_CAP", 1, Count::Ports, Copy::Fixed, 0x1B, 0x4F8E, 0},
    {OID_LINK_MODE, "LINK_MODE", 1, Count::Ports, Copy::Fixed, 0x1B, 0x4F8F, 1},
    {OID_LINK_MODE_STATUS, "LINK_MODE_STATUS", 1, Count::Ports, Copy::Fixed, 0x1B, 0x4F90, 0},
    {OID_LINK_STATUS, "LINK_STATUS", 1, Count::Ports, Copy::Fixed, 0x1B, 0x4F91, 0},
    {OID_FLOWCTRL_CAP, "FLOWCTRL_CAP", 1, Count::Ports, Copy::Fixed, 0x1B, 0x4F92, 0},
    {OID_FLOWCTRL_MODE, "FLOWCTRL_MODE", 1, Count::Ports, Copy::Fixed, 0x1B, 0x4F93, 1},
    {OID_FLOWCTRL_STATUS, "FLOWCTRL_STATUS", 1, Count::Ports, Copy::Fixed, 0x1B, 0x4F94, 0},
    {OID_PHY_OPERATION_CAP, "PHY_OPERATION_CAP", 1, Count::Ports, Copy::Fixed, 0x1B, 0x4F95, 0},
    {OID_PHY_OPERATION_MODE, "PHY_OPERATION_MODE", 1, Count::Ports, Copy::Fixed, 0x1B, 0x4F96, 1},
    {OID_PHY_OPERATION_STATUS, "PHY_OPERATION_STATUS", 1, Count::Ports, Copy::Fixed, 0x1B, 0x4F97, 0},
    {OID_SPEED_CAP, "SPEED_CAP", 1, Count::Ports, Copy::Fixed, 0x1B, 0x4F98, 0},
    {OID_SPEED_MODE, "SPEED_MODE", 1, Count::Ports, Copy::Fixed, 0x1B, 0x4F99, 1},
    {OID_SPEED_STATUS, "SPEED_STATUS", 1, Count::Ports, Copy::Fixed, 0x1B, 0x4F9A, 0},
    {OID_MTU, "MTU", 4, Count::One, Copy::Fixed, 0, 0x46F0, 1},
    {OID_TRAP_NUMBER, "TRAP_NUMBER", 4, Count::One, Copy::Fixed, 0, kOffTrapNumber, 0},
    {OID_TRAP, "TRAP", 1, Count::Traps, Copy::Fixed, 0, kOffTrapRecords, 0},
    {OID_DUVA_MODE, "DUVA_MODE", 1, Count::One, Copy::Fixed, 0, 0x4FD1, 1},
    {OID_DUVA_PORT_NUMBER, "DUVA_PORT_NUMBER", 4, Count::One, Copy::Fixed, 0, kOffDuvaPortNumber, 0},
    {OID_DUVA_PORT_ACTIVE, "DUVA_PORT_ACTIVE", 1, Count::One, Copy::Fixed, 0, 0x4FD8, 0},
    {OID_DUVA_PORT_PREFERRED, "DUVA_PORT_PREFERRED", 1, Count::One, Copy::Fixed, 0, 0x4FD9, 1},
    {OID_DUVA_CHANGE_CTS, "DUVA_CHANGE_CTS", 8, Count::One, Copy::Fixed, 0, 0x4FE0, 0},
    {OID_DUVA_CHANGE_TIME, "DUVA_CHANGE_TIME", 8, Count::One, Copy::Fixed, 0, 0x4FE8, 0},
    {OID_DUVA_CHANGE_ESTIM, "DUVA_CHANGE_ESTIM", 8, Count::One, Copy::Fixed, 0, 0x4FF0, 0},
    {OID_DUVA_CHANGE_THRES, "DUVA_CHANGE_THRES", 8, Count::One, Copy::Fixed, 0, 0x4FF8, 1},
    {OID_DUVA_PORT_INDEX, "DUVA_PORT_INDEX", 4, Count::DuvaPorts, Copy::Fixed, 0x28, 0x5000, 0},
    {OID_DUVA_STATUS, "DUVA_STATUS", 4, Count::DuvaPorts, Copy::Fixed, 0x28, 0x5004, 0},
    {OID_DUVA_TX_HELLO_CTS, "DUVA_TX_HELLO_CTS", 8, Count::DuvaPorts, Copy::Fixed, 0x28, 0x5008, 0},
    {OID_DUVA_RX_HELLO_CTS, "DUVA_RX_HELLO_CTS", 8, Count::DuvaPorts, Copy::Fixed, 0x28, 0x5010, 0},
    {OID_DUVA_TX_SP_REQ_CTS, "DUVA_TX_SP_REQ_CTS", 8, Count::DuvaPorts, Copy::Fixed, 0x28, 0x5018, 0},
    {OID_DUVA_RX_SP_CTS, "DUVA_RX_SP_CTS", 8, Count::DuvaPorts, Copy::Fixed, 0x28, 0x5020, 0},
    {OID_DUVA_MONITOR_NUMBER, "DUVA_MONITOR_NUMBER", 4, Count::One, Copy::Fixed, 0, kOffDuvaMonitorNumber, 0},
    {OID_DUVA_MONITOR_INDEX, "DUVA_MONITOR_INDEX", 4, Count::DuvaMonitors, Copy::Fixed, 0x28, 0x5058, 0},
    {OID_DUVA_MONITOR_ADDR, "DUVA_MONITOR_ADDR", 6, Count::DuvaMonitors, Copy::Fixed, 0x28, 0x505C, 0},
    {OID_DUVA_MONITOR_ERRS, "DUVA_MONITOR_ERRS", 6, Count::DuvaMonitors, Copy::Fixed, 0x28, 0x5068, 0},
    {OID_DUVA_MONITOR_TIMESTAMP, "DUVA_MONITOR_TIMESTAMP", 8, Count::DuvaMonitors, Copy::Fixed, 0x28, 0x5070, 0},
    {OID_DUVA_MONITOR_ADMIN, "DUVA_MONITOR_ADMIN", 1, Count::DuvaMonitors, Copy::Fixed, 0x28, 0x5078, 1},
    {OID_TX_SW_QUEUE_LEN, "TX_SW_QUEUE_LEN", 8, Count::One, Copy::Fixed, 0, 0x5580, 0},
    {OID_TX_SW_QUEUE_MAX, "TX_SW_QUEUE_MAX", 8, Count::One, Copy::Fixed, 0, 0x5588, 0},
    {OID_TX_RETRY, "TX_RETRY", 8, Count::One, Copy::Fixed, 0, 0x5590, 0},
    {OID_RX_INTR_CTS, "RX_INTR_CTS", 8, Count::One, Copy::Fixed, 0, 0x5598, 0},
    {OID_TX_INTR_CTS, "TX_INTR_CTS", 8, Count::One, Copy::Fixed, 0, 0x55A0, 0},
    {OID_RX_NO_BUF_CTS, "RX_NO_BUF_CTS", 8, Count::One, Copy::Fixed, 0, 0x55A8, 0},
    {OID_TX_NO_BUF_CTS, "TX_NO_BUF_CTS", 8, Count::One, Copy::Fixed, 0, 0x55B0, 0},
    {OID_TX_USED_DESCR_NO, "TX_USED_DESCR_NO", 8, Count::One, Copy::Fixed, 0, 0x55B8, 0},
    {OID_RX_DELIVERED_CTS, "RX_DELIVERED_CTS", 8, Count::One, Copy::Fixed, 0, 0x55C0, 0},
    {OID_RX_OCTETS_DELIV_CTS, "RX_OCTETS_DELIV_CTS", 8, Count::One, Copy::Fixed, 0, 0x55C8, 0},
    {OID_RX_HW_ERROR_CTS, "RX_HW_ERROR_CTS", 8, Count::One, Copy::Fixed, 0, 0x55D0, 0},
    {OID_TX_HW_ERROR_CTS, "TX_HW_ERROR_CTS", 8, Count::One, Copy::Fixed, 0, 0x55D8, 0},
    {OID_IN_ERRORS_CTS, "IN_ERRORS_CTS", 8, Count::One, Copy::Fixed, 0, 0x55E0, 0},
    {OID_OUT_ERROR_CTS, "OUT_ERROR_CTS", 8, Count::One, Copy::Fixed, 0, 0x55E8, 0},
    {OID_ERR_RECOVERY_CTS, "ERR_RECOVERY_CTS", 8, Count::One, Copy::Fixed, 0, 0x55F0, 0},
    {OID_SYSUPTIME, "SYSUPTIME", 8, Count::One, Copy::Fixed, 0, 0x55F8, 0},
    {OID_ALL_DATA, "ALL_DATA", kFullMibSize, Count::One, Copy::Fixed, 0, 0x0000, 1},
    {OID_END_OF_TABLE, "FFFFFFFF", 0, Count::None, Copy::None, 0, 0x0000, 0},
};

}  // namespace hxoid
