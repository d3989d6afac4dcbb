"""What every part of the desktop harness uses: failures, waits on a condition with a
generous bound (never a fixed sleep), running a tool, and a child's output lines as
they come.
"""

import subprocess
import threading
import time

# The program's name, which starts each of its titles.
TITLE = "Vesk Noise"


class Failure(AssertionError):
    pass


def wait_until(predicate, timeout, what, interval=0.02):
    """Polls predicate until it returns something true; returns that value."""
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() > deadline:
            raise Failure(f"timed out after {timeout:g} s waiting for {what}")
        time.sleep(interval)


def run(*args, timeout=60, check=True):
    """Runs a tool to its end; returns what it wrote to stdout."""
    return subprocess.run(args, check=check, timeout=timeout, capture_output=True, text=True).stdout


def alive(pid):
    """The process is there and not a zombie its parent has yet to reap."""
    try:
        with open(f"/proc/{pid}/stat") as f:
            return f.read().rsplit(")", 1)[1].split()[0] not in ("Z", "X")
    # Gone before the open, or between the open and the read (ESRCH).
    except (FileNotFoundError, ProcessLookupError):
        return False


class LineReader:
    """Collects the lines of a child's stdout, on a thread, as they come.

    parse(time of arrival, line) turns each line into an item, or None to drop it;
    snapshot() and wait() see the items in order. stop() ends the child.
    """

    def __init__(self, args, parse, **popen):
        self.lines = []
        self._cond = threading.Condition()
        self._parse = parse
        self.proc = subprocess.Popen(args, stdout=subprocess.PIPE, stdin=subprocess.PIPE, text=True,
                                     **popen)
        self._thread = threading.Thread(target=self._read, daemon=True)
        self._thread.start()

    def _read(self):
        for line in self.proc.stdout:
            item = self._parse(time.monotonic(), line.rstrip("\n"))
            if item is None:
                continue
            with self._cond:
                self.lines.append(item)
                self._cond.notify_all()

    def snapshot(self):
        with self._cond:
            return list(self.lines)

    def wait(self, predicate, timeout, what):
        """Waits until predicate(all items so far) is true; returns its value."""
        deadline = time.monotonic() + timeout
        with self._cond:
            while True:
                value = predicate(self.lines)
                if value:
                    return value
                left = deadline - time.monotonic()
                if left <= 0:
                    tail = self.lines[-5:]
                    raise Failure(f"timed out after {timeout:g} s waiting for {what}; last: {tail}")
                self._cond.wait(min(left, 0.5))

    def stop(self):
        if self.proc.poll() is None:
            self.proc.terminate()
            try:
                self.proc.wait(10)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
        self._thread.join(10)
        for pipe in (self.proc.stdin, self.proc.stdout):
            try:
                pipe.close()
            except OSError:
                pass  # the child is gone already
