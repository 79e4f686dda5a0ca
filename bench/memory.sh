#!/usr/bin/env bash
# Weighs the peak memory (maximum resident set) of `sorinel-cli check` and `check --csv` on claim
# files whose bulk is one line: a patient whose RE record holds one field as long as the file
# (the name in ASCII, the name in Shift_JIS, the chart number, a treatment month that is no
# month, a field nobody reads), and on the generated hospital month of 5,000 patients. Compares
# each with the target: at most twice the file plus 64 MiB, that is, a field is never copied
# beside the line it stands in more than once at a time. Not a test: it only reports.
#
#   bench/memory.sh [MIB]      (default 1024: a file of 1 GiB; it needs about three times that
#                               in the temporary folder's file system and in memory)
set -euo pipefail
cd "$(dirname "$0")/.."
mib=${1:-1024}

cmake -S . -B build/release -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build/release -j "$(nproc)" --target sorinel-cli sorinel-benchgen \
    sorinel-dataset >/dev/null
bin=build/release
cli=$bin/src/app/sorinel-cli
echo "load before: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$bin/tools/sorinel-dataset" build tools/demo/demo-data.txt "$work/data" >/dev/null

# One RE line: `head`, then `fill` repeated to MIB MiB in all; no line end.
one_line() {
    local head=$1 fill=$2 file=$3
    { printf '%s' "$head"; head -c $((mib * 1024 * 1024 - ${#head})) /dev/zero | tr '\0' "$fill"; } \
        >"$file"
}

missed=0
# Prints the peak of one run against the target; exit 1 (a patient lacks a disease name) is
# expected, and so is 0.
weigh() {
    local label=$1 data=$2 claim=$3
    shift 3
    /usr/bin/time -f "%M" -o "$work/time" "$cli" check --data-dir "$data" "$@" "$claim" \
        >/dev/null 2>"$work/err" || [ $? -eq 1 ] || {
        cat "$work/err" >&2
        exit 2
    }
    local peak size limit
    peak=$(tail -n 1 "$work/time")
    size=$(($(stat -c %s "$claim") / 1024))
    limit=$((2 * size + 64 * 1024))
    [ "$peak" -le "$limit" ] || missed=1
    awk -v l="$label" -v p="$peak" -v s="$size" -v m="$limit" 'BEGIN {
        printf "  %-38s peak %8d KiB = %4.2fx the file (<= %d KiB) %s\n",
            l, p, p / s, m, (p <= m ? "met" : "MISSED") }'
}

echo "one line of $mib MiB (peak at most twice the file plus 64 MiB):"
for shape in "name:RE,1,1112,202410,:A" "name-sjis:RE,1,1112,202410,:\203" \
    "chart:RE,1,1112,202410,N,1,19800101,,,,,,,:7" "month:RE,1,1112,:A" "unread:RE,:A"; do
    IFS=: read -r name head fill <<<"$shape"
    one_line "$head" "$fill" "$work/line.UKE"
    weigh "$name, check" "$work/data" "$work/line.UKE"
    weigh "$name, check --csv" "$work/data" "$work/line.UKE" --csv
    rm -f "$work/line.UKE"
done

echo "the generated month of 5,000 patients:"
"$bin/bench/sorinel-benchgen" "$work/month" >/dev/null
weigh "month, check" "$work/month" "$work/month/BENCH.UKE"
weigh "month, check --csv" "$work/month" "$work/month/BENCH.UKE" --csv
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
[ "$missed" -eq 0 ] || echo "a target was MISSED"
