#!/usr/bin/env bash
# SIGTERM, SIGINT and SIGHUP close the window the normal way: the program ends on its
# own with status 0 rather than being killed by the signal. Runs on a private display.
#   signals.sh PROGRAM
set -uo pipefail
status=0
for sig in TERM INT HUP; do
    "$1" </dev/null 2>/dev/null &
    pid=$!
    shown=
    for _ in $(seq 600); do
        if xdotool search --onlyvisible --pid "$pid" --name '^Vesk Noise' >/dev/null 2>&1; then
            shown=1
            break
        fi
        sleep 0.05
    done
    kill -"$sig" "$pid"
    for _ in $(seq 600); do kill -0 "$pid" 2>/dev/null || break; sleep 0.05; done
    kill -KILL "$pid" 2>/dev/null
    wait "$pid"
    rc=$?
    echo "SIG$sig: window shown ${shown:-no}, status $rc"
    [[ -n $shown && $rc -eq 0 ]] || status=1
done
exit $status
