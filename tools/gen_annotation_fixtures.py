#!/usr/bin/env python3
"""Stored forms of the annotation lists, written field by field from the layout tables with
struct (not by the program's own writer), for the document tests.

Every file is a list blob: double version 1.4, double minimum 1.4, Int32 count, then per item an
Int64 length and the item's blob (double version, double minimum, payload).

Writes tests/data/document/*.bin.  Run:  python3 tools/gen_annotation_fixtures.py
"""
import os
import struct

HERE = os.path.dirname(__file__)
OUT = os.path.join(HERE, "..", "tests", "data", "document")
TGA = os.path.join(OUT, "tga", "type10_rgb24_120x80.tga")


def d(v):
    return struct.pack("<d", v)


def i32(v):
    return struct.pack("<i", v)


def i64(v):
    return struct.pack("<q", v)


def byte(v):
    return struct.pack("<B", v)


def block(data):
    return i64(len(data)) + data


def blob(version, minimum, payload):
    return d(version) + d(minimum) + payload


def list_blob(items):
    return blob(1.4, 1.4, i32(len(items)) + b"".join(block(x) for x in items))


RTF = b"{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}\\f0\\fs20 HOMO \\b 2a\\b0\\par}"


def mo_mark(left, center_y, visible, alignment, angle, rtf, calc, percent):
    return blob(1.4, 1.4, d(left) + d(center_y) + byte(visible) + byte(alignment) + d(angle) + i64(len(rtf)) + rtf
                + i32(calc) + d(percent))


def spectr_mark(middle_x, center_y, visible, alignment, angle, rtf, percent):
    return blob(1.2, 1.2, d(middle_x) + d(center_y) + byte(visible) + byte(alignment) + d(angle) + i64(len(rtf)) + rtf
                + d(percent))


def connector(k1, k2, n1, n2, pen, colour, style, a1, a2):
    return blob(1.4, 1.4, i32(k1) + i32(k2) + i32(n1) + i32(n2) + d(pen) + i32(colour) + i32(style) + i32(a1) + i32(a2))


def electron(kind, bar):
    return blob(1.4, 1.4, i32(kind) + i32(bar))


def image(version, minimum, left, center_y, visible, angle, tga, sx, sy, calc, percent):
    return blob(version, minimum, d(left) + d(center_y) + byte(visible) + d(angle) + i64(len(tga)) + tga + d(sx) + d(sy)
                + i32(calc) + d(percent))


def write(name, data):
    with open(os.path.join(OUT, name), "wb") as f:
        f.write(data)
    print(name, len(data), "bytes")


def main():
    os.makedirs(OUT, exist_ok=True)
    with open(TGA, "rb") as f:
        tga = f.read()
    write("momarks_1_4.bin", list_blob([
        mo_mark(400.0, -10.0, 1, 2, 0.5, RTF, 1, 0.25),
        mo_mark(150.0, -12.5, 0, 0, 0.0, b"", -1, 0.0),
    ]))
    write("spectrmarks_1_2.bin", list_blob([spectr_mark(3.0, 0.5, 1, 1, -0.25, RTF, 0.0)]))
    # The connector of the layout table: a level bar (running number 5) to the first mark, pen
    # 1.0, red, dash style 1, no arrow at the start, arrow style 1 at the end.
    write("moconnectors_1_4.bin", list_blob([connector(2, 0, 5, 0, 1.0, 0x000000FF, 1, 0, 1)]))
    # Kinds an editor never makes: an electron end (1), a connector end (3), an unknown code (7).
    write("moconnectors_bad_kinds.bin", list_blob([
        connector(2, 1, 5, 0, 1.0, 0, 0, 0, 0),
        connector(3, 2, 0, 1, 1.0, 0, 0, 0, 0),
        connector(7, 2, 0, 1, 1.0, 0, 0, 0, 0),
        connector(2, 2, 1, 2, 2.5, 0x00123456, 2, 3, 4),
    ]))
    write("moelectrs_1_4.bin", list_blob([electron(2, 3), electron(1, 0)]))
    # The second electron names a level bar that does not exist.
    write("moelectrs_missing_bar.bin", list_blob([electron(2, 3), electron(0, 999), electron(1, 0)]))
    write("moimages_1_16.bin", list_blob([image(1.16, 1.1, 180.0, -12.0, 1, 0.0, tga, 2.5, 0.5, -1, 0.0)]))
    write("moimages_1_1.bin", list_blob([image(1.1, 1.1, 180.0, -12.0, 1, 0.75, tga, 0.0, 0.0, 0, 0.5)]))
    # Minimum compatible versions beyond what the reader accepts (1.2: skipped, the picture stays
    # empty) and within its tolerance of 0.0001 (1.10005: read).
    write("moimages_min_1_2.bin", list_blob([image(1.2, 1.2, 180.0, -12.0, 1, 0.0, tga, 1.0, 1.0, -1, 0.0)]))
    write("moimages_min_1_10005.bin", list_blob([image(1.16, 1.10005, 180.0, -12.0, 1, 0.0, tga, 1.0, 1.0, -1, 0.0)]))


if __name__ == "__main__":
    main()
