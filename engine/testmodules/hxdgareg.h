// Module hxdgareg: test 1, the check of the controller's own registers. On
// descriptor-ring chips it walks the ASIC list (configuration space and the
// register window) through CheckReg, then checks the station addresses; on
// list-element chips it runs the reset-value and access check (hxdgrgt2.h).
#pragma once

struct HxDgAdapterContext;

// 0 passed, else an error number (100, 101, 102, 700-702, 1).
int HxDgAsicRegCheck(HxDgAdapterContext* ctx);

// The station addresses in the window are consistent: 0 or 102.
int HxDgMacAddrCheck(HxDgAdapterContext* ctx);
