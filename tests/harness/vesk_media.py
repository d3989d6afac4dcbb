"""The desktop's media controls, as a panel's player applet or a remote control's daemon
work a program: its MPRIS 2 player on the session bus that the harness started (never
the machine's own), driven through playerctl, and read and called through GIO where
playerctl has no word for it (the player's own properties, Raise and Quit).
"""

import gi

gi.require_version("Gio", "2.0")
from gi.repository import Gio, GLib  # noqa: E402  (after the version is chosen)

from vesk_basics import LineReader, run, wait_until  # noqa: E402

PREFIX = "org.mpris.MediaPlayer2."
PATH = "/org/mpris/MediaPlayer2"
# The player's two interfaces: the program's own, and its playback's.
MPRIS_ROOT = "org.mpris.MediaPlayer2"
MPRIS_PLAYER = "org.mpris.MediaPlayer2.Player"


def players():
    """The names of the players on the session bus, as playerctl lists them."""
    return run("playerctl", "--list-all", check=False).split()


class MediaPlayer:
    """One player by its name on the bus after the prefix ("VeskNoise",
    "VeskNoise.instance1234"), once it is there."""

    def __init__(self, name, timeout):
        self.name = name
        wait_until(lambda: name in players(), timeout, f"the player {name} on the session bus")
        self._bus = Gio.bus_get_sync(Gio.BusType.SESSION)

    def ctl(self, *args):
        """A playerctl command to this player; what it prints."""
        return run("playerctl", "--player", self.name, *args).strip()

    def status(self):
        return self.ctl("status")

    def volume(self):
        return float(self.ctl("volume"))

    def follow(self, what):
        """A spy on what playerctl prints each time the player tells of a change of it
        ("status", "volume"): items are (time, value as printed), the value it had when
        the spy started first."""
        spy = LineReader(["stdbuf", "-oL", "playerctl", "--player", self.name, "--follow", what],
                         lambda now, line: (now, line.strip()) if line.strip() else None)
        spy.wait(lambda items: items, 30, f"playerctl to follow the {what}")
        return spy

    def _call(self, interface, method, args=None):
        return self._bus.call_sync(PREFIX + self.name, PATH, interface, method, args, None,
                                   Gio.DBusCallFlags.NONE, 30000, None).unpack()

    def properties(self, interface):
        """Every property of one of the player's interfaces, as Python values."""
        return self._call("org.freedesktop.DBus.Properties", "GetAll",
                          GLib.Variant("(s)", (interface,)))[0]

    def set_volume(self, volume):
        """Sets the Volume property itself, with any value (playerctl keeps to 0..1)."""
        self._call("org.freedesktop.DBus.Properties", "Set",
                   GLib.Variant("(ssv)", (MPRIS_PLAYER, "Volume", GLib.Variant("d", volume))))

    def call(self, method, interface=MPRIS_ROOT):
        """A method without arguments, such as Raise or Quit; returns once answered."""
        self._call(interface, method)
