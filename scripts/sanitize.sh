#!/bin/sh
# The sanitizer run: builds the whole suite with AddressSanitizer and
# UndefinedBehaviorSanitizer into ./build-asan (or $NP_ASAN_BUILD_DIR) and
# runs every test there. NP_SANITIZE picks other sanitizers; NP_JOBS as for
# the normal build. Leak reports of Qt's own plugins are suppressed by
# scripts/lsan.supp; every other report fails its test. The parameter sweep
# (thousands of whole test runs, already run by the normal suite) is left out
# here: under the sanitizers it alone would outlast the CI run.
set -e
top=$(cd "$(dirname "$0")/.." && pwd)
build=${NP_ASAN_BUILD_DIR:-$top/build-asan}
jobs=${NP_JOBS:-$(nproc)}
"$top/scripts/deps.sh"
export LSAN_OPTIONS="suppressions=$top/scripts/lsan.supp:fast_unwind_on_malloc=0:print_suppressions=0${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_stack_use_after_return=1:strict_init_order=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1}"
cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DNP_SANITIZE="${NP_SANITIZE:-address,undefined}" -DNP_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" -j "$jobs"
cd "$build"
ctest --output-on-failure -j "$jobs" --timeout 1200 -E ParamSweep
