/*
 * Tests a parsed machine description for clashes between its records and reports the first one it
 * finds. checkMachine flattens adapters and foreign devices into one list of PCI functions for the
 * name, location, slot and bus rules, then goes back to the full records for MAC addresses,
 * instance ids and cables. Uniqueness is tested with maps from a value to the place that first
 * used it, so a message can name both records. The checks count on failAt not returning: code
 * after a call uses what that call has ruled out.
 */
#include "sim/description_check.h"

#include <map>
#include <set>
#include <tuple>

#include "sim/jsonread.h"

namespace sim {
namespace {

// One PCI function of the description, adapter or foreign, with its place.
struct Entry {
    // JSON path of the record, such as /adapters/0; the checks append a member name to point at
    // the value at fault.
    std::string place;
    std::string name;
    Location loc;
    std::optional<uint32_t> slot;
};

// Adapters come before devices, so when one of each clashes, the device is the record reported.
std::vector<Entry> entries(const MachineDesc& m) {
    std::vector<Entry> out;
    for (size_t i = 0; i < m.adapters.size(); ++i)
        out.push_back({"/adapters/" + std::to_string(i), m.adapters[i].name, m.adapters[i].loc, m.adapters[i].slot});
    for (size_t i = 0; i < m.devices.size(); ++i)
        out.push_back({"/devices/" + std::to_string(i), m.devices[i].name, m.devices[i].loc, m.devices[i].slot});
    return out;
}

std::string locText(const Location& l) {
    return "bus " + std::to_string(l.bus) + ", device " + std::to_string(l.device) + ", function " +
           std::to_string(l.function);
}

using DevKey = std::pair<uint32_t, uint32_t>;  // bus, device

void checkNamesAndLocations(const MachineDesc& m, const std::vector<Entry>& all) {
    std::map<std::string, std::string> names;
    std::map<std::tuple<uint32_t, uint32_t, uint32_t>, std::string> locs;
    for (const Entry& e : all) {
        // emplace leaves an existing entry alone, so on a clash the map still holds the first
        // place: "a" at /adapters/0 and again at /devices/2 fails at /devices/2/name and cites
        // /adapters/0.
        if (!names.emplace(e.name, e.place).second)
            failAt(m.file, e.place + "/name", "a name of its own (\"" + e.name + "\" is taken by " + names[e.name] + ")");
        auto key = std::make_tuple(e.loc.bus, e.loc.device, e.loc.function);
        if (!locs.emplace(key, e.place).second)
            failAt(m.file, e.place, "a location of its own (" + locText(e.loc) + " is taken by " + locs[key] + ")");
    }
    // A device answers at functions 1-7 only when it has a function 0, and
    // its slot (a routing-table entry is per device) is given there.
    for (const Entry& e : all) {
        if (e.loc.function == 0) continue;
        // Needs the complete map, hence a second loop: function 0 may stand later in the file than
        // function 1.
        if (!locs.count(std::make_tuple(e.loc.bus, e.loc.device, 0u)))
            failAt(m.file, e.place + "/function", "function 0 of this device to be described too");
        if (e.slot) failAt(m.file, e.place + "/slot", "no slot here: the slot belongs to function 0 of the device");
    }
    std::map<uint32_t, DevKey> slots;
    for (const Entry& e : all) {
        if (!e.slot) continue;
        DevKey dev{e.loc.bus, e.loc.device};
        auto [it, fresh] = slots.emplace(*e.slot, dev);
        if (!fresh && it->second != dev)
            failAt(m.file, e.place + "/slot", "a slot number of its own (slot " + std::to_string(*e.slot) + " holds another device)");
    }
}

// Every bus above 0 is the secondary side of some bridge (or lies within its
// subordinate range), and every bridge sits on a bus that exists.
void checkBuses(const MachineDesc& m, const std::vector<Entry>& all) {
    // Both ends of the range count: with secondaryBus 2 and subordinateBus 4, buses 2 to 4 pass
    // and 5 fails. The bridges are entries too, so their own buses are tested as well, and since
    // foreign() wants each secondary bus above the bridge's own bus, the way up from an accepted
    // bus ends at bus 0.
    auto reachable = [&](uint32_t bus) {
        if (bus == 0) return true;
        for (const ForeignDesc& d : m.devices)
            if (d.kind == ForeignKind::PciBridge && bus >= d.secondaryBus && bus <= d.subordinateBus) return true;
        return false;
    };
    for (const Entry& e : all)
        if (!reachable(e.loc.bus))
            failAt(m.file, e.place + "/bus",
                   "a bus that exists: 0, or one behind a \"pci-bridge\" (secondaryBus..subordinateBus)");
    // Ranges may nest, as a bridge for buses 1-3 with one for bus 2 behind it; only the secondary
    // bus must be unique.
    std::map<uint32_t, std::string> secondaries;
    for (size_t i = 0; i < m.devices.size(); ++i) {
        const ForeignDesc& d = m.devices[i];
        if (d.kind != ForeignKind::PciBridge) continue;
        std::string place = "/devices/" + std::to_string(i) + "/secondaryBus";
        if (!secondaries.emplace(d.secondaryBus, place).second)
            failAt(m.file, place, "a secondary bus of its own (bus " + std::to_string(d.secondaryBus) + " is behind " +
                                      secondaries[d.secondaryBus] + ")");
    }
}

void checkAdapters(const MachineDesc& m) {
    std::map<std::array<uint8_t, 6>, std::string> macs;
    std::map<std::string, std::string> ids;
    for (size_t i = 0; i < m.adapters.size(); ++i) {
        const AdapterDesc& a = m.adapters[i];
        std::string place = "/adapters/" + std::to_string(i);
        for (size_t p = 0; p < a.ports.size(); ++p) {
            std::string pp = place + "/ports/" + std::to_string(p);
            // Compares the six bytes, not the text, so the separators and letter case used in the
            // file make no difference.
            if (!macs.emplace(a.ports[p].mac, pp).second)
                failAt(m.file, pp + "/mac", "a MAC address of its own (it is taken by " + macs[a.ports[p].mac] + ")");
        }
        if (!a.instanceId.empty() && !ids.emplace(a.instanceId, place).second)
            failAt(m.file, place + "/instanceId", "an instance id of its own (it is taken by " + ids[a.instanceId] + ")");
    }
}

// A cable between two ports is described at both ends, each naming the other.
void checkCables(const MachineDesc& m) {
    for (size_t i = 0; i < m.adapters.size(); ++i) {
        const AdapterDesc& a = m.adapters[i];
        for (size_t p = 0; p < a.ports.size(); ++p) {
            const Cable& c = a.ports[p].cable;
            if (c.kind != CableKind::Port) continue;
            std::string place = "/adapters/" + std::to_string(i) + "/ports/" + std::to_string(p) + "/cable";
            const AdapterDesc* peer = findAdapter(m, c.peerAdapter);
            if (!peer) failAt(m.file, place, "the name of an adapter of this machine (not \"" + c.peerAdapter + "\")");
            // Must come before the peer's port is indexed below.
            if (c.peerPort >= peer->ports.size())
                failAt(m.file, place, "a port that adapter \"" + peer->name + "\" has");
            // A port that names itself would pass the test for the other end, being its own
            // correct answer, so it is refused here.
            if (peer == &a && c.peerPort == p) failAt(m.file, place, "another port (a port cabled to itself is \"wrap\")");
            const Cable& back = peer->ports[c.peerPort].cable;
            // If port 0 of "a" says "port:b/1", port 1 of "b" must say "port:a/0". The loops reach
            // a cable from both ends, so a one-sided one is found whichever end has it.
            if (back.kind != CableKind::Port || back.peerAdapter != a.name || back.peerPort != p)
                failAt(m.file, place,
                       "the other end to be cabled back: port " + std::to_string(c.peerPort) + " of \"" + peer->name +
                           "\" needs \"port:" + a.name + "/" + std::to_string(p) + "\"");
        }
    }
}

}  // namespace

// Names go first because findAdapter, used for the cables, returns the first match and so needs
// them unique.
void checkMachine(const MachineDesc& m) {
    std::vector<Entry> all = entries(m);
    checkNamesAndLocations(m, all);
    checkBuses(m, all);
    checkAdapters(m);
    checkCables(m);
}

}  // namespace sim
