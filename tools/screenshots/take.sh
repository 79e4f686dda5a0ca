#!/usr/bin/env bash
# Screenshots of the main window and the individual view with the demo data, from real windows
# under Xvfb.
#
#   tools/screenshots/take.sh [PATIENT]          docs/main.png, docs/kobetu.png (1280x1024)
#   tools/screenshots/take.sh --small [PATIENT]  the same on a 1280x800 screen at a scale
#                                                factor of 1.25, in build/screenshots-small/
#
# A --small run also writes screen.png, the whole screen with both windows where they open.
set -euo pipefail
cd "$(dirname "$0")/../.."
screen=1280x1024
scale=1
out=docs
if [ "${1:-}" = "--small" ]; then
    shift
    screen=1280x800
    scale=1.25
    out=build/screenshots-small
fi
./run.sh >/dev/null
build=build/release
cmake --build "$build" -j "$(nproc)" --target sorinel-screenshots >/dev/null
mkdir -p "$out"
QT_SCALE_FACTOR=$scale xvfb-run -a -s "-screen 0 ${screen}x24" \
    "$build/tools/sorinel-screenshots" "$build/src/app" "$build/demo/DEMO.UKE" "$out" "$@"
if [ "$out" = docs ]; then
    rm -f docs/screen.png # the README shows the windows alone
    echo "docs/main.png docs/kobetu.png"
else
    echo "$out/main.png $out/kobetu.png $out/screen.png"
fi
