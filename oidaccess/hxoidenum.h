// Listing the network adapters whose driver speaks the private OID
// interface (library-internal).
#pragma once
#include <cstdint>
#include <string>

#include "oidaccess/oidaccess.h"
#include "platform/devinst.h"

// Reads a device property as text; false when the node has none.
bool HxOidAccessGetDeviceProperty(int node, plat::DevProperty prop, std::string* out);
// bus := the first run of decimal digits of `text`, device := the second;
// each 0 when absent.
void HxOidAccessParseLocation(const char* text, uint32_t* bus, uint32_t* device);
int32_t HxOidAccessEnumAdapters(HxOidAccessAdapter* list, int32_t max);
