"""Fast and light, measured side by side on one private desktop and sound server.

    bench.py PROGRAM [RUNS]

Prints, for vesk-noise and for zenity's scale dialog (a GTK 3 window of similar
size): the time from start to a visible window (median of RUNS starts) and the
memory (RSS) with the window open; then, while playing, vesk-noise's CPU share and
wake-ups per second beside sox's `play -n synth pinknoise`. Goals: a window in
half zenity's time, under 30 MB, at most sox's CPU, at most 55 wake-ups a second.

Runs inside tests/harness/with-sound-server and with-display, with tests/harness on
PYTHONPATH (bench/run does that).
"""

import glob
import os
import statistics
import subprocess
import sys
import time

import vesk_desktop as d

TICKS = os.sysconf("SC_CLK_TCK")
MEASURE = 10.0  # seconds of playing measured


def visible_window_time(args):
    """Seconds from exec to the window being managed (mapped) by the window manager."""
    # The window manager's list of managed windows, each change with its time.
    spy = d.PropertySpy("_NET_CLIENT_LIST", parse=d.window_ids)
    spy.wait(lambda items: items, 30, "the client list")
    seen = len(spy.snapshot())
    t0 = time.monotonic()
    proc = subprocess.Popen(args, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL)
    wid = d.find_window(proc.pid, 60, proc)
    # The first change of the list that holds the window is when it showed.
    t = spy.wait(lambda items: next((t for t, ids in items[seen:] if wid in ids), None), 30,
                 "the window in the client list")
    spy.stop()
    return proc, wid, t - t0


def rss_mb(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1]) / 1024
    return float("nan")


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / TICKS  # utime + stime, all threads


def switches(pid):
    """Context switches of all threads: each one a wake-up of the process."""
    total = 0
    for status in glob.glob(f"/proc/{pid}/task/*/status"):
        try:
            with open(status) as f:
                for line in f:
                    if line.startswith(("voluntary_ctxt_switches", "nonvoluntary_ctxt_switches")):
                        total += int(line.split()[1])
        except FileNotFoundError:
            pass  # a thread that just ended
    return total


def load(pid, seconds):
    """(CPU share in percent, wake-ups per second) of a process over an interval."""
    c0, s0, t0 = cpu_seconds(pid), switches(pid), time.monotonic()
    time.sleep(seconds)
    c1, s1, t1 = cpu_seconds(pid), switches(pid), time.monotonic()
    return 100 * (c1 - c0) / (t1 - t0), (s1 - s0) / (t1 - t0)


def stop(proc):
    if proc.poll() is None:
        proc.terminate()
        try:
            proc.wait(10)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()


def main(exe, runs):
    zenity = ["zenity", "--scale", "--title=Vesk Noise", "--text=Volume"]
    rows = {}
    for name, args in (("vesk-noise", [exe]), ("zenity --scale", zenity)):
        times, rss = [], []
        for _ in range(runs):
            proc, _, seconds = visible_window_time(args)
            times.append(seconds)
            time.sleep(1.0)  # let start-up work finish before reading memory
            rss.append(rss_mb(proc.pid))
            stop(proc)
        rows[name] = (statistics.median(times), statistics.median(rss))

    # Playing: vesk-noise after its fade-in, then sox alone.
    proc = subprocess.Popen([exe], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL)
    wid = d.find_window(proc.pid, 60, proc)
    d.activate(wid)
    d.press("space")
    time.sleep(6.0)  # the fade-in to full scale takes 5.1 s
    vesk_cpu, vesk_wake = load(proc.pid, MEASURE)
    vesk_idle = None
    d.press("space")
    time.sleep(1.0)
    vesk_idle = load(proc.pid, MEASURE / 2)
    stop(proc)

    sox = subprocess.Popen(["play", "-q", "-n", "synth", "pinknoise", "vol", "0.2"],
                           stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL)
    time.sleep(2.0)
    sox_cpu, sox_wake = load(sox.pid, MEASURE)
    stop(sox)

    v_t, v_rss = rows["vesk-noise"]
    z_t, z_rss = rows["zenity --scale"]
    print(f"{'':34}{'vesk-noise':>14}{'zenity --scale':>16}   goal")
    print(f"{'start to visible window (median)':34}{v_t * 1000:11.0f} ms{z_t * 1000:13.0f} ms"
          f"   <= {z_t * 500:.0f} ms (half of zenity)")
    print(f"{'memory with the window open (RSS)':34}{v_rss:11.1f} MB{z_rss:13.1f} MB   < 30 MB")
    print()
    print(f"{'while playing':34}{'vesk-noise':>14}{'sox play':>16}")
    print(f"{'CPU share':34}{vesk_cpu:12.2f} %{sox_cpu:14.2f} %   <= sox")
    print(f"{'wake-ups per second':34}{vesk_wake:14.1f}{sox_wake:16.1f}   <= 55")
    print(f"{'idle (sound off): CPU, wake-ups/s':34}{vesk_idle[0]:10.2f} %, {vesk_idle[1]:.1f}")
    print(f"({runs} starts each; {MEASURE:g} s measured while playing)")


if __name__ == "__main__":
    main(sys.argv[1], int(sys.argv[2]) if len(sys.argv) > 2 else 5)
