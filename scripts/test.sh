#!/bin/sh
# Builds everything and runs every test.
set -e
top=$(cd "$(dirname "$0")/.." && pwd)
build=${NP_BUILD_DIR:-$top/build}
"$top/scripts/build.sh"
cd "$build"
ctest --output-on-failure -j "$(nproc)" --timeout 300
