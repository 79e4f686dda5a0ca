#!/usr/bin/env bash
# Installs what is missing, builds the programs, places the demo data beside them (only where
# no database file is yet) and checks a claim file: the demo claim file, or the one given.
set -euo pipefail
cd "$(dirname "$0")"

scripts/deps.sh
build=build/release
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "$(nproc)" --target sorinel-cli sorinel-dataset

progdir="$build/src/app"
existing=0
for f in analyzE3.dll data.dll analyzE4.dll AutoStudy.SQ3; do
    [ -e "$progdir/$f" ] && existing=1
done
if [ "$existing" -eq 0 ]; then
    echo "Placing the demo database files in $progdir"
    "$build/tools/sorinel-dataset" build tools/demo/demo-data.txt "$progdir"
fi
mkdir -p "$build/demo"
"$build/tools/sorinel-dataset" claim tools/demo/demo-claim.txt "$build/demo/DEMO.UKE"

claim="${1:-$build/demo/DEMO.UKE}"
echo "Checking $claim"
status=0
"$progdir/sorinel-cli" check "$claim" || status=$?
# 1 only says that some patient lacks a disease name: the check itself went well.
[ "$status" -le 1 ] || exit "$status"
