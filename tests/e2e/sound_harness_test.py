"""The sound-server harness itself (tests/harness/with-sound-server): its private
servers open no real device. Runs inside the harness, once on each server.

A machine without a sound card or camera shows no device even with the monitors on,
so beside the devices the servers list, the tests look at what the servers load: no
device driver in any server process, no device monitor in WirePlumber, no device
module in the PulseAudio service.
"""

import glob
import json
import os
import re
import subprocess
import time
import unittest

from vesk_basics import Failure, alive, run, wait_until
from vesk_servers import server_ctl

SERVER = os.environ.get("VESK_SOUND_SERVER")
TMP = os.environ.get("VESK_SOUND_TMP", "")

# What only a device needs, as a server process maps it: SPA's device plugins, ALSA's
# library, libcamera, and PulseAudio's device modules.
DRIVER = re.compile(r"/spa-0\.2/(alsa|bluez5|v4l2|libcamera)/|/libasound\.so|/libcamera\.so"
                    r"|/module-(alsa|udev-detect|detect|bluez5|bluetooth|oss|jack)[^/]*\.so")
DEVICE_FILE = re.compile(r"^/dev/(snd/|video|media|v4l|dsp|audio|mixer|sequencer|midi)")
DEVICE_MODULE = re.compile(r"^module-(udev-detect|detect|hal-detect|alsa-|bluetooth-|bluez"
                           r"|oss|jack|zeroconf-discover|raop-discover|tunnel-)")

# In WirePlumber's log at level 4: the components it loads (0.4 names them as it reads
# its Lua configuration, before it connects; 0.5 as it loads its profile), and the
# line after which it has named them all.
COMPONENT = re.compile(r"(?:load component: |load '|enabling plugin 'script:)([^' ]+)")
STARTED = re.compile(r"done loading components|Activating plugins")


def server_processes():
    """{name: pid} of the server's processes (the session bus is no part of it)."""
    pids = {}
    for path in glob.glob(os.path.join(TMP, "pids", "*")):
        name = os.path.basename(path)
        if name != "dbus":
            with open(path) as f:
                pids[name] = int(f.read())
    return pids


def open_files(pid):
    files = []
    for fd in glob.glob(f"/proc/{pid}/fd/*"):
        try:
            files.append(os.readlink(fd))
        except FileNotFoundError:
            pass  # closed meanwhile
    return files


def pactl_names(kind):
    # An entry's arguments may run over several lines.
    return re.findall(r"^\d+\t([^\t\n]+)", run("pactl", "list", "short", kind), re.MULTILINE)


class SoundServerHarness(unittest.TestCase):
    maxDiff = None  # name every fault found

    def setUp(self):
        self.wireplumber_log = ""
        if SERVER != "pipewire":
            return
        # Started again with WirePlumber's debug log, which names what it loads; the
        # first start, as every other test has it, logs warnings only.
        log = os.path.join(TMP, "logs", "wireplumber.log")
        start = os.path.getsize(log)
        server_ctl("stop")
        subprocess.run([os.environ["VESK_SOUND_SERVER_CTL"], "start"], check=True, timeout=120,
                       env=dict(os.environ, WIREPLUMBER_DEBUG="4"))

        def started():
            with open(log, errors="replace") as f:
                f.seek(start)
                text = f.read()
            return text if STARTED.search(text) else None

        self.wireplumber_log = wait_until(started, 60, "WirePlumber to load its components")

    def test_no_device_driver_or_monitor_is_loaded(self):
        processes = server_processes()
        self.assertTrue(processes, "no server process recorded")
        found = {}
        for name, pid in processes.items():
            with open(f"/proc/{pid}/maps") as f:
                drivers = sorted({m.group(0) for m in DRIVER.finditer(f.read())})
            files = sorted(f for f in open_files(pid) if DEVICE_FILE.match(f))
            if drivers or files:
                found[name] = drivers + files
        modules = [m for m in pactl_names("modules") if DEVICE_MODULE.match(m)]
        if modules:
            found["modules of the PulseAudio service"] = modules
        if SERVER == "pipewire":
            loaded = {m.group(1) for m in COMPONENT.finditer(self.wireplumber_log)}
            if not any(c.endswith(".lua") for c in loaded):
                raise Failure("WirePlumber's log names none of the scripts it loads")
            monitors = sorted(c for c in loaded if c.startswith("monitors/"))
            if monitors:
                found["monitors of WirePlumber"] = monitors
        self.assertEqual(found, {}, "device drivers, devices or monitors loaded")

    def test_the_null_sink_is_the_only_device(self):
        self.assertEqual(pactl_names("sinks"), ["vesk_null"])
        self.assertEqual(pactl_names("sources"), ["vesk_null.monitor"])
        self.assertEqual(pactl_names("cards"), [])
        if SERVER != "pipewire":
            return
        others = []
        for obj in json.loads(run("pw-dump")):
            props = (obj.get("info") or {}).get("props") or {}
            kind = obj["type"].rsplit(":", 1)[-1]
            media_class = props.get("media.class", "")
            if kind == "Device" or "device.api" in props or media_class.endswith("/Device"):
                others.append((obj["id"], kind, props.get("device.name"), media_class))
            elif kind == "Node" and not (props.get("node.name") == "vesk_null"
                                         or props.get("factory.name") == "support.node.driver"
                                         or media_class.startswith("Stream/")):
                others.append((obj["id"], kind, props.get("node.name"), media_class))
        self.assertEqual(others, [], "PipeWire has devices or nodes besides the null sink")

    def test_the_null_sink_removed_comes_back_as_it_was(self):
        def sinks():
            listed = run("pactl", "list", "short", "sinks")
            return [line.split("\t")[1:4] for line in listed.splitlines()]

        before = sinks()
        processes = server_processes()
        # Twice, each time just after a stream played on it (the sink, idle, is due to
        # be suspended), and once more what that would have done is due.
        for _ in range(2):
            subprocess.run(["pacat", "--raw", "--format=s16le", "--rate=44100", "--channels=1"],
                           input=bytes(44100), check=True, timeout=60)
            server_ctl("remove-sink")
            self.assertNotIn("vesk_null", pactl_names("sinks"))
            server_ctl("add-sink")
        time.sleep(6)
        self.assertEqual(sinks(), before)
        self.assertEqual(pactl_names("sources"), ["vesk_null.monitor"])
        self.assertIn("Default Sink: vesk_null\n", run("pactl", "info"))
        self.assertEqual([n for n, pid in processes.items() if not alive(pid)], [],
                         "server processes ended")


if __name__ == "__main__":
    unittest.main()
