"""The private sound server (see tests/harness/with-sound-server): its own view of
every playback stream's volume, through the volume_watch client, and control of the
server itself.
"""

import os
import re
import threading

from vesk_basics import Failure, LineReader, run


def server_to_level(value):
    """The level a raw server volume stands for (65536 is full scale)."""
    return min(255, round(value / 256))


def server_ctl(command):
    """Stops, starts, pauses or resumes the private sound server (see
    tests/harness/with-sound-server); returns once done."""
    run(os.environ["VESK_SOUND_SERVER_CTL"], command)


def stream_playing(pid):
    """Whether the server plays the playback stream of a process (it is not corked);
    None when the process has none."""
    for block in run("pactl", "list", "sink-inputs").split("\n\n"):
        if re.search(rf'application\.process\.id = "{pid}"', block):
            corked = re.search(r"Corked: (\w+)", block)
            return corked is not None and corked.group(1) == "no"
    return None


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
