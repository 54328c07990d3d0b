// The register map of the XMAC boards (chip 0x0A): descriptor rings, one
// RAM interface to up to 4 MB of buffer RAM (addresses of 19 bits in quad
// words), the configuration mirror at 0x0380.
#pragma once
#include "regmap/blocks.h"

namespace regmap {

inline constexpr uint32_t kXmacRamAddressBits = 0x0007FFFF;

// The LED blink source counter and the MAC and packet arbiters' time-outs.
inline constexpr Row kXmacRows[] = {
    {0x170, 4, 0, 0xFFFFFFFF, Kind::Plain, "Blink Src Count Init"},
    {0x174, 4, 0, 0xFFFFFFFF, Kind::Plain, "Blink Src Count Value"},
    {0x178, 1, 0, 0xFF, Kind::Plain, "Blink Src Count Control"},
    {0x179, 1, 0, 0, Kind::ReadOnly, "Blink Src Count Status"},
    {0x180, 4, 0, kXmacRamAddressBits, Kind::Plain, "RAM address"},
    {0x1B0, 1, 0, 0xFF, Kind::Plain, "MAC arb TO ini r1"},
    {0x1B1, 1, 0, 0xFF, Kind::Plain, "MAC arb TO ini r2"},
    {0x1B2, 1, 0, 0xFF, Kind::Plain, "MAC arb TO ini t1"},
    {0x1B3, 1, 0, 0xFF, Kind::Plain, "MAC arb TO ini t2"},
    {0x1B8, 2, 0, 0xFFFF, Kind::Plain, "MAC arb TO control"},
    {0x1C0, 1, 0, 0xFF, Kind::Plain, "MAC arb RC ini r1"},
    {0x1C1, 1, 0, 0xFF, Kind::Plain, "MAC arb RC ini r2"},
    {0x1C2, 1, 0, 0xFF, Kind::Plain, "MAC arb RC ini t1"},
    {0x1C3, 1, 0, 0xFF, Kind::Plain, "MAC arb RC ini t2"},
    {0x1D0, 2, 0, 0xFFFF, Kind::Plain, "Pack arb TO ini r1"},
    {0x1D4, 2, 0, 0xFFFF, Kind::Plain, "Pack arb TO ini r2"},
    {0x1D8, 2, 0, 0xFFFF, Kind::Plain, "Pack arb TO ini t1"},
    {0x1DC, 2, 0, 0xFFFF, Kind::Plain, "Pack arb TO ini t2"},
    {0x1F0, 2, 0, 0xFFFF, Kind::Plain, "Pack arb control"},
};

inline constexpr Group kXmacGroups[] = {
    {"Control", kRingControlRows, countOf(kRingControlRows), 0x000, 1, 0, ~0u},
    {"Station address", kStationRows, countOf(kStationRows), kStationAddress, 3, 8, ~0u},
    {"Timer", kTimerRows, countOf(kTimerRows), kTimerInit, 1, 0, ~0u},
    {"Transmit arbiter", kTxArbiterRows, countOf(kTxArbiterRows), 0x200, 2, 0x80, ~0u},
    {"Descriptor poll timer", kPollTimerRows, countOf(kPollTimerRows), 0xE00, 1, 0, ~0u},
    {"RAM interface", kRamInterfaceRows, countOf(kRamInterfaceRows), kRamAddress, 1, kRamInterfaceStride, ~0u},
    {"Receive queue", kQueueRows, countOf(kQueueRows), kQueueBlock + kRxQueues, 2, kQueueStride, ~0u},
    {"Transmit queue", kQueueRows, countOf(kQueueRows), kQueueBlock + kTxQueues, 4, kQueueStride, ~0u},
    {"Receive RAM buffer", kRamBufferRows, countOf(kRamBufferRows), kRamBufferBlock + kRxQueues, 2, kQueueStride,
     kXmacRamAddressBits},
    {"Transmit RAM buffer", kRamBufferRows, countOf(kRamBufferRows), kRamBufferBlock + kTxQueues, 4, kQueueStride,
     kXmacRamAddressBits},
};

inline constexpr Map kXmacMap = {"xmac", kXmacRows, countOf(kXmacRows), kXmacGroups, countOf(kXmacGroups), 0x0380, 0x80};

}  // namespace regmap
