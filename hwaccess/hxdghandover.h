// Taking an adapter from its network driver for diagnostics and giving it
// back, keeping the adapter's PCI header intact around the change.
#pragma once
#include <cstdint>

// restore 0 hands the adapter to the diagnostics, 1 gives it back. 0 done (or
// nothing to do), -1 when the device manager has no node at that location.
int32_t HxDgExchangeDriver(uint32_t bus, uint32_t device, uint32_t restore);
