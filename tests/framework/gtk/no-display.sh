#!/usr/bin/env bash
# With no display the program says so in one line on stderr and exits with status 1; the
# arguments it ignores, the toolkit's own among them, change nothing.
# Runs beside a private (absent) sound server, so nothing of the machine's is touched.
#   no-display.sh PROGRAM
set -uo pipefail
err=$(mktemp)
trap 'rm -f "$err"' EXIT
status=0
for display in unset :9999x; do
    if [[ $display == unset ]]; then
        env -u DISPLAY -u WAYLAND_DISPLAY "$1" --display=:9998 --help 2>"$err" </dev/null
    else
        env -u WAYLAND_DISPLAY DISPLAY="$display" "$1" 2>"$err" </dev/null
    fi
    rc=$?
    lines=$(wc -l <"$err")
    echo "DISPLAY $display: status $rc, stderr: $(cat "$err")"
    # Unset, the message says so: a toolkit that had read --display would name that one.
    want='^vesk-noise: cannot open display :9999x$'
    [[ $display == unset ]] && want='^vesk-noise: no display .*neither DISPLAY'
    [[ $rc -eq 1 && $lines -eq 1 ]] && grep -q "$want" "$err" || status=1
done
exit $status
