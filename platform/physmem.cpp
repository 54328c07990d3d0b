// Physical memory section stand-in. A view is a private copy made through the
// machine's reader when it is mapped; the section owns the copies and frees
// them when they are unmapped or the section closes.
#include "platform/physmem.h"

#include <map>
#include <memory>
#include <mutex>
#include <new>

#include "platform/boot.h"
#include "platform/textcase.h"
#include "platform/winerr.h"

namespace plat {
namespace {

constexpr const char* kSectionName = "\\device\\physicalmemory";

std::mutex g_mutex;
PhysReader g_reader = nullptr;
void* g_readerCtx = nullptr;

}  // namespace

// Keyed by the address given to the caller, so physUnmapView finds a copy from the pointer alone.
struct PhysSection {
    std::map<const uint8_t*, std::unique_ptr<uint8_t[]>> views;
};

void setPhysReader(PhysReader fn, void* ctx) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_reader = fn;
    g_readerCtx = ctx;
}

uint32_t physOpenSection(const char* name, PhysSection** out) {
    ensureMachine();
    if (!out) return kErrInvalidParameter;
    *out = nullptr;
    if (!sameTextNoCase(name, kSectionName)) return kErrFileNotFound;
    std::lock_guard<std::mutex> lock(g_mutex);
    if (!g_reader) return kErrFileNotFound;
    *out = new PhysSection;
    return kErrSuccess;
}

void physCloseSection(PhysSection* s) {
    std::lock_guard<std::mutex> lock(g_mutex);
    // Frees the copies still mapped too, so view pointers from this section dangle afterwards.
    delete s;
}

uint32_t physMapView(PhysSection* s, uint32_t offset, uint32_t length, const uint8_t** view) {
    ensureMachine();
    if (!s) return kErrInvalidHandle;
    // Summed in 64 bits so the end cannot wrap: offset 0xFFFFF000 with length 0x1000 ends exactly
    // at 4 GiB and passes, length 0x1001 is refused.
    if (!view || length == 0 || uint64_t(offset) + length > (uint64_t(1) << 32)) return kErrInvalidParameter;
    *view = nullptr;
    PhysReader reader;
    void* ctx;
    {
        // Only the pair is read under the lock; the reader itself runs without it, so a long copy
        // does not block other sections.
        std::lock_guard<std::mutex> lock(g_mutex);
        reader = g_reader;
        ctx = g_readerCtx;
    }
    if (!reader) return kErrFileNotFound;
    // The caller chooses the length, so a failed allocation becomes an error code instead of an
    // exception. If the reader fails, the copy is freed on return and *view stays null.
    std::unique_ptr<uint8_t[]> copy(new (std::nothrow) uint8_t[length]);
    if (!copy) return kErrNotEnoughMemory;
    if (!reader(ctx, offset, copy.get(), length)) return kErrInvalidParameter;
    std::lock_guard<std::mutex> lock(g_mutex);
    *view = copy.get();
    // *view is set before this, since the move leaves `copy` empty.
    s->views.emplace(copy.get(), std::move(copy));
    return kErrSuccess;
}

uint32_t physUnmapView(PhysSection* s, const uint8_t* view) {
    ensureMachine();
    if (!s) return kErrInvalidHandle;
    std::lock_guard<std::mutex> lock(g_mutex);
    // Erasing frees the copy. An address inside a view, or one already unmapped, matches no key
    // and is refused.
    return s->views.erase(view) ? kErrSuccess : kErrInvalidParameter;
}

}  // namespace plat
