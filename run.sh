#!/usr/bin/env bash
# Installs what is missing, builds the programs, and lists the patients of a claim file.
set -euo pipefail
cd "$(dirname "$0")"

scripts/deps.sh
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build/release -j "$(nproc)" --target sorinel-cli

if [ $# -lt 1 ]; then
    echo "usage: ./run.sh CLAIMFILE.UKE" >&2
    exit 2
fi
exec build/release/src/app/sorinel-cli list "$@"
