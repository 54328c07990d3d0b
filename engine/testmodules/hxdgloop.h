// Loopback tests on descriptor rings: frames sent through the loop a loop
// mode closes (inside the controller, at the MAC, at the PHY, through a wrap
// plug, a cable between the two ports or an external repeater station),
// received again and checked for status, length and content.
//
// hxdgloop.cpp: the loop-mode table, the mode and speed driver and the port
// chooser (list-element controllers run HxDgT2LoopbackPort instead);
// hxdgloop_port.cpp: one run on descriptor rings; hxdgloop_check.cpp: the
// receive descriptor check, the packet arbiter and the MAC error counters.
#pragma once
#include <stdint.h>

#include "engine/frame/hxdgrecords.h"

struct HxDgAdapterContext;

// Error numbers of the loopback runs.
enum HxDgLoopError {
    HXDG_LOOP_BAD_RX_DESC = 300,   // a received descriptor failed its check
    HXDG_LOOP_FRAME_CHANGED = 301,
    HXDG_LOOP_MARKER_LOST = 302,   // a buffer's end marker is overwritten
    HXDG_LOOP_NOTHING_RECEIVED = 303,
    HXDG_LOOP_SPEED_CHANGED = 305,
    HXDG_LOOP_XMAC_JUMBO_IRQ = 310,
    HXDG_LOOP_CANCELLED = 959,
};

// One row of the loop-mode table.
struct HxDgLoopModeDesc {
    uint32_t id;             // 1..6, the board start's loop mode
    const char* name;        // null ends the table
    uint32_t minPorts;       // a mode needing 2 runs only on all ports together
    uint32_t portsTogether;  // the largest port count of an all-ports run
    uint32_t extConnection;  // 0 none, 1 wrap plug, 2 port-to-port cable, 3 repeater station
};
extern const HxDgLoopModeDesc HxDgLoopModeTable[7];

// Results of HxDgCheckRxDesc.
enum HxDgRxCheck { HXDG_RX_GOOD = 0, HXDG_RX_BAD = 1, HXDG_RX_FLOW_CONTROL = 2 };

// modeId 1..6 runs that mode, any other value all six; a non-zero parameter
// LoopMode overrides it. 0 or an error number.
int HxDgLoopbackTests(HxDgAdapterContext* ctx, int modeId, int jumbo);
int HxDgLoopbackPorts(HxDgAdapterContext* ctx, const HxDgLoopModeDesc* row, int jumbo);
// port 0/1, or -1 for all ports together (never with jumbo frames).
int HxDgLoopbackPort(HxDgAdapterContext* ctx, int port, uint32_t mode, int jumbo);
int HxDgCheckRxDesc(HxDgAdapterContext* ctx, const HxDgDesc* d, uint32_t mode, uint32_t expectedLength);
void HxDgCheckArbiter(HxDgAdapterContext* ctx);
void HxDgPrintMacErrStats(HxDgAdapterContext* ctx, int port);

// Entries no test number reaches.
int HxDgAllLoopbackTests(HxDgAdapterContext* ctx);
int HxDgJumboLoopTest(HxDgAdapterContext* ctx);
