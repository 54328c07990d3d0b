// The selected adapter's network driver and its diagnostics state
// (DIAG_STATE): 0 idle (the driver owns the adapter), 1 run (locked for the
// engine), 2 attached (the driver keeps the device but runs no traffic).
// Every request carries 16 bytes: the state in byte 0, bytes 1-15 sent back as
// they were last read.
#pragma once
#include <stdint.h>

#include "oidaccess/oidaccess.h"

enum : uint8_t {
    HXDG_DIAG_IDLE = 0,
    HXDG_DIAG_RUN = 1,
    HXDG_DIAG_ATTACHED = 2,
};

// The network driver of the adapter at (bus, device), found among the
// adapters oidaccess lists; null when there is none or it cannot be opened.
HxOidAccessDevice* HxDgOpenNetDriver(uint32_t bus, uint32_t device);
// Null is ignored.
void HxDgCloseNetDriver(HxOidAccessDevice* device);

// The selected adapter's network driver for one call, closed on every way
// out; `dev` is null when there is none.
struct HxDgSelectedNetDriver {
    HxOidAccessDevice* dev;
    HxDgSelectedNetDriver();
    ~HxDgSelectedNetDriver() { HxDgCloseNetDriver(dev); }
    HxDgSelectedNetDriver(const HxDgSelectedNetDriver&) = delete;
    HxDgSelectedNetDriver& operator=(const HxDgSelectedNetDriver&) = delete;
    // True when the driver answered `oid` into the `len` bytes of `buf`.
    bool get(uint32_t oid, void* buf, uint32_t len) const;
};

// True and the state byte, or false when the driver does not answer.
bool HxDgDiagRead(HxOidAccessDevice* device, uint8_t* state);
// True when the driver took the new state.
bool HxDgDiagWrite(HxOidAccessDevice* device, uint8_t state);
