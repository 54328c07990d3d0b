// Sessions: one record per HxDgInit, in a per-process list guarded by a
// process-local mutex. Every export that takes a handle finds its session
// through HxDgWithSession, which holds that mutex while the export works on
// the session, so no thread sees the list or a session while another changes
// or removes it.
#pragma once
#include <cstdint>
#include <mutex>
#include <vector>

#include "hwaccess/hwaccess.h"
#include "hwaccess/hxdgioctl.h"

struct HxDgMMIOWindow {
    uint32_t Size;         // window length in bytes
    uint32_t UserAddress;  // the window's first byte in this process
};

struct HxDgSession {
    HxDgHandle Handle;
    uint32_t LastError;  // outcome of the last handle-taking call; 0 at creation
    HxDgPortMap PortMap; // 1 = port denied; all denied at creation
    uint32_t Process;    // the process that made the session
    std::vector<HxDgContiguousBlock> Blocks;  // in allocation order
    std::vector<HxDgMMIOWindow> Windows;      // in mapping order
};

constexpr uint32_t kHxDgMaxSessions = 10000;

std::mutex& HxDgSessionMutex();
// The sessions of this process, in creation order. Only with the mutex held.
const std::vector<HxDgSession*>& HxDgSessionsLocked();
// The first session with this handle, or null. Only with the mutex held.
HxDgSession* HxDgFindSessionLocked(HxDgHandle handle);

// Runs fn(session) with the mutex held; false (fn not run) for an unknown handle.
template <class Fn>
bool HxDgWithSession(HxDgHandle handle, Fn&& fn) {
    std::lock_guard<std::mutex> lock(HxDgSessionMutex());
    HxDgSession* s = HxDgFindSessionLocked(handle);
    if (!s) return false;
    fn(*s);
    return true;
}

// Port map bits: 1 = denied.
inline bool HxDgPortDenied(const HxDgPortMap& map, uint32_t port) {
    return (map.Bits[port / 8] >> (port % 8)) & 1u;
}
inline void HxDgSetPortDenied(HxDgPortMap& map, uint32_t port, bool denied) {
    uint8_t bit = uint8_t(1u << (port % 8));
    map.Bits[port / 8] = denied ? uint8_t(map.Bits[port / 8] | bit) : uint8_t(map.Bits[port / 8] & ~bit);
}
