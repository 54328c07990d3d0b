#!/bin/sh
# The fuzz run: builds the libFuzzer targets of fuzz/ with clang into
# ./build-fuzz (or $NP_FUZZ_BUILD_DIR) and runs each for $NP_FUZZ_SECONDS
# (default 30) from its committed corpus. A crash, a sanitizer report, a
# leak, an input slower than $NP_FUZZ_TIMEOUT seconds (default 10) or a
# target that cannot start fails the run; the input that did it is kept in
# build-fuzz/findings/<target>/. Names given on the command line run only
# those targets (e.g. scripts/fuzz.sh vpd command_line).
set -e
top=$(cd "$(dirname "$0")/.." && pwd)
build=${NP_FUZZ_BUILD_DIR:-$top/build-fuzz}
jobs=${NP_JOBS:-$(nproc)}
seconds=${NP_FUZZ_SECONDS:-30}
timeout=${NP_FUZZ_TIMEOUT:-10}
"$top/scripts/deps.sh" fuzz
CC=clang-14 CXX=clang++-14 cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DNP_SANITIZE=fuzzer-no-link,address,undefined -DNP_BUILD_FUZZ=ON \
  -DNP_BUILD_TESTS=OFF -DNP_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" -j "$jobs" --target np_fuzz

targets=${*:-"machine config_xml adapterinfo_xml testinfo_xml oid_record vpd command_line script_reader"}
export LSAN_OPTIONS="suppressions=$top/scripts/lsan.supp:fast_unwind_on_malloc=0:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1"
export QT_QPA_PLATFORM=offscreen
# State files on tmpfs: the EEPROM model writes its contents through on
# every change, and a disk's fsync would slow the VPD target to a crawl.
[ -d /dev/shm ] && export TMPDIR=/dev/shm
# Every target runs at once (each is one process), so the stage takes about
# one target's time; the reports follow in the targets' order.
run_target() {
  t=$1
  seeds="$top/fuzz/corpus/$t"
  work="$build/corpus/$t"
  found="$build/findings/$t"
  rm -rf "$work" "$found"
  mkdir -p "$work" "$found"
  # Seeds are text: *.hex files hold bytes as hexadecimal (# comments),
  # everything else is the input as it stands.
  for s in "$seeds"/*; do
    case "$s" in
      *.hex) perl -ne 's/#.*//; s/\s+//g; print pack("H*", $_)' "$s" >"$work/$(basename "$s" .hex)" ;;
      *) cp "$s" "$work/" ;;
    esac
  done
  rc=0
  "$top/tests/isolate.sh" "$build/fuzz/fuzz_$t" -max_total_time="$seconds" -timeout="$timeout" \
    -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$found/" "$work" \
    >"$build/findings/$t.log" 2>&1 || rc=$?
  echo $rc >"$build/findings/$t.rc"
}
mkdir -p "$build/findings"
for t in $targets; do
  [ -d "$top/fuzz/corpus/$t" ] || { echo "fuzz: no corpus for $t" >&2; exit 2; }
done
echo "fuzz: $targets for ${seconds}s each, side by side"
for t in $targets; do
  run_target "$t" &
done
wait
failed=""
passed=0
for t in $targets; do
  if [ "$(cat "$build/findings/$t.rc" 2>/dev/null)" = 0 ]; then
    passed=$((passed + 1))
    echo "fuzz: $t $(grep -E "^stat::number_of_executed_units|^Done" "$build/findings/$t.log" | tr '\n' ' ')"
  else
    echo "fuzz: $t FAILED (log $build/findings/$t.log, input in $build/findings/$t/)" >&2
    grep -E "ERROR|SUMMARY|runtime error|what\(\)" "$build/findings/$t.log" | head -5 >&2
    failed="$failed $t"
  fi
done
set -- $failed
echo "fuzz: $passed passed, $# failed"
[ -z "$failed" ]
