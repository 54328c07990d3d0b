// The adapters' sensors on a small simulated machine: one board of each
// sensor layout (XMAC fibre, XMAC copper with one and two ports, GMAC with
// and without auxiliary power, the list-element chips on PCI-X and PCI
// Express, and a 0xB6 board, which has no sensor set-up), every one with the
// readings its LM80 converts.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "engine/frame/hxdgctx.h"

namespace sensortest {

extern const char* const kMachine;

// A test name made of a case's description (its `what`).
std::string caseName(const char* what);
template <typename Case>
std::string caseName(const ::testing::TestParamInfo<Case>& info) {
    return caseName(info.param.what);
}

// Boots kMachine, starts the engine; selects adapters by PCI device (bus 0).
class Sensors : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Selects the adapter at 0:device (the sensor set-up runs with it).
    void select(uint32_t device);
    // Selects it and takes one engine lock level: the engine holds the
    // adapter, so the sensor exports read the LM80 themselves.
    void hold(uint32_t device);

    HxDgAdapterContext* ctx = g_HxDgCtx;
    HxDgCardInfo* selected = nullptr;
    bool locked = false;
};

}  // namespace sensortest
