#!/usr/bin/env bash
# Times the main window's open pass under Xvfb on generated months of 5,000 and 15,000 patients,
# after one check has derived their links: from the chosen file to the list filled and painted,
# beside the command line's check of the same file in the same process (its session's start and
# end included). Target: the window at most the check plus 0.1 s. Not a test: it only reports.
# Needs xvfb-run (package xvfb).
#
#   bench/window.sh [RUNS]      (default 5)
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-5}

cmake -S . -B build/release -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build/release -j "$(nproc)" --target sorinel-cli sorinel-benchgen \
    sorinel-bench-window >/dev/null
bin=build/release
echo "load before: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for patients in 5000 15000; do
    dir="$work/p$patients"
    "$bin/bench/sorinel-benchgen" "$dir" --patients "$patients" >/dev/null
    "$bin/src/app/sorinel-cli" check --data-dir "$dir" "$dir/BENCH.UKE" >/dev/null || [ $? -eq 1 ]
    read -r check window lines < <(XDG_CONFIG_HOME="$work/config" xvfb-run -a \
        -s "-screen 0 1280x1024x24" "$bin/bench/sorinel-bench-window" "$dir" \
        "$dir/BENCH.UKE" "$runs" 2>"$work/err") || {
        cat "$work/err" >&2
        exit 2
    }
    awk -v n="$patients" -v c="$check" -v w="$window" -v l="$lines" -v r="$runs" 'BEGIN {
        printf "%5d patients (%d lines), median of %d: check %.3f s, window %.3f s: %+.3f s (<= +0.1) %s\n",
            n, l, r, c, w, w - c, (w <= c + 0.1 ? "met" : "MISSED") }'
done
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
