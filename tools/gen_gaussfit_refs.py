#!/usr/bin/env python3
"""Reference for the Gaussian fitting tests: the STO-3G expansion of a 1s Slater function.

Psi4's basis library (psi4-data, /usr/share/psi4/basis/sto-3g.gbs) holds hydrogen's STO-3G
shell for the Slater exponent 1.24.  Dividing its exponents by 1.24^2 gives the least-squares
three-Gaussian expansion of exp(-r) (Hehre, Stewart and Pople, 1969).  The script writes those
exponents and coefficients (of normalised primitives) and the overlap of the normalised
expansion with the normalised Slater function, the last by composite Simpson quadrature.

Run once:  python3 tools/gen_gaussfit_refs.py > tests/data/basis/sto3g_slater_ref.txt
"""
import math
import sys

GBS = "/usr/share/psi4/basis/sto-3g.gbs"
ZETA_H = 1.24


def hydrogen_shell(path):
    lines = open(path).read().splitlines()
    for i, l in enumerate(lines):
        if l.split()[:2] == ["H", "0"]:
            head = lines[i + 1].split()
            n = int(head[1])
            prims = [tuple(float(x.replace("D", "E")) for x in lines[i + 2 + k].split()) for k in range(n)]
            return prims
    raise SystemExit("no hydrogen entry in " + path)


def main():
    prims = [(a / ZETA_H ** 2, c) for a, c in hydrogen_shell(GBS)]
    norm = [(2 * a / math.pi) ** 0.75 for a, _ in prims]

    def g(r):
        return sum(c * n * math.exp(-a * r * r) for (a, c), n in zip(prims, norm))

    def slater(r):
        return math.exp(-r) / math.sqrt(math.pi)

    # 4 pi r^2 weight; Simpson on [0, 40] with 400000 intervals.
    n, R = 400000, 40.0
    h = R / n
    sgs = sgg = 0.0
    for j in range(n + 1):
        r = j * h
        w = 1 if j in (0, n) else (4 if j % 2 else 2)
        w *= 4 * math.pi * r * r
        gv = g(r)
        sgs += w * gv * slater(r)
        sgg += w * gv * gv
    sgs *= h / 3
    sgg *= h / 3
    out = sys.stdout
    out.write("# STO-3G expansion of exp(-r) from Psi4's sto-3g.gbs (hydrogen, exponents / 1.24^2)\n")
    out.write("# exponent coefficient (normalised primitives), then the overlap with the Slater 1s\n")
    for a, c in prims:
        out.write("%.12e %.12e\n" % (a, c))
    out.write("overlap %.12f\n" % (sgs / math.sqrt(sgg)))


if __name__ == "__main__":
    main()
