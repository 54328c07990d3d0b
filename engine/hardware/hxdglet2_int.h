// Inside the list-element queue modules: queue register bases and counts.
#pragma once
#include "engine/frame/hxdgctx.h"
#include "engine/hardware/hxgeregs.h"

namespace hxle {

using namespace hxge;

constexpr uint32_t kLeStatusCtrl = kStatusRingCtrl;
constexpr uint32_t kLePortCtrl = kPortRingCtrl;

// Chips 0xB6 and 0xB7 have no synchronous transmit queue.
inline int leQueueCount(const HxDgAdapterContext* ctx) { return ctx->ChipId == 0xB6 || ctx->ChipId == 0xB7 ? 2 : 3; }
inline uint32_t leports(const HxDgAdapterContext* ctx) { return portCount(ctx); }

// Queue 0 receive, 1 asynchronous, 2 synchronous transmit.
inline uint32_t leQueueBase(const HxDgAdapterContext* ctx, int port, int queue) {
    const HxGePort& p = ctx->Port[port & 1];
    return queue == 0 ? p.RxQBase : queue == 1 ? p.XaQBase : p.XsQBase;
}

}  // namespace hxle
