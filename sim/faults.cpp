/*
 * Keeps a process-wide table of injected faults, each a string name mapped to a signed 64-bit
 * value, that simulated hardware can query. A fixed catalogue describes the known names, and a
 * name check builds full names from it by putting an adapter's name in front of the per-adapter
 * suffixes. Every change to the table runs under one mutex and follows one sequence: edit the map,
 * publish the entry count, raise the version, then call plat::mmioDirectCloseAll(). Readers can
 * poll the version and the emptiness test without the lock, and take the lock when they need a
 * fault's value. A counted fault is used up by being asked for, so that query is itself a change
 * to the table.
 */
#include "sim/faults.h"

#include <atomic>
#include <map>
#include <mutex>

#include "platform/mmio.h"

namespace sim {
namespace {

// The map and the lock that guards it live in one object, so they are created together and stay
// alive together. The two atomics stay outside because they are read without the lock.
struct FaultTable {
    // Not recursive: code that runs while it is held must not call back into fault(),
    // takeCountedFault(), faultTableSet() or faultTableReset(), or the thread would block on
    // itself.
    std::mutex mutex;
    // Holds no zero values: setting 0 erases the entry, and a counter that reaches 0 is erased
    // too. The map's size is therefore the number of faults that are set, which is what g_size
    // publishes.
    std::map<std::string, int64_t> values;
};

// Counted up under the table's mutex, read without it: the models compare it
// at every register access. Constant-initialised, so no guard is read.
std::atomic<uint64_t> g_version{0};
// A copy of values.size() that lets faultTableEmpty() answer without the mutex. Each function that
// can change the number of entries must store it again before it releases the lock, or the
// emptiness test would disagree with the map.
std::atomic<size_t> g_size{0};  // the table's entries, kept under its lock

// Creates the table on first use. Initialisation of a function-local static is thread-safe, so
// threads that race here still get the same table and the same mutex.
FaultTable& table() {
    // Only the pointer is static and the object is never deleted, so no destructor runs for the
    // mutex or the map at exit. A plain static FaultTable would be destroyed in the middle of
    // shutdown, while late callers might still lock it.
    static FaultTable* t = new FaultTable;  // used from other libraries' destructors too
    return *t;
}

}  // namespace

// Every fault the machine knows. A value of 0 always means "not set".
const std::vector<FaultName>& faultNames() {
    // Each entry gives the name, whether it is per adapter, and a text on how its value is read.
    // Per-adapter names begin with a dot because isFaultName() joins adapter and suffix without
    // adding a separator; a new one without the dot would run into the adapter's name. Values
    // described as counting, or as hitting the next N requests, fit takeCountedFault(), which
    // lowers them; flags, masks and sizes need fault(), which leaves the value as it is.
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
        {".regs.stuck-bit", true,
         "non-zero: bit 4 of the interrupt mask (0x000C) reads 0 whatever is written"},
        {".regs.coupled-bits", true,
         "non-zero: bits 8 and 9 of the interrupt mask (0x000C) are coupled: bit 9 takes the value written to bit 8"},
        {".regs.ro-latch", true,
         "non-zero: bit 0 of the interrupt source (0x0008) latches the value written to it"},
        {".regs.reset-value", true,
         "non-zero: second generation: the copy of the hardware-error source (0x0024) holds 0x00000100 from reset"},
        {".cfg.stuck-bit", true, "non-zero: bit 3 of configuration register 0x0C (cache line size) ignores writes"},
        {".station.wrong", true,
         "non-zero: descriptor-ring chips: byte 0 of station address 2 (0x0108) reads with bit 2 inverted"},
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
        {".mac.stuck-bit", true,
         "mask: these bits of port A's XMAC \"Packet Offset\" / GMAC \"Transmit Flow Control\" stay 0 whatever "
         "is written"},
        {".phy.stuck-bit", true, "mask: these bits of port A's PHY register 7 (\"Next Page\") stay 0 whatever is written"},
        {".phy.wrong-id", true, "N: every PHY of the adapter answers N in its identifier register 2 (a PHY of another kind)"},
        {".eprom.phy-code", true,
         "N (1-15): \"EPROM Byte 1\" gives N as the PHY code, a kind of PHY no board has (GMAC chips 0xB0-0xB2 "
         "take it as the port's PHY type)"},
        {".link.no-pause-resolved", true,
         "non-zero: the PHYs never resolve pause, whatever both ends advertise (no pause frame is sent or obeyed)"},
        {".link.no-pause-frames", true, "non-zero: the MACs never send a pause frame, however full their receive queue"},
        {".link.pause-always", true,
         "non-zero: the MACs send pause frames as their receive queue fills whatever the negotiation resolved"},
        {".link.ms-no-fault", true,
         "non-zero: the 1000BASE-T PHYs miss a master/slave configuration fault: two equal manual roles link"},
        {".link.ms-role-swapped", true, "non-zero: the 1000BASE-T PHYs show the role they did not take"},
        {".link.rf-not-mirrored", true,
         "non-zero: the PHYs do not show the remote-fault code their partner advertises"},
        {".link.duplex-wrong", true, "non-zero: the PHYs show the duplex mode they did not resolve"},
        {".link.flap", true,
         "counting: a port's cable goes dark for 0.5 s with the next frame the port sends (the frame is lost), "
         "then the link trains again"},
        {".rep.drop", true, "counting: the repeater far end of a port drops the next frame it would send back"},
        {".rep.reorder", true,
         "counting: the repeater far end holds the next frame back and sends it after the one that follows"},
        {".rep.corrupt", true,
         "counting: the repeater far end changes byte 14 of the next frame and sends it with a fitting FCS"},
        {".rep.crc", true, "counting: byte 14 of the next frame the repeater far end sends back is changed on the line (bad FCS)"},
        {".rep.pause", true, "counting: the repeater far end sends a pause frame after the next frame"},
        {".rep.short", true, "counting: the repeater far end sends a 32-byte fragment (a short event) after the next frame"},
        {".rep.flap", true,
         "counting: the repeater far end's line goes dark for 0.5 s with the next frame, then comes back"},
        {".rep.false-carrier", true,
         "counting: the repeater far end puts a carrier that starts no frame on the line after the next frame"},
        {".desc.dev0-ignored", true,
         "non-zero: the receive DMA ignores DEV_0 (descriptor bit 26) and stores the fragment's data"},
        {".mac.crc-always", true, "non-zero: the MAC appends its FCS to every frame, also when told not to"},
        {".mac.timestamp-stuck", true, "non-zero: the receive time stamps do not advance"},
        {".pci.parity-missed", true,
         "non-zero: the bus misses the parity errors the adapter forces: no status bit, no hardware-error bit"},
        {".wol.no-pme", true, "non-zero: a wake-up (magic packet, pattern, link change) never sets PME status"},
        {".wol.pattern-miss", true, "non-zero: no wake-up pattern ever matches a frame"},
        {".asf.drop", true,
         "counting: the ASF receive queue loses the next frame its unit diverts (it reaches no queue)"},
        {".asf.no-divert", true, "non-zero: the ASF unit diverts no frame: every frame goes to the normal queue"},
        {".asf.stays-on", true,
         "non-zero: the ASF unit cannot be switched off: it diverts matching frames whatever Control Status says"},
        {".asf.tx-busy", true,
         "non-zero: the ASF transmit queue's packet counter stays non-zero after the frame has left"},
        {".asf.tx-level", true, "non-zero: the ASF transmit queue's level keeps one quad word of every frame it sends"},
        {".wol.no-link-wake", true, "non-zero: the link-change unit never sees the link go down or come up"},
        {".pm.keeps-setup", true,
         "non-zero: a chip that resets its configuration over D3hot -> D0 keeps it (command, base addresses, cache "
         "line size, latency)"},
        {".pm.loses-setup", true,
         "non-zero: a chip that keeps its configuration over D3hot -> D0 (0xB3 after revision 0, 0xB6 after "
         "revision 1) resets it"},
        {".dma.frag-lost", true,
         "counting: the transmit DMA (descriptors and list elements) loses the second buffer of the next frame "
         "it gathers from more than one"},
        {".csum.tx-wrong", true, "counting: the transmit checksum unit writes the next sum with its lowest bit wrong"},
        {".csum.rx-off-by-one", true, "counting: the receive checksum unit reports the next frame's first sum one too high"},
        {".le.csum-tx-wrong", true,
         "counting: list elements: the transmit checksum unit writes the next sum with its lowest bit wrong"},
        {".le.csum-rx-off-by-one", true, "counting: list elements: the next frame's first receive sum is one too high"},
        {".le.vlan-lost", true, "counting: list elements: the next packet marked for a VLAN tag leaves without it"},
        {".lso.seq-wrong", true, "counting: the large-send engine gives the next segment a sequence number one too high"},
        {".lso.no-mss-snoop", true,
         "counting: the transmit unit sends the next SYN with a maximum segment size option as it is"},
        {".lso.mss-sum-stale", true,
         "counting: the transmit unit rewrites the next SYN's maximum segment size but leaves its TCP checksum"},
        {".mac.hash-passes", true, "non-zero: the MAC's multicast hash filter passes every multicast frame"},
        {".mac.flush-keeps", true,
         "non-zero: the receive FIFO's flush (second generation) keeps the short frames of the flushed kinds"},
        {".mac.no-truncate", true, "non-zero: the receive FIFO's truncation (second generation) cuts no frame"},
        {".rss.key-order", true,
         "non-zero: the RSS hash unit takes the bytes of its key registers in the wrong order (least significant "
         "first)"},
        {".txarb.no-force-sync", true,
         "non-zero: the synchronous transmit arbiter ignores force sync: waiting frames leave in the order the "
         "queues took them"},
        {".dma.slow", true,
         "N > 1: the adapter's DMA engines move data N times slower than the bus allows (every bus-master "
         "transfer takes N times its bus time)"},
        {".ram.stuck-bit", true,
         "N = 1..64: data bit N - 1 of buffer RAM quad word 0 is stuck at 0 (on every RAM interface)"},
        {".ram.coupled", true,
         "N > 0: buffer RAM quad words N and N - 1 are coupled: a write to quad word N stores its value in both "
         "(on every RAM interface)"},
    };
    // A reference to the one static list, built on the first call, so callers can go through it
    // repeatedly without copying the strings.
    return names;
}

// Accepts a name only on an exact, case-sensitive match. With adapters "nic0" and "nic1",
// "nic1.link.down" is accepted through the suffix ".link.down", while "nic2.link.down" is refused.
// If the adapter list is empty, only the machine-wide names can match. It reads the catalogue and
// not the table, so it needs no lock and says nothing about whether a fault is set.
bool isFaultName(const std::string& name, const std::vector<std::string>& adapters) {
    for (const FaultName& f : faultNames()) {
        // A machine-wide name is compared as it stands and then skipped for the adapter loop, so
        // "nic0" put in front of such a name does not make it valid.
        if (!f.perAdapter) {
            if (name == f.name) return true;
            continue;
        }
        // The full name is built for each adapter and compared whole, so an adapter name may
        // itself contain dots: nothing has to decide where the adapter ends and the suffix begins.
        for (const std::string& a : adapters)
            if (name == a + f.name) return true;
    }
    return false;
}

// Clears all faults in one step under the lock, so no reader sees a half-emptied table through
// fault().
void faultTableReset() {
    FaultTable& t = table();
    std::lock_guard<std::mutex> lock(t.mutex);
    t.values.clear();
    g_size.store(0, std::memory_order_release);
    // The version moves on and is not set back to 0. A reader that remembered 5 sees 6 after a
    // reset and knows its earlier answers are stale; going back to an old number could look like
    // no change at all.
    g_version.fetch_add(1, std::memory_order_acq_rel);
    // Called with the mutex still held, so one change and its call are complete before the next
    // change can begin. Whatever runs inside this call must stay clear of the functions here that
    // take the lock.
    plat::mmioDirectCloseAll();
}

// Sets, replaces or removes one fault. The name is stored as given and is not compared with the
// catalogue, so a caller that wants unknown names refused has to ask isFaultName() first. Setting
// a value that is already there still raises the version.
void faultTableSet(const std::string& name, int64_t value) {
    FaultTable& t = table();
    std::lock_guard<std::mutex> lock(t.mutex);
    // Storing 0 would leave an entry that fault() reports as not set while faultTableEmpty() says
    // the table is in use. Erasing keeps both answers in step, and erasing a name that is absent
    // does nothing.
    if (value == 0)
        t.values.erase(name);
    else
        t.values[name] = value;
    // The count is stored before the version is raised. A reader that sees the new version through
    // its acquire load therefore also sees this count or a later one, and cannot pair a new
    // version with an older count.
    g_size.store(t.values.size(), std::memory_order_release);
    // A reader may notice the new version while the lock is still held here. If it then calls
    // fault(), it waits for the mutex and gets the changed value, so it cannot keep an old value
    // under the new version.
    g_version.fetch_add(1, std::memory_order_acq_rel);
    plat::mmioDirectCloseAll();
}

// Returns the value without using it up, so repeated calls give the same answer until the table
// changes. It takes the mutex each time, which is why frequent callers can compare
// faultTableVersion() first and ask again only when it has moved.
int64_t fault(const std::string& name) {
    FaultTable& t = table();
    std::lock_guard<std::mutex> lock(t.mutex);
    // find() is used because operator[] would insert a zero entry for each name asked about, which
    // would break the rule that zeros are not stored and leave g_size behind the map.
    auto it = t.values.find(name);
    // Since zeros are not stored, a result of 0 can only mean that the fault is not set.
    return it == t.values.end() ? 0 : it->second;
}

// Tells whether the fault strikes this time and uses up one strike in the same locked step, so two
// threads cannot both take the last one. A value of 2 gives true, true, then false: the first call
// leaves 1 and the second erases the entry. A negative value such as -1 gives true on each call
// and stays as it is.
bool takeCountedFault(const std::string& name) {
    FaultTable& t = table();
    std::lock_guard<std::mutex> lock(t.mutex);
    auto it = t.values.find(name);
    // Nothing has changed on this path, so the version stays put. Asking about a fault that is not
    // set does not make readers refresh what they remember.
    if (it == t.values.end()) return false;
    // The test for a positive value comes first and short-circuits, so a negative value is never
    // lowered. After the erase the iterator is invalid and must not be used further down.
    if (it->second > 0 && --it->second == 0) t.values.erase(it);
    g_size.store(t.values.size(), std::memory_order_release);
    // Raised even when a negative value was left unchanged, so each strike counts as a change for
    // whoever compares versions.
    g_version.fetch_add(1, std::memory_order_acq_rel);
    plat::mmioDirectCloseAll();
    return true;
}

// Meant for comparing with a remembered number: a different one means the table may have changed
// since. The number counts changes and not faults, so it keeps growing while the table is empty.
uint64_t faultTableVersion() { return g_version.load(std::memory_order_acquire); }
// A quick test that takes no lock. The answer can be out of date as soon as it is returned,
// because another thread may set a fault right after the load; remember the version as well if a
// later change matters.
bool faultTableEmpty() { return g_size.load(std::memory_order_acquire) == 0; }

}  // namespace sim
