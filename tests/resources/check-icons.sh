#!/usr/bin/env bash
# make-icons, run afresh, writes exactly the committed icon files; and it refuses
# faulty pixel art with the line of the fault rather than writing a wrong icon.
#   check-icons.sh <make-icons> <vesk.txt> <resources directory>
set -euo pipefail
make_icons=$1 art=$2 committed=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

mkdir "$work/out"
"$make_icons" "$art" "$work/out"
status=0
for file in vesk.ico pattern.ico vesk-noise-32.png vesk-noise-16.png; do
    if ! cmp "$committed/$file" "$work/out/$file"; then
        echo "FAIL: resources/$file is not what make-icons writes from tools/icons/vesk.txt"
        status=1
    fi
done

# The same from a checkout with CRLF line ends.
mkdir "$work/crlf"
sed 's/$/\r/' "$art" >"$work/crlf.txt"
"$make_icons" "$work/crlf.txt" "$work/crlf"
for file in "$work"/out/*; do
    cmp "$file" "$work/crlf/${file##*/}" || { echo "FAIL: CRLF art gives another ${file##*/}"; status=1; }
done

# A 2 x 2 then 1 x 1 picture with one fault each; the fault's line must be named.
rows() { printf '%s\n' "$@"; }
faulty=(
    "line 3: row of 1 pixels|colour k 0|image 2|k|kk"
    "line 4: no colour for 'z'|colour k 0|image 2|kk|kz"
    "line 2: want: colour|colour k 0|colour q 16"
    "line 1: unknown keyword|picture 2"
    "image ends after 1 rows|colour k 0|image 2|kk"
)
for case in "${faulty[@]}"; do
    IFS='|' read -r -a lines <<<"$case"
    rows "${lines[@]:1}" >"$work/bad.txt"
    mkdir -p "$work/bad"
    if "$make_icons" "$work/bad.txt" "$work/bad" 2>"$work/err"; then
        echo "FAIL: make-icons accepted faulty art (${lines[0]})"
        status=1
    elif ! grep -qF "${lines[0]}" "$work/err"; then
        echo "FAIL: for faulty art make-icons said '$(cat "$work/err")', not '${lines[0]}'"
        status=1
    fi
    if [ -n "$(ls -A "$work/bad")" ]; then
        echo "FAIL: make-icons wrote files from faulty art (${lines[0]})"
        status=1
    fi
done
exit $status
