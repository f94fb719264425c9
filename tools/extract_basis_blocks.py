#!/usr/bin/env python3
"""Copies element blocks of a Psi4 basis-library file (.gbs) into a plain "****" library file.

    tools/extract_basis_blocks.py /usr/share/psi4/basis/cc-pvdz.gbs out.gbs H C O

The output holds only the element blocks (no "spherical"/"cartesian" header, no comments),
one after another, each closed by "****".
"""
import sys


def blocks(path):
    lines = [ln.rstrip("\n").rstrip("\r") for ln in open(path)]
    i = 0
    while i < len(lines) and lines[i].strip() != "****":
        i += 1
    i += 1
    while i < len(lines):
        if not lines[i].strip() or lines[i].lstrip().startswith("!"):
            i += 1
            continue
        start = i
        while i < len(lines) and lines[i].strip() != "****":
            i += 1
        yield lines[start].split()[0], lines[start:i + 1]
        i += 1


def main():
    src, dst, elements = sys.argv[1], sys.argv[2], [e.lower() for e in sys.argv[3:]]
    found = {name.lower(): body for name, body in blocks(src)}
    with open(dst, "w") as f:
        for e in elements:
            f.write("\n".join(ln.rstrip() for ln in found[e]) + "\n")


if __name__ == "__main__":
    main()
