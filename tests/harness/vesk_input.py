"""Keys and the pointer, as a user's: on X11 XTest key presses and clicks through
xdotool; on Wayland a virtual keyboard and pointer (WaylandSeat), which sway takes as
it takes a real device's.
"""

import ctypes
import json
import os
import socket
import struct
import threading
import time

from vesk_basics import Failure, run, wait_until
from vesk_display import on_wayland, sway_view


def activate(wid):
    if on_wayland():
        run("swaymsg", f"[con_id={wid}]", "focus", check=False)
        wait_until(lambda: sway_view(wid)["focused"], 30, "the window to take the focus")
        return
    run("xdotool", "windowactivate", "--sync", str(wid), timeout=30, check=False)
    wait_until(lambda: run("xdotool", "getactivewindow", check=False).strip() == str(wid), 30,
               "the window to take the focus")


def press(*keys, repeat=1):
    """Keys, as xdotool names them, to whichever window has the focus."""
    if on_wayland():
        wayland_seat().press(*keys, repeat=repeat)
        return
    args = ["xdotool", "key", "--clearmodifiers", "--delay", "15"]
    if repeat > 1:
        args += ["--repeat", str(repeat)]
    run(*args, *keys)


def hold(key, seconds):
    """A key, as xdotool names it, held down for that long, as the desktop repeats it, to
    whichever window has the focus."""
    if on_wayland():
        wayland_seat().hold(key, seconds)
        return
    run("xdotool", "keydown", key)
    time.sleep(seconds)  # the hold is what is asked for, not a wait for something
    run("xdotool", "keyup", key)


def click(x, y, button=1):
    if on_wayland():
        wayland_seat().drag([(x, y)], button)
        return
    run("xdotool", "mousemove", "--sync", str(x), str(y), "click", str(button))


def drag(points, button=1):
    """Presses at the first point, moves through the others, releases at the last."""
    if on_wayland():
        wayland_seat().drag(points, button)
        return
    x, y = points[0]
    run("xdotool", "mousemove", "--sync", str(x), str(y), "mousedown", str(button))
    for x, y in points[1:]:
        run("xdotool", "mousemove", "--sync", str(x), str(y))
    run("xdotool", "mouseup", str(button))


_EXTENT = None


def _output_extent():
    """Width and height of the outputs' layout, for the pointer's absolute moves."""
    global _EXTENT
    if _EXTENT is None:
        boxes = [o["rect"] for o in json.loads(run("swaymsg", "-r", "-t", "get_outputs"))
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

    def hold(self, key, seconds):
        """One key held down for that long; the toolkit repeats it as it does a real
        keyboard's."""
        code = self._xkb.keycode(key)
        with self._lock:
            self._key(code, True)
            self._roundtrip()
            time.sleep(seconds)  # the hold is what is asked for
            self._key(code, False)
            self._roundtrip()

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
