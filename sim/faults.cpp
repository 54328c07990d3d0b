#include "sim/faults.h"

#include <atomic>
#include <map>
#include <mutex>

#include "platform/mmio.h"

namespace sim {
namespace {

struct FaultTable {
    std::mutex mutex;
    std::map<std::string, int64_t> values;
};

// Counted up under the table's mutex, read without it: the models compare it
// at every register access. Constant-initialised, so no guard is read.
std::atomic<uint64_t> g_version{0};
std::atomic<size_t> g_size{0};  // the table's entries, kept under its lock

FaultTable& table() {
    static FaultTable* t = new FaultTable;  // used from other libraries' destructors too
    return *t;
}

}  // namespace

// Every fault the machine knows. A value of 0 always means "not set".
const std::vector<FaultName>& faultNames() {
    static const std::vector<FaultName> names = {
        {"admin.denied", false, "non-zero: the user has no administrator rights (the service manager refuses full access)"},
        {"hwaccdrv.missing", false, "non-zero: the built-in kernel driver hwaccdrv is not there, so its service cannot start"},
        {"hwaccdrv.scan-length", false, "N > 0: PCI_SCAN reports N bytes returned (at most the output length)"},
        {"hwaccdrv.config-length", false,
         "N > 0: PCI_READ_CONFIG and PCI_WRITE_CONFIG report N bytes returned (at most the output length)"},
        {"hwaccdrv.alloc-fail", false, "N > 0: the next N ALLOC_CONTIGUOUS requests fail (error 8); N < 0: all fail"},
        {"hwaccdrv.map-fail", false, "N > 0: the next N MAP_MMIO requests fail (error 31); N < 0: all fail"},
        {"state.crash-before-rename", false,
         "N > 0: the next N writes of non-volatile state stop after the temporary file is written, as a crash "
         "before the rename would"},
        {".netdrv.absent", true, "non-zero: the adapter's network driver is not loaded (its device cannot be opened)"},
        {".netdrv.refuse-get", true, "non-zero: the network driver fails every get with error 31"},
        {".netdrv.refuse-set", true, "non-zero: the network driver fails every set and pre-set with error 31"},
        {".netdrv.refuse-diag-get", true,
         "non-zero: the network driver fails every DIAG_STATE get with error 31 (other OIDs answer)"},
        {".netdrv.stuck-state", true, "non-zero: the network driver accepts DIAG_STATE sets but keeps its state"},
        {".asf.running", true,
         "non-zero: the adapter's ASF firmware runs (second-generation chips: bits 2-3 of the firmware state word "
         "0x0E68 read 01 until the host writes it, and Control Status shows bit 13)"},
        {".led.stuck", true,
         "mask of LEDs that stay dark whatever the registers drive: 1 link, 2 receive, 4 transmit, 8 status "
         "(every port); -1 all"},
        {".init.readback", true, "non-zero: bit 0 of \"IRQ mod init value\" (0x0140) is stuck at 0"},
        {".twsi.stuck", true,
         "non-zero: the TWSI controller never completes a transfer (bit 31 of \"TWSI Control\" keeps its start "
         "value)"},
        {".lm80.absent", true, "non-zero: the board has no LM80: nothing acknowledges device address 0x28"},
        {".lm80.no-irq", true,
         "non-zero: the LM80's interrupt output never becomes active (its interrupt status still latches)"},
        {".lm80.out-of-range", true,
         "non-zero: the LM80's voltage inputs (IN0-IN6) read 0 V, below every rail's limits"},
        {".vpd.no-protect", true,
         "non-zero: the VPD EEPROM ignores the write protection of configuration 0x44 bits 24-31"},
        {".vpd.cell", true,
         "N > 0: the VPD EEPROM's cell at address N does not keep a written byte (it keeps its old one)"},
        {".vpd.stuck", true,
         "non-zero: the VPD EEPROM does not answer: a transfer started through the VPD address register never "
         "completes, so its flag (bit 15) keeps the value software wrote"},
        {".flash.erase-fail", true,
         "counting: a flash erase never finishes (the part stays busy, its contents unchanged, until reset)"},
        {".flash.program-fail", true, "counting: a flash program runs its time but the byte keeps its old value"},
        {".flash.loader-stuck", true,
         "chips 0xB1/0xB2: the flash loader never finishes a transfer through the VPD window (its flag keeps what "
         "software wrote)"},
        {".le.accept-invalid", true,
         "non-zero: the list-element units take elements they must refuse (OWN clear or an opcode not in the "
         "unit's set) without raising their interrupt"},
        {".le.rx-drop", true, "counting: the list-element receive DMA discards the next frame instead of storing it"},
        {".le.rx-truncate", true,
         "counting: the list-element receive DMA stores the next frame 4 bytes short and reports the shorter length"},
        {".le.rx-corrupt", true,
         "counting: the list-element receive DMA inverts the middle byte of the next frame it stores"},
        {".irq.no-software", true,
         "non-zero: the software interrupt (Control Status bit 7, second generation) never reaches the interrupt "
         "source"},
        {".desc.rx-drop", true, "counting: the receive DMA discards the next frame instead of storing it"},
        {".desc.rx-truncate", true,
         "counting: the receive DMA stores the next frame 4 bytes short and reports the shorter length"},
        {".desc.rx-corrupt", true, "counting: the receive DMA stores byte 12 of the next frame with bit 6 stuck at 1"},
        {".desc.rx-past-end", true, "non-zero: the receive DMA writes 8 bytes past the end of every frame it stores"},
        {".hwerr.pci-system", true, "non-zero: the bus interface keeps signalling a system error"},
        {".hwerr.pci-parity", true, "non-zero: the bus interface keeps seeing data parity errors"},
        {".hwerr.ram-read-parity", true, "non-zero: buffer RAM interface 1 keeps reporting read parity errors"},
        {".hwerr.ram-write-parity", true, "non-zero: buffer RAM interface 1 keeps reporting write parity errors"},
        {".hwerr.ram2-read-parity", true,
         "non-zero: buffer RAM interface 2 (second generation) keeps reporting read parity errors"},
        {".hwerr.ram2-write-parity", true,
         "non-zero: buffer RAM interface 2 (second generation) keeps reporting write parity errors"},
        {".hwerr.tx-fifo-a", true, "non-zero: the XMAC transmit MAC FIFO of port A keeps reporting parity errors"},
        {".hwerr.tx-fifo-b", true, "non-zero: the XMAC transmit MAC FIFO of port B keeps reporting parity errors"},
        {".hwerr.rx-queue-1", true, "non-zero: receive queue 1's buffer unit keeps reporting errors"},
        {".hwerr.rx-queue-2", true, "non-zero: receive queue 2's buffer unit keeps reporting errors"},
        {".smi.stuck", true, "non-zero: the GMAC's SMI never finishes a management frame (busy stays set, no read data)"},
        {".phy.stuck", true,
         "non-zero: the XMAC's PHY port never finishes a frame to the external PHY (MMU control bit 11 stays set, "
         "bit 12 never comes)"},
        {".link.down", true, "non-zero: no PHY of the adapter ever gets a link on its line (loopbacks still work)"},
        {".mac.rx-dead", true, "port mask (1 A, 2 B, -1 all): the port's receive MAC FIFO takes no frame"},
        {".mac.rx-drop", true, "counting: the next frame a port receives is lost before the MAC"},
        {".mac.rx-corrupt", true, "counting: the next frame a port receives has its middle byte changed"},
        {".mac.rx-truncate", true, "counting: the next frame a port receives is cut to half its length"},
    };
    return names;
}

bool isFaultName(const std::string& name, const std::vector<std::string>& adapters) {
    for (const FaultName& f : faultNames()) {
        if (!f.perAdapter) {
            if (name == f.name) return true;
            continue;
        }
        for (const std::string& a : adapters)
            if (name == a + f.name) return true;
    }
    return false;
}

void faultTableReset() {
    FaultTable& t = table();
    std::lock_guard<std::mutex> lock(t.mutex);
    t.values.clear();
    g_size.store(0, std::memory_order_release);
    g_version.fetch_add(1, std::memory_order_acq_rel);
    plat::mmioDirectCloseAll();
}

void faultTableSet(const std::string& name, int64_t value) {
    FaultTable& t = table();
    std::lock_guard<std::mutex> lock(t.mutex);
    if (value == 0)
        t.values.erase(name);
    else
        t.values[name] = value;
    g_size.store(t.values.size(), std::memory_order_release);
    g_version.fetch_add(1, std::memory_order_acq_rel);
    plat::mmioDirectCloseAll();
}

int64_t fault(const std::string& name) {
    FaultTable& t = table();
    std::lock_guard<std::mutex> lock(t.mutex);
    auto it = t.values.find(name);
    return it == t.values.end() ? 0 : it->second;
}

bool takeCountedFault(const std::string& name) {
    FaultTable& t = table();
    std::lock_guard<std::mutex> lock(t.mutex);
    auto it = t.values.find(name);
    if (it == t.values.end()) return false;
    if (it->second > 0 && --it->second == 0) t.values.erase(it);
    g_size.store(t.values.size(), std::memory_order_release);
    g_version.fetch_add(1, std::memory_order_acq_rel);
    plat::mmioDirectCloseAll();
    return true;
}

uint64_t faultTableVersion() { return g_version.load(std::memory_order_acquire); }
bool faultTableEmpty() { return g_size.load(std::memory_order_acquire) == 0; }

}  // namespace sim
