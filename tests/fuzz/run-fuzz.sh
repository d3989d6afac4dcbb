#!/usr/bin/env bash
# Builds the WAV reader's fuzz target with clang under AddressSanitizer and
# UndefinedBehaviorSanitizer, and fuzzes it for a while from a small valid image.
# Fails on any crash; the input that caused it is kept in ARTIFACTS.
# Usage: run-fuzz.sh SOURCE_DIR ARTIFACTS [SECONDS]
set -euo pipefail
src=$1 artifacts=$2 seconds=${3:-60}
command -v clang++ >/dev/null || { echo "clang++ is missing (package clang)"; exit 1; }

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$tmp/corpus" "$artifacts"

clang++ -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all \
    -I "$src" "$src/volume/CWaveImage.cpp" "$src/tests/fuzz/WaveImageFuzz.cpp" -o "$tmp/fuzz"

# Seeds: 16-bit mono 8 kHz with four samples, then the same with LIST and DISP chunks
# and an odd-sized one with its pad byte.
fmt='fmt \x10\x00\x00\x00\x01\x00\x01\x00\x40\x1f\x00\x00\x80\x3e\x00\x00\x02\x00\x10\x00'
data='data\x08\x00\x00\x00\x01\x00\xff\x7f\x00\x80\x10\x00'
list='LIST\x12\x00\x00\x00INFOIART\x05\x00\x00\x00Vesk\x00\x00'
disp='DISP\x08\x00\x00\x00\x01\x00\x00\x00Vesk'
odd='junk\x03\x00\x00\x00abc\x00'
printf "RIFF\x2c\x00\x00\x00WAVE$fmt$data" >"$tmp/corpus/mono"
printf "RIFF\x62\x00\x00\x00WAVE$fmt$odd$data$list$disp" >"$tmp/corpus/chunks"

ASAN_OPTIONS=detect_leaks=0 "$tmp/fuzz" -max_total_time="$seconds" -timeout=10 \
    -artifact_prefix="$artifacts/" -print_final_stats=1 "$tmp/corpus"
