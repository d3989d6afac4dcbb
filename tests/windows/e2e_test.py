"""The Windows program from end to end: the real exe under Wine, its window on a private
desktop, driven with real keys, beside a private sound server.

Run one case as `e2e_test.py WindowsProgram.test_<name>` inside
tests/harness/with-sound-server and tests/harness/with-display, with tests/harness on
PYTHONPATH, VESK_PROGRAM (the exe), VESK_WINE (tests/harness/with-wine) and VESK_E2E_OUT
(a folder for screenshots and logs).
"""

import os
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

    def test_escape_ends_the_program_with_status_0(self):
        prog = self.prog.start()
        prog.spy.wait_title(title_for(255), SWEEP + START)
        prog.key("Escape")
        self.assertEqual(prog.wait_exit(CLOSE), 0)


if __name__ == "__main__":
    unittest.main()
