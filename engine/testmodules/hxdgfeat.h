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

// hxdgrss.cpp: the frame headers of the RSS test, written at `at`; each
// returns its length.
uint32_t HxDgRssEthHeader(HxDgAdapterContext* ctx, int port, uint16_t type, uint8_t* frame);
uint32_t HxDgRssIpHeader(HxDgAdapterContext* ctx, uint32_t payload, uint32_t options, uint8_t protocol,
                         const uint8_t* source, const uint8_t* destination, uint8_t* at);
uint32_t HxDgRssTcpHeader(HxDgAdapterContext* ctx, uint32_t options, uint16_t sourcePort, uint16_t destinationPort,
                          const uint8_t* source, const uint8_t* destination, uint8_t* at);
