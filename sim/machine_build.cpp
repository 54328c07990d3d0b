// Building a machine from its description: the PCI functions with their
// configuration spaces, the VPD EEPROMs (from the state directory when a
// user wrote them before), and what the firmware does at power-on: assign
// bus numbers, base addresses and interrupt lines, enable the devices, and
// lay out the firmware area with its routing table.
#include <algorithm>

#include "platform/nvbatch.h"
#include "sim/adapter.h"
#include "sim/cfglayout.h"
#include "sim/faults.h"
#include "sim/firmware.h"
#include "sim/machine.h"
#include "sim/persist.h"
#include "sim/regfile.h"
#include "sim/vpd.h"

namespace sim {
namespace {

// Where the firmware puts memory and I/O windows. Each bus starts a window
// of its own (1 MB and 4 KB granular, as bridges decode), so that every
// bridge's window covers exactly the buses behind it.
constexpr uint32_t kMemStart = 0xF4000000;
constexpr uint32_t kIoStart = 0xC000;
constexpr uint32_t kMemGranule = 1u << 20;
constexpr uint32_t kIoGranule = 4096;
constexpr uint8_t kCacheLine = 0x08;   // 32 bytes
constexpr uint8_t kLatency = 0x40;
constexpr uint16_t kEnable = 0x0007;   // I/O, memory, bus master

struct Window {
    uint32_t memLow = ~0u, memHigh = 0, ioLow = ~0u, ioHigh = 0;
};

uint32_t alignUp(uint32_t v, uint32_t a) { return (v + a - 1) & ~(a - 1); }

void cfgWrite(PciFunction& f, uint32_t offset, unsigned width, uint32_t v) {
    uint8_t b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
    f.cfg.write(offset, b, width);
}

bool sameDevice(const Location& a, const Location& b) { return a.bus == b.bus && a.device == b.device; }

bool multiFunction(const MachineDesc& d, const Location& loc) {
    int n = 0;
    for (const AdapterDesc& a : d.adapters) n += sameDevice(a.loc, loc);
    for (const ForeignDesc& f : d.devices) n += sameDevice(f.loc, loc);
    return n > 1;
}

std::unique_ptr<Eeprom> loadEeprom(const AdapterDesc& a, const std::string& stateDir) {
    std::string file = statePath(stateDir, "vpd-" + a.name + ".bin");
    std::string saved;
    if (readStateFile(file, &saved) && saved.size() == a.vpd.size)
        return std::make_unique<Eeprom>(std::vector<uint8_t>(saved.begin(), saved.end()), file, a.name);
    return std::make_unique<Eeprom>(buildVpdImage(a.vpd, vpdImageLength(a)), file, a.name);
}

std::unique_ptr<PciFunction> adapterFunction(const MachineDesc& d, const AdapterDesc& a, const std::string& stateDir) {
    auto f = std::make_unique<PciFunction>();
    f->loc = a.loc;
    f->name = a.name;
    f->adapter = &a;
    f->cfg = ConfigSpace(configSize(a));
    f->cfg.declare(adapterRegisters(a, multiFunction(d, a.loc)));
    f->vpd = loadEeprom(a, stateDir);
    f->regs = makeAdapterRegisters(a, stateDir);
    // Chips 0xB1/0xB2 share the VPD window with their flash loader.
    AdapterModel& model = static_cast<AdapterModel&>(*f->regs);
    f->cfg.attachVpd(model.flash.window(f->vpd.get()));
    f->cfg.attachPower(&model, model.personality().powerData);
    f->memBarSize = kAdapterRegisterSize;
    return f;
}

std::unique_ptr<PciFunction> foreignFunction(const MachineDesc& d, const ForeignDesc& fd) {
    auto f = std::make_unique<PciFunction>();
    f->loc = fd.loc;
    f->name = fd.name;
    f->cfg.declare(foreignRegisters(fd, multiFunction(d, fd.loc)));
    return f;
}

// Base addresses, enables, cache line, latency and interrupt line of one
// adapter, the memory and I/O addresses taken from the bus's window.
void programAdapter(PciFunction& f, uint32_t* mem, uint32_t* io, Window& w) {
    const AdapterDesc& a = *f.adapter;
    for (const BarInfo& b : adapterBars(a)) {
        uint32_t& next = b.io ? *io : *mem;
        uint32_t base = alignUp(next, b.size);
        next = base + b.size;
        cfgWrite(f, b.offset, 4, base | (b.io ? 1 : 0));
        if (b.is64) cfgWrite(f, b.offset + 4u, 4, 0);
        if (b.io) {
            w.ioLow = std::min(w.ioLow, base);
            w.ioHigh = std::max(w.ioHigh, base + b.size);
        } else {
            w.memLow = std::min(w.memLow, base);
            w.memHigh = std::max(w.memHigh, base + b.size);
        }
    }
    cfgWrite(f, kCfgCacheLine, 1, kCacheLine);
    cfgWrite(f, kCfgLatency, 1, kLatency);
    cfgWrite(f, kCfgIrqLine, 1, a.irq);
    cfgWrite(f, kCfgCommand, 2, kEnable);
}

void programForeign(PciFunction& f, const ForeignDesc& d) {
    cfgWrite(f, kCfgCacheLine, 1, kCacheLine);
    cfgWrite(f, kCfgLatency, 1, kLatency);
    if (d.kind == ForeignKind::Device) cfgWrite(f, kCfgIrqLine, 1, 10);
    cfgWrite(f, kCfgCommand, 2, kEnable);
}

// A bridge forwards the buses and the windows of everything behind it.
void programBridge(PciFunction& f, const ForeignDesc& d, const std::map<uint32_t, Window>& windows) {
    Window w;
    for (const auto& [bus, bw] : windows) {
        if (bus < d.secondaryBus || bus > d.subordinateBus) continue;
        w.memLow = std::min(w.memLow, bw.memLow);
        w.memHigh = std::max(w.memHigh, bw.memHigh);
        w.ioLow = std::min(w.ioLow, bw.ioLow);
        w.ioHigh = std::max(w.ioHigh, bw.ioHigh);
    }
    cfgWrite(f, kCfgBusNumbers, 1, d.loc.bus);
    cfgWrite(f, kCfgBusNumbers + 1u, 1, d.secondaryBus);
    cfgWrite(f, kCfgBusNumbers + 2u, 1, d.subordinateBus);
    cfgWrite(f, kCfgBusNumbers + 3u, 1, kLatency);
    if (w.memHigh > w.memLow) {
        cfgWrite(f, kCfgMemWindow, 2, w.memLow >> 16);
        cfgWrite(f, kCfgMemWindow + 2u, 2, (alignUp(w.memHigh, kMemGranule) - 1) >> 16);
    } else {  // nothing behind it: base above limit closes the window
        cfgWrite(f, kCfgMemWindow, 2, 0xFFF0);
        cfgWrite(f, kCfgMemWindow + 2u, 2, 0);
    }
    if (w.ioHigh > w.ioLow) {
        cfgWrite(f, 0x1C, 1, w.ioLow >> 8);
        cfgWrite(f, 0x1D, 1, (alignUp(w.ioHigh, kIoGranule) - 1) >> 8);
    } else {
        cfgWrite(f, 0x1C, 1, 0xF0);
        cfgWrite(f, 0x1D, 1, 0);
    }
    cfgWrite(f, kCfgCommand, 2, kEnable);
}

void powerOn(Machine& m) {
    std::map<uint32_t, Window> windows;  // by bus
    uint32_t mem = kMemStart, io = kIoStart, lastBus = ~0u;
    for (auto& f : m.functions) {
        if (f->loc.bus != lastBus) {
            mem = alignUp(mem, kMemGranule);
            io = alignUp(io, kIoGranule);
            lastBus = f->loc.bus;
        }
        if (f->adapter) programAdapter(*f, &mem, &io, windows[f->loc.bus]);
    }
    for (auto& f : m.functions) {
        if (f->adapter) continue;
        for (const ForeignDesc& d : m.desc.devices) {
            if (d.name != f->name) continue;
            if (d.kind == ForeignKind::PciBridge)
                programBridge(*f, d, windows);
            else
                programForeign(*f, d);
        }
    }
}

}  // namespace

std::unique_ptr<Machine> buildMachine(MachineDesc desc, const std::string& stateDir) {
    auto m = std::make_unique<Machine>();
    m->desc = std::move(desc);
    m->stateDir = stateDir;
    for (const AdapterDesc& a : m->desc.adapters) m->functions.push_back(adapterFunction(m->desc, a, stateDir));
    for (const ForeignDesc& d : m->desc.devices) m->functions.push_back(foreignFunction(m->desc, d));
    std::sort(m->functions.begin(), m->functions.end(), [](const auto& x, const auto& y) {
        const Location &a = x->loc, &b = y->loc;
        return std::tie(a.bus, a.device, a.function) < std::tie(b.bus, b.device, b.function);
    });
    powerOn(*m);
    m->firmware = buildFirmwareArea(m->desc.pir, slotEntries(m->desc));
    return m;
}

uint32_t Eeprom::read32(uint32_t address) {
    uint32_t v = 0;
    for (uint32_t i = 0; i < 4; ++i) v |= uint32_t(bytes_[(address + i) % bytes_.size()]) << (8 * i);
    return v;
}

// Each write goes to the state directory at once: the EEPROM is
// non-volatile, and what a user wrote is there after a restart. A write that
// does not reach the file is one the EEPROM did not finish. Within a batch of
// writes that belong together (platform/nvbatch.h) the file is replaced once,
// at the batch's end, so that it holds the old contents or the new ones.
bool Eeprom::write32(uint32_t address, uint32_t value) {
    const int64_t weak = fault(adapter_ + ".vpd.cell");
    for (uint32_t i = 0; i < 4; ++i) {
        const uint32_t cell = (address + i) % bytes_.size();
        if (weak > 0 && cell == uint64_t(weak) % bytes_.size()) continue;  // keeps its old byte
        bytes_[cell] = uint8_t(value >> (8 * i));
    }
    dirty_ = true;
    if (plat::nvBatchOpen()) return true;
    return flush();
}

// A file that could not be replaced stays behind the cells: the next
// flush tries again with everything written since.
bool Eeprom::flush() {
    if (!dirty_) return true;
    if (!writeStateFile(file_, std::string(bytes_.begin(), bytes_.end()))) return false;
    dirty_ = false;
    return true;
}

bool Eeprom::ignoresProtection() const { return faultOn(adapter_ + ".vpd.no-protect"); }

bool Eeprom::hung() const { return faultOn(adapter_ + ".vpd.stuck"); }

}  // namespace sim
