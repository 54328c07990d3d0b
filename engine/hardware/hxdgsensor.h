// The sensors of the selected adapter as the program sees them: set-up and
// polling exports (HxDgSetupSensors, HxDgPollSensors in probeengine.h),
// which read through the network driver's sensor OIDs while the driver owns
// the adapter and from the LM80 (hxlm80.h) while the engine holds it, and
// the sensor set-up the engine runs after every selection and test.
#pragma once
#include <stdint.h>

#include "engine/probeengine.h"

struct HxDgAdapterContext;

// Records reset, then set up: 0, or 1 when a set-up level failed.
int HxDgInitSensors(HxDgAdapterContext* ctx);

// The direct paths, from the context's sensor records: 0.
int32_t HxDgSetupSensorsDirect(HxDgSensorInfo** infos, uint8_t* count);
int32_t HxDgPollSensorsDirect(HxDgSensorValue** values, uint8_t* count);

// The network driver's sensor names (256 bytes of length-prefixed texts)
// made C texts in place for `n` (at most 8) descriptions; every name stays
// inside the 256 bytes, whatever lengths the driver gave.
void HxDgSplitSensorNames(char* text, unsigned n, HxDgSensorInfo* infos);

// Puts the sensor set-up into the frame's re-initialisation hook and the
// pending-read stop into chip de-initialisation.
void HxDgInstallSensorHooks();
