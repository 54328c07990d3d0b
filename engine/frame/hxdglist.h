// The adapter listing's pieces: matching scan entries against the caller's
// id list, the network driver's view of the adapter and its VPD name.
#pragma once
#include <stdint.h>

#include "engine/probeengine.h"
#include "hwaccess/hwaccess.h"

// 1 when a row of `ids` (up to the first with VendorId 0) has the entry's
// vendor and its device, or device 0 (any).
int HxDgMatchCardId(const HxDgPCIScanEntry* entry, const HxDgPciIdPair* ids);

// 1 when the adapter's network driver answers a diagnostics state other than
// idle (another program has the adapter for diagnostics).
int HxDgIsAdapterInDiag(uint32_t bus, uint32_t device);

// The identifier string of the function's VPD, read through its VPD
// capability (address word 0x52, data dword 0x54), into buf (size bytes,
// NUL-terminated; never more). 0, or -1 with an empty name.
int HxDgReadVpdName(uint32_t bus, uint32_t device, char* buf, int size);
