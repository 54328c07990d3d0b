// Register windows. Each window is reserved address space (PROT_NONE) in the
// low 2 GB, so its 32-bit address fits the interfaces and a direct load
// faults. Accesses are a hot path: the window table is an immutable array
// published through one atomic pointer, so an access takes no lock; each
// thread also remembers the window it hit last. Replaced tables stay
// allocated until the process ends because a reader may still walk one.
#include "platform/mmio.h"

#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <vector>

#include "platform/clock.h"
#include "platform/clock_internal.h"

namespace plat {
namespace {

constexpr uint64_t kLowLimit = 0x80000000u;  // addresses must stay below 2 GB

struct Window {
    uint32_t base;
    uint32_t size;  // as asked: the device answers [0, size)
    uint32_t span;  // reserved, whole pages
    MmioDevice* dev;
};

struct WindowTable {
    std::vector<Window> rows;
};

std::atomic<const WindowTable*> g_table{nullptr};
std::mutex g_writerMutex;
std::vector<const WindowTable*>* g_retired = new std::vector<const WindowTable*>;

// The library is linked at load time, never opened later, so its thread
// variables can take the initial-exec model: no call to find them per access.
#define NP_FAST_TLS __attribute__((tls_model("initial-exec")))
NP_FAST_TLS thread_local const WindowTable* t_lastTable = nullptr;
NP_FAST_TLS thread_local const Window* t_lastWindow = nullptr;

bool inside(const Window& w, uint32_t address, unsigned width) {
    // offset + width <= size, in 64 bits so that nothing wraps.
    return address >= w.base && uint64_t(address - w.base) + width <= w.size;
}

const Window* findWindow(uint32_t address, unsigned width) {
    const WindowTable* table = g_table.load(std::memory_order_acquire);
    if (!table) return nullptr;
    if (t_lastTable == table && inside(*t_lastWindow, address, width)) return t_lastWindow;
    for (const Window& w : table->rows) {
        if (inside(w, address, width)) {
            t_lastTable = table;
            t_lastWindow = &w;
            return &w;
        }
    }
    return nullptr;
}

bool validWidth(unsigned width) { return width == 1 || width == 2 || width == 4; }

void publish(WindowTable* next) {
    const WindowTable* old = g_table.exchange(next, std::memory_order_acq_rel);
    if (old) g_retired->push_back(old);
}

}  // namespace

uint32_t mmioMapWindow(uint32_t size, MmioDevice* dev) {
    if (size == 0 || !dev) return 0;
    uint64_t page = uint64_t(sysconf(_SC_PAGESIZE));
    uint64_t rounded = (uint64_t(size) + page - 1) / page * page;
    if (rounded >= kLowLimit) return 0;
    void* p = mmap(nullptr, rounded, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_32BIT | MAP_NORESERVE, -1, 0);
    if (p == MAP_FAILED) return 0;
    uint64_t base = reinterpret_cast<uintptr_t>(p);
    if (base == 0 || base + rounded > kLowLimit) {
        munmap(p, rounded);
        return 0;
    }
    std::lock_guard<std::mutex> lock(g_writerMutex);
    const WindowTable* cur = g_table.load(std::memory_order_acquire);
    auto* next = new WindowTable(cur ? *cur : WindowTable{});
    next->rows.push_back(Window{uint32_t(base), size, uint32_t(rounded), dev});
    publish(next);
    return uint32_t(base);
}

bool mmioUnmapWindow(uint32_t address) {
    std::lock_guard<std::mutex> lock(g_writerMutex);
    const WindowTable* cur = g_table.load(std::memory_order_acquire);
    if (!cur) return false;
    auto* next = new WindowTable;
    const Window* gone = nullptr;
    for (const Window& w : cur->rows) {
        if (!gone && w.base == address)
            gone = &w;
        else
            next->rows.push_back(w);
    }
    if (!gone) {
        delete next;
        return false;
    }
    Window removed = *gone;
    publish(next);
    munmap(reinterpret_cast<void*>(uintptr_t(removed.base)), removed.span);
    return true;
}

bool mmioRead(uint32_t address, unsigned width, uint32_t* value) {
    if (!validWidth(width) || !value) return false;
    const Window* w = findWindow(address, width);
    if (!w) return false;
    *value = w->dev->mmioRead(address - w->base, width);
    clockAccountBusNs(kBusAccessNs);
    return true;
}

bool mmioWrite(uint32_t address, unsigned width, uint32_t value) {
    if (!validWidth(width)) return false;
    const Window* w = findWindow(address, width);
    if (!w) return false;
    w->dev->mmioWrite(address - w->base, width, value);
    clockAccountBusNs(kBusAccessNs);
    return true;
}

}  // namespace plat
