#!/usr/bin/python3
"""Times Psi4's cubeprop on the grid of bench/bench_basis_values.cpp, for comparison.

Naphthalene, cc-pVDZ (pure, 180 functions), an 80 x 80 x 80 grid with spacing 0.26 bohr
(corners at about +-10.27 bohr), one orbital (the HOMO), one thread.  Needs Debian's psi4;
run with the system interpreter in a scratch folder:  /usr/bin/python3 psi4_cubeprop_bench.py
"""
import sys
import time

sys.path.insert(0, "/usr/lib/x86_64-linux-gnu")

import psi4  # noqa: E402

GEOM = """
units angstrom
symmetry c1
no_reorient
no_com
C  0.0     0.714   0.0
C  0.0    -0.714   0.0
C  1.243   1.404   0.0
C -1.243   1.404   0.0
C  1.243  -1.404   0.0
C -1.243  -1.404   0.0
C  2.432   0.7075  0.0
C -2.432   0.7075  0.0
C  2.432  -0.7075  0.0
C -2.432  -0.7075  0.0
H  1.241   2.490   0.0
H -1.241   2.490   0.0
H  1.241  -2.490   0.0
H -1.241  -2.490   0.0
H  3.377   1.245   0.0
H -3.377   1.245   0.0
H  3.377  -1.245   0.0
H -3.377  -1.245   0.0
"""

BOHR = 0.529177210818


def main():
    psi4.core.be_quiet()
    psi4.set_num_threads(1)
    mol = psi4.geometry(GEOM)
    psi4.set_options({"basis": "cc-pvdz", "puream": True, "scf_type": "pk", "e_convergence": 1e-8})
    e, wfn = psi4.energy("scf", return_wfn=True)
    print("SCF energy", e, "nbf", wfn.basisset().nbf())
    # extents of the molecule in bohr; the grid spans +-10.27 bohr on every axis
    xyz = mol.geometry().np
    over = [10.27 - max(abs(xyz[:, k])) for k in range(3)]
    homo = wfn.nalpha()
    psi4.set_options({"cubeprop_tasks": ["orbitals"], "cubeprop_orbitals": [homo],
                      "cubic_grid_spacing": [0.26, 0.26, 0.26], "cubic_grid_overage": over})
    times = []
    for _ in range(3):
        t0 = time.perf_counter()
        psi4.cubeprop(wfn)
        times.append(time.perf_counter() - t0)
    print("cubeprop one orbital, 1 thread: best %.3f s, all %s" % (min(times), ["%.3f" % t for t in times]))
    with open("Psi_a_%d_%d-A.cube" % (homo, homo)) as f:
        lines = [next(f) for _ in range(6)]
    print("".join(lines[2:6]))


if __name__ == "__main__":
    main()
