#!/usr/bin/env python3
"""tools/hot-layout.py on a made-up map and trace: each wait's code in its own
stretch, opened by the symbol the wait warms from; large or rare code after."""
import os
import subprocess
import sys
import tempfile

TOOL = os.path.join(sys.argv[1], "tools", "hot-layout.py")

# name, address, size (a section each; the waits are named as the door's are)
SECTIONS = [
    (".text._ZN4host9WaitUntilEl", 0x401000, 0x40),
    (".text._ZN4host12wake_sources13WaitWhileHeldEv", 0x401040, 0x40),
    (".text._Z4Bothv", 0x401080, 0x40),
    (".text._Z9InputOnlyv", 0x4010c0, 0x40),
    (".text._Z8StepOnlyv", 0x401100, 0x40),
    (".text._Z3Bigv", 0x401140, 0x4000),
    (".text._Z4Rarev", 0x405140, 0x40),
]
POLL = 0x406000


def write_map(path):
    with open(path, "w") as f:
        f.write("Linker script and memory map\n\n.text           0x0000000000401000     0x6000\n")
        for name, address, size in SECTIONS:
            f.write(" %s\n                0x%016x     0x%x made.o\n" % (name, address, size))
        f.write(" .text          0x%016x       0x40 libc.a(poll.o)\n" % POLL)
        f.write("                0x%016x                poll\n" % POLL)


def at(name):
    return next(address for n, address, _ in SECTIONS if name in n)


def write_trace(path):
    lines = []
    for wake in range(12):
        wait = "WaitUntil" if wake % 2 == 0 else "WaitWhileHeld"
        lines.append("I  %08x,5" % (at(wait) + 8))  # the call of poll()
        lines.append("I  %08x,3" % POLL)
        ran = ["Both", "Big", "InputOnly" if wait == "WaitUntil" else "StepOnly"]
        if wake == 2:
            ran.append("Rare")
        lines += ["I  %08x,4" % (at(name) + 4) for name in ran]
        lines.append(" L %08x,8" % (at("Both") + 16))
    with open(path, "w") as f:
        f.write("\n".join(lines) + "\n")


with tempfile.TemporaryDirectory() as scratch:
    map_path, trace_path = os.path.join(scratch, "made.map"), os.path.join(scratch, "made.trace")
    write_map(map_path)
    write_trace(trace_path)
    script = subprocess.run([sys.executable, TOOL, map_path, trace_path], check=True, capture_output=True,
                            text=True).stdout

text = script[:script.index(".rodata.hot_layout")]
order = [line.strip() for line in text.splitlines() if "= .;" in line or "_Z" in line]
expected = ["jp_wake_code_both = .;", "*(.text._Z4Bothv)", "jp_wake_code_input = .;", "*(.text._Z9InputOnlyv)",
            "jp_wake_code_step = .;", "*(.text._Z8StepOnlyv)", "jp_wake_code_end = .;", "*(.text._Z3Bigv)",
            "*(.text._Z4Rarev)"]
placed = [line for line in order if line in expected]
if placed != expected:
    sys.exit("stretches out of order:\n  %s\nexpected:\n  %s" % ("\n  ".join(order), "\n  ".join(expected)))
print("each wait's code in its stretch")
