/*
 * Holds a constant table of the library's functions and a changeable copy, which engine() hands
 * out by reference so that slots can be replaced.
 */
#include "enginecalls.h"

namespace {
// Filled by position: the order must match the struct, and swapping slots of equal type, such as
// CoreDeinit and CoreInit, would still compile.
const HxEngineCalls kReal = {
    HxDgCoreDispatch, HxDgListCards,   HxDgCoreDeinit,   HxDgCoreInit,       HxDgPollSensors,
    HxDgVpdWrite,     HxDgVpdRead,     HxDgVpdKeys,      HxDgSelectCard,     HxDgLoadFProm,
    HxDgSaveFProm,    HxDgEraseFProm,  HxDgTestCancel,   HxDgDoAdvancedTest, HxDgSetupSensors,
    HxDgVpdDelete,    HxDgGetInfoByOid, HxDgLockAdapter, HxDgUnlockAdapter,  HxDgOpenAdapter,
    HxDgCloseAdapter, HxDgGetIPAddress, HxDgGetSubnetMask, HxDgLocateNIC,    HxDgDeselectCard,
};
HxEngineCalls g_calls = kReal;
}  // namespace

HxEngineCalls& engine() { return g_calls; }
const HxEngineCalls& realEngine() { return kReal; }
