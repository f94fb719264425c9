#!/usr/bin/python3
"""Psi4 Molden files for the orthonormality check of the Molden readers (tests/import/test_psi4_molden.cpp).

Runs Debian's Psi4 (1.3.2) on three small molecules, with pure and with cartesian functions, and
writes for each run its Molden file (psi4.molden) into tests/data/import/psi4/ and one block of
reference numbers into tests/data/import/psi4/psi4_molden_refs.txt:

  [file]              the Molden file's name
  energy E            the SCF energy (hartree)
  nbf N               number of basis functions
  orthonormality D    the largest |C^T S C - 1| with Psi4's own overlap matrix (wfn.S())
  mulliken q1 q2 ...  Psi4's Mulliken charges (oeprop MULLIKEN_CHARGES)

Psi4 1.3.2 writes the coefficients of cartesian d, f and g functions for the norm of x^L shared by
the whole shell (its own functions), not for each component normalised on its own: the
"orthonormality" line confirms its orbitals are orthonormal in those functions.

Run once:  PYTHONPATH=/usr/lib/x86_64-linux-gnu /usr/bin/python3 tools/gen_psi4_molden.py tests/data/import/psi4
"""
import os
import sys

import numpy as np
import psi4

MOLECULES = {
    # water, cc-pVDZ: s, p, d
    "water_ccpvdz": ("""
0 1
O 0.000000 0.000000 0.117300
H 0.000000 0.757200 -0.469200
H 0.000000 -0.757200 -0.469200
symmetry c1
no_reorient
no_com
""", "cc-pvdz"),
    # ammonia, cc-pVTZ: up to f
    "nh3_ccpvtz": ("""
0 1
N 0.000000 0.000000 0.116489
H 0.000000 0.939731 -0.271808
H 0.813831 -0.469865 -0.271808
H -0.813831 -0.469865 -0.271808
symmetry c1
no_reorient
no_com
""", "cc-pvtz"),
    # hydrogen fluoride, cc-pVQZ: up to g
    "hf_ccpvqz": ("""
0 1
F 0.000000 0.000000 0.000000
H 0.000000 0.000000 0.917000
symmetry c1
no_reorient
no_com
""", "cc-pvqz"),
}


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    psi4.set_memory("2 GB")
    psi4.set_num_threads(2)
    psi4.core.set_output_file(os.path.join("/tmp", "psi4_molden_refs.out"), False)
    refs = ["# made by tools/gen_psi4_molden.py with Psi4 " + psi4.__version__]
    for name, (geometry, basis) in MOLECULES.items():
        for pure in (True, False):
            psi4.core.clean()
            mol = psi4.geometry(geometry)
            psi4.set_options({"basis": basis, "scf_type": "pk", "puream": pure, "e_convergence": 1e-10,
                              "d_convergence": 1e-10})
            e, wfn = psi4.energy("scf", return_wfn=True, molecule=mol)
            fname = "%s_%s.molden" % (name, "pure" if pure else "cart")
            psi4.molden(wfn, os.path.join(out, fname))
            S = np.asarray(wfn.S())
            C = np.asarray(wfn.Ca())
            dev = np.abs(C.T @ S @ C - np.eye(C.shape[1])).max()
            psi4.oeprop(wfn, "MULLIKEN_CHARGES")
            q = np.asarray(wfn.atomic_point_charges())
            refs.append("[%s]" % fname)
            refs.append("energy %.10f" % e)
            refs.append("nbf %d" % wfn.basisset().nbf())
            refs.append("orthonormality %.3e" % dev)
            refs.append("mulliken " + " ".join("%.8f" % x for x in q))
    with open(os.path.join(out, "psi4_molden_refs.txt"), "w") as f:
        f.write("\n".join(refs) + "\n")


if __name__ == "__main__":
    main()
