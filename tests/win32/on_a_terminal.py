#!/usr/bin/env python3
"""Runs a command on a pseudo-terminal of its own and passes on what it shows.

Wine gives a program a console only when it runs on a terminal; the display
tests need one. Nothing is ever typed on the terminal (an end of input would
arrive as a key), and the command's exit status is this script's.
"""
import os
import pty
import sys

pid, master = pty.fork()
if pid == 0:
    os.execvp(sys.argv[1], sys.argv[1:])
while True:
    try:
        data = os.read(master, 65536)
    except OSError:  # the terminal closed with the command's end
        break
    if not data:
        break
    sys.stdout.buffer.write(data)
    sys.stdout.flush()
_, status = os.waitpid(pid, 0)
sys.exit(os.waitstatus_to_exitcode(status))
