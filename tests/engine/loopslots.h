// The loopback slots of the test table and the cabling each is made for: a
// wrap plug on every port, the two ports of a board cabled to each other, or
// a repeater station on every port.
#pragma once

namespace loopslots {

enum class Cabling { Wrap, Repeater, PortToPort, None };

struct Slot {
    int number;
    Cabling cabling;
};

inline constexpr Slot kSlots[] = {
    {101, Cabling::Wrap},      {102, Cabling::Wrap},      {103, Cabling::Wrap},      {301, Cabling::Wrap},
    {302, Cabling::Wrap},      {1601, Cabling::Wrap},     {1602, Cabling::Wrap},     {1603, Cabling::Wrap},
    {1701, Cabling::Wrap},     {1702, Cabling::Wrap},     {1703, Cabling::Wrap},     {1801, Cabling::PortToPort},
    {2101, Cabling::Repeater}, {2102, Cabling::Repeater}, {2103, Cabling::Repeater}, {2201, Cabling::Repeater},
    {2202, Cabling::Repeater}, {2203, Cabling::Repeater},
};

}  // namespace loopslots
