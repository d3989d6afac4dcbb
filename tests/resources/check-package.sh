#!/usr/bin/env bash
# cpack -G DEB makes one package of the project's version, named as Debian names its
# files, depending on the run-time libraries and on no -dev package, and holding the
# program's own files only, the program stripped.
#   check-package.sh <build directory> <project version> <resources directory>
set -euo pipefail
build=$1 version=$2 resources=$3
dest=$(mktemp -d)
trap 'rm -rf "$dest"' EXIT

cpack -G DEB --config "$build/CPackConfig.cmake" -B "$dest/out" >"$dest/log" 2>&1 || {
    cat "$dest/log"; exit 1; }
status=0
fail() { echo "FAIL: $*"; status=1; }

name=vesk-noise_${version}_$(dpkg --print-architecture).deb
made=$(cd "$dest/out" && ls -- *.deb)
if [ "$made" != "$name" ]; then
    fail "made '$made', not $name"
    exit 1
fi
deb=$dest/out/$name

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = vesk-noise ] || fail "Package is '$(field Package)'"
[ "$(field Version)" = "$version" ] || fail "Version is '$(field Version)'"
[ "$(field Section)" = sound ] || fail "Section is '$(field Section)'"
# A new version needs its entry in the metainfo's releases, newest first.
release=$(grep -o -m1 '<release version="[^"]*"' "$resources/io.github.vesknoise.VeskNoise.metainfo.xml")
[ "$release" = "<release version=\"$version\"" ] || fail "metainfo's newest release: $release"

depends=$(field Depends)
# Debian 13 renamed the libraries whose ABI changed with a 64-bit time_t: libgtk-3-0t64.
for lib in 'libgtk-3-0(t64)?' libpulse0; do
    grep -qE "(^|, )$lib( |,|$)" <<<"$depends" || fail "Depends lacks $lib: $depends"
done
if grep -qE -- '-dev( |,|$)' <<<"$depends"; then fail "Depends names a -dev package: $depends"; fi

# Files only: the directories that hold them come along.
files=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { print $6 }' | sort)
expected=$(sort <<'LIST'
./usr/bin/vesk-noise
./usr/share/applications/vesk-noise.desktop
./usr/share/icons/hicolor/16x16/apps/vesk-noise.png
./usr/share/icons/hicolor/32x32/apps/vesk-noise.png
./usr/share/metainfo/io.github.vesknoise.VeskNoise.metainfo.xml
LIST
)
[ "$files" = "$expected" ] || fail "package files differ:
$(diff <(echo "$expected") <(echo "$files") || true)"

dpkg-deb -x "$deb" "$dest/root"
program=$dest/root/usr/bin/vesk-noise
[ -x "$program" ] || fail "usr/bin/vesk-noise is not executable"
kind=$(file -b "$program")
[[ $kind == ELF*executable* && $kind == *", stripped"* ]] ||
    fail "usr/bin/vesk-noise is not a stripped ELF executable: $kind"
exit $status
