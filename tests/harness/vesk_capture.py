"""What the desktop shows and the server plays: screenshots (ImageMagick on X11, grim
on Wayland) and images as arrays, and recordings of the sink's monitor through parec.
"""

import os
import subprocess
import time

import numpy as np

from vesk_basics import Failure, run, wait_until
from vesk_display import on_wayland

RATE = 44100


def screenshot(path):
    """Saves the whole screen as PNG and returns it as an (height, width, 3) array."""
    if on_wayland():
        run("grim", path)
    else:
        run("import", "-window", "root", path)
    return load_image(path)


def drawn_screenshot(path, box, timeout=30):
    """Takes screenshots until the area (x, y, w, h) holds a drawn frame, not one flat
    colour (a window whose first frame has not been painted shows the black root), and
    returns the last one. A toolkit may paint well after its window is shown and titled."""
    x, y, w, h = box

    def painted():
        shot = screenshot(path)
        area = shot[y:y + h, x:x + w]
        return [shot] if area.size > 0 and (area != area[0, 0]).any() else None

    return wait_until(painted, timeout, "a drawn frame in the window", interval=0.2)[0]


def load_image(path):
    """An image file as an (height, width, 3) array."""
    ppm = subprocess.run(["convert", path, "ppm:-"], check=True, capture_output=True).stdout
    return _read_ppm(ppm)


def crop_image(path, box, out, scale=1, smooth=False):
    """Saves the part of the image within box (x0, y0, x1, y1), exclusive, as out,
    enlarged scale times: pixel by pixel, or smooth, interpolated."""
    x0, y0, x1, y1 = box
    run("convert", path, "-crop", f"{x1 - x0}x{y1 - y0}+{x0}+{y0}", "+repage",
        "-resize" if smooth else "-scale", f"{scale * 100}%", out)


def _read_ppm(data):
    fields = []
    pos = 0
    while len(fields) < 4:
        while data[pos:pos + 1].isspace():
            pos += 1
        if data[pos:pos + 1] == b"#":
            pos = data.index(b"\n", pos)
            continue
        end = pos
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[pos:end])
        pos = end
    pos += 1
    width, height = int(fields[1]), int(fields[2])
    return np.frombuffer(data, np.uint8, width * height * 3, pos).reshape(height, width, 3)


class Recorder:
    """Records the default sink's monitor, mono 16-bit at 44.1 kHz, into a file."""

    def __init__(self, path):
        self.path = path
        self._file = open(path, "wb")
        self.started = time.monotonic()
        self.proc = subprocess.Popen(
            ["parec", "--device=@DEFAULT_MONITOR@", "--format=s16le", "--channels=1",
             f"--rate={RATE}", "--raw", "--latency-msec=20", "--client-name=vesk recorder"],
            stdout=self._file, stderr=subprocess.PIPE)

    def wait_recording(self, timeout=30):
        """Waits until the first audio arrived, so that what follows is on record."""
        wait_until(lambda: self.proc.poll() is not None or os.path.getsize(self.path) > 0, timeout,
                   "the recorder to start", interval=0.005)
        if self.proc.poll() is not None:
            raise Failure(f"parec failed: {self.proc.stderr.read().decode()}")
        # When the first sample was taken, on the clock of time.monotonic().
        self.t0 = time.monotonic() - os.path.getsize(self.path) / 2 / RATE

    def index(self, t):
        """The sample taken at time t (time.monotonic())."""
        return int((t - self.t0) * RATE)

    def wait_covers(self, t, timeout=30):
        """Waits until the recording reaches time t."""
        wait_until(lambda: len(self.samples_so_far()) > self.index(t), timeout,
                   "the recording to catch up")

    def samples_so_far(self):
        with open(self.path, "rb") as f:
            data = f.read()
        return np.frombuffer(data[: len(data) // 2 * 2], np.int16).astype(np.float64)

    def stop(self):
        if self.proc.poll() is None:
            self.proc.terminate()
            self.proc.wait(10)
        self.proc.stderr.close()
        self._file.close()
        return self.samples_so_far()


def write_wav(path, samples):
    """Saves samples as a mono 16-bit WAV file at the recording's rate."""
    import wave

    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(np.asarray(samples, np.int16).tobytes())
