// Link-state polling per PHY kind: the tests bring links up by polling every
// 100 ms, not by interrupts. One step for a port whose link is down
// (HxDgLinkUpPoll), one check for a port whose link is up
// (HxDgLinkDownCheck); they finish auto-negotiation, apply forced duplex and
// pause settings and carry the workarounds for the XMAC's short-event fault
// and the Broadcom PHY's missing link event. Texts are traces (AdvancedPrint);
// "Unexpected PHY type" and "DgXmWkType: invalid value" go to standard output.
#pragma once
#include <stdint.h>

struct HxDgAdapterContext;

// Sets the port's LED register to 0x26 when the link is up afterwards.
void HxDgLinkUpPoll(HxDgAdapterContext* ctx, int port, uint32_t loopMode);
// When the link is found down: LED register 1 and the MAC's receiver and
// transmitter off.
void HxDgLinkDownCheck(HxDgAdapterContext* ctx, int port);
void HxDgLinkUpApply(HxDgAdapterContext* adapter, HxDgAdapterContext* io, int port, uint32_t loopMode);
// The auto-negotiation result of a link that has come up (partner's and
// resolved abilities read): "done", or "failed" and the link counted down again.
void HxDgLinkAutoNegFinish(HxDgAdapterContext* ctx, int port);
void HxDgXmLinkUp(HxDgAdapterContext* ctx, int port, uint32_t loopMode, int autoNeg);
void HxDgBcLinkUp(HxDgAdapterContext* ctx, int port, uint32_t loopMode, int autoNeg);
void HxDgGmLinkUp(HxDgAdapterContext* ctx, int port, uint32_t loopMode, int autoNeg);
void HxDgXmPortRestart(HxDgAdapterContext* ctx, int port, uint32_t loopMode);
