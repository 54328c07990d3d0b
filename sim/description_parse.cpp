// Reading the machine description: one function per record, each taking its
// values out of one JSON object. Checks that need more than one record
// (locations, cables, buses, names) are in description_check.cpp.
#include <cctype>

#include "sim/description.h"
#include "sim/description_check.h"
#include "sim/faults.h"
#include "sim/flash.h"
#include "sim/jsonread.h"
#include "sim/vpd.h"

namespace sim {
namespace {

// Default for both the vendor and the subvendor id of an adapter.
constexpr uint16_t kOurVendor = 0x1D5A;

// The cast matters: isxdigit is undefined for negative values, which a plain char above 0x7F can
// have.
bool isHex(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }

// "{4D36E972-E325-11CE-BFC1-08002BE10318}"
bool isGuidText(const std::string& s) {
    static const char pattern[] = "{xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}";
    // sizeof counts the closing NUL, so the text must have exactly 38 characters; the loop can
    // then index both strings alike.
    if (s.size() != sizeof pattern - 1) return false;
    for (size_t i = 0; i < s.size(); ++i)
        if (pattern[i] == 'x' ? !isHex(s[i]) : s[i] != pattern[i]) return false;
    return true;
}

// Adapter and device names appear in fault names and state file names.
bool isPlainName(const std::string& s) {
    if (s.empty() || s.size() > 40) return false;
    // Leaving out '.' and '/' keeps names separable: adapterFaults joins adapter and fault with a
    // dot, and cable() splits "port:<adapter>/<port>" at a slash.
    for (char c : s)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_') return false;
    return true;
}

bool parseMac(const std::string& s, std::array<uint8_t, 6>* mac) {
    if (s.size() != 17) return false;
    for (size_t i = 0; i < 6; ++i) {
        // Each byte takes three characters: byte 1 of "00:00:5A:10:00:01" has its digits at 3 and
        // 4 and its separator at 5. The last byte has no separator, hence i < 5 below. Testing the
        // digits first means stoul cannot throw.
        if (!isHex(s[3 * i]) || !isHex(s[3 * i + 1])) return false;
        if (i < 5 && s[3 * i + 2] != ':' && s[3 * i + 2] != '-') return false;
        (*mac)[i] = uint8_t(std::stoul(s.substr(3 * i, 2), nullptr, 16));
    }
    return true;
}

bool parseIpv4(const std::string& s, uint32_t* out) {
    uint32_t v = 0, parts = 0, cur = 0, digits = 0;
    // Runs one step past the last character, so that the end of the text closes the final part
    // just as a dot does.
    for (size_t i = 0; i <= s.size(); ++i) {
        if (i == s.size() || s[i] == '.') {
            // No digits means an empty text, a leading or trailing dot, or two dots in a row. At
            // most three digits are taken, so cur stays below 1000 and cannot overflow.
            if (digits == 0 || cur > 255) return false;
            v = v << 8 | cur;
            ++parts;
            cur = digits = 0;
        } else if (std::isdigit(static_cast<unsigned char>(s[i])) && digits < 3) {
            cur = cur * 10 + uint32_t(s[i] - '0');
            ++digits;
        } else {
            return false;
        }
    }
    *out = v;
    // The output is written even when the count is wrong, so a caller must look at the result
    // before using it.
    return parts == 4;
}

// An empty object standing for an optional object left out, so that its
// reader gives the defaults.
JsonObject absent(const JsonObject& parent, const std::string& key) {
    static const Json empty = Json::object();
    return JsonObject(empty, parent.placeOf(key), parent.file());
}

std::string name(JsonObject& o) {
    std::string n = o.text("name");
    if (!isPlainName(n)) o.fail("name", "a name of 1-40 letters, digits, '-' or '_'");
    return n;
}

Location location(JsonObject& o) {
    Location l;
    l.bus = o.number("bus", 0, 255);
    l.device = o.number("device", 0, 31);
    // Function 0 is the default, which suits a device with a single function.
    l.function = o.number("function", 0, 7, 0);
    return l;
}

// What the person at the bench leaves plugged in before any prompt: the
// loop cable between the ports when both are theirs (the port-to-port tests
// ask for nothing), else a wrap plug.
void operatorAtPowerOn(AdapterDesc& a) {
    // In any other case, such as one port or only one of two being the operator's, the wrap plug
    // set by cable() stays.
    if (a.ports.size() != 2 || !a.ports[0].cable.byOperator || !a.ports[1].cable.byOperator) return;
    for (uint32_t p = 0; p < 2; ++p) {
        Cable& c = a.ports[p].cable;
        c.kind = CableKind::Port;
        c.peerAdapter = a.name;
        // Port 0 names port 1 and port 1 names port 0, so checkCables finds both ends described.
        c.peerPort = 1 - p;
    }
}

std::optional<uint32_t> slot(JsonObject& o) {
    // Kept apart from slot 0, which is a valid number: no value means the device has no slot at
    // all.
    if (!o.hasValue("slot")) return std::nullopt;
    return o.number("slot", 0, 255);
}

// The message in cable() spells this limit out as 100, so the two must change together.
constexpr size_t kMaxSocketPath = 100;

Cable cable(JsonObject& o) {
    Cable c;
    // A port whose cable is left out gets a wrap plug.
    std::string s = o.text("cable", "wrap");
    if (s == "none") {
        c.kind = CableKind::None;
    } else if (s == "wrap") {
        c.kind = CableKind::Wrap;
    } else if (s == "repeater") {
        c.kind = CableKind::Repeater;
    } else if (s == "generator") {
        c.kind = CableKind::Generator;
    } else if (s == "operator") {
        // Only a starting value: operatorAtPowerOn may turn it into a port cable once all ports of
        // the adapter are read.
        c.kind = CableKind::Wrap;
        c.byOperator = true;
    } else if (s.compare(0, 5, "port:") == 0 && s.find('/') != std::string::npos) {
        c.kind = CableKind::Port;
        // In "port:nic0/1" the slash is at 9, so the adapter is the 4 characters from 5 and the
        // port is "1". Whether that adapter and port exist is left to checkCables, since the
        // adapter may come later in the file.
        size_t slash = s.rfind('/');
        c.peerAdapter = s.substr(5, slash - 5);
        std::string n = s.substr(slash + 1);
        if (c.peerAdapter.empty() || (n != "0" && n != "1"))
            o.fail("cable", "\"port:<adapter>/<port 0 or 1>\"");
        c.peerPort = uint32_t(n[0] - '0');
    } else if (s.compare(0, 7, "socket:") == 0) {
        c.kind = CableKind::Socket;
        c.socketPath = s.substr(7);
        // The socket's name and its lock file beside it must fit a local
        // socket address.
        if (c.socketPath.empty() || c.socketPath.size() > kMaxSocketPath)
            o.fail("cable", "\"socket:<path of 1-100 characters>\"");
    } else {
        o.fail("cable",
               "\"none\", \"wrap\", \"repeater\", \"generator\", \"operator\", \"port:<adapter>/<port>\" or "
               "\"socket:<path>\"");
    }
    return c;
}

PortDesc port(JsonObject o, Family family) {
    o.onlyKeys({"phy", "mac", "cable"});
    PortDesc p;
    bool xmac = family == Family::Xmac;
    // The index is cast to PhyKind below, so the list must keep the enum's order; the first two
    // entries are the XMAC PHYs, which the test after it relies on. "gm-fibre" has index 3 and so
    // fails on an XMAC board.
    size_t phy = o.choice("phy", {"xmac-internal", "xmac-external", "gm-copper", "gm-fibre"}, xmac ? 0 : 2);
    if (xmac != (phy < 2))
        o.fail("phy", xmac ? "a PHY of XMAC boards: \"xmac-internal\" or \"xmac-external\""
                           : "a PHY of GMAC boards: \"gm-copper\" or \"gm-fibre\"");
    p.phy = PhyKind(phy);
    if (!parseMac(o.text("mac"), &p.mac)) o.fail("mac", "a MAC address such as \"00:00:5A:10:00:01\"");
    p.cable = cable(o);
    return p;
}

VpdDesc vpd(JsonObject o) {
    o.onlyKeys({"size", "name", "readOnly", "readWrite"});
    VpdDesc v;
    v.size = o.number("size", 256, 32768, 256);
    // A power of two shares no bit with the number below it: 512 & 511 is 0, but 768 & 767 is 512.
    // The range starts at 256, so zero, which would pass, does not get here.
    if ((v.size & (v.size - 1)) != 0) o.fail("size", "a power of two from 256 to 32768");
    v.name = o.text("name", "Gigabit Ethernet Adapter");
    for (const char* area : {"readOnly", "readWrite"}) {
        if (!o.hasValue(area)) continue;
        JsonObject kws = o.object(area);
        auto& list = std::string(area) == "readOnly" ? v.readOnly : v.readWrite;
        const Json& j = o.raw(area);
        for (auto it = j.begin(); it != j.end(); ++it) {
            const std::string& kw = it.key();
            // In the PCI VPD format RV holds the checksum and RW marks the writable space left
            // over, so neither can carry a text from the description.
            bool ok = kw.size() == 2 && std::isupper(static_cast<unsigned char>(kw[0])) &&
                      std::isalnum(static_cast<unsigned char>(kw[1])) && kw != "RV" && kw != "RW";
            if (!ok) kws.fail(kw, "a keyword of two characters (a capital letter and a letter or digit; not RV or RW)");
            if (!it.value().is_string()) kws.fail(kw, "a text");
            list.emplace_back(kw, it.value().get<std::string>());
        }
    }
    return v;
}

// Chips 0xB1/0xB2 reach their flash through the built-in loader, which
// drives an SPI part of 128 KB.
FlashDesc flash(JsonObject o, Family family, uint8_t chip) {
    o.onlyKeys({"device", "size"});
    FlashDesc f;
    bool spi = family == Family::Gmac2;
    bool loader = chip == 0xB1 || chip == 0xB2;
    f.device = o.text("device", spi ? "AT25F2048" : loader ? "AT25F1024" : "AM29F010");
    // The default size goes with the chip, not with the device named. A description that picks a
    // part of another size must give the size too, or the comparison below fails.
    f.size = o.number("size", 1, 1048576, spi ? 262144 : 131072);
    // The device is the model of the chip (sim/flash_parts.cpp), so its name
    // and size must be those of a part it knows.
    const FlashPart* part = flashPartNamed(f.device);
    // Has to precede the size test, which uses the part.
    if (!part) o.fail("device", "a known flash device (e.g. \"AM29F010\", \"AT25F2048\", \"SST25VF010\")");
    if (f.size != part->size()) o.fail("size", "the size of " + f.device + ": " + std::to_string(part->size()));
    return f;
}

SensorDesc sensor(JsonObject o) {
    o.onlyKeys({"name", "type", "value", "warnLow", "warnHigh", "errLow", "errHigh"});
    SensorDesc s;
    s.name = o.text("name");
    if (s.name.empty() || s.name.size() > 24) o.fail("name", "a text of 1-24 characters");
    // SensorType starts at 1 while the choice index starts at 0, so "fan", index 2, becomes 3.
    s.type = SensorType(o.choice("type", {"temperature", "voltage", "fan"}, 0) + 1);
    s.value = o.signedNumber("value", 0);
    // Each error limit is read before its warning limit, which defaults to it: with only errLow 10
    // and errHigh 70 given, the warnings are 10 and 70 as well. With no limits given all four are
    // 0, which the order test accepts because equal limits are allowed.
    s.errLow = o.signedNumber("errLow", 0);
    s.warnLow = o.signedNumber("warnLow", s.errLow);
    s.errHigh = o.signedNumber("errHigh", 0);
    s.warnHigh = o.signedNumber("warnHigh", s.errHigh);
    if (!(s.errLow <= s.warnLow && s.warnLow <= s.warnHigh && s.warnHigh <= s.errHigh))
        o.fail("errHigh", "limits in order errLow <= warnLow <= warnHigh <= errHigh");
    return s;
}

IpDesc ip(JsonObject o) {
    o.onlyKeys({"dhcp", "address", "mask", "bound"});
    IpDesc i;
    i.dhcp = o.flag("dhcp", false);
    i.address = o.text("address");
    i.mask = o.text("mask");
    i.bound = o.flag("bound", true);
    // The numbers serve the checks only; the record keeps the texts as written.
    uint32_t addr = 0, mask = 0;
    if (!parseIpv4(i.address, &addr) || (addr >> 24) != 127)
        o.fail("address", "an IPv4 address in 127.0.0.0/8 (the simulated machine talks to itself only)");
    if (!parseIpv4(i.mask, &mask) || mask == 0 || ((~mask + 1) & ~mask) != 0)
        o.fail("mask", "a subnet mask such as \"255.0.0.0\"");
    return i;
}

NetDrvDesc netdrv(JsonObject o) {
    o.onlyKeys({"diagState", "name", "description", "version", "date"});
    NetDrvDesc d;
    d.diagState = o.flag("diagState", true);
    d.name = o.text("name", "hxgenet");
    d.description = o.text("description", "Gigabit Ethernet Adapter Driver");
    d.version = o.text("version", "7.21.7.3");
    d.date = o.text("date", "2005-07-26");
    if (d.description.size() > 79) o.fail("description", "a text of at most 79 characters");
    if (d.version.size() > 24) o.fail("version", "a text of at most 24 characters");
    if (d.name.size() > 255) o.fail("name", "a text of at most 255 characters");
    if (d.date.size() > 255) o.fail("date", "a text of at most 255 characters");
    return d;
}

// Bus kinds by chip: the first generations are PCI chips, 0xB3 is a
// PCI/PCI-X chip, the later chips are PCI Express chips.
void busOf(JsonObject& o, AdapterDesc& a) {
    // Index of the default bus kind and also of the matching text in kAllowed, so both lists must
    // keep the same order. XMAC, 0x0A, falls under the first case.
    size_t fallback = a.chip <= 0xB2 ? 0 : a.chip == 0xB3 ? 1 : 2;
    a.busKind = BusKind(o.choice("busKind", {"pci", "pcix", "pcie"}, fallback));
    bool allowed = a.chip <= 0xB2 ? a.busKind == BusKind::Pci
                 : a.chip == 0xB3 ? a.busKind != BusKind::Pcie
                                  : a.busKind == BusKind::Pcie;
    static const char* const kAllowed[] = {"\"pci\" for this chip", "\"pci\" or \"pcix\" for chip 0xB3",
                                           "\"pcie\" for this chip"};
    if (!allowed) o.fail("busKind", kAllowed[fallback]);
    switch (a.busKind) {
    case BusKind::Pci:
        a.busWidth = o.number("busWidth", 32, 64, 32);
        a.busClock = o.number("busClock", 33, 66, 33);
        // number() is given only the outer limits, so values between them, such as 48, are refused
        // here; the clocks below work the same way.
        if (a.busWidth != 32 && a.busWidth != 64) o.fail("busWidth", "32 or 64");
        if (a.busClock != 33 && a.busClock != 66) o.fail("busClock", "33 or 66");
        break;
    case BusKind::Pcix:
        a.busWidth = o.number("busWidth", 32, 64, 64);
        a.busClock = o.number("busClock", 66, 133, 133);
        if (a.busWidth != 32 && a.busWidth != 64) o.fail("busWidth", "32 or 64");
        if (a.busClock != 66 && a.busClock != 100 && a.busClock != 133) o.fail("busClock", "66, 100 or 133");
        break;
    case BusKind::Pcie:
        a.busWidth = o.number("busWidth", 1, 16, 1);
        // With the range 1-16 this leaves 1, 2, 4, 8 and 16.
        if ((a.busWidth & (a.busWidth - 1)) != 0) o.fail("busWidth", "a lane count of 1, 2, 4, 8 or 16");
        if (o.hasValue("busClock")) o.fail("busClock", "no bus clock on PCI Express");
        a.busClock = 0;
        break;
    }
}

uint16_t deviceIdOfChip(uint8_t chip) {
    // Tested first because 0x0A is also below 0xB2 and would otherwise get the id of the next
    // line.
    if (chip == 0x0A) return 0x4300;
    if (chip <= 0xB2) return 0x4320;
    if (chip == 0xB3) return 0x4340;
    return 0x4360;
}

AdapterDesc adapter(JsonObject o) {
    // "faults" is allowed here but not read in this function: parseDescription passes it to
    // adapterFaults once the adapter's name is known.
    o.onlyKeys({"name", "bus", "device", "function", "slot", "listed", "vendor", "deviceId", "subvendor", "subsystem",
                "revision", "chip", "chipRev", "family", "busKind", "busWidth", "busClock", "irq", "ram", "ports",
                "flash", "vpd", "sensors", "ip", "instanceId", "netdrv", "faults"});
    AdapterDesc a;
    a.name = name(o);
    a.loc = location(o);
    a.slot = slot(o);
    a.listed = o.flag("listed", true);
    a.chip = uint8_t(o.number("chip", 0, 0xFF));
    // Must come before familyOfChip, which gives a family to any byte: 0x20 would count as Gmac.
    // The chip is read this early because the device id, bus, RAM, PHY and flash defaults below
    // depend on it.
    if (a.chip != 0x0A && (a.chip < 0xB0 || a.chip > 0xB7))
        o.fail("chip", "a chip id: 0x0A (XMAC) or 0xB0-0xB7 (GMAC)");
    a.family = familyOfChip(a.chip);
    // The family in the file is only compared; the record keeps the one derived from the chip.
    if (o.hasValue("family") && Family(o.choice("family", {"xmac", "gmac", "gmac2"}, 0)) != a.family)
        o.fail("family", "the family of this chip (or leave it out: it follows from the chip)");
    a.chipRev = uint8_t(o.number("chipRev", 0, 15, 0));
    a.vendorId = uint16_t(o.number("vendor", 0, 0xFFFF, kOurVendor));
    a.deviceId = uint16_t(o.number("deviceId", 0, 0xFFFF, deviceIdOfChip(a.chip)));
    a.subVendorId = uint16_t(o.number("subvendor", 0, 0xFFFF, kOurVendor));
    // Defaults to the device id as read, so a description that changes deviceId changes this as
    // well.
    a.subsystemId = uint16_t(o.number("subsystem", 0, 0xFFFF, a.deviceId));
    // chipRev is at most 15 and so fills only the low four bits: chipRev 3 gives 0x13.
    a.revision = uint8_t(o.number("revision", 0, 0xFF, 0x10 | a.chipRev));
    busOf(o, a);
    a.irq = uint8_t(o.number("irq", 1, 254, 11));
    a.ramKb = o.number("ram", 1, 65536, a.family == Family::Xmac ? 1024 : 128);
    for (auto& [v, place] : o.array("ports")) a.ports.push_back(port(JsonObject(*v, place, o.file()), a.family));
    if (a.ports.empty() || a.ports.size() > 2) o.fail("ports", "an array of 1 or 2 ports");
    // Needs the name and all ports, since the loop cable names this adapter as its own peer.
    operatorAtPowerOn(a);
    // With no flash given, the same reader runs on an empty object, so the defaults still follow
    // the chip and pass the same checks.
    a.flash = flash(o.hasValue("flash") ? o.object("flash") : absent(o, "flash"), a.family, a.chip);
    a.vpd = o.hasValue("vpd") ? vpd(o.object("vpd")) : VpdDesc{};
    // The image length is worked out from the adapter record, so this comes after a.vpd is filled
    // in. An empty text means there is no problem.
    std::string problem = vpdLayoutProblem(a.vpd, vpdImageLength(a));
    if (!problem.empty()) o.fail("vpd", problem);
    for (auto& [v, place] : o.array("sensors")) a.sensors.push_back(sensor(JsonObject(*v, place, o.file())));
    if (a.sensors.size() > 8) o.fail("sensors", "at most 8 sensors");
    if (o.hasValue("ip")) a.ip = ip(o.object("ip"));
    a.instanceId = o.text("instanceId", "");
    // Tested only now because both "listed" and the settings are needed; an unlisted adapter may
    // go without them.
    if (a.listed && !a.ip) o.fail("ip", "the adapter's IP settings (every listed adapter has them)");
    if (a.listed && a.instanceId.empty())
        o.fail("instanceId", "the network driver's instance id (every listed adapter has one)");
    // Applies to unlisted adapters too: they may leave the id out, but one that is given must be
    // well formed.
    if (!a.instanceId.empty() && !isGuidText(a.instanceId))
        o.fail("instanceId", "a GUID text such as \"{6A1F3B20-0001-4C00-9A00-00005A100001}\"");
    a.netdrv = netdrv(o.hasValue("netdrv") ? o.object("netdrv") : absent(o, "netdrv"));
    return a;
}

// Faults of one adapter, named without the adapter ("netdrv.absent"): they
// join the machine's table as "<adapter>.netdrv.absent".
void adapterFaults(JsonObject o, const std::string& adapter, std::map<std::string, int64_t>* faults) {
    const Json& j = o.raw("faults");
    JsonObject f = o.object("faults");
    for (auto it = j.begin(); it != j.end(); ++it) {
        // The prefix is added before the check, so both the check and the table see the full form:
        // "desc.rx-drop" of adapter "nic0" becomes "nic0.desc.rx-drop", the form in which the
        // receive path asks for it.
        std::string name = adapter + "." + it.key();
        if (!isFaultName(name, {adapter})) f.fail(it.key(), "a fault of an adapter (see sim/README.md)");
        if (!it.value().is_number_integer()) f.fail(it.key(), "a whole number (0 = not set)");
        (*faults)[name] = it.value().get<int64_t>();
    }
}

ForeignDesc foreign(JsonObject o) {
    o.onlyKeys({"name", "kind", "bus", "device", "function", "slot", "listed", "vendor", "deviceId", "subvendor",
                "subsystem", "revision", "class", "secondaryBus", "subordinateBus"});
    ForeignDesc d;
    d.name = name(o);
    // The index is cast to ForeignKind, so the list must keep the enum's order; index 2, a plain
    // device, is the default.
    d.kind = ForeignKind(o.choice("kind", {"host-bridge", "pci-bridge", "device"}, 2));
    d.loc = location(o);
    d.slot = slot(o);
    d.listed = o.flag("listed", true);
    d.vendorId = uint16_t(o.number("vendor", 0, 0xFFFF));
    d.deviceId = uint16_t(o.number("deviceId", 0, 0xFFFF));
    d.revision = uint8_t(o.number("revision", 0, 0xFF, 0));
    // The PCI class codes of a host bridge and a PCI-to-PCI bridge. A plain device has no such
    // default, as its class cannot be told from its kind.
    uint32_t defaultClass = d.kind == ForeignKind::HostBridge ? 0x060000 : 0x060400;
    d.classCode = d.kind == ForeignKind::Device ? o.number("class", 0, 0xFFFFFF)
                                                : o.number("class", 0, 0xFFFFFF, defaultClass);
    if (d.kind == ForeignKind::PciBridge) {
        if (o.has("subvendor") || o.has("subsystem")) o.fail("subvendor", "no subsystem ids on a PCI-to-PCI bridge");
        d.secondaryBus = o.number("secondaryBus", 1, 255);
        // Needs secondaryBus first, as it is both the lower limit and the default: left out, the
        // bridge covers that single bus.
        d.subordinateBus = o.number("subordinateBus", d.secondaryBus, 255, d.secondaryBus);
        // Keeps bus numbers rising away from bus 0, so bridges cannot form a loop; checkBuses
        // builds on this.
        if (d.secondaryBus <= d.loc.bus) o.fail("secondaryBus", "a bus number above the bridge's own bus");
    } else {
        if (o.has("secondaryBus") || o.has("subordinateBus"))
            o.fail("secondaryBus", "bus numbers only on a \"pci-bridge\"");
        d.subVendorId = uint16_t(o.number("subvendor", 0, 0xFFFF, 0));
        d.subsystemId = uint16_t(o.number("subsystem", 0, 0xFFFF, 0));
    }
    return d;
}

}  // namespace

Family familyOfChip(uint8_t chip) {
    // Comes first because 0x0A is also below 0xB2. Other bytes are not refused here; adapter()
    // does that before calling.
    if (chip == 0x0A) return Family::Xmac;
    return chip <= 0xB2 ? Family::Gmac : Family::Gmac2;
}

// The pointer leads into m.adapters and holds only while that vector is not changed; null when no
// adapter has the name.
const AdapterDesc* findAdapter(const MachineDesc& m, const std::string& name) {
    for (const AdapterDesc& a : m.adapters)
        if (a.name == name) return &a;
    return nullptr;
}

// Reads each adapter with its faults, then the foreign devices, checks the records against each
// other, and takes the machine-wide faults last. Any failure ends the whole parse, so a caller
// never gets a partly filled description.
MachineDesc parseDescription(const std::string& text, const std::string& file) {
    Json root = parseJsonText(text, file);
    JsonObject o(root, "", file);
    o.onlyKeys({"clock", "pir", "admin", "faults", "adapters", "devices"});
    MachineDesc m;
    m.file = file;
    // Here and for pir the index is cast to the enum, so each list must keep its enum's order.
    m.clock = ClockKind(o.choice("clock", {"fast", "real"}, 0));
    m.pir = PirVariant(o.choice("pir", {"ok", "none", "bad-checksum", "short"}, 0));
    m.admin = o.flag("admin", true);
    for (auto& [v, place] : o.array("adapters")) {
        m.adapters.push_back(adapter(JsonObject(*v, place, file)));
        JsonObject a(*v, place, file);
        // Follows adapter(), which has checked the name that becomes the prefix of each fault.
        if (a.hasValue("faults")) adapterFaults(a, m.adapters.back().name, &m.faults);
    }
    for (auto& [v, place] : o.array("devices")) m.devices.push_back(foreign(JsonObject(*v, place, file)));
    // Runs before the machine-wide faults, so the adapter names they are checked against are known
    // to be unique.
    checkMachine(m);
    if (o.hasValue("faults")) {
        JsonObject f = o.object("faults");
        std::vector<std::string> names;
        for (const AdapterDesc& a : m.adapters) names.push_back(a.name);
        const Json& j = o.raw("faults");
        for (auto it = j.begin(); it != j.end(); ++it) {
            if (!isFaultName(it.key(), names)) f.fail(it.key(), "a fault name (see sim/README.md)");
            if (!it.value().is_number_integer()) f.fail(it.key(), "a whole number (0 = not set)");
            // The table already holds the adapters' own faults, so "nic0.netdrv.absent" here fails
            // if adapter "nic0" lists "netdrv.absent", even with the value 0.
            if (m.faults.count(it.key())) f.fail(it.key(), "each fault named once (it is also set at its adapter)");
            m.faults[it.key()] = it.value().get<int64_t>();
        }
    }
    return m;
}

}  // namespace sim
