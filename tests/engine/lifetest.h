// The adapter life cycle on a small simulated machine: start-up, listing,
// selection, the engine lock and shutdown through the engine's exports, with
// the network drivers and the cross-process claims of the machine watching.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "engine/frame/hxdgctx.h"

namespace lifetest {

// Bus 0: host bridge 0:0; GMAC 0xB0 copper adapter "g1" at 0:2 (slot 2, VPD
// name "Gigabit Test Adapter"); PCI Express 0xB6 adapter "e1" at 0:3 (slot 3,
// 64-bit register BAR); "h1" at 0:5, which the device installer does not
// list; 0xB1 adapter "s1" at 0:6 whose network driver does not know the
// diagnostics state; another maker's communication device at 0:8.
extern const char* const kMachine;

void boot(const std::string& json = kMachine);

// The adapter's network driver state (DIAG_STATE byte 0), and a way to move
// it as the driver itself or another program would.
uint8_t driverState(const std::string& adapter);
void setDriverState(const std::string& adapter, uint8_t state);

// Configuration space of the machine's function 0:device.0, as the machine
// itself holds it (a failed access is a test failure).
uint32_t cfgRead(uint32_t device, uint32_t offset, unsigned width);
void cfgWrite(uint32_t device, uint32_t offset, unsigned width, uint32_t value);

// Whether any session of the machine holds a claim on (bus, device), asked
// through a session of its own.
bool claimed(uint32_t bus, uint32_t device);

// Selects the adapter at 0:device from a fresh listing of our vendor's ids,
// the way the program does (a fatal test failure when there is none or the
// selection fails). The selected card record, when wanted, lands in *card.
void selectCard(uint32_t device, HxDgCardInfo** card = nullptr);

// A machine of the test's own with the engine started on it; at the end the
// engine is shut down, with no cancel request and no fault left behind.
class EngineMachine : public ::testing::Test {
protected:
    void TearDown() override;
    // Boots `json` and starts the engine.
    void start(const std::string& json);

    HxDgAdapterContext* ctx = g_HxDgCtx;
    bool started = false;
};

// Boots kMachine and starts the engine; shuts it down at the end.
class Life : public EngineMachine {
protected:
    void SetUp() override;
    // The card record of (bus, device) in a fresh listing of our vendor's ids.
    HxDgCardInfo* card(uint32_t bus, uint32_t device);
};

}  // namespace lifetest
