// The register map of the XMAC boards (chip 0x0A): descriptor rings, one
// RAM interface to up to 4 MB of buffer RAM (addresses of 19 bits in quad
// words), the configuration mirror at 0x0380.
#pragma once
#include "regmap/blocks.h"

namespace regmap {

inline constexpr uint32_t kXmacRamAddressBits = 0x0007FFFF;

inline constexpr Row kXmacRows[] = {
    {0x180, 4, 0, kXmacRamAddressBits, Kind::Plain, "RAM address"},
};

inline constexpr Group kXmacGroups[] = {
    {"Control", kRingControlRows, countOf(kRingControlRows), 0x000, 1, 0, ~0u},
    {"Station address", kStationRows, countOf(kStationRows), kStationAddress, 3, 8, ~0u},
    {"Timer", kTimerRows, countOf(kTimerRows), kTimerInit, 1, 0, ~0u},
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
