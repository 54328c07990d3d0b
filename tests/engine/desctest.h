// A small machine with descriptor-ring adapters for the engine's descriptor
// and loopback tests: a two-port XMAC board "x2" (0:2, internal PHYs), a
// one-port GMAC 0xB0 "g0" (0:3, copper) and a two-port GMAC 0xB2 "b2" (0:4,
// fibre). Every port has the same cabling: a wrap plug, a repeater station,
// (two-port boards) a cable between its two ports, or nothing. The fixture starts the
// engine and selects an adapter the way the program does.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "engine/frame/hxdgctx.h"
#include "lifetest.h"
#include "loopslots.h"

namespace desctest {

using loopslots::Cabling;

std::string machine(Cabling cabling);

constexpr uint32_t kX2 = 2, kG0 = 3, kB2 = 4;
const char* adapterName(uint32_t device);

class DescMachine : public lifetest::EngineMachine {
protected:
    // Boots the machine with this cabling, starts the engine and selects the
    // adapter at 0:device (Print collected in enginetest::g_printed).
    void boot(Cabling cabling, uint32_t device);

    HxDgCallbacks callbacks{};
};

}  // namespace desctest
