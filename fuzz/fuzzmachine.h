// The small simulated machine the engine's fuzz targets run on: one GMAC
// board (0xB0) whose VPD has read-only and read-write keywords, booted in
// fast time and selected by the engine once per process.
#pragma once

namespace fuzzmachine {

// Boots the machine into $NICPROBE_STATE_DIR (or a new temporary folder),
// starts the engine and selects the board. Ends the process when that fails.
void startAndSelect();

}  // namespace fuzzmachine
