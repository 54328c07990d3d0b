// Register windows. Each window is reserved address space (PROT_NONE) in the
// low 2 GB, so its 32-bit address fits the interfaces and a direct load
// faults. Accesses are a hot path: the window table is an immutable array
// published through one atomic pointer, so an access takes no lock; each
// thread also remembers the window it hit last. Replaced tables stay
// allocated until the process ends because a reader may still walk one, and
// so are the direct-read windows (mmio.h): the last one read is remembered
// process-wide for the inline read.
#include "platform/mmio.h"

#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <vector>

#include "platform/clock.h"

namespace plat {

namespace detail {
std::atomic<const MmioDirectWindow*> g_mmioLastDirect{nullptr};
}  // namespace detail

namespace {

std::atomic<uint64_t> g_epoch{1};

constexpr uint64_t kLowLimit = 0x80000000u;  // addresses must stay below 2 GB

struct Window {
    uint32_t base;
    uint32_t size;  // as asked: the device answers [0, size)
    uint32_t span;  // reserved, whole pages
    MmioDevice* dev;
    const MmioDirectWindow* direct;  // null: the device publishes no direct reads
};

struct WindowTable {
    std::vector<Window> rows;
};

std::atomic<const WindowTable*> g_table{nullptr};
std::mutex g_writerMutex;
std::vector<const WindowTable*>* g_retired = new std::vector<const WindowTable*>;
std::vector<const MmioDirectWindow*>* g_retiredDirect = new std::vector<const MmioDirectWindow*>;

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
    const MmioDirectWindow* direct = nullptr;
    MmioDirect* d = dev->mmioDirect();
    if (d && d->size == size) {
        // Closed until the device looks again: a close-all while it had no
        // window did not reach it. (A window shorter than the record reads
        // through the device: the record's widths assume its whole size.)
        d->openUntilNs.store(0, std::memory_order_relaxed);
        direct = new MmioDirectWindow{uint32_t(base), size, d};
        g_retiredDirect->push_back(direct);
    }
    next->rows.push_back(Window{uint32_t(base), size, uint32_t(rounded), dev, direct});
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
    if (removed.direct) {
        const MmioDirectWindow* expected = removed.direct;
        detail::g_mmioLastDirect.compare_exchange_strong(expected, nullptr);
    }
    munmap(reinterpret_cast<void*>(uintptr_t(removed.base)), removed.span);
    return true;
}

bool mmioRead(uint32_t address, unsigned width, uint32_t* value) {
    if (!validWidth(width) || !value) return false;
    const Window* w = findWindow(address, width);
    if (!w) return false;
    if (w->direct) {
        // The inline read (mmioReadDirect) looks at this window next.
        if (detail::g_mmioLastDirect.load(std::memory_order_relaxed) != w->direct)
            detail::g_mmioLastDirect.store(w->direct, std::memory_order_release);
        if (mmioReadDirectAt(w->direct, address, width, value)) return true;
    }
    *value = w->dev->mmioRead(address - w->base, width);
    clockSpendInModelNs(kBusAccessNs);
    return true;
}

bool mmioWrite(uint32_t address, unsigned width, uint32_t value) {
    if (!validWidth(width)) return false;
    const Window* w = findWindow(address, width);
    if (!w) return false;
    w->dev->mmioWrite(address - w->base, width, value);
    clockSpendInModelNs(kBusAccessNs);
    return true;
}

// The epoch first, then every record: a device that opened before the bump
// is closed here, one that opens after it sees the new epoch.
void mmioDirectCloseAll() {
    g_epoch.fetch_add(1, std::memory_order_seq_cst);
    const WindowTable* table = g_table.load(std::memory_order_acquire);
    if (!table) return;
    for (const Window& w : table->rows)
        if (w.direct) w.direct->direct->openUntilNs.store(0, std::memory_order_relaxed);
}

uint64_t mmioDirectEpoch() { return g_epoch.load(std::memory_order_seq_cst); }

void mmioDirectOpen(MmioDirect& d, uint64_t epoch, uint64_t untilNs) {
    if (clockMode() != ClockMode::Fast) untilNs = 0;
    d.openUntilNs.store(untilNs, std::memory_order_relaxed);
    if (untilNs == 0) return;
    // The open before the look at the epoch (a close-all in between is seen
    // here, or its own close comes after this open).
    std::atomic_thread_fence(std::memory_order_seq_cst);
    if (g_epoch.load(std::memory_order_relaxed) != epoch) d.openUntilNs.store(0, std::memory_order_relaxed);
}

}  // namespace plat
