"""The Windows program from end to end: the real exe under Wine, its window on a private
desktop, driven with real keys, beside a private sound server.

Run one case as `e2e_test.py WindowsProgram.test_<name>` inside
tests/harness/with-sound-server and tests/harness/with-display, with tests/harness on
PYTHONPATH, VESK_PROGRAM (the exe), VESK_WINE (tests/harness/with-wine) and VESK_E2E_OUT
(a folder for screenshots and logs).
"""

import os
import time
import unittest

import numpy as np

import vesk_desktop as d
from vesk_desktop import title_for

# Generous bounds: CI may be a loaded two-core machine, and Wine starts slowly there.
START = 90  # the window shows
SWEEP = 30  # a glide across the whole scale (5.1 s when unhurried)
CLOSE = 30  # the program ends

# Where the controls lie in the client area, in the template's dialog units (x, y, cx, cy)
# of a 140 x 74 window.
DIALOG = (140, 74)
BUTTON = (7, 8, 126, 22)
LABEL = (44, 34, 50, 13)
SLIDER = (7, 45, 126, 22)


class WindowsProgram(unittest.TestCase):
    def setUp(self):
        self.out = os.environ["VESK_E2E_OUT"]
        os.makedirs(self.out, exist_ok=True)
        self.prog = d.Program(os.environ["VESK_PROGRAM"], self.out,
                              launcher=[os.environ["VESK_WINE"]])

    def tearDown(self):
        self.prog.stop()

    def box(self, units):
        """A control's rectangle on the screen (x0, y0, x1, y1), from its dialog units."""
        x, y, w, h = self.prog.geometry()
        ux, uy, ucx, ucy = units
        return (x + w * ux // DIALOG[0], y + h * uy // DIALOG[1],
                x + w * (ux + ucx) // DIALOG[0], y + h * (uy + ucy) // DIALOG[1])

    def check_controls(self, path):
        """The button and the label by their texts, the slider by its channel and ticks."""
        self.assertIn("SOUND - On / Off", d.text_of(d.read_text(path, self.box(BUTTON))))
        self.assertIn("Volume", d.text_of(d.read_text(path, self.box(LABEL))))
        x0, y0, x1, y1 = self.box(SLIDER)
        area = d.load_image(path)[y0:y1, x0:x1].astype(int)
        background = area[0, 0]
        drawn = np.abs(area - background).sum(axis=2) > 60
        # The channel: a line across nearly the whole control.
        rows = drawn.mean(axis=1)
        channel = int(np.argmax(rows))
        self.assertGreater(rows[channel], 0.8, "no slider channel")
        # The ticks, the topmost thing drawn (above the thumb's tip): marks at 0, 51, ...,
        # 255, evenly spaced.
        top = int(np.argmax(drawn.any(axis=1)))
        self.assertLess(top, channel - 2, "nothing above the channel")
        marks = drawn[top:top + 2].any(axis=0)
        starts = [i for i in range(len(marks)) if marks[i] and (i == 0 or not marks[i - 1])]
        self.assertEqual(len(starts), 6, f"tick marks at {starts}")
        gaps = np.diff(starts)
        self.assertLessEqual(gaps.max() - gaps.min(), 2, f"tick marks at {starts}")

    def shot(self, name):
        """A screenshot, kept as name, and the window's client area in it."""
        path = os.path.join(self.out, name)
        x, y, w, h = self.prog.geometry()
        return path, d.screenshot(path)[y:y + h, x:x + w]

    def wait_pattern(self, shown, name):
        """Waits for the pattern to show over the client area, or to go; returns the last
        screenshot's path and its client area."""
        def state():
            path, area = self.shot(name)
            return (d.pattern_box(area) is not None) == shown and (path, area)

        return d.wait_until(state, 30, "the pattern to " + ("show" if shown else "go"))

    def check_pattern(self, area):
        """The pattern over the whole client area, a quarter of it white; the button and the
        slider drawn above it (white is theirs too: only magenta is the pattern's own)."""
        h, w = area.shape[:2]
        self.assertEqual(d.pattern_box(area), (0, 0, w, h))
        magenta, white = d.pattern_masks(area)
        pattern = magenta | white
        # The margin left of the controls (7 dialog units) is pattern only.
        margin = pattern[:, :w * 5 // DIALOG[0]], white[:, :w * 5 // DIALOG[0]]
        self.assertGreater(margin[0].mean(), 0.98)
        self.assertAlmostEqual(margin[1].mean() / margin[0].mean(), 0.25, delta=0.1)
        for name, units in (("button", BUTTON), ("slider", SLIDER)):
            x0, y0, x1, y1 = (v - o for v, o in zip(self.box(units), self.prog.geometry()[:2] * 2))
            inside = magenta[y0 + 3:y1 - 3, x0 + 3:x1 - 3]
            self.assertLess(inside.mean(), 0.05, f"the {name} is covered by the pattern")

    def wait_menu(self):
        """The popup menu on the screen: a window of the program's besides its own."""
        def menu():
            return next((w for w in d.windows_of(self.prog.pid) if w != self.prog.wid), None)

        return d.wait_until(menu, START, "the system menu")

    # --- the cases -------------------------------------------------------------

    def test_first_start_shows_the_controls_and_counts_to_full_volume(self):
        """The window shows its button, the "Volume" label and the slider with its ticks;
        with nothing remembered the device is at full volume, and the title counts up to
        "Vesk Noise 100" a step per 20 ms tick."""
        prog = self.prog.start()
        spy = prog.spy
        spy.wait_title(title_for(255), SWEEP + START)
        # Every percentage on the way, in order (the spy may come in late).
        titles = spy.titles()
        counted = [t for i, t in enumerate(titles) if i == 0 or t != titles[i - 1]]
        start = 0 if counted[0] == d.TITLE else int(counted[0].rsplit(" ", 1)[1])
        self.assertLess(start, 20, counted)
        self.assertEqual([t for t in counted if t != d.TITLE],
                         [f"{d.TITLE} {p}" for p in range(start, 101)])
        # From 20 % (level 51) to 100 % (level 255): 204 ticks, 4.08 s. A late timer skips
        # a tick, never hurries.
        elapsed = spy.wait_title(title_for(255), 1) - spy.wait_title(title_for(51), 1)
        self.assertGreater(elapsed, 204 * 0.02 - 0.25)
        self.assertLess(elapsed, 12.0)

        path = os.path.join(self.out, "window.png")
        d.screenshot(path)
        x, y, w, h = prog.geometry()
        d.crop_image(path, (x, y, x + w, y + h), os.path.join(self.out, "window-alone.png"))
        self.check_controls(path)

    def test_space_switches_the_pattern_over_the_client_area(self):
        """Space on the focused button shows the pattern over the whole client area, the
        controls drawn above it; Space again hides it."""
        prog = self.prog.start()
        prog.spy.wait_title(title_for(255), SWEEP + START)
        _, off = self.shot("off.png")
        self.assertIsNone(d.pattern_box(off), "pattern shown while off")
        prog.key("space")
        _, on = self.wait_pattern(True, "on.png")
        self.check_pattern(on)
        prog.key("space")
        self.wait_pattern(False, "off-again.png")

    # The box's texts that OCR reads reliably (not "1/f", nor "OK" in its focus frame; the
    # window tests check every text of the template).
    ABOUT_TEXTS = ("Vesk Noise", "frequency distribution of", "3 dB per octave",
                   "most prevalent in nature", "frequency range of", "20 to 20,000 Hertz",
                   "Raw data from")

    def test_alt_space_opens_the_system_menu_and_its_about_box(self):
        """Alt+Space opens the system's own menu with "About Vesk..." at its end; the About
        box shows its texts while the title keeps counting behind it, and Esc closes it."""
        prog = self.prog.start()
        prog.spy.wait_title(title_for(255), SWEEP + START)
        # The slider's Home key: a glide down to 0, 5.1 s long, which goes on meanwhile.
        prog.key("Tab", "Home")
        prog.key("alt+space")
        menu = self.wait_menu()
        mx, my, mw, mh = d.window_geometry(menu)
        path = os.path.join(self.out, "menu.png")
        words = d.wait_until(lambda: d.screenshot(path) is not None and
                             d.read_text(path, (mx, my, mx + mw, my + mh)), START,
                             "the menu drawn")
        self.assertEqual([w for w, _ in words[-2:]], ["About", "Vesk..."], d.text_of(words))
        d.click(*words[-1][1])
        about = d.find_window(prog.pid, START, prog.proc, name="^About Vesk$")
        opened = time.monotonic()
        # The title goes on counting down under the box.
        prog.spy.wait(lambda items: sum(t > opened for t, _ in items) >= 3, SWEEP,
                      "the title to count under the About box")
        ax, ay, aw, ah = d.window_geometry(about)
        path = os.path.join(self.out, "about.png")
        text = d.wait_until(lambda: d.screenshot(path) is not None and
                            " ".join(d.text_of(d.read_text(path, (ax, ay, ax + aw, ay + ah))).split()),
                            START, "the About box drawn")
        missing = [t for t in self.ABOUT_TEXTS if t not in text]
        self.assertFalse(missing, f"not on the screen: {missing}; read: {text}")

        d.activate(about)
        d.press("Escape")
        d.wait_until(lambda: about not in d.windows_of(prog.pid), CLOSE, "the About box to close")
        prog.spy.wait_title(title_for(0), SWEEP)
        prog.key("Escape")
        self.assertEqual(prog.wait_exit(CLOSE), 0)

    def test_escape_ends_the_program_with_status_0(self):
        prog = self.prog.start()
        prog.spy.wait_title(title_for(255), SWEEP + START)
        prog.key("Escape")
        self.assertEqual(prog.wait_exit(CLOSE), 0)


if __name__ == "__main__":
    unittest.main()
