"""The display harness itself, with a stand-in GTK window (zenity's scale dialog).

Keys sent through XTest reach the focused window, titles and screenshots are read
back, and the harness leaves nothing running, also when the command fails.
"""

import os
import subprocess
import sys
import unittest

import vesk_desktop as d
from vesk_basics import alive

HARNESS = os.path.join(os.path.dirname(__file__), "..", "harness", "with-display")


class DisplayHarness(unittest.TestCase):
    def test_keys_reach_a_real_window(self):
        out = subprocess.run(
            [HARNESS, "--", sys.executable, __file__, "Inside.test_scale_dialog"],
            capture_output=True, text=True, timeout=300)
        self.assertEqual(out.returncode, 0, out.stdout + out.stderr)

    def test_nothing_is_left_running_when_the_command_fails(self):
        # The command starts a window of its own, records what runs, then fails.
        script = ('echo "$(pgrep -d " " -P $PPID)" > "$1"; '
                  'zenity --info --title="Vesk Noise left over" & echo $! >> "$1"; '
                  'xdotool search --sync --name "left over" >/dev/null; exit 3')
        record = os.path.join(os.environ.get("TMPDIR", "/tmp"), f"vesk-harness-{os.getpid()}")
        try:
            out = subprocess.run([HARNESS, "--", "bash", "-c", script, "x", record],
                                 capture_output=True, text=True, timeout=300)
            self.assertEqual(out.returncode, 3, out.stderr)
            with open(record) as f:
                pids = [int(p) for p in f.read().split()]
        finally:
            if os.path.exists(record):
                os.remove(record)
        self.assertGreaterEqual(len(pids), 3)  # Xvfb, the bus, openbox, ..., zenity
        d.wait_until(lambda: not any(alive(p) for p in pids), 30, "the desktop to go")


@unittest.skipUnless("VESK_DISPLAY_DIR" in os.environ, "runs on the harness's desktop")
class Inside(unittest.TestCase):
    """Runs on the harness's desktop, started by the test above."""

    def test_scale_dialog(self):
        clients = d.PropertySpy("_NET_CLIENT_LIST", parse=d.window_ids)
        proc = subprocess.Popen(["zenity", "--scale", "--title=Vesk Noise stand-in",
                                 "--text=Volume", "--value=10"], stdout=subprocess.PIPE, text=True)
        titles = None
        try:
            wid = d.find_window(proc.pid, 60, proc)
            self.assertEqual(d.window_title(wid), "Vesk Noise stand-in")
            # The spies read the same from xprop's own output: the root's list of managed
            # windows comes to hold the dialog, and its title arrives unquoted.
            clients.wait(lambda items: any(wid in ids for _, ids in items), 30,
                         "the dialog in the client list")
            titles = d.TitleSpy(wid)
            titles.wait_title("Vesk Noise stand-in", 30)
            x, y, w, h = d.window_geometry(wid)
            self.assertGreater(w, 50)
            shot = d.drawn_screenshot(os.path.join(os.environ["VESK_DISPLAY_DIR"], "shot.png"),
                                      (x, y, w, h))
            window = shot[y:y + h, x:x + w]
            self.assertGreater(window.mean(), 100)  # a light dialog on a black root
            d.activate(wid)
            d.press("Right", "Right", "Right", "Return")
            out, _ = proc.communicate(timeout=60)
            self.assertEqual(out.strip(), "13")
        finally:
            if proc.poll() is None:
                proc.kill()
                proc.wait()
            clients.stop()
            if titles:
                titles.stop()


if __name__ == "__main__":
    unittest.main()
