#!/bin/sh
# Builds and starts nicprobe on the simulated machine described by
# data/machine.json (or $NICPROBE_MACHINE), from the run directory where it
# finds its data files, catalogues, images and help. Without a display it
# runs under a virtual X server (xvfb-run).
set -e
top=$(cd "$(dirname "$0")/.." && pwd)
build=${NP_BUILD_DIR:-$top/build}
"$top/scripts/build.sh"
cd "$build/run"
if [ -z "$DISPLAY" ] && [ -z "$WAYLAND_DISPLAY" ] && [ -z "$QT_QPA_PLATFORM" ]; then
  exec xvfb-run -a ./nicprobe "$@"
fi
exec ./nicprobe "$@"
