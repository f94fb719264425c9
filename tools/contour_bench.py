#!/usr/bin/python3
"""Isolines of a 1000 x 1000 lattice by contourpy and scikit-image, beside BM_PlaneIsolines.

Builds the lattice and the levels of bench/gui/plane_map.cpp (BM_PlaneIsolines): two Gaussian
lobes of opposite signs on [-3, 3]^2,
    f(x, y) = exp(-((x - 1)^2 + y^2)) - 0.8 exp(-((x + 1)^2 + (y - 0.5)^2)),
n = 1000 nodes a side, step 6 / (n - 1), and 11 automatic levels evenly from the data minimum
to the maximum (both ends included, as the contour series makes them).  Times, best of 5 runs,
the extraction of all 11 levels joined into separate polylines:
  contourpy serial (LineType.Separate) and mpl2014 (LineType.SeparateCode, the only separate
  form it offers): the algorithms of matplotlib's contour
  skimage.measure.find_contours, one call per level
and prints milliseconds.  Compare with
  QT_QPA_PLATFORM=offscreen bench_plane_map --benchmark_filter=Isolines --benchmark_repetitions=5

Run: /usr/bin/python3 tools/contour_bench.py
"""

import os
import time

import numpy as np
import contourpy
from contourpy import LineType
from skimage import measure

N = 1000
NUM_LEVELS = 11
RUNS = 5


def lattice(n=N):
    step = 6.0 / (n - 1)
    c = -3 + np.arange(n) * step
    # z[j, i]: rows along y, columns along x
    x = c[np.newaxis, :]
    y = c[:, np.newaxis]
    z = np.exp(-((x - 1) * (x - 1) + y * y)) - 0.8 * np.exp(-((x + 1) * (x + 1) + (y - 0.5) * (y - 0.5)))
    return z


def levels(z, n=NUM_LEVELS):
    lo, hi = float(z.min()), float(z.max())
    return [lo if n == 1 else lo + (hi - lo) * k / (n - 1) for k in range(n)]


def best_ms(fn):
    best = float("inf")
    for _ in range(RUNS):
        t = time.perf_counter()
        out = fn()
        best = min(best, time.perf_counter() - t)
    return best * 1e3, out


def main():
    z = lattice()
    lv = levels(z)

    def cp(name, line_type):
        def run():
            gen = contourpy.contour_generator(z=z, name=name, line_type=line_type)
            out = [gen.lines(v) for v in lv]
            # SeparateCode gives (points, codes) lists: keep the points.
            return [l[0] if line_type == LineType.SeparateCode else l for l in out]
        return run

    def sk():
        return [measure.find_contours(z, v) for v in lv]

    print("lattice %d x %d, %d levels from %.6g to %.6g; best of %d runs" % (N, N, NUM_LEVELS, lv[0], lv[-1], RUNS))
    print("load: %s" % " ".join("%.2f" % x for x in os.getloadavg()))
    for label, fn in (("contourpy serial", cp("serial", LineType.Separate)),
                      ("contourpy mpl2014", cp("mpl2014", LineType.SeparateCode)),
                      ("skimage find_contours", sk)):
        ms, out = best_ms(fn)
        lines = sum(len(l) for l in out)
        points = sum(len(p) for l in out for p in l)
        print("%-22s %9.2f ms   %d lines, %d points" % (label, ms, lines, points))


if __name__ == "__main__":
    main()
