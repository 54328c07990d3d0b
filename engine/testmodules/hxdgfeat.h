// The tests of the controllers' frame features: the receive flush (2001),
// the RSS hash (2002), the truncation (2003), the multicast hash filter
// (1301, 1302 and its loop slots) and the synchronous queue's rate control
// (4). Each module installs its body in the body table.
#pragma once
#include <stdint.h>

struct HxDgAdapterContext;

int HxDgFlushTest(HxDgAdapterContext* ctx);     // hxdgflus.cpp: 0, 860, 861
int HxDgRssHashTest(HxDgAdapterContext* ctx);   // hxdgrss.cpp: 0, 161, 625
int HxDgTruncateTest(HxDgAdapterContext* ctx);  // hxdgtrt2.cpp: 0, 630, 631
int HxDgMulticastTest(HxDgAdapterContext* ctx); // hxdgmcst.cpp: 0, 1 (LoopPort), 620, 621
int HxDgRateCtrlTest(HxDgAdapterContext* ctx);  // hxdgrate.cpp: 0, 395-409

// hxdgmcst.cpp: the filter bit of a 6-byte address (XMAC, GMAC), and whether
// the port's queue (0 receive, 1 transmit) finished a frame.
uint32_t HxDgMcstHashXm(const uint8_t* address);
uint32_t HxDgMcstHashGm(const uint8_t* address);
int HxDgMcstQueueDone(HxDgAdapterContext* ctx, int port, int queue);

// hxdgrss.cpp: the frame headers of the RSS test, written at `at`; each
// returns its length.
uint32_t HxDgRssEthHeader(HxDgAdapterContext* ctx, int port, uint16_t type, uint8_t* frame);
uint32_t HxDgRssIpHeader(HxDgAdapterContext* ctx, uint32_t payload, uint32_t options, uint8_t protocol,
                         const uint8_t* source, const uint8_t* destination, uint8_t* at);
uint32_t HxDgRssTcpHeader(HxDgAdapterContext* ctx, uint32_t options, uint16_t sourcePort, uint16_t destinationPort,
                          const uint8_t* source, const uint8_t* destination, uint8_t* at);

// hxdgrate.cpp: a mode row {mode id (1-3), sync mode for HxGeCfgSync,
// interval, limit count, sync frames, async frames}; the frames of both
// queues sent with the arbiter stopped (1: the 3 seconds passed), and the
// order they come back in checked against the row (0 or 395-409).
struct HxDgRateMode {
    uint32_t Mode, SyncMode, Interval, Limit, SyncFrames, AsyncFrames;
};
int HxDgRateSend(HxDgAdapterContext* ctx, int port, const HxDgRateMode* row, uint8_t* sync, uint8_t* async,
                 uint32_t length);
int HxDgRateCheck(HxDgAdapterContext* ctx, int port, const HxDgRateMode* row, uint32_t length);
