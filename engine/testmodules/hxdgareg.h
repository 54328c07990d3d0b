// Module hxdgareg: test 1, the check of the controller's own registers. On
// descriptor-ring chips it walks the ASIC list (configuration space and the
// register window) through CheckReg, then checks the station addresses; on
// list-element chips it runs the reset-value and access check (hxdgrgt2.h).
#pragma once
#include <stddef.h>

#include "engine/frame/hxdgcheckreg.h"

struct HxDgAdapterContext;

// The ASIC list: 184 rows and the null row, in the order walked, and the
// definitions of the registers it names.
const HxDgRegCheckRow* HxDgAsicCheckList();
const HxDgRegDef* HxDgAsicRegDefs(size_t* count);

// 0 passed, else an error number (100, 101, 102, 700-702, 1).
int HxDgAsicRegCheck(HxDgAdapterContext* ctx);

// The station addresses in the window are consistent: 0 or 102.
int HxDgMacAddrCheck(HxDgAdapterContext* ctx);
