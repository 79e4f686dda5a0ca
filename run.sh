#!/usr/bin/env bash
# Installs what is missing, builds the programs, places the demo data beside them (only where
# no database file is yet) and starts the desktop program on the demo claim file, or on the
# claim file given. Without a display it says so and checks the file on the command line.
set -euo pipefail
cd "$(dirname "$0")"

scripts/deps.sh
build=build/release
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "$(nproc)" --target sorinel sorinel-cli sorinel-dataset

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

if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
    exec "$progdir/sorinel" "$claim"
fi
echo "No display here (DISPLAY is not set): checking $claim on the command line instead."
status=0
"$progdir/sorinel-cli" check "$claim" || status=$?
# 1 only says that some patient lacks a disease name: the check itself went well.
[ "$status" -le 1 ] || exit "$status"
