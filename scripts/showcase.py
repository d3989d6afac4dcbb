"""The headless showcase: the program on a virtual desktop with a private sound server.

Started by scripts/run (inside tests/harness/with-sound-server and with-display, then
inside tests/harness/with-wayland and with-sound-server, with tests/harness on
PYTHONPATH) on a machine with no display. Sets the slider to 80 % with the keys,
switches the sound on with Space, and writes into the given folder: a screenshot of the
desktop, the window alone, a recording of the sound server's output, and a short
report; on Wayland their names end in -wayland, beside the X11 ones.

    showcase.py PROGRAM FOLDER
"""

import os
import sys
import time

import vesk_desktop as d

BOUND = 60


def main(exe, out):
    os.makedirs(out, exist_ok=True)
    tag = "-wayland" if d.desktop() == "wayland" else ""
    prog = d.Program(exe, out, "vesk-noise" + tag)
    rec = None
    lines = [f"On {'Wayland (sway)' if tag else 'X11 (Xvfb, openbox)'}:"]
    try:
        prog.start()
        started = time.monotonic() - prog.started
        lines.append(f"Window shown {started:.2f} s after start, title \"{prog.title()}\".")

        # The slider to 204 (80 %): Tab to it, End, then 51 steps to the left.
        prog.key("Tab", "End")
        prog.spy.wait_title(d.title_for(255), BOUND)
        prog.key("Left", repeat=51)
        prog.spy.wait(lambda items: items[-1][1] == d.title_for(204), BOUND, "80 %")

        rec = d.Recorder(os.path.join(out, f"output{tag}.raw"))
        rec.wait_recording()
        count = len(prog.spy.snapshot())
        pressed = time.monotonic()
        prog.key("shift+Tab", "space")  # back on the button

        def reached(items):
            # "Vesk Noise 0" from the restart's first step, then the climb back to 80 %.
            later = items[count:]
            zero = next((i for i, (_, name) in enumerate(later) if name == "Vesk Noise 0"), None)
            if zero is None:
                return None
            return next((t for t, name in later[zero:] if name == d.title_for(204)), None)

        done = prog.spy.wait(reached, BOUND, "the fade-in to end")
        title = prog.title()
        # Two seconds of the plateau on record, then the picture.
        d.wait_until(lambda: time.monotonic() > done + 2.0, BOUND, "two seconds of sound")
        shot = d.screenshot(os.path.join(out, f"screenshot{tag}.png"))
        x, y, w, h = prog.geometry()
        d.crop_image(os.path.join(out, f"screenshot{tag}.png"), (x, y, x + w, y + h),
                     os.path.join(out, f"window{tag}.png"))
        box = d.pattern_box(shot)
        samples = rec.stop()
        rec = None
        os.remove(os.path.join(out, f"output{tag}.raw"))
        d.write_wav(os.path.join(out, f"output{tag}.wav"), samples)

        lines.append(f"Space pressed on the button; the title counted from \"Vesk Noise 0\" "
                     f"to \"{title}\" in {done - pressed:.2f} s.")
        lines.append("Pattern over the client area: " +
                     (f"{box[2] - box[0]} x {box[3] - box[1]} pixels at ({box[0]}, {box[1]})."
                      if box else "not seen."))
        try:
            fade = d.fade_in(samples)
            lines.append(f"Fade-in measured from the recording: {fade['seconds']:.2f} s "
                         f"(expected 204 x 20 ms = 4.08 s), rising as the server's cubic volume curve "
                         f"(r^2 {fade['r2']:.3f}); level afterwards {fade['plateau_dbfs']:.1f} dBFS.")
            tail = samples[-int(d.RATE * 1.5):]
            octaves = d.octave_levels(tail)
            lines.append("Octave levels of the last 1.5 s, dB against their mean:")
            lines.append("  " + "  ".join(f"{c:g} Hz {v:+.1f}" for c, v in octaves.items()))
        except d.Failure as e:
            lines.append(f"No fade-in measured: {e}.")
        prog.key("Escape")
        status = prog.wait_exit(BOUND)
        lines.append(f"Esc closed the window; the program ended with status {status}.")
    finally:
        if rec:
            rec.stop()
        prog.stop()
    report = "\n".join(lines) + "\n"
    with open(os.path.join(out, f"report{tag}.txt"), "w") as f:
        f.write(report)
    return report


if __name__ == "__main__":
    sys.stdout.write(main(sys.argv[1], sys.argv[2]))
