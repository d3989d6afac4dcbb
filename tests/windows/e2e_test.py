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
import wave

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


def _recording():
    """The noise sample's samples, as the exe carries them (resource 129)."""
    path = os.path.join(os.path.dirname(__file__), "..", "..", "resources", "noise.wav")
    with wave.open(path) as w:
        return np.frombuffer(w.readframes(w.getnframes()), np.int16)


RECORDING = _recording()


# Wine 8 hands the samples to the server untouched; Wine 10 resamples them, which keeps
# them up to 15 kHz but takes up to 11 dB off the top octave. Below 13 kHz the monitor
# carries the recording either way: a low-pass filter (windowed sinc, Blackman) to
# compare the two there, and how close they must come.
_EDGE = 13000 / d.RATE
_TAPS = np.arange(-63, 64)
LOW_PASS = 2 * _EDGE * np.sinc(2 * _EDGE * _TAPS) * np.blackman(len(_TAPS))
LOW_PASS /= LOW_PASS.sum()
TOLERANCE_DB = -40
# A stretch fades in and out over this many samples, so that its cut ends leak nothing
# of the top octave's difference into the band.
_FADE = 0.5 - 0.5 * np.cos(np.pi * (np.arange(16) + 0.5) / 16)


def mismatch_db(heard, at, part):
    """The power below 13 kHz of what heard[at:at + len(part)] has besides part, over
    part's, in dB."""
    fade = np.ones(len(part))
    fade[:len(_FADE)] = _FADE
    fade[-len(_FADE):] = _FADE[::-1]
    diff = np.convolve((heard[at:at + len(part)].astype(float) - part) * fade, LOW_PASS)
    return float(10 * np.log10(np.sum(diff**2) / np.sum(part.astype(float)**2) + 1e-30))


# On a busy machine Wine falls behind now and then, and the server plays silence
# meanwhile: runs of this many samples of 0 or more, which the loop has nowhere above a
# tenth of full scale.
PAD = 4


def unpadded(samples):
    """Which of the samples are not Wine's padding: a mask."""
    zero = np.concatenate([[False], samples == 0, [False]])
    edges = np.flatnonzero(zero[1:] != zero[:-1])  # where runs of 0 start and end
    keep = np.ones(len(samples), bool)
    for start, end in zip(edges[::2], edges[1::2]):
        if end - start >= PAD:
            keep[start:end] = False
    return keep


def heard_at(heard, start, index):
    """Where the loop's sample index, counted from heard[start], is heard, Wine's padding
    skipped; None past the end."""
    at = int(np.searchsorted(np.cumsum(unpadded(heard[start:])), index + 1))
    return start + at if start + at < len(heard) else None


def find_start(heard, part, lo, hi):
    """Where in heard[lo:hi] part starts, or None: the place of the best correlation, if
    the two match there."""
    lo = max(lo, 0)
    window = heard[lo:hi + len(part)].astype(float)
    if len(window) < len(part):
        return None
    energy = np.convolve(window**2, np.ones(len(part)), "valid")
    correlation = (np.correlate(window, part.astype(float), "valid") /
                   np.sqrt(np.maximum(energy, 1)))
    at = lo + int(np.argmax(correlation))
    return at if mismatch_db(heard, at, part) < TOLERANCE_DB else None


class WindowsProgram(unittest.TestCase):
    def setUp(self):
        self.out = os.environ["VESK_E2E_OUT"]
        os.makedirs(self.out, exist_ok=True)
        self.prog = d.Program(os.environ["VESK_PROGRAM"], self.out,
                              launcher=[os.environ["VESK_WINE"]])
        self.recorders = []

    def tearDown(self):
        for rec in self.recorders:
            rec.stop()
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

    def record(self, name):
        rec = d.Recorder(os.path.join(self.out, name + ".raw"))
        self.recorders.append(rec)
        rec.wait_recording()
        return rec

    def heard(self, rec, name, until):
        """The sink's monitor up to time until, kept as name.wav: the samples as they are
        (16-bit, to compare with the recording), and as numbers (to measure)."""
        rec.wait_covers(until, timeout=SWEEP)
        samples = rec.samples_so_far()
        d.write_wav(os.path.join(self.out, name + ".wav"), samples)
        return samples.astype(np.int16), samples

    def check_fade(self, samples, since, seconds):
        """A rise from silence in the samples' level, begun at since (seconds into them) and
        lasting about seconds: a linear one, since the volume scales the samples."""
        # Wine's padding, once the sound has begun, is no part of the rise: in it the level
        # would dip to nothing and the rise seem longer by what was padded.
        keep = unpadded(samples)
        keep[:int(np.argmax(samples != 0))] = True
        # In blocks of 100 ms, in which the noise's level varies little.
        fade = d.fade_in(samples[keep], block=d.RATE // 10, power=1)
        print("fade:", fade)
        self.assertGreater(fade["r2"], 0.95, fade)
        # Wine's output lags by some tenths of a second more or less on a busy machine,
        # within a fade too: a start found up to 0.75 s off still rose from silence.
        self.assertLess(abs(fade["start"] - since), 0.75, fade)
        self.assertGreater(fade["seconds"], seconds * 0.8, fade)
        self.assertLess(fade["seconds"], seconds * 2, fade)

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

    def test_space_plays_the_loop_from_silence_and_space_again_stops_it(self):
        """Space on the button: the loop is heard on the sink's monitor, fading in from
        silence to full scale, and ten seconds on it starts again from its first sample,
        with nothing lost or added at the seam; Space again: silence at once."""
        prog = self.prog.start()
        prog.spy.wait_title(title_for(255), SWEEP + START)
        rec = self.record("loop")
        on = time.monotonic()
        prog.key("space")
        # A whole period and more: the seam comes 10 s after the loop's start, and later
        # by what Wine padded, which on a busy machine comes to seconds.
        heard, levels = self.heard(rec, "loop", on + 15)
        at_on = rec.index(on)
        self.assertFalse(heard[:at_on].any(), "sound before the key")
        self.check_fade(levels[at_on:at_on + 8 * d.RATE], 0, 255 * 0.02)

        # The loop started, silent, a moment before the first step was heard; at full
        # scale the monitor carries the recording. So the seam is found, not computed,
        # in the stretch where it comes, Wine's padding since the fade's first second
        # skipped (to a few samples for each); right before it, where Wine is unlikely
        # to pad too, the recording's end.
        first = at_on + int(np.argmax(heard[at_on:] != 0))
        period = len(RECORDING)
        expected = heard_at(heard, first + d.RATE, period - d.RATE)
        self.assertIsNotNone(expected, "too short a recording")
        # Later by what Wine padded in that first second, which counts as played here.
        seam = find_start(heard, RECORDING[:1024], expected - d.RATE // 2,
                          expected + d.RATE // 2)
        self.assertIsNotNone(seam, "the loop's first samples not heard again 10 s on")
        span, block = d.RATE // 50, d.RATE // 100
        around = np.concatenate([RECORDING[-span:], RECORDING[:span]])
        worst = max((mismatch_db(heard, seam - span + i, around[i:i + block]), i - span)
                    for i in range(0, 2 * span, block))
        self.assertLess(worst[0], TOLERANCE_DB,
                        f"the loop is not seamless: {worst[0]:.1f} dB off the recording "
                        f"{worst[1] * 1000 // d.RATE} ms from the seam")

        off = time.monotonic()
        prog.key("space")
        heard, _ = self.heard(rec, "off", off + 1.5)
        tail = heard[rec.index(off + 0.3):]
        self.assertGreater(len(tail), d.RATE)
        self.assertFalse(tail.any(), "still sounding after Space again")

    def test_space_plays_once_a_late_server_came_and_again_after_its_restart(self):
        """Started with no sound server, the window works and waits for a device's volume;
        once the server is there, it counts up to that volume (full under Wine) as at any
        start, and Space plays the loop, fading in from silence. The server
        restarted while it plays: the loop is heard again soon after the server's return
        (about a second unhurried; the time is printed, the bound is for a loaded
        machine), and goes on until Space switches it off."""
        d.server_ctl("stop")
        prog = self.prog.start()
        d.server_ctl("start")
        prog.spy.wait_title(title_for(255), SWEEP + START)
        rec = self.record("late")
        on = time.monotonic()
        prog.key("space")
        _, levels = self.heard(rec, "late", on + 8)
        at_on = rec.index(on)
        self.check_fade(levels[at_on:], 0, 255 * 0.02)

        # The recorder is a client of the server too: it goes with it, and a new one
        # starts once the server is back, a moment after the program may have resumed.
        rec.stop()
        d.server_ctl("stop")
        d.server_ctl("start")
        back = time.monotonic()
        rec = self.record("restarted")
        _, levels = self.heard(rec, "restarted", back + 10)
        block = d.RATE // 100
        playing = d.rms_blocks(levels, block) > 0
        self.assertTrue(playing.any(), "not heard within 10 s of the server's return")
        first = int(np.argmax(playing))
        resumed = rec.t0 + first * block / d.RATE - back
        print(f"heard again {resumed * 1000:.0f} ms after the server's return")
        self.assertLess(resumed, 8.0)
        # Still on a while later, Wine's padding of silence on a busy machine apart.
        self.assertTrue(playing[-d.RATE // block:].any(), "the sound stopped again")

        off = time.monotonic()
        prog.key("space")
        heard, _ = self.heard(rec, "off", off + 1.5)
        self.assertFalse(heard[rec.index(off + 0.3):].any(), "still sounding after Space again")
        prog.key("Escape")
        self.assertEqual(prog.wait_exit(CLOSE), 0)

    def test_slider_keys_glide_the_level_heard(self):
        """With the sound on, Home glides it down to silence and End back up, a step per
        tick, heard as the level falling and rising over 5.1 s each."""
        prog = self.prog.start()
        prog.spy.wait_title(title_for(255), SWEEP + START)
        rec = self.record("glide")
        on = time.monotonic()
        prog.key("space")
        prog.spy.wait(lambda items: any(t > on and name == title_for(0) for t, name in items) and
                      items[-1][1] == title_for(255), SWEEP, "the fade-in to end")
        # A second at full scale, then the glide down.
        rec.wait_covers(time.monotonic() + 1, timeout=SWEEP)
        home = time.monotonic()
        prog.key("Tab", "Home")
        prog.spy.wait(lambda items: items[-1][0] > home and items[-1][1] == title_for(0), SWEEP,
                      "the glide down to end")
        # "Vesk Noise 0" from level 2 on: half a second more for the last steps, in silence.
        rec.wait_covers(time.monotonic() + 0.5, timeout=SWEEP)
        end = time.monotonic()
        prog.key("End")
        prog.spy.wait(lambda items: items[-1][0] > end and items[-1][1] == title_for(255), SWEEP,
                      "the glide up to end")
        _, levels = self.heard(rec, "glide", time.monotonic() + 1)
        # Down: heard backwards from where it fell silent, a fade-in from silence.
        down = levels[rec.index(home - 1):rec.index(end)]
        silent = int(np.nonzero(down)[0][-1]) + 1
        self.assertGreater(silent / d.RATE - 1, 255 * 0.02 * 0.8, "fell silent too soon")
        # Its silence may be heard for less than the half second waited, by what the
        # output lags behind the title: the fade begins where the silence on record ends.
        tail = min(d.RATE // 2, len(down) - silent)
        self.check_fade(down[:silent + tail][::-1], tail / d.RATE, 255 * 0.02)
        # Up: from silence again.
        self.check_fade(levels[rec.index(end):], 0, 255 * 0.02)
        prog.key("Escape")
        self.assertEqual(prog.wait_exit(CLOSE), 0)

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
        # Wine 10 draws the box's text without anti-aliasing, whose "N", enlarged a whole
        # pixel at a time, reads as "M".
        text = d.wait_until(lambda: d.screenshot(path) is not None and
                            " ".join(d.text_of(d.read_text(path, (ax, ay, ax + aw, ay + ah),
                                                           smooth=True)).split()),
                            START, "the About box drawn")
        missing = [t for t in self.ABOUT_TEXTS if t not in text]
        self.assertFalse(missing, f"not on the screen: {missing}; read: {text}")

        d.activate(about)
        d.press("Escape")
        d.wait_until(lambda: about not in d.windows_of(prog.pid), CLOSE, "the About box to close")
        prog.spy.wait_title(title_for(0), SWEEP)
        prog.key("Escape")
        self.assertEqual(prog.wait_exit(CLOSE), 0)

    def menu_text(self, menu, name):
        """The words on the menu, once it is drawn."""
        mx, my, mw, mh = d.window_geometry(menu)
        path = os.path.join(self.out, name)
        return d.text_of(d.wait_until(lambda: d.screenshot(path) is not None and
                                      d.read_text(path, (mx, my, mx + mw, my + mh)), START,
                                      "the menu drawn"))

    def test_sleep_timer_chosen_by_keys_shows_its_minutes_left(self):
        """Alt+Space, T and 5 choose "15 minutes" in the system menu's "Sleep timer", whose
        label then shows the minutes left; Alt+Space, T and O end the timer again."""
        prog = self.prog.start()
        prog.spy.wait_title(title_for(255), SWEEP + START)
        # (OCR may read the closing bracket as another sign.)
        for keys, shown in ((("t", "5"), "Sleep timer (15 minutes left"),
                            (("t", "o"), "Sleep timer About Vesk...")):
            prog.key("alt+space")
            menu = self.wait_menu()
            d.press(*keys)
            d.wait_until(lambda: menu not in d.windows_of(prog.pid), CLOSE, "the menu to close")
            self.check_menu_shows(prog, shown, f"sleep-timer-{keys[1]}.png")
        prog.key("Escape")
        self.assertEqual(prog.wait_exit(CLOSE), 0)

    def check_menu_shows(self, prog, shown, name):
        """Alt+Space opens the system menu, which shows the words shown; Esc closes it."""
        prog.key("alt+space")
        menu = self.wait_menu()
        self.assertIn(shown, self.menu_text(menu, name))
        # Esc closes the menu, and Esc again leaves the menus' keyboard mode.
        d.press("Escape", "Escape")
        d.wait_until(lambda: menu not in d.windows_of(prog.pid), CLOSE, "the menu to close")

    def centres(self, menu, name, *words):
        """Where on the screen the menu shows each of the words (the first that starts
        so), once it is drawn and all of them can be read."""
        mx, my, mw, mh = d.window_geometry(menu)
        path = os.path.join(self.out, name)

        def found():
            if d.screenshot(path) is None:
                return None
            read = d.read_text(path, (mx, my, mx + mw, my + mh))
            at = [next((c for w, c in read if w.startswith(word)), None) for word in words]
            return at if None not in at else None

        return d.wait_until(found, START, f"{words} on the menu")

    def test_sleep_timer_chosen_by_mouse(self):
        """A click on the system menu's "Sleep timer" opens its submenu, and a click on
        "15 minutes" starts the timer, whose minutes left the label shows; a click on
        "Off" ends it again."""
        prog = self.prog.start()
        prog.spy.wait_title(title_for(255), SWEEP + START)
        for choice, shown in (("15", "Sleep timer (15 minutes left"),
                              ("Off", "Sleep timer About Vesk...")):
            prog.key("alt+space")
            menu = self.wait_menu()
            d.click(*self.centres(menu, f"sleep-mouse-{choice}.png", "Sleep")[0])
            sub = d.wait_until(lambda: next((w for w in d.windows_of(prog.pid)
                                             if w not in (prog.wid, menu)), None),
                               START, "the submenu")
            # OCR misreads the underlined "Off": it is the row above "15 minutes".
            (x, y15), (_, y30) = self.centres(sub, f"sleep-mouse-{choice}-sub.png", "15", "30")
            d.click(x, y15 if choice == "15" else 2 * y15 - y30)
            d.wait_until(lambda: d.windows_of(prog.pid) == [prog.wid], CLOSE,
                         "the menus to close")
            self.check_menu_shows(prog, shown, f"sleep-mouse-{choice}-after.png")
        prog.key("Escape")
        self.assertEqual(prog.wait_exit(CLOSE), 0)

    def test_media_keys_switch_the_sound_as_the_button_does(self):
        """The play/pause key, which Wine's X11 driver brings as WM_APPCOMMAND's play/pause,
        fades the sound in from silence with the pattern, as the button does, and again
        stops both; the stop key stops them, and while off does nothing. (Wine sends no
        play or pause alone from a key: the window tests send those.)"""
        prog = self.prog.start()
        prog.spy.wait_title(title_for(255), SWEEP + START)
        rec = self.record("media-keys")
        on = time.monotonic()
        prog.key("XF86AudioPlay")
        self.wait_pattern(True, "on.png")
        heard, levels = self.heard(rec, "media-keys", on + 8)
        at_on = rec.index(on)
        self.assertFalse(heard[:at_on].any(), "sound before the key")
        self.check_fade(levels[at_on:], 0, 255 * 0.02)
        prog.key("XF86AudioPlay")
        self.wait_pattern(False, "off.png")
        # A stop that switched the sound while off would leave the play/pause key
        # switching it off.
        prog.key("XF86AudioStop", "XF86AudioPlay")
        self.wait_pattern(True, "on-again.png")
        off = time.monotonic()
        prog.key("XF86AudioStop")
        self.wait_pattern(False, "stopped.png")
        heard, _ = self.heard(rec, "stopped", off + 1.5)
        self.assertFalse(heard[rec.index(off + 0.3):].any(), "still sounding after the stop key")
        prog.key("Escape")
        self.assertEqual(prog.wait_exit(CLOSE), 0)

    def test_escape_ends_the_program_with_status_0(self):
        prog = self.prog.start()
        prog.spy.wait_title(title_for(255), SWEEP + START)
        prog.key("Escape")
        self.assertEqual(prog.wait_exit(CLOSE), 0)


if __name__ == "__main__":
    unittest.main()
