#!/usr/bin/env python3
"""Prints each test a ctest run skipped, with the reason it gave: GoogleTest's
message after "Skipped", or for a script that exits with its skip code the
last line it wrote. ctest itself prints only "Skipped", and a scratch build's
log goes with it.
Usage: tools/skipped-tests.py JUNIT_XML   (ctest --output-junit)"""
import sys
import xml.etree.ElementTree as ET


def reason(case):
    lines = (case.findtext("system-out") or "").splitlines()
    for i, line in enumerate(lines):
        if line.endswith(": Skipped"):
            words = []
            for more in lines[i + 1:]:
                if more.startswith("[  SKIPPED ]"):
                    break
                if more.strip():
                    words.append(more.strip())
            if words:
                return " ".join(words)
    said = [line.strip() for line in lines if line.strip() and not line.startswith("[")]
    if said:
        return said[-1]
    skipped = case.find("skipped")
    return skipped.get("message", "") if skipped is not None else ""


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: tools/skipped-tests.py JUNIT_XML")
    try:
        cases = ET.parse(sys.argv[1]).getroot().iter("testcase")
    except (OSError, ET.ParseError) as e:
        print(f"skipped tests: cannot read {sys.argv[1]}: {e}", file=sys.stderr)
        return
    skipped = [c for c in cases if c.find("skipped") is not None]
    for case in skipped:
        print(f"skipped: {case.get('name')}: {reason(case) or '(no reason given)'}", file=sys.stderr)
    if skipped:
        print(f"skipped tests: {len(skipped)}", file=sys.stderr)


main()
