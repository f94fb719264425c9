#!/usr/bin/env python3
"""Writes the large synthetic DIRAC output that bench/dirac_load.cpp reads, with its basis.L.

The layout is that of the DIRAC outputs in ../shared/fixtures/dirac (point group line, the
"Cartesian Coordinates (bohr)" block, the basis table, the closed-shell line, and one
"* Electronic eigenvalue no." block per spinor with one coefficient line per large-component
function: number in columns 1-8, "L" in column 11, four F14.10 numbers after column 24).  The
molecule is a chain of 20 carbon atoms without symmetry, each with an uncontracted 10s5p2d basis
(37 cartesian functions, 740 in all); 600 spinors are printed, about 35 MB.  The coefficients are
pseudo-random (a fixed seed): the benchmark measures reading, not chemistry.  cclib (1.6 in
Debian) has no DIRAC parser, so there is no reference time to put beside it.

Usage: tools/gen_dirac_bench.py [output-folder]   (default /tmp/zt_bench/dirac)
Then:  ZT_DIRAC_BENCH_DIR=<folder> build/bench/bench_dirac_load
"""
import os
import random
import sys

ATOMS = 20
SPINORS = 600
S_EXPS = [6665.0, 1000.0, 228.0, 64.71, 21.06, 7.495, 2.797, 0.5215, 0.1596, 0.0469]
P_EXPS = [9.439, 2.002, 0.5456, 0.1517, 0.04041]
D_EXPS = [0.55, 0.151]


def basis_file():
    lines = ["C     0", "S  %d   1.00" % len(S_EXPS)]
    lines += ["  %14.7f" % e for e in S_EXPS]
    lines += ["P  %d   1.00" % len(P_EXPS)]
    lines += ["  %14.7f" % e for e in P_EXPS]
    lines += ["D  %d   1.00" % len(D_EXPS)]
    lines += ["  %14.7f" % e for e in D_EXPS]
    lines += ["****", ""]
    return "\n".join(lines)


def functions():
    """The AO labels of one atom in DIRAC order (cartesian, x first)."""
    aos = ["s"] * len(S_EXPS)
    for _ in P_EXPS:
        aos += ["px", "py", "pz"]
    for _ in D_EXPS:
        aos += ["dxx", "dxy", "dxz", "dyy", "dyz", "dzz"]
    return aos


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else "/tmp/zt_bench/dirac"
    os.makedirs(folder, exist_ok=True)
    rng = random.Random(20240726)
    aos = functions()
    n_large = ATOMS * len(aos)
    out = []
    out.append(" **************************************************************************")
    out.append(" ************* Direct Iterative Relativistic All-electron Calculations *********")
    out.append(" **************************************************************************")
    out.append("")
    out.append("Point group: C1 ")
    out.append("")
    out.append("  Cartesian Coordinates (bohr)")
    out.append("  ----------------------------")
    out.append("")
    out.append("  Total number of coordinates: %2d" % (3 * ATOMS))
    out.append("")
    out.append("")
    for a in range(ATOMS):
        k = 3 * a + 1
        out.append("%4d   C        x %17.10f" % (k, 0.0))
        out.append("%4d            y %17.10f" % (k + 1, 0.3 * (a % 2)))
        out.append("%4d            z %17.10f" % (k + 2, 2.9 * a))
        out.append("")
    out.append("")
    out.append("")
    out.append("  label    atoms   charge   prim    cont     basis   ")
    out.append("  ----------------------------------------------------------------------")
    out.append("  C          %2d       6      37      37      L  - [10s5p2d|10s5p2d]" % ATOMS)
    out.append("  ----------------------------------------------------------------------")
    out.append("")
    out.append(" * Closed shell SCF calculation with   %3d electrons in   %3d orbitals." % (6 * ATOMS, 3 * ATOMS))
    out.append("")
    out.append("    ****************************** Vector print ******************************")
    out.append("")
    out.append("                                 Fermion ircop E1")
    out.append("                                 ----------------")
    out.append("")
    out.append("")
    energy = -11.5
    for k in range(1, SPINORS + 1):
        energy += 0.05 + 0.001 * k
        out.append("* Electronic eigenvalue no.%3d: %.13f" % (k, energy))
        out.append("====================================================")
        for f in range(n_large):
            ao = aos[f % len(aos)]
            v = [rng.uniform(-1, 1) * 0.3 for _ in range(4)]
            out.append("%8d  L A  C  %-6s%14.10f%14.10f%14.10f%14.10f" % (f + 1, ao, v[0], v[1], v[2], v[3]))
        out.append("")
    out.append("")
    out.append(" ********** DIRAC ended normally **********")
    out.append("")
    with open(os.path.join(folder, "dirac_bench.out"), "w") as f:
        f.write("\n".join(out))
    with open(os.path.join(folder, "basis.L"), "w") as f:
        f.write(basis_file())
    print("wrote", os.path.join(folder, "dirac_bench.out"), "with", SPINORS, "spinors over", n_large, "functions")


if __name__ == "__main__":
    main()
