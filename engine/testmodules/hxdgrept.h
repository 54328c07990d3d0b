// The repeater station: one port of the selected adapter becomes the far end
// of a cable for the tests another adapter runs (the loop-mode-6 loopbacks
// and the echo test). Every frame it receives goes back out of the same
// port with only its addresses changed; frames from the wake-up source are
// held back for WOLDelay seconds, pause frames are reported and not sent
// back. A 12-row link status table is kept up to date in the window.
#pragma once
#include <stdint.h>

struct HxDgAdapterContext;

// The station multicast address the loop-mode-6 frames are sent to; the
// station answers it to the frame's sender.
extern const uint8_t HxDgStationGroupAddr[6];

// Chip levels 0 and 1, the port (0 on a one-port adapter, else RepPort),
// then the station.
int HxDgStartRepeater(HxDgAdapterContext* ctx);
// The station on the engine's one context: 0 when it ends by cancel, the
// board start's error, or the hardware error (920-929) that ended it.
int HxDgRunRepeaterStation(int port);
int HxDgRepeaterStation(HxDgAdapterContext* ctx, int port);
// Receive set-up: promiscuous mode off, the FCS on, and the hash filter
// holding only the station multicast address.
void HxDgRepeaterSetFilter(HxDgAdapterContext* ctx, int port);
// The hash bit of an address in the family's hash filter.
unsigned HxDgRepeaterHashBit(const HxDgAdapterContext* ctx, const uint8_t* address);
// All 12 rows of the link status table, labels and values, through the
// callbacks of the engine's one context.
void HxDgShowLinkTable(int port, uint32_t received, uint32_t transmitted, uint32_t pauseTx, uint32_t pauseRx,
                       uint32_t linkChanges, uint32_t fcsErrors);
