// The running machine: its description, its PCI functions with their
// configuration spaces and register devices, the firmware area, the DMA
// arena's bookkeeping, the kernel driver hwaccdrv and the network drivers.
// One machine per process, replaced whole by a new boot.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/mmio.h"
#include "sim/cfgspace.h"
#include "sim/description.h"

namespace sim {

class NetDriver;
class HwAccDriver;

// A VPD EEPROM whose contents persist in the state directory.
class Eeprom : public VpdStore {
public:
    Eeprom(std::vector<uint8_t> bytes, std::string file, std::string adapter)
        : bytes_(std::move(bytes)), file_(std::move(file)), adapter_(std::move(adapter)) {}
    uint32_t read32(uint32_t address) override;
    bool write32(uint32_t address, uint32_t value) override;
    bool hung() const override;               // the fault "<adapter>.vpd.stuck"
    bool ignoresProtection() const override;  // "<adapter>.vpd.no-protect"
    const std::vector<uint8_t>& bytes() const { return bytes_; }
    // Puts the cells written since the last flush into the state file, in one
    // replacement: false when that failed (the file keeps its old contents).
    bool flush();

private:
    std::vector<uint8_t> bytes_;
    bool dirty_ = false;
    std::string file_;
    std::string adapter_;
};

struct PciFunction {
    Location loc;
    std::string name;
    const AdapterDesc* adapter = nullptr;  // null for another maker's device
    ConfigSpace cfg;
    std::unique_ptr<Eeprom> vpd;
    std::unique_ptr<plat::MmioDevice> regs;  // the device behind the memory BAR (adapters)
    uint32_t memBarSize = 0;
};

struct Machine {
    Machine();
    ~Machine();  // where the drivers are complete types
    MachineDesc desc;
    std::string stateDir;
    std::vector<std::unique_ptr<PciFunction>> functions;  // in bus, device, function order
    std::vector<uint8_t> firmware;                        // 0xE0000-0xFFFFF
    std::unique_ptr<HwAccDriver> hwaccdrv;
    std::vector<std::unique_ptr<NetDriver>> netDrivers;
    std::map<std::string, int> nodeOfAdapter;
    std::vector<std::string> kernelDevices;  // names registered with the device namespace
    std::map<std::string, std::string> persistedRegistry;  // state file entry -> value
};

// Guards every machine's PCI functions, the firmware area and the driver's
// bookkeeping: configuration cycles come from any thread.
std::mutex& busMutex();

// The running machine, booting the default one first when none runs.
Machine& machine();
PciFunction* findFunction(Machine& m, uint32_t bus, uint32_t device, uint32_t function);
// A configuration write cycle to the function (the faults of its cells included).
bool configCycleWrite(PciFunction& f, uint32_t offset, const uint8_t* src, uint32_t len);
// The base address the memory BAR is programmed with, 0 when it is not.
uint32_t memBarBase(const PciFunction& f);

// Builds the machine of a checked description (machine_build.cpp).
std::unique_ptr<Machine> buildMachine(MachineDesc desc, const std::string& stateDir);

}  // namespace sim
