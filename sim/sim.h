// The simulated machine: what tests (and later the adapter models) may ask
// of it. The machine is read from a JSON description (schema in
// sim/README.md) when the first platform entry needs it, or replaced by a
// test with bootFromText / bootFromFile.
#pragma once
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace sim {

struct MachineDesc;

// A description that cannot be used: names the file, the place in it (a JSON
// pointer such as "/adapters/2/ports/0/phy", or "line:column" for a syntax
// error) and what was expected there.
class DescriptionError : public std::runtime_error {
public:
    DescriptionError(const std::string& file, const std::string& place, const std::string& expected);
    const std::string& file() const { return file_; }
    const std::string& place() const { return place_; }
    const std::string& expected() const { return expected_; }

private:
    std::string file_, place_, expected_;
};

// A state directory that cannot be trusted with the machine's non-volatile
// contents (someone else could write into it): names it and why.
class StateDirError : public std::runtime_error {
public:
    StateDirError(const std::string& dir, const std::string& problem);
    const std::string& dir() const { return dir_; }

private:
    std::string dir_;
};

// Replace the machine (clears the platform's tables and fills them anew).
// `stateDir` holds the non-volatile contents; empty means NICPROBE_STATE_DIR,
// else "state" in the current directory (made when missing). Throws
// DescriptionError when the description is bad and StateDirError when the
// state directory is refused; either leaves the old machine in place.
void bootFromText(const std::string& json, const std::string& stateDir);
// The state directory is NICPROBE_STATE_DIR, else "state" beside the file.
void bootFromFile(const std::string& path);

// The description of the running machine (boots the default one if needed).
const MachineDesc& description();
std::string stateDir();

// ---- Faults (names in sim/faults.cpp and sim/README.md) ---------------------
// Unknown names throw std::invalid_argument.
void setFault(const std::string& name, int64_t value);
void clearFault(const std::string& name);
void clearFaults();
// 0 when the fault is not set.
int64_t faultValue(const std::string& name);

// ---- DMA: simulated physical memory (the arena) -----------------------------
// False, and nothing copied, when [phys, phys + len) is not wholly inside the
// arena.
bool dmaRead(uint32_t phys, void* dst, uint32_t len);
bool dmaWrite(uint32_t phys, const void* src, uint32_t len);

// ---- Configuration cycles ---------------------------------------------------
// One access of 1-4 bytes as the bus would make it (the registers' behaviours
// apply). False for a function that does not exist or a range outside its
// space.
bool configRead(uint32_t bus, uint32_t device, uint32_t function, uint32_t offset, void* dst, uint32_t len);
bool configWrite(uint32_t bus, uint32_t device, uint32_t function, uint32_t offset, const void* src, uint32_t len);
// The device's side of a register: sets bits as the hardware does when it
// records an event (error status, PME status), whatever software may write.
bool configRaise(uint32_t bus, uint32_t device, uint32_t function, uint32_t offset, unsigned width, uint32_t bits);
// The bytes as they stand, without any side effect (for tests).
std::vector<uint8_t> configSnapshot(uint32_t bus, uint32_t device, uint32_t function);

// ---- Read access for tests --------------------------------------------------
// The adapter's VPD EEPROM contents.
std::vector<uint8_t> vpdContents(const std::string& adapter);
// DIAG_STATE byte 0 of the adapter's network driver.
uint8_t netDriverState(const std::string& adapter);
// The device node of the adapter (-1 when the device installer does not list
// it) and whether it is enabled.
int nodeOfAdapter(const std::string& adapter);
bool nodeEnabled(const std::string& adapter);

// The adapter's LEDs as a user looking at the board sees them: what the
// registers drive, unless the fault "<adapter>.led.stuck" keeps a lamp dark.
// XMAC boards with the internal PHY only (the GMAC boards' LEDs and the
// external PHY's transmit LED sit on a PHY, which is not modelled): other
// adapters throw std::invalid_argument.
enum class Lamp { Off, On, Blinking };
struct PortLeds {
    Lamp link = Lamp::Off, receive = Lamp::Off, transmit = Lamp::Off;
};
struct AdapterLeds {
    Lamp status = Lamp::Off;
    unsigned ports = 0;
    PortLeds port[2];
};
AdapterLeds adapterLeds(const std::string& adapter);

// ---- A far end a test attaches to a port, in place of its cable -------------
// The peer negotiates with the port's PHY as a station on the line would:
// `abilities` (bit 0 10 half, 1 10 full, 2 100 half, 3 100 full, 4 1000 half,
// 5 1000 full) are advertised with auto-negotiation, or the one forced mode
// without it; the line's medium is the port's.
struct LinkPeer {
    bool autoneg = true;
    uint8_t abilities = 0x3F;
    bool pause = true, asymPause = true;
    bool master = false;  // 1000BASE-T: takes the master role by hand
    bool present = true;  // false: the station is switched off (no signal)
};
// Replaces the port's cable by the peer; `onFrame` gets each frame the port
// sends on the line (FCS included), on the thread that made the adapter send
// and with the adapter's lock held: it must not reach that adapter's
// registers (peerSend is fine).
void attachPeer(const std::string& adapter, unsigned port, const LinkPeer& peer,
                std::function<void(const std::vector<uint8_t>&)> onFrame);
void detachPeer(const std::string& adapter, unsigned port);
// The peer sends a frame (FCS included); the port receives it at the
// adapter's next register access.
void peerSend(const std::string& adapter, unsigned port, std::vector<uint8_t> frame);

// ---- The traffic generator/checker of a "generator" cable -------------------
// A run: `frames` numbered frames of `length` bytes (without the FCS, at
// least 60), one every `intervalUs` of the port's clock while its link is
// up. Frame n goes to the group address FF-00-00-00-00-00 when n mod 3 is 1,
// to the broadcast address when it is 2, and to a unicast address of no
// station (02-99-00-00-00-01) when it is 0; a repeater station answers the
// first kind to the generator, the second as broadcast, and drops the third.
struct GeneratorRun {
    uint32_t frames = 100;
    uint32_t intervalUs = 1000;
    uint32_t length = 128;
};
// What came back since the run started. `lost`: frames the station must
// answer that did not come back although a later one did; `outOfOrder`:
// frames that came back after a later one; `corrupted`: contents that do not
// match any frame sent (a good FCS); `badFcs`: frames whose FCS does not fit;
// `strays`: frames that had to be dropped and came back; `wrongAddress`: a
// destination or source that is not what the station must give.
struct GeneratorReport {
    uint32_t sent = 0, returned = 0, lost = 0, outOfOrder = 0, duplicates = 0, corrupted = 0, badFcs = 0,
             strays = 0, wrongAddress = 0;
};
// Starts a run at the generator on the adapter's port (its cable must be
// "generator"), ending the one before; the report starts empty.
void generatorStart(const std::string& adapter, unsigned port, const GeneratorRun& run);
GeneratorReport generatorReport(const std::string& adapter, unsigned port);

}  // namespace sim
