// The per-port link error monitor of the station tests. On ports with the
// Broadcom PHY (XMAC copper boards) it adds up the PHY's error counter
// (register 0x13, the false-carrier count the stations show) and keeps a
// smoothed link-quality exponent e, shown as the error rate "1E-%02d". I/O
// initialisation stops the monitor of every port.
#pragma once
#include <stdint.h>

struct HxDgAdapterContext;

// For a port below NumPorts: LinkEstimate 15, LemAverage 1500, both error
// counts 0, and LemActive 1 on the Broadcom PHY (other PHYs leave LemActive
// as it was).
void HxDgLemStart(HxDgAdapterContext* ctx, int port);
// LemActive = 0 for a port below NumPorts.
void HxDgLemStop(HxDgAdapterContext* ctx, int port);
// Every active port with the Broadcom PHY: the low 8 bits of PHY register
// 0x13 added to LemErrors and FalseCarrier. The stations call it each pass.
void HxDgLemAccumulate(HxDgAdapterContext* ctx);
// The estimate step of an active port whose link is up: the errors since the
// last step give an exponent d (15 for none, else 10 minus their decimal
// digits), LemAverage = (7 x LemAverage + 300 x d) / 10, LinkEstimate =
// LemAverage / 100.
void HxDgLemUpdate(HxDgAdapterContext* ctx, int port);
void HxDgLemUpdateAll(HxDgAdapterContext* ctx);
// The exponent d of n errors (the table of the estimate step).
uint32_t HxDgLemExponent(uint32_t errors);
