#!/usr/bin/env bash
# Screenshots of the windows with the demo data, from real windows under Xvfb with a window
# manager (openbox), so that screen.png shows the title bars where the program puts them.
#
#   tools/screenshots/take.sh [PATIENT]           docs/main.png, view.png, learning.png,
#                                                 review.png, review-search.png, about.png,
#                                                 auto-learning.png, month.png, month-report.png,
#                                                 month-items.png (1280x1024)
#   tools/screenshots/take.sh --small [PATIENT]   the same on a 1280x800 screen at a scale
#                                                 factor of 1.25, in docs/small-screen/
#   tools/screenshots/take.sh --laptop [PATIENT]  the same on a 1366x768 screen, in
#                                                 docs/laptop-screen/
#
# A --small or --laptop run also writes screen.png, the whole screen with the windows where
# they open. The windows work on a fresh copy of the demo data, so the pictures never show what
# an earlier run taught.
set -euo pipefail
cd "$(dirname "$0")/../.."
screen=1280x1024
scale=1
out=docs
case "${1:-}" in
--small)
    shift
    screen=1280x800
    scale=1.25
    out=docs/small-screen
    ;;
--laptop)
    shift
    screen=1366x768
    out=docs/laptop-screen
    ;;
esac
scripts/deps.sh openbox
./run.sh >/dev/null
build=build/release
cmake --build "$build" -j "$(nproc)" --target sorinel-screenshots >/dev/null
data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT
"$build/tools/sorinel-dataset" build tools/demo/demo-data.txt "$data"
mkdir -p "$out"
QT_SCALE_FACTOR=$scale xvfb-run -a -s "-screen 0 ${screen}x24" sh -c \
    'openbox >/dev/null 2>&1 & sleep 1; exec "$0" "$@"' \
    "$build/tools/sorinel-screenshots" "$data" "$build/demo/DEMO.UKE" "$out" "$@"
# The month report's first page as a picture; the PDF itself is not kept.
pdftoppm -png -r 60 -f 1 -l 1 -singlefile "$out/month-report.pdf" "$out/month-report"
rm -f "$out/month-report.pdf"
shots="main.png view.png learning.png review.png review-search.png about.png auto-learning.png month.png month-report.png month-items.png"
if [ "$out" = docs ]; then
    rm -f docs/screen.png # the README shows the windows alone
else
    shots="$shots screen.png"
fi
for s in $shots; do printf '%s ' "$out/$s"; done
echo
