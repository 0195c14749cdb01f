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
ahead of everything the visit does not touch.

The code comes in stretches by the wait its wake-ups return to: what both a
wait for input and a paced step's wait run often, then what only the one or
the other does, each stretch opened by a symbol. On waking, a wait asks for
its stretches' lines all at once (host/posix/wait.cpp), so that memory
fetches them side by side instead of one miss after another.

A name this list gives that the code no longer has matches nothing and costs
nothing; new code is placed as before, so a stale list only loses speed.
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


# The waits a wake-up returns to, by the function that called poll(): a wait
# for the caller's input (a key), and a paced step's wait in a spin.
WAITS = (("input", "_ZN4host9WaitUntil"), ("step", "_ZN4host12wake_sources13WaitWhileHeld"))


def wake_counts(sections, poll, trace):
    """How many of the visit's wake-ups (the stretches between two calls of poll()) touch each
    section: in all, and by the wait each returned to."""
    starts = [s[0] for s in sections]
    counts = collections.Counter()
    by_wait = {wait: collections.Counter() for wait, _ in WAITS}
    wakes = collections.Counter()
    touched = set()
    woke_in = None  # the wait the current stretch returned to
    caller = -1  # the section of the instruction before the current one

    def count_wake():
        counts.update(touched)
        if woke_in:
            by_wait[woke_in].update(touched)
            wakes[woke_in] += 1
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
            i = bisect.bisect_right(starts, address) - 1
            inside = i >= 0 and address < sections[i][0] + sections[i][1]
            if line[0] == "I" and address == poll:
                count_wake()
                touched = set()
                name = sections[caller][2] if caller >= 0 else ""
                woke_in = next((wait for wait, mangled in WAITS if mangled in name), None)
            if inside:
                touched.add(i)
            if line[0] == "I":
                caller = i if inside else -1
    count_wake()
    return counts, by_wait, wakes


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


# The code a wait's wake-ups run at least this often (as a share of them) is
# placed in that wait's stretch of the block, for the wait to warm.
OFTEN = 0.25

# Where each stretch of code begins, and the last ends: symbols
# host/posix/wait.cpp reads. Code both waits' wake-ups run comes first, then the
# input wait's, then the paced step's: each wait's code lies in one or two spans.
GROUPS = ("jp_wake_code_both", "jp_wake_code_input", "jp_wake_code_step", "jp_wake_code_end")


# Code in larger sections (the allocator, for one) runs a few of its lines:
# warming the whole would cost more than it saves.
WARM_AT_MOST = 8192


def group_of(section, i, by_wait, wakes):
    """0: code both waits' wake-ups run often; 1: only the input wait's; 2: only the step's; 3: the rest."""
    if section[1] > WARM_AT_MOST:
        return 3
    often = [wakes[w] > 0 and by_wait[w][i] >= OFTEN * wakes[w] for w, _ in WAITS]
    return 0 if all(often) else 1 if often[0] else 2 if often[1] else 3


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    sections, poll = read_map(sys.argv[1])
    if poll is None:
        sys.exit("no poll() in the map: is it jackpotr's?")
    counts, by_wait, waits = wake_counts(sections, poll, sys.argv[2])
    wakes = max(counts.values(), default=0)
    if wakes < 10:
        sys.exit("the trace has %d wake-ups: not a visit's" % wakes)
    ranked = collections.defaultdict(dict)  # kind -> pattern -> group, in order (a dict keeps it)
    group = {i: group_of(sections[i], i, by_wait, waits) if kind_of(sections[i][2]) == "text" else 0
             for i in counts}
    sizes = [0] * len(GROUPS)
    # Code by its wait's stretch, then the most used first; among equals code keeps its
    # files' order, data packs small ones together.
    for i in sorted(counts, key=lambda i: (group[i], -counts[i], sections[i][0] if kind_of(sections[i][2]) == "text"
                                           else sections[i][1], sections[i][0])):
        _, size, name, source = sections[i]
        kind, placed = kind_of(name), pattern(name, source)
        if kind and placed not in ranked[kind]:
            ranked[kind][placed] = group[i]
            sizes[group[i]] += size if kind == "text" else 0
    print("/* cmake/hot_layout.ld: what a visit's wake-ups touch, placed together, the most used")
    print("   first. Written by tools/hot-layout.sh from a traced visit of %d wake-ups; regenerate" % wakes)
    print("   it after changing what a key or a spin runs through. */")
    for kind, output, where in BLOCKS:
        print("SECTIONS\n{\n  %s :\n  {" % output)
        # In the code block each stretch opens with its symbol; data has one stretch.
        for stretch, symbol in enumerate(GROUPS if kind == "text" else [None]):
            if symbol:
                print("    %s = .;" % symbol)
            for line in (line for line, in_group in ranked[kind].items() if in_group == stretch):
                print("    " + line)
        print("  }\n}\nINSERT %s;" % where)
    print("%d wake-ups (%s); sections placed: %s; code for both waits %d bytes, the input wait %d, the step %d" %
          (wakes, ", ".join("%s %d" % (w, waits[w]) for w, _ in WAITS),
           ", ".join("%s %d" % (k, len(ranked[k])) for k, _, _ in BLOCKS), *sizes[:3]), file=sys.stderr)


if __name__ == "__main__":
    main()
