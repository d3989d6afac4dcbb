"""The private sound server (see tests/harness/with-sound-server): its own view of
every playback stream's volume, through the volume_watch client, control of the
server itself, and faults done to a program's stream from outside.
"""

import json
import os
import queue
import re
import subprocess
import threading

from vesk_basics import Failure, LineReader, run


def server_to_level(value):
    """The level a raw server volume stands for (65536 is full scale)."""
    return min(255, round(value / 256))


def server_ctl(command):
    """Stops, starts, pauses or resumes the private sound server, or removes or adds
    its null sink (see tests/harness/with-sound-server); returns once done."""
    done = subprocess.run([os.environ["VESK_SOUND_SERVER_CTL"], command], capture_output=True,
                          text=True, timeout=120)
    if done.returncode != 0:
        raise Failure(f"the sound server's {command} failed: {done.stderr.strip()}")


def destroy_stream_node(index):
    """On PipeWire, destroys a playback stream's node (by the stream's index: PipeWire's
    PulseAudio service gives a node's serial) in the graph itself, under the service;
    False if it is gone already."""
    def serial(obj):
        return str(((obj.get("info") or {}).get("props") or {}).get("object.serial"))

    # pw-dump prints one array more for each change of the graph while it looks.
    text, objects, decoder = run("pw-dump"), [], json.JSONDecoder()
    at = 0
    while text[at:].strip():
        at += len(text[at:]) - len(text[at:].lstrip())
        dump, at = decoder.raw_decode(text, at)
        objects += dump
    nodes = [obj["id"] for obj in objects
             if obj.get("type", "").endswith(":Node") and serial(obj) == str(index)]
    return bool(nodes) and subprocess.run(["pw-cli", "destroy", str(nodes[0])],
                                          capture_output=True, timeout=60).returncode == 0


def stream_playing(pid):
    """Whether the server plays the playback stream of a process (it is not corked);
    None when the process has none. The stream that only files a level ("Volume") is
    not the one that plays."""
    for block in run("pactl", "list", "sink-inputs").split("\n\n"):
        if (re.search(rf'application\.process\.id = "{pid}"', block) and
                not re.search(r'media\.name = "Volume"', block)):
            corked = re.search(r"Corked: (\w+)", block)
            return corked is not None and corked.group(1) == "no"
    return None


class VolumeWatch(LineReader):
    """The server's volume of every playback stream, each change as it happens.

    Items are (time, event, stream index, client pid, level or None). It also ends a
    stream when asked (kill).
    """

    def __init__(self, tool):
        self.ready = threading.Event()
        self._killed = queue.Queue()
        super().__init__([tool], self._parse_line)
        if not self.ready.wait(30):
            raise Failure("the volume watcher did not get ready")

    def _parse_line(self, _now, line):
        if line == "ready":
            self.ready.set()
            return None
        parts = line.split()
        t, event, index = float(parts[0]), parts[1], int(parts[2])
        if event == "killed":
            self._killed.put(parts[3] == "1")
            return None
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
        """The last level any stream of the process had, even one gone since."""
        levels = self.levels(pid)
        return levels[-1] if levels else None

    def live(self, pid):
        """{stream index: level} of the process's streams still there, oldest first."""
        streams = {}
        for _, event, index, p, level in self.snapshot():
            if event == "remove":
                streams.pop(index, None)
            elif p == pid:
                streams[index] = level
        return streams

    def current(self, pid):
        """The level of the process's newest stream still there, or None."""
        streams = self.live(pid)
        return list(streams.values())[-1] if streams else None

    def kill(self, index):
        """Has the server end a playback stream, as a mixer's user may; False if it was
        gone already."""
        self.proc.stdin.write(f"kill {index}\n")
        self.proc.stdin.flush()
        try:
            return self._killed.get(timeout=30)
        except queue.Empty:
            raise Failure(f"the server did not answer the kill of stream {index}") from None

    def wait_level(self, pid, level, timeout, since=0.0):
        """Time of the first change of the stream to level, at or after since."""
        def reached(_):
            return next((t for t, e, lv in self.of(pid) if e == "change" and lv == level
                         and t >= since), None)

        return self.wait(reached, timeout, f"the server to set level {level} for pid {pid}")

    def wait_holding(self, pid, level, timeout):
        """Waits until the process has a stream and its latest level is level."""
        self.wait(lambda _: self.current(pid) == level, timeout,
                  f"the server to hold level {level} for pid {pid}")

    def wait_removed(self, pid, timeout):
        self.wait(lambda _: any(e == "remove" for _, e, _ in self.of(pid)), timeout,
                  f"the stream of pid {pid} to go")
