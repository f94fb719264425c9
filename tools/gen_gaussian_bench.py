#!/usr/bin/python3
"""Writes a large Gaussian output for the load benchmark (bench/gaussian_load.cpp).

    python3 tools/gen_gaussian_bench.py [atoms] > /tmp/zt_gaussian_bench.out
    ZT_GAUSSIAN_BENCH_FILE=/tmp/zt_gaussian_bench.out build/bench/bench_gaussian_load

The file follows the layout of a "#P B3LYP/3-21G GFINPUT POP=FULL" single point of Gaussian 16
(as in the fixture dvb_sp.out): orientation tables, the basis in general-input form, the
basis-size and electron lines, "SCF Done", the eigenvalue lists and the full "Molecular Orbital
Coefficients" block.  The molecule is a zig-zag chain of carbon atoms with a 3-21G basis (9
functions per atom): 200 atoms give 1800 basis functions and a file of about 50 MB.  The numbers
are pseudo-random (seeded), not a real wave function; the file is for timing only and is not
committed.
"""

import random
import sys

S321 = [
    ("S", [(172.2560000, 0.0617669), (25.9109000, 0.3587940), (5.5333500, 0.7007130)]),
    ("SP", [(3.6649800, -0.3958970, 0.2364600), (0.7705450, 1.2158400, 0.8606190)]),
    ("SP", [(0.1958570, 1.0000000, 1.0000000)]),
]
LABELS = ["1S", "2S", "2PX", "2PY", "2PZ", "3S", "3PX", "3PY", "3PZ"]


def fortran(x):
    """A number as Gaussian prints basis data: 0.1234567890D+02."""
    if x == 0:
        return " 0.0000000000D+00"
    mant, exp = ("%.9E" % x).split("E")
    m = float(mant) / 10.0
    e = int(exp) + 1
    return "%13.10fD%+03d" % (m, e)


def main():
    natoms = int(sys.argv[1]) if len(sys.argv) > 1 else 200
    rnd = random.Random(20240501)
    nbf = 9 * natoms
    nelec = 6 * natoms
    nocc = nelec // 2
    out = sys.stdout
    w = out.write
    w(" Entering Gaussian System, Link 0=g16\n")
    w(" Copyright (c) 1988-2017, Gaussian, Inc.  All Rights Reserved.\n")
    w(" #P B3LYP/3-21G GFINPUT POP=FULL\n")
    coords = [(0.0, 1.4 * i * 0.8660254, 0.7 * (i % 2)) for i in range(natoms)]
    for title in ("Input orientation:", "Standard orientation:"):
        w("                         %s                         \n" % title)
        w(" ---------------------------------------------------------------------\n")
        w(" Center     Atomic      Atomic             Coordinates (Angstroms)\n")
        w(" Number     Number       Type             X           Y           Z\n")
        w(" ---------------------------------------------------------------------\n")
        for i, (x, y, z) in enumerate(coords):
            w(" %6d %10d %11d %15.6f %11.6f %11.6f\n" % (i + 1, 6, 0, x, y, z))
        w(" ---------------------------------------------------------------------\n")
    w(" Standard basis: 3-21G (6D, 7F)\n")
    w(" AO basis set in the form of general basis input (Overlap normalization):\n")
    for i in range(natoms):
        w(" %6d 0\n" % (i + 1))
        for letters, prims in S321:
            w(" %-3s %d 1.00       0.000000000000\n" % (letters, len(prims)))
            for p in prims:
                w("     " + " ".join(fortran(v) for v in p) + "\n")
        w(" ****\n")
    w(" \n")
    w(" %5d basis functions, %5d primitive gaussians, %5d cartesian basis functions\n" % (nbf, 15 * natoms, nbf))
    w(" %5d alpha electrons     %5d beta electrons\n" % (nocc, nocc))
    w(" NBasis=  %4d RedAO= T EigKep=  1.00D-01  NBF=  %4d\n" % (nbf, nbf))
    w(" NBsUse=  %4d 1.00D-06 EigRej= -1.00D+00 NBFU=  %4d\n" % (nbf, nbf))
    w(" SCF Done:  E(RB3LYP) =  %.9f     A.U. after   12 cycles\n" % (-37.5 * natoms))
    energies = sorted(rnd.uniform(-11.0, 3.0) for _ in range(nbf))
    w("  Population analysis using the SCF density.\n")
    for start in range(0, nbf, 5):
        chunk = energies[start:start + 5]
        kind = "occ." if start < nocc else "virt."
        w(" Alpha %5s eigenvalues -- %s\n" % (kind, "".join("%10.5f" % e for e in chunk)))
    w("     Molecular Orbital Coefficients:\n")
    for start in range(0, nbf, 5):
        cols = range(start, min(start + 5, nbf))
        w("                        " + "".join("%10d" % (c + 1) for c in cols) + "\n")
        w(" " * 21 + "".join("%10s" % ("(A)--" + ("O" if c < nocc else "V")) for c in cols) + "\n")
        w("     Eigenvalues --  " + "".join("%10.5f" % energies[c] for c in cols) + "\n")
        rows = []
        for ao in range(nbf):
            atom, k = divmod(ao, 9)
            if k == 0:
                head = "%4d %-3d C  %-4s " % (ao + 1, atom + 1, LABELS[k])
            else:
                head = "%4d        %-4s " % (ao + 1, LABELS[k])
            head = head.ljust(21)[:21]
            rows.append(head + "".join("%10.5f" % rnd.uniform(-1.0, 1.0) for _ in cols) + "\n")
        w("".join(rows))
    w("     Density Matrix:\n")
    w(" Normal termination of Gaussian 16\n")


if __name__ == "__main__":
    main()
