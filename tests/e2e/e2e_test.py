"""The program from end to end: its real window on a private desktop, driven with real
keys and clicks, beside a private sound server that shows what the program did, and
the desktop's media controls (playerctl) on the private session bus beside them.

Run one case as `e2e_test.py Program.test_<name>` inside tests/harness/with-sound-server
and tests/harness/with-display (X11), or inside tests/harness/with-wayland and
with-sound-server (Wayland; the harness drives whichever it finds), with tests/harness
on PYTHONPATH, VESK_PROGRAM (the executable), VESK_VOLUME_WATCH (the volume watcher) and
VESK_E2E_OUT (a folder for screenshots, recordings, logs). VESK_CLIENT_SIDE_TITLE_BAR=OFF
says the program was built to leave its title bar to the window manager.
"""

import os
import signal
import time
import unittest

import numpy as np
import pyatspi

import vesk_access as a11y
import vesk_desktop as d
from e2e_case import CLOSE, START, SWEEP, ProgramTestCase
from vesk_desktop import check_steps, title_for

SHOWN = 1.2  # the window shows while the server does not answer
STALL = 3.0  # the server stays paused at the program's start


class Program(ProgramTestCase):
    def start_playing_at_full(self):
        """A started program with its slider at the top, the focus back on the button and
        the sound switched on."""
        prog = self.start()
        prog.key("Tab", "End")
        self.settle(prog, 255)
        prog.key("shift+Tab")
        self.switch_on(prog, 255)
        return prog

    def client_area(self, prog, name):
        """A screenshot (saved as name) and the window's client area in it: where the
        pattern lies while the sound is on. The window draws it at its next frame."""
        def shown():
            shot = d.screenshot(os.path.join(self.out, name))
            box = d.pattern_box(shot)
            return box is not None and (shot, box)
        shot, box = d.wait_until(shown, 15, "the pattern on the screen")
        x, y, w, h = prog.geometry()
        self.assertTrue(x <= box[0] and y <= box[1] and box[2] <= x + w and box[3] <= y + h,
                        f"pattern {box} outside the window {(x, y, w, h)}")
        return shot, box

    # --- the cases -------------------------------------------------------------

    def test_window_draws_its_own_title_bar(self):
        """The window comes with a title bar of its own, whatever the desktop: its icon at
        the left, its title beside it; on sway no decoration of the compositor's."""
        if os.environ.get("VESK_CLIENT_SIDE_TITLE_BAR") == "OFF":
            self.skipTest("built to leave the title bar to the window manager")
        prog = self.start()
        self.settle(prog, 255)
        window = self.still_window(prog, "title-bar.png")
        x, y, w, h = prog.geometry()
        # The title bar: the strip above the button (at 8 of the dialog's 74 units).
        bar = h * 22 // 100
        magenta, _ = d.pattern_masks(window[:bar])
        ys, xs = magenta.nonzero()
        self.assertGreater(len(xs), 5, "no icon in the title bar")
        self.assertLess(int(xs.max()), w // 8, "the icon is not at the left of the title bar")
        self.assertFalse(d.pattern_masks(window[bar:])[0].any(), "magenta below the title bar")
        words = d.read_text(os.path.join(self.out, "title-bar.png"), (x, y, x + w, y + bar))
        self.assertIn("Vesk Noise 100", d.text_of(words))
        if d.desktop() == "wayland":
            view = next(v for v in d.sway_views() if v["id"] == prog.wid)
            self.assertEqual(view["border"], "csd")

    def test_first_start_takes_the_servers_volume(self):
        """With nothing remembered, the server gives a new stream its full volume: the
        slider takes it and the title counts up to "Vesk Noise 100"."""
        prog = self.start()
        prog.spy.wait_title(title_for(255), SWEEP)
        self.settle(prog, 255)
        self.check_rise(prog, prog.started, 255)

    def test_start_counts_up_to_the_remembered_level(self):
        """With a level remembered from the last run, the next start counts the title up
        to it from silence, and the server sees every step of the way."""
        self.first_run_at(204)

        prog = self.start()
        prog.spy.wait_title(title_for(204), SWEEP)
        self.settle(prog, 204)
        # The server saw every step from silence up, one per 20 ms tick: 203 steps from
        # level 1 to 204. A late timer skips a tick, never hurries, so never under 4.06 s.
        t1, first = self.check_rise(prog, prog.started, 204)
        t204 = self.watch.wait_level(prog.pid, 204, 1, since=t1)
        self.assertGreater(t204 - t1, (204 - first) * 0.02 - 0.05)
        self.assertLess(t204 - t1, 8.0)
        # The title counted every percentage on the way, in order (the spy may come in late).
        titles = prog.spy.titles()
        counted = [t for i, t in enumerate(titles) if i == 0 or t != titles[i - 1]]
        first = counted[0]
        if first != "Vesk Noise":
            first_percent = int(first.rsplit(" ", 1)[1])
            self.assertLess(first_percent, 60, counted)
            self.assertEqual(counted, [f"Vesk Noise {p}" for p in range(first_percent, 81)])
        else:
            self.assertEqual(counted, ["Vesk Noise"] + [f"Vesk Noise {p}" for p in range(81)])
        self.assertEqual(prog.title(), "Vesk Noise 80")

    def test_slider_keys_glide_every_step(self):
        """Slider keys, both ways, to the end, by a step and by a page: the volume glides
        there step by step, and every step reaches the server."""
        prog = self.start()
        # The title first: a new stream stands at full volume before the fade-in.
        prog.spy.wait_title(title_for(255), SWEEP)
        self.settle(prog, 255)
        mark = time.monotonic()
        prog.key("Tab", "Home")
        self.settle(prog, 0)
        check_steps(self.watch.glide(prog.pid, mark), 255, 0)
        mark = time.monotonic()
        prog.key("Right", repeat=3)
        self.settle(prog, 3)
        check_steps(self.watch.glide(prog.pid, mark), 0, 3)
        mark = time.monotonic()
        prog.key("Page_Down")
        self.settle(prog, 54)
        check_steps(self.watch.glide(prog.pid, mark), 3, 54)

    def test_escape_closes_and_the_server_remembers_the_level(self):
        """Esc closes the window and the program ends with status 0; the server keeps the
        level the slider was left at, also in a session that began at a remembered one."""
        self.first_run_at(204)
        prog = self.start()
        self.settle(prog, 204)
        prog.key("Tab", "Page_Up", "Page_Up", "Page_Up")
        self.settle(prog, 51)
        prog.key("Escape")
        self.assertEqual(prog.wait_exit(CLOSE), 0)
        self.watch.wait_removed(prog.pid, CLOSE)
        self.assertEqual(self.watch.level(prog.pid), 51)

    def test_window_keeps_its_size_while_the_title_counts(self):
        """The window has its template's fixed size: a title that grows from "Vesk Noise 0"
        to "Vesk Noise 100" does not widen it."""
        prog = self.start()
        prog.key("Tab", "End")
        self.settle(prog, 255)
        prog.key("Home")
        self.settle(prog, 0)
        small = self.still_window(prog, "title-0.png").shape
        prog.key("End")
        self.settle(prog, 255)
        self.assertEqual(self.still_window(prog, "title-100.png").shape, small)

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
        mark = self.switch_on(prog, 204)
        # Restarted from silence, then every step up.
        self.check_rise(prog, mark, 204)
        on, box = self.client_area(prog, "on.png")
        self.check_pattern(on, box)
        self.check_heard_fade_in(rec, mark, "fade-in")

        rec = self.record("after-off")
        prog.key("space")
        d.wait_until(lambda: self.no_pattern(prog), 30, "the pattern to go")
        # The stop is immediate: the pattern went, and from a moment later on all is silent.
        self.check_silent_from(rec, time.monotonic())

    def check_heard_fade_in(self, rec, mark, name):
        """The recording, two more seconds of the plateau on it, heard a fade-in begun at
        mark (the 204 ticks up to level 204): silent before, then a straight cubic-root
        rise. Saved as name.wav."""
        rec.wait_covers(time.monotonic() + 2)
        samples = rec.stop()
        d.write_wav(os.path.join(self.out, name + ".wav"), samples)
        fade = d.fade_in(samples)
        print(f"{name}:", fade)
        self.assertGreater(rec.t0 + fade["first_sound"], mark, fade)
        self.assertLess(abs(rec.t0 + fade["start"] - mark), 0.5, fade)
        self.assertGreater(fade["r2"], 0.97, fade)
        self.assertGreater(fade["seconds"], 3.6, fade)
        self.assertLess(fade["seconds"], 8.0, fade)

    def check_silent_from(self, rec, since):
        """The recording is silent from a moment after since on."""
        rec.wait_covers(since + 1)
        samples = rec.stop()
        tail = samples[rec.index(since + 0.2):]
        self.assertGreater(len(tail), 4410)
        self.assertEqual(float(abs(tail).max()), 0.0)

    def still_window(self, prog, name):
        """The window as the screen shows it, once two screenshots in a row agree."""
        path = os.path.join(self.out, name)
        last = [None]

        def steady():
            x, y, w, h = prog.geometry()
            area = d.screenshot(path)[y:y + h, x:x + w].copy()
            same = last[0] is not None and last[0].shape == area.shape and (last[0] == area).all()
            last[0] = area
            return same

        d.wait_until(steady, 30, f"the window to hold still for {name}")
        return last[0]

    def no_pattern(self, prog):
        x, y, w, h = prog.geometry()
        shot = d.screenshot(os.path.join(self.out, "off-again.png"))
        return d.pattern_box(shot[y:y + h, x:x + w]) is None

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
        # The button (7, 8, 126 x 22 dialog units) still drawn on it: its face hides the pattern.
        pattern = magenta | white
        button = pattern[h * 13 // 74:h * 25 // 74, w * 20 // 140:w * 120 // 140]
        self.assertGreater(1 - button.mean(), 0.5, "the button is covered by the pattern")
        # The slider (7, 45, 126 x 22): at least its trough, a line across, is drawn.
        slider = pattern[h * 45 // 74:h * 67 // 74, w * 20 // 140:w * 120 // 140]
        self.assertGreater((1 - slider.mean(axis=1)).max(), 0.9, "the slider is covered")
        # The controls, each on its own ground, take nearly two thirds of the area; the
        # pattern's magenta is three quarters of the rest.
        self.assertGreater(magenta.mean(), 0.2)

    # The main window's template: its client area and controls, in dialog units.
    CLIENT = (140, 74)
    BUTTON = (7, 8, 126, 22)
    SLIDER = (7, 45, 126, 22)
    LABEL = (44, 34, 50, 13)

    def template_rects(self, box, *rects):
        """The rectangles (x0, y0, x1, y1), exclusive, within the client area box that
        controls at rects (x, y, width, height in dialog units) take, in pixels."""
        w, h = box[2] - box[0], box[3] - box[1]
        # A dialog unit is a quarter of the font's average width and an eighth of its
        # height, each rounded half away from zero: find the ones that give this client area.
        def mul_div(a, b, c):
            return (a * b + c // 2) // c

        units = [(cx, cy) for cx in range(1, 64) for cy in range(1, 128)
                 if mul_div(self.CLIENT[0], cx, 4) == w and mul_div(self.CLIENT[1], cy, 8) == h]
        self.assertEqual(len(units), 1, f"no one font gives a client area of {w} x {h}: {units}")
        cx, cy = units[0]
        return [(mul_div(x, cx, 4), mul_div(y, cy, 8), mul_div(x, cx, 4) + mul_div(rw, cx, 4),
                 mul_div(y, cy, 8) + mul_div(rh, cy, 8)) for x, y, rw, rh in rects]

    def test_label_and_slider_stand_on_the_dialog_colour_over_the_pattern(self):
        """With the pattern shown, the "Volume" label and the slider paint their rectangles
        in the dialog's own colour, as the button paints its face, so no pattern shows
        through them; the pattern covers the rest of the client area. In the default theme
        and in Adwaita's dark one."""
        for theme, name in ((None, "default"), ("Adwaita:dark", "dark")):
            with self.subTest(theme=name):
                prog = self.start(f"controls-{name}", {"GTK_THEME": theme} if theme else None)
                # A new stream's full volume; once the title stops counting the window holds
                # still for its picture.
                self.settle(prog, 255)
                off = self.still_window(prog, f"controls-{name}-off.png")
                prog.key("space")
                shot, box = self.client_area(prog, f"controls-{name}.png")
                x, y, w, h = prog.geometry()
                d.crop_image(os.path.join(self.out, f"controls-{name}.png"), (x, y, x + w, y + h),
                             os.path.join(self.out, f"controls-{name}-window.png"), 3)
                self.check_controls_over_pattern(shot, box, off, (x, y), theme)
                prog.key("Escape")
                self.assertEqual(prog.wait_exit(CLOSE), 0)

    def check_controls_over_pattern(self, shot, box, off, origin, theme):
        x0, y0, x1, y1 = box
        area = shot[y0:y1, x0:x1]
        magenta, white = d.pattern_masks(area)
        button, slider, label = self.template_rects(box, self.BUTTON, self.SLIDER, self.LABEL)
        # The dialog's colour: what the window shows where the label stands, with no pattern.
        ox, oy = x0 - origin[0], y0 - origin[1]
        colours, counts = np.unique(
            off[oy + label[1]:oy + label[3], ox + label[0]:ox + label[2]].reshape(-1, 3),
            axis=0, return_counts=True)
        dialog = colours[counts.argmax()]
        # The theme took: a light grey by default, a dark one in the dark theme.
        self.assertEqual(int(dialog.mean()) < 128, theme is not None, f"dialog colour {dialog}")

        rest = np.ones(magenta.shape, bool)
        for name, (rx0, ry0, rx1, ry1) in (("label", label), ("slider", slider)):
            pixels = area[ry0:ry1, rx0:rx1]
            m, wh = magenta[ry0:ry1, rx0:rx1], white[ry0:ry1, rx0:rx1]
            self.assertEqual(int(m.sum()), 0, f"pattern magenta in the {name}'s rectangle")
            # White only where the theme draws it (the slider's thumb), never the pattern's
            # quarter of dashes.
            self.assertLess(wh.mean(), 0.02, f"pattern white in the {name}'s rectangle")
            ground = np.all(pixels == dialog, axis=2).mean()
            self.assertGreater(ground, 0.5, f"the {name} is not on the dialog colour {dialog}")
            rest[ry0:ry1, rx0:rx1] = False
        # The button's face, and the shadow it casts a few pixels around itself.
        bx0, by0, bx1, by1 = button
        rest[max(0, by0 - 4):by1 + 4, max(0, bx0 - 4):bx1 + 4] = False
        pattern = magenta | white
        self.assertEqual(int((rest & ~pattern).sum()), 0,
                         f"the pattern does not cover the rest of the client area: "
                         f"{list(zip(*np.nonzero(rest & ~pattern)))[:10]}")
        self.assertAlmostEqual(white[rest].mean(), 0.25, delta=0.05)

    def test_screen_readers_find_and_work_the_controls(self):
        """Through AT-SPI, as a screen reader sees it from outside: the window found by its
        title; a push button "SOUND - On / Off" whose press switches the sound on and off;
        a slider "Volume" from 0 to 255 that reads the level and, set, glides the sound to
        a new one, which the window's title follows."""
        self.first_run_at(204)
        prog = self.start()
        self.settle(prog, 204)
        window = a11y.accessible_window(prog.pid, title_for(204), START)
        self.assertEqual(window.getRole(), pyatspi.ROLE_FRAME)
        button = a11y.descendant(window, pyatspi.ROLE_PUSH_BUTTON, "SOUND - On / Off")
        slider = a11y.descendant(window, pyatspi.ROLE_SLIDER, "Volume")
        value = slider.queryValue()
        self.assertEqual((value.minimumValue, value.maximumValue, value.currentValue),
                         (0, 255, 204))

        mark = time.monotonic()
        a11y.press(button)
        self.wait_silenced(prog, mark)
        self.settle(prog, 204)
        self.check_rise(prog, mark, 204)
        self.client_area(prog, "pressed-on.png")

        # Set to 102 (40 %), and to a value between two positions, which the slider
        # rounds to a whole one as the user's own moves are.
        for wanted, level in ((102, 102), (152.6, 153)):
            mark = time.monotonic()
            start = value.currentValue
            value.currentValue = wanted
            self.settle(prog, level)
            check_steps(self.watch.glide(prog.pid, mark), start, level)
            self.assertEqual(value.currentValue, level)
            d.wait_until(lambda: window.name == title_for(level), SWEEP,
                         f'the accessible window named "{title_for(level)}"')
            self.assertEqual(prog.title(), title_for(level))

        a11y.press(button)
        d.wait_until(lambda: self.no_pattern(prog), 30, "the pattern to go")
        prog.key("Escape")
        self.assertEqual(prog.wait_exit(CLOSE), 0)

    def test_mouse_drag_glides_the_volume(self):
        """A drag of the slider's thumb: the level follows the mouse, the server sees every
        step, and the title ends at the slider's level."""
        # The pattern shows where the client area lies; the slider is laid out in it.
        prog = self.start_playing_at_full()
        _, (x0, y0, x1, y1) = self.client_area(prog, "drag.png")
        w, h = x1 - x0, y1 - y0
        sy = y0 + h * 56 // 74
        left, right = x0 + w * 7 // 140, x0 + w * 133 // 140
        # The thumb sits at the right end; drag it in ten moves to a third of the way.
        mark = time.monotonic()
        grab = right - w * 5 // 140
        goal = left + (right - left) // 3
        d.drag([(grab + (goal - grab) * k // 10, sy) for k in range(11)])

        def settled(_):
            moves = self.watch.of(prog.pid)
            quiet = moves[-1][0] < time.monotonic() - 0.5
            return quiet and moves[-1][0] > mark and moves[-1][2]

        final = self.watch.wait(settled, SWEEP, "the glide after the drag to end")
        self.assertTrue(40 < final < 140, final)
        check_steps(self.watch.glide(prog.pid, mark), 255, final)
        self.assertEqual(prog.title(), title_for(final))

    def test_sigterm_during_a_glide_leaves_the_target(self):
        """SIGTERM while the level glides down: the server keeps the target, not the level
        reached, and the next start counts up to it."""
        prog = self.start()
        prog.key("Tab", "End")
        self.settle(prog, 255)
        mark = time.monotonic()
        # Page Up three times: a target of 102 (40 %), 153 steps (3.06 s) away.
        prog.key("Page_Up", repeat=3)
        self.watch.wait(lambda _: any(lv <= 200 for lv in self.watch.glide(prog.pid, mark)),
                        SWEEP, "the glide to get under way")
        prog.proc.send_signal(signal.SIGTERM)
        self.assertEqual(prog.wait_exit(CLOSE), 0)
        self.watch.wait_removed(prog.pid, CLOSE)
        # The glide was still on its way when the program ended.
        self.assertGreater(min(lv for lv in self.watch.glide(prog.pid, mark) if lv != 102), 102)

        again = self.start("second-run")
        again.spy.wait_title(title_for(102), SWEEP)
        self.settle(again, 102)
        self.check_rise(again, again.started, 102)

    def test_session_through_a_server_restart(self):
        """A whole session with the sound server restarted while the sound plays: the title
        counts up at start, Page Up glides down, Space switches the sound on; after the
        restart the stream is back at its level and plays; Space switches it off, and Esc
        ends the program with status 0, the server remembering the level."""
        prog = self.start()
        prog.spy.wait_title(title_for(255), SWEEP)
        self.settle(prog, 255)
        prog.key("Tab", "Page_Up")
        self.settle(prog, 204)
        prog.key("shift+Tab")
        self.switch_on(prog, 204)
        self.client_area(prog, "on.png")

        self.restart_server()
        self.watch.wait_holding(prog.pid, 204, SWEEP)
        # The sound comes back (on PipeWire a moment after the stream) and goes on.
        self.check_heard(prog, "after-restart", 204)

        prog.key("space")
        d.wait_until(lambda: self.no_pattern(prog), 30, "the pattern to go")
        # A sanitizer's report at the end (a leak, say) is in the program's output.
        self.close(prog)
        self.watch.wait_removed(prog.pid, CLOSE)
        self.assertEqual(self.watch.level(prog.pid), 204)

    def test_a_server_stalled_at_start_loses_nothing(self):
        """The server paused for 3 s while the program starts, as on a busy machine at
        login: the window shows at once, and keeps its caption while the server says
        nothing; once it answers, the title counts up to the level it remembers. Closed
        after that or during the stall, the program leaves that level for the next start."""
        self.first_run_at(102)
        for close_stalled in (False, True):
            case = "closed-stalled" if close_stalled else "closed-after"
            with self.subTest(case):
                d.server_ctl("pause")
                try:
                    paused = time.monotonic()
                    prog = self.start(f"{case}-stalled")
                    self.assertLess(time.monotonic() - prog.started, SHOWN)
                    # The stall is the case itself, not a wait for something.
                    time.sleep(max(0.0, paused + STALL - time.monotonic()))
                    self.assertEqual(prog.title(), d.TITLE)
                    self.assertEqual(set(prog.spy.titles()) - {d.TITLE}, set())
                    if close_stalled:
                        prog.key("Escape")
                        self.assertEqual(prog.wait_exit(CLOSE), 0)
                finally:
                    d.server_ctl("resume")
                if not close_stalled:
                    prog.spy.wait_title(title_for(102), SWEEP)
                    self.settle(prog, 102)
                    self.check_rise(prog, prog.started, 102)
                    prog.key("Escape")
                    self.assertEqual(prog.wait_exit(CLOSE), 0)
                    self.watch.wait_removed(prog.pid, CLOSE)
                    self.assertEqual(self.watch.level(prog.pid), 102)
                prog.stop()
                again = self.start(f"{case}-next")
                again.spy.wait_title(title_for(102), SWEEP)
                self.settle(again, 102)
                again.key("Escape")
                again.wait_exit(CLOSE)
                again.stop()

    def test_sigkill_during_the_count_up_or_a_fade_in_leaves_the_remembered_level(self):
        """SIGKILL a second into the start's count-up, or into the fade-in after Space:
        each step of the way reached the server, yet the level it remembers is the one
        the user chose, and the next start counts up to it."""
        for moment in ("count-up", "fade-in"):
            with self.subTest(moment):
                self.first_run_at(204)
                prog = self.start(f"killed-in-the-{moment}")
                since = prog.started
                if moment == "fade-in":
                    self.settle(prog, 204)
                    since = time.monotonic()
                    prog.key("space")
                # A second of 20 ms steps up from silence: at level 50, 19 %.
                self.wait_counted_up(prog, 19, since)
                prog.proc.kill()
                prog.wait_exit(CLOSE)
                self.watch.wait_removed(prog.pid, CLOSE)

                again = self.start(f"after-the-{moment}")
                again.spy.wait_title(title_for(204), SWEEP)
                self.settle(again, 204)
                self.check_rise(again, again.started, 204)
                self.close(again)

    def test_a_close_while_the_server_stalls_keeps_the_level_chosen(self):
        """A level chosen, the sound switched on (its fade-in glides up to it), and Esc
        once the sound plays but while the server does not answer, for a second more:
        the program ends with status 0, and the next start counts up to the level
        chosen, which the server had seconds before the stall."""
        self.first_run_at(204)
        prog = self.start()
        self.settle(prog, 204)
        prog.key("Tab", "Page_Up")
        self.settle(prog, 153)
        prog.key("shift+Tab")
        self.switch_on(prog, 153)
        d.server_ctl("pause")
        try:
            self.close(prog)
            # The stall goes on a second after the program has ended: the case itself.
            time.sleep(1.0)
        finally:
            d.server_ctl("resume")
        again = self.start("after-the-stall")
        again.spy.wait_title(title_for(153), SWEEP)
        self.settle(again, 153)

    def test_second_instance_started_during_a_count_up_comes_up_at_the_remembered_level(self):
        """A second instance started a second into the first's count-up counts up to the
        level remembered, not to the one the first has reached; both end there, and it
        stays remembered once both have closed."""
        self.first_run_at(204)
        first = self.start("first")
        self.wait_counted_up(first, 19, first.started)
        second = self.start("second")
        second.spy.wait_title(title_for(204), SWEEP)
        self.settle(second, 204)
        self.check_rise(second, second.started, 204)
        self.settle(first, 204)
        self.close(first)
        self.close(second)

        again = self.start("after-both")
        self.settle(again, 204)
        self.check_rise(again, again.started, 204)

    def test_of_two_instances_the_one_closed_last_is_remembered(self):
        """Two instances at two levels: the next start counts up to the level of the one
        closed last, whichever was changed last, also one never changed at all."""
        # (name, the first's level, the second's, which closes last)
        cases = (("changed first, closed last", 102, 153, 0),
                 ("never changed, closed last", 102, 204, 1))
        for name, *levels, last in cases:
            with self.subTest(name):
                self.first_run_at(204)
                progs = []
                for i in range(2):
                    progs.append(self.start(f"{name}-{i}"))
                    self.settle(progs[-1], 204)
                for prog, level in zip(progs, levels):
                    if level != 204:
                        prog.key("Tab")
                        prog.key("Page_Up", repeat=(204 - level) // 51)
                        self.settle(prog, level)
                self.close(progs[1 - last])
                self.close(progs[last])

                again = self.start(f"{name}-next")
                again.spy.wait_title(title_for(levels[last]), SWEEP)
                self.settle(again, levels[last])
                self.close(again)

    def test_space_during_the_start_plays_once_the_stream_is_up(self):
        """Space as soon as the window shows, while the stream is still on its way (on
        PipeWire it settles a while later): the sound fades in with the count-up to the
        level remembered and plays."""
        self.first_run_at(204)
        prog = self.start()
        prog.key("space")
        self.client_area(prog, "switched-on-at-start.png")
        self.settle(prog, 204)
        self.check_heard(prog, "switched-on-at-start", 204)
        self.close(prog)

    def test_sound_comes_back_after_its_stream_or_sink_fails(self):
        """The stream fails while the server stays: with no sink at the start (the window
        shows and works, and plays once a sink comes), the only sink taken away while the
        sound plays and brought back, the stream ended by the server (on PipeWire also
        its node destroyed in the graph). The program goes on, plays at its level again,
        and closes with status 0."""
        cases = ["no sink at the start", "sink removed while playing", "stream killed"]
        if os.environ.get("VESK_SOUND_SERVER") == "pipewire":
            cases.append("stream node destroyed")
        for case in cases:
            with self.subTest(case):
                if case == "no sink at the start":
                    d.server_ctl("remove-sink")
                    try:
                        prog = self.start(case)
                        # It works: End glides the title up, Space switches the sound on.
                        prog.key("Tab", "End")
                        prog.spy.wait_title(title_for(255), SWEEP)
                        prog.key("shift+Tab", "space")
                        self.client_area(prog, "no-sink.png")
                    finally:
                        d.server_ctl("add-sink")
                    level = 255
                else:
                    level = 204
                    self.first_run_at(level)
                    prog = self.start(case)
                    self.settle(prog, level)
                    self.switch_on(prog, level)
                    self.check_heard(prog, f"{case}-before", level, 0.5)
                    if case == "sink removed while playing":
                        d.server_ctl("remove-sink")
                        # The sink stays away a second: the case itself.
                        time.sleep(1.0)
                        d.server_ctl("add-sink")
                    else:
                        end = self.watch.kill if case == "stream killed" else d.destroy_stream_node
                        self.assertTrue(end(list(self.watch.live(prog.pid))[-1]))
                self.settle(prog, level)
                self.check_heard(prog, case, level)
                self.close(prog)

    def test_minimized_window_changes_nothing(self):
        """Minimizing and restoring change nothing, and the glide goes on while minimized."""
        prog = self.start()
        prog.key("Tab", "End")
        self.settle(prog, 255)
        before = self.still_window(prog, "before-minimize.png")

        mark = time.monotonic()
        prog.key("Home")
        d.minimize(prog.wid)
        d.wait_until(lambda: d.window_state(prog.wid) == "Iconic", 30, "the window minimized")
        self.watch.wait(lambda _: any(lv <= 250 for lv in self.watch.glide(prog.pid, mark)),
                        SWEEP, "the glide to go on")
        # Still minimized while the glide goes on; and it goes on to its end.
        self.assertEqual(d.window_state(prog.wid), "Iconic")
        self.watch.wait_level(prog.pid, 0, SWEEP, mark)
        self.assertEqual(d.window_state(prog.wid), "Iconic")
        check_steps(self.watch.glide(prog.pid, mark), 255, 0)

        # Back up: End glides up again, and the restored window looks as before.
        prog.activate()
        d.wait_until(lambda: d.window_state(prog.wid) == "Normal", 30, "the window restored")
        prog.key("End")
        self.settle(prog, 255)
        after = self.still_window(prog, "after-restore.png")
        self.assertEqual(before.shape, after.shape)
        self.assertLess(float((before != after).any(axis=2).mean()), 0.01)

    # --- the desktop's media controls and the media keys ----------------------

    # The player's name on the session bus after org.mpris.MediaPlayer2.
    PLAYER = "VeskNoise"

    def wait_stream(self, prog, playing):
        """Waits until the server plays the program's stream, or has it corked."""
        d.wait_until(lambda: d.stream_playing(prog.pid) is playing, SWEEP,
                     f"the stream of pid {prog.pid} to {'play' if playing else 'stop'}")

    def test_media_controls_play_pause_and_stop_as_the_button_does(self):
        """The desktop's media controls find the player "Vesk Noise" with its one track,
        stopped. Pause and Stop while off change nothing; PlayPause fades the sound in from
        silence, as the button does; Play while on changes nothing, Pause silences it; off,
        Stop changes nothing, Play and Stop switch it again. The desktop hears of each
        change of the status as it happens."""
        self.first_run_at(204)
        prog = self.start()
        self.settle(prog, 204)
        player = d.MediaPlayer(self.PLAYER, START)
        self.assertEqual(player.properties(d.MPRIS_ROOT), {
            "Identity": "Vesk Noise", "DesktopEntry": "vesk-noise", "CanQuit": True,
            "CanRaise": True, "HasTrackList": False, "SupportedUriSchemes": [],
            "SupportedMimeTypes": []})
        props = player.properties(d.MPRIS_PLAYER)
        metadata = props.pop("Metadata")
        self.assertEqual(props, {
            "PlaybackStatus": "Stopped", "Volume": 0.8, "Rate": 1.0, "MinimumRate": 1.0,
            "MaximumRate": 1.0, "Position": 0, "CanPlay": True, "CanPause": True,
            "CanControl": True, "CanGoNext": False, "CanGoPrevious": False, "CanSeek": False})
        self.assertEqual(metadata["xesam:title"], "1/f noise")
        self.assertTrue(metadata["mpris:trackid"].startswith("/io/github/vesknoise/"), metadata)
        status = player.follow("status")
        self.addCleanup(status.stop)

        for command in ("pause", "stop"):
            player.ctl(command)
            self.assertEqual(player.status(), "Stopped", command)
        self.assertFalse(d.stream_playing(prog.pid))

        rec = self.record("media-fade-in")
        mark = time.monotonic()
        player.ctl("play-pause")
        self.assertEqual(player.status(), "Playing")
        self.wait_silenced(prog, mark)
        self.settle(prog, 204)
        self.check_rise(prog, mark, 204)
        self.check_heard_fade_in(rec, mark, "media-fade-in")

        # No restart from silence: the stream keeps its level.
        mark = time.monotonic()
        player.ctl("play")
        self.assertEqual(player.status(), "Playing")
        self.assertTrue(d.stream_playing(prog.pid))
        rec = self.record("media-pause")
        player.ctl("pause")
        self.assertEqual(player.status(), "Stopped")
        self.check_silent_from(rec, time.monotonic())
        # (The server tells of the cork too, at the same level.)
        self.assertLessEqual(set(self.watch.levels(prog.pid, since=mark)), {204})

        player.ctl("stop")
        self.assertEqual(player.status(), "Stopped")
        mark = time.monotonic()
        player.ctl("play")
        self.wait_silenced(prog, mark)
        self.settle(prog, 204)
        player.ctl("stop")
        self.wait_stream(prog, False)
        changes = ["Stopped", "Playing", "Stopped", "Playing", "Stopped"]
        status.wait(lambda items: [v for _, v in items] == changes, SWEEP,
                    f"the desktop to hear of the changes {changes}")

    def test_media_controls_volume_glides_as_the_slider_does(self):
        """A volume set from the desktop glides there a step at a time, as a move of the
        slider does: the slider goes there, the title follows, and it is the user's level,
        so the level the server remembers, told late, does not replace it. Read, the volume
        is the slider's level over 255, and the desktop hears of each new one; beyond the
        scale it is the scale's end."""
        self.first_run_at(204)
        d.server_ctl("pause")
        try:
            prog = self.start()
            player = d.MediaPlayer(self.PLAYER, START)
            volume = player.follow("volume")
            self.addCleanup(volume.stop)
            player.ctl("volume", "0.2")
        finally:
            d.server_ctl("resume")
        # The server holds it once it has told the program its own level (80 %), which the
        # program took no notice of: the slider stayed, and the title never showed it.
        self.settle(prog, 51)
        self.assertEqual(player.volume(), 0.2)
        shown = [int(t.rsplit(" ", 1)[1]) for t in prog.spy.titles() if t != d.TITLE]
        self.assertLessEqual(max(shown), 20, shown)

        mark = time.monotonic()
        player.ctl("volume", "0.4")
        self.settle(prog, 102)
        check_steps(self.watch.glide(prog.pid, mark), 51, 102)
        # The slider stands at 102: one step up from there is 103, as the volume reads.
        prog.key("Tab", "Right")
        self.settle(prog, 103)
        self.assertAlmostEqual(player.volume(), 103 / 255, places=5)
        for wanted, level in ((2.0, 255), (-1.0, 0)):
            mark, start = time.monotonic(), self.watch.level(prog.pid)
            player.set_volume(wanted)
            self.settle(prog, level)
            check_steps(self.watch.glide(prog.pid, mark), start, level)
        heard = ["0.000000", "0.200000", "0.400000", f"{103 / 255:.6f}", "1.000000", "0.000000"]
        volume.wait(lambda items: [v for _, v in items] == heard, SWEEP,
                    f"the desktop to hear of the volumes {heard}")

    def test_media_controls_raise_and_quit(self):
        """Raise brings the window back from minimized (X11; sway minimizes nothing);
        Quit closes it as Esc does, also with the About box open over it: the program
        ends with status 0 and the server keeps the level."""
        prog = self.start()
        self.settle(prog, 255)
        prog.key("Tab", "Page_Up", "Page_Up")
        self.settle(prog, 153)
        player = d.MediaPlayer(self.PLAYER, START)
        if d.desktop() == "x11":
            d.minimize(prog.wid)
            d.wait_until(lambda: d.window_state(prog.wid) == "Iconic", 30, "the window minimized")
            player.call("Raise")
            d.wait_until(lambda: d.window_state(prog.wid) == "Normal", 30, "the window raised")
        self.still_window(prog, "before-menu.png")
        before = d.screenshot(os.path.join(self.out, "before-menu.png"))
        prog.key("shift+F10")
        self.wait_menu(prog, before, "menu.png")
        d.press("a")
        self.wait_about(prog)
        player.call("Quit")
        self.assertEqual(prog.wait_exit(CLOSE), 0)
        self.watch.wait_removed(prog.pid, CLOSE)
        self.assertEqual(self.watch.level(prog.pid), 153)

    def test_a_second_instance_has_a_player_of_its_own(self):
        """The second instance's player is named after its process, VeskNoise.instance<pid>,
        beside the first's VeskNoise; each works its own program only. Once the second
        has quit, the first's player goes on."""
        first = self.start("first")
        self.settle(first, 255)
        one = d.MediaPlayer(self.PLAYER, START)
        second = self.start("second")
        self.settle(second, 255)
        two = d.MediaPlayer(f"{self.PLAYER}.instance{second.pid}", START)
        self.assertEqual(sorted(n for n in d.players() if n.startswith(self.PLAYER)),
                         sorted([one.name, two.name]))

        mark = time.monotonic()
        two.ctl("play-pause")
        self.wait_silenced(second, mark)
        self.settle(second, 255)
        self.assertEqual((one.status(), two.status()), ("Stopped", "Playing"))
        self.assertFalse(d.stream_playing(first.pid))
        mark = time.monotonic()
        one.ctl("volume", "0.2")
        self.settle(first, 51)
        check_steps(self.watch.glide(first.pid, mark), 255, 51)
        self.assertEqual((one.volume(), two.volume()), (0.2, 1.0))
        self.assertEqual(second.title(), title_for(255))

        two.call("Quit")
        self.assertEqual(second.wait_exit(CLOSE), 0)
        d.wait_until(lambda: two.name not in d.players(), CLOSE, "the second player to go")
        mark = time.monotonic()
        one.ctl("play")
        self.wait_silenced(first, mark)
        self.settle(first, 51)
        self.assertEqual(one.status(), "Playing")

    def test_media_keys_work_the_focused_window_only(self):
        """The play/pause, pause and stop keys do what the button does, in the focused
        window only: the other instance's sound goes on, or stays off, so neither takes
        the keys from the programs around it. Pause and Stop while off change nothing; a
        key held down counts once."""
        first = self.start("first")
        self.settle(first, 255)
        second = self.start("second")
        self.settle(second, 255)

        def turn(prog, key, playing):
            mark = time.monotonic()
            prog.key(key)
            if playing:
                self.wait_silenced(prog, mark)
                self.settle(prog, 255)
            self.wait_stream(prog, playing)

        mark = time.monotonic()
        turn(first, "XF86AudioPlay", True)
        self.check_rise(first, mark, 255)
        self.assertFalse(d.stream_playing(second.pid))
        turn(second, "XF86AudioPlay", True)
        self.assertTrue(d.stream_playing(first.pid))
        turn(first, "XF86AudioPause", False)
        self.assertTrue(d.stream_playing(second.pid))
        # A Pause or Stop that switched the sound while off would leave the next
        # play/pause switching it off.
        first.key("XF86AudioPause")
        turn(first, "XF86AudioPlay", True)
        turn(second, "XF86AudioStop", False)
        self.assertTrue(d.stream_playing(first.pid))
        second.key("XF86AudioStop")
        turn(second, "XF86AudioPlay", True)

        # Held down, the key repeats; it stops the sound once, and starts nothing again.
        mark = time.monotonic()
        first.hold("XF86AudioPlay", 1.5)
        self.wait_stream(first, False)
        self.assertLessEqual(set(self.watch.levels(first.pid, since=mark)), {255})
        self.assertTrue(d.stream_playing(second.pid))

    def test_without_a_session_bus_the_program_works_as_ever(self):
        """With no session bus, none named or the one named gone, the program says
        nothing, joins no bus it might have found otherwise, and works as ever: the title
        counts up, Space fades the sound in, Esc ends it with status 0. With none named,
        it finds the one in the runtime folder, as the desktop's programs do."""
        empty = os.path.join(self.out, "runtime")
        os.makedirs(empty, mode=0o700, exist_ok=True)
        cases = (("none named", {"DBUS_SESSION_BUS_ADDRESS": None}, empty, False),
                 ("gone", {"DBUS_SESSION_BUS_ADDRESS": f"unix:path={empty}/bus"}, empty, False),
                 ("in the runtime folder", {"DBUS_SESSION_BUS_ADDRESS": None},
                  os.environ["XDG_RUNTIME_DIR"], True))
        for case, env, runtime, joins in cases:
            with self.subTest(case):
                name = case.replace(" ", "-")
                prog = self.start(name, dict(env, XDG_RUNTIME_DIR=runtime))
                prog.spy.wait_title(title_for(255), SWEEP)
                self.settle(prog, 255)
                if joins:
                    d.MediaPlayer(self.PLAYER, START)
                else:
                    # Long after its first frame, which it would join at.
                    self.assertNotIn(self.PLAYER, d.players())
                self.switch_on(prog, 255)
                prog.key("Escape")
                self.assertEqual(prog.wait_exit(CLOSE), 0)
                with open(prog.log.name, errors="replace") as log:
                    self.assertEqual(log.read(), "")
                prog.stop()

    # --- the About box -------------------------------------------------------

    # The box's title, "About Vesk", is how the box is found (on a title bar of its own or
    # the window manager's); these are the texts inside it.
    ABOUT_TEXTS = ("Vesk Noise", "OK", "1/f noise", "3 dB per octave",
                   "most prevalent in nature", "frequency range of", "20 to 20,000 Hertz",
                   "Raw data from")

    def wait_about(self, prog):
        return d.find_window(prog.pid, START, prog.proc, name="^About Vesk$")

    def wait_about_gone(self, prog, about):
        d.wait_until(lambda: about not in d.windows_of(prog.pid), CLOSE, "the About box to close")

    def check_about_texts(self, about, name):
        """Waits until the box shows all its texts; returns the words read. (sway lists a
        new window a frame or so before it shows it.)"""
        path = os.path.join(self.out, name)
        read = [None, ""]

        def shown():
            x, y, w, h = d.wait_until(lambda: self.drawn(about, path), START, "the About box drawn")
            words = d.read_text(path, (x, y, x + w, y + h))
            read[:] = [words, " ".join(d.text_of(words).split())]
            # OCR reads 1/f as l/f now and then; the rest must be there word for word.
            return all(t.replace("1/f", "/f") in read[1] for t in self.ABOUT_TEXTS)

        try:
            d.wait_until(shown, START, "the About box's texts")
        except d.Failure:
            missing = [t for t in self.ABOUT_TEXTS if t.replace("1/f", "/f") not in read[1]]
            self.fail(f"not on the screen: {missing}; read: {read[1]}")
        return read[0]

    def drawn(self, wid, path):
        """The window's geometry once the screenshot shows it with text on it."""
        x, y, w, h = d.window_geometry(wid)
        area = d.screenshot(path)[y:y + h, x:x + w]
        return (x, y, w, h) if (area.sum(axis=2) < 200).mean() > 0.005 else None

    def wait_menu(self, prog, before, name):
        """Waits for the system menu to be drawn, over the screen as the screenshot before
        shows it, and to hold still (two screenshots agree); returns its box (x, y, w, h)."""
        path = os.path.join(self.out, name)
        last = [None]

        def drawn():
            box = d.popup_box(prog.pid, prog.wid, before, d.screenshot(path))
            steady = box is not None and box == last[0]
            last[0] = box
            return steady and box

        return d.wait_until(drawn, START, f"the system menu drawn ({name})")

    def wait_menu_gone(self, prog, before):
        path = os.path.join(self.out, "menu-gone.png")
        d.wait_until(lambda: d.popup_box(prog.pid, prog.wid, before, d.screenshot(path)) is None,
                     CLOSE, "the system menu to close")

    def test_about_box_from_the_icon_menu_by_mouse(self):
        """A click on the title bar's icon (the Menu key where the window manager draws the
        title bar), then a click on "About Vesk..." in the menu, opens the About box; behind
        it the glide goes on and the sound plays; Esc closes it and the window still works."""
        prog = self.start()
        prog.key("Tab", "End")
        self.settle(prog, 255)
        prog.key("shift+Tab")
        rec = self.record("about")
        mark = time.monotonic()
        prog.key("space")
        self.wait_silenced(prog, mark)
        # The fade-in from silence is under way: 5.1 s to full scale.
        shot, client = self.client_area(prog, "icon.png")
        x, y, w, h = prog.geometry()
        magenta, _ = d.pattern_masks(shot[y:client[1], x:x + w])
        ys, xs = magenta.nonzero()
        if len(xs):
            # The window draws its title bar: a click on its icon (the loudspeaker, left of
            # its magenta beam) opens the menu.
            d.click(x + int(xs.min()) - 4, y + int(ys.mean()))
        else:
            # The window manager's title bar: its menu is not the program's; the Menu key
            # opens the program's menu.
            prog.key("Menu")
        mx, my, mw, mh = self.wait_menu(prog, shot, "menu.png")
        words = d.read_text(os.path.join(self.out, "menu.png"), (mx, my, mx + mw, my + mh))
        # (The highlighted first entry, Minimize, is white on blue: beyond the OCR.)
        # The sleep timer's arrow may be read as a sign or two.
        self.assertRegex(d.text_of(words), r"Close Sleep timer\W*About Vesk\.\.\.")
        about_item = next(c for word, c in words if word == "About")
        d.click(*about_item)
        about = self.wait_about(prog)
        opened = time.monotonic()
        self.check_about_texts(about, "about-by-mouse.png")

        # Behind the box the glide goes on, with the title, and the sound plays.
        self.watch.wait_holding(prog.pid, 255, SWEEP)
        self.assertIn(about, d.windows_of(prog.pid), "the About box went away by itself")
        later = [lv for lv in self.watch.levels(prog.pid, since=opened)]
        self.assertGreater(len(later), 10, "the glide stopped while the About box was open")
        self.check_rise(prog, mark, 255)
        self.assertEqual(prog.title(), "Vesk Noise 100")
        titled = [t for t, name in prog.spy.snapshot() if t > opened]
        self.assertGreater(len(titled), 10, "the title stopped counting under the About box")
        rec.wait_covers(time.monotonic())
        samples = rec.stop()
        playing = samples[rec.index(opened):]
        self.assertGreater(d.rms_blocks(playing, d.RATE // 10).min(), 0, "the sound stopped")

        d.activate(about)
        d.press("Escape")
        self.wait_about_gone(prog, about)
        # The main window works again: Space switches the sound off and the pattern goes.
        prog.key("space")
        d.wait_until(lambda: self.no_pattern(prog), 30, "the pattern to go")

    def test_about_box_by_keyboard_and_closed_with_ok(self):
        """Alt+Space opens the system menu and Esc closes it; Shift+F10 opens it again, its
        mnemonic A the About box, over a main window that takes no clicks
        meanwhile; a click on OK closes the box, and the main window works again."""
        prog = self.start_playing_at_full()
        shot, (x0, y0, x1, y1) = self.client_area(prog, "on.png")
        button = ((x0 + x1) // 2, y0 + (y1 - y0) * 19 // 74)
        prog.key("alt+space")
        self.wait_menu(prog, shot, "menu-alt-space.png")
        d.press("Escape")
        self.wait_menu_gone(prog, shot)
        prog.key("shift+F10")
        self.wait_menu(prog, shot, "menu-shift-f10.png")
        d.press("a")
        about = self.wait_about(prog)
        # Out of the way, so that the main window's button shows beside the box.
        d.move_window(about, 0, 0)
        ax, ay, aw, ah = d.wait_until(lambda: self.drawn(about, os.path.join(self.out, "moved.png")),
                                      START, "the About box moved")
        words = self.check_about_texts(about, "about-by-keyboard.png")
        if not (ax <= button[0] < ax + aw and ay <= button[1] < ay + ah):
            # A click on the main window's button does nothing while the box is open.
            d.click(*button)
        d.click(*next(c for word, c in words if word == "OK"))
        self.wait_about_gone(prog, about)
        # The sound is still on: the click above reached nothing (else it would be off now).
        self.assertFalse(self.no_pattern(prog), "a click went through to the disabled window")
        mark = time.monotonic()
        prog.key("space")
        d.wait_until(lambda: self.no_pattern(prog), 30, "the pattern to go")
        prog.key("space")
        self.wait_silenced(prog, mark)
        d.wait_until(lambda: self.no_pattern(prog) is False, 30, "the pattern")

    # --- the sleep timer -----------------------------------------------------

    DURATIONS = ("Off", "15 minutes", "30 minutes", "1 hour", "2 hours")

    def wait_sleep_timer(self, prog, checked):
        """Waits for the sleep timer's submenu to show, its items the durations with the one
        checked a radio item and the others plain; returns each item's centre by name."""
        expected = [(n, "radio menu item" if n == checked else "menu item", n == checked)
                    for n in self.DURATIONS]
        seen = [None]

        def shown():
            seen[0] = a11y.showing_menu(prog.pid, "Sleep timer")
            return seen[0] is not None and [item[:3] for item in seen[0]] == expected

        try:
            d.wait_until(shown, START, "the sleep timer's submenu")
        except d.Failure:
            self.fail(f"the sleep timer's submenu shows {seen[0]}, not {expected}")
        return {name: centre for name, _, _, centre in seen[0]}

    def popups(self, prog):
        """The program's menus that show, on X11: its windows on the screen besides its own."""
        return [w for w in d.windows_of(prog.pid) if w != prog.wid and
                min(d.window_geometry(w)[2:]) > 20 and min(d.window_geometry(w)[:2]) >= 0]

    def menu_words(self, box, name):
        x, y, w, h = box
        return d.read_text(os.path.join(self.out, name), (x, y, x + w, y + h))

    def test_sleep_timer_from_the_system_menu_by_keyboard_and_mouse(self):
        """Shift+F10, then T opens the system menu's "Sleep timer" submenu with "Off"
        checked, and 5 chooses "15 minutes"; opened from the title bar's icon, the menu
        shows the minutes left in the submenu's label, a click on it opens the submenu with
        "15 minutes" checked, and a click on "Off" ends the timer; then Alt+Space, Up twice
        and Right open the submenu by keyboard with "Off" checked, and Left closes it."""
        prog = self.start()
        self.settle(prog, 255)
        self.still_window(prog, "sleep-before.png")
        before = d.screenshot(os.path.join(self.out, "sleep-before.png"))

        prog.key("shift+F10")
        self.wait_menu(prog, before, "sleep-menu-keys.png")
        d.press("t")
        self.wait_sleep_timer(prog, "Off")
        d.press("5")
        self.wait_menu_gone(prog, before)

        x, y, w, h = prog.geometry()
        magenta, _ = d.pattern_masks(before[y:y + h * 22 // 100, x:x + w])
        ys, xs = magenta.nonzero()
        if len(xs):
            # The loudspeaker left of its magenta beam in the window's own title bar.
            d.click(x + int(xs.min()) - 4, y + int(ys.mean()))
        else:
            prog.key("Menu")
        box = self.wait_menu(prog, before, "sleep-menu-mouse.png")
        words = self.menu_words(box, "sleep-menu-mouse.png")
        self.assertIn("Sleep timer (15 minutes left)", d.text_of(words))
        d.click(*next(c for word, c in words if word == "Sleep"))
        items = self.wait_sleep_timer(prog, "15 minutes")
        d.click(*items["Off"])
        self.wait_menu_gone(prog, before)

        prog.key("alt+space")
        box = self.wait_menu(prog, before, "sleep-menu-off.png")
        text = d.text_of(self.menu_words(box, "sleep-menu-off.png"))
        self.assertIn("Sleep timer", text)
        self.assertNotIn("left", text)
        # From Minimize, the first item, up past About to the sleep timer.
        d.press("Up", "Up", "Right")
        self.wait_sleep_timer(prog, "Off")
        d.press("Left")
        # The submenu's popup goes, the menu's stays.
        d.wait_until(lambda: len(self.popups(prog)) == 1, CLOSE, "the submenu to close")
        d.press("Escape")
        self.wait_menu_gone(prog, before)

if __name__ == "__main__":
    unittest.main()
