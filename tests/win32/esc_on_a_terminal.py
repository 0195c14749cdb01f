#!/usr/bin/env python3
"""jpsetup.exe's form left with Esc typed on a terminal, under wine.

Wine's console on a terminal reports a lone Esc as the key VK_ESCAPE without
a character. The form must take it as Esc all the same: the save question
follows, N writes no configuration, and the score file is created.
Arguments: wine, then jpsetup.exe. Exit status 0 when all of that holds.
"""
import fcntl
import os
import pty
import select
import shutil
import struct
import sys
import tempfile
import termios
import time

PATIENCE = 60  # seconds; a guard for a loaded machine, never a measure


def main():
    wine, program = sys.argv[1], sys.argv[2]
    folder = tempfile.mkdtemp(prefix="jpsetup-esc.")
    pid, master = pty.fork()
    if pid == 0:
        fcntl.ioctl(0, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
        os.chdir(folder)
        os.execvp(wine, [wine, program])
    shown = b""

    def wait_for(text):
        nonlocal shown
        give_up = time.monotonic() + PATIENCE
        while text not in shown:
            left = give_up - time.monotonic()
            if left <= 0:
                return False
            ready, _, _ = select.select([master], [], [], left)
            if ready:
                try:
                    data = os.read(master, 65536)
                except OSError:
                    return False
                if not data:
                    return False
                shown += data
        return True

    def fail(what):
        print("esc on a terminal: %s; the terminal showed: %r" % (what, shown[-2000:]))
        shutil.rmtree(folder, ignore_errors=True)
        sys.exit(1)

    if not wait_for(b"Press 'ESC' to end."):
        fail("no form")
    # No advice to use a link, which takes a privilege on Windows.
    if b"relative to this directory." not in shown or b"or a link" in shown:
        fail("the path hint is not the Windows one")
    time.sleep(0.5)  # the form reads keys once it is drawn
    os.write(master, b"\x1b")
    if not wait_for(b"Save Configuration File (Y/N)?"):
        fail("Esc did not leave the form")
    os.write(master, b"n")
    give_up = time.monotonic() + PATIENCE
    while time.monotonic() < give_up:
        done, status = os.waitpid(pid, os.WNOHANG)
        if done:
            break
        ready, _, _ = select.select([master], [], [], 0.2)
        if ready:
            try:
                os.read(master, 65536)
            except OSError:
                pass
    else:
        fail("jpsetup.exe did not end after N")
    names = sorted(os.listdir(folder))
    # The score file comes with its lock file and an empty hall of fame; N
    # leaves no configuration.
    if names != ["JACKPOTR.HOF", "JACKPOTR.LCK", "JACKPOTR.SCO"]:
        fail("the folder holds %s, not the score file and its companions alone" % names)
    shutil.rmtree(folder, ignore_errors=True)
    print("esc on a terminal: Esc left the form, N saved nothing, the score file was made")


main()
