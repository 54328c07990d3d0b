// The process-wide list of PCI functions from the last bus scan.
#pragma once
#include <cstdint>

#include "hwaccess/hwaccess.h"
#include "hwaccess/hxdgioctl.h"

// Rebuilds the list from the driver's reply (`bytes` a multiple of 268);
// *count := the number of records. Returns 0.
uint32_t HxDgDecodePCIScan(const HxDgPCIScanRecord* records, uint32_t bytes, uint32_t* count);
void HxDgClearScanList();
uint32_t HxDgScanCount();
