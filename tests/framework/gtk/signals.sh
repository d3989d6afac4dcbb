#!/usr/bin/env bash
# SIGTERM, SIGINT and SIGHUP close the window the normal way: the program ends on its
# own with status 0 rather than being killed by the signal. Started with its standard
# streams closed, it runs with /dev/null on them (else the first files it opened would
# take their numbers, and a write to stderr would land in one) and ends the same way.
# Runs on a private display.
#   signals.sh PROGRAM
set -uo pipefail
program=$1
status=0

run() { # run SIGNAL [closed]
    local sig=$1 closed=${2:-} pid shown= streams= rc fd
    if [[ -n $closed ]]; then
        "$program" <&- >&- 2>&- &
    else
        "$program" </dev/null 2>/dev/null &
    fi
    pid=$!
    for _ in $(seq 600); do
        if xdotool search --onlyvisible --pid "$pid" --name '^Vesk Noise' >/dev/null 2>&1; then
            shown=1
            break
        fi
        sleep 0.05
    done
    if [[ -n $closed ]]; then
        for fd in 0 1 2; do streams+="$(readlink "/proc/$pid/fd/$fd" || echo closed) "; done
    fi
    kill -"$sig" "$pid"
    for _ in $(seq 600); do kill -0 "$pid" 2>/dev/null || break; sleep 0.05; done
    kill -KILL "$pid" 2>/dev/null
    wait "$pid"
    rc=$?
    echo "SIG$sig${closed:+ with closed streams}: window shown ${shown:-no}, status $rc${closed:+, fd 0-2: $streams}"
    [[ -n $shown && $rc -eq 0 ]] || status=1
    [[ -z $closed || $streams == "/dev/null /dev/null /dev/null " ]] || status=1
}

for sig in TERM INT HUP; do run "$sig"; done
run TERM closed
exit $status
