#!/usr/bin/env bash
# Builds the Debian package from a build tree and inspects it: the files it installs (and
# nothing else), its dependencies, its version (the project's, given by the build), the desktop
# entry and the file type. The package is built again only when what goes into it changed.
#   package_test.sh BUILD-DIR VERSION
set -euo pipefail
build=$1
version=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

cache="$build/package-test"
source=$(cd "$(dirname "$0")/../.." && pwd)
inputs=$( (cd "$build" && cat src/app/sorinel src/app/sorinel-cli packaging/*.gz CPackConfig.cmake
    cat "$source/README.md" "$source/packaging/copyright" "$source"/tools/desktop/*) |
    sha256sum | cut -d' ' -f1)
if [ "$(cat "$cache/inputs" 2>/dev/null)" != "$inputs" ]; then
    rm -rf "$cache"
    mkdir -p "$cache"
    (cd "$build" && cpack -B "$work/cpack" >"$work/cpack.log" 2>&1) ||
        { cat "$work/cpack.log"; exit 1; }
    cp "$work"/cpack/sorinel_*.deb "$cache/"
    echo "$inputs" >"$cache/inputs"
fi
deb=$(ls "$cache"/sorinel_*.deb)

# Exactly these files, nothing stray.
dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $NF}' | sed 's|^\./||' | sort >"$work/files"
cat >"$work/expected" <<'LIST'
usr/bin/sorinel
usr/bin/sorinel-cli
usr/share/applications/sorinel.desktop
usr/share/doc/sorinel/README.md
usr/share/doc/sorinel/copyright
usr/share/icons/hicolor/scalable/apps/sorinel.svg
usr/share/man/man1/sorinel-cli.1.gz
usr/share/man/man1/sorinel.1.gz
usr/share/mime/packages/sorinel-uke.xml
LIST
diff -u "$work/expected" "$work/files" || fail "the package installs other files than these"

depends=$(dpkg-deb -f "$deb" Depends)
for want in libqt6widgets6 libqt6gui6 libqt6core6 libsqlite3-0 libstdc++6 fonts-ipafont-gothic \
    qt6-translations-l10n xdg-utils; do
    [[ "$depends" == *"$want"* ]] || fail "Depends lacks $want: $depends"
done
[ "$(dpkg-deb -f "$deb" Package)" = sorinel ] || fail "package name"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "version"

dpkg-deb -x "$deb" "$work/root"
desktop-file-validate "$work/root/usr/share/applications/sorinel.desktop" \
    || fail "the desktop entry does not validate"
grep -qx 'Icon=sorinel' "$work/root/usr/share/applications/sorinel.desktop" || fail "Icon= line"
grep -q 'glob pattern="\*.UKE"' "$work/root/usr/share/mime/packages/sorinel-uke.xml" \
    || fail "the *.UKE file type"
gzip -t "$work/root/usr/share/man/man1/sorinel.1.gz" "$work/root/usr/share/man/man1/sorinel-cli.1.gz"
[ "$("$work/root/usr/bin/sorinel-cli" --version)" = "sorinel-cli $version" ] ||
    fail "sorinel-cli --version"
for page in sorinel sorinel-cli; do
    zcat "$work/root/usr/share/man/man1/$page.1.gz" | grep '^\.TH' | grep -qF "\"sorinel $version\"" ||
        fail "the version in man page $page"
    # Debian's default locale reads the Japanese words, and the glosses stand beside them.
    shown=$(LANG=C.UTF-8 LC_ALL=C.UTF-8 MANWIDTH=200 man -l "$work/root/usr/share/man/man1/$page.1.gz" 2>&1)
    for word in 病名もれ 対象外 "(a missing disease name)"; do
        [[ "$shown" == *"$word"* ]] || fail "man page $page under C.UTF-8 lacks $word"
    done
done

# The licence beside the README, the description's summary said once, the file type in both
# languages.
grep -q '^License: Expat' "$work/root/usr/share/doc/sorinel/copyright" || fail "the copyright file"
cmp -s "$work/root/usr/share/doc/sorinel/README.md" "$source/README.md" ||
    fail "the README in /usr/share/doc/sorinel"
description=$(dpkg-deb -f "$deb" Description)
summary=$(head -1 <<<"$description")
[ "$(grep -cF "$summary" <<<"$description")" = 1 ] ||
    fail "the description repeats its summary: $description"
[ "$(wc -l <<<"$description")" -gt 1 ] || fail "the description has no long part"
# A line indented by two blanks would be shown verbatim, unwrapped.
! tail -n +2 <<<"$description" | grep -q '^  ' || fail "the description's lines are indented twice"
grep -q '<comment xml:lang="ja">' "$work/root/usr/share/mime/packages/sorinel-uke.xml" ||
    fail "the Japanese name of the file type"
echo "package ok: $(basename "$deb")"
