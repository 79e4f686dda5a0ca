#!/usr/bin/env bash
# Times the commands on the generated hospital month (5,000 patients, 30,000 learned links) three
# ways: on the data folder's files (local), on a private PostgreSQL server reached through
# sorinel-netproxy (server), and through the same relay holding every round trip 2 ms more
# (server + 2 ms), as a server across a clinic's network would. Each run of a command that writes
# starts from the same state: a copy of the folder, or a database cloned from a template on the
# server. Prints the medians, the round trips the delay suggests ((server + 2 ms - server) / 2 ms)
# and compares each with the target: at most twice its time on the server without the delay.
# Not a test: it only reports. The machine's load is printed with it.
#
#   bench/server.sh [RUNS] [NAME...]     (default 3 runs; every command unless NAMEs are given:
#                                         check second learn register import export upload
#                                         download exempt window)
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-3}
shift || true
only=" $* "
wanted() { [ "$only" = "  " ] || [[ "$only" == *" $1 "* ]]; }

cmake -S . -B build/release -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
targets=(sorinel-cli sorinel-benchgen sorinel-netproxy)
window=0
if wanted window && command -v xvfb-run >/dev/null &&
    cmake --build build/release -j "$(nproc)" --target sorinel-bench-window >/dev/null 2>&1; then
    window=1
fi
cmake --build build/release -j "$(nproc)" --target "${targets[@]}" >/dev/null
bin=build/release
cli=$PWD/$bin/src/app/sorinel-cli
masters=../shared/corpus/masters/s_ALL20240531.csv
echo "load before: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores"

work=$(mktemp -d)
# Under /tmp itself, open to the server's own user: the work folder is not.
pg=$(mktemp -d /tmp/sorinel-pg-XXXXXX)
chmod 755 "$pg"
cleanup() {
    # A relay is started inside $(...): its pid comes back through a file, not a variable.
    for f in "$work"/relay*.pid; do [ -f "$f" ] && kill "$(cat "$f")" 2>/dev/null || true; done
    tests/support/test_server.sh stop "$pg/cluster" >/dev/null 2>&1 || true
    rm -rf "$work" "$pg"
}
trap cleanup EXIT
# Neither the user's settings nor a server set in the environment.
export XDG_CONFIG_HOME=$work/config
unset SORINEL_SERVER
tests/support/test_server.sh start "$pg/cluster"
pgport=$(cat "$pg/cluster/port")
relay() {
    local out=$work/relay$1
    "$bin/tools/sorinel-netproxy" --to "127.0.0.1:$pgport" --delay-ms "$1" </dev/null >"$out" 2>&1 &
    echo $! >"$out.pid"
    for _ in $(seq 100); do
        grep -q '^port ' "$out" 2>/dev/null && break
        sleep 0.05
    done
    sed -n 's/^port //p' "$out"
}
fast=$(relay 0)
slow=$(relay 2)
url() { echo "postgresql://sorinel@127.0.0.1:$1/$2"; }
sql() { psql -X -q -v ON_ERROR_STOP=1 -d "$(url "$pgport" postgres)" -c "$1" >/dev/null; }
# A new database from a template; the template's last session may still be closing.
clones=0
clone() {
    local name=r$((clones += 1))
    for _ in $(seq 100); do
        sql "CREATE DATABASE $name TEMPLATE $1" 2>/dev/null && {
            echo "$name"
            return
        }
        sleep 0.1
    done
    echo "bench/server.sh: cannot clone $1" >&2
    exit 2
}

# Runs a command; exit 1 (a patient lacks a disease name) is expected of a check.
run() {
    "$@" >"$work/out" 2>"$work/err" || [ $? -eq 1 ] || {
        echo "bench/server.sh: failed: $*" >&2
        cat "$work/err" >&2
        exit 2
    }
}
# Appends the seconds of one run to $work/res/NAME.PLACE.
timed() {
    local file=$work/res/$1.$2
    shift 2
    /usr/bin/time -f "%e" -o "$work/time" "$@" >"$work/out" 2>"$work/err" || [ $? -eq 1 ] || {
        echo "bench/server.sh: failed: $*" >&2
        cat "$work/err" >&2
        exit 2
    }
    tail -n 1 "$work/time" >>"$file"
}
mkdir -p "$work/res"

# The folders: the generated month (base), after its first check (derived), after a learning
# pass (learned); the folder a server's terminal uses (srv: masters and indications only); the
# real procedure master (real).
"$bin/bench/sorinel-benchgen" "$work/base" >/dev/null
claim=$work/base/BENCH.UKE
cp -r "$work/base" "$work/derived"
run "$cli" check --data-dir "$work/derived" "$claim"
cp -r "$work/derived" "$work/learned"
run "$cli" learn --data-dir "$work/learned" "$claim"
mkdir "$work/srv"
cp "$work/base/analyzE3.dll" "$work/base/analyzE4.dll" "$work/srv/"
run "$cli" learned export --data-dir "$work/base" "$work/learned.tsv"
if [ -f "$masters" ]; then
    run "$cli" init --data-dir "$work/real"
    run "$cli" import-masters --data-dir "$work/real" "$masters"
fi

# The same states on the server, as templates.
sql "CREATE DATABASE t_empty"
run "$cli" server init --server "$(url "$pgport" t_empty)"
sql "CREATE DATABASE t_base TEMPLATE t_empty"
cp -r "$work/base" "$work/up"
run "$cli" server upload --data-dir "$work/up" --server "$(url "$pgport" t_base)"
sql "CREATE DATABASE t_derived TEMPLATE t_base"
run "$cli" check --data-dir "$work/srv" --server "$(url "$pgport" t_derived)" "$claim"
sql "CREATE DATABASE t_learned TEMPLATE t_derived"
run "$cli" learn --data-dir "$work/srv" --server "$(url "$pgport" t_learned)" "$claim"
cp -r "$work/learned" "$work/upsrc"

# One run of NAME at each place. `$1` the name, `$2` the folder state to copy for local (or ""),
# `$3` the template for the server (or "" for none), then the command with DIR and SERVER
# standing for the place.
places() {
    local name=$1 state=$2 template=$3
    shift 3
    local place dir db args
    for place in local server slow; do
        if [ "$place" = local ]; then
            [ -n "$state" ] || continue
            if [ "$state" = fresh ]; then
                rm -rf "$work/run" && run "$cli" init --data-dir "$work/run"
            else
                rm -rf "$work/run" && cp -r "$work/$state" "$work/run"
            fi
            dir=$work/run
            db=
        else
            [ -n "$template" ] || continue
            dir=$work/srv
            [ "$name" != exempt ] || dir=$work/real
            db=$(clone "$template")
        fi
        local port=$fast
        [ "$place" = slow ] && port=$slow
        args=()
        for a in "$@"; do
            case "$a" in
            DIR) args+=(--data-dir "$dir") ;;
            SERVER) [ -z "$db" ] || args+=(--server "$(url "$port" "$db")") ;;
            *) args+=("$a") ;;
            esac
        done
        # A download wants a folder without learned data of its own.
        [ "$name" != download ] || rm -rf "$work/down"
        timed "$name" "$place" "${args[@]}"
        if [ "$name" = exempt ]; then
            args+=(--remove)
            timed remove "$place" "${args[@]}"
        fi
        if [ "$name" = check ]; then
            timed second "$place" "${args[@]}"
        fi
        [ -z "$db" ] || sql "DROP DATABASE $db"
    done
}

for _ in $(seq "$runs"); do
    if wanted check || wanted second; then
        places check base t_base "$cli" check DIR SERVER "$claim"
    fi
    wanted learn && places learn derived t_derived "$cli" learn DIR SERVER "$claim"
    wanted register && places register learned t_learned "$cli" proposals DIR SERVER --register
    wanted import && places import fresh t_empty "$cli" learned import DIR SERVER "$work/learned.tsv"
    wanted export && places export base t_base "$cli" learned export DIR SERVER "$work/x.tsv"
    wanted upload && places upload "" t_empty "$cli" server upload --data-dir "$work/upsrc" SERVER
    if wanted download; then
        rm -rf "$work/down"
        places download "" t_learned "$cli" server download --data-dir "$work/down" SERVER
        rm -rf "$work/down"
    fi
    if wanted exempt && [ -d "$work/real" ]; then
        places exempt real t_empty "$cli" exempt-basic-fees DIR SERVER
    fi
    if [ "$window" -eq 1 ]; then
        for place in local server slow; do
            if [ "$place" = local ]; then
                rm -rf "$work/run" && cp -r "$work/base" "$work/run"
                dir=$work/run address=
            else
                port=$fast
                [ "$place" = slow ] && port=$slow
                db=$(clone t_base)
                dir=$work/srv address=$(url "$port" "$db")
            fi
            read -r first later step _ < <(xvfb-run -a -s "-screen 0 1280x1024x24" \
                "$bin/bench/sorinel-bench-window" "$dir" "$claim" 3 "$address" 2>"$work/err") || {
                cat "$work/err" >&2
                exit 2
            }
            echo "$first" >>"$work/res/wfirst.$place"
            echo "$later" >>"$work/res/wlater.$place"
            awk -v s="$step" 'BEGIN { print s / 1000 }' >>"$work/res/wstep.$place"
            [ "$place" = local ] || sql "DROP DATABASE $db"
        done
    fi
done

median() { sort -n | awk '{v[NR]=$1} END {print (NR%2) ? v[(NR+1)/2] : (v[NR/2]+v[NR/2+1])/2}'; }
of() { [ -s "$work/res/$1.$2" ] && median <"$work/res/$1.$2" || echo "-"; }
echo "seconds, median of $runs (round trips estimated from the delay):"
printf "  %-34s %8s %8s %12s %7s %7s\n" command local server "server+2ms" trips ratio
missed=0
for row in "check:check, first (derives links)" "second:check, second" "learn:learn" \
    "register:proposals --register" "import:learned import (30,300 rows)" \
    "export:learned export" "upload:server upload" "download:server download" \
    "exempt:exempt-basic-fees (real master)" "remove:exempt-basic-fees --remove" \
    "wfirst:window, first open" "wlater:window, open again" "wstep:window, one patient shown"; do
    key=${row%%:*}
    label=${row#*:}
    [ -s "$work/res/$key.slow" ] || [ -s "$work/res/$key.local" ] || continue
    l=$(of "$key" local) s=$(of "$key" server) d=$(of "$key" slow)
    line=$(awk -v n="$label" -v l="$l" -v s="$s" -v d="$d" 'BEGIN {
        if (s == "-" || d == "-") { printf "  %-34s %8s %8s %12s", n, l, s, d; exit }
        r = d / s
        printf "  %-34s %8s %8.3f %12.3f %7d %6.1fx %s", n, l, s, d, (d - s) / 0.002, r,
            (r <= 2 ? "met" : "MISSED") }')
    echo "$line"
    [[ "$line" != *MISSED* ]] || missed=1
done
echo "target: each at most 2x its time on the server without the delay"
[ "$missed" -eq 0 ] || echo "a target was MISSED"
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
