// HxDgInit, HxDgDeinit and HxDgGetLastError over the process's session list.
#include "hwaccess/hxdgsession.h"

#include <cstring>
#include <new>

#include "hwaccess/hxdgdriver.h"
#include "hwaccess/hxdgshared.h"
#include "platform/section.h"

namespace {

// Never destroyed: the process detach step runs after static destructors.
struct SessionList {
    std::mutex mutex;
    std::vector<HxDgSession*> sessions;
};

SessionList& sessionList() {
    static SessionList* list = new SessionList;
    return *list;
}

}  // namespace

std::mutex& HxDgSessionMutex() { return sessionList().mutex; }

const std::vector<HxDgSession*>& HxDgSessionsLocked() { return sessionList().sessions; }

HxDgSession* HxDgFindSessionLocked(HxDgHandle handle) {
    for (HxDgSession* s : sessionList().sessions)
        if (s->Handle == handle) return s;
    return nullptr;
}

extern "C" HXDG_API HxDgError HxDgInit(HxDgHandle* out) {
    if (!out) return HXDG_ERR_HANDLE;
    SessionList& list = sessionList();
    {
        std::lock_guard<std::mutex> lock(list.mutex);
        if (list.sessions.size() >= kHxDgMaxSessions) return HXDG_ERR_MEMORY;
    }
    // Without the shared section (the attach step failed) the library has no
    // handles to give: the load would have been refused on the original
    // platform.
    if (!HxDgAttached()) return HXDG_ERR_INTERNAL;

    HxDgCrossLock crossLock;
    if (!HxDgDriverIsOpen())
        if (HxDgError e = HxDgOpenDriver()) return e;

    auto* s = new (std::nothrow) HxDgSession;
    if (!s) return HXDG_ERR_MEMORY;
    s->Handle = HxDgNextHandle();
    s->LastError = 0;
    std::memset(s->PortMap.Bits, 0xFF, sizeof s->PortMap.Bits);
    s->Process = plat::currentProcessId();

    std::lock_guard<std::mutex> lock(list.mutex);
    // Another thread may have filled the list since the check above.
    if (list.sessions.size() >= kHxDgMaxSessions) {
        delete s;
        return HXDG_ERR_MEMORY;
    }
    try {
        list.sessions.push_back(s);
    } catch (const std::bad_alloc&) {
        delete s;
        return HXDG_ERR_MEMORY;
    }
    *out = s->Handle;
    return HXDG_SUCCESS;
}

extern "C" HXDG_API HxDgError HxDgDeinit(HxDgHandle handle) {
    HxDgCrossLock crossLock;
    SessionList& list = sessionList();
    std::lock_guard<std::mutex> lock(list.mutex);
    for (auto it = list.sessions.begin(); it != list.sessions.end(); ++it) {
        if ((*it)->Handle != handle) continue;
        // Windows and blocks are dropped without releasing them at the
        // driver: callers release them before they close the session.
        delete *it;
        list.sessions.erase(it);
        return HXDG_SUCCESS;
    }
    return HXDG_ERR_HANDLE;
}

extern "C" HXDG_API uint32_t HxDgGetLastError(HxDgHandle handle) {
    uint32_t code = HXDG_ERR_HANDLE;
    HxDgWithSession(handle, [&](HxDgSession& s) { code = s.LastError; });
    return code;
}
