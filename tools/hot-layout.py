#!/usr/bin/env python3
"""Writes the link-time layout of jackpotr (cmake/hot_layout.ld) from a traced visit.

    tools/hot-layout.py MAP TRACE > cmake/hot_layout.ld

MAP is the linker's map of the jackpotr that was traced (build/jackpotr.map),
TRACE what `bench_door_bench layout-trace` wrote: every instruction and data
access of a visit, in order. tools/hot-layout.sh runs the whole round.

A caller's key or a paced step of a spin wakes the door after tens of
milliseconds of sleep, when the CPU's caches and address translations have
gone cold: what the wake-up costs is how many distinct pages and lines its
path touches. So the sections (functions and variables: the build puts each
in its own) are ranked by how many of the visit's wake-ups touch them, and
the linker places each kind's ranked sections together, the most used first,
ahead of everything the visit does not touch. A name this list gives that
the code no longer has matches nothing and costs nothing; new code is placed
as before, so a stale list only loses speed.
"""
import bisect
import collections
import re
import sys

# Output blocks: which input sections each takes, and where it goes. Read-only
# data goes after .rodata, inside the read-only segment.
BLOCKS = [
    ("text", ".text.hot_layout", "BEFORE .text"),
    ("rodata", ".rodata.hot_layout", "AFTER .rodata"),
    ("relro", ".data.rel.ro.hot_layout", "BEFORE .data.rel.ro"),
    ("data", ".data.hot_layout", "AFTER .data"),
    ("bss", ".bss.hot_layout", "BEFORE .bss"),
]


def kind_of(name):
    if name == ".text" or name.startswith(".text."):
        return "text"
    if name == ".rodata" or name.startswith(".rodata."):
        return "rodata"
    if name == ".data.rel.ro" or name.startswith(".data.rel.ro."):
        return "relro"
    if name == ".data" or name.startswith(".data."):
        return "data"
    if name == ".bss" or name.startswith(".bss."):
        return "bss"
    return None  # TLS, tables found by their bounds, the GOT: they stay where they are


def read_map(path):
    """The input sections the link placed: (address, size, name, file), and poll()'s address."""
    sections, poll, pending = [], None, None
    in_layout = False
    for line in open(path, encoding="utf-8", errors="replace"):
        line = line.rstrip("\n")
        if line.startswith("Linker script and memory map"):
            in_layout = True
            continue
        if not in_layout:
            continue
        alone = re.match(r"^ (\.\S+)\s*$", line)
        if alone:
            pending = alone.group(1)
            continue
        placed = re.match(r"^ (\.\S+)?\s+0x([0-9a-f]+)\s+0x([0-9a-f]+)\s+(\S.*)$", line)
        if placed:
            name = placed.group(1) or pending
            address, size = int(placed.group(2), 16), int(placed.group(3), 16)
            if name and address and size:
                sections.append((address, size, name, placed.group(4).strip()))
        else:
            symbol = re.match(r"^\s+0x([0-9a-f]+)\s+(__poll|poll)$", line)
            if symbol:
                poll = int(symbol.group(1), 16)
        pending = None
    sections.sort()
    return sections, poll


def wake_counts(sections, poll, trace):
    """How many of the visit's wake-ups (the stretches between two calls of poll()) touch each section."""
    starts = [s[0] for s in sections]
    counts = collections.Counter()
    touched = set()
    with open(trace, encoding="ascii", errors="replace") as lines:
        for line in lines:
            # lackey: "I  addr,size" for an instruction, " L|S|M addr,size" for data
            if not line or line[0] not in "I ":
                continue
            comma = line.find(",")
            if comma < 0:
                continue
            try:
                address = int(line[3:comma], 16)
            except ValueError:
                continue
            if line[0] == "I" and address == poll:
                counts.update(touched)
                touched = set()
            i = bisect.bisect_right(starts, address) - 1
            if i >= 0 and address < sections[i][0] + sections[i][1]:
                touched.add(i)
    counts.update(touched)
    return counts


def pattern(name, source):
    """The linker script's name for an input section: by name alone when the name is the
    function's or variable's own, else with the archive member it comes from."""
    own = re.match(r"^\.(text|rodata|data\.rel\.ro(\.local)?|data|bss)\.(unlikely\.|hot\.|startup\.)?_Z", name)
    if own and not re.search(r"\.(str\d\.\d+|cst\d+)$", name):
        return "*(%s)" % name
    member = re.search(r"([^/(]+\.a)\(([^)]+)\)$", source)
    if member:
        return "*%s:%s(%s)" % (member.group(1), member.group(2), name)
    return "*%s(%s)" % (source.split("/")[-1], name)


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    sections, poll = read_map(sys.argv[1])
    if poll is None:
        sys.exit("no poll() in the map: is it jackpotr's?")
    counts = wake_counts(sections, poll, sys.argv[2])
    wakes = max(counts.values(), default=0)
    if wakes < 10:
        sys.exit("the trace has %d wake-ups: not a visit's" % wakes)
    ranked = collections.defaultdict(dict)  # kind -> patterns, in order (a dict keeps it)
    # The most used first; among equals code keeps its files' order, data packs small ones together.
    for i in sorted(counts, key=lambda i: (-counts[i], sections[i][0] if kind_of(sections[i][2]) == "text"
                                           else sections[i][1], sections[i][0])):
        _, _, name, source = sections[i]
        kind = kind_of(name)
        if kind:
            ranked[kind].setdefault(pattern(name, source))
    print("/* cmake/hot_layout.ld: what a visit's wake-ups touch, placed together, the most used")
    print("   first. Written by tools/hot-layout.sh from a traced visit of %d wake-ups; regenerate" % wakes)
    print("   it after changing what a key or a spin runs through. */")
    for kind, output, where in BLOCKS:
        print("SECTIONS\n{\n  %s :\n  {" % output)
        for line in ranked[kind]:
            print("    " + line)
        print("  }\n}\nINSERT %s;" % where)
    print("%d wake-ups; sections placed: %s" % (wakes, ", ".join("%s %d" % (k, len(ranked[k])) for k, _, _ in BLOCKS)),
          file=sys.stderr)


if __name__ == "__main__":
    main()
