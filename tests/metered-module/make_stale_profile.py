#!/usr/bin/env python3
"""make_stale_profile.py PROFILE OUTPUT

Writes a stale, wrong version of PROFILE for the module build whose figures must not depend on
its profile: each function's runs move to the next of its listed blocks (and edges), so that the
counters go where the runs are not; the first function of every unit has a fingerprint it no
longer matches; and each unit names a function that it does not define.
"""
import sys


def rotated(records):
    """The records with each one's runs taken from the next (the last from the first)."""
    if len(records) < 2:
        return records
    runs = [r[-1] for r in records]
    runs = runs[1:] + runs[:1]
    return [r[:-1] + [run] for r, run in zip(records, runs)]


def main():
    source, output = sys.argv[1:]
    lines = []
    pending = []  # the current function's block and edge records

    def flush():
        lines.extend(" ".join(r) for r in rotated(pending))
        pending.clear()

    first_of_unit = False
    for line in open(source):
        words = line.split()
        if not words or words[0].startswith("#"):
            continue
        if words[0] in ("block", "edge"):
            pending.append(words)
            continue
        flush()
        if words[0] == "unit":
            lines.append(line.strip())
            lines.append("function _ZN3kel8velunder6Solver11former_stepEv 0123456789abcdef")
            lines.append("block 0 1000000")
            first_of_unit = True
        elif words[0] == "function" and first_of_unit:
            fingerprint = int(words[2], 16) ^ 1
            lines.append(f"function {words[1]} {fingerprint:016x}")
            first_of_unit = False
        else:
            lines.append(line.strip())
    flush()
    with open(output, "w") as out:
        out.write("# Written by tests/metered-module/make_stale_profile.py: stale on purpose.\n")
        out.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
