// A small machine with list-element adapters for the engine's list-element
// tests: a two-port 0xB3 ("b3", 0:2, port A on a wrap plug, port B to port A
// of "e1") and a PCI Express 0xB6 ("e1", 0:3). The fixture starts the engine
// and selects an adapter the way the program does.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "engine/frame/hxdgctx.h"
#include "lifetest.h"

namespace letest {

extern const char* const kMachine;

class LeMachine : public lifetest::EngineMachine {
protected:
    void SetUp() override;
    // Selects the adapter at 0:device and runs the I/O initialisation.
    void select(uint32_t device);
};

constexpr uint32_t kB3 = 2, kE1 = 3;

}  // namespace letest
