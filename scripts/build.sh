#!/bin/sh
# Configures and builds into ./build (or $NP_BUILD_DIR). NP_JOBS sets the
# number of parallel compile jobs (default: every processor); a shared
# machine wants fewer.
set -e
top=$(cd "$(dirname "$0")/.." && pwd)
build=${NP_BUILD_DIR:-$top/build}
jobs=${NP_JOBS:-$(nproc)}
"$top/scripts/deps.sh"
cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "$jobs"
