// The special tests of the adapter's PCI and buffer-unit behaviour: PCI
// parity (701), the buffer unit's DEV_0 mode (702), frames without CRC
// (703), receive time stamps (704), the power-management capability
// (705/706) and the chain of all of them (707).
#pragma once
#include <stdint.h>

struct HxDgAdapterContext;

int HxDgPciParityTest(HxDgAdapterContext* ctx);
int HxDgBmuDev0Test(HxDgAdapterContext* ctx);
int HxDgDisableCrcTest(HxDgAdapterContext* ctx);
int HxDgTimestampTest(HxDgAdapterContext* ctx);
int HxDgPmCapTest(HxDgAdapterContext* ctx);
int HxDgSpecialTests(HxDgAdapterContext* ctx);

// Prints "Encountered error number %d.\n" with AdvancedPrint; returns error.
int HxDgSpclReport(HxDgAdapterContext* ctx, int error);
// The descriptor-ring tests (701-704) need descriptor rings: on a
// list-element adapter they print why they skip and answer true.
bool HxDgSpclSkipsListElements(HxDgAdapterContext* ctx);
