"""What the end-to-end cases share: the program started as a user starts it, the
server's view of its stream, and the sink's monitor, through tests/harness (on
PYTHONPATH). Environment as e2e_test.py describes.
"""

import os
import time
import unittest

import numpy as np

import vesk_desktop as d
from vesk_desktop import check_steps, title_for

# Generous bounds: CI may be a loaded two-core machine.
START = 60  # the window shows
SWEEP = 30  # a glide across the whole scale (5.1 s when unhurried)
CLOSE = 30  # the program ends
# A glide shows each percentage for 60 ms at the most: a title shown this long stays.
TITLE_RESTS = 0.2
# The noise's own loudness, and how far from it, scaled by a level, the sink may play it.
NOISE_DBFS = -14.7
LOUDNESS_DB = 3.0


class ProgramTestCase(unittest.TestCase):
    """What the cases share: the program started, watched and heard."""

    def setUp(self):
        self.out = os.environ["VESK_E2E_OUT"]
        os.makedirs(self.out, exist_ok=True)
        self.watch = d.VolumeWatch(os.environ["VESK_VOLUME_WATCH"])
        self.programs = []
        self.recorders = []

    def tearDown(self):
        for rec in self.recorders:
            rec.stop()
        for prog in self.programs:
            prog.stop()
        self.watch.stop()

    # --- helpers -------------------------------------------------------------

    def start(self, name="vesk-noise", env=None):
        prog = d.Program(os.environ["VESK_PROGRAM"], self.out, name, env)
        self.programs.append(prog)
        return prog.start()

    def record(self, name):
        rec = d.Recorder(os.path.join(self.out, name + ".raw"))
        self.recorders.append(rec)
        rec.wait_recording()
        return rec

    def settle(self, prog, level):
        """Waits until the glide has come to rest at level, in the title (which shows it a
        while, not passing by) and then on the server (a new stream may stand at it
        before the glide starts); fails at once if the program ends meanwhile."""
        def resting():
            self.check_running(prog)
            items = prog.spy.snapshot()
            return (items and items[-1][1] == title_for(level)
                    and time.monotonic() - items[-1][0] >= TITLE_RESTS)

        try:
            d.wait_until(resting, SWEEP, f'the title "{title_for(level)}" to stay')
        except d.Failure as e:
            shown = prog.spy.titles()[-1:]
            raise d.Failure(f"{e}; it shows {shown}") from None

        def holding(_):
            self.check_running(prog)
            return self.watch.current(prog.pid) == level

        self.watch.wait(holding, SWEEP, f"the server to hold level {level} for pid {prog.pid}")

    def check_running(self, prog):
        if prog.proc.poll() is not None:
            raise d.Failure(f"the program ended with status {prog.proc.returncode}")

    def switch_on(self, prog, level):
        """Space on the focused button; waits for the fade-in from silence to level."""
        mark = time.monotonic()
        prog.key("space")
        self.wait_silenced(prog, mark)
        self.settle(prog, level)
        return mark

    def wait_silenced(self, prog, since):
        """Waits for the server to see the stream put back to silence (or, read late, the
        first steps up from it); returns when."""
        def low(_):
            return next((t for t, e, lv in self.watch.of(prog.pid)
                         if e == "change" and t >= since and lv <= 10), None)

        return self.watch.wait(low, SWEEP, "the server to see the stream silenced")

    def wait_counted_up(self, prog, percent, since):
        """Waits until the title, counting up after since (from under percent), shows
        percent."""
        def counted():
            self.check_running(prog)
            low = False
            for t, title in prog.spy.snapshot():
                shown = d.title_percent(title)
                if t >= since and shown is not None:
                    low = low or shown < percent
                    if low and shown >= percent:
                        return True
            return False

        d.wait_until(counted, SWEEP, f"the title to count up to {percent} %")

    def check_rise(self, prog, since, level):
        """The server saw a glide from silence up to level, begun after since; returns the
        time and the level of its first reading."""
        changes = [(t, lv) for t, e, lv in self.watch.of(prog.pid) if e == "change" and t >= since]
        # The rise begins after the last drop (a restart, or a server setting the new
        # stream's volume before the program does).
        start = max((i + 1 for i in range(len(changes) - 1) if changes[i + 1][1] < changes[i][1]),
                    default=0)
        rise = [lv for _, lv in changes[start:]]
        # Read late on a busy machine, the first reading may be a few steps up already.
        self.assertTrue(rise and rise[0] <= 10, f"no rise from silence: {rise[:5]}")
        check_steps(rise, rise[0], level)
        return changes[start]

    def first_run_at(self, level):
        """Leaves the server remembering level for the program, the way a user would."""
        prog = self.start("first-run")
        # A fresh stream sits at full volume; End makes sure of it.
        prog.key("Tab", "End")
        self.settle(prog, 255)
        if level < 255:
            prog.key("Left", repeat=255 - level)
            self.settle(prog, level)
        prog.key("Escape")
        self.assertEqual(prog.wait_exit(CLOSE), 0)
        self.watch.wait_removed(prog.pid, CLOSE)
        self.assertEqual(self.watch.level(prog.pid), level)

    def output_of(self, prog, chars=6000):
        """The end of what the program printed (an assertion's message, a sanitizer's report)."""
        prog.log.flush()
        with open(prog.log.name, errors="replace") as log:
            return log.read()[-chars:]

    def close(self, prog):
        """Esc, and the program ends with status 0."""
        prog.key("Escape")
        status = prog.wait_exit(CLOSE)
        self.assertEqual(status, 0, "the program's output ends:\n" + self.output_of(prog))

    def restart_server(self, gap=0.0):
        """Stops the sound server and starts it again gap seconds later. The watcher is a
        client of it too: it goes with it and is started again."""
        self.watch.stop()
        d.server_ctl("stop")
        time.sleep(gap)
        d.server_ctl("start")
        self.watch = d.VolumeWatch(os.environ["VESK_VOLUME_WATCH"])

    def check_heard(self, prog, name, level, seconds=1.0):
        """The sink plays the noise without a break for seconds, as loud as level makes it,
        within a few dB (the server's volume curve is cubic; the noise is at -14.7 dBFS)."""
        rec = self.record(name)
        block = d.RATE // 10

        def heard():
            self.check_running(prog)
            return d.rms_blocks(rec.samples_so_far(), block).max(initial=0) > 0

        d.wait_until(heard, SWEEP, f"the sound at level {level}")
        rec.wait_covers(time.monotonic() + seconds)
        samples = rec.stop()
        blocks = d.rms_blocks(samples, block)
        playing = blocks[(blocks > 0).argmax():]
        self.assertGreater(playing.min(), 0, f"the sound broke off at level {level}")
        rms = np.sqrt(np.mean(playing[-int(seconds * 10):] ** 2))
        heard = 20 * np.log10(rms / 32768)
        expected = NOISE_DBFS + 60 * np.log10(level / 255)
        print(f"{name}: heard at {heard:.1f} dBFS, level {level} plays at {expected:.1f}")
        self.assertLess(abs(heard - expected), LOUDNESS_DB,
                        f"heard at {heard:.1f} dBFS, level {level} plays at {expected:.1f}")

    def check_silent(self, prog, name, seconds=1.0):
        rec = self.record(name)
        rec.wait_covers(time.monotonic() + seconds)
        samples = rec.stop()
        self.check_running(prog)
        self.assertEqual(float(abs(samples).max(initial=0)), 0.0, "sound while switched off")
