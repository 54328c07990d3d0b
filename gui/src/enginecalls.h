// The window and its threads reach the engine only through this table, so
// that the program's own logic can run against a scripted engine in tests.
// By default every slot is the library export of the same name.
#pragma once
#include "engine/probeengine.h"

struct HxEngineCalls {
    int32_t (*CoreDispatch)(int32_t, const HxDgRunOptions*, const HxDgCallbacks*);
    HxDgCardInfo* (*ListCards)(const HxDgPciIdPair*);
    int32_t (*CoreDeinit)();
    int32_t (*CoreInit)();
    int32_t (*PollSensors)(HxDgSensorValue**, uint8_t*);
    int32_t (*VpdWrite)(const char*, const char*);
    int32_t (*VpdRead)(const char*, char*, int32_t*);
    int32_t (*VpdKeys)(char*, int32_t*, uint32_t*);
    int32_t (*SelectCard)(HxDgCardInfo*);
    int32_t (*LoadFProm)(const uint8_t*, uint32_t, const HxDgCallbacks*);
    int32_t (*SaveFProm)(uint8_t*, uint32_t*, const HxDgCallbacks*);
    int32_t (*EraseFProm)(const HxDgCallbacks*);
    int32_t (*TestCancel)();
    int32_t (*DoAdvancedTest)(const char*, const HxDgRunOptions*, const HxDgCallbacks*);
    int32_t (*SetupSensors)(HxDgSensorInfo**, uint8_t*);
    int32_t (*VpdDelete)(const char*);
    int32_t (*GetInfoByOid)(HxOidAccessDevice*, uint32_t, void*, uint32_t*);
    int32_t (*LockAdapter)();
    int32_t (*UnlockAdapter)();
    HxOidAccessDevice* (*OpenAdapter)();
    void (*CloseAdapter)(HxOidAccessDevice*);
    const char* (*GetIPAddress)(uint32_t, char*);
    const char* (*GetSubnetMask)(uint32_t);
    void (*LocateNIC)(HxDgLocateMode);
    int32_t (*DeselectCard)(HxDgCardInfo*);
};

// The table in use (the real engine unless a test replaced slots).
HxEngineCalls& engine();
// The table of the real library exports.
const HxEngineCalls& realEngine();
