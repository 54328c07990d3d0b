// The network driver's full statistics record (22016 bytes, the layout of
// oidaccess/hxoidtable.h), as the driver fills it when it starts: what it
// knows of its adapter from the description and the VPD, counters zero.
//
// The driver's own codes in the per-port settings:
//   PMD            'S' (1000Base-SX) on fibre ports, 'T' (1000Base-T) on copper
//   CONNECTOR      'C' (duplex SC) on fibre ports, 'J' (UTP) on copper
//   LINK_STATUS    4 link up, 1 link down
//   LINK_MODE_STATUS 3 auto-negotiated full duplex (link up), 0 link down
//   SPEED_STATUS   4 1000 Mbit/s (link up), 0 link down
// A port has link when something is plugged in (wrap plug, cable to another
// port, repeater). BUS_TYPE 1 PCI, 2 PCI-X, 4 PCI Express; BUS_SPEED the
// clock in MHz (0 on PCI Express); BUS_WIDTH bits, or lanes on PCI Express.
// SENSOR_STATUS 0 within the warning limits, 1 beyond a warning limit, 2
// beyond an error limit. DEVICE_TYPE is the PCI device id.
#pragma once
#include <cstdint>
#include <vector>

#include "sim/description.h"

namespace sim {

constexpr uint8_t kLinkUp = 4;
constexpr uint8_t kLinkDown = 1;

std::vector<uint8_t> buildFullRecord(const AdapterDesc& a, const std::vector<uint8_t>& vpdImage);

}  // namespace sim
