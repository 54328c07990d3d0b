// The VPD exports' status mapping (the exports themselves are declared in
// probeengine.h).
#pragma once
#include <stdint.h>

// The VPD layer's status (hxvpd.h) as an HxDgStatus: 0 -> 0, 1 -> 19
// KEYWORD_NOT_FOUND, 2 -> 18 VPD_BUFFER_OVERFLOW, 3 -> 20 (key VPD_TIMEOUT),
// 4 -> 21 VPD_FULL, 5 -> 22 WRITE_KEYWORD_FAILED, anything else -> 17
// VPD_FATAL_ERROR.
int32_t HxDgMapVpdError(int code);
