"""The windows on the private desktop, whichever the harness runs in (desktop()): on
X11 (tests/harness/with-display) through xdotool, xprop and xwininfo; on Wayland
(tests/harness/with-wayland) through sway's own view of them, by swaymsg. Title spies
see every title a window takes.
"""

import json
import os
import re
import threading

from vesk_basics import TITLE, Failure, LineReader, run, wait_until


def desktop():
    """The desktop the harness drives: "wayland" inside tests/harness/with-wayland,
    "x11" inside tests/harness/with-display."""
    return "wayland" if os.environ.get("WAYLAND_DISPLAY") else "x11"


def on_wayland():
    return desktop() == "wayland"


def find_window(pid, timeout, proc=None, name=f"^{TITLE}", mark=None):
    """Waits for a visible top-level window of a process whose title matches name (a
    regular expression; by default, titles that start with the program's). With mark
    ("NAME=value"), the window's process is instead any whose environment holds mark.
    A proc that ends meanwhile fails the wait at once. On Wayland the window is sway's
    container id, and only a Wayland window counts (sway runs no Xwayland there anyway)."""

    def search():
        if proc is not None and proc.poll() is not None:
            raise Failure(f"the program ended with status {proc.returncode} before its window showed")
        if on_wayland():
            ids = [v["id"] for v in sway_views() if v["visible"] and v["shell"] == "xdg_shell"
                   and re.search(name, v["name"] or "")
                   and (mark in _environment(v["pid"]) if mark else v["pid"] == pid)]
            return ids[0] if ids else None
        by_pid = [] if mark else ["--pid", str(pid)]
        out = run("xdotool", "search", "--all", "--onlyvisible", *by_pid, "--name", name,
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
    if on_wayland():
        return next((v["pid"] for v in sway_views() if v["id"] == wid), None)
    out = run("xprop", "-id", str(wid), "_NET_WM_PID", check=False)
    m = re.search(r"= (\d+)", out)
    return int(m.group(1)) if m else None


def window_title(wid):
    if on_wayland():
        return sway_view(wid)["name"]
    out = run("xprop", "-id", str(wid), "_NET_WM_NAME")
    m = re.search(r'= "(.*)"', out)
    return m.group(1) if m else None


def window_geometry(wid):
    """(x, y, width, height) of the window's own area on the screen, frame excluded."""
    if on_wayland():
        return sway_view(wid)["box"]
    out = run("xwininfo", "-id", str(wid))

    def field(name):
        return int(re.search(rf"{name}:\s+(-?\d+)", out).group(1))

    return (field("Absolute upper-left X"), field("Absolute upper-left Y"), field("Width"),
            field("Height"))


def window_state(wid):
    """X11's WM_STATE: "Normal" or "Iconic". sway has no iconic windows: a window of
    it is "Normal" while it shows."""
    if on_wayland():
        return "Normal" if sway_view(wid)["visible"] else None
    out = run("xprop", "-id", str(wid), "WM_STATE", check=False)
    m = re.search(r"window state: (\w+)", out)
    return m.group(1) if m else None


def minimize(wid):
    if on_wayland():
        raise Failure("sway minimizes no windows")
    run("xdotool", "windowminimize", "--sync", str(wid))


def move_window(wid, x, y):
    """Asks the window manager to move the window; it may refuse."""
    if on_wayland():
        run("swaymsg", f"[con_id={wid}]", "move", "position", str(x), str(y), check=False)
        return
    run("xdotool", "windowmove", "--sync", str(wid), str(x), str(y), check=False)


def windows_of(pid):
    """The visible windows of a process, the toolkit's hidden helpers included (on
    Wayland its top-level windows: sway lists no popups)."""
    if on_wayland():
        return [v["id"] for v in sway_views() if v["pid"] == pid and v["visible"]]
    out = run("xdotool", "search", "--onlyvisible", "--pid", str(pid), check=False)
    return [int(w) for w in out.split()]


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


def sway_views():
    """Every window sway manages, as dicts: id (sway's container id), pid, name (the
    title), shell, focused, visible, border, and box (x, y, width, height), the
    window's own area on the screen."""
    tree = json.loads(run("swaymsg", "-r", "-t", "get_tree"))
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


def sway_view(wid):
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
            return now, sway_view(self._wid)["name"]
        con = event.get("container", {})
        if con.get("id") != self._wid or event.get("change") == "close":
            return None
        return now, con.get("name")


def title_spy(wid):
    """The spy on the window's title for the desktop at hand."""
    return SwayTitleSpy(wid) if on_wayland() else TitleSpy(wid)
