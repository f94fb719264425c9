#!/usr/bin/python3
"""Writes tests/data/density3d/densjob_two_terms.hex: the stored form of a density job, built
here byte by byte from the documented layout (not by the program), so that the program's writer
and reader are checked against an independent encoding.

The job "rho and orbital 5" of a document whose calculations are [restricted "water",
unrestricted alpha, its beta]:
  term 1: kind 0 (total density) of calculation 0, factor 1.0, SquareOrbs 1, no orbitals;
  term 2: kind 2 of calculation 1 (the alpha unit), factor 1.0, SquareOrbs 1, alpha orbital 5
          (spin code 1, index 4) and beta orbital 5 (spin code 2, index 4).
Layout (little endian): blob = Double version, Double minimum version, payload; a nested blob is
Int64 length + blob; a text is Int32 byte count + Windows-1252 bytes.
"""
import os
import struct


def blob(version, minimum, payload):
    return struct.pack("<dd", version, minimum) + payload


def nested(b):
    return struct.pack("<q", len(b)) + b


def text(s):
    b = s.encode("cp1252")
    return struct.pack("<i", len(b)) + b


def term(kind, factor, square, saving_num, orbitals):
    p = struct.pack("<idBi", kind, factor, 1 if square else 0, saving_num)
    p += struct.pack("<i", len(orbitals))
    for spin, index in orbitals:
        p += struct.pack("<ii", spin, index)
    return blob(1.5, 1.5, p)


def main():
    terms = [term(0, 1.0, True, 0, []), term(2, 1.0, True, 1, [(1, 4), (2, 4)])]
    objs = blob(1.4, 1.4, struct.pack("<i", len(terms)) + b"".join(nested(t) for t in terms))
    job = blob(1.4, 1.4, text("rho and orbital 5") + nested(objs))
    here = os.path.dirname(os.path.abspath(__file__))
    out = os.path.join(here, "..", "tests", "data", "density3d", "densjob_two_terms.hex")
    with open(out, "w") as f:
        f.write(job.hex().upper() + "\n")
    print(out, len(job), "bytes")


if __name__ == "__main__":
    main()
