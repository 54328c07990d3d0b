// The device installer as the scan and the hand-over use it: the setup classes
// searched, reading a node's properties and finding the node at a PCI
// location.
#pragma once
#include <cstdint>
#include <string>

#include "platform/devinst.h"

// The setup classes searched, in this order: no class, network adapters and
// two further classes that PCI functions of the adapters may be filed under.
extern const char* const kHxDgSetupClasses[4];

// The node's property as text; false when it has none.
bool HxDgGetDeviceProperty(int node, plat::DevProperty property, std::string* out);

// Bus := the first run of decimal digits of the text, device := the second;
// both 0 when the text has no such run.
void HxDgParseLocation(const char* text, uint32_t* bus, uint32_t* device);

// The first node of the four classes (on the "PCI" enumerator) whose location
// names (bus, device), or -1. `presentOnly` leaves out nodes that are not present.
int HxDgFindDeviceNode(uint32_t bus, uint32_t device, bool presentOnly);

// 0 when the device manager lists a present device at (bus, device), else -1.
int HxDgIsDeviceListed(uint32_t bus, uint32_t device);
