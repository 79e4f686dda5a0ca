#!/usr/bin/env bash
# Times the whole `sorinel-cli check` on a generated hospital-sized data set: the first run
# (links derived from indications), then repeated second runs (nothing left to derive), and the
# same pass done the straightforward way. Prints medians and compares them with the targets:
# second run at most 1.0 s wall, at least 10 times faster than the straightforward way, peak
# memory at most three times the claim file plus 64 MiB. Then loads 10 MiB of bare CRs (ten
# million empty lines): peak memory at most the file plus 8 bytes a line plus 16 MiB. Not a
# test: it only reports.
#
#   bench/run.sh [RUNS]      (default 5 second runs, 3 straightforward runs)
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-5}

cmake -S . -B build/release -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build/release -j "$(nproc)" --target sorinel-cli sorinel-benchgen \
    sorinel-bench-straightforward >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
build/release/bench/sorinel-benchgen "$work"
claim="$work/BENCH.UKE"
cli=(build/release/src/app/sorinel-cli check --data-dir "$work" "$claim")
plain=(build/release/bench/sorinel-bench-straightforward "$work" "$claim")

# Prints "seconds peak-KiB" of one run; exit 1 (a patient lacks a disease name) is expected.
timed() {
    /usr/bin/time -f "%e %M" -o "$work/time" "$@" >/dev/null 2>"$work/err" || [ $? -eq 1 ] || {
        cat "$work/err" >&2
        exit 2
    }
    tail -n 1 "$work/time"
}
median() { sort -n | awk '{v[NR]=$1} END {print (NR%2) ? v[(NR+1)/2] : (v[NR/2]+v[NR/2+1])/2}'; }

read -r first first_kib < <(timed "${cli[@]}")
echo "first run (derives links):   ${first} s, peak ${first_kib} KiB"

: >"$work/second"
for _ in $(seq "$runs"); do timed "${cli[@]}" >>"$work/second"; done
second=$(cut -d' ' -f1 "$work/second" | median)
peak=$(cut -d' ' -f2 "$work/second" | sort -n | tail -1)
echo "second run, median of $runs:  ${second} s, peak ${peak} KiB"

: >"$work/plain"
for _ in 1 2 3; do timed "${plain[@]}" >>"$work/plain"; done
straight=$(cut -d' ' -f1 "$work/plain" | median)
echo "straightforward, median of 3: ${straight} s"

size_kib=$(( $(stat -c %s "$claim") / 1024 ))
limit_kib=$(( 3 * size_kib + 64 * 1024 ))
awk -v s="$second" -v p="$straight" -v m="$peak" -v l="$limit_kib" 'BEGIN {
    printf "targets: wall %.2f s (<= 1.0) %s; speed-up %.1fx (>= 10) %s; memory %d KiB (<= %d) %s\n",
        s, (s <= 1.0 ? "met" : "MISSED"), p / s, (p / s >= 10 ? "met" : "MISSED"),
        m, l, (m <= l ? "met" : "MISSED") }'

crs="$work/CR.UKE"
head -c $((10 * 1024 * 1024)) /dev/zero | tr '\0' '\r' >"$crs"
read -r _ cr_kib < <(timed build/release/src/app/sorinel-cli list "$crs")
cr_limit_kib=$(( (10 * 1024 * 1024 + 8 * 10 * 1024 * 1024) / 1024 + 16 * 1024 ))
awk -v m="$cr_kib" -v l="$cr_limit_kib" 'BEGIN {
    printf "10 MiB of bare CRs: peak %d KiB (<= %d) %s\n", m, l, (m <= l ? "met" : "MISSED") }'
