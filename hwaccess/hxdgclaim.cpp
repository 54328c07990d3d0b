// HxDgSelectDevice, HxDgDeselectDevice and HxDgIsCardSelected. A claim, from
// the search for an existing row to the filling of a free one, and a release
// run under the cross-process lock, so no two processes claim one adapter.
// A row records its owner's process id, so that a claim whose process died is
// free again: every claim and every look at the table first frees the rows of
// dead processes.
//
// A claim when all 20 rows are taken is refused with 22 (the table is full);
// it never overwrites another session's row.
#include "hwaccess/hxdgclaim.h"

#include <atomic>

#include "hwaccess/hxdghandover.h"
#include "hwaccess/hxdgsession.h"
#include "hwaccess/hxdgshared.h"
#include "platform/section.h"

namespace {

std::atomic<uint32_t> g_lastBus{kHxDgFree};
std::atomic<uint32_t> g_lastDevice{kHxDgFree};

bool sessionExists(HxDgHandle handle) {
    return HxDgWithSession(handle, [](HxDgSession&) {});
}

void storeResult(HxDgHandle handle, uint32_t result) {
    HxDgWithSession(handle, [&](HxDgSession& s) { s.LastError = result; });
}

// The first row that holds (bus, device), or -1.
int rowOf(const HxDgSharedData& d, uint32_t bus, uint32_t device) {
    for (uint32_t i = 0; i < kHxDgSelectRows; ++i)
        if (d.Selected[i].Bus == bus && d.Selected[i].Device == device) return int(i);
    return -1;
}

// The owner's process id goes in first: a process that dies while filling the
// row leaves a row that the next prune frees.
void fillRow(HxDgSharedSection* s, int row, uint32_t bus, uint32_t device, HxDgHandle owner) {
    s->SelectedPid[row] = plat::currentProcessId();
    s->Data.Selected[row].Bus = bus;
    s->Data.Selected[row].Device = device;
    s->Data.Selected[row].Owner = owner;
}

uint32_t claim(HxDgHandle handle, uint32_t bus, uint32_t device) {
    HxDgCrossLock lock(true);
    HxDgSharedSection* s = HxDgShared();
    if (!s) return HXDG_ERR_INTERNAL;
    int row = rowOf(s->Data, bus, device);
    if (row >= 0) return s->Data.Selected[row].Owner == handle ? HXDG_SUCCESS : HXDG_ERR_SELECTED;
    int freeRowIndex = -1;
    for (uint32_t i = 0; i < kHxDgSelectRows && freeRowIndex < 0; ++i)
        if (HxDgRowIsFree(s->Data.Selected[i])) freeRowIndex = int(i);
    if (freeRowIndex < 0) return HXDG_ERR_MEMORY;
    if (HxDgExchangeDriver(bus, device, 0) != 0) return HXDG_ERR_SELECTED;
    fillRow(s, freeRowIndex, bus, device, handle);
    g_lastBus.store(bus);
    g_lastDevice.store(device);
    return HXDG_SUCCESS;
}

uint32_t release(HxDgHandle handle, uint32_t bus, uint32_t device) {
    HxDgCrossLock lock;
    HxDgSharedSection* s = HxDgShared();
    if (!s) return HXDG_ERR_INTERNAL;
    for (uint32_t i = 0; i < kHxDgSelectRows; ++i) {
        const HxDgSelectEntry& e = s->Data.Selected[i];
        if (e.Bus != bus || e.Device != device || e.Owner != handle) continue;
        HxDgFreeRow(s, i);
        HxDgExchangeDriver(bus, device, 1);
        g_lastBus.store(kHxDgFree);
        g_lastDevice.store(kHxDgFree);
        return HXDG_SUCCESS;
    }
    return HXDG_ERR_SELECTED;
}

}  // namespace

void HxDgLastSelected(uint32_t* bus, uint32_t* device) {
    *bus = g_lastBus.load();
    *device = g_lastDevice.load();
}

extern "C" HXDG_API uint32_t HxDgSelectDevice(HxDgHandle handle, uint32_t bus, uint32_t device) {
    if (!sessionExists(handle)) return HXDG_ERR_HANDLE;
    uint32_t result = claim(handle, bus, device);
    storeResult(handle, result);
    return result;
}

extern "C" HXDG_API uint32_t HxDgDeselectDevice(HxDgHandle handle, uint32_t bus, uint32_t device) {
    if (!sessionExists(handle)) return HXDG_ERR_HANDLE;
    uint32_t result = release(handle, bus, device);
    storeResult(handle, result);
    return result;
}

// Under the lock, after freeing the rows of dead processes, as a claim does:
// an adapter whose holder died is not listed as in use.
extern "C" HXDG_API int32_t HxDgIsCardSelected(HxDgHandle handle, uint32_t bus, uint32_t device) {
    if (!sessionExists(handle)) return -1;
    HxDgCrossLock lock(true);
    const HxDgSharedSection* s = HxDgShared();
    if (!s) return 0;
    for (uint32_t i = 0; i < kHxDgSelectRows; ++i)
        if (s->Data.Selected[i].Bus == bus && s->Data.Selected[i].Device == device) return int32_t(i + 1);
    return 0;
}
