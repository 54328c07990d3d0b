// The VPD of selected adapters on a small simulated machine, whose EEPROMs
// a test may replace with contents of its own (as a board would come with
// them) before the machine boots again.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/frame/hxdgctx.h"

namespace vpdtest {

// Bus 0: GMAC 0xB0 board "g1" at 0:2 (256-byte image; read-only PN, EC, MN,
// V9; read-write V1, YA); chip 0xB6 PCI Express board "e1" at 0:3; XMAC board
// "x1" at 0:4 with a 512-byte EEPROM and image; chip 0xB6 board "n1" at 0:5
// whose subsystem id is its device id with a 2 KB EEPROM (a board whose
// name is not read at identification).
extern const char* const kMachine;

struct Board {
    const char* adapter;
    uint32_t device;
    uint32_t imageLength;
};
extern const Board kG1, kE1, kX1, kN1;

// The image's checksum byte made again, with RV where the board has it.
void reseal(std::vector<uint8_t>& eeprom, uint32_t rvData);
// Where the first RV of an image in the format has its data (0: none).
uint32_t rvDataOf(const std::vector<uint8_t>& eeprom, uint32_t half);

// Boots the machine (kMachine or another description) and starts the engine.
// The driver session of the access library lives as long as the process, so
// the machine boots again only before the engine first starts; a restart of
// the machine with the engine is a new process (enginetest::runAlone).
class Vpd : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    void boot(const std::string& machine = kMachine);
    void start(const std::string& machine = kMachine);
    void stop();
    // Before the engine starts: the adapter's EEPROM replaced by `eeprom` (its
    // full size), as a board would come with it; the machine boots with it
    // and the engine starts.
    void plant(const Board& b, const std::vector<uint8_t>& eeprom);
    // Lists the cards and selects the board's: false when that failed.
    bool select(const Board& b);
    void deselect();

    HxDgAdapterContext* ctx = g_HxDgCtx;
    std::string machine_;
    bool started_ = false;
    HxDgCardInfo* selected_ = nullptr;
};

}  // namespace vpdtest
