// Test 201, the DMA speed test: one buffer sent from a transmit queue and
// received back into the same buffer through the loop LoopMode names, as
// fast as the adapter returns it, for speed_sec seconds per measurement; the
// rate of both directions together in MB/s and how long the processor waited
// for the adapter. In advanced mode the measurement repeats over PCI cache
// line sizes, Memory Write and Invalidate on and off and aligned and
// misaligned buffers; in customer mode it measures once and leaves the PCI
// settings alone.
#pragma once
#include <stdint.h>

struct HxDgAdapterContext;

enum HxDgPerfError {
    HXDG_PERF_NO_RX = 200,        // no receive descriptor within the poll limit
    HXDG_PERF_NO_TX = 201,        // no transmit descriptor (or list-element status) within it
    HXDG_PERF_DRAIN_RX = 202,     // receive descriptor missing while draining
    HXDG_PERF_DRAIN_TX = 203,     // transmit descriptor missing while draining
    HXDG_PERF_DRAIN_TIME = 204,   // draining took longer than 2 seconds
    HXDG_PERF_DATA_CHANGED = 205, // the buffer's data changed during the test
};

// 0, the board start's error, or 200-205.
int HxDgDmaSpeedTest(HxDgAdapterContext* ctx);
