#!/usr/bin/env python3
"""Runs a command with a COM port whose far end is this script.

Under wine: COM9 becomes a pseudo-terminal (wine's port mapping in its
registry and its dosdevices folder), JP_TEST_COM_PORT names it for the command, and every byte the
command sends comes back upper-cased, until the command ends. The first
argument is wine, the rest the command; the command's exit status is this
script's.

The terminal is the controlling terminal of a session of its own (a child
that only waits), so that no wine process takes it for one and is hung up
when the terminal closes.
"""
import os
import pty
import select
import signal
import subprocess
import sys
import tty

PORT = "COM9"

master, slave_fd = pty.openpty()
tty.setraw(slave_fd)
slave = os.ttyname(slave_fd)
ready_read, ready_write = os.pipe()
holder = os.fork()
if holder == 0:
    os.setsid()
    os.close(os.open(slave, os.O_RDWR))  # the first terminal a session leader opens becomes its own
    os.write(ready_write, b"!")
    signal.pause()
    os._exit(0)
os.read(ready_read, 1)
status = 1
try:
    # Wine reads the mapping from its registry when its device manager starts,
    # and finds the port through a link in dosdevices: a wine that already
    # runs (another test's) sees only the link, a later start the registry.
    subprocess.run([sys.argv[1], "reg", "add", r"HKLM\Software\Wine\Ports", "/v", PORT, "/d", slave, "/f"],
                   check=True, capture_output=True)
    prefix = os.environ.get("WINEPREFIX") or os.path.expanduser("~/.wine")
    link = os.path.join(prefix, "dosdevices", PORT.lower())
    if os.path.lexists(link + ".new"):
        os.remove(link + ".new")
    os.symlink(slave, link + ".new")
    os.replace(link + ".new", link)
    child = subprocess.Popen(sys.argv[1:], env=dict(os.environ, JP_TEST_COM_PORT=PORT))
    while child.poll() is None:
        ready, _, _ = select.select([master], [], [], 0.2)
        if ready:
            os.write(master, os.read(master, 4096).upper())
    status = child.returncode
finally:
    os.kill(holder, signal.SIGKILL)
    os.waitpid(holder, 0)
sys.exit(status)
