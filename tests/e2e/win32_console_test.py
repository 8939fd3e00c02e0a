#!/usr/bin/env python3
"""The Windows programs in a console of their own, as Explorer starts them, and in one they share.

    win32_console_test.py WINE_RUN PREFIX CLEANER PREVIEW TOOL FAILING_NEW

FAILING_NEW is the cleaner built with allocations that fail on request (failing_new.cpp).

Under wine, a program started from a Unix terminal gets a console of its own on that terminal:
each case runs the program under a pseudo-terminal that the test makes, reads the console as the
terminal shows it, and presses a key where the program should wait for one. Started through
`cmd /c` (a console shared with cmd), or with standard input redirected, nothing may wait.

Names outside ASCII must show as they are. Wine's C runtime already writes its bytes to a
console as text, as Windows' does not: so the console writing itself is checked through TOOL
(tests/support/command_line_tool.cpp) against bytes written as they are, which this console
shows in its OEM code page, as a Windows console does.
"""

import fcntl
import os
import pty
import re
import select
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import termios
import time

PROMPT = "Press any key to close this window."
START_TIMEOUT = 90  # a first start under wine takes seconds
failures = []


def fail(label, message, screen):
    failures.append(f"{label}: {message}\n--- the terminal showed:\n{screen}\n---")


def plain(raw):
    """The terminal's text without the console's cursor and colour sequences."""
    text = raw.decode("utf-8", errors="replace")
    # A run of blanks is drawn as an erase and a move to the right.
    text = re.sub(r"\x1b\[K\x1b\[(\d*)C", lambda m: " " * int(m.group(1) or 1), text)
    text = re.sub(r"\x1b\[[0-9;?]*[A-Za-z]", "", text)
    text = re.sub(r"\x1b\][^\x07]*\x07", "", text)
    return text.replace("\r", "")


class terminal_run:
    """A command with a pseudo-terminal as its terminal; `stdin_redirected` gives it /dev/null."""

    def __init__(self, argv, stdin_redirected=False, env=None):
        self.master, slave = pty.openpty()
        # Wide enough that no path of the tests wraps.
        fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", 50, 250, 0, 0))
        stdin = subprocess.DEVNULL if stdin_redirected else slave
        self.process = subprocess.Popen(argv, stdin=stdin, stdout=slave, stderr=slave,
                                        start_new_session=True, env=env)
        os.close(slave)
        self.raw = b""

    def screen(self):
        return plain(self.raw)

    def read_until(self, needle, timeout):
        """Reads until the screen shows `needle`; False when the time runs out first."""
        deadline = time.monotonic() + timeout
        while needle not in self.screen():
            left = deadline - time.monotonic()
            if left <= 0 or not self._read(min(left, 0.2)) and self.process.poll() is not None:
                return needle in self.screen()
        return True

    def read_for(self, seconds):
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            self._read(0.1)

    def _read(self, timeout):
        ready, _, _ = select.select([self.master], [], [], timeout)
        if not ready:
            return False
        try:
            data = os.read(self.master, 65536)
        except OSError:  # the terminal has no other end any more
            return False
        self.raw += data
        return bool(data)

    def press_key(self):
        os.write(self.master, b"x")

    def wait_exit(self, timeout):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            self._read(0.1)
            if self.process.poll() is not None:
                self.read_for(0.3)
                return self.process.returncode
        return None

    def end(self):
        if self.process.poll() is None:
            os.killpg(self.process.pid, signal.SIGKILL)
            self.process.wait()
        os.close(self.master)


def windows_path(path):
    return "Z:" + path.replace("/", "\\")


def main():
    wine_run, prefix, cleaner, preview, tool, failing_new = sys.argv[1:7]
    scratch = tempfile.mkdtemp(prefix="morvastel-console-")
    try:
        check_console_writing([wine_run, prefix], tool)
        run_cases(scratch, [wine_run, prefix], cleaner, preview, failing_new)
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    if failures:
        print("\n\n".join(failures))
        print(f"{len(failures)} failure(s)")
        return 1
    print("every console case as expected")
    return 0


def check_console_writing(wine, tool):
    for mode, shows, hides in (("console", "café", "cafΘ"), ("bytes", "cafΘ", "café")):
        label = f"{mode} written to a console"
        run = terminal_run(wine + [tool, mode])
        try:
            if run.wait_exit(START_TIMEOUT) != 0:
                fail(label, "the tool failed", run.screen())
            elif shows not in run.screen() or hides in run.screen():
                fail(label, f"shows no {shows!r} or shows {hides!r}", run.screen())
        finally:
            run.end()


def run_cases(scratch, wine, cleaner, preview, failing_new):
    # The programs beside a configuration of their own.
    home = os.path.join(scratch, "home")
    os.makedirs(home)
    for program in (cleaner, preview, failing_new):
        shutil.copy(program, home)
    cleaner, preview, failing_new = (os.path.join(home, os.path.basename(program))
                                     for program in (cleaner, preview, failing_new))
    with open(os.path.join(home, "morvastel.txt"), "w") as config:
        config.write(".obj\n")
    # Names outside ASCII that the ANSI code page holds, so that the narrow calls reach them.
    tree = os.path.join(scratch, "tree")
    os.makedirs(os.path.join(tree, "café"))
    for name in ("café/Übung.obj", "main.cpp"):
        open(os.path.join(tree, name), "w").close()
    shown_path = windows_path(tree) + "\\café\\Übung.obj"

    def check_waits(label, argv, status, shows=(), env=None):
        """Run in a console of its own: prints, asks for a key, waits, and ends on the key."""
        run = terminal_run(wine + argv, env=env)
        try:
            if not run.read_until(PROMPT, START_TIMEOUT):
                fail(label, "no prompt for a key", run.screen())
                return
            for text in shows:
                if text not in run.screen():
                    fail(label, f"does not show {text!r}", run.screen())
            run.read_for(1.5)
            if run.process.poll() is not None:
                fail(label, "ended without waiting for a key", run.screen())
                return
            run.press_key()
            got = run.wait_exit(30)
            if got != status:
                fail(label, f"after the key: exit status {got}, expected {status}", run.screen())
        finally:
            run.end()

    def check_ends(label, argv, status, stdin_redirected=False, shows=()):
        """Run in a console that is not its own alone: prints and ends without a prompt."""
        run = terminal_run(wine + argv, stdin_redirected)
        try:
            got = run.wait_exit(START_TIMEOUT)
            if got != status:
                fail(label, f"exit status {got}, expected {status}", run.screen())
            if PROMPT in run.screen():
                fail(label, "asked for a key", run.screen())
            for text in shows:
                if text not in run.screen():
                    fail(label, f"does not show {text!r}", run.screen())
        finally:
            run.end()

    summary = "morvastel-preview: 1 of 2 listed files would be deleted"
    # The console shows the names as they are, not as its OEM code page reads their bytes.
    check_waits("the preview started as from Explorer", [preview, windows_path(tree)], 0,
                shows=(shown_path, summary))
    check_waits("the preview's usage error", [preview], 2,
                shows=("no DIR given", "Drop a folder onto morvastel-preview.exe to preview it"))
    check_waits("the preview's missing configuration",
                [preview, "--config", windows_path(scratch) + "\\none.txt", windows_path(tree)], 1,
                shows=("unable to find",))
    check_waits("the cleaner's usage text", [cleaner], 2,
                shows=("usage: morvastel [--] DIR", "Drop a folder onto morvastel.exe to clean it"))
    check_waits("the cleaner's DIR that names nothing",
                [cleaner, windows_path(scratch) + "\\none"], 1, shows=("none: ",))
    # Memory running out in the listing, well after the start.
    check_waits("the cleaner out of memory", [failing_new, windows_path(tree)], 1,
                shows=("morvastel: out of memory",),
                env=dict(os.environ, MORVASTEL_FAIL_NEW_FROM="40"))
    check_ends("the preview started from cmd", ["cmd", "/c", preview, windows_path(tree)], 0,
               shows=(shown_path,))
    check_ends("the preview with its input redirected", [preview, windows_path(tree)], 0,
               stdin_redirected=True, shows=(shown_path,))
    check_ends("the cleaner's usage text from cmd", ["cmd", "/c", cleaner], 2)

    # The cleaner that ran its phases waits as before, without a prompt, until it is ended.
    run = terminal_run(wine + [cleaner, windows_path(tree)])
    try:
        if not run.read_until("morvastel : ", START_TIMEOUT):
            fail("the cleaner's run", "no third line", run.screen())
        else:
            run.read_for(1.5)
            if PROMPT in run.screen():
                fail("the cleaner's run", "asked for a key", run.screen())
            if run.process.poll() is not None:
                fail("the cleaner's run", "ended by itself", run.screen())
            if os.path.exists(os.path.join(tree, "café", "Übung.obj")):
                fail("the cleaner's run", "café/Übung.obj is still there", run.screen())
    finally:
        run.end()


if __name__ == "__main__":
    sys.exit(main())
