// The link error monitor's stop.
#include "engine/hardware/hxdglem.h"

#include "engine/frame/hxdgctx.h"

void HxDgLemStop(HxDgAdapterContext* ctx, int port) {
    if (port >= 0 && port < 2 && uint32_t(port) < ctx->NumPorts) ctx->Queues[port].LemActive = 0;
}
