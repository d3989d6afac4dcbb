#!/usr/bin/env bash
# The portable code against the real Windows headers, until the Windows build compiles
# it: every portable header on its own, every source of ui/, playback/, volume/ and the
# framework's portable part, and the values the framework spells itself on other
# platforms, with the mingw-w64 compilers of both targets (only the 32-bit one has
# WINAPI calling conventions that differ). Status 77 (skipped) when neither is installed.
#   check-windows-syntax.sh SOURCE [COMPILER-FLAGS...]
set -uo pipefail
cd "$1" || exit 1
shift
flags=(-std=c++20 -fsyntax-only -Werror -I. -DVESK_SAMPLE_SOURCE_URL='"https://example.org/"' "$@")

compilers=()
for triple in i686-w64-mingw32 x86_64-w64-mingw32; do
    command -v "$triple-g++-posix" >/dev/null && compilers+=("$triple-g++-posix")
done
if [[ ${#compilers[@]} -eq 0 ]]; then
    echo "no mingw-w64 compiler: apt-get install g++-mingw-w64-i686-posix g++-mingw-w64-x86-64-posix"
    exit 77
fi
[[ ${#compilers[@]} -eq 2 ]] || echo "only ${compilers[*]} is installed"

# framework/AfxVocabulary.h stands in for <windows.h> elsewhere: not for Windows.
headers=$(ls framework/*.h ui/*.h playback/*.h volume/*.h | grep -v '^framework/AfxVocabulary\.h$')
sources=$(ls framework/*.cpp ui/*.cpp playback/*.cpp volume/*.cpp)

check() {  # compiler file
    local out
    if [[ $2 == *.h ]]; then
        # Included into an empty unit, so that the header must bring all it needs.
        out=$("$1" "${flags[@]}" -x c++ -include "$2" /dev/null 2>&1)
    else
        out=$("$1" "${flags[@]}" "$2" 2>&1)
    fi
    local rc=$?
    [[ $rc -eq 0 && -z $out ]] && return 0
    echo "FAIL $1 $2"
    echo "$out"
    return 1
}

# The framework's own spelling elsewhere has the Windows headers' values.
values=$(mktemp --suffix=.cpp)
trap 'rm -f "$values"' EXIT
{
    echo '#include "framework/AfxTypes.h"'
    sed -nE 's/^constexpr [A-Za-z_]+ ([A-Z_0-9]+) = (.*);.*/static_assert(\1 == \2, "\1");/p' \
        framework/AfxVocabulary.h
} >"$values"

status=0
for compiler in "${compilers[@]}"; do
    failed=0
    for file in $headers $sources "$values"; do
        check "$compiler" "$file" || failed=$((failed + 1))
    done
    count=$(wc -w <<<"$headers $sources $values")
    echo "$compiler: $((count - failed)) of $count checks pass" \
         "($(grep -c static_assert "$values") values of framework/AfxVocabulary.h among them)"
    [[ $failed -eq 0 ]] || status=1
done
exit $status
