# The lifetime every wrapper here shares, sourced by each: services started, waited on
# until ready, the command run, and everything torn down when it ends, however it ends.
#
#   lifetime_begin NAME DIR [FD...]   DIR (made already) is the run's scratch folder,
#                                     removed at the end; sets the traps and starts the
#                                     watchdog, which closes each FD (a lock it must not
#                                     hold)
#   lifetime_attach DIR               the same folder from another process (a control
#                                     command): start and stop its services, no traps
#   lifetime_start NAME CMD...        starts CMD in a session of its own and registers it;
#                                     redirections given to the call reach CMD
#   lifetime_register NAME PID        registers a process started by hand, the same way
#   lifetime_alive NAME               whether it still runs
#   lifetime_stop NAME                stops it (SIGTERM to its group, SIGKILL if it stays)
#   lifetime_wait_for SECONDS CMD...  polls CMD until it succeeds, at most that long
#   lifetime_run CMD...               runs the command, in the foreground as far as its
#                                     caller sees (its standard input, signals to the
#                                     wrapper passed on to it), and exits with its status
#   lifetime_teardown_hook            a function the wrapper may name, run with the exit
#                                     status once the processes are stopped
#
# DIR/pids/NAME holds each registered process's pid. The watchdog ends the run when the
# wrapper's parent dies (the wrapper is then sent SIGTERM), when the wrapper itself dies
# outright (SIGKILL, a test's timeout: the watchdog then stops everything itself), or
# when VESK_HARNESS_TIMEOUT seconds have passed, if set.

lifetime_name=
lifetime_dir=
lifetime_cmd=
lifetime_got=
lifetime_teardown_hook=
lifetime_grace=10         # seconds a service has to end on SIGTERM
lifetime_command_grace=60 # and the command, which may be a wrapper ending its own

lifetime_log() { echo "$lifetime_name: $*" >&2; }

# Sets state, ppid and pgrp from /proc; fails once the process is gone.
lifetime_stat() {
    local stat fields
    { read -r stat <"/proc/$1/stat"; } 2>/dev/null || return 1
    read -r -a fields <<<"${stat##*) }"
    state=${fields[0]} ppid=${fields[1]} pgrp=${fields[2]}
}

# A zombie is no more alive than a process gone: its parent has yet to reap it.
lifetime_pid_alive() {
    local state ppid pgrp
    lifetime_stat "$1" && [[ $state != Z && $state != X ]]
}

# Whether process $1 still runs, or, when $2 is "group", any process of its group. The
# leader, once ended, is reaped where it is ours, so that its zombie leaves the group.
lifetime_still() {
    lifetime_pid_alive "$1" && return 0
    [[ $2 == group ]] || return 1
    wait "$1" 2>/dev/null || true
    kill -0 -- "-$1" 2>/dev/null
}

lifetime_attach() {
    lifetime_dir=$1
    mkdir -p "$lifetime_dir/pids" "$lifetime_dir/.lifetime"
}

lifetime_register() {
    echo "$2" >"$lifetime_dir/pids/$1"
    echo "$1" >>"$lifetime_dir/.lifetime/order"
}

# setsid runs CMD in place (a background job leads no group), so $! is CMD's pid.
lifetime_start() {
    local name=$1
    shift
    setsid "$@" &
    lifetime_register "$name" $!
}

lifetime_alive() {
    local pid
    pid=$(cat "$lifetime_dir/pids/$1" 2>/dev/null) && lifetime_pid_alive "$pid"
}

# Ends process $1 ($2 names it): its group too when it leads one (a service's own
# children), else just it (the command, which shares the wrapper's group). A paused one
# is continued, as it acts on SIGTERM only then.
lifetime_end_pid() {
    local pid=$1 what=$2 target=$1 scope=pid state ppid pgrp i
    lifetime_stat "$pid" || return 0
    if [[ $pgrp == "$pid" ]]; then target=-$pid scope=group; fi
    kill -TERM -- "$target" 2>/dev/null || return 0
    kill -CONT -- "$target" 2>/dev/null || true
    for ((i = 0; i < lifetime_grace * 10; i++)); do
        lifetime_still "$pid" "$scope" || break
        sleep 0.1
    done
    if lifetime_still "$pid" "$scope"; then
        lifetime_log "$what ($pid) ignored SIGTERM; killing it"
        kill -KILL -- "$target" 2>/dev/null || true
        for ((i = 0; i < 50; i++)); do
            lifetime_still "$pid" "$scope" || break
            sleep 0.1
        done
    fi
    wait "$pid" 2>/dev/null || true # reaped, where it is ours
}

lifetime_stop() {
    local file=$lifetime_dir/pids/$1 pid
    pid=$(cat "$file" 2>/dev/null) || return 0
    rm -f "$file"
    lifetime_end_pid "$pid" "$1"
}

# Every registered process, the last started first.
lifetime_stop_all() {
    local name
    [[ -r $lifetime_dir/.lifetime/order ]] || return 0
    while read -r name; do
        lifetime_stop "$name"
    done < <(tac "$lifetime_dir/.lifetime/order")
}

lifetime_wait_for() {
    local deadline=$((SECONDS + $1))
    shift
    until "$@" >/dev/null 2>&1; do
        ((SECONDS < deadline)) || return 1
        sleep 0.05
    done
}

# Stops the command, then the services, then what the wrapper adds, wakes the watchdog
# (its work is done) and removes the folder; safe to run twice, and from the watchdog
# when the wrapper is gone.
lifetime_teardown() {
    local status=$1 pid wake=$lifetime_dir/.lifetime/wake
    [[ -d $lifetime_dir ]] || return 0
    if pid=$(cat "$lifetime_dir/.lifetime/command" 2>/dev/null); then
        lifetime_end_pid "$pid" command
        rm -f "$lifetime_dir/.lifetime/command"
    fi
    lifetime_stop_all
    if [[ -n $lifetime_teardown_hook ]]; then "$lifetime_teardown_hook" "$status" || true; fi
    if [[ -p $wake ]]; then echo stop 1<>"$wake"; fi
    rm -rf "$lifetime_dir"
}

lifetime_on_exit() {
    local status=$?
    trap - EXIT INT TERM HUP
    set +e
    # The watchdog leaves the rest to us, and takes it over if we are killed meanwhile.
    : >"$lifetime_dir/.lifetime/ending"
    lifetime_teardown "$status"
    exit "$status"
}

# A signal goes on to the command, which has a while to end before it is killed; its
# status is then ours. Before the command starts, the signal ends the run.
lifetime_on_signal() {
    local sig=$1 i
    lifetime_got=$sig
    [[ -n $lifetime_cmd ]] || exit $((128 + $(kill -l "$sig")))
    kill -"$sig" "$lifetime_cmd" 2>/dev/null || return 0
    for ((i = 0; i < lifetime_command_grace * 10; i++)); do
        lifetime_pid_alive "$lifetime_cmd" || return 0
        sleep 0.1
    done
    lifetime_log "the command ignored SIG$sig; killing it"
    kill -KILL "$lifetime_cmd" 2>/dev/null || true
}

# Watches the wrapper $1, whose parent was $2, until it ends. Ignores the signals that a
# whole process group gets, so that it outlives them.
lifetime_watchdog() {
    local wrapper=$1 parent=$2 deadline=-1 state ppid pgrp why="" i
    trap '' INT TERM HUP
    set +e
    if [[ ${VESK_HARNESS_TIMEOUT:-} =~ ^[0-9]+$ ]]; then deadline=$((SECONDS + VESK_HARNESS_TIMEOUT)); fi
    exec 3<>"$lifetime_dir/.lifetime/wake"
    # A line on the pipe: the wrapper has torn everything down itself.
    while ! read -r -t 1 -u 3 _; do
        if ! lifetime_stat "$wrapper" || [[ $state == Z || $state == X ]]; then
            why=gone
        elif [[ $ppid != "$parent" ]]; then
            why="its caller ended"
        elif ((deadline >= 0 && SECONDS >= deadline)); then
            why="timed out after $VESK_HARNESS_TIMEOUT s"
        else
            continue
        fi
        if [[ $why != gone ]]; then
            if [[ ! -e $lifetime_dir/.lifetime/ending ]]; then
                lifetime_log "$why; stopping"
                kill -TERM "$wrapper"
            fi
            for ((i = 0; i < 4 * lifetime_command_grace; i++)); do
                read -r -t 1 -u 3 _ && return 0
                lifetime_pid_alive "$wrapper" || break
            done
            kill -KILL "$wrapper" 2>/dev/null
        fi
        lifetime_teardown 137
        return 0
    done
}

lifetime_begin() {
    local fd
    lifetime_name=$1
    lifetime_attach "$2"
    shift 2
    mkfifo "$lifetime_dir/.lifetime/wake"
    (
        for fd in "$@"; do eval "exec $fd>&-"; done
        lifetime_watchdog $$ "$PPID"
    ) </dev/null >/dev/null &
    disown $! # no notice of its end
    trap lifetime_on_exit EXIT
    trap 'lifetime_on_signal INT' INT
    trap 'lifetime_on_signal TERM' TERM
    trap 'lifetime_on_signal HUP' HUP
}

# Runs CMD and exits with its status.
lifetime_run() {
    local status
    # A background job's input would be /dev/null; ours, where it is open.
    if { true <&0; } 2>/dev/null; then "$@" <&0 & else "$@" & fi
    lifetime_cmd=$!
    echo "$lifetime_cmd" >"$lifetime_dir/.lifetime/command"
    # A trapped signal cuts the wait short; bash keeps the status once CMD has ended.
    while :; do
        lifetime_got=
        status=0
        wait "$lifetime_cmd" || status=$?
        [[ -z $lifetime_got ]] && break
    done
    rm -f "$lifetime_dir/.lifetime/command"
    lifetime_cmd=
    exit "$status"
}
