#!/usr/bin/python3
"""Reference envelopes of a real spectrum, computed with NumPy (Debian's python3-numpy).

Reads the printed "Excited State" lines of a Gaussian TD output (energy in eV and oscillator
strength f=), broadens the sticks with Gaussian and Lorentzian bands of full width at half
maximum G = 2 w (w = 0.33 eV, the half-width at half height) and writes the sums on 800 grid
points evenly spaced in each display unit:

    x(i) = lo + (hi - lo) * i / 800,  i = 0 .. 799,  converted to eV for the sum

    Gauss:   S(e) = sum f * exp(-(E - e)^2 / (2 s^2)),  s = G / (2 sqrt(2 ln 2))
    Lorentz: S(e) = sum f * (G/2)^2 / ((e - E)^2 + (G/2)^2)

The sums are NumPy broadcasts over the 800 x n table, independent of the program's loops.
One file per unit, lines "i x gauss lorentz" with 17 significant digits.

Usage: tools/gen_spectrum_refs.py [fixture] [output folder]
"""
import os
import re
import sys

import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
FIXTURE = os.path.join(HERE, "..", "..", "shared", "fixtures", "gaussian", "dvb_td.out")
OUT = os.path.join(HERE, "..", "tests", "data", "document")

NM_TIMES_EV = 1239.848738
CM_PER_EV = 8065.5447
EV_PER_HARTREE = 27.211386245988

W = 0.33
GRIDS = [  # (file tag, unit code, lo, hi)
    ("ev", 1, 4.0, 9.0),
    ("nm", 0, 150.0, 300.0),
    ("cm", 2, 30000.0, 70000.0),
    ("au", 3, 0.15, 0.35),
]


def to_ev(unit, x):
    if unit == 0:
        return NM_TIMES_EV / x
    if unit == 2:
        return x / CM_PER_EV
    if unit == 3:
        return x * EV_PER_HARTREE
    return x


def read_states(path):
    pat = re.compile(r"^\s*Excited State\s+\d+:.*?\s(-?\d+\.\d+)\s+eV.*?f=\s*(-?\d+\.\d+)")
    energies, strengths = [], []
    with open(path, encoding="latin-1") as f:
        for line in f:
            m = pat.match(line)
            if m:
                energies.append(float(m.group(1)))
                strengths.append(float(m.group(2)))
    return np.array(energies), np.array(strengths)


def main():
    fixture = sys.argv[1] if len(sys.argv) > 1 else FIXTURE
    out = sys.argv[2] if len(sys.argv) > 2 else OUT
    E, f = read_states(fixture)
    os.makedirs(out, exist_ok=True)
    gamma = 2 * W
    sigma = gamma / (2 * np.sqrt(2 * np.log(2)))
    for tag, unit, lo, hi in GRIDS:
        i = np.arange(800)
        x = lo + (hi - lo) * i / 800.0
        e = to_ev(unit, x)
        d = E[None, :] - e[:, None]
        gauss = (f[None, :] * np.exp(-d * d / (2 * sigma * sigma))).sum(axis=1)
        lorentz = (f[None, :] * (gamma / 2) ** 2 / (d * d + (gamma / 2) ** 2)).sum(axis=1)
        path = os.path.join(out, "spectrum_dvb_td_%s.txt" % tag)
        with open(path, "w") as fo:
            fo.write("# dvb_td.out, %d states, w %.2f eV, unit %d, [%r, %r); i x gauss lorentz\n"
                     % (len(E), W, unit, lo, hi))
            for k in range(800):
                fo.write("%d %.17g %.17g %.17g\n" % (k, x[k], gauss[k], lorentz[k]))
        print(path)


if __name__ == "__main__":
    main()
