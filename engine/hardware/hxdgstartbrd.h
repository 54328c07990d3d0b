// Board start: the adapter's queues sized in buffer RAM, chip level 2, the
// test parameters in the port records and tuning registers, each port set up
// in the requested loop mode, the wait for the links, and the queues told
// where their descriptor rings start.
#pragma once
#include <stdint.h>

struct HxDgAdapterContext;

// Results of HxDgStartBrd besides 0.
enum HxDgStartBrdError {
    HXDG_SB_LINK_DOWN = 950,      // link did not come up; the user chose anything but Abort
    HXDG_SB_QUEUE_SIZE = 951,     // queue sizes do not fit the buffer RAM
    HXDG_SB_NO_EXT_LOOP = 955,    // external loop impossible on this adapter
    HXDG_SB_LINK_ABORT = 956,     // link did not come up; the user chose Abort
    HXDG_SB_CANCELLED = 959,
};

// Loop mode ids (the loop-mode table's ids): 1 ASIC, 2 MAC, 3 PHY, 4 wrap
// plug, 5 port to port, 6 repeater; any other id sets the ports up without
// loop settings.
enum HxDgLoopModeId {
    HXDG_LOOP_ASIC = 1,
    HXDG_LOOP_MAC = 2,
    HXDG_LOOP_PHY = 3,
    HXDG_LOOP_WRAP = 4,
    HXDG_LOOP_PORT = 5,
    HXDG_LOOP_REPEATER = 6,
};

// port -1 = all ports. 0 or one of HxDgStartBrdError.
int HxDgStartBrd(HxDgAdapterContext* ctx, uint32_t loopMode, int port, int txSync, int tune, int skipLinkWait);
// 0, or 1 when the sizes do not fit ("\nInvalid Queue Size (%u), Test aborted\n").
int HxDgSetQueueSizes(HxDgAdapterContext* ctx, int firstPort, int lastPort, int portCount, int txSync, int tune);
void HxDgTuneRegisters(HxDgAdapterContext* ctx, int port, int txSync);
// Writes the parameter's value (width 1 byte, 2 16-bit, 3 32-bit) when it is not 0.
void HxDgParaToReg(HxDgAdapterContext* ctx, const char* name, int width, uint32_t offset);
void HxDgSetLinkParams(HxDgAdapterContext* ctx, int port, uint32_t loopMode);
void HxDgExtLoopPhySetup(HxDgAdapterContext* ctx, int port);
