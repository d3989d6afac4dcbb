#!/usr/bin/env bash
# cpack -G DEB makes one package of the project's version, named as Debian names its
# files, depending on the run-time libraries and on no -dev package, and holding the
# program's own files only, the program stripped, with the modes Debian wants even
# when the one who packs it has a umask of 0002, and nothing lintian calls an error.
#   check-package.sh <build directory> <project version> <resources directory>
set -euo pipefail
build=$1 version=$2 resources=$3
dest=$(mktemp -d)
trap 'rm -rf "$dest"' EXIT

# The maintainer is the packager's, taken from the environment as Debian's tools take
# it; whatever the build's cache holds is left out.
packager="A Packager <packager@example.org>"
(umask 0002
    DEBFULLNAME=${packager% <*} DEBEMAIL=packager@example.org \
        cpack -G DEB --config "$build/CPackConfig.cmake" -B "$dest/out" \
        -D CPACK_DEBIAN_PACKAGE_MAINTAINER= >"$dest/log" 2>&1) || {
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
[ "$(field Maintainer)" = "$packager" ] || fail "Maintainer is '$(field Maintainer)'"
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
./usr/share/doc/vesk-noise/changelog.gz
./usr/share/doc/vesk-noise/copyright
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

# Packed under umask 0002: directories and the program rwxr-xr-x, files rw-r--r--.
modes=$(dpkg-deb -c "$deb" | awk '
    $6 == "./usr/bin/vesk-noise" { if ($1 != "-rwxr-xr-x") print $1, $6; next }
    $1 ~ /^d/ { if ($1 != "drwxr-xr-x") print $1, $6; next }
    $1 != "-rw-r--r--" { print $1, $6 }')
[ -z "$modes" ] || fail "modes other than Debian's:
$modes"

# The changelog's newest entry is this version, signed by the package's maintainer.
entry() { dpkg-parsechangelog -l "$dest/changelog" -S "$1"; }
zcat "$dest/root/usr/share/doc/vesk-noise/changelog.gz" >"$dest/changelog" ||
    fail "usr/share/doc/vesk-noise/changelog.gz is no gzip file"
[ "$(entry Version)" = "$version" ] || fail "changelog's newest version is '$(entry Version)'"
[ "$(entry Maintainer)" = "$packager" ] || fail "changelog is signed by '$(entry Maintainer)'"

# lintian's errors fail; of its warnings only those named here are accepted.
accepted=(
    # The program takes no arguments: all it does is in its window, described in the
    # package's description and the metainfo.
    no-manual-page
    # lintian 2.122 runs appstreamcli validate-tree on the package, which fails on the
    # homepage the project does not have; check-install.sh runs that validator with
    # --strict and fails on anything else it reports.
    appstream-metadata-validation-failed
)
report=$(lintian --no-cfg --fail-on none "$deb" 2>&1) || fail "lintian did not run: $report"
unexpected=$(grep -E '^[EW]: ' <<<"$report" |
    grep -v -E "^W: vesk-noise: ($(IFS='|'; echo "${accepted[*]}"))( |$)" || true)
[ -z "$unexpected" ] || fail "lintian:
$unexpected"
exit $status
