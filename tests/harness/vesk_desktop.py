"""Drives the program on a private desktop, as a user would, and watches the sound server.

Runs inside tests/harness/with-display (DISPLAY set, openbox running) or
tests/harness/with-wayland (WAYLAND_DISPLAY and SWAYSOCK set, sway running), and a
private sound server (PULSE_SERVER and friends exported). Everything here uses real
parts: on X11, XTest key presses and clicks through xdotool, window properties through
xprop, screenshots through ImageMagick; on Wayland, a virtual keyboard and pointer
(WaylandSeat), sway's own view of the windows through swaymsg, screenshots through
grim; on both, the server's own view of the stream's volume through the volume_watch
client, and the sink's monitor through parec. The display functions and Program work
on either desktop, whichever the harness runs in (desktop()).

Every wait is on a condition with a generous bound, never a fixed sleep.

Callers find this module on PYTHONPATH (their launcher sets it) and use only the
names in __all__, by group:

basics     Failure, wait_until, LineReader (a child's output lines, each as it comes)
servers    VolumeWatch (the server's volume of every stream), server_to_level,
           server_ctl (stop, start, pause or resume the private server)
display    desktop, Program (the program under test and its window), find_window, windows_of,
           window_pid, window_title, window_geometry, window_state, minimize, move_window,
           PropertySpy and TitleSpy (a window property's every value on X11), window_ids,
           SwayTitleSpy and sway_views (sway's windows), title_spy
input      activate, press, click, drag, WaylandSeat and wayland_seat (Wayland's devices)
capture    screenshot, load_image, crop_image, Recorder (the sink's monitor), write_wav,
           RATE
analysis   TITLE, level_to_percent, title_for, check_steps, pattern_masks, pattern_box,
           popup_box, read_text, text_of, rms_blocks, fade_in, octave_levels
"""

import ctypes
import json
import os
import re
import signal
import socket
import struct
import subprocess
import threading
import time

import numpy as np

__all__ = [
    # basics
    "Failure", "wait_until", "LineReader",
    # servers
    "VolumeWatch", "server_to_level", "server_ctl",
    # display
    "desktop", "Program", "find_window", "windows_of", "window_pid", "window_title",
    "window_geometry", "window_state", "minimize", "move_window", "PropertySpy", "TitleSpy",
    "window_ids", "SwayTitleSpy", "sway_views", "title_spy",
    # input
    "activate", "press", "click", "drag", "WaylandSeat", "wayland_seat",
    # capture
    "screenshot", "load_image", "crop_image", "Recorder", "write_wav", "RATE",
    # analysis
    "TITLE", "level_to_percent", "title_for", "check_steps", "pattern_masks", "pattern_box",
    "popup_box", "read_text", "text_of", "rms_blocks", "fade_in", "octave_levels",
]

RATE = 44100
TITLE = "Vesk Noise"


class Failure(AssertionError):
    pass


def wait_until(predicate, timeout, what, interval=0.02):
    """Polls predicate until it returns something true; returns that value."""
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() > deadline:
            raise Failure(f"timed out after {timeout:g} s waiting for {what}")
        time.sleep(interval)


def _run(*args, timeout=60, check=True):
    return subprocess.run(args, check=check, timeout=timeout, capture_output=True, text=True).stdout


# A level runs from 0 (silent) to 255 (full); the title shows it in whole percent,
# rounded down, so 204 reads 80.
def level_to_percent(level):
    return level * 100 // 255


def title_for(level):
    return f"{TITLE} {level_to_percent(level)}"


def server_to_level(value):
    """The level a raw server volume stands for (65536 is full scale)."""
    return min(255, round(value / 256))


def server_ctl(command):
    """Stops, starts, pauses or resumes the private sound server (see
    tests/harness/with-sound-server); returns once done."""
    _run(os.environ["VESK_SOUND_SERVER_CTL"], command)


class LineReader:
    """Collects the lines of a child's stdout, on a thread, as they come.

    parse(time of arrival, line) turns each line into an item, or None to drop it;
    snapshot() and wait() see the items in order. stop() ends the child.
    """

    def __init__(self, args, parse, **popen):
        self.lines = []
        self._cond = threading.Condition()
        self._parse = parse
        self.proc = subprocess.Popen(args, stdout=subprocess.PIPE, stdin=subprocess.PIPE, text=True,
                                     **popen)
        self._thread = threading.Thread(target=self._read, daemon=True)
        self._thread.start()

    def _read(self):
        for line in self.proc.stdout:
            item = self._parse(time.monotonic(), line.rstrip("\n"))
            if item is None:
                continue
            with self._cond:
                self.lines.append(item)
                self._cond.notify_all()

    def snapshot(self):
        with self._cond:
            return list(self.lines)

    def wait(self, predicate, timeout, what):
        """Waits until predicate(all items so far) is true; returns its value."""
        deadline = time.monotonic() + timeout
        with self._cond:
            while True:
                value = predicate(self.lines)
                if value:
                    return value
                left = deadline - time.monotonic()
                if left <= 0:
                    tail = self.lines[-5:]
                    raise Failure(f"timed out after {timeout:g} s waiting for {what}; last: {tail}")
                self._cond.wait(min(left, 0.5))

    def stop(self):
        if self.proc.poll() is None:
            self.proc.terminate()
            try:
                self.proc.wait(10)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
        self._thread.join(10)
        for pipe in (self.proc.stdin, self.proc.stdout):
            try:
                pipe.close()
            except OSError:
                pass  # the child is gone already


class VolumeWatch(LineReader):
    """The server's volume of every playback stream, each change as it happens.

    Items are (time, event, stream index, client pid, level or None).
    """

    def __init__(self, tool):
        self.ready = threading.Event()
        super().__init__([tool], self._parse_line)
        if not self.ready.wait(30):
            raise Failure("the volume watcher did not get ready")

    def _parse_line(self, _now, line):
        if line == "ready":
            self.ready.set()
            return None
        parts = line.split()
        t, event, index = float(parts[0]), parts[1], int(parts[2])
        if event == "remove":
            return (t, event, index, None, None)
        pid = None if parts[3] == "-" else int(parts[3])
        return (t, event, index, pid, server_to_level(int(parts[4])))

    def of(self, pid):
        """(time, event, level) of the streams of one process, removal included."""
        mine = set()
        out = []
        for t, event, index, p, level in self.snapshot():
            if p == pid:
                mine.add(index)
            if index in mine:
                out.append((t, event, level))
        return out

    def levels(self, pid, since=0.0):
        return [level for t, event, level in self.of(pid) if level is not None and t >= since]

    def glide(self, pid, since):
        """The level the stream held at since, then every level after it."""
        before = [lv for t, e, lv in self.of(pid) if lv is not None and t < since]
        return before[-1:] + self.levels(pid, since)

    def level(self, pid):
        levels = self.levels(pid)
        return levels[-1] if levels else None

    def wait_level(self, pid, level, timeout, since=0.0):
        """Time of the first change of the stream to level, at or after since."""
        def reached(_):
            return next((t for t, e, lv in self.of(pid) if e == "change" and lv == level
                         and t >= since), None)

        return self.wait(reached, timeout, f"the server to set level {level} for pid {pid}")

    def wait_holding(self, pid, level, timeout):
        """Waits until the stream's latest level is level."""
        self.wait(lambda _: self.level(pid) == level, timeout,
                  f"the server to hold level {level} for pid {pid}")

    def wait_removed(self, pid, timeout):
        self.wait(lambda _: any(e == "remove" for _, e, _ in self.of(pid)), timeout,
                  f"the stream of pid {pid} to go")


def check_steps(levels, start, end):
    """Fails unless the server saw a glide from start to end, one step at a time.

    levels holds the level the glide started from, then one reading per change the
    server reported. Each reading is asked for as soon as the change is reported, but
    a busy server reports changes that come close together as one (PulseAudio drops a
    change event while one for the same stream still waits to go out; PipeWire's
    service merges them), so now and then a level is read late or not at all. What
    must hold: the readings move only toward end, never back, they end at end, and
    the server reported a change for nearly every step: a program that jumped two
    levels at a time would show half as many.
    """
    if not levels or levels[0] != start or levels[-1] != end:
        raise Failure(f"expected a glide from {start} to {end}, the server saw "
                      f"{levels[:8]}...{levels[-8:]}")
    direction = 1 if end >= start else -1
    back = [(a, b) for a, b in zip(levels, levels[1:]) if (b - a) * direction < 0]
    if back:
        raise Failure(f"the glide from {start} to {end} turned back: {back[:10]}")
    steps = abs(end - start)
    jumps = [(a, b) for a, b in zip(levels, levels[1:]) if abs(b - a) > 1]
    if len(levels) - 1 < steps * 0.85 or any(abs(b - a) > 10 for a, b in jumps):
        raise Failure(f"the server saw {len(levels) - 1} changes for the {steps} steps from "
                      f"{start} to {end}; jumps: {jumps[:10]}")
    return levels


class PropertySpy(LineReader):
    """Every value a window property takes, with the time it arrived: items are
    (time, parse(value)), value being xprop's text after the property's name and type;
    a value that parse turns into None is dropped, and so is an unset property.

    The window is wid, or the root window when wid is None.
    """

    def __init__(self, prop, wid=None, parse=str):
        self._line = re.compile(rf"^{re.escape(prop)}\([^)]*\)(?: = |: )(.*)$")
        self._value = parse
        target = ["-root"] if wid is None else ["-id", str(wid)]
        super().__init__(["stdbuf", "-oL", "xprop", "-spy", *target, prop], self._parse_line)

    def _parse_line(self, now, line):
        m = self._line.match(line)
        value = self._value(m.group(1)) if m else None
        return None if value is None else (now, value)


def window_ids(value):
    """The windows an xprop value of type WINDOW names, e.g. the client list."""
    return [int(w, 16) for w in re.findall(r"0x[0-9a-fA-F]+", value)]


def _quoted(value):
    """The text of an xprop string value, or None for any other."""
    return value[1:-1] if len(value) >= 2 and value[0] == value[-1] == '"' else None


class _Titles:
    """What a title spy offers on either desktop."""

    def titles(self):
        return [title for _, title in self.snapshot()]

    def wait_title(self, title, timeout):
        """Time at which the window first took this title."""
        def seen(items):
            return next((t for t, name in items if name == title), None)

        return self.wait(seen, timeout, f'the title "{title}"')


class TitleSpy(_Titles, PropertySpy):
    """Every title a window takes, with the time it arrived: items are (time, title)."""

    def __init__(self, wid):
        super().__init__("_NET_WM_NAME", wid, _quoted)


class Program:
    """The program under test, started as a user would, with no arguments; env adds to
    the environment it inherits (GTK_THEME, say).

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
        self.env = dict(os.environ, **(env or {}))
        self.proc = None
        self.wid = None
        self.spy = None

    def start(self):
        if _wayland():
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


def find_window(pid, timeout, proc=None, name=f"^{TITLE}", mark=None):
    """Waits for a visible top-level window of a process whose title matches name (a
    regular expression; by default, titles that start with the program's). With mark
    ("NAME=value"), the window's process is instead any whose environment holds mark.
    A proc that ends meanwhile fails the wait at once. On Wayland the window is sway's
    container id, and only a Wayland window counts (sway runs no Xwayland there anyway)."""

    def search():
        if proc is not None and proc.poll() is not None:
            raise Failure(f"the program ended with status {proc.returncode} before its window showed")
        if _wayland():
            ids = [v["id"] for v in sway_views() if v["visible"] and v["shell"] == "xdg_shell"
                   and re.search(name, v["name"] or "")
                   and (mark in _environment(v["pid"]) if mark else v["pid"] == pid)]
            return ids[0] if ids else None
        by_pid = [] if mark else ["--pid", str(pid)]
        out = _run("xdotool", "search", "--all", "--onlyvisible", *by_pid, "--name", name,
                   check=False)
        ids = [int(w) for w in out.split()]
        if mark:
            ids = [w for w in ids if mark in _environment(window_pid(w))]
        return ids[0] if ids else None

    return wait_until(search, timeout, f'a window "{name}" of pid {pid}', interval=0.01)


def _environment(pid):
    """The environment a process started with, as "NAME=value" strings; none if it is gone."""
    try:
        with open(f"/proc/{pid}/environ", "rb") as f:
            return f.read().decode(errors="replace").split("\0")
    except (OSError, TypeError):
        return []


def window_pid(wid):
    """The process that shows the window, as the window says (_NET_WM_PID; on Wayland,
    as sway knows it), or None."""
    if _wayland():
        return next((v["pid"] for v in sway_views() if v["id"] == wid), None)
    out = _run("xprop", "-id", str(wid), "_NET_WM_PID", check=False)
    m = re.search(r"= (\d+)", out)
    return int(m.group(1)) if m else None


def window_title(wid):
    if _wayland():
        return _sway_view(wid)["name"]
    out = _run("xprop", "-id", str(wid), "_NET_WM_NAME")
    m = re.search(r'= "(.*)"', out)
    return m.group(1) if m else None


def window_geometry(wid):
    """(x, y, width, height) of the window's own area on the screen, frame excluded."""
    if _wayland():
        return _sway_view(wid)["box"]
    out = _run("xwininfo", "-id", str(wid))

    def field(name):
        return int(re.search(rf"{name}:\s+(-?\d+)", out).group(1))

    return (field("Absolute upper-left X"), field("Absolute upper-left Y"), field("Width"),
            field("Height"))


def window_state(wid):
    """X11's WM_STATE: "Normal" or "Iconic". sway has no iconic windows: a window of
    it is "Normal" while it shows."""
    if _wayland():
        return "Normal" if _sway_view(wid)["visible"] else None
    out = _run("xprop", "-id", str(wid), "WM_STATE", check=False)
    m = re.search(r"window state: (\w+)", out)
    return m.group(1) if m else None


def minimize(wid):
    if _wayland():
        raise Failure("sway minimizes no windows")
    _run("xdotool", "windowminimize", "--sync", str(wid))


def move_window(wid, x, y):
    """Asks the window manager to move the window; it may refuse."""
    if _wayland():
        _run("swaymsg", f"[con_id={wid}]", "move", "position", str(x), str(y), check=False)
        return
    _run("xdotool", "windowmove", "--sync", str(wid), str(x), str(y), check=False)


def activate(wid):
    if _wayland():
        _run("swaymsg", f"[con_id={wid}]", "focus", check=False)
        wait_until(lambda: _sway_view(wid)["focused"], 30, "the window to take the focus")
        return
    _run("xdotool", "windowactivate", "--sync", str(wid), timeout=30, check=False)
    wait_until(lambda: _run("xdotool", "getactivewindow", check=False).strip() == str(wid), 30,
               "the window to take the focus")


def press(*keys, repeat=1):
    """Keys, as xdotool names them, to whichever window has the focus."""
    if _wayland():
        wayland_seat().press(*keys, repeat=repeat)
        return
    args = ["xdotool", "key", "--clearmodifiers", "--delay", "15"]
    if repeat > 1:
        args += ["--repeat", str(repeat)]
    _run(*args, *keys)


def click(x, y, button=1):
    if _wayland():
        wayland_seat().drag([(x, y)], button)
        return
    _run("xdotool", "mousemove", "--sync", str(x), str(y), "click", str(button))


def drag(points, button=1):
    """Presses at the first point, moves through the others, releases at the last."""
    if _wayland():
        wayland_seat().drag(points, button)
        return
    x, y = points[0]
    _run("xdotool", "mousemove", "--sync", str(x), str(y), "mousedown", str(button))
    for x, y in points[1:]:
        _run("xdotool", "mousemove", "--sync", str(x), str(y))
    _run("xdotool", "mouseup", str(button))


def screenshot(path):
    """Saves the whole screen as PNG and returns it as an (height, width, 3) array."""
    if _wayland():
        _run("grim", path)
    else:
        _run("import", "-window", "root", path)
    return load_image(path)


def load_image(path):
    """An image file as an (height, width, 3) array."""
    ppm = subprocess.run(["convert", path, "ppm:-"], check=True, capture_output=True).stdout
    return _read_ppm(ppm)


def crop_image(path, box, out, scale=1):
    """Saves the part of the image within box (x0, y0, x1, y1), exclusive, as out,
    enlarged scale times."""
    x0, y0, x1, y1 = box
    _run("convert", path, "-crop", f"{x1 - x0}x{y1 - y0}+{x0}+{y0}", "+repage", "-scale",
         f"{scale * 100}%", out)


def _read_ppm(data):
    fields = []
    pos = 0
    while len(fields) < 4:
        while data[pos:pos + 1].isspace():
            pos += 1
        if data[pos:pos + 1] == b"#":
            pos = data.index(b"\n", pos)
            continue
        end = pos
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[pos:end])
        pos = end
    pos += 1
    width, height = int(fields[1]), int(fields[2])
    return np.frombuffer(data, np.uint8, width * height * 3, pos).reshape(height, width, 3)


_MAGENTA = np.array([255, 0, 255], np.uint8)
_WHITE = np.array([255, 255, 255], np.uint8)


def pattern_masks(img):
    """Where an image shows the pattern's two colours: (magenta, white) boolean masks."""
    magenta = np.all(img == _MAGENTA, axis=2)
    white = np.all(img == _WHITE, axis=2)
    return magenta, white


def pattern_box(img):
    """Bounding box (x0, y0, x1, y1), exclusive, of the pattern, or None.

    Only rows and columns full of magenta count, so that the few magenta pixels of the
    window icon in the title bar are not taken for the pattern.
    """
    magenta, _ = pattern_masks(img)
    rows = magenta.sum(axis=1)
    full_rows = np.nonzero(rows >= max(20, rows.max() // 4))[0]
    if len(full_rows) == 0:
        return None
    y0, y1 = int(full_rows.min()), int(full_rows.max()) + 1
    cols = magenta[y0:y1].sum(axis=0)
    full_cols = np.nonzero(cols >= max(4, cols.max() // 4))[0]
    return int(full_cols.min()), y0, int(full_cols.max()) + 1, y1


def popup_box(pid, main, before, after):
    """Box (x, y, width, height) of a popup of the process (a menu) drawn in the
    screenshot after, or None. On X11 a popup is a window of its own beside the main
    one (the toolkit keeps a tiny one off the screen), drawn once text shows on it. sway
    lists no popups: there it is what appeared since the screenshot before."""
    if _wayland():
        return _appeared_box(before, after)
    for wid in windows_of(pid):
        x, y, w, h = window_geometry(wid)
        if wid != main and x >= 0 and y >= 0 and w > 20 and h > 20:
            drawn = (after[y:y + h, x:x + w].sum(axis=2) < 200).mean() > 0.005
            return (x, y, w, h) if drawn else None
    return None


def _appeared_box(before, after):
    """Bounding box (x, y, width, height) of a solid block of pixels that changed
    between two screenshots of the same screen, or None.

    First the columns in which a good many pixels changed, then the rows in which most
    of those columns changed: a title that counts meanwhile changes only a few pixels
    in each of its columns and a few of each row, and is not taken for the block.
    """
    changed = np.any(before != after, axis=2)
    cols = np.nonzero(changed.sum(axis=0) >= 40)[0]
    if len(cols) < 20:
        return None
    x0, x1 = int(cols.min()), int(cols.max()) + 1
    rows = np.nonzero(changed[:, x0:x1].mean(axis=1) >= 0.6)[0]
    if len(rows) < 20:
        return None
    y0, y1 = int(rows.min()), int(rows.max()) + 1
    return x0, y0, x1 - x0, y1 - y0


class Recorder:
    """Records the default sink's monitor, mono 16-bit at 44.1 kHz, into a file."""

    def __init__(self, path):
        self.path = path
        self._file = open(path, "wb")
        self.started = time.monotonic()
        self.proc = subprocess.Popen(
            ["parec", "--device=@DEFAULT_MONITOR@", "--format=s16le", "--channels=1",
             f"--rate={RATE}", "--raw", "--latency-msec=20", "--client-name=vesk recorder"],
            stdout=self._file, stderr=subprocess.PIPE)

    def wait_recording(self, timeout=30):
        """Waits until the first audio arrived, so that what follows is on record."""
        wait_until(lambda: self.proc.poll() is not None or os.path.getsize(self.path) > 0, timeout,
                   "the recorder to start", interval=0.005)
        if self.proc.poll() is not None:
            raise Failure(f"parec failed: {self.proc.stderr.read().decode()}")
        # When the first sample was taken, on the clock of time.monotonic().
        self.t0 = time.monotonic() - os.path.getsize(self.path) / 2 / RATE

    def index(self, t):
        """The sample taken at time t (time.monotonic())."""
        return int((t - self.t0) * RATE)

    def wait_covers(self, t, timeout=30):
        """Waits until the recording reaches time t."""
        wait_until(lambda: len(self.samples_so_far()) > self.index(t), timeout,
                   "the recording to catch up")

    def samples_so_far(self):
        with open(self.path, "rb") as f:
            data = f.read()
        return np.frombuffer(data[: len(data) // 2 * 2], np.int16).astype(np.float64)

    def stop(self):
        if self.proc.poll() is None:
            self.proc.terminate()
            self.proc.wait(10)
        self.proc.stderr.close()
        self._file.close()
        return self.samples_so_far()


def write_wav(path, samples):
    """Saves samples as a mono 16-bit WAV file at the recording's rate."""
    import wave

    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(np.asarray(samples, np.int16).tobytes())


def rms_blocks(samples, block=441):
    """The RMS level of each whole block of samples."""
    n = len(samples) // block
    blocks = samples[: n * block].reshape(n, block)
    return np.sqrt(np.mean(blocks**2, axis=1))


def fade_in(samples, block=1102, power=3):
    """Measures a fade-in from silence in a recording.

    The server's volume curve is cubic, so the cube root of the signal's level
    rises in a straight line while the level glides linearly; where the volume
    scales the samples themselves (Wine's waveOut), power=1. Returns a dict with
    the plateau level (dBFS), the fade's start and end in seconds from the
    recording's start, and how straight the rise was (r squared).
    """
    rms = rms_blocks(samples, block)
    dt = block / RATE
    loud = np.nonzero(rms > 0)[0]
    if len(loud) == 0:
        raise Failure("the recording is silent throughout")
    plateau = float(np.sqrt(np.mean(rms[-max(10, len(rms) // 8):] ** 2)))
    if plateau <= 0:
        raise Failure("the recording ends in silence")
    root = (rms / plateau) ** (1 / power)
    # The straight part of the rise: from a fifth to nine tenths of the way up.
    first_full = int(np.nonzero(root >= 0.97)[0][0])
    rising = [i for i in range(first_full) if 0.2 <= root[i] <= 0.9]
    if len(rising) < 5:
        raise Failure("the sound does not rise; it starts at full loudness")
    t = np.array(rising) * dt + dt / 2
    slope, offset = np.polyfit(t, root[rising], 1)
    fit = slope * t + offset
    r2 = 1 - np.sum((root[rising] - fit) ** 2) / np.sum((root[rising] - root[rising].mean()) ** 2)
    start = -offset / slope
    end = (1 - offset) / slope
    return {
        "plateau_dbfs": 20 * np.log10(plateau / 32768),
        "start": float(start),
        "end": float(end),
        "seconds": float(end - start),
        "r2": float(r2),
        "first_sound": float(loud[0] * dt),
    }


_OCTAVES = [31.5, 63, 125, 250, 500, 1000, 2000, 4000, 8000, 16000]


def octave_levels(samples):
    """Power in each octave band (centre frequency -> dB relative to the bands' mean)."""
    x = samples - np.mean(samples)
    spectrum = np.abs(np.fft.rfft(x * np.hanning(len(x)))) ** 2
    freqs = np.fft.rfftfreq(len(x), 1 / RATE)
    power = {}
    for centre in _OCTAVES:
        band = (freqs >= centre / np.sqrt(2)) & (freqs < centre * np.sqrt(2))
        power[centre] = float(np.sum(spectrum[band]))
    mean_db = np.mean([10 * np.log10(p) for p in power.values() if p > 0])
    return {c: (10 * np.log10(p) - mean_db if p > 0 else float("-inf")) for c, p in power.items()}


def read_text(shot_path, box, scale=3):
    """Words on the screen within box (x0, y0, x1, y1), read by OCR.

    Returns (word, (x, y) centre on the screen) for each word tesseract found.
    """
    x0, y0 = box[:2]
    big = shot_path + f".{x0}-{y0}.ocr.png"
    crop_image(shot_path, box, big, scale)
    # One thread: tesseract's OpenMP threads spin, and crawl when tests run side by side.
    tsv = subprocess.run(["tesseract", big, "-", "tsv"], check=True, timeout=120,
                         capture_output=True, text=True,
                         env=dict(os.environ, OMP_THREAD_LIMIT="1")).stdout
    words = []
    for line in tsv.splitlines()[1:]:
        f = line.split("\t")
        if len(f) == 12 and f[11].strip():
            left, top, width, height = (int(v) for v in f[6:10])
            centre = (x0 + (left + width // 2) // scale, y0 + (top + height // 2) // scale)
            words.append((f[11].strip(), centre))
    return words


def text_of(words):
    """The words read_text found, as one line."""
    return " ".join(w for w, _ in words)


def windows_of(pid):
    """The visible windows of a process, the toolkit's hidden helpers included (on
    Wayland its top-level windows: sway lists no popups)."""
    if _wayland():
        return [v["id"] for v in sway_views() if v["pid"] == pid and v["visible"]]
    out = _run("xdotool", "search", "--onlyvisible", "--pid", str(pid), check=False)
    return [int(w) for w in out.split()]


# --- Wayland: sway's view of the windows, and a seat of virtual devices -----------

def desktop():
    """The desktop the harness drives: "wayland" inside tests/harness/with-wayland,
    "x11" inside tests/harness/with-display."""
    return "wayland" if os.environ.get("WAYLAND_DISPLAY") else "x11"


def _wayland():
    return desktop() == "wayland"


def sway_views():
    """Every window sway manages, as dicts: id (sway's container id), pid, name (the
    title), shell, focused, visible, border, and box (x, y, width, height), the
    window's own area on the screen."""
    tree = json.loads(_run("swaymsg", "-r", "-t", "get_tree"))
    views = []

    def walk(node):
        if node.get("pid") is not None and node["type"] in ("con", "floating_con"):
            r, w = node["rect"], node["window_rect"]
            views.append({"id": node["id"], "pid": node["pid"], "name": node.get("name"),
                          "shell": node.get("shell"), "focused": node.get("focused"),
                          "visible": node.get("visible"), "border": node.get("border"),
                          "box": (r["x"] + w["x"], r["y"] + w["y"], w["width"], w["height"])})
        for child in node.get("nodes", []) + node.get("floating_nodes", []):
            walk(child)

    walk(tree)
    return views


def _sway_view(wid):
    view = next((v for v in sway_views() if v["id"] == wid), None)
    if view is None:
        raise Failure(f"sway has no window {wid}")
    return view


class SwayTitleSpy(_Titles, LineReader):
    """Every title a window on sway takes, with the time it arrived: items are
    (time, title), the title it had when the spy started first. sway tells of each
    change itself (a subscription to its window events), so no title goes unseen."""

    def __init__(self, wid):
        self._wid = wid
        self.ready = threading.Event()
        super().__init__(["swaymsg", "-r", "-m", "-t", "subscribe", '["window", "tick"]'],
                         self._parse_line)
        if not self.ready.wait(30):
            raise Failure("the subscription to sway's window events did not start")

    def _parse_line(self, now, line):
        event = json.loads(line)
        if "first" in event:
            # sway's answer to a new subscription: events from here on reach us.
            self.ready.set()
            return now, _sway_view(self._wid)["name"]
        con = event.get("container", {})
        if con.get("id") != self._wid or event.get("change") == "close":
            return None
        return now, con.get("name")


def title_spy(wid):
    """The spy on the window's title for the desktop at hand."""
    return SwayTitleSpy(wid) if _wayland() else TitleSpy(wid)


_EXTENT = None


def _output_extent():
    """Width and height of the outputs' layout, for the pointer's absolute moves."""
    global _EXTENT
    if _EXTENT is None:
        boxes = [o["rect"] for o in json.loads(_run("swaymsg", "-r", "-t", "get_outputs"))
                 if o.get("active")]
        _EXTENT = (max(b["x"] + b["width"] for b in boxes), max(b["y"] + b["height"] for b in boxes))
    return _EXTENT


class _Xkb:
    """The keymap the seat's keyboard types with (US, as compiled by libxkbcommon) and
    its modifier state."""

    class _Names(ctypes.Structure):
        _fields_ = [(f, ctypes.c_char_p) for f in ("rules", "model", "layout", "variant",
                                                   "options")]

    def __init__(self):
        lib = self._lib = ctypes.CDLL("libxkbcommon.so.0")
        for name, res, args in (
                ("xkb_context_new", ctypes.c_void_p, [ctypes.c_int]),
                ("xkb_keymap_new_from_names", ctypes.c_void_p,
                 [ctypes.c_void_p, ctypes.POINTER(self._Names), ctypes.c_int]),
                ("xkb_keymap_get_as_string", ctypes.c_void_p, [ctypes.c_void_p, ctypes.c_int]),
                ("xkb_keymap_min_keycode", ctypes.c_uint32, [ctypes.c_void_p]),
                ("xkb_keymap_max_keycode", ctypes.c_uint32, [ctypes.c_void_p]),
                ("xkb_keymap_key_get_syms_by_level", ctypes.c_int,
                 [ctypes.c_void_p, ctypes.c_uint32, ctypes.c_uint32, ctypes.c_uint32,
                  ctypes.POINTER(ctypes.POINTER(ctypes.c_uint32))]),
                ("xkb_keysym_from_name", ctypes.c_uint32, [ctypes.c_char_p, ctypes.c_int]),
                ("xkb_state_new", ctypes.c_void_p, [ctypes.c_void_p]),
                ("xkb_state_update_key", ctypes.c_int,
                 [ctypes.c_void_p, ctypes.c_uint32, ctypes.c_int]),
                ("xkb_state_serialize_mods", ctypes.c_uint32, [ctypes.c_void_p, ctypes.c_int]),
                ("xkb_state_serialize_layout", ctypes.c_uint32, [ctypes.c_void_p, ctypes.c_int])):
            getattr(lib, name).restype = res
            getattr(lib, name).argtypes = args
        context = lib.xkb_context_new(0)
        names = self._Names(b"evdev", b"pc105", b"us", b"", b"")
        self._keymap = lib.xkb_keymap_new_from_names(context, ctypes.byref(names), 0)
        if not context or not self._keymap:
            raise Failure("libxkbcommon could not compile a US keymap")
        text = lib.xkb_keymap_get_as_string(self._keymap, 1)
        self.text = ctypes.string_at(text) + b"\0"
        ctypes.CDLL(None).free(ctypes.c_void_p(text))
        self._state = lib.xkb_state_new(self._keymap)

    def keycode(self, name):
        """The evdev code of the key whose first level is the keysym name (xdotool's names)."""
        sym = self._lib.xkb_keysym_from_name(name.encode(), 0)
        lib, syms = self._lib, ctypes.POINTER(ctypes.c_uint32)()
        for code in range(lib.xkb_keymap_min_keycode(self._keymap),
                          lib.xkb_keymap_max_keycode(self._keymap) + 1):
            count = lib.xkb_keymap_key_get_syms_by_level(self._keymap, code, 0, 0, ctypes.byref(syms))
            if sym and any(syms[i] == sym for i in range(count)):
                return code - 8
        raise Failure(f"no key types {name!r}")

    def update(self, code, down):
        """Takes a key press or release; returns the modifiers to send: depressed,
        latched, locked and group."""
        self._lib.xkb_state_update_key(self._state, code + 8, 1 if down else 0)
        return tuple(self._lib.xkb_state_serialize_mods(self._state, part) for part in (1, 2, 4)) + (
            self._lib.xkb_state_serialize_layout(self._state, 0x80),)


class WaylandSeat:
    """A keyboard and a pointer plugged into the Wayland desktop for as long as this
    process runs, through the compositor's virtual keyboard and virtual pointer
    protocols, so that sway takes their input as it takes a real device's.

    They stay plugged in on purpose: a device that comes and goes with each key (as
    wtype's does) adds and removes the seat's keyboard each time, and the toolkit takes
    the new one while its first key is already on the way, so that key is lost; and
    each new keymap reaches the toolkit just before the key, which GTK's key bindings
    (Tab) do not see in time. One keyboard with one keymap, as a user has.

    Speaks the Wayland wire protocol itself: a handful of requests, each answered by a
    round trip, so that when a call returns sway has taken the input."""

    _BUTTONS = {1: 0x110, 2: 0x112, 3: 0x111}  # evdev BTN_LEFT, BTN_MIDDLE, BTN_RIGHT
    _MODIFIERS = {"shift": "Shift_L", "ctrl": "Control_L", "alt": "Alt_L", "super": "Super_L"}

    def __init__(self):
        self._sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self._sock.connect(os.environ["WAYLAND_DISPLAY"])
        self._buffer = b""
        self._next_id = 2
        self._lock = threading.Lock()
        self._registry = self._new_id()
        self._send(1, 1, "u", self._registry)  # wl_display.get_registry
        globals_ = {}
        self._roundtrip(globals_)
        seat = self._bind(globals_, "wl_seat", 1)
        # New objects take the next free id, in the order of the requests that make them.
        pointers = self._bind(globals_, "zwlr_virtual_pointer_manager_v1", 1)
        keyboards = self._bind(globals_, "zwp_virtual_keyboard_manager_v1", 1)
        self._pointer = self._new_id()
        self._send(pointers, 0, "uu", seat, self._pointer)
        self._keyboard = self._new_id()
        self._send(keyboards, 0, "uu", seat, self._keyboard)
        self._xkb = _Xkb()
        fd = os.memfd_create("vesk-keymap")
        try:
            os.write(fd, self._xkb.text)
            self._send(self._keyboard, 0, "uu", 1, len(self._xkb.text), fds=[fd])  # XKB v1
        finally:
            os.close(fd)
        self.extent = _output_extent()
        self.park()

    # The wire: each message is the object, its size and opcode, and 32-bit words.
    def _new_id(self):
        self._next_id += 1
        return self._next_id - 1

    def _send(self, obj, opcode, form, *args, fds=()):
        body = b""
        for kind, value in zip(form, args):
            if kind == "s":
                data = value.encode() + b"\0"
                body += struct.pack("=I", len(data)) + data + b"\0" * (-len(data) % 4)
            else:
                body += struct.pack("=I", value)
        message = struct.pack("=II", obj, (8 + len(body)) << 16 | opcode) + body
        if fds:
            socket.send_fds(self._sock, [message], list(fds))
        else:
            self._sock.sendall(message)

    def _bind(self, globals_, interface, version):
        if interface not in globals_:
            raise Failure(f"the compositor offers no {interface}")
        new = self._new_id()
        self._send(self._registry, 0, "usuu", globals_[interface], interface, version, new)
        return new

    def _roundtrip(self, globals_=None):
        """Waits until the compositor has handled every request so far."""
        done = self._new_id()
        self._send(1, 0, "u", done)  # wl_display.sync
        while True:
            while len(self._buffer) >= 8:
                obj, word = struct.unpack_from("=II", self._buffer)
                if len(self._buffer) < word >> 16:
                    break
                body, self._buffer = self._buffer[8:word >> 16], self._buffer[word >> 16:]
                opcode = word & 0xFFFF
                if obj == 1 and opcode == 0:
                    code, = struct.unpack_from("=I", body, 4)
                    raise Failure(f"the compositor refused a request (error {code}): "
                                  f"{body[12:].rstrip(bytes(1)).decode(errors='replace')}")
                if obj == done and opcode == 0:
                    return
                if obj == self._registry and opcode == 0 and globals_ is not None:
                    name, length = struct.unpack_from("=II", body)
                    globals_[body[8:8 + length - 1].decode()] = name
            data = self._sock.recv(65536)
            if not data:
                raise Failure("the compositor closed the connection")
            self._buffer += data

    @staticmethod
    def _time():
        return int(time.monotonic() * 1000) & 0xFFFFFFFF

    # The keyboard.
    def _key(self, code, down):
        self._send(self._keyboard, 1, "uuu", self._time(), code, 1 if down else 0)
        self._send(self._keyboard, 2, "uuuu", *self._xkb.update(code, down))

    def press(self, *keys, repeat=1):
        """Keys as xdotool names them ("Tab", "shift+Tab", "alt+space"), one after
        another, to whichever window has the focus."""
        with self._lock:
            for _ in range(repeat):
                for key in keys:
                    *mods, name = key.split("+")
                    codes = [self._xkb.keycode(self._MODIFIERS.get(m.lower(), m)) for m in mods]
                    codes.append(self._xkb.keycode(name))
                    for code in codes:
                        self._key(code, True)
                    for code in reversed(codes):
                        self._key(code, False)
                    self._roundtrip()
                    # The pace of xdotool's --delay 15.
                    time.sleep(0.015)

    # The pointer, at absolute places in the outputs' layout.
    def _move(self, x, y):
        self._send(self._pointer, 1, "uuuuu", self._time(), x, y, *self.extent)
        self._send(self._pointer, 4, "")  # frame

    def _button(self, button, down):
        self._send(self._pointer, 2, "uuu", self._time(), self._BUTTONS[button], 1 if down else 0)
        self._send(self._pointer, 4, "")

    def park(self):
        """The pointer to the screen's far corner, where sway's cursor hides nothing."""
        with self._lock:
            self._move(self.extent[0] - 1, self.extent[1] - 1)
            self._roundtrip()

    def drag(self, points, button=1):
        """Presses at the first point, moves through the others, releases at the last,
        and parks the pointer again."""
        with self._lock:
            self._move(*points[0])
            self._roundtrip()
            self._button(button, True)
            self._roundtrip()
            for x, y in points[1:]:
                self._move(x, y)
                self._roundtrip()
            self._button(button, False)
            self._roundtrip()
        self.park()


_SEAT = None


def wayland_seat():
    """The seat of this process's virtual keyboard and pointer, plugged in at the first
    call; a program started after it finds them there from its start."""
    global _SEAT
    if _SEAT is None:
        _SEAT = WaylandSeat()
    return _SEAT
