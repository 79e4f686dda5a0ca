#!/usr/bin/env bash
# Builds the Debian package of the two programs: build/release/sorinel_<version>_<arch>.deb
# Installs what is missing first, as test.sh does. Install it with `sudo apt install ./FILE.deb`.
set -euo pipefail
cd "$(dirname "$0")"

scripts/deps.sh
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build/release -j "$(nproc)" --target sorinel sorinel-cli manpages
(cd build/release && cpack >/dev/null)
ls build/release/sorinel_*.deb
