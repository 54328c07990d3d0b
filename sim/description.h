// The machine description as plain records, read from the JSON file by
// parseDescription (description_parse.cpp). Every value here has been
// checked; the schema is in sim/README.md.
#pragma once
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace sim {

enum class ClockKind { Fast, Real };
enum class PirVariant { Ok, None, BadChecksum, Short };
// The chip family, derived from the chip id: XMAC 0x0A, GMAC 0xB0-0xB2,
// second generation 0xB3 and above.
enum class Family { Xmac, Gmac, Gmac2 };
enum class BusKind { Pci, Pcix, Pcie };
enum class PhyKind { XmacInternal, XmacExternal, GmCopper, GmFibre };
enum class CableKind { None, Wrap, Port, Repeater, Socket, Generator };
enum class SensorType { Temperature = 1, Voltage = 2, Fan = 3 };
enum class ForeignKind { HostBridge, PciBridge, Device };

struct Location {
    uint32_t bus = 0, device = 0, function = 0;
};

struct Cable {
    CableKind kind = CableKind::Wrap;
    std::string peerAdapter;  // CableKind::Port: the other end
    uint32_t peerPort = 0;
    // CableKind::Socket: the local socket that joins the port to a port of
    // another process's machine (sim/wire_socket.h).
    std::string socketPath;
    // The operator's cable ("operator"): what the person at the bench plugged
    // in last at the engine's cabling prompts (sim/wire.h); at power-on the
    // loop cable between the ports of a board whose two ports are both the
    // operator's, else a wrap plug.
    bool byOperator = false;
};

struct PortDesc {
    PhyKind phy = PhyKind::GmCopper;
    std::array<uint8_t, 6> mac{};
    Cable cable;
};

struct VpdDesc {
    uint32_t size = 256;  // EEPROM bytes
    std::string name;     // identifier string
    // Keywords in file order (two characters each).
    std::vector<std::pair<std::string, std::string>> readOnly;
    std::vector<std::pair<std::string, std::string>> readWrite;
};

struct FlashDesc {
    std::string device;
    uint32_t size = 0;
};

struct SensorDesc {
    std::string name;
    SensorType type = SensorType::Temperature;
    int32_t value = 0;
    int32_t warnLow = 0, warnHigh = 0, errLow = 0, errHigh = 0;
};

struct IpDesc {
    bool dhcp = false;
    std::string address, mask;
    bool bound = true;  // TCP/IP bound to the adapter
};

struct NetDrvDesc {
    bool diagState = true;  // answers DIAG_STATE
    std::string name, description, version, date;
};

struct AdapterDesc {
    std::string name;
    Location loc;
    std::optional<uint32_t> slot;  // none: no "$PIR" entry
    bool listed = true;            // the device installer has a node for it
    uint16_t vendorId = 0, deviceId = 0, subVendorId = 0, subsystemId = 0;
    uint8_t revision = 0;
    uint8_t chip = 0, chipRev = 0;
    Family family = Family::Gmac;
    BusKind busKind = BusKind::Pci;
    uint32_t busWidth = 32;  // bits (PCI, PCI-X) or lanes (PCI Express)
    uint32_t busClock = 33;  // MHz (PCI, PCI-X); 0 on PCI Express
    uint8_t irq = 11;
    uint32_t ramKb = 0;
    std::vector<PortDesc> ports;
    FlashDesc flash;
    VpdDesc vpd;
    std::vector<SensorDesc> sensors;
    std::optional<IpDesc> ip;  // listed adapters always have one
    std::string instanceId;    // NetCfgInstanceId, "{...}"; empty for an unlisted adapter without one
    NetDrvDesc netdrv;
};

struct ForeignDesc {
    std::string name;
    ForeignKind kind = ForeignKind::Device;
    Location loc;
    std::optional<uint32_t> slot;
    bool listed = true;
    uint16_t vendorId = 0, deviceId = 0, subVendorId = 0, subsystemId = 0;
    uint8_t revision = 0;
    uint32_t classCode = 0;  // 24 bits: class, subclass, programming interface
    uint32_t secondaryBus = 0, subordinateBus = 0;  // PCI-to-PCI bridges
};

struct MachineDesc {
    std::string file;  // where it was read from (for messages)
    ClockKind clock = ClockKind::Fast;
    PirVariant pir = PirVariant::Ok;
    bool admin = true;
    std::map<std::string, int64_t> faults;
    std::vector<AdapterDesc> adapters;
    std::vector<ForeignDesc> devices;
};

// Throws DescriptionError (sim.h) naming `file`.
MachineDesc parseDescription(const std::string& text, const std::string& file);

// Helpers the other modules share.
Family familyOfChip(uint8_t chip);
const AdapterDesc* findAdapter(const MachineDesc& m, const std::string& name);

}  // namespace sim
