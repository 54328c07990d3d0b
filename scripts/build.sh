#!/bin/sh
# Configures and builds into ./build (or $NP_BUILD_DIR).
set -e
top=$(cd "$(dirname "$0")/.." && pwd)
build=${NP_BUILD_DIR:-$top/build}
"$top/scripts/deps.sh"
cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "$(nproc)"
