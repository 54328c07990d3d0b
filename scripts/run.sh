#!/bin/sh
# Builds and starts the program on the simulated machine described by
# data/machine.json (or $NICPROBE_MACHINE). Until the windowed program exists,
# this lists the simulated machine's PCI functions through hwaccess.
set -e
top=$(cd "$(dirname "$0")/.." && pwd)
build=${NP_BUILD_DIR:-$top/build}
"$top/scripts/build.sh"
cd "$build/run"
exec ./nplspci "$@"
