"""The Windows exes' start under Wine, beside a bare dialog of the same toolchain.

    windows_bench.py RUNS NAME=PROGRAM.exe:BARE.exe...

For each NAME (an architecture, or a build to compare), medians over RUNS rounds of:
  - the time from `wine PROGRAM.exe` to its window being managed by the window
    manager, beside the same for BARE.exe (bench/bare-dialog.c: a dialog with a push
    button and a trackbar and nothing else), and their ratio, whose goal is 1.1;
  - the time until the program's title shows the device's level (100 % with nothing
    remembered), after its glide up from silence.
Each round starts every NAME's bare dialog and program in turn, so that a slower
stretch of the machine falls on all of them; the first round of each is not counted, as the first start
of a program in the prefix reads its files from disk and sets up Wine's caches for it.

Runs inside tests/harness/with-sound-server, tests/harness/with-display and
`tests/harness/with-wine --command`, which names the one prefix of every start in
WINEPREFIX; its wineserver is kept running meanwhile, as on a desktop where other
Windows programs run. tests/harness on PYTHONPATH.
"""

import os
import statistics
import subprocess
import sys
import time

import vesk_desktop as d
from vesk_desktop import title_for

GOAL = 1.1  # of the bare dialog's start
LEVEL = title_for(255)  # the device's level with nothing remembered


def start(exe, level):
    """Seconds from `wine exe` to its window in the client list and, with level, to
    its title at the device's level; the program is stopped afterwards."""
    spy = d.PropertySpy("_NET_CLIENT_LIST", parse=d.window_ids)
    run = f"VESK_BENCH_RUN={time.monotonic_ns()}"
    proc = titles = None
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
    finally:
        spy.stop()
        if titles:
            titles.stop()
        if proc:
            proc.kill()
            proc.wait()
    return shown - t0, counted - t0 if counted else None


def median_ms(values):
    return statistics.median(values) * 1000


def main():
    runs = int(sys.argv[1])
    builds = [arg.partition("=") for arg in sys.argv[2:]]
    # Warm: the prefix's wineserver runs on between the starts.
    subprocess.run(["wineserver", "-p"], check=True)
    try:
        samples = {name: [] for name, _, _ in builds}  # (bare, program, level) a round
        for n in range(runs + 1):
            for name, _, pair in builds:
                program, bare = pair.split(":")
                b, _ = start(bare, False)
                p, level = start(program, True)
                if n:
                    samples[name].append((b, p, level))
        rows = []
        for name, rounds in samples.items():
            rows.append((name, median_ms([p for _, p, _ in rounds]),
                         median_ms([b for b, _, _ in rounds]),
                         statistics.median(p / b for b, p, _ in rounds),
                         median_ms([level for _, _, level in rounds])))
    finally:
        subprocess.run(["wineserver", "-k"], check=False)
    print(f"== start under Wine: medians of {runs} rounds, each after a first that is not "
          "counted ==")
    print(f"{'':24}{'program':>10}{'bare dialog':>13}{'ratio':>8}{'goal':>7}{'met':>5}"
          f"{'title at level':>16}")
    for name, program, bare, ratio, level in rows:
        print(f"{name:24}{program:>8.0f}ms{bare:>11.0f}ms{ratio:>8.2f}{GOAL:>7.1f}"
              f"{'yes' if ratio <= GOAL else 'NO':>5}{level:>14.0f}ms")
    print("(ratio: the median of each round's program / bare dialog; title at level: from "
          "the start to \"" + LEVEL + "\", the glide from silence included)")


if __name__ == "__main__":
    main()
