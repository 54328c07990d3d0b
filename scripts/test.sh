#!/bin/sh
# Builds everything and runs every test (NP_JOBS: parallel jobs, as for the build).
set -e
top=$(cd "$(dirname "$0")/.." && pwd)
build=${NP_BUILD_DIR:-$top/build}
"$top/scripts/build.sh"
cd "$build"
ctest --output-on-failure -j "${NP_JOBS:-$(nproc)}" --timeout 300
