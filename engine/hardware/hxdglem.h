// The per-port link error monitor of the station tests. Only its stop is
// built: I/O initialisation stops the monitor of every port.
#pragma once

struct HxDgAdapterContext;

// LemActive = 0 for a port below NumPorts.
void HxDgLemStop(HxDgAdapterContext* ctx, int port);
