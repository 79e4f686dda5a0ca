#!/usr/bin/env bash
# Builds the Debian package of the two programs: build/release/sorinel_<version>_<arch>.deb
# Installs what is missing first, as test.sh does. Install it with `sudo apt install ./FILE.deb`.
set -euo pipefail
cd "$(dirname "$0")"

scripts/deps.sh
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
# Only what the package holds: the tests are not built for it (the install step does not build
# the whole tree, see CMakeLists.txt).
echo "== building the programs and the manual pages"
cmake --build build/release -j "$(nproc)" --target sorinel sorinel-cli manpages
echo "== packing"
(cd build/release && cpack)
ls build/release/sorinel_*.deb
