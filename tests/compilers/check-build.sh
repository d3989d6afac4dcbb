#!/usr/bin/env bash
# Configures and builds the whole tree afresh with warnings as errors, then runs the
# tests matching a pattern, if one is given.
#   check-build.sh SOURCE BUILD [--tests REGEX] -- CMAKE-ARGUMENTS...
# The compiler and flags come from the environment (CC, CXX, CXXFLAGS, LDFLAGS, ...).
set -euo pipefail
source=$1 build=$2
shift 2
tests=
if [[ ${1:-} == --tests ]]; then tests=$2; shift 2; fi
[[ ${1:-} == -- ]] && shift

rm -rf "$build"
mkdir -p "$build"
log=$build/check.log
step() {
    "$@" >>"$log" 2>&1 || { echo "FAIL: $*"; cat "$log"; exit 1; }
}
step cmake -S "$source" -B "$build" -G Ninja -DBUILD_TESTING=ON -DVESK_WERROR=ON "$@"
# Two jobs: the sound tests beside this one listen in real time.
step cmake --build "$build" -j 2
if [[ -n $tests ]]; then
    step ctest --test-dir "$build" -R "$tests" --output-on-failure -j 2 --no-tests=error
    grep -E 'tests passed|tests failed' "$log"
fi
echo "built: $*"
