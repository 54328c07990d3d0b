// The one machine of the process: booted from the default description at
// the first platform call that needs it (the boot hook), or replaced by a
// test. A machine that is replaced is taken off the platform's tables and
// kept, never freed, so that a device object or register device the
// platform still points at stays valid while it notices the change.
#include "sim/machine.h"

#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>

#include "platform/boot.h"
#include "platform/devinst.h"
#include "sim/arena.h"
#include "sim/cfglayout.h"
#include "sim/faults.h"
#include "sim/flash.h"
#include "sim/hwaccdrv.h"
#include "sim/netdrv.h"
#include "sim/persist.h"
#include "sim/platform_fill.h"
#include "sim/sim.h"

namespace sim {
namespace {

std::mutex g_bootMutex;  // one boot at a time
Machine* g_machine = nullptr;
std::vector<std::unique_ptr<Machine>>* g_retired = new std::vector<std::unique_ptr<Machine>>;

std::string directoryOf(const std::string& path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string envOr(const char* name, const std::string& fallback) {
    const char* v = std::getenv(name);
    return v && *v ? v : fallback;
}

std::string defaultDescriptionPath() {
    char exe[PATH_MAX];
    ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
    std::string dir = n > 0 ? directoryOf(std::string(exe, size_t(n))) : ".";
    return envOr("NICPROBE_MACHINE", dir + "/machine.json");
}

[[noreturn]] void failUnreadable(const std::string& path) {
    throw DescriptionError(path, "/", std::string("a readable machine description file (") + strerror(errno) + ")");
}

std::vector<std::string> adapterNames(const MachineDesc& d) {
    std::vector<std::string> names;
    for (const AdapterDesc& a : d.adapters) names.push_back(a.name);
    return names;
}

// The state directory, made when missing. One that someone else could write
// into is refused before anything in it is read.
std::string usableStateDir(const std::string& dir) {
    makeStateDir(dir);
    std::string problem = stateDirProblem(dir);
    if (!problem.empty()) throw StateDirError(dir, problem);
    return dir;
}

void install(std::unique_ptr<Machine> m) {
    std::lock_guard<std::mutex> boot(g_bootMutex);
    // What the machine being replaced holds unwritten reaches its files
    // before the new one reads them.
    flushAllFlash();
    removeStaleTemporaries(m->stateDir);
    {
        std::lock_guard<std::mutex> bus(busMutex());
        clearPlatform(g_machine);
        arenaReset();
        faultTableReset();
        for (const auto& [name, value] : m->desc.faults) faultTableSet(name, value);
        g_retired->push_back(std::move(m));
        g_machine = g_retired->back().get();
    }
    fillPlatform(*g_machine);
}

// Installed when the library loads: the first platform entry that needs the
// machine boots the default description. A machine a test booted first
// stays; a bad description or a refused state directory stops the program
// with its message.
[[noreturn]] void stopAtBoot(const char* what, const std::exception& e) {
    fprintf(stderr, "nicprobe: %s: %s\n", what, e.what());
    std::fflush(stderr);
    plat::reportFatal((std::string(what) + ": " + e.what()).c_str());
    // The first platform entry can come from inside a library call that
    // holds the shared section's lock (a session starting), and the
    // libraries' unload steps take that lock again: end the process
    // without them, as there is no machine for them to release anything on.
    std::fflush(stderr);
    _exit(2);
}

void bootHook() {
    {
        std::lock_guard<std::mutex> boot(g_bootMutex);
        if (g_machine) return;
    }
    try {
        bootFromFile(defaultDescriptionPath());
    } catch (const DescriptionError& e) {
        stopAtBoot("machine description", e);
    } catch (const StateDirError& e) {
        stopAtBoot("machine state", e);
    }
}

__attribute__((constructor)) void installBootHook() { plat::setBootHook(&bootHook); }

template <typename T>
T withFunction(uint32_t bus, uint32_t device, uint32_t function, T fallback,
               const std::function<T(PciFunction&)>& fn) {
    Machine& m = machine();
    std::lock_guard<std::mutex> lock(busMutex());
    PciFunction* f = findFunction(m, bus, device, function);
    return f ? fn(*f) : fallback;
}

NetDriver* netDriverOf(const std::string& adapter) {
    for (auto& d : machine().netDrivers)
        if (d->adapterName() == adapter) return d.get();
    throw std::invalid_argument("no network driver for adapter \"" + adapter + "\"");
}

}  // namespace

StateDirError::StateDirError(const std::string& dir, const std::string& problem)
    : std::runtime_error(dir + ": refused as the state directory: " + problem +
                         " (it must be a directory of this user that only the user can write)"),
      dir_(dir) {}

Machine::Machine() = default;
Machine::~Machine() = default;

std::mutex& busMutex() {
    static std::mutex* m = new std::mutex;
    return *m;
}

Machine& machine() {
    plat::ensureMachine();
    if (!g_machine) {
        fprintf(stderr, "nicprobe: no machine could be booted\n");
        std::exit(2);
    }
    return *g_machine;
}

PciFunction* findFunction(Machine& m, uint32_t bus, uint32_t device, uint32_t function) {
    for (auto& f : m.functions)
        if (f->loc.bus == bus && f->loc.device == device && f->loc.function == function) return f.get();
    return nullptr;
}

uint32_t memBarBase(const PciFunction& f) {
    uint32_t bar = f.cfg.value(kCfgBar0, 4);
    if (bar & 1) return 0;                                        // an I/O BAR
    if ((bar & 0x6) == 0x4 && f.cfg.value(kCfgBar0 + 4, 4)) return 0;  // above 4 GB
    uint32_t base = bar & ~0xFu;
    return base == (~(f.memBarSize - 1) & ~0xFu) ? 0 : base;      // still sized, not programmed
}

void bootFromText(const std::string& json, const std::string& stateDir) {
    MachineDesc d = parseDescription(json, "(text)");
    std::string dir = usableStateDir(stateDir.empty() ? envOr("NICPROBE_STATE_DIR", "state") : stateDir);
    install(buildMachine(std::move(d), dir));
}

void bootFromFile(const std::string& path) {
    std::string text;
    if (!readStateFile(path, &text)) failUnreadable(path);
    MachineDesc d = parseDescription(text, path);
    std::string dir = usableStateDir(envOr("NICPROBE_STATE_DIR", directoryOf(path) + "/state"));
    install(buildMachine(std::move(d), dir));
}

const MachineDesc& description() { return machine().desc; }
std::string stateDir() { return machine().stateDir; }

void setFault(const std::string& name, int64_t value) {
    Machine& m = machine();
    if (!isFaultName(name, adapterNames(m.desc))) throw std::invalid_argument("no fault named \"" + name + "\"");
    faultTableSet(name, value);
    applySwitches(m);
}

void clearFault(const std::string& name) { setFault(name, 0); }

void clearFaults() {
    Machine& m = machine();
    faultTableReset();
    applySwitches(m);
}

int64_t faultValue(const std::string& name) { return fault(name); }

bool configRead(uint32_t bus, uint32_t device, uint32_t function, uint32_t offset, void* dst, uint32_t len) {
    return withFunction<bool>(bus, device, function, false, [&](PciFunction& f) {
        return len <= 4 && f.cfg.read(offset, static_cast<uint8_t*>(dst), len);
    });
}

bool configCycleWrite(PciFunction& f, uint32_t offset, const uint8_t* src, uint32_t len) {
    const uint8_t before = uint8_t(f.cfg.value(kCfgCacheLine, 1));
    if (!f.cfg.write(offset, src, len)) return false;
    // A fault: the cell of bit 3 of the cache line size keeps its value.
    if (f.adapter && offset <= kCfgCacheLine && offset + len > kCfgCacheLine && faultOn(f.name + ".cfg.stuck-bit"))
        f.cfg.setValue(kCfgCacheLine, 1, (f.cfg.value(kCfgCacheLine, 1) & ~0x08u) | (before & 0x08u));
    return true;
}

bool configWrite(uint32_t bus, uint32_t device, uint32_t function, uint32_t offset, const void* src, uint32_t len) {
    return withFunction<bool>(bus, device, function, false, [&](PciFunction& f) {
        return len <= 4 && configCycleWrite(f, offset, static_cast<const uint8_t*>(src), len);
    });
}

bool configRaise(uint32_t bus, uint32_t device, uint32_t function, uint32_t offset, unsigned width, uint32_t bits) {
    return withFunction<bool>(bus, device, function, false, [&](PciFunction& f) {
        if ((width != 1 && width != 2 && width != 4) || uint64_t(offset) + width > f.cfg.size()) return false;
        f.cfg.setValue(offset, width, f.cfg.value(offset, width) | bits);
        return true;
    });
}

std::vector<uint8_t> configSnapshot(uint32_t bus, uint32_t device, uint32_t function) {
    return withFunction<std::vector<uint8_t>>(bus, device, function, {},
                                              [](PciFunction& f) { return f.cfg.bytes(); });
}

std::vector<uint8_t> vpdContents(const std::string& adapter) {
    Machine& m = machine();
    std::lock_guard<std::mutex> lock(busMutex());
    for (auto& f : m.functions)
        if (f->adapter && f->name == adapter) return f->vpd->bytes();
    throw std::invalid_argument("no adapter \"" + adapter + "\"");
}

uint8_t netDriverState(const std::string& adapter) { return netDriverOf(adapter)->diagState(); }

int nodeOfAdapter(const std::string& adapter) {
    Machine& m = machine();
    if (!findAdapter(m.desc, adapter)) throw std::invalid_argument("no adapter \"" + adapter + "\"");
    auto it = m.nodeOfAdapter.find(adapter);
    return it == m.nodeOfAdapter.end() ? -1 : it->second;
}

bool nodeEnabled(const std::string& adapter) {
    int node = nodeOfAdapter(adapter);
    uint32_t problem = 0;
    return node >= 0 && plat::getDevStatus(node, &problem) == 0 && problem != plat::kProblemDisabled;
}

}  // namespace sim
