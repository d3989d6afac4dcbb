#!/usr/bin/env bash
# Runs the noise generator into a private temp dir and compares the digest of what it
# writes with the committed recording: the tool must reproduce it bit for bit.
set -euo pipefail
tool=$1 committed=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
"$tool" "$tmp/noise.wav"
made=$(sha256sum <"$tmp/noise.wav" | cut -d' ' -f1)
want=$(sha256sum <"$committed" | cut -d' ' -f1)
echo "generated $made"
echo "committed $want"
[[ $made == "$want" ]]
