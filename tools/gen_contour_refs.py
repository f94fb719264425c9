#!/usr/bin/python3
"""Reference isolines of a 60 x 50 lattice, computed by two independent programs.

Writes
  tests/data/app/contour_lattice.txt  the lattice values (full precision)
  tests/data/app/contour_refs.txt     per level: lines, closed/open counts, total length,
                                      the length of every line and the sorted edge crossings

The lattice has lobes of both signs, one of them cut by the bottom border and one by a corner,
so that both closed and open lines exist, and a gentle tilt so that the zero line is well
defined.  The levels are chosen where no cell is ambiguous (no saddle cell), and no lattice value
equals a level: any correct marching-squares program with linear interpolation on the cell edges
then gives the same lines, whatever its saddle rule, its "above" convention (>= or >), its
orientation or the node where it starts a closed line.

The isolines come from contourpy (the algorithm behind matplotlib's contour) and are checked
against scikit-image's measure.find_contours; the script stops if the two disagree.

Coordinates are lattice units: node (i, j) is the point x = i, y = j, with i = 0 .. 59 along x
and j = 0 .. 49 along y.  Lengths are in the same units.

Run: /usr/bin/python3 tools/gen_contour_refs.py   (from the repository root)
Needs: python3-numpy, python3-skimage (0.19), python3-contourpy (1.0).
"""

import math
import os
import sys

import numpy as np
import contourpy
from contourpy import LineType
from skimage import measure

NX, NY = 60, 50
LEVELS = [-0.55, -0.3, -0.08, 0.0, 0.12, 0.35, 0.7]
SNAP = 1e-9      # a coordinate this close to an integer lies on a lattice line
AGREE = 1e-11    # skimage and contourpy must agree this closely

HERE = os.path.dirname(os.path.abspath(__file__))
DATA = os.path.join(HERE, "..", "tests", "data", "app")


def field(x, y):
    def lobe(a, cx, cy, s):
        return a * math.exp(-((x - cx) ** 2 + (y - cy) ** 2) / (2 * s * s))
    return (lobe(1.0, 17.0, 21.0, 6.0)       # positive, inside
            - lobe(0.9, 41.5, 30.0, 7.0)     # negative, inside
            + lobe(0.8, 30.0, -4.0, 8.0)     # positive, cut by the bottom border
            - lobe(0.6, 61.0, 47.0, 6.0)     # negative, cut by the top right corner
            + lobe(0.55, 7.0, 41.0, 3.0)     # a small positive one beside the first
            + 0.004 * (x - 29.5) + 0.002 * (y - 24.5))


def lattice():
    # z[j, i] is node (i, j): rows run along y, columns along x (the layout both libraries read).
    z = np.empty((NY, NX))
    for i in range(NX):
        for j in range(NY):
            z[j, i] = field(float(i), float(j))
    return z


def check_level(z, level):
    """Stops unless every cell is unambiguous at `level` and no node equals it."""
    if np.any(z == level):
        sys.exit("a lattice value equals level %r" % level)
    above = z > level
    a00, a10 = above[:-1, :-1], above[:-1, 1:]
    a01, a11 = above[1:, :-1], above[1:, 1:]
    saddle = (a00 == a11) & (a10 == a01) & (a00 != a10)
    if saddle.any():
        j, i = np.argwhere(saddle)[0]
        sys.exit("level %r: ambiguous cell at i=%d j=%d" % (level, i, j))
    margin = np.min(np.abs(z - level))
    if margin < 1e-6:
        sys.exit("level %r: a node lies within %g of it" % (level, margin))


def snap(v):
    r = round(v)
    return float(r) if abs(v - r) < SNAP else float(v)


def describe(lines_xy):
    """Lines as (x, y) arrays, closed ones repeating their first point -> summary."""
    out = []
    for p in lines_xy:
        p = np.asarray(p, dtype=float)
        closed = len(p) > 2 and p[0][0] == p[-1][0] and p[0][1] == p[-1][1]
        pts = p[:-1] if closed else p
        seg = np.diff(p, axis=0)
        length = float(np.sum(np.hypot(seg[:, 0], seg[:, 1])))
        out.append((closed, len(pts), length, [(snap(x), snap(y)) for x, y in pts]))
    return out


def summary(lines):
    crossings = sorted(pt for l in lines for pt in l[3])
    per_line = sorted((l[0], l[1], l[2]) for l in lines)
    return {
        "lines": len(lines),
        "closed": sum(1 for l in lines if l[0]),
        "open": sum(1 for l in lines if not l[0]),
        "length": sum(l[2] for l in lines),
        "per_line": per_line,
        "crossings": crossings,
    }


def contourpy_lines(z, level):
    gen = contourpy.contour_generator(z=z, name="serial", line_type=LineType.Separate,
                                      corner_mask=False, quad_as_tri=False)
    return [np.asarray(l) for l in gen.lines(level)]  # already (x, y)


def skimage_lines(z, level):
    # find_contours gives (row, col) = (y, x); swap to (x, y).  The saddle and orientation
    # options do not matter here: there are no saddle cells and only the set of lines is used.
    return [c[:, ::-1] for c in measure.find_contours(z, level, fully_connected="low",
                                                      positive_orientation="low")]


def agree(a, b, level):
    for key in ("lines", "closed", "open"):
        if a[key] != b[key]:
            sys.exit("level %r: %s differ: contourpy %r, skimage %r" % (level, key, a[key], b[key]))
    if abs(a["length"] - b["length"]) > AGREE * max(1.0, a["length"]):
        sys.exit("level %r: lengths differ: %r %r" % (level, a["length"], b["length"]))
    for (ca, na, la), (cb, nb, lb) in zip(a["per_line"], b["per_line"]):
        if ca != cb or na != nb or abs(la - lb) > AGREE * max(1.0, la):
            sys.exit("level %r: line summaries differ" % level)
    if len(a["crossings"]) != len(b["crossings"]):
        sys.exit("level %r: crossing counts differ" % level)
    for p, q in zip(a["crossings"], b["crossings"]):
        if abs(p[0] - q[0]) > AGREE or abs(p[1] - q[1]) > AGREE:
            sys.exit("level %r: crossings differ: %r %r" % (level, p, q))


def check_crossings(s, level):
    pts = s["crossings"]
    for x, y in pts:
        # Every crossing lies on a lattice edge: one coordinate is a whole number.
        if not (x == int(x) or y == int(y)):
            sys.exit("level %r: crossing %r off the lattice lines" % (level, (x, y)))
    if len(set(pts)) != len(pts):
        sys.exit("level %r: repeated crossing" % level)
    # The sorted order must not hinge on the last digits: neighbours differ clearly in x or
    # share it exactly.
    for p, q in zip(pts, pts[1:]):
        if p[0] != q[0] and q[0] - p[0] < 1e-6:
            sys.exit("level %r: crossings too close in x for a stable order" % level)
        if p[0] == q[0] and q[1] - p[1] < 1e-6:
            sys.exit("level %r: crossings too close in y for a stable order" % level)


def main():
    z = lattice()
    os.makedirs(DATA, exist_ok=True)
    with open(os.path.join(DATA, "contour_lattice.txt"), "w") as f:
        f.write("# Lattice of tools/gen_contour_refs.py: node (i, j) at x = i, y = j.\n")
        f.write("# One line per i = 0 .. %d holding the values at j = 0 .. %d.\n" % (NX - 1, NY - 1))
        f.write("lattice %d %d\n" % (NX, NY))
        for i in range(NX):
            f.write(" ".join(repr(float(z[j, i])) for j in range(NY)) + "\n")

    # The values written are the values used: read them back.
    check = np.empty_like(z)
    with open(os.path.join(DATA, "contour_lattice.txt")) as f:
        rows = [l.split() for l in f if l.strip() and not l.startswith("#")][1:]
    for i, row in enumerate(rows):
        for j, t in enumerate(row):
            check[j, i] = float(t)
    assert np.array_equal(check, z)

    out = []
    out.append("# Isolines of contour_lattice.txt by contourpy %s (serial, separate lines), checked"
               % contourpy.__version__)
    out.append("# against scikit-image %s find_contours (agreement %g)." % (
        __import__("skimage").__version__, AGREE))
    out.append("# Lattice units: node (i, j) at x = i, y = j; lengths in the same units.")
    out.append("# level <value>")
    out.append("# lines <n> closed <n> open <n>")
    out.append("# length <total length; a closed line includes its closing segment>")
    out.append("# line <closed|open> <points> <length>     (sorted by closed, points, length)")
    out.append("# crossings <n>, then one 'x y' per line, sorted by x then y; a coordinate on a")
    out.append("# lattice line is written as a whole number")
    out.append("# end")
    for level in LEVELS:
        check_level(z, level)
        a = summary(describe(contourpy_lines(z, level)))
        b = summary(describe(skimage_lines(z, level)))
        agree(a, b, level)
        check_crossings(a, level)
        out.append("level %r" % level)
        out.append("lines %d closed %d open %d" % (a["lines"], a["closed"], a["open"]))
        out.append("length %r" % a["length"])
        for closed, n, length in a["per_line"]:
            out.append("line %s %d %r" % ("closed" if closed else "open", n, length))
        out.append("crossings %d" % len(a["crossings"]))
        for x, y in a["crossings"]:
            out.append("%r %r" % (x, y))
        out.append("end")
        print("level %6r: %d lines (%d closed, %d open), length %.6f, %d crossings"
              % (level, a["lines"], a["closed"], a["open"], a["length"], len(a["crossings"])))
    with open(os.path.join(DATA, "contour_refs.txt"), "w") as f:
        f.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main()
