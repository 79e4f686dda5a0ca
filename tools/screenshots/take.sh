#!/usr/bin/env bash
# Screenshots of the windows with the demo data, from real windows
# under Xvfb: docs/main.png, kobetu.png, gakusyuu.png, naiyou.png, help.png and u5.png.
set -euo pipefail
cd "$(dirname "$0")/../.."
./run.sh >/dev/null
build=build/release
cmake --build "$build" -j "$(nproc)" --target sorinel-screenshots >/dev/null
mkdir -p docs
xvfb-run -a -s "-screen 0 1280x1024x24" \
    "$build/tools/sorinel-screenshots" "$build/src/app" "$build/demo/DEMO.UKE" docs "$@"
echo "docs/main.png docs/kobetu.png docs/gakusyuu.png docs/naiyou.png docs/help.png docs/u5.png"
