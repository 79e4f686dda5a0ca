#!/bin/sh
# Counts the unbacked item lines of a claim file step by step: no exemptions, then each group
# of exemptions in turn, then the additions rule; and lists what each step took away, by item.
# Nothing is taught. The masters are imported into a fresh folder, which is removed at the end.
#
#   scripts/exemption-steps.sh SORINEL_CLI CLAIM_FILE MASTER_FILE...
set -eu
cli=$1 claim=$2
shift 2
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
"$cli" import-masters --data-dir "$dir" "$@" >/dev/null

# The unbacked rows of the CSV as "kind code name", one per item line; an addition's mark is
# left off so that the same line compares equal before and after the rule.
unbacked() {
    "$cli" check --data-dir "$dir" --csv "$@" "$claim" 2>/dev/null |
        awk -F, '$3 == "病名もれ" { print $4 " " $5 " " $6 }' | sed 's/（基本項目に従う）$//' || true
}

step() {
    label=$1
    shift
    unbacked "$@" | sort >"$dir/now"
    printf '%-28s %5d unbacked item lines\n' "$label" "$(wc -l <"$dir/now")"
    if [ -f "$dir/before" ]; then
        comm -23 "$dir/before" "$dir/now" | uniq -c |
            sort -rn | sed 's/^/      removed /'
    fi
    mv "$dir/now" "$dir/before"
}

step "no exemptions" --no-additions-rule
for group in basic-fees common-fees injection-fees imaging-fees inclusive-fees; do
    "$cli" exempt-$group --data-dir "$dir" >/dev/null
    step "+ $group" --no-additions-rule
done
step "+ additions rule"
