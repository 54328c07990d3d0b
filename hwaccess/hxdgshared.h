// The data section that every process which loads the library shares: the
// handle counter, the process count and the table of claimed adapters, with
// what the recovery from dead processes needs (the owner's process id per
// claim row and the ids of the attached processes). Its robust lock is the
// library's cross-process lock.
#pragma once
#include <cstddef>
#include <cstdint>

#include "hwaccess/hwaccess.h"

namespace plat {
struct Section;
}

struct HxDgSelectEntry {
    uint32_t Bus;
    uint32_t Device;
    uint32_t Owner;  // HxDgHandle; all three 0xFFFFFFFF = free
};

constexpr uint32_t kHxDgSelectRows = 20;
constexpr uint32_t kHxDgFree = 0xFFFFFFFF;

struct HxDgSharedData {
    uint32_t HandleCounter;  // last handle handed out
    uint32_t ProcessCount;   // processes that have the library loaded
    HxDgSelectEntry Selected[kHxDgSelectRows];
};
static_assert(sizeof(HxDgSelectEntry) == 12, "select entry is three u32");
static_assert(sizeof(HxDgSharedData) == 8 + 20 * 12, "shared data layout");
static_assert(offsetof(HxDgSharedData, ProcessCount) == 4 && offsetof(HxDgSharedData, Selected) == 8,
              "shared data layout");

// Room for the ids of this many processes at once.
constexpr uint32_t kHxDgMaxProcesses = 128;

struct HxDgSharedSection {
    HxDgSharedData Data;
    uint32_t SelectedPid[kHxDgSelectRows];  // owner process of each claim row; 0 = none
    uint32_t ProcessIds[kHxDgMaxProcesses]; // attached processes; 0 = free slot
    // Set by the last process as it leaves and removes the section's name:
    // a process that opened the old section just before must open a new one.
    uint32_t Retired;
};

// The section's name, taken from the text of the lock event the library was
// built with ("HXDG_" and the build date); the platform makes it a valid name.
constexpr const char* kHxDgSectionName = "HXDG_Tue Jul 26 16:37:17 2005";

// Process attach: opens the section and counts this process in. False when
// the section cannot be had or holds kHxDgMaxProcesses live processes already.
bool HxDgProcessAttach();
// Process detach: counts this process out; when it was the last live one,
// runs `lastSteps` still under the lock and removes the section's name. A
// process that is not the one that attached (a forked child) does nothing.
void HxDgProcessDetach(void (*lastSteps)());
bool HxDgAttached();

// The section of this process, or null before attach / after detach.
HxDgSharedSection* HxDgShared();

// Holds the cross-process lock. With `prune`, frees first what dead processes
// left behind (claims, process count). A lock whose last holder died inside
// it always prunes.
class HxDgCrossLock {
public:
    explicit HxDgCrossLock(bool prune = false);
    ~HxDgCrossLock();
    HxDgCrossLock(const HxDgCrossLock&) = delete;
    HxDgCrossLock& operator=(const HxDgCrossLock&) = delete;

private:
    plat::Section* section_;
};

// Frees the claim rows and process slots of processes that no longer exist.
// Call with the lock held.
void HxDgPruneDeadProcesses(HxDgSharedSection* s);

inline bool HxDgRowIsFree(const HxDgSelectEntry& e) {
    return e.Bus == kHxDgFree && e.Device == kHxDgFree && e.Owner == kHxDgFree;
}
// Frees one claim row and forgets its owner process. Call with the lock held.
void HxDgFreeRow(HxDgSharedSection* s, uint32_t row);

// The next session handle (an atomic increment of the shared counter; 0 is
// skipped when the counter wraps).
uint32_t HxDgNextHandle();
