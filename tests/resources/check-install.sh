#!/usr/bin/env bash
# cmake --install puts the desktop entry, the hicolor icons of icon 128 and the
# AppStream metainfo where a desktop and a software centre find them: the entry valid
# and its icon name matching the icon files, the metainfo valid and naming the entry;
# and the licence where Debian looks for it. Its directories are rwxr-xr-x even under
# a umask of 0002.
#   check-install.sh <build directory> <resources directory>
set -euo pipefail
build=$1 resources=$2
dest=$(mktemp -d)
trap 'rm -rf "$dest"' EXIT

(umask 0002; DESTDIR=$dest/root cmake --install "$build" --prefix /usr) >"$dest/log" 2>&1 || {
    cat "$dest/log"; exit 1; }
share=$dest/root/usr/share
status=0
fail() { echo "FAIL: $*"; status=1; }

loose=$(find "$dest/root/usr" -type d ! -perm 0755 -printf '%m %P\n')
[ -z "$loose" ] || fail "directories other than rwxr-xr-x:
$loose"

# The licence in Debian's machine-readable form: LICENSE's holder and terms.
license=$resources/../LICENSE copyright=$share/doc/vesk-noise/copyright
if [ ! -f "$copyright" ]; then
    fail "no licence at share/doc/vesk-noise/copyright"
else
    [ "$(head -n1 "$copyright")" = \
        "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/" ] ||
        fail "copyright is not in the machine-readable format: $(head -n1 "$copyright")"
    holder=$(sed -n 's/^Copyright (c) //p' "$license")
    grep -qx "Copyright: $holder" "$copyright" || fail "copyright does not name '$holder'"
    terms=$(sed -n '/^License: MIT$/,$p' "$copyright" | sed '1d; s/^ //; s/^\.$//')
    [ "$terms" = "$(sed '1,/^Copyright (c) /d' "$license" | sed '1{/^$/d}')" ] ||
        fail "copyright's MIT terms are not LICENSE's"
fi

entry=$share/applications/vesk-noise.desktop
if [ ! -f "$entry" ]; then
    fail "no desktop entry at share/applications/vesk-noise.desktop"
    exit 1
fi
cmp "$resources/vesk-noise.desktop" "$entry" || fail "installed desktop entry differs"
# Hints (such as more than one main category) are advice; errors and warnings fail.
report=$(desktop-file-validate "$entry" 2>&1) || fail "desktop-file-validate: $report"
if grep -E ': (error|warning):' <<<"$report"; then fail "desktop-file-validate complains"; fi

key() { sed -n "s/^$1=//p" "$entry"; }
[ "$(key Name)" = "Vesk Noise" ] || fail "Name is '$(key Name)'"
[ "$(key Exec)" = "vesk-noise" ] || fail "Exec is '$(key Exec)'"
icon=$(key Icon)
for size in 16 32; do
    png=$share/icons/hicolor/${size}x${size}/apps/$icon.png
    if [ ! -f "$png" ]; then
        fail "no ${size}x${size} icon named after the entry's Icon=$icon"
    else
        cmp "$resources/vesk-noise-$size.png" "$png" || fail "installed ${size}x${size} icon differs"
    fi
done

metainfo=$share/metainfo/io.github.vesknoise.VeskNoise.metainfo.xml
if [ ! -f "$metainfo" ]; then
    fail "no metainfo at share/metainfo/io.github.vesknoise.VeskNoise.metainfo.xml"
    exit 1
fi
cmp "$resources/${metainfo##*/}" "$metainfo" || fail "installed metainfo differs"
launchable=$(sed -n 's|.*<launchable type="desktop-id">\(.*\)</launchable>.*|\1|p' "$metainfo")
[ "$launchable" = "${entry##*/}" ] || fail "metainfo launches '$launchable', not ${entry##*/}"
# The tree check also finds the launchable's entry among the installed ones. With
# --strict anything above a pedantic note fails it; of those only the validator's
# wishes that the project cannot meet are accepted, each by its tag, and everything
# else in the report fails the test.
accepted=(
    # AppStream 1.0 wants a homepage, and the project has none.
    url-homepage-missing
)
# Validators before AppStream 1.0 do not know the developer element that 1.0 asks for
# in place of developer_name.
if [[ $(appstreamcli --version) =~ version:\ 0\. ]]; then accepted+=("unknown-tag developer"); fi
report=$(appstreamcli validate-tree --no-net --strict "$dest/root" 2>&1) || {
    unexpected=$(grep -v -x -E -e '' -e "${metainfo##*/}" -e '.+ Validation failed: .*' \
        -e "  [EWI]: [^ ]+: ($(IFS='|'; echo "${accepted[*]}"))" <<<"$report" || true)
    # A failure with nothing left over could only come from an accepted issue.
    grep -q -E '^  [EWI]: ' <<<"$report" || unexpected=$report
    [ -z "$unexpected" ] || fail "appstreamcli validate-tree: $report"
}
exit $status
