// Selection of an adapter and the engine lock: the hand-over from the network
// driver (attach, detach), the claim in hwaccess's cross-process table, the
// register window, the hold on the ASF management firmware and the restore of
// an adapter whose configuration was lost while its driver went away.
#pragma once
#include <stdint.h>

#include "oidaccess/oidaccess.h"

struct HxDgAdapterContext;
struct HxDgCardInfo;

// On the adapter in PciBus/PciDevice. Attach: 0, -1 (the driver refused the
// hand-over) or the claim's HxDgError. Detach: 0, -1, 33 or the release's
// HxDgError. Neither leaves the driverless flag set on failure.
int32_t HxDgAttachAdapter();
int32_t HxDgDetachAdapter();

// Run at the start of every lock, unlock and detach: follows a driver that
// went away (then the engine restores power state, base addresses and the
// command word itself and holds the adapter alone) or came back. 0 or 33.
int32_t HxDgRestoreAdapter(HxOidAccessDevice* device);

// 0 or the HxDgError of the configuration read or the mapping.
uint32_t HxDgMapRegisters(HxDgAdapterContext* ctx, uint32_t bus, uint32_t device);
// HxDgStatus 0, 6 (the driver refused) or 9.
int32_t HxDgUnmapRegisters(HxDgAdapterContext* ctx);

// 1 when the adapter's ASF firmware runs and the engine may not take the
// adapter from it; fills the card's AsfCapable.
int HxDgIsAsfFwRunning(HxDgCardInfo* card);
void HxDgFwHoldTake(HxDgAdapterContext* ctx);
void HxDgFwHoldRelease(HxDgAdapterContext* ctx);

// The silent Print a selected adapter's context gets.
int HxDgNoPrint(const char* format, ...);

// Gives the selected adapter up completely: stops it when it was initialised,
// unmaps the window and detaches. HxDgStatus 0, or 6/9 from the unmapping or 9
// from the detach (then the adapter stays selected).
int32_t HxDgGiveUpAdapter(HxDgAdapterContext* ctx);

// Stops the selected adapter under a lock level (ChipRev 0 first) when the
// engine initialised it; an adapter that never got that far is left alone.
void HxDgStopSelected(HxDgAdapterContext* ctx);
// No adapter selected any more.
void HxDgForgetSelection(HxDgAdapterContext* ctx);

// Whether the selection in the context went through to the end.
bool HxDgSelectionComplete();

// Puts the engine lock and the I/O initialisation into the frame's hooks, so
// that every test run takes a lock level and a passing run (or one asked to
// re-initialise) leaves the adapter freshly initialised. The sensors' hook
// stays empty until the sensor module fills it.
void HxDgInstallFrameHooks();
