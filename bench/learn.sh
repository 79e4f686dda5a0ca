#!/usr/bin/env bash
# Times the automatic learning's collection pass (`sorinel-cli learn`) on the check's generated
# hospital-sized data set, after one check has derived the links a clinic would have: from an
# empty statistics file each run, then the proposals (CurrentProposal) on the gathered statistics,
# and the same pass done the straightforward way (statements prepared per use, no index in
# AutoStudy.SQ3, every score read and written row by row, a commit after every new row),
# stopped after a time limit. Prints medians and compares them with the targets: the pass at
# most 1.0 s wall and at least 50 times faster than the straightforward way, CurrentProposal at most
# 50 ms. Not a test: it only reports. The machine's load is printed with it.
#
# Beside it: the floor under the pass's write (the same rows inserted by a bare loop of SQLite
# calls with the pass's settings, and the indexes built); with OLD=path/to/an/older/sorinel-cli
# the older build's pass timed in turns with this one (each pair on the same fresh copy), the
# medians, their ratio, and whether both left the scores of Auto and CountIY alike; and the
# precision of the proposals, procedures beside drugs and materials, on the generator's planned
# month, whose true links it knows (PRECISION=0 leaves it out).
#
#   [OLD=…] [PRECISION=0] bench/learn.sh [RUNS] [LIMIT-SECONDS]   (default 3 runs, 600 s)
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-3}
limit=${2:-600}

cmake -S . -B build/release -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build/release -j "$(nproc)" --target sorinel-cli sorinel-benchgen \
    sorinel-bench-learn >/dev/null
cli=build/release/src/app/sorinel-cli
tool=build/release/bench/sorinel-bench-learn
echo "load before: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
build/release/bench/sorinel-benchgen "$work/base" --plan
claim="$work/base/BENCH.UKE"
"$cli" check --data-dir "$work/base" "$claim" >/dev/null || [ $? -eq 1 ]

fresh() { rm -rf "$work/run"; cp -r "$work/base" "$work/run"; }
median() { sort -n | awk '{v[NR]=$1} END {print (NR%2) ? v[(NR+1)/2] : (v[NR/2]+v[NR/2+1])/2}'; }

: >"$work/pass"
: >"$work/old"
# The scores and counts: an older build may keep no support (Auto.c5, c6).
dump() { sqlite3 "$1/AutoStudy.SQ3" "SELECT c1, c2, c3, c4 FROM Auto ORDER BY rowid; SELECT * FROM CountIY ORDER BY rowid;" | sha256sum; }
for _ in $(seq "$runs"); do
    if [ -n "${OLD:-}" ]; then
        fresh
        /usr/bin/time -f "%e" -o "$work/time" "$OLD" learn --data-dir "$work/run" "$claim" >/dev/null
        cat "$work/time" >>"$work/old"
        dump "$work/run" >"$work/old.dump"
    fi
    fresh
    /usr/bin/time -f "%e" -o "$work/time" "$cli" learn --data-dir "$work/run" "$claim" \
        >"$work/out"
    cat "$work/time" >>"$work/pass"
done
pass=$(median <"$work/pass")
rows=$(sqlite3 "$work/run/AutoStudy.SQ3" "SELECT count(*) FROM Auto;" 2>/dev/null || echo "?")
echo "learn, median of $runs: ${pass} s ($rows score rows, $(($(wc -l <"$work/out") - 1)) proposed lines); runs: $(tr '\n' ' ' <"$work/pass")"
if [ -n "${OLD:-}" ]; then
    old=$(median <"$work/old")
    same=$([ "$(dump "$work/run")" = "$(cat "$work/old.dump")" ] && echo "alike" || echo "DIFFERENT")
    awk -v o="$old" -v n="$pass" -v s="$same" -v r="$(tr '\n' ' ' <"$work/old")" 'BEGIN {
        printf "older build, in turns with it: median %.2f s (runs: %s); new/old %.2f; scores and counts %s\n", o, r, n / o, s }'
fi
"$tool" inserts "$work/run/AutoStudy.SQ3" "$work/floor.SQ3" | sed 's/^/floor, a bare insert loop of the same rows: /'
echo "the pass's file: $(stat -c %s "$work/run/AutoStudy.SQ3") bytes"

read -r printlist lines < <("$tool" printlist "$work/run" 9)
echo "CurrentProposal after it, median of 9: ${printlist} ms ($lines lines)"

fresh
status=0
/usr/bin/time -f "%e" -o "$work/time" timeout "$limit" "$tool" straightforward "$work/run" \
    "$claim" >/dev/null || status=$?
if [ "$status" -eq 124 ]; then
    straight=$limit
    echo "straightforward: stopped after ${limit} s"
else
    straight=$(tail -n 1 "$work/time")
    echo "straightforward: ${straight} s"
fi

awk -v s="$pass" -v p="$straight" -v t="$status" -v l="$printlist" 'BEGIN {
    more = (t == 124) ? "more than " : ""
    printf "targets: wall %.2f s (<= 1.0) %s; speed-up %s%.1fx (>= 50) %s; CurrentProposal %.1f ms (<= 50) %s\n",
        s, (s <= 1.0 ? "met" : "MISSED"), more, p / s, (p / s >= 50 ? "met" : "MISSED"),
        l, (l <= 50 ? "met" : "MISSED") }'
if [ "${PRECISION:-1}" != 0 ]; then
    planned="$work/base/PLANNED.UKE"
    for kinds in drugs procedures,drugs,materials; do
        fresh
        /usr/bin/time -f "%e" -o "$work/time" "$cli" learn --kinds "$kinds" --data-dir "$work/run" \
            "$planned" >/dev/null
        echo "planned month, learn --kinds $kinds: $(cat "$work/time") s"
        "$tool" precision "$work/run" "$work/base/PLAN.txt" 100 | sed 's/^/  /'
    done
fi
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
