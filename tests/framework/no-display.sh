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
        env -u DISPLAY -u WAYLAND_DISPLAY "$1" --display=:0 --help 2>"$err" </dev/null
    else
        env -u WAYLAND_DISPLAY DISPLAY="$display" "$1" 2>"$err" </dev/null
    fi
    rc=$?
    lines=$(wc -l <"$err")
    echo "DISPLAY $display: status $rc, stderr: $(cat "$err")"
    [[ $rc -eq 1 && $lines -eq 1 ]] && grep -q '^vesk-noise: .*display' "$err" || status=1
done
exit $status
