"""The wrappers of tests/harness leave nothing running, however their run ends: the
command ended by SIGTERM, the wrapper sent SIGTERM, the wrapper killed outright (a
test's timeout), its caller killed outright, or VESK_HARNESS_TIMEOUT passed.

Every process of a run, the daemonized wineserver too, carries a mark in its
environment, so that only this run's processes are looked at on a busy machine.
"""

import os
import select
import signal
import subprocess
import tempfile
import time
import unittest
import uuid

from vesk_basics import Failure, alive, wait_until

HARNESS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "harness")
MARK = "VESK_LIFETIME_MARK"


def harness(name, *args):
    return [os.path.join(HARNESS, name), *args]


# The command: a Windows program that keeps running, for the wine rows (so the
# wineserver lives), then its pid on a line of its own, and a wait.
SLEEP = "echo $$; exec sleep 600"
WINE = "wine ping -n 600 127.0.0.1 >/dev/null 2>&1 & " + SLEEP

# name, the wrappers, the command, and what runs beside it (process names start so).
WRAPPERS = [
    ("display", harness("with-display", "--"), SLEEP, {"Xvfb", "openbox", "dbus-daemon"}),
    ("wayland", harness("with-wayland", "--"), SLEEP, {"sway", "dbus-daemon"}),
    ("pulseaudio", harness("with-sound-server", "pulseaudio", "--"), SLEEP,
     {"pulseaudio", "dbus-daemon"}),
    ("pipewire", harness("with-sound-server", "pipewire", "--"), SLEEP,
     {"pipewire", "wireplumber", "pipewire-pulse", "dbus-daemon"}),
    ("monitor capture", harness("with-sound-server", "pulseaudio", "--", *harness(
        "with-monitor-capture", "--")), SLEEP, {"pulseaudio", "parec"}),
    ("wine", harness("with-wine", "--command"), WINE, {"wineserver", "ping"}),
    ("nested", harness("with-sound-server", "pulseaudio", "--", *harness(
        "with-display", "--", *harness("with-wine", "--command"))), WINE,
     {"pulseaudio", "Xvfb", "openbox", "wineserver", "ping"}),
]

# How each run ends: (what is signalled, the signal), the wrapper's status then.
ENDINGS = [
    ("command", signal.SIGTERM, 143),
    ("wrapper", signal.SIGTERM, 143),
    ("wrapper", signal.SIGKILL, -signal.SIGKILL),
    ("caller", signal.SIGKILL, None),  # the wrapper's own end is not the test's
]


def marked(mark):
    """{pid: name} of the live processes whose environment holds mark."""
    found = {}
    needle = f"{MARK}={mark}\0".encode()
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/environ", "rb") as f:
                if needle not in f.read() + b"\0":
                    continue
            with open(f"/proc/{entry}/comm") as f:
                name = f.read().strip()
        except OSError:
            continue  # gone meanwhile, or not ours to read
        if alive(int(entry)):
            found[int(entry)] = name
    return found


def kill_marked(mark):
    """Whatever a failed run left, so that it fails no later test."""
    for pid in marked(mark):
        try:
            os.kill(pid, signal.SIGKILL)
        except ProcessLookupError:
            pass


def read_line(proc, timeout):
    deadline = time.monotonic() + timeout
    line = b""
    while not line.endswith(b"\n"):
        left = deadline - time.monotonic()
        if left <= 0 or not select.select([proc.stdout], [], [], left)[0]:
            raise Failure(f"no line from the command within {timeout} s")
        chunk = os.read(proc.stdout.fileno(), 1)
        if not chunk:
            raise Failure(f"the run ended before its command started ({proc.wait()})")
        line += chunk
    return line.decode().strip()


class Lifetime(unittest.TestCase):
    maxDiff = None

    def run_once(self, wrappers, command, expected, target, sig, status):
        mark = uuid.uuid4().hex
        env = dict(os.environ, **{MARK: mark})
        env.pop("VESK_HARNESS_TIMEOUT", None)
        args = [*wrappers, "sh", "-c", command]
        if target == "caller":
            # A caller that waits for the wrapper, as ctest or a test would.
            args = ["bash", "-c", '"$@"; exit $?', "caller", *args]
        log = tempfile.TemporaryFile()
        proc = subprocess.Popen(args, stdout=subprocess.PIPE, stdin=subprocess.DEVNULL,
                                stderr=log, env=env)
        try:
            pid = int(read_line(proc, 180))

            def started():
                names = marked(mark).values()
                return all(any(n.startswith(e[:15]) for n in names) for e in expected)

            wait_until(started, 60, f"{sorted(expected)} to run")
            os.kill({"command": pid, "wrapper": proc.pid, "caller": proc.pid}[target], sig)
            code = proc.wait(180)
            if status is not None:
                self.assertEqual(code, status)
            try:
                wait_until(lambda: not marked(mark), 60, "the run's processes to end")
            except Failure:
                self.fail(f"left running: {marked(mark)}")
        except BaseException:
            log.seek(0)
            print(log.read().decode(errors="replace")[-3000:])
            raise
        finally:
            log.close()
            kill_marked(mark)
            if proc.poll() is None:
                proc.kill()
                proc.wait()
            proc.stdout.close()

    def test_nothing_is_left_running_however_the_run_ends(self):
        for name, wrappers, command, expected in WRAPPERS:
            for target, sig, status in ENDINGS:
                with self.subTest(name, ended=f"{target} {sig.name}"):
                    self.run_once(wrappers, command, expected, target, sig, status)

    def test_the_run_ends_when_its_time_is_up(self):
        _, wrappers, command, _ = WRAPPERS[-1]
        mark = uuid.uuid4().hex
        env = dict(os.environ, **{MARK: mark, "VESK_HARNESS_TIMEOUT": "5"})
        try:
            out = subprocess.run([*wrappers, "sh", "-c", command], stdin=subprocess.DEVNULL,
                                 capture_output=True, text=True, env=env, timeout=300)
            self.assertEqual(out.returncode, 143, out.stderr)
            self.assertIn("timed out after 5 s", out.stderr)
            wait_until(lambda: not marked(mark), 60, "the run's processes to end")
        finally:
            kill_marked(mark)


if __name__ == "__main__":
    unittest.main()
