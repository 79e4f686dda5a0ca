#!/usr/bin/env bash
# Times the whole `sorinel-cli check` on a generated hospital month (5,000 patients): the first
# run, which derives the links from the indications, and the second run, which has nothing left
# to derive, each beside the same run done the straightforward way (every statement prepared per
# use, every lookup its own read, every derived link committed by itself), and the open pass
# alone in one process, first against second (sorinel-bench-first). Then weighs reading
# the learned keys into memory against looking them up, on 30,000 and on 300,000 learned links,
# for the month and for a small clinic's 300 patients. Then loads 10 MiB of bare CRs. Prints
# medians and compares them with the targets:
#   first run at most 1.5 times the second;
#   second run at most 0.20 s wall and at least 30 times faster than the straightforward way;
#   peak memory at most three times the claim file plus 64 MiB;
#   the keys read only where reading them costs less than the lookups they save;
#   the CRs: peak memory at most the file plus 8 bytes a line plus 16 MiB.
# Not a test: it only reports. The machine's load is printed with it.
#
#   bench/run.sh [RUNS]      (default 5 runs of each, at least 3)
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-5}
[ "$runs" -ge 3 ] || runs=3

cmake -S . -B build/release -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build/release -j "$(nproc)" --target sorinel-cli sorinel-benchgen \
    sorinel-bench-straightforward sorinel-bench-pass sorinel-bench-first >/dev/null
bin=build/release
echo "load before: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$bin/bench/sorinel-benchgen" "$work/base"
claim="$work/base/BENCH.UKE"

# Prints "seconds peak-KiB" of one run; exit 1 (a patient lacks a disease name) is expected.
timed() {
    /usr/bin/time -f "%e %M" -o "$work/time" "$@" >/dev/null 2>"$work/err" || [ $? -eq 1 ] || {
        cat "$work/err" >&2
        exit 2
    }
    tail -n 1 "$work/time"
}
median() { sort -n | awk '{v[NR]=$1} END {print (NR%2) ? v[(NR+1)/2] : (v[NR/2]+v[NR/2+1])/2}'; }
fresh() { rm -rf "$work/run"; cp -r "$work/base" "$work/run"; }
check() { timed "$bin/src/app/sorinel-cli" check --data-dir "$work/run" "$claim"; }
plain() { timed "$bin/bench/sorinel-bench-straightforward" "$work/run" "$claim"; }

# Each first run on a copy of the generated folder, as it was before any check.
: >"$work/first"
: >"$work/plain-first"
for _ in $(seq "$runs"); do
    fresh && check >>"$work/first"
    fresh && plain >>"$work/plain-first"
done
links=$(sqlite3 "$work/run/data.dll" "SELECT count(*) FROM brain;" 2>/dev/null || echo "?")
# The second runs on the folder one check left.
fresh && check >/dev/null
: >"$work/second"
: >"$work/plain-second"
for _ in $(seq "$runs"); do
    check >>"$work/second"
    plain >>"$work/plain-second"
done
first=$(cut -d' ' -f1 "$work/first" | median)
plain_first=$(cut -d' ' -f1 "$work/plain-first" | median)
second=$(cut -d' ' -f1 "$work/second" | median)
plain_second=$(cut -d' ' -f1 "$work/plain-second" | median)
peak=$(cat "$work/first" "$work/second" | cut -d' ' -f2 | sort -n | tail -1)
echo "first run (derives links, $links learned after it), median of $runs: ${first} s;" \
    "straightforward ${plain_first} s"
echo "second run, median of $runs: ${second} s; straightforward ${plain_second} s; peak ${peak} KiB"

size_kib=$(($(stat -c %s "$claim") / 1024))
limit_kib=$((3 * size_kib + 64 * 1024))
awk -v f="$first" -v pf="$plain_first" -v s="$second" -v p="$plain_second" -v m="$peak" \
    -v l="$limit_kib" 'BEGIN {
    printf "targets: first %.2f s = %.2fx the second (<= 1.5) %s, %.1fx faster than the straightforward way\n",
        f, f / s, (f / s <= 1.5 ? "met" : "MISSED"), pf / f
    printf "         second %.2f s (<= 0.20) %s; speed-up %.1fx (>= 30) %s; memory %d KiB (<= %d) %s\n",
        s, (s <= 0.20 ? "met" : "MISSED"), p / s, (p / s >= 30 ? "met" : "MISSED"),
        m, l, (m <= l ? "met" : "MISSED") }'

# The open pass alone: what the first pays for the links it derives and stores, without the
# process's start and the file's load; and less the waits for a processor, near an idle machine's.
read -r pf ps pr puf pus pur plinks < <("$bin/bench/sorinel-bench-first" "$work/base" "$claim" "$runs")
awk -v f="$pf" -v s="$ps" -v r="$pr" -v uf="$puf" -v us="$pus" -v ur="$pur" -v l="$plinks" 'BEGIN {
    printf "open pass in process (%d links derived), median of runs: first %.0f ms, second %.0f ms: %.2fx;\n", l, f, s, r
    printf "         less the run-queue wait: first %.0f ms, second %.0f ms: %.2fx (<= 1.5) %s\n",
        uf, us, ur, (ur <= 1.5 ? "met" : "MISSED") }'

# The learned keys: read whole against looked up, on the folder each case's first check left.
echo "learned keys (ms, median of 3): read whole | pass from memory incl. the read | pass by lookups"
for spec in "month-30k" "month-300k --links 300000" "small-30k --patients 300" \
    "small-300k --patients 300 --links 300000"; do
    set -- $spec
    name=$1
    shift
    "$bin/bench/sorinel-benchgen" "$work/$name" "$@" >/dev/null
    "$bin/src/app/sorinel-cli" check --data-dir "$work/$name" "$work/$name/BENCH.UKE" \
        >/dev/null || [ $? -eq 1 ]
    read -r read memory lookups chosen keys estimated < <("$bin/bench/sorinel-bench-pass" \
        "$work/$name" "$work/$name/BENCH.UKE" 3)
    awk -v n="$name" -v r="$read" -v m="$memory" -v k="$lookups" -v c="$chosen" -v keys="$keys" \
        -v e="$estimated" 'BEGIN {
        best = (m <= k) ? "memory" : "lookups"
        printf "  %-10s %7d keys, ~%7d lookups: %7.1f | %7.1f | %8.1f -> the pass chose %s: %s\n",
            n, keys, e, r, m, k, c, (c == best ? "met" : "MISSED (" best " is faster)") }'
    rm -rf "${work:?}/$name"
done

crs="$work/CR.UKE"
head -c $((10 * 1024 * 1024)) /dev/zero | tr '\0' '\r' >"$crs"
/usr/bin/time -f "%e %M" -o "$work/time" "$bin/src/app/sorinel-cli" list "$crs" \
    >/dev/null 2>&1 || true
cr_kib=$(tail -n 1 "$work/time" | cut -d' ' -f2)
cr_limit_kib=$(((10 * 1024 * 1024 + 8 * 10 * 1024 * 1024) / 1024 + 16 * 1024))
awk -v m="$cr_kib" -v l="$cr_limit_kib" 'BEGIN {
    printf "10 MiB of bare CRs: peak %d KiB (<= %d) %s\n", m, l, (m <= l ? "met" : "MISSED") }'
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
