// Waits on the process clock, so that in fast time they cost nothing and the
// simulated machine sees the time pass. This platform has no thread message
// queue that a wait would have to keep serviced, so HxDgDelayMs cannot be cut
// short and always returns 0 after the wait.
#include "hwaccess/hwaccess.h"
#include "platform/clock.h"

extern "C" HXDG_API int32_t HxDgDelayMs(uint32_t ms) {
    plat::clockSleepUs(uint64_t(ms) * 1000u);
    return 0;
}

extern "C" HXDG_API void HxDgSleep(uint32_t ms) { plat::clockSleepUs(uint64_t(ms) * 1000u); }
