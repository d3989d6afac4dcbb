"""What the harness makes of what it saw: the title a level shows, a glide's steps on
the server, the pattern and popups in screenshots, words read by OCR, and a
recording's loudness, fade-in and spectrum.
"""

import os
import subprocess

import numpy as np

from vesk_basics import TITLE, Failure
from vesk_capture import RATE, crop_image
from vesk_display import on_wayland, window_geometry, windows_of

# A level runs from 0 (silent) to 255 (full); the title shows it in whole percent,
# rounded down, so 204 reads 80.
def level_to_percent(level):
    return level * 100 // 255


def title_for(level):
    return f"{TITLE} {level_to_percent(level)}"


def title_percent(title):
    """The percentage a title shows, or None (the bare name, before any level)."""
    rest = (title or "").removeprefix(TITLE).strip()
    return int(rest) if rest.isdigit() else None


def check_steps(levels, start, end):
    """Fails unless the server saw a glide from start to end, one step at a time.

    levels holds the level the glide started from, then one reading per change the
    server reported. Each reading is asked for as soon as the change is reported, but
    a busy server reports changes that come close together as one (PulseAudio drops a
    change event while one for the same stream still waits to go out; PipeWire's
    service merges them), so now and then a level is read late or not at all. What
    must hold: the readings move only toward end, never back, they end at end, and
    the server reported a change for nearly every step: a program that jumped two
    levels at a time would show half as many.
    """
    if not levels or levels[0] != start or levels[-1] != end:
        raise Failure(f"expected a glide from {start} to {end}, the server saw "
                      f"{levels[:8]}...{levels[-8:]}")
    direction = 1 if end >= start else -1
    back = [(a, b) for a, b in zip(levels, levels[1:]) if (b - a) * direction < 0]
    if back:
        raise Failure(f"the glide from {start} to {end} turned back: {back[:10]}")
    steps = abs(end - start)
    jumps = [(a, b) for a, b in zip(levels, levels[1:]) if abs(b - a) > 1]
    # Of a few steps, one may go unreported: a long glide is where a program that jumps
    # shows. A loaded machine's server may merge the changes of half a second.
    if (len(levels) - 1 < min(steps * 0.85, steps - 1) or
            any(abs(b - a) > 25 for a, b in jumps)):
        raise Failure(f"the server saw {len(levels) - 1} changes for the {steps} steps from "
                      f"{start} to {end}; jumps: {jumps[:10]}")
    return levels


_MAGENTA = np.array([255, 0, 255], np.uint8)
_WHITE = np.array([255, 255, 255], np.uint8)


def pattern_masks(img):
    """Where an image shows the pattern's two colours: (magenta, white) boolean masks."""
    magenta = np.all(img == _MAGENTA, axis=2)
    white = np.all(img == _WHITE, axis=2)
    return magenta, white


def pattern_box(img):
    """Bounding box (x0, y0, x1, y1), exclusive, of the pattern, or None.

    Only rows and columns full of magenta count, so that the few magenta pixels of the
    window icon in the title bar are not taken for the pattern.
    """
    magenta, _ = pattern_masks(img)
    rows = magenta.sum(axis=1)
    full_rows = np.nonzero(rows >= max(20, rows.max() // 4))[0]
    if len(full_rows) == 0:
        return None
    y0, y1 = int(full_rows.min()), int(full_rows.max()) + 1
    cols = magenta[y0:y1].sum(axis=0)
    full_cols = np.nonzero(cols >= max(4, cols.max() // 4))[0]
    return int(full_cols.min()), y0, int(full_cols.max()) + 1, y1


def popup_box(pid, main, before, after):
    """Box (x, y, width, height) of a popup of the process (a menu) drawn in the
    screenshot after, or None. On X11 a popup is a window of its own beside the main
    one (the toolkit keeps a tiny one off the screen), drawn once text shows on it. sway
    lists no popups: there it is what appeared since the screenshot before."""
    if on_wayland():
        return _appeared_box(before, after)
    for wid in windows_of(pid):
        x, y, w, h = window_geometry(wid)
        if wid != main and x >= 0 and y >= 0 and w > 20 and h > 20:
            drawn = (after[y:y + h, x:x + w].sum(axis=2) < 200).mean() > 0.005
            return (x, y, w, h) if drawn else None
    return None


def _appeared_box(before, after):
    """Bounding box (x, y, width, height) of a solid block of pixels that changed
    between two screenshots of the same screen, or None.

    First the columns in which a good many pixels changed, then the rows in which most
    of those columns changed: a title that counts meanwhile changes only a few pixels
    in each of its columns and a few of each row, and is not taken for the block.
    """
    changed = np.any(before != after, axis=2)
    cols = np.nonzero(changed.sum(axis=0) >= 40)[0]
    if len(cols) < 20:
        return None
    x0, x1 = int(cols.min()), int(cols.max()) + 1
    rows = np.nonzero(changed[:, x0:x1].mean(axis=1) >= 0.6)[0]
    if len(rows) < 20:
        return None
    y0, y1 = int(rows.min()), int(rows.max()) + 1
    return x0, y0, x1 - x0, y1 - y0


def read_text(shot_path, box, scale=3, smooth=False):
    """Words on the screen within box (x0, y0, x1, y1), read by OCR, enlarged as
    crop_image does (smooth reads text drawn without anti-aliasing better).

    Returns (word, (x, y) centre on the screen) for each word tesseract found.
    """
    x0, y0 = box[:2]
    big = shot_path + f".{x0}-{y0}.ocr.png"
    crop_image(shot_path, box, big, scale, smooth)
    # One thread: tesseract's OpenMP threads spin, and crawl when tests run side by side.
    tsv = subprocess.run(["tesseract", big, "-", "tsv"], check=True, timeout=120,
                         capture_output=True, text=True,
                         env=dict(os.environ, OMP_THREAD_LIMIT="1")).stdout
    words = []
    for line in tsv.splitlines()[1:]:
        f = line.split("\t")
        if len(f) == 12 and f[11].strip():
            left, top, width, height = (int(v) for v in f[6:10])
            centre = (x0 + (left + width // 2) // scale, y0 + (top + height // 2) // scale)
            words.append((f[11].strip(), centre))
    return words


def text_of(words):
    """The words read_text found, as one line."""
    return " ".join(w for w, _ in words)


def rms_blocks(samples, block=441):
    """The RMS level of each whole block of samples."""
    n = len(samples) // block
    blocks = samples[: n * block].reshape(n, block)
    return np.sqrt(np.mean(blocks**2, axis=1))


def fade_in(samples, block=1102, power=3):
    """Measures a fade-in from silence in a recording.

    The server's volume curve is cubic, so the cube root of the signal's level
    rises in a straight line while the level glides linearly; where the volume
    scales the samples themselves (Wine's waveOut), power=1. Returns a dict with
    the plateau level (dBFS), the fade's start and end in seconds from the
    recording's start, and how straight the rise was (r squared).
    """
    rms = rms_blocks(samples, block)
    dt = block / RATE
    loud = np.nonzero(rms > 0)[0]
    if len(loud) == 0:
        raise Failure("the recording is silent throughout")
    plateau = float(np.sqrt(np.mean(rms[-max(10, len(rms) // 8):] ** 2)))
    if plateau <= 0:
        raise Failure("the recording ends in silence")
    root = (rms / plateau) ** (1 / power)
    # The straight part of the rise: from a fifth to nine tenths of the way up.
    first_full = int(np.nonzero(root >= 0.97)[0][0])
    rising = [i for i in range(first_full) if 0.2 <= root[i] <= 0.9]
    if len(rising) < 5:
        raise Failure("the sound does not rise; it starts at full loudness")
    t = np.array(rising) * dt + dt / 2
    slope, offset = np.polyfit(t, root[rising], 1)
    fit = slope * t + offset
    r2 = 1 - np.sum((root[rising] - fit) ** 2) / np.sum((root[rising] - root[rising].mean()) ** 2)
    start = -offset / slope
    end = (1 - offset) / slope
    return {
        "plateau_dbfs": 20 * np.log10(plateau / 32768),
        "start": float(start),
        "end": float(end),
        "seconds": float(end - start),
        "r2": float(r2),
        "first_sound": float(loud[0] * dt),
    }


_OCTAVES = [31.5, 63, 125, 250, 500, 1000, 2000, 4000, 8000, 16000]


def octave_levels(samples):
    """Power in each octave band (centre frequency -> dB relative to the bands' mean)."""
    x = samples - np.mean(samples)
    spectrum = np.abs(np.fft.rfft(x * np.hanning(len(x)))) ** 2
    freqs = np.fft.rfftfreq(len(x), 1 / RATE)
    power = {}
    for centre in _OCTAVES:
        band = (freqs >= centre / np.sqrt(2)) & (freqs < centre * np.sqrt(2))
        power[centre] = float(np.sum(spectrum[band]))
    mean_db = np.mean([10 * np.log10(p) for p in power.values() if p > 0])
    return {c: (10 * np.log10(p) - mean_db if p > 0 else float("-inf")) for c, p in power.items()}
