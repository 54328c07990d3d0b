#include "hwaccess/hxdgshared.h"

#include <cstring>

#include "platform/section.h"

namespace {

plat::Section* g_section = nullptr;
uint32_t g_attachedPid = 0;

HxDgSharedSection* dataOf(plat::Section* s) { return static_cast<HxDgSharedSection*>(plat::sectionData(s)); }

void initSection(void* data) {
    auto* s = static_cast<HxDgSharedSection*>(data);
    // Zero-filled by the platform; the claim table starts free.
    std::memset(s->Data.Selected, 0xFF, sizeof s->Data.Selected);
}

uint32_t atomicAdd(uint32_t* p, int32_t delta) { return __atomic_add_fetch(p, uint32_t(delta), __ATOMIC_SEQ_CST); }

bool addProcess(HxDgSharedSection* s, uint32_t pid) {
    for (uint32_t& slot : s->ProcessIds) {
        if (slot != 0) continue;
        slot = pid;
        atomicAdd(&s->Data.ProcessCount, 1);
        return true;
    }
    return false;
}

void removeProcess(HxDgSharedSection* s, uint32_t pid) {
    for (uint32_t& slot : s->ProcessIds) {
        if (slot != pid) continue;
        slot = 0;
        if (s->Data.ProcessCount > 0) atomicAdd(&s->Data.ProcessCount, -1);
        return;
    }
}

}  // namespace

void HxDgFreeRow(HxDgSharedSection* s, uint32_t row) {
    HxDgSelectEntry& e = s->Data.Selected[row];
    e.Owner = kHxDgFree;
    e.Bus = kHxDgFree;
    e.Device = kHxDgFree;
    s->SelectedPid[row] = 0;
}

void HxDgPruneDeadProcesses(HxDgSharedSection* s) {
    for (uint32_t row = 0; row < kHxDgSelectRows; ++row) {
        // A row with no live owner process is free again (its owner died,
        // possibly while filling it).
        if (!HxDgRowIsFree(s->Data.Selected[row]) && !plat::processAlive(s->SelectedPid[row])) HxDgFreeRow(s, row);
    }
    for (uint32_t pid : s->ProcessIds)
        if (pid != 0 && !plat::processAlive(pid)) removeProcess(s, pid);
}

bool HxDgProcessAttach() {
    if (g_section) return true;
    uint32_t pid = plat::currentProcessId();
    // The last process of an earlier generation may retire the section between
    // our open and our lock; then the name leads to a new one.
    for (int attempt = 0; attempt < 8; ++attempt) {
        plat::Section* sec = plat::sectionOpen(kHxDgSectionName, sizeof(HxDgSharedSection), initSection);
        if (!sec) return false;
        HxDgSharedSection* s = dataOf(sec);
        bool ownerDied = plat::sectionLock(sec);
        if (s->Retired) {
            // The last process retires the section and removes its name under
            // the lock. When it died holding the lock, the name may still lead
            // here: remove it, so that the next open makes a fresh section.
            if (ownerDied) plat::sectionRemoveName(sec);
            plat::sectionUnlock(sec);
            plat::sectionClose(sec, false);
            continue;
        }
        HxDgPruneDeadProcesses(s);
        bool added = addProcess(s, pid);
        plat::sectionUnlock(sec);
        if (!added) {
            plat::sectionClose(sec, false);
            return false;
        }
        g_section = sec;
        g_attachedPid = pid;
        return true;
    }
    return false;
}

void HxDgProcessDetach(void (*lastSteps)()) {
    if (!g_section || g_attachedPid != plat::currentProcessId()) return;
    HxDgSharedSection* s = dataOf(g_section);
    plat::sectionLock(g_section);
    removeProcess(s, g_attachedPid);
    HxDgPruneDeadProcesses(s);
    bool last = s->Data.ProcessCount == 0;
    if (last) {
        if (lastSteps) lastSteps();
        // Retire the section and remove its name before the lock is let go. A
        // process that opened it meanwhile finds it retired once it gets the
        // lock, and by then the name already leads to a fresh section. Were the
        // name removed after the unlock, such a process could use up its
        // attempts on the old one, and a process killed in between would leave
        // a retired section under the name that nobody could attach to again.
        s->Retired = 1;
        plat::sectionRemoveName(g_section);
    }
    plat::sectionUnlock(g_section);
    plat::sectionClose(g_section, false);
    g_section = nullptr;
    g_attachedPid = 0;
}

bool HxDgAttached() { return g_section != nullptr; }

HxDgSharedSection* HxDgShared() { return g_section ? dataOf(g_section) : nullptr; }

HxDgCrossLock::HxDgCrossLock(bool prune) : section_(g_section) {
    if (!section_) return;
    bool ownerDied = plat::sectionLock(section_);
    if (prune || ownerDied) HxDgPruneDeadProcesses(dataOf(section_));
}

HxDgCrossLock::~HxDgCrossLock() {
    if (section_) plat::sectionUnlock(section_);
}

uint32_t HxDgNextHandle() {
    uint32_t* counter = &dataOf(g_section)->Data.HandleCounter;
    uint32_t h = atomicAdd(counter, 1);
    return h != 0 ? h : atomicAdd(counter, 1);
}
