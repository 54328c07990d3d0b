#!/bin/sh
# Instructions counted by callgrind (perf counters are often not available
# to a user), for the figures in README.md:
#
#   bench/count_instructions.sh access [run-dir]   per register access (np_bench)
#   bench/count_instructions.sh loop [run-dir]     per looped frame (np_loopback_bench)
#
# access: each access benchmark runs a fixed number of iterations; callgrind
# counts only inside the benchmark's function, and the count is divided by
# the iterations. loop: callgrind counts inside runCirculation (one ASIC loop
# run of test 101 on every port), divided by the frames the run received.
set -e
what=${1:-access}
run=${2:-build/run}
command -v valgrind >/dev/null || { echo "count_instructions: valgrind is not installed" >&2; exit 1; }
out=$(mktemp -d)
# Shared-memory names of this run's own: under valgrind the benchmark cannot
# start itself again with a prefix (bench/privateshm.h), so the script gives it.
NICPROBE_SHM_PREFIX=np-count-$$
export NICPROBE_SHM_PREFIX
trap 'rm -rf "$out"; rm -f /dev/shm/"$NICPROBE_SHM_PREFIX"-*' EXIT

# $1 program, $2 benchmark filter, $3 function to count in; leaves the
# benchmark's JSON in $out/json and prints the instructions counted.
counted() {
    valgrind --tool=callgrind --callgrind-out-file="$out/cg" --toggle-collect="*$3*" \
        "$1" --benchmark_filter="$2" --benchmark_format=json >"$out/json" 2>"$out/log"
    sed -n 's/.*Collected : \([0-9]*\).*/\1/p' "$out/log"
}
field() { sed -n "s/.*\"$1\": \([0-9.e+]*\).*/\1/p" "$out/json" | head -n 1; }

case $what in
access)
    for row in BM_VolatileLoad BM_PlatMmioRead BM_PlatMmioWrite BM_HxDgReadRegisterU32 \
        BM_EngineHxRd32/0/ BM_EngineHxRd32/1/ BM_EngineHxWr32/0/ BM_EngineHxWr32/1/; do
        ir=$(counted "$run/np_bench" "^$row" "${row%%/*}")
        awk -v n="$row" -v ir="$ir" -v it="$(field iterations)" \
            'BEGIN { printf "%-24s %10.1f instructions per access\n", n, ir / it }'
    done
    ;;
loop)
    for engine in 0 1 2; do
        for size in 64 1518; do
            row="BM_AsicLoopFrames/$engine/$size/"
            ir=$(counted "$run/np_loopback_bench" "^$row" runCirculation)
            awk -v n="$row" -v ir="$ir" -v f="$(field frames)" \
                'BEGIN { printf "%-28s %10.0f instructions per frame (%d frames)\n", n, ir / f, f }'
        done
    done
    ;;
*)
    echo "usage: count_instructions.sh access|loop [run-dir]" >&2
    exit 2
    ;;
esac
