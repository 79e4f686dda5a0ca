#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test twice: a normal build and one with
# AddressSanitizer and UndefinedBehaviorSanitizer. Exits non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")"

scripts/deps.sh

jobs=$(nproc)
# The tests run one more than there are cores: several of them wait (for a server, a lock, a
# bound) more than they work.
for variant in release asan; do
    dir="build/$variant"
    sanitize=OFF
    [ "$variant" = asan ] && sanitize=ON
    echo "== $variant build"
    # Line tables only (-g1): enough for every backtrace and sanitizer report, and quicker to
    # build than full debug information.
    # Warnings are errors here, where a change is tested, and not in a user's plain build.
    cmake -S . -B "$dir" -DSORINEL_SANITIZE=$sanitize -DSORINEL_WERROR=ON \
        -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" \
        >/dev/null
    cmake --build "$dir" -j "$jobs"
    echo "== $variant tests"
    ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
        ctest --test-dir "$dir" --output-on-failure -j "$((jobs + 1))"
done
