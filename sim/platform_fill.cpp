/*
 * Loads a Machine into the platform's global tables and takes it out again. fillPlatform builds
 * the kernel driver object, lists the functions as device nodes with their registry values, lays
 * the saved registry values over those, and then installs callbacks that get the Machine as their
 * context. Through these, later registry writes, EEPROM batches, node changes, firmware reads and
 * cabling prompts reach the same Machine. The platform therefore holds raw pointers into it, and
 * clearPlatform has to run while the old Machine is still alive.
 */
#include "sim/platform_fill.h"

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "platform/clock.h"
#include "platform/devinst.h"
#include "platform/devio.h"
#include "platform/nvbatch.h"
#include "platform/operator.h"
#include "platform/physmem.h"
#include "platform/portio.h"
#include "platform/registry.h"
#include "platform/service.h"
#include "platform/textcase.h"
#include "sim/adapter.h"
#include "sim/faults.h"
#include "sim/firmware.h"
#include "sim/hwaccdrv.h"
#include "sim/jsonread.h"
#include "sim/netdrv.h"
#include "sim/persist.h"
#include "sim/wire.h"

namespace sim {
namespace {

constexpr const char* kDriverName = "hwaccdrv";
constexpr const char* kRegistryFile = "registry.json";
constexpr const char* kClassKey = "SYSTEM\\CurrentControlSet\\Control\\Class\\";
constexpr const char* kInterfacesKey = "SYSTEM\\CurrentControlSet\\Services\\TcpIp\\Parameters\\Interfaces\\";
constexpr const char* kLinkageKey = "SYSTEM\\CurrentControlSet\\Services\\TcpIp\\Linkage";

// Device installer classes by PCI base class.
struct SetupClass {
    uint32_t baseClass;
    const char* guid;
};
const SetupClass kSetupClasses[] = {
    {0x01, "{4D36E96A-E325-11CE-BFC1-08002BE10318}"},  // storage controllers
    {0x02, plat::kClassNet},
    {0x03, "{4D36E968-E325-11CE-BFC1-08002BE10318}"},  // display
    {0x04, "{4D36E96C-E325-11CE-BFC1-08002BE10318}"},  // sound and multimedia
    {0x06, "{4D36E97D-E325-11CE-BFC1-08002BE10318}"},  // system devices (bridges)
    {0x0C, "{36FC9E60-C465-11CF-8056-444553540000}"},  // serial bus controllers
};
constexpr const char* kClassOther = "{4D36E97E-E325-11CE-BFC1-08002BE10318}";

std::mutex g_persistMutex;
bool g_driverRegistered = false;

// Functions other than adapters are matched to their description by name, and the top byte of the
// class code picks the table row: 0x060400 >> 16 is 0x06. A base class without a row, or a name
// without a description, gives kClassOther.
std::string classOf(const PciFunction& f, const MachineDesc& d) {
    if (f.adapter) return plat::kClassNet;
    for (const ForeignDesc& fd : d.devices)
        if (fd.name == f.name)
            for (const SetupClass& c : kSetupClasses)
                if (c.baseClass == fd.classCode >> 16) return c.guid;
    return kClassOther;
}

bool listed(const PciFunction& f, const MachineDesc& d) {
    if (f.adapter) return f.adapter->listed;
    for (const ForeignDesc& fd : d.devices)
        if (fd.name == f.name) return fd.listed;
    return false;
}

std::string fourDigits(uint32_t n) {
    char buf[8];
    snprintf(buf, sizeof buf, "%04u", n % 10000);
    return buf;
}

std::string text(const std::string& s) { return s + std::string(1, '\0'); }

// Each item gets its own terminator and one more closes the list: {"a", "b"} becomes a, 0, b, 0,
// 0, and an empty list a single 0.
std::string multiText(const std::vector<std::string>& items) {
    std::string out;
    for (const std::string& s : items) out += s + std::string(1, '\0');
    return out + std::string(1, '\0');
}

std::string dword(uint32_t v) {
    return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
}

// `offset` is a physical address, and only the firmware window is served. The end is computed in
// 64 bits because in 32 bits 0xFFFFFFF0 + 0x20 would wrap to 0x10 and pass the test. The calling
// thread must not already hold busMutex.
bool physRead(void* ctx, uint32_t offset, void* dst, uint32_t length) {
    auto* m = static_cast<Machine*>(ctx);
    if (offset < kFirmwareBase || uint64_t(offset) + length > uint64_t(kFirmwareBase) + kFirmwareSize) return false;
    std::lock_guard<std::mutex> lock(busMutex());
    std::memcpy(dst, m->firmware.data() + (offset - kFirmwareBase), length);
    return true;
}

// The Machine keeps ownership; the platform gets a plain pointer, so hwaccdrv must exist before
// this can be called.
plat::DeviceObject* makeDriverDevice(void* ctx) { return static_cast<Machine*>(ctx)->hwaccdrv.get(); }

// The operator tends the cables of the adapter the engine asked about.
void cablingConfirmed(void* ctx, uint32_t bus, uint32_t device, uint32_t function, plat::CablingPrompt prompt) {
    PciFunction* f = findFunction(*static_cast<Machine*>(ctx), bus, device, function);
    auto* model = f ? dynamic_cast<AdapterModel*>(f->regs.get()) : nullptr;
    if (model) wire::operatorTends(*model, prompt);
}

void nodeChanged(void* ctx, int node, bool enabled) {
    for (auto& d : static_cast<Machine*>(ctx)->netDrivers)
        if (d->node() == node) d->nodeChanged(enabled);
}

// TCP/IP settings of one adapter: the pair that is in use holds the address,
// the other "0.0.0.0", as the system keeps them.
void putIpSettings(const AdapterDesc& a) {
    const IpDesc& ip = *a.ip;
    std::string key = kInterfacesKey + a.instanceId;
    auto put = [&](const char* name, uint32_t type, const std::string& bytes) {
        plat::regPut(plat::RegRoot::LocalMachine, key.c_str(), name, type, bytes);
    };
    put("EnableDHCP", plat::kRegDword, dword(ip.dhcp ? 1 : 0));
    put("IPAddress", plat::kRegMultiSz, multiText({ip.dhcp ? "0.0.0.0" : ip.address}));
    put("SubnetMask", plat::kRegMultiSz, multiText({ip.dhcp ? "0.0.0.0" : ip.mask}));
    put("DhcpIPAddress", plat::kRegSz, text(ip.dhcp ? ip.address : "0.0.0.0"));
    put("DhcpSubnetMask", plat::kRegSz, text(ip.dhcp ? ip.mask : "0.0.0.0"));
}

// ---- Registry values users wrote, kept in the state directory ---------------

std::string hexOf(const std::string& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 0xF];
    }
    return out;
}

// An odd length is refused before the loop can read past the end, and the isxdigit test keeps
// std::stoi from throwing. "4f" gives 4 << 4 | 15 = 0x4F. After a bad digit `out` is left partly
// filled, so callers must go by the result.
bool bytesOf(const std::string& hex, std::string* out) {
    if (hex.size() % 2) return false;
    out->clear();
    for (size_t i = 0; i < hex.size(); i += 2) {
        int hi = std::isxdigit(static_cast<unsigned char>(hex[i])) ? std::stoi(hex.substr(i, 1), nullptr, 16) : -1;
        int lo = std::isxdigit(static_cast<unsigned char>(hex[i + 1])) ? std::stoi(hex.substr(i + 1, 1), nullptr, 16) : -1;
        if (hi < 0 || lo < 0) return false;
        out->push_back(char(hi << 4 | lo));
    }
    return true;
}

// The caller must hold g_persistMutex. The whole file is written anew from the map; its entries
// are JSON text and are parsed again so that the array holds objects and not quoted strings.
void savePersisted(Machine& m) {
    Json values = Json::array();
    for (const auto& [key, entry] : m.persistedRegistry) values.push_back(Json::parse(entry));
    writeStateFile(statePath(m.stateDir, kRegistryFile), values.dump(1) + "\n");
}

void persistValue(void* ctx, plat::RegRoot root, const char* path, const char* name, uint32_t type,
                  const std::string& bytes) {
    auto* m = static_cast<Machine*>(ctx);
    const char* rootName = root == plat::RegRoot::LocalMachine ? "HKLM" : "HKCU";
    // The data goes in as hex because registry bytes can be arbitrary, while a JSON text must be
    // valid Unicode.
    Json entry = {{"root", rootName}, {"path", path}, {"name", name}, {"type", type}, {"data", hexOf(bytes)}};
    // Lower-casing the path and name makes writes that differ only in case share one entry, so the
    // latest replaces the earlier; the entry itself keeps the caller's spelling.
    std::string key = std::string(rootName) + "\\" + plat::lowerText(path) + "\\" + plat::lowerText(name);
    std::lock_guard<std::mutex> lock(g_persistMutex);
    m->persistedRegistry[key] = entry.dump();
    savePersisted(*m);
}

// One saved value, checked field by field; empty `problem` when usable.
struct SavedValue {
    bool hklm = false;
    std::string path, name, bytes;
    uint32_t type = 0;
    std::string problem;
};

SavedValue savedValue(const Json& v) {
    SavedValue out;
    auto textField = [&](const char* key, std::string* to) {
        auto it = v.find(key);
        if (it == v.end() || !it->is_string()) return false;
        *to = it->get<std::string>();
        return true;
    };
    std::string root, data;
    if (!v.is_object())
        out.problem = "not an object";
    else if (!textField("root", &root) || (root != "HKLM" && root != "HKCU"))
        out.problem = "\"root\" is not \"HKLM\" or \"HKCU\"";
    else if (!textField("path", &out.path))
        out.problem = "\"path\" is not a text";
    else if (!textField("name", &out.name))
        out.problem = "\"name\" is not a text";
    else if (!v.contains("type") || !v["type"].is_number_unsigned() || v["type"].get<uint64_t>() > UINT32_MAX)
        out.problem = "\"type\" is not a number of 32 bits";
    else if (!textField("data", &data) || !bytesOf(data, &out.bytes))
        out.problem = "\"data\" is not a text of hexadecimal byte pairs";
    if (!out.problem.empty()) return out;
    out.hklm = root == "HKLM";
    out.type = v["type"].get<uint32_t>();
    return out;
}

// Puts the values users wrote back into the registry. State that cannot be
// read is reported and left out: the machine still starts, with the other
// values.
void loadPersisted(Machine& m) {
    std::string file = statePath(m.stateDir, kRegistryFile), text;
    if (!readStateFile(file, &text)) return;
    // With exceptions off, malformed text yields a discarded value, which is no array and so takes
    // the same branch as valid JSON of another shape.
    Json values = Json::parse(text, nullptr, false);
    if (!values.is_array()) {
        fprintf(stderr, "nicprobe machine: ignoring unreadable %s\n", file.c_str());
        return;
    }
    // persistValue takes this same mutex, so its hook must not be installed while this loop puts
    // values.
    std::lock_guard<std::mutex> lock(g_persistMutex);
    for (size_t i = 0; i < values.size(); ++i) {
        SavedValue sv = savedValue(values[i]);
        if (!sv.problem.empty()) {
            fprintf(stderr, "nicprobe machine: ignoring entry %zu of %s: %s\n", i, file.c_str(), sv.problem.c_str());
            // A refused entry does not enter the map, so the next savePersisted drops it from the
            // file too.
            continue;
        }
        plat::regPut(sv.hklm ? plat::RegRoot::LocalMachine : plat::RegRoot::CurrentUser, sv.path.c_str(),
                     sv.name.c_str(), sv.type, sv.bytes);
        // The key must be built as in persistValue; with another form, a later write to this value
        // would add a second entry and not replace this one.
        m.persistedRegistry[std::string(sv.hklm ? "HKLM" : "HKCU") + "\\" + plat::lowerText(sv.path) + "\\" +
                            plat::lowerText(sv.name)] = values[i].dump();
    }
}

void addNodes(Machine& m) {
    std::map<std::string, uint32_t> instances;  // per class
    std::vector<std::string> bound;
    uint32_t pdo = 0;
    for (auto& f : m.functions) {
        // Unlisted functions are skipped before a counter moves, so the numbering has no gaps: the
        // first listed function becomes NTPNP_PCI0001, and the first of each class gets instance
        // 0000.
        if (!listed(*f, m.desc)) continue;
        plat::DevNode n;
        n.classGuid = classOf(*f, m.desc);
        n.enumerator = "PCI";
        n.pdoName = "\\Device\\NTPNP_PCI" + fourDigits(++pdo);
        n.location = "PCI bus " + std::to_string(f->loc.bus) + ", device " + std::to_string(f->loc.device) +
                     ", function " + std::to_string(f->loc.function);
        std::string instance = fourDigits(instances[n.classGuid]++);
        n.driverKey = n.classGuid + "\\" + instance;
        int node = plat::addDevNode(n);
        if (!f->adapter) continue;
        const AdapterDesc& a = *f->adapter;
        m.nodeOfAdapter[a.name] = node;
        plat::regPut(plat::RegRoot::LocalMachine, (kClassKey + n.driverKey).c_str(), "NetCfgInstanceId", plat::kRegSz,
                     text(a.instanceId));
        putIpSettings(a);
        if (a.ip->bound) bound.push_back("\\Device\\" + a.instanceId);
        // The Machine owns the driver through a unique_ptr, so the plain pointer registered below
        // stays valid when the vector grows. The model pointer is null when the registers are no
        // AdapterModel.
        m.netDrivers.push_back(std::make_unique<NetDriver>(a, node, *f->vpd, dynamic_cast<AdapterModel*>(f->regs.get())));
        plat::registerDevice(n.pdoName.c_str(), m.netDrivers.back().get());
        m.kernelDevices.push_back(n.pdoName);
    }
    plat::regPut(plat::RegRoot::LocalMachine, kLinkageKey, "Bind", plat::kRegMultiSz, multiText(bound));
}

// A closed batch of non-volatile writes: each EEPROM it touched replaces its
// state file once.
bool storeBatch(void* ctx) {
    auto* m = static_cast<Machine*>(ctx);
    std::lock_guard<std::mutex> lock(busMutex());
    bool ok = true;
    // A failed flush does not stop the loop: the remaining EEPROMs are still flushed, and the
    // batch reports failure as a whole.
    for (const auto& f : m->functions)
        if (f->vpd && !f->vpd->flush()) ok = false;
    return ok;
}

}  // namespace

void fillPlatform(Machine& m) {
    plat::clockSetMode(m.desc.clock == ClockKind::Real ? plat::ClockMode::Real : plat::ClockMode::Fast);
    m.hwaccdrv = std::make_unique<HwAccDriver>(m);
    addNodes(m);
    // Runs after addNodes so that a saved value takes the place of one just put under the same
    // path and name.
    loadPersisted(m);
    // Set after the two calls above, so the values they put are not recorded as writes by users.
    plat::setRegPersistHook(&persistValue, &m);
    plat::setNvBatchHook(&storeBatch, &m);
    plat::setDevNodeListener(&nodeChanged, &m);
    plat::setPhysReader(&physRead, &m);
    plat::setCablingHook(&cablingConfirmed, &m);
    applySwitches(m);
}

void clearPlatform(Machine* old) {
    if (old) {
        for (const std::string& name : old->kernelDevices) plat::unregisterDevice(name.c_str());
        if (old->hwaccdrv) old->hwaccdrv->unmapAll();
    }
    plat::unregisterBuiltinDriver(kDriverName);
    // Without this reset the next applySwitches would see no change and skip registering the
    // driver for the new Machine.
    g_driverRegistered = false;
    plat::setDevNodeListener(nullptr, nullptr);
    plat::setRegPersistHook(nullptr, nullptr);
    plat::setNvBatchHook(nullptr, nullptr);
    plat::setPhysReader(nullptr, nullptr);
    plat::setCablingHook(nullptr, nullptr);
    plat::clearDevNodes();
    plat::regClear();
    plat::clearIoRanges();
    plat::setIoPermissionMap(nullptr);
}

// Can be called again when a fault changes: the rights are set each time, the driver only on a
// change. `m` becomes the context of makeDriverDevice, so it must outlive the registration.
void applySwitches(Machine& m) {
    plat::setAdminRights(m.desc.admin && !faultOn("admin.denied"));
    bool wanted = !faultOn("hwaccdrv.missing");
    if (wanted && !g_driverRegistered) plat::registerBuiltinDriver(kDriverName, &makeDriverDevice, &m);
    if (!wanted && g_driverRegistered) plat::unregisterBuiltinDriver(kDriverName);
    g_driverRegistered = wanted;
}

}  // namespace sim
