// The link error monitor: start, stop, the error count and the estimate.
#include "engine/hardware/hxdglem.h"

#include "engine/frame/hxdgctx.h"
#include "engine/hardware/hxxmac2.h"

namespace {

// Watches link quality per port: accumulate passes collect PHY errors, and each update turns the
// sum into an exponent and blends it into LemAverage, which holds the estimate times 100, so the
// start values 1500 and 15 agree.
constexpr uint32_t kStartAverage = 1500, kStartEstimate = 15, kNoErrors = 15;
constexpr int kPhyErrorCounter = 0x13;

bool portExists(const HxDgAdapterContext* ctx, int port) {
    return port >= 0 && port < 2 && uint32_t(port) < ctx->NumPorts;
}

}  // namespace

void HxDgLemStart(HxDgAdapterContext* ctx, int port) {
    if (!portExists(ctx, port)) return;
    HxDgPortQueues& q = ctx->Queues[port];
    q.LinkEstimate = kStartEstimate;
    q.LemAverage = kStartAverage;
    q.LemErrors = 0;
    q.FalseCarrier = 0;
    if (ctx->Port[port].PhyType == HXGE_PHY_BROADCOM) q.LemActive = 1;
}

void HxDgLemStop(HxDgAdapterContext* ctx, int port) {
    if (portExists(ctx, port)) ctx->Queues[port].LemActive = 0;
}

void HxDgLemAccumulate(HxDgAdapterContext* ctx) {
    for (int port = 0; port < 2 && uint32_t(port) < ctx->NumPorts; ++port) {
        HxDgPortQueues& q = ctx->Queues[port];
        if (!q.LemActive || ctx->Port[port].PhyType != HXGE_PHY_BROADCOM) continue;
        uint16_t value = 0;
        // A failed read skips only this port and leaves both of its counts unchanged.
        if (HxXmPhyRead(ctx, ctx, port, kPhyErrorCounter, &value) != HXMAC_PHY_OK) continue;
        // LemErrors is consumed by the next update, while FalseCarrier keeps growing until the
        // monitor is started again.
        q.LemErrors += value & 0xFFu;
        q.FalseCarrier += value & 0xFFu;
    }
}

uint32_t HxDgLemExponent(uint32_t errors) {
    if (errors == 0) return kNoErrors;
    uint32_t digits = 0;
    // 250 errors have three digits and give 7; ten digits give 0.
    for (uint32_t n = errors; n != 0; n /= 10) ++digits;
    return digits >= 10 ? 0 : 10 - digits;
}

void HxDgLemUpdate(HxDgAdapterContext* ctx, int port) {
    if (!portExists(ctx, port)) return;
    HxDgPortQueues& q = ctx->Queues[port];
    // Returning before the reset keeps errors gathered while the link is down for the next step
    // with link up.
    if (!q.LemActive || !ctx->Port[port].LinkUp) return;
    const uint32_t d = HxDgLemExponent(q.LemErrors);
    q.LemErrors = 0;
    // From 1500 with d = 7: (10500 + 2100) / 10 = 1260, so the estimate becomes 12.
    q.LemAverage = (7 * q.LemAverage + 300 * d) / 10;
    q.LinkEstimate = q.LemAverage / 100;
}

void HxDgLemUpdateAll(HxDgAdapterContext* ctx) {
    for (int port = 0; port < 2 && uint32_t(port) < ctx->NumPorts; ++port) HxDgLemUpdate(ctx, port);
}
