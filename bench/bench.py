"""Fast and light, measured side by side on one private desktop and sound server.

    bench.py [--before PROGRAM] PROGRAM RUNS

Prints, for the program (and, with --before, a second build of it beside), medians
over RUNS rounds of:
  - the time from start to a visible window, beside zenity's scale dialog;
  - the memory (RSS and PSS) with the window open, beside zenity and the bare
    window (a GTK 3 window with a button and a scale, bench/bare-window.c), and a
    breakdown of it by heap, anonymous memory, stacks and library;
  - wake-ups per second while playing, beside sox's `play -n synth pinknoise`;
  - the CPU share with the sound off and while playing, beside the floor that a
    20 ms timer sets (the bare window with a timer that does nothing) and sox;
  - a start-up timeline, from a shim preloaded into the program
    (bench/timeline-shim.c).
Each figure has its goal beside it and whether it is met. Goals are the bench's
only: nothing here fails a test.

Every display is fresh: the first GTK window on it loads Mesa's GL drivers and
caches GL visuals on the root window, so a throw-away window starts first and the
first round of starts is not counted either.

Runs inside tests/harness/with-sound-server and with-display, with tests/harness
on PYTHONPATH; bench/run does that and names in the environment:
  BENCH_BARE     the bare window's executable
  BENCH_SHIM     the timeline shim (a shared object)
  BENCH_SECONDS  the length of one CPU round (20 s by default)
"""

import argparse
import glob
import os
import re
import signal
import statistics
import subprocess
import sys
import tempfile
import time

import vesk_desktop as d

SECONDS = float(os.environ.get("BENCH_SECONDS", "20"))
BARE = os.environ["BENCH_BARE"]
SHIM = os.environ["BENCH_SHIM"]
ZENITY = ["zenity", "--scale", "--title=Vesk Noise", "--text=Volume"]
SOX = ["play", "-q", "-n", "synth", "pinknoise", "vol", "0.2"]
SERVERS = {"pulseaudio": "PulseAudio", "pipewire": "PipeWire"}

# Goals, as in the table's last column.
START_SHARE = 0.5     # of zenity's time
MEMORY_SHARE = 1.1    # of the bare window's RSS
WAKEUPS = 52          # per second while playing
IDLE_TOLERANCE = 0.05  # percentage points over the timer's floor, sound off
PLAY_TOLERANCE = 0.1   # the same while playing

# --- processes -----------------------------------------------------------------

started = []  # every process the bench starts, so that each one is stopped at the end


def spawn(args, env=None):
    proc = subprocess.Popen(args, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL, env=env)
    started.append(proc)
    return proc


def stop(proc):
    if proc.poll() is None:
        proc.terminate()
        try:
            proc.wait(10)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()
    if proc in started:
        started.remove(proc)


def stop_all():
    for proc in list(started):
        stop(proc)


# --- start and memory ------------------------------------------------------------


def start_window(args, env=None):
    """Starts args; returns (process, window, seconds from exec to the window being
    managed by the window manager). env may be a function of the exec time (monotonic
    nanoseconds) that gives the environment."""
    # The window manager's list of managed windows, each change with its time.
    spy = d.PropertySpy("_NET_CLIENT_LIST", parse=d.window_ids)
    try:
        spy.wait(lambda items: items, 30, "the client list")
        seen = len(spy.snapshot())
        t0 = time.monotonic_ns()
        proc = spawn(args, env(t0) if callable(env) else env)
        wid = d.find_window(proc.pid, 60, proc)
        # The first change of the list that holds the window is when it showed.
        t = spy.wait(lambda items: next((t for t, ids in items[seen:] if wid in ids), None), 30,
                     "the window in the client list")
    finally:
        spy.stop()
    return proc, wid, t - t0 / 1e9


def status_field(path, field):
    """A number of a /proc status file (kB for memory)."""
    with open(path) as f:
        for line in f:
            if line.startswith(field + ":"):
                return int(line.split()[1])
    raise d.Failure(f"no {field} in {path}")


def wait_settled(pid, timeout=15):
    """Waits until the RSS holds within 64 kB for half a second: start-up work done."""
    readings = []

    def settled():
        readings.append(status_field(f"/proc/{pid}/status", "VmRSS"))
        last = readings[-10:]
        return len(last) == 10 and max(last) - min(last) <= 64

    d.wait_until(settled, timeout, f"the memory of pid {pid} to settle", interval=0.05)


def rollup(pid):
    """{"Rss": kB, "Pss": kB} of the whole process."""
    out = {}
    with open(f"/proc/{pid}/smaps_rollup") as f:
        for line in f:
            key, _, rest = line.partition(":")
            if key in ("Rss", "Pss"):
                out[key] = int(rest.split()[0])
    return out


def mappings(pid):
    """Every mapping of a process as (start, end, path or pseudo-name, rss kB, pss kB)."""
    maps = []
    header = re.compile(r"^([0-9a-f]+)-([0-9a-f]+) \S+ \S+ \S+ \S+\s*(.*)$")
    with open(f"/proc/{pid}/smaps") as f:
        for line in f:
            m = header.match(line)
            if m:
                maps.append([int(m[1], 16), int(m[2], 16), m[3], 0, 0])
            elif line.startswith("Rss:"):
                maps[-1][3] = int(line.split()[1])
            elif line.startswith("Pss:"):
                maps[-1][4] = int(line.split()[1])
    return maps


def stack_pointers(pid):
    """Each thread's stack pointer, from the system call it sleeps in."""
    sps = []
    for path in glob.glob(f"/proc/{pid}/task/*/syscall"):
        try:
            with open(path) as f:
                fields = f.read().split()
        except OSError:
            continue  # a thread that just ended
        if len(fields) >= 3:  # "running" has none
            sps.append(int(fields[-2], 16))
    return sps


def library_deps(path):
    """The files of the shared objects that path needs, directly or not, by name."""
    out = subprocess.run(["ldd", path], capture_output=True, text=True).stdout
    found = re.findall(r"=> (/\S+)", out)
    return {os.path.basename(os.path.realpath(p)) for p in found}


GROUPS = [  # (group, pattern of file names), the first that matches
    ("GTK, GDK", r"^lib(gtk|gdk)-3\.so"),
    ("libstdc++, libgcc", r"^lib(stdc\+\+|gcc_s)\.so"),
    ("GLib, GObject, GIO", r"^lib(glib|gobject|gio|gmodule|gthread)-2\.0\.so"),
    ("cairo, pixman, images", r"^lib(cairo|pixman|png|jpeg|gdk_pixbuf|rsvg|tiff|webp|lzma)"),
    ("pango, fonts, shaping", r"^lib(pango|harfbuzz|fontconfig|freetype|fribidi|graphite|thai"
                              r"|datrie|brotli|expat)"),
    ("X11, xcb, Wayland, epoxy", r"^lib(X|xcb|xkb|wayland|epoxy)"),
    ("Mesa, GL", r"^(lib(GL|EGL|GLX|GLdispatch|glapi|gbm|drm|LLVM|elf|sensors|z3|edit|vulkan)"
                 r"|.*_dri\.so)"),
    ("accessibility, D-Bus", r"^lib(atk|atspi|dbus)"),
    ("C library, loader", r"^(libc|libm|ld-linux|libpthread|libdl|librt)[.-]"),
    ("other libraries", r""),
]


def breakdown(pid, program):
    """RSS and PSS (kB) of a process by kind of memory and by group of libraries."""
    maps = mappings(pid)
    stacks = {i for i, m in enumerate(maps) for sp in stack_pointers(pid) if m[0] <= sp < m[1]}
    paths = {m[2] for m in maps if m[2].startswith("/")}
    # The sound server's library and what it brings that the toolkit does not.
    pulse = [p for p in paths if os.path.basename(p).startswith("libpulse")]
    gtk = [p for p in paths if os.path.basename(p).startswith("libgtk-3")]
    sound = {os.path.basename(p) for p in pulse}
    for p in pulse:
        sound |= library_deps(p)
    for p in gtk:
        sound -= library_deps(p)
    program = os.path.realpath(program)
    out = {}
    for i, (_, _, name, rss, pss) in enumerate(maps):
        base = os.path.basename(name)
        if name == "[heap]":
            group = "heap"
        elif name == "[stack]" or i in stacks:
            group = "stacks"
        elif not name.startswith("/"):
            group = "anonymous"
        elif os.path.realpath(name) == program:
            group = "the program itself"
        elif base in sound:
            group = "sound server library, what it brings"
        elif ".so" not in base:
            group = "data files (fonts, caches, locale)"
        else:
            group = next(g for g, pattern in GROUPS if re.search(pattern, base))
        rss0, pss0 = out.get(group, (0, 0))
        out[group] = (rss0 + rss, pss0 + pss)
    return out


def memory_round(args, program):
    """One start: (seconds to the window, rollup, breakdown) with the memory settled."""
    proc, _, seconds = start_window(args)
    try:
        wait_settled(proc.pid)
        return seconds, rollup(proc.pid), breakdown(proc.pid, program)
    finally:
        stop(proc)


def timeline_round(name, exe, out_dir, n):
    """One start of exe with the timeline shim: {event: milliseconds from exec}."""
    path = os.path.join(out_dir, f"timeline-{name}-{n}.txt")

    def env(t0):
        return dict(os.environ, LD_PRELOAD=SHIM, VESK_TIMELINE_FILE=path,
                    VESK_TIMELINE_T0_NS=str(t0))

    proc, _, seconds = start_window([exe], env)
    events = {}

    def read():
        events.clear()
        try:
            with open(path) as f:
                for line in f:
                    ms, _, event = line.rstrip("\n").partition(" ")
                    events.setdefault(event, float(ms))  # a child's lines come later
        except FileNotFoundError:
            pass
        return events

    try:
        d.wait_until(lambda: "first frame painted" in read() or "first frame drawn" in events,
                     10, "the first frame in the timeline")
        # A build that asks for the volume, or joins the desktop's media controls, after
        # the first frame: those steps too.
        for step in ("first volume answer", "media player on the bus"):
            try:
                d.wait_until(lambda: step in read(), 3, step)
            except d.Failure:
                pass
    finally:
        stop(proc)
    events["managed by the window manager"] = seconds * 1000
    return events


# --- CPU and wake-ups --------------------------------------------------------------


def cpu_and_wakeups(pid):
    """(nanoseconds on a CPU, wake-ups) of all threads of a process so far. A wake-up
    is a voluntary context switch: the thread slept and was woken. Involuntary ones
    are the machine's load taking the CPU away, not the program's doing."""
    cpu = wake = 0
    for task in glob.glob(f"/proc/{pid}/task/*"):
        try:
            with open(f"{task}/schedstat") as f:
                cpu += int(f.read().split()[0])
            wake += status_field(f"{task}/status", "voluntary_ctxt_switches")
        except (OSError, d.Failure):
            pass  # a thread that just ended
    return cpu, wake


def load_rounds(pids, rounds):
    """Per pid, a list of (CPU share in percent, wake-ups per second), one item for
    each consecutive interval of SECONDS."""
    out = {pid: [] for pid in pids}
    for _ in range(rounds):
        before = {pid: cpu_and_wakeups(pid) for pid in pids}
        t0 = time.monotonic()
        time.sleep(SECONDS)
        t = time.monotonic() - t0
        for pid in pids:
            cpu, wake = cpu_and_wakeups(pid)
            out[pid].append((100 * (cpu - before[pid][0]) / 1e9 / t, (wake - before[pid][1]) / t))
    return out


def sink_input(pid):
    """(corked, volume) of the playback stream of pid at the server, or None."""
    out = subprocess.run(["pactl", "list", "sink-inputs"], capture_output=True, text=True,
                         timeout=30).stdout
    for block in out.split("\n\n"):
        if re.search(rf'application\.process\.id = "{pid}"', block):
            corked = re.search(r"Corked: (\w+)", block)
            volume = re.search(r"Volume: (.*)", block)
            return corked and corked[1] == "yes", volume and volume[1]
    return None


def wait_steady(pid, playing, timeout=60):
    """Waits until the stream of pid is corked (or, if playing, plays) and its volume
    has held for half a second: a glide of the stream's volume (20 ms a step), as at
    the start or in the fade-in, is over."""
    seen = []

    def held():
        seen.append(sink_input(pid))
        last = seen[-5:]
        return len(last) == 5 and all(s is not None and s[0] != playing for s in last) \
            and len({s[1] for s in last}) == 1

    state = "play" if playing else "rest"
    d.wait_until(held, timeout, f"the stream of pid {pid} to {state} at a steady volume",
                 interval=0.1)


# --- the run -------------------------------------------------------------------------


def median(values):
    values = [v for v in values if v is not None]
    return statistics.median(values) if values else None


def measure(builds, runs, out_dir):
    """All the figures of one sound server: {name: {row: value}} and friends."""
    r = {"start": {}, "rss": {}, "pss": {}, "parts": {}, "timeline": {}, "idle": {}, "play": {}}
    # A throw-away window: the first GTK program on a fresh display loads Mesa.
    proc, _, _ = start_window([BARE])
    stop(proc)

    starters = [(name, [exe], exe) for name, exe in builds] + \
        [("zenity", ZENITY, "/usr/bin/zenity"), ("bare window", [BARE], BARE)]
    samples = {name: [] for name, _, _ in starters}
    for n in range(runs + 1):  # the first round is not counted
        for name, args, exe in starters:
            sample = memory_round(args, exe)
            if n:
                samples[name].append(sample)
    for name, rounds in samples.items():
        r["start"][name] = median([s[0] * 1000 for s in rounds])
        r["rss"][name] = median([s[1]["Rss"] / 1024 for s in rounds])
        r["pss"][name] = median([s[1]["Pss"] / 1024 for s in rounds])
        groups = {g for s in rounds for g in s[2]}
        r["parts"][name] = {g: (median([s[2].get(g, (0, 0))[0] / 1024 for s in rounds]),
                                median([s[2].get(g, (0, 0))[1] / 1024 for s in rounds]))
                            for g in groups}

    tl = {name: [] for name, _ in builds}
    for n in range(runs + 1):
        for name, exe in builds:
            events = timeline_round(name, exe, out_dir, n)
            if n:
                tl[name].append(events)
    for name, rounds in tl.items():
        events = {e for ev in rounds for e in ev}
        r["timeline"][name] = {e: median([ev.get(e) for ev in rounds]) for e in events}

    # The sound off: every build and the timer's floor at once, each idle.
    idlers = [(name, [exe]) for name, exe in builds] + [("floor", [BARE, "--timer"])]
    procs = {}
    for name, args in idlers:
        proc, wid, _ = start_window(args)
        wait_settled(proc.pid)
        if args[0] != BARE:
            wait_steady(proc.pid, playing=False)
        procs[name] = (proc, wid)
    loads = load_rounds([p.pid for p, _ in procs.values()], runs)
    for name, (proc, _) in procs.items():
        r["idle"][name] = (median([c for c, _ in loads[proc.pid]]),
                           median([w for _, w in loads[proc.pid]]))
    # Playing: one at a time, each after its fade-in.
    for name, _ in builds:
        proc, wid = procs[name]
        d.activate(wid)
        d.press("space")
        wait_steady(proc.pid, playing=True)
        loads = load_rounds([proc.pid], runs)[proc.pid]
        r["play"][name] = (median([c for c, _ in loads]), median([w for _, w in loads]))
        stop(proc)
    for proc, _ in procs.values():
        stop(proc)
    sox = spawn(SOX)
    wait_steady(sox.pid, playing=True)
    loads = load_rounds([sox.pid], runs)[sox.pid]
    r["play"]["sox"] = (median([c for c, _ in loads]), median([w for _, w in loads]))
    stop(sox)
    return r


def met(ok):
    return "yes" if ok else "NO"


def report(server, builds, runs, r):
    names = [name for name, _ in builds]
    z, bare = r["start"]["zenity"], r["rss"]["bare window"]
    floor = r["idle"]["floor"][0]
    sox_cpu, sox_wake = r["play"]["sox"]
    rows = [  # (row, {build: (text, met)}, anchor, goal)
        ("start to visible window",
         {n: (f"{r['start'][n]:.0f} ms", r["start"][n] <= START_SHARE * z) for n in names},
         f"zenity --scale {z:.0f} ms (bare window {r['start']['bare window']:.0f})",
         f"<= {START_SHARE * z:.0f} ms ({START_SHARE:g} x zenity)"),
        ("memory, window open: RSS",
         {n: (f"{r['rss'][n]:.1f} MB", r["rss"][n] <= MEMORY_SHARE * bare) for n in names},
         f"zenity {r['rss']['zenity']:.1f} MB, bare window {bare:.1f} MB",
         f"<= {MEMORY_SHARE * bare:.1f} MB ({MEMORY_SHARE:g} x bare window)"),
        ("memory, window open: PSS",
         {n: (f"{r['pss'][n]:.1f} MB", None) for n in names},
         f"zenity {r['pss']['zenity']:.1f} MB, bare window {r['pss']['bare window']:.1f} MB",
         "(beside RSS)"),
        ("wake-ups per second while playing",
         {n: (f"{r['play'][n][1]:.1f}", r["play"][n][1] <= WAKEUPS) for n in names},
         f"play -n synth pinknoise {sox_wake:.1f}", f"<= {WAKEUPS}"),
        (f"CPU, sound off, {SECONDS:g} s",
         {n: (f"{r['idle'][n][0]:.2f} %", r["idle"][n][0] <= floor + IDLE_TOLERANCE)
          for n in names},
         f"bare window + 20 ms timer {floor:.2f} %",
         f"<= {floor + IDLE_TOLERANCE:.2f} % (floor + {IDLE_TOLERANCE:g} point)"),
        (f"CPU while playing, {SECONDS:g} s",
         {n: (f"{r['play'][n][0]:.2f} %", r["play"][n][0] <= floor + PLAY_TOLERANCE)
          for n in names},
         f"floor {floor:.2f} %, sox {sox_cpu:.2f} %",
         f"<= {floor + PLAY_TOLERANCE:.2f} % (floor + {PLAY_TOLERANCE:g} point)"),
        ("(wake-ups per second, sound off)",
         {n: (f"{r['idle'][n][1]:.1f}", None) for n in names},
         f"bare window + 20 ms timer {r['idle']['floor'][1]:.1f}", ""),
    ]
    print(f"== {SERVERS.get(server, server)}: medians of {runs} rounds ==")
    print(f"(starts: {runs} counted of {runs + 1}, after a throw-away window; CPU and wake-ups:"
          f" {runs} consecutive {SECONDS:g} s intervals of one process each, after its volume"
          " held still; a wake-up is a voluntary context switch)")
    head = f"{'':36}" + "".join(f"{n:>12} {'met':<4}" for n in names)
    print(f"{head}  {'anchor in the same run':<42}goal")
    for row, cells, anchor, goal in rows:
        line = f"{row:36}"
        for n in names:
            text, ok = cells[n]
            line += f"{text:>12} {'' if ok is None else met(ok):<4}"
        print(f"{line}  {anchor:<42}{goal}")

    print()
    print("memory by kind and library, MB (RSS / PSS), window open; PSS shares each page"
          " among all the machine's processes that map it")
    shown = names + ["bare window"]
    groups = sorted({g for n in shown for g in r["parts"][n]},
                    key=lambda g: -max(r["parts"][n].get(g, (0, 0))[0] for n in shown))
    print(f"{'':38}" + "".join(f"{n:>18}" for n in shown))
    for g in groups:
        cells = ""
        for n in shown:
            rss, pss = r["parts"][n].get(g, (0, 0))
            cells += f"{rss:9.2f} /{pss:6.2f} " if g in r["parts"][n] else f"{'-':>18}"
        print(f"  {g:36}{cells}")
    print(f"  {'total (smaps_rollup)':36}" +
          "".join(f"{r['rss'][n]:9.2f} /{r['pss'][n]:6.2f} " for n in shown))

    print()
    print("start-up timeline, ms from exec")
    events = sorted({e for n in names for e in r["timeline"][n]},
                    key=lambda e: min(r["timeline"][n].get(e) or 1e9 for n in names))
    print(f"{'':38}" + "".join(f"{n:>12}" for n in names))
    for e in events:
        cells = ""
        for n in names:
            ms = r["timeline"][n].get(e)
            cells += f"{ms:12.1f}" if ms is not None else f"{'-':>12}"
        print(f"  {e:36}{cells}")
    print()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("program")
    parser.add_argument("runs", type=int)
    parser.add_argument("--before")
    args = parser.parse_args()
    builds = [("vesk-noise", args.program)] + ([("before", args.before)] if args.before else [])
    # Stopped from outside, still stop what was started. The harness starts this in
    # the background, where a shell leaves Ctrl-C ignored: take it back.
    signal.signal(signal.SIGINT, signal.default_int_handler)
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(143))
    signal.signal(signal.SIGHUP, lambda *_: sys.exit(129))
    t0 = time.monotonic()
    try:
        with tempfile.TemporaryDirectory(dir=os.environ.get("VESK_DISPLAY_DIR")) as out_dir:
            r = measure(builds, args.runs, out_dir)
    finally:
        stop_all()
    report(os.environ.get("VESK_SOUND_SERVER", "?"), builds, args.runs, r)
    print(f"({time.monotonic() - t0:.0f} s on this server)")
    sys.stdout.flush()


if __name__ == "__main__":
    main()
