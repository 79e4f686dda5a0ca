#!/usr/bin/env bash
# Installs what the build, the tests and the windows need, only when something is missing.
# Packages given as arguments are needed too (.ci/run asks for clang, for the fuzzing). The
# tests start PostgreSQL servers of their own; the system's cluster is never touched.
set -euo pipefail

packages=(build-essential cmake pkg-config libsqlite3-dev libgtest-dev libgmock-dev
          qt6-base-dev xvfb xauth fonts-ipafont-gothic qt6-translations-l10n poppler-utils
          dpkg-dev desktop-file-utils libpq-dev postgresql "$@")

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q '^install ok installed$' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
