/*
 * Pairs the engine's LockAdapter() and UnlockAdapter() calls through m_held, which turns repeated
 * calls into no-ops.
 */
#include "testrunlock.h"

#include "enginecalls.h"

namespace hx {

HxRunLock::~HxRunLock() { release(); }

void HxRunLock::take() {
    if (m_held) return;
    engine().LockAdapter();
    m_held = true;
}

void HxRunLock::release() {
    if (!m_held) return;
    m_held = false;
    engine().UnlockAdapter();
}

}  // namespace hx
