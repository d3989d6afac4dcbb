"""The program under test, started as a user would, and its window on the desktop."""

import os
import signal
import subprocess
import time

from vesk_basics import Failure
from vesk_display import (find_window, on_wayland, title_spy, window_geometry, window_pid,
                          window_title)
from vesk_input import activate, hold, press, wayland_seat


class Program:
    """The program under test, started as a user would, with no arguments; env adds to
    the environment it inherits (GTK_THEME, say), and takes out of it what it sets to
    None.

    launcher is a command that runs exe for it, such as tests/harness/with-wine for a
    Windows exe; proc is then the launcher's process, and pid the program's own, the
    one that shows the window (Wine's need not descend from the launcher: it is found
    by a mark in its environment).
    """

    def __init__(self, exe, out_dir, name="vesk-noise", env=None, launcher=()):
        self.exe = exe
        self.out_dir = out_dir
        self.name = name
        self.launcher = list(launcher)
        self.env = {k: v for k, v in dict(os.environ, **(env or {})).items() if v is not None}
        self.proc = None
        self.wid = None
        self.spy = None

    def start(self):
        if on_wayland():
            # The keyboard and pointer are there before the program, as on a desktop.
            wayland_seat()
        self.log = open(os.path.join(self.out_dir, f"{self.name}.log"), "w")
        self.started = time.monotonic()
        env, mark = self.env, None
        if self.launcher:
            run = f"{os.getpid()}.{time.monotonic_ns()}"
            env, mark = dict(env, VESK_PROGRAM_RUN=run), f"VESK_PROGRAM_RUN={run}"
        self.proc = subprocess.Popen([*self.launcher, self.exe], stdin=subprocess.DEVNULL,
                                     stdout=self.log, stderr=subprocess.STDOUT, env=env)
        self.wid = find_window(self.proc.pid, 60, self.proc, mark=mark)
        self._pid = window_pid(self.wid) or self.proc.pid
        self.spy = title_spy(self.wid)
        return self

    @property
    def pid(self):
        return self._pid

    def title(self):
        return window_title(self.wid)

    def activate(self):
        activate(self.wid)

    def key(self, *keys, repeat=1):
        """Keys to the program's window, which takes the focus first."""
        self.activate()
        press(*keys, repeat=repeat)

    def hold(self, key, seconds):
        """A key held down that long on the program's window, which takes the focus first."""
        self.activate()
        hold(key, seconds)

    def geometry(self):
        return window_geometry(self.wid)

    def wait_exit(self, timeout):
        try:
            return self.proc.wait(timeout)
        except subprocess.TimeoutExpired:
            raise Failure(f"the program did not end within {timeout} s") from None

    def stop(self):
        """Ends the program if it still runs, and the watchers with it."""
        if self.spy:
            self.spy.stop()
            self.spy = None
        if self.proc and self.proc.poll() is None:
            self.proc.send_signal(signal.SIGKILL)
            self.proc.wait()
        if self.proc:
            self.log.close()
