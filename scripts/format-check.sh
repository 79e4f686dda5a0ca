#!/usr/bin/env bash
# Checks every tracked C++ file of the tree against .clang-format: prints the files that
# clang-format would change and exits non-zero when there is one. The check uses the
# clang-format of the distribution (scripts/deps.sh clang-format installs it): another version
# formats some lines otherwise.
#
#   scripts/format-check.sh          lists the files that differ
#   scripts/format-check.sh --fix    and formats them in place
set -euo pipefail
cd "$(dirname "$0")/.."

fix=no
case "${1:-}" in
'') ;;
--fix) fix=yes ;;
*) echo "usage: scripts/format-check.sh [--fix]" >&2; exit 2 ;;
esac
if ! command -v clang-format >/dev/null; then
    echo "format-check.sh: clang-format is needed (scripts/deps.sh clang-format)" >&2
    exit 2
fi

files=()
while IFS= read -r -d '' file; do
    files+=("$file")
done < <(git ls-files -z -- 'src/*.cpp' 'src/*.h' 'tests/*.cpp' 'tests/*.h' 'tools/*.cpp' \
    'tools/*.h' 'bench/*.cpp' 'bench/*.h' 'fuzz/*.cpp' 'fuzz/*.h')
# One clang-format for all the files (one each takes minutes on a busy machine); it reports
# every place it would change as FILE:LINE:COL: error: ...
status=0
report=$(clang-format --dry-run -Werror "${files[@]}" 2>&1) || status=$?
differ=()
while IFS= read -r file; do
    [ -n "$file" ] && differ+=("$file")
done < <(sed -n 's/^\(.*\):[0-9]*:[0-9]*: error: code should be clang-formatted.*/\1/p' <<<"$report" |
    sort -u)
if [ ${#differ[@]} -eq 0 ]; then
    # A failure that names no file (an unreadable .clang-format, say) is shown as it came.
    [ "$status" -eq 0 ] || { printf '%s\n' "$report" >&2; exit 2; }
    exit 0
fi

echo "not formatted as .clang-format says ($(clang-format --version)):"
printf '  %s\n' "${differ[@]}"
if [ "$fix" = yes ]; then
    clang-format -i "${differ[@]}"
    echo "formatted them"
    exit 0
fi
echo "scripts/format-check.sh --fix formats them"
exit 1
