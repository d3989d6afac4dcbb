"""The program from end to end: its real window on a private desktop, driven with real
keys and clicks, beside a private sound server that shows what the program did.

Run one case as `e2e_test.py Program.test_<name>` inside tests/harness/with-sound-server
and tests/harness/with-display, with VESK_PROGRAM (the executable), VESK_VOLUME_WATCH
(the volume watcher) and VESK_E2E_OUT (a folder for screenshots, recordings, logs).
"""

import os
import signal
import sys
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "harness"))
import vesk_desktop as d  # noqa: E402
from vesk_desktop import Failure, check_steps, title_for  # noqa: E402

# Generous bounds: CI may be a loaded two-core machine.
START = 60  # the window shows
SWEEP = 30  # a glide across the whole scale (5.1 s when unhurried)
CLOSE = 30  # the program ends


class Program(unittest.TestCase):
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

    def start(self, name="vesk-noise"):
        prog = d.Program(os.environ["VESK_PROGRAM"], self.out, name)
        self.programs.append(prog)
        return prog.start()

    def record(self, name):
        rec = d.Recorder(os.path.join(self.out, name + ".raw"))
        self.recorders.append(rec)
        rec.wait_recording()
        return rec

    def settle(self, prog, level):
        """Waits until the glide has reached level, on the server and in the title."""
        since = time.monotonic() - SWEEP
        self.watch.wait_level(prog.pid, level, SWEEP, since)
        prog.spy.wait(lambda items: items and items[-1][1] == title_for(level), SWEEP,
                      f'the title "{title_for(level)}"')

    def first_run_at(self, level):
        """Leaves the server remembering level for the program, the way a user would."""
        prog = self.start("first-run")
        # A fresh stream sits at full volume; End makes sure of it.
        prog.key("End")
        self.settle(prog, 255)
        if level < 255:
            prog.key("Left", repeat=255 - level)
            self.settle(prog, level)
        prog.key("Escape")
        prog.wait_exit(CLOSE)
        self.watch.wait_removed(prog.pid, CLOSE)
        self.assertEqual(self.watch.level(prog.pid), level)

    def client_area(self, prog, shot):
        """The window's client area: where the pattern lies while the sound is on."""
        box = d.pattern_box(shot)
        if box is None:
            raise Failure("no pattern on the screen")
        x, y, w, h = prog.geometry()
        self.assertTrue(x <= box[0] and y <= box[1] and box[2] <= x + w and box[3] <= y + h,
                        f"pattern {box} outside the window {(x, y, w, h)}")
        return box

    # --- the cases -------------------------------------------------------------

    def test_start_counts_up_to_the_remembered_level(self):
        """Slider keys glide step by step; Esc closes and the server remembers the level;
        the next start counts the title up to it from silence."""
        self.first_run_at(204)

        prog = self.start()
        t80 = prog.spy.wait_title(title_for(204), SWEEP)
        titles = prog.spy.titles()
        # The template's caption first, then every percentage on the way, in order.
        counted = [t for i, t in enumerate(titles) if i == 0 or t != titles[i - 1]]
        self.assertEqual(counted[-81:], [f"Vesk Noise {p}" for p in range(81)], counted[:5])
        t0 = prog.spy.wait_title("Vesk Noise 0", 1)
        # 203 steps of 20 ms from level 1 to 204; a late timer skips, never hurries.
        self.assertGreater(t80 - t0, 4.0)
        self.assertLess(t80 - t0, 8.0)
        self.settle(prog, 204)
        check_steps(self.watch.levels(prog.pid, since=t0 - 0.001), 1, 204)
        self.assertEqual(prog.title(), "Vesk Noise 80")

        # Slider keys, both ways: every step reaches the server.
        mark = time.monotonic()
        prog.key("Home")
        self.settle(prog, 0)
        check_steps(self.watch.levels(prog.pid, since=mark), 204, 0)
        mark = time.monotonic()
        prog.key("Right", repeat=3)
        self.settle(prog, 3)
        check_steps(self.watch.levels(prog.pid, since=mark), 0, 3)

        prog.key("Escape")
        prog.wait_exit(CLOSE)
        self.watch.wait_removed(prog.pid, CLOSE)
        self.assertEqual(self.watch.level(prog.pid), 3)

    def test_space_switches_the_sound_and_the_pattern(self):
        """Space on the focused button: the pattern covers the client area with the controls
        still drawn, and the sound fades in from silence; Space again stops both."""
        self.first_run_at(204)
        prog = self.start()
        self.settle(prog, 204)
        x, y, w, h = prog.geometry()
        before = d.screenshot(os.path.join(self.out, "off.png"))
        self.assertIsNone(d.pattern_box(before[y:y + h, x:x + w]), "pattern shown while off")

        rec = self.record("fade-in")
        mark = time.monotonic()
        prog.key("space")
        self.settle(prog, 204)
        # Restarted from silence, then every step up.
        check_steps(self.watch.levels(prog.pid, since=mark), 0, 204)
        on = d.screenshot(os.path.join(self.out, "on.png"))
        box = self.client_area(prog, on)
        self.check_pattern(on, box)

        # Two more seconds of the plateau on record, then stop.
        d.wait_until(lambda: len(rec.samples_so_far()) > d.RATE * (time.monotonic() - rec.started - 0.5)
                     and time.monotonic() - mark > 6.5, 30, "the recording to go on")
        samples = rec.stop()
        d.write_wav(os.path.join(self.out, "fade-in.wav"), samples)
        fade = d.fade_in(samples)
        # Silent before the key, then a straight cubic-root rise over 204 ticks.
        self.assertGreater(fade["first_sound"], 0.02, fade)
        self.assertGreater(fade["r2"], 0.97, fade)
        self.assertGreater(fade["seconds"], 3.6, fade)
        self.assertLess(fade["seconds"], 8.0, fade)

        rec = self.record("after-off")
        prog.key("space")
        off = d.wait_until(lambda: self.no_pattern(prog), 30, "the pattern to go")
        self.assertIsNone(off)
        # The stop is immediate; from a moment later on the sink is silent.
        time_off = time.monotonic()
        d.wait_until(lambda: len(rec.samples_so_far()) > d.RATE * (time.monotonic() - rec.started),
                     30, "the recording to pass the stop")
        samples = rec.stop()
        tail = samples[int(d.RATE * (time_off - rec.started + 0.2)):]
        self.assertGreater(len(tail), 4410)
        self.assertEqual(float(abs(tail).max()), 0.0)

    def no_pattern(self, prog):
        x, y, w, h = prog.geometry()
        shot = d.screenshot(os.path.join(self.out, "off-again.png"))
        return d.pattern_box(shot[y:y + h, x:x + w]) is None and [None]

    def check_pattern(self, shot, box):
        x0, y0, x1, y1 = box
        area = shot[y0:y1, x0:x1]
        magenta, white = d.pattern_masks(area)
        h, w = magenta.shape
        # The margins beside the controls: pure pattern, a quarter of it white.
        for name, strip in (("left", (slice(0, h), slice(0, w * 3 // 140))),
                            ("right", (slice(0, h), slice(w - w * 3 // 140, w))),
                            ("top", (slice(0, h * 5 // 74), slice(0, w)))):
            m, wh = magenta[strip], white[strip]
            self.assertGreater((m | wh).mean(), 0.98, f"{name} margin not all pattern")
            self.assertAlmostEqual(wh.mean() / (m | wh).mean(), 0.25, delta=0.1, msg=name)
        # The button (7, 8, 126 x 22) and the slider (7, 45, 126 x 22) still drawn on it.
        for name, (cx, cy) in (("button", (70, 19)), ("slider", (70, 56))):
            region = (slice(h * (cy - 6) // 74, h * (cy + 6) // 74),
                      slice(w * (cx - 50) // 140, w * (cx + 50) // 140))
            self.assertGreater(1 - (magenta[region] | white[region]).mean(), 0.5,
                               f"the {name} is covered by the pattern")
        self.assertGreater(magenta.mean(), 0.3)

    def test_mouse_drag_glides_the_volume(self):
        """A drag of the slider's thumb: the level follows the mouse, the server sees every
        step, and the title ends at the slider's level."""
        prog = self.start()
        prog.key("End")
        self.settle(prog, 255)
        # The pattern shows where the client area lies; the slider is laid out in it.
        prog.key("space")
        self.settle(prog, 255)
        x0, y0, x1, y1 = self.client_area(prog, d.screenshot(os.path.join(self.out, "drag.png")))
        w, h = x1 - x0, y1 - y0
        sy = y0 + h * 56 // 74
        left, right = x0 + w * 7 // 140, x0 + w * 133 // 140
        # The thumb sits at the right end; drag it to about a third of the way.
        mark = time.monotonic()
        points = [(right - w * 5 // 140 + i * 0, sy) for i in range(1)]
        target_x = left + (right - left) // 3
        points += [(int(right - (right - target_x) * k / 10), sy) for k in range(1, 11)]
        d.drag(points)
        t_low = time.monotonic()

        def settled(_):
            levels = self.watch.levels(prog.pid, since=mark)
            return len(levels) > 10 and levels[-1] < 200 and time.monotonic() - t_low > 0.5 and \
                prog.spy.snapshot()[-1][0] < time.monotonic() - 0.3 and levels[-1]

        final = self.watch.wait(settled, SWEEP, "the glide after the drag to end")
        self.assertTrue(40 < final < 140, final)
        check_steps(self.watch.levels(prog.pid, since=mark), 255, final)
        self.assertEqual(prog.title(), title_for(final))

    def test_sigterm_during_a_glide_leaves_the_target(self):
        """SIGTERM while the level glides down: the server keeps the target, not the level
        reached, and the next start finds it."""
        prog = self.start()
        prog.key("End")
        self.settle(prog, 255)
        mark = time.monotonic()
        prog.key("Home")
        self.watch.wait(lambda _: any(lv <= 200 for lv in self.watch.levels(prog.pid, since=mark)),
                        SWEEP, "the glide to get under way")
        prog.proc.send_signal(signal.SIGTERM)
        prog.wait_exit(CLOSE)
        self.watch.wait_removed(prog.pid, CLOSE)
        levels = self.watch.levels(prog.pid, since=mark)
        self.assertEqual(levels[-1], 0)
        self.assertGreater(min(levels[:-1]), 1, "the glide had already ended")

        again = self.start("second-run")
        # Target 0: nothing to glide, the stream stays silent and the title keeps the caption.
        self.watch.wait(lambda _: self.watch.levels(again.pid), CLOSE, "the new stream")
        self.assertEqual(self.watch.levels(again.pid)[0], 0)
        again.key("Right")
        self.settle(again, 1)
        self.assertEqual([t for _, t in again.spy.snapshot()][:2], ["Vesk Noise", "Vesk Noise 0"])

    def test_minimized_window_changes_nothing(self):
        """Minimizing and restoring change nothing, and the glide goes on while minimized."""
        prog = self.start()
        prog.key("End")
        self.settle(prog, 255)
        x, y, w, h = prog.geometry()
        before = d.screenshot(os.path.join(self.out, "before-minimize.png"))[y:y + h, x:x + w]

        mark = time.monotonic()
        prog.key("Home")
        d.run("xdotool", "windowminimize", "--sync", str(prog.wid))
        self.assertEqual(d.window_state(prog.wid), "Iconic")
        self.watch.wait(lambda _: any(lv <= 250 for lv in self.watch.levels(prog.pid, since=mark)),
                        SWEEP, "the glide to go on")
        # Still minimized while the glide goes on; and it goes on to its end.
        self.assertEqual(d.window_state(prog.wid), "Iconic")
        self.watch.wait_level(prog.pid, 0, SWEEP, mark)
        self.assertEqual(d.window_state(prog.wid), "Iconic")
        check_steps(self.watch.levels(prog.pid, since=mark), 255, 0)

        # Back up: End glides up again, and the restored window looks as before.
        prog.activate()
        self.assertEqual(d.window_state(prog.wid), "Normal")
        prog.key("End")
        self.settle(prog, 255)
        x, y, w, h = prog.geometry()
        after = d.screenshot(os.path.join(self.out, "after-restore.png"))[y:y + h, x:x + w]
        self.assertEqual(before.shape, after.shape)
        self.assertLess(float((before != after).any(axis=2).mean()), 0.01)


if __name__ == "__main__":
    unittest.main()
