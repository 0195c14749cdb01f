#!/usr/bin/env python3
"""Runs a command on a pseudo-terminal of its own and passes on what it shows.

Wine gives a program a console only when it runs on a terminal; the display
tests need one. Nothing is ever typed on the terminal (an end of input would
arrive as a key), and the command's exit status is this script's.

  on_a_terminal.py [--rows N] [--shows BYTES] COMMAND...

--rows N makes the terminal 80 x N (else it keeps the size a new
pseudo-terminal has, which wine takes for a tall window), as the PC screen's
25 rows do. --shows BYTES (Python escapes: \\x1b for ESC) fails the run unless
the terminal was sent those bytes in one piece: how wine's console passes an
escape sequence on to its terminal.
"""
import codecs
import fcntl
import os
import pty
import struct
import sys
import termios

args = sys.argv[1:]
rows, shows = None, None
while args and args[0].startswith("--"):
    if args[0] == "--rows":
        rows = int(args[1])
    elif args[0] == "--shows":
        shows = codecs.decode(args[1], "unicode_escape").encode("latin-1")
    else:
        sys.exit("on_a_terminal.py: unknown option " + args[0])
    args = args[2:]

pid, master = pty.fork()
if pid == 0:
    if rows is not None:
        fcntl.ioctl(0, termios.TIOCSWINSZ, struct.pack("HHHH", rows, 80, 0, 0))
    os.execvp(args[0], args)
seen = b""
while True:
    try:
        data = os.read(master, 65536)
    except OSError:  # the terminal closed with the command's end
        break
    if not data:
        break
    seen += data
    sys.stdout.buffer.write(data)
    sys.stdout.flush()
_, status = os.waitpid(pid, 0)
code = os.waitstatus_to_exitcode(status)
if code == 0 and shows is not None and shows not in seen:
    print("\non a terminal: the terminal was never sent %r in one piece" % shows)
    code = 1
sys.exit(code)
