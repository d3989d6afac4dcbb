"""The Windows exes' start under Wine, beside a bare dialog of the same toolchain.

    windows_bench.py RUNS NAME=PROGRAM.exe:BARE.exe...

For each NAME (an architecture, or a build to compare), over RUNS rounds:
  - the time from `wine PROGRAM.exe` to its window being managed by the window
    manager, beside the same for BARE.exe (bench/bare-dialog.c: a dialog with a push
    button and a trackbar and nothing else): the medians and interquartile ranges of
    both, and the median of each round's ratio with its quartiles; the goal is 1.1;
  - the time until the program's title shows the device's level (100 % with nothing
    remembered), after its glide up from silence.
The rounds of each architecture run together, one after another: the first starts
after one of the other architecture are slower (Wine's 32-bit or 64-bit half has to
come back into the caches), and in rounds that took turns between the architectures
the second start after each change still paid for it. The first round of each
architecture is not counted: it brings that half of Wine back, and the first start of
a program in the prefix also reads its files from disk and sets up Wine's caches.
Within a round each NAME's bare dialog and program start in turn, so that a slower
stretch of the machine falls on both. Whatever is left of a start's cost to the next
falls on the exe that goes second, so the two take turns at going first, round by
round (an even RUNS balances them); the ratio's median with either first is printed
too, to show what position costs.

Runs inside tests/harness/with-sound-server, tests/harness/with-display and
`tests/harness/with-wine --command`, which names the one prefix of every start in
WINEPREFIX; its wineserver is kept running meanwhile, as on a desktop where other
Windows programs run. tests/harness on PYTHONPATH.
"""

import contextlib
import os
import signal
import statistics
import subprocess
import sys
import time

import vesk_desktop as d
from vesk_basics import alive
from vesk_desktop import title_for

GOAL = 1.1  # of the bare dialog's start
LEVEL = title_for(255)  # the device's level with nothing remembered


def start(exe, level):
    """Seconds from `wine exe` to its window in the client list and, with level, to
    its title at the device's level; the program is stopped afterwards, and gone
    before this returns."""
    spy = d.PropertySpy("_NET_CLIENT_LIST", parse=d.window_ids)
    run = f"VESK_BENCH_RUN={time.monotonic_ns()}"
    proc = titles = pid = None
    try:
        spy.wait(lambda items: items, 30, "the client list")
        seen = len(spy.snapshot())
        env = dict(os.environ, VESK_BENCH_RUN=run.partition("=")[2])
        t0 = time.monotonic()
        proc = subprocess.Popen(["wine", exe], stdin=subprocess.DEVNULL,
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=env)
        wid = d.find_window(proc.pid, 60, proc, mark=run)
        if level:
            titles = d.title_spy(wid)
        shown = spy.wait(lambda items: next((t for t, ids in items[seen:] if wid in ids), None),
                         30, "the window in the client list")
        counted = titles.wait_title(LEVEL, 60) if level else None
        # A 64-bit exe runs in a process of its own, which `wine` (the 32-bit
        # start.exe there) only waits for: it would still be ending as the next starts.
        pid = d.window_pid(wid)
    finally:
        spy.stop()
        if titles:
            titles.stop()
        if proc:
            proc.kill()
            proc.wait()
        if pid and pid != proc.pid:
            with contextlib.suppress(ProcessLookupError):
                os.kill(pid, signal.SIGKILL)
            d.wait_until(lambda: not alive(pid), 30, f"process {pid} to end")
    return shown - t0, counted - t0 if counted else None


def machine(exe):
    """The machine a PE file's header names (0x14c for i686, 0x8664 for x86_64)."""
    with open(exe, "rb") as f:
        head = f.read(4096)
    pe = int.from_bytes(head[0x3C:0x40], "little")
    return int.from_bytes(head[pe + 4:pe + 6], "little")


def quartiles(values):
    """The first quartile, median and third quartile."""
    return statistics.quantiles(values, n=4, method="inclusive")


def spread_ms(values):
    q1, _, q3 = quartiles(values)
    return (q3 - q1) * 1000


def median_ms(values):
    return statistics.median(values) * 1000


def main():
    runs = int(sys.argv[1])
    if runs < 2:
        sys.exit("windows_bench.py: RUNS is at least 2, a round with either exe first")
    builds = []
    for arg in sys.argv[2:]:
        name, _, pair = arg.partition("=")
        program, bare = pair.split(":")
        builds.append((name, program, bare, machine(bare)))
    # Warm: the prefix's wineserver runs on between the starts.
    subprocess.run(["wineserver", "-p"], check=True)
    try:
        samples = {name: [] for name, *_ in builds}  # (bare, program, level, program first)
        for arch in dict.fromkeys(arch for *_, arch in builds):
            for n in range(runs + 1):
                program_first = n % 2 == 1
                for name, program, bare, _ in (b for b in builds if b[3] == arch):
                    first, second = (program, bare) if program_first else (bare, program)
                    times = {first: start(first, first == program)}
                    times[second] = start(second, second == program)
                    if n:
                        (b, _), (p, level) = times[bare], times[program]
                        samples[name].append((b, p, level, program_first))
        rows = []
        for name, rounds in samples.items():
            ratios = [p / b for b, p, _, _ in rounds]
            by_order = [statistics.median(p / b for b, p, _, f in rounds if f == program_first)
                        for program_first in (False, True)]
            rows.append((name, median_ms([p for _, p, _, _ in rounds]),
                         spread_ms([p for _, p, _, _ in rounds]),
                         median_ms([b for b, _, _, _ in rounds]),
                         spread_ms([b for b, _, _, _ in rounds]),
                         quartiles(ratios), median_ms([lv for _, _, lv, _ in rounds]), by_order))
    finally:
        subprocess.run(["wineserver", "-k"], check=False)
    print(f"== start under Wine: medians of {runs} rounds, after a first of each architecture "
          "that is not counted ==")
    print(f"{'':24}{'program':>10}{'bare dialog':>13}{'ratio':>8}{'goal':>7}{'met':>5}"
          f"{'title at level':>16}")
    for name, program, _, bare, _, (_, ratio, _), level, _ in rows:
        print(f"{name:24}{program:>8.0f}ms{bare:>11.0f}ms{ratio:>8.2f}{GOAL:>7.1f}"
              f"{'yes' if ratio <= GOAL else 'NO':>5}{level:>14.0f}ms")
    print("(ratio: the median of each round's program / bare dialog; title at level: from "
          "the start to \"" + LEVEL + "\", the glide from silence included)")
    print("== spread: interquartile ranges; the ratio's median by which exe started first ==")
    print(f"{'':24}{'program':>10}{'bare dialog':>13}{'ratio q1-q3':>14}"
          f"{'bare first':>12}{'program first':>15}")
    for name, _, program, _, bare, (q1, _, q3), _, (bare_first, program_first) in rows:
        print(f"{name:24}{program:>8.0f}ms{bare:>11.0f}ms{q1:>9.2f}-{q3:.2f}"
              f"{bare_first:>12.2f}{program_first:>15.2f}")
    print("(each round starts the pair in turn, the two taking turns at going first; the "
          "rounds of each architecture run together)")


if __name__ == "__main__":
    main()
