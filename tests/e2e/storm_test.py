"""The program through a storm of sound-server faults, each at a random moment of a
session: its stream killed (on PipeWire also its node destroyed in the graph), the
only sink taken away and made again, the server restarted, the server stalled for
0.5 to 3 s; during the start, the count-up, a glide, a switch of the sound, while it
plays, and during the close. After every round the program still runs and is as the
user left it: the sound on or off as last switched (heard, or silence), at the level
the title shows (the server's volume, and the loudness heard), and it closes with
status 0 leaving that level for the next start, which counts up to it.

Run as `storm_test.py Storm.test_fault_storm` inside tests/harness/with-sound-server
and tests/harness/with-display, with the environment e2e_test.py describes.
VESK_STORM_SEED replays a storm (by default a fresh seed, printed first);
VESK_STORM_ROUNDS sets how many rounds it has.
"""

import os
import random
import subprocess
import time
import unittest

import vesk_desktop as d
from e2e_case import SWEEP, ProgramTestCase
from vesk_desktop import level_to_percent, title_for

ROUNDS = 10
PHASES = ("start", "count-up", "glide", "toggle", "playing", "close")
SERVER = os.environ.get("VESK_SOUND_SERVER")
FAULTS = ("kill-stream", "remove-sink", "restart", "stall") + (
    ("destroy-node",) if SERVER == "pipewire" else ())
# The faults that ended the program once: a stream that fails while the connection
# stays up. Every storm has them, whatever its seed.
ALWAYS = [("start", "remove-sink"), ("playing", "remove-sink"), ("playing", "kill-stream")] + (
    [("count-up", "destroy-node")] if SERVER == "pipewire" else [])
# Levels the sink plays loud enough to be measured (a cubic curve: 51 is -42 dB).
LOWEST = 51


def schedule(rng, rounds):
    """(phase, fault) of each round: those of ALWAYS, then every phase and every fault in
    turn, each list shuffled, all in a shuffled order."""
    plan = ALWAYS[:rounds]
    phases, faults = [], []
    while len(plan) < rounds:
        phases = phases or rng.sample(PHASES, len(PHASES))
        faults = faults or rng.sample(FAULTS, len(FAULTS))
        plan.append((phases.pop(), faults.pop()))
    rng.shuffle(plan)
    return plan


def keys_to(level, target):
    """Slider keys that move it from level to target: pages of 51, then single steps."""
    if target == 255:
        return ["End"]
    pages, rest = divmod(abs(target - level), 51)
    up = target > level
    return ["Page_Down" if up else "Page_Up"] * pages + ["Right" if up else "Left"] * rest


class Round:
    """What the user does in one round and when the fault comes, all drawn at its start
    so that a seed replays it whatever the timing."""

    def __init__(self, rng, number, phase, fault, remembered):
        self.number, self.phase, self.fault = number, phase, fault
        self.level = remembered
        if phase == "glide" or rng.random() < 0.7:
            self.level = rng.choice([lv for lv in range(LOWEST, 256)
                                     if abs(lv - remembered) >= 40])
        self.toggles = rng.choice((1, 2, 3) if phase in ("toggle", "playing") else (0, 1, 2, 3))
        # The switch the fault comes with: any for a toggle, one that switched on to play.
        self.at = 0
        if self.toggles:
            self.at = rng.randrange(0, self.toggles, 2 if phase == "playing" else 1)
        self.fraction = rng.uniform(0.1, 0.8)  # of the count-up or the glide
        self.delay = rng.uniform(0.0, 1.0)  # from the moment's start to the fault
        self.gap = rng.uniform(0.5, 3.0) if fault == "stall" else rng.uniform(0.2, 2.0)
        self.before = rng.random() < 0.5  # at the close: the fault before Esc, or after

    def __str__(self):
        sound = "on" if self.toggles % 2 else "off"
        return (f"round {self.number}: {self.fault} during the {self.phase} "
                f"(level {self.level}, {self.toggles} switches, sound {sound}, at switch "
                f"{self.at}, fraction {self.fraction:.2f}, delay {self.delay:.2f} s, "
                f"gap {self.gap:.2f} s, {'before' if self.before else 'after'} Esc)")


class Storm(ProgramTestCase):
    def test_fault_storm(self):
        seed = int(os.environ.get("VESK_STORM_SEED") or random.SystemRandom().randrange(2**32))
        rounds = int(os.environ.get("VESK_STORM_ROUNDS") or ROUNDS)
        print(f"storm: seed {seed} (VESK_STORM_SEED), {rounds} rounds on {SERVER}", flush=True)
        rng = random.Random(seed)
        remembered = 255  # a new stream's, with nothing remembered
        self.last = None
        for number, (phase, fault) in enumerate(schedule(rng, rounds), 1):
            plan = Round(rng, number, phase, fault, remembered)
            print(f"storm: {plan}", flush=True)
            began = time.monotonic()
            self.prog = None
            try:
                self.play_round(plan, remembered)
            except (AssertionError, subprocess.SubprocessError) as e:
                self.fail(self.failure(seed, plan, e))
            print(f"storm: round {number} took {time.monotonic() - began:.1f} s", flush=True)
            remembered = plan.level
            self.last = plan
        # The last round's level, remembered as well.
        try:
            self.prog = self.start("storm-last")
            self.settle_remembered(remembered)
            self.close(self.prog)
        except AssertionError as e:
            self.fail(f"storm seed {seed}: the start after the last round: {e}")

    def failure(self, seed, plan, error):
        message = f"storm seed {seed}, {plan}: {error}"
        prog = self.prog
        if prog and prog.proc.poll() is not None and "ended with status" not in message:
            message += f"\nthe program ended with status {prog.proc.returncode}"
        if prog:
            message += "; its output ends:\n" + self.output_of(prog, 3000)
        return message

    # --- a round -------------------------------------------------------------

    def play_round(self, plan, remembered):
        self.plan = plan
        if plan.phase == "start":
            self.start_through_the_fault()
        else:
            self.prog = self.start(f"round-{plan.number}")
        prog = self.prog

        # The count-up, to the level remembered.
        if plan.phase == "count-up":
            self.wait_title_past(remembered, 0, plan.fraction)
            self.fault_now()
        self.settle_remembered(remembered)

        prog.key("Tab")
        if plan.level != remembered:
            prog.key(*keys_to(remembered, plan.level))
            if plan.phase == "glide":
                self.wait_title_past(plan.level, remembered, plan.fraction)
                self.fault_now()
        self.settle(prog, plan.level)

        prog.key("shift+Tab")
        on = False
        for switch in range(plan.toggles):
            pressed = time.monotonic()
            prog.key("space")
            on = not on
            if plan.phase == "toggle" and switch == plan.at:
                # Within the fade-in it starts, or just after the switch off.
                time.sleep(plan.delay * (plan.level * 0.02 if on else 0.5))
                self.fault_now()
            if on:
                # The fade-in from silence, in the title whatever the server does.
                self.wait_counted_up(prog, level_to_percent(plan.level), pressed)
                self.settle(prog, plan.level)
                if plan.phase == "playing" and switch == plan.at:
                    time.sleep(plan.delay)
                    self.fault_now()

        # As the user left it.
        self.assertIsNone(prog.proc.poll(), "the program ended")
        self.settle(prog, plan.level)
        name = f"round-{plan.number}-heard"
        if on:
            self.check_heard(prog, name, plan.level)
        else:
            self.check_silent(prog, name)

        if plan.phase == "close":
            self.close_through_the_fault()
        else:
            self.close(prog)

    def settle_remembered(self, level):
        """The count-up at the start ends at the level the round before left."""
        try:
            self.settle(self.prog, level)
        except d.Failure as e:
            before = f"the level left by {self.last}" if self.last else "a new stream's level"
            raise d.Failure(f"{e}; counting up to {before}") from None

    def wait_title_past(self, target, origin, fraction):
        """Waits until the title has counted a fraction of the way from origin to target."""
        first, last = level_to_percent(origin), level_to_percent(target)
        goal = first + (last - first) * fraction

        def past():
            self.check_running(self.prog)
            items = self.prog.spy.snapshot()
            percent = d.title_percent(items[-1][1]) if items else None
            if percent is None:
                return False
            return percent >= goal if last >= first else percent <= goal

        d.wait_until(past, SWEEP, f"the title to count past {goal:.0f} %")

    # --- the fault -------------------------------------------------------------

    def fault_now(self):
        self.break_server()
        try:
            time.sleep(self.plan.gap)
        finally:
            self.mend_server()

    def break_server(self, stream_gone=False):
        """Does the round's fault; one to the program's stream waits for it to be there,
        unless it may be gone for good (the program closing)."""
        fault = self.plan.fault
        if fault in ("kill-stream", "destroy-node"):
            end = d.destroy_stream_node if fault == "destroy-node" else self.watch.kill

            def done():
                return any(end(index) for index in list(self.watch.live(self.prog.pid))[-1:])

            if stream_gone:
                done()
            else:
                d.wait_until(done, SWEEP, f"a stream of the program to {fault}", interval=0.05)
        elif fault == "remove-sink":
            d.server_ctl("remove-sink")
        elif fault == "restart":
            self.watch.stop()
            d.server_ctl("stop")
        elif fault == "stall":
            d.server_ctl("pause")

    def mend_server(self):
        fault = self.plan.fault
        if fault == "remove-sink":
            d.server_ctl("add-sink")
        elif fault == "restart":
            d.server_ctl("start")
            self.watch = d.VolumeWatch(os.environ["VESK_VOLUME_WATCH"])
        elif fault == "stall":
            d.server_ctl("resume")

    def start_through_the_fault(self):
        """The server broken as the program starts (its stream, once there, killed); the
        window shows all the same."""
        plan = self.plan
        name = f"round-{plan.number}"
        if plan.fault in ("kill-stream", "destroy-node"):
            self.prog = self.start(name)
            time.sleep(plan.delay * 0.3)
            self.break_server()
            return
        self.break_server()
        try:
            self.prog = self.start(name)
            time.sleep(plan.gap)
        finally:
            self.mend_server()

    def close_through_the_fault(self):
        """Esc just after the fault, or the fault just after Esc: the program ends with
        status 0 all the same, and the server is mended once it has."""
        plan, prog = self.plan, self.prog
        broken = False
        try:
            if plan.before:
                self.break_server()
                broken = True
                time.sleep(plan.delay * 0.5)
                prog.key("Escape")
            else:
                prog.key("Escape")
                time.sleep(plan.delay * 0.5)
                self.break_server(stream_gone=True)
                broken = True
            status = prog.wait_exit(SWEEP)
        finally:
            if broken:
                self.mend_server()
        self.assertEqual(status, 0, "the program's output ends:\n" + self.output_of(prog))

if __name__ == "__main__":
    unittest.main()
