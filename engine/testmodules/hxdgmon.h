// The tools for a link between two stations: the monitor station, which
// counts what arrives on one port and keeps an 11-row status table in the
// window; the echo test (901, 902), which sends numbered frames to a
// repeater station on the far end of the cable and checks what comes back;
// and the link wait both stations and the repeater station use.
//
// hxdgmon.cpp: the link wait, the statistics the stations show and the echo
// test; hxdgmon_station.cpp: the monitor station.
#pragma once
#include <stdint.h>

struct HxDgAdapterContext;

// Error numbers of the echo test.
enum HxDgEchoError {
    HXDG_ECHO_CORRUPTED = 600,
    HXDG_ECHO_OUT_OF_ORDER = 601,
    HXDG_ECHO_LOST = 602,
};

// The source address of the wake-up frames the power-management tests
// build; a repeater station holds a frame from it back for WOLDelay seconds.
extern const uint8_t HxDgWakeSourceAddr[6];

// Waits until the port's link is up again (LinkBroken = sync meanwhile) and,
// on the XMAC's internal PHY, gives the receive ring back to the adapter
// with buffers of `length` bytes. 0 link up, 1 cancelled.
uint8_t HxDgStationLinkWait(HxDgAdapterContext* ctx, int port, uint8_t sync, uint32_t length);

// The MAC statistics the station tables show, read as one set (XMAC: after
// a counter refresh).
struct HxDgStationStats {
    uint32_t shortEvents, fcsErrors, pauseTx, pauseRx;
};
void HxDgReadStationStats(HxDgAdapterContext* ctx, int port, HxDgStationStats* stats);
// RxOverflows from the MAC's receive FIFO overflow counter.
uint32_t HxDgReadRxOverflows(HxDgAdapterContext* ctx, int port);
// Whether rows "master/slave" and "estimate" apply: not on the XMAC's
// internal PHY, only at 1000 Mbit/s, and not on a GM copper PHY of a fibre board.
bool HxDgStationRoleApplies(const HxDgAdapterContext* ctx, int port);

// Test 901/902: 0, 600-602, a board-start error or a hardware error 920-929.
int HxDgEchoTest(HxDgAdapterContext* ctx);
// Runs until it is cancelled (or its link wait is): 0, or the board start's
// error, or the hardware error that ended it.
int HxDgMonitorStation(HxDgAdapterContext* ctx);
