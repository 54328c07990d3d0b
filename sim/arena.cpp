#include "sim/arena.h"

#include <sys/mman.h>

#include <atomic>
#include <cstring>
#include <map>
#include <mutex>

#include "sim/sim.h"

namespace sim {
namespace {

struct Arena {
    std::mutex mutex;
    // Mapped on first use, then fixed: DMA reads it without the mutex (the
    // mutex guards the mapping and the blocks).
    std::atomic<uint8_t*> base{nullptr};
    std::map<uint32_t, uint32_t> blocks;     // offset -> length
};

Arena& arena() {
    static Arena* a = new Arena;  // never unmapped: callers may hold addresses in it
    return *a;
}

// Maps the region on first use. Mutex held.
bool mapped(Arena& a) {
    if (a.base.load(std::memory_order_acquire)) return true;
    void* p = ::mmap(nullptr, kArenaSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_32BIT, -1, 0);
    if (p == MAP_FAILED) return false;
    a.base.store(static_cast<uint8_t*>(p), std::memory_order_release);
    return true;
}

// The mapped region for a transfer, mapping it on first use.
uint8_t* dmaBase() {
    Arena& a = arena();
    if (uint8_t* b = a.base.load(std::memory_order_acquire)) return b;
    std::lock_guard<std::mutex> lock(a.mutex);
    return mapped(a) ? a.base.load(std::memory_order_relaxed) : nullptr;
}

uint32_t userOf(const Arena& a, uint32_t offset) {
    return uint32_t(reinterpret_cast<uintptr_t>(a.base.load())) + offset;
}

// The arena offset of [phys, phys + len), or false when it is not wholly inside.
bool physRange(uint32_t phys, uint32_t len, uint32_t* offset) {
    if (phys < kArenaPhysBase) return false;
    uint64_t off = uint64_t(phys) - kArenaPhysBase;
    if (off + len > kArenaSize) return false;
    *offset = uint32_t(off);
    return true;
}

}  // namespace

bool arenaAlloc(uint32_t size, ArenaBlock* out) {
    if (size == 0 || size > kArenaSize) return false;
    uint32_t length = (size + kArenaPage - 1) & ~(kArenaPage - 1);
    Arena& a = arena();
    std::lock_guard<std::mutex> lock(a.mutex);
    if (!mapped(a)) return false;
    uint32_t at = 0;  // first gap large enough
    for (const auto& [offset, len] : a.blocks) {
        if (offset - at >= length) break;
        at = offset + len;
    }
    if (kArenaSize - at < length) return false;
    a.blocks[at] = length;
    std::memset(a.base.load() + at, 0, length);
    *out = ArenaBlock{userOf(a, at), kArenaPhysBase + at, length};
    return true;
}

bool arenaFree(uint32_t user) {
    Arena& a = arena();
    std::lock_guard<std::mutex> lock(a.mutex);
    if (!a.base.load()) return false;
    uint32_t base = userOf(a, 0);
    if (user < base) return false;
    return a.blocks.erase(user - base) == 1;
}

bool arenaHolds(const ArenaBlock& b) {
    Arena& a = arena();
    std::lock_guard<std::mutex> lock(a.mutex);
    if (!a.base.load() || b.user < userOf(a, 0)) return false;
    uint32_t offset = b.user - userOf(a, 0);
    auto it = a.blocks.find(offset);
    return it != a.blocks.end() && it->second == b.length && b.phys == kArenaPhysBase + offset;
}

void arenaReset() {
    Arena& a = arena();
    std::lock_guard<std::mutex> lock(a.mutex);
    a.blocks.clear();
}

bool dmaRead(uint32_t phys, void* dst, uint32_t len) {
    uint32_t offset;
    if (!physRange(phys, len, &offset)) return false;
    uint8_t* base = dmaBase();
    if (!base) return false;
    std::memcpy(dst, base + offset, len);
    return true;
}

bool dmaWrite(uint32_t phys, const void* src, uint32_t len) {
    uint32_t offset;
    if (!physRange(phys, len, &offset)) return false;
    uint8_t* base = dmaBase();
    if (!base) return false;
    std::memcpy(base + offset, src, len);
    return true;
}

}  // namespace sim
