// Physically contiguous DMA memory from the driver, kept per session, and the
// translation between process and physical addresses by a linear search over
// the session's few blocks (no system call: it runs for every descriptor).
#include <cstring>
#include <new>

#include "hwaccess/hxdgdriver.h"
#include "hwaccess/hxdgioctl.h"
#include "hwaccess/hxdgsession.h"
#include "platform/winerr.h"

namespace {

constexpr int kAllocAttempts = 1000;

std::vector<HxDgContiguousBlock>::iterator blockAt(HxDgSession& s, uint32_t userAddress) {
    auto it = s.Blocks.begin();
    while (it != s.Blocks.end() && it->UserAddress != userAddress) ++it;
    return it;
}

// One attempt: 0 and the block appended, or the reason. *noRecord is set when
// there was no memory for the record itself (further attempts cannot help).
uint32_t allocOnce(HxDgSession& s, uint32_t size, uint32_t* userAddress, bool* noRecord) {
    try {
        s.Blocks.reserve(s.Blocks.size() + 1);
    } catch (const std::bad_alloc&) {
        *noRecord = true;
        return plat::kErrNotEnoughMemory;
    }
    HxDgContiguousBlock block;
    std::memset(&block, 0, sizeof block);
    uint32_t returned = 0;
    uint32_t e = HxDgDriverRequest(IOCTL_HXDG_ALLOC_CONTIGUOUS, &size, sizeof size, &block, sizeof block, &returned);
    if (e != 0) return e;
    if (returned != sizeof block) return HXDG_ERR_INTERNAL;
    s.Blocks.push_back(block);
    *userAddress = block.UserAddress;
    return 0;
}

// The first block of the session whose `from` range holds the address gives
// the same place in its `to` range. Success leaves the last error as it was;
// an address of no block stores 17 and gives 0.
uint32_t translate(HxDgHandle handle, uint32_t address, uint32_t HxDgContiguousBlock::*from,
                   uint32_t HxDgContiguousBlock::*to) {
    uint32_t result = 0;
    HxDgWithSession(handle, [&](HxDgSession& s) {
        for (const HxDgContiguousBlock& b : s.Blocks) {
            if (b.*from <= address && address - b.*from < b.Length) {
                result = b.*to + (address - b.*from);
                return;
            }
        }
        s.LastError = HXDG_ERR_PARAMETER;
    });
    return result;
}

}  // namespace

// Up to 1000 attempts without a pause; the last attempt's reason stays stored.
extern "C" HXDG_API uint32_t HxDgAllocContiguousMemory(HxDgHandle handle, uint32_t size) {
    uint32_t address = 0;
    HxDgWithSession(handle, [&](HxDgSession& s) {
        bool noRecord = false;
        for (int attempt = 0; attempt < kAllocAttempts && !noRecord; ++attempt) {
            s.LastError = allocOnce(s, size, &address, &noRecord);
            if (s.LastError == 0) break;
        }
    });
    return address;
}

extern "C" HXDG_API void HxDgFreeContiguousMemory(HxDgHandle handle, uint32_t userAddress) {
    HxDgWithSession(handle, [&](HxDgSession& s) {
        auto it = blockAt(s, userAddress);
        if (it == s.Blocks.end()) {
            s.LastError = HXDG_ERR_PARAMETER;
            return;
        }
        s.LastError = 0;
        HxDgContiguousBlock block = *it;
        uint32_t returned = 0;
        uint32_t e = HxDgDriverRequest(IOCTL_HXDG_FREE_CONTIGUOUS, &block, sizeof block, nullptr, 0, &returned);
        if (e == 0)
            s.Blocks.erase(it);
        else
            s.LastError = e;  // the block stays listed, so a later free can try again
    });
}

extern "C" HXDG_API uint32_t HxDgVirt2Phys(HxDgHandle handle, uint32_t address) {
    return translate(handle, address, &HxDgContiguousBlock::UserAddress, &HxDgContiguousBlock::PhysicalAddress);
}

extern "C" HXDG_API uint32_t HxDgPhys2Virt(HxDgHandle handle, uint32_t address) {
    return translate(handle, address, &HxDgContiguousBlock::PhysicalAddress, &HxDgContiguousBlock::UserAddress);
}

extern "C" HXDG_API uint32_t HxDgFlushDMABuffers(HxDgHandle handle, uint32_t userAddress, uint32_t value) {
    uint32_t result = HXDG_ERR_HANDLE;
    HxDgWithSession(handle, [&](HxDgSession& s) {
        auto it = blockAt(s, userAddress);
        if (it == s.Blocks.end()) {
            result = s.LastError = HXDG_ERR_PARAMETER;
            return;
        }
        s.LastError = 0;
        HxDgFlushDMARequest req{*it, value};
        uint32_t returned = 0;
        result = s.LastError = HxDgDriverRequest(IOCTL_HXDG_FLUSH_DMA, &req, sizeof req, nullptr, 0, &returned);
    });
    return result;
}

extern "C" HXDG_API void HxDgFlushBuffers(HxDgHandle handle) {
    HxDgWithSession(handle, [&](HxDgSession& s) {
        uint32_t returned = 0;
        s.LastError = HxDgDriverRequest(IOCTL_HXDG_FLUSH_BUFFERS, nullptr, 0, nullptr, 0, &returned);
    });
}
