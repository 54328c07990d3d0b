// One level of the engine lock held on behalf of a run. The engine's lock
// levels nest, so every level taken must be given back exactly once: a
// level released that nobody took would hand the adapter back to its
// network driver under another holder's feet, and one never released keeps
// the network driver away for good. The holder takes at most one level and
// releases only a level it holds.
#pragma once

namespace hx {

class HxRunLock {
public:
    HxRunLock() = default;
    HxRunLock(const HxRunLock&) = delete;
    HxRunLock& operator=(const HxRunLock&) = delete;
    // Gives a level still held back (a window closing in the middle of a run).
    ~HxRunLock();

    // Takes one level unless one is held; the engine's answer is not
    // examined (a refused lock shows up as the test's own failure).
    void take();
    // Releases the level taken; nothing when none is held.
    void release();
    bool held() const { return m_held; }

private:
    bool m_held = false;
};

}  // namespace hx
