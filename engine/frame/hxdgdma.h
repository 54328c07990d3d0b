// The adapter context's defaults and reset, and the engine's two DMA areas:
// 1 MB of data area (its upper half holding the test pattern) and the
// descriptor pool, both physically contiguous, allocated once at start-up.
#pragma once
#include <stdint.h>

struct HxDgAdapterContext;

// Zeroes the whole context and sets the defaults (no adapter selected).
void HxDgSetContextDefaults(HxDgAdapterContext* ctx);
// Zeroes and defaults the context but keeps the DMA memory it holds, so that
// a change of adapter neither leaks nor reallocates it.
void HxDgResetContext(HxDgAdapterContext* ctx);

// 0 with both areas allocated, aligned and filled; otherwise nothing stays
// allocated and the result is the session's last error (never 0).
uint32_t HxDgAllocDmaAreas(HxDgAdapterContext* ctx);
// Frees whatever DMA memory the context holds and forgets it.
void HxDgFreeDmaAreas(HxDgAdapterContext* ctx);

// Contiguous memory through the engine's session: the process address or 0.
uint32_t HxDgAllocDmaMem(uint32_t size);
void HxDgFreeDmaMem(uint32_t address);

constexpr uint32_t kHxDgDmaAreaSize = 0x100000;
constexpr uint32_t kHxDgPatternOffset = 0x80000;
constexpr uint32_t kHxDgDescPoolSize = 82000;
