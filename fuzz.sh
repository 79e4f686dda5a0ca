#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ with clang (address and undefined-behaviour sanitizers)
# into build/fuzz and runs each for SECONDS (default 60), starting from its seeds in
# fuzz/seeds/NAME. New inputs the fuzzer keeps go to build/fuzz/corpus/NAME, a crash input to
# build/fuzz/artifacts/NAME/. Prints the executions of every target; exits non-zero when one
# of them crashed.
#
#   ./fuzz.sh [SECONDS]          ./fuzz.sh 600 for the long runs
#
# A crash input, once its fault is mended, goes into fuzz/seeds/NAME: the normal builds run
# every seed through the target as a test (ctest -R FuzzSeeds).
set -euo pipefail
cd "$(dirname "$0")"
seconds=${1:-60}
case "$seconds" in '' | *[!0-9]*) echo "usage: ./fuzz.sh [SECONDS]" >&2; exit 2 ;; esac

if ! command -v clang++ >/dev/null; then
    echo "fuzz.sh: clang++ is needed (apt-get install clang)" >&2
    exit 2
fi
dir=build/fuzz
# Warnings are errors, as in test.sh's builds: clang warns of some that GCC does not.
CC=clang CXX=clang++ cmake -S . -B "$dir" -DSORINEL_FUZZ=ON -DSORINEL_BUILD_TESTS=OFF \
    -DSORINEL_BUILD_GUI=OFF -DSORINEL_WERROR=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$dir" -j "$(nproc)" --target sorinel-fuzz

read -r -a targets <<<"$(tr ';' ' ' <"$dir/fuzz/targets.txt")"
status=0
summary=""
for name in "${targets[@]}"; do
    corpus="$dir/corpus/$name"
    artifacts="$dir/artifacts/$name/"
    log="$dir/$name.log"
    mkdir -p "$corpus" "$artifacts"
    echo "== $name: ${seconds} s"
    result=ok
    # The first directory receives what the fuzzer finds; the seeds are only read.
    "$dir/fuzz/fuzz-$name" -max_total_time="$seconds" -timeout=30 -print_final_stats=1 \
        -artifact_prefix="$artifacts" "$corpus" "fuzz/seeds/$name" >"$log" 2>&1 || result=CRASHED
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
    if [ "$result" != ok ]; then
        status=1
        tail -n 40 "$log"
        echo "the input is in $artifacts"
    fi
    summary+=$(printf '%-12s %12s executions  %s' "$name" "${runs:-?}" "$result")$'\n'
done
echo "== fuzzing, ${seconds} s per target"
printf '%s' "$summary"
exit "$status"
