"""Drives the program on a private desktop, as a user would, and watches the sound server.

Runs inside tests/harness/with-display (DISPLAY set, openbox running) or
tests/harness/with-wayland (WAYLAND_DISPLAY and SWAYSOCK set, sway running), and a
private sound server (PULSE_SERVER and friends exported). Everything here uses real
parts: on X11, XTest key presses and clicks through xdotool, window properties through
xprop, screenshots through ImageMagick; on Wayland, a virtual keyboard and pointer
(WaylandSeat), sway's own view of the windows through swaymsg, screenshots through
grim; on both, the server's own view of the stream's volume through the volume_watch
client, and the sink's monitor through parec. The display functions and Program work
on either desktop, whichever the harness runs in (desktop()).

Every wait is on a condition with a generous bound, never a fixed sleep.

Callers find this module on PYTHONPATH (their launcher sets it) and use only the
names in __all__. Each job has a module of its own, which this one gathers:

vesk_basics    Failure, wait_until, LineReader (a child's output lines, each as it
               comes), TITLE
vesk_servers   VolumeWatch (the server's volume of every stream), server_to_level,
               server_ctl (stop, start, pause or resume the private server, remove
               or add its sink), destroy_stream_node, stream_playing (whether the
               server plays a process's stream)
vesk_display   desktop, find_window, windows_of, window_pid, window_title,
               window_geometry, window_state, minimize, move_window, PropertySpy and
               TitleSpy (a window property's every value on X11), window_ids,
               SwayTitleSpy and sway_views (sway's windows), title_spy
vesk_program   Program (the program under test and its window)
vesk_input     activate, press, hold, click, drag, WaylandSeat and wayland_seat
               (Wayland's devices)
vesk_capture   screenshot, drawn_screenshot, load_image, crop_image, Recorder (the sink's monitor),
               write_wav, RATE
vesk_analysis  level_to_percent, title_for, title_percent, check_steps, pattern_masks,
               pattern_box, popup_box, read_text, text_of, rms_blocks, fade_in,
               octave_levels
vesk_media     MediaPlayer (a program's MPRIS player on the session bus), players,
               MPRIS_ROOT and MPRIS_PLAYER (its interfaces)
"""

from vesk_analysis import (check_steps, fade_in, level_to_percent, octave_levels,
                           pattern_box, pattern_masks, popup_box, read_text, rms_blocks,
                           text_of, title_for, title_percent)
from vesk_basics import TITLE, Failure, LineReader, wait_until
from vesk_capture import (RATE, Recorder, crop_image, drawn_screenshot, load_image, screenshot,
                          write_wav)
from vesk_display import (PropertySpy, SwayTitleSpy, TitleSpy, desktop, find_window, minimize,
                          move_window, sway_views, title_spy, window_geometry, window_ids,
                          window_pid, window_state, window_title, windows_of)
from vesk_input import WaylandSeat, activate, click, drag, hold, press, wayland_seat
from vesk_program import Program
from vesk_servers import (VolumeWatch, destroy_stream_node, server_ctl, server_to_level,
                          stream_playing)

__all__ = [
    # basics
    "Failure", "wait_until", "LineReader",
    # servers
    "VolumeWatch", "server_to_level", "server_ctl", "destroy_stream_node", "stream_playing",
    # display
    "desktop", "Program", "find_window", "windows_of", "window_pid", "window_title",
    "window_geometry", "window_state", "minimize", "move_window", "PropertySpy", "TitleSpy",
    "window_ids", "SwayTitleSpy", "sway_views", "title_spy",
    # input
    "activate", "press", "hold", "click", "drag", "WaylandSeat", "wayland_seat",
    # capture
    "screenshot", "drawn_screenshot", "load_image", "crop_image", "Recorder", "write_wav", "RATE",
    # analysis
    "TITLE", "level_to_percent", "title_for", "title_percent", "check_steps", "pattern_masks",
    "pattern_box", "popup_box", "read_text", "text_of", "rms_blocks", "fade_in", "octave_levels",
    # media controls
    "MediaPlayer", "players", "MPRIS_ROOT", "MPRIS_PLAYER",
]


def __getattr__(name):
    # The media controls' helpers need GObject's Python bindings, which only the tests
    # install: they load on first use, so the showcase does without.
    if name in ("MediaPlayer", "players", "MPRIS_ROOT", "MPRIS_PLAYER"):
        import vesk_media
        return getattr(vesk_media, name)
    raise AttributeError(f"module {__name__!r} has no attribute {name!r}")

