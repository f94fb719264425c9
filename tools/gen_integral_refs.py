#!/usr/bin/python3
"""Reference one-electron integral matrices from an independent program (Psi4).

Writes the overlap, dipole and angular-momentum matrices of water over the 6-31G* basis
(cartesian) and the cc-pVDZ basis (pure), in Psi4's function order, with a header that
describes every function, so that the tests can map Psi4's order onto the program's own.
Needs Debian's psi4 package; run with the system interpreter:

    /usr/bin/python3 tools/gen_integral_refs.py [outdir]

Conventions of the numbers written:
  - dipole: Psi4's ao_dipole includes the electron charge; it is negated here, so the files
    hold <i|x|j>, <i|y|j>, <i|z|j> about the origin (0, 0, 0);
  - angular momentum: Psi4's ao_angular_momentum holds the imaginary part of <i|L|j> with
    L = -i r x nabla, that is -<i|r x nabla|j>; it is negated here, so the files hold the real
    antisymmetric <i|r x nabla|j> about the origin (px with Lz py gives +1);
  - Psi4 normalises a cartesian shell only for its x^L component; the tests normalise both
    sides to a unit diagonal before they compare.

Output: <outdir>/water_<basis>_<pure|cart>.txt:
    atoms N, then "symbol x y z" (bohr)
    functions n, then "atom L p m" (pure) or "atom L c lx ly lz" (cartesian)
    then blocks "matrix NAME" followed by n lines of n numbers, for
    S, X, Y, Z, LX, LY, LZ.
"""
import os
import sys

sys.path.insert(0, "/usr/lib/x86_64-linux-gnu")

import numpy as np  # noqa: E402
import psi4  # noqa: E402

# The geometry of the values-at-points references (bohr).
ATOMS = [("O", 0.0, 0.0, 0.2), ("H", 0.0, 1.43, -0.9), ("H", 0.0, -1.43, -0.9)]
CASES = [("6-31g*", False), ("cc-pvdz", True)]


def components(am, pure):
    if pure:
        out = [0]
        for m in range(1, am + 1):
            out += [m, -m]
        return [("p", (m,)) for m in out]
    out = []
    for i in range(am + 1):
        lx = am - i
        for j in range(i + 1):
            out.append(("c", (lx, i - j, j)))
    return out


def main():
    outdir = sys.argv[1] if len(sys.argv) > 1 else "tests/data/integrals"
    os.makedirs(outdir, exist_ok=True)
    psi4.core.be_quiet()
    geom = "units bohr\nsymmetry c1\nno_reorient\nno_com\n" + "\n".join("%s %.10f %.10f %.10f" % a for a in ATOMS)
    mol = psi4.geometry(geom)
    for basis, pure in CASES:
        bs = psi4.core.BasisSet.build(mol, "ORBITAL", basis, puream=pure)
        assert bs.has_puream() == pure
        desc = []
        for s in range(bs.nshell()):
            sh = bs.shell(s)
            for kind, comp in components(sh.am, pure):
                desc.append((sh.ncenter, sh.am, kind, comp))
        assert len(desc) == bs.nbf()
        mints = psi4.core.MintsHelper(bs)
        mats = [("S", np.array(mints.ao_overlap()))]
        for name, m in zip(("X", "Y", "Z"), mints.ao_dipole()):
            mats.append((name, -np.array(m)))
        for name, m in zip(("LX", "LY", "LZ"), mints.ao_angular_momentum()):
            mats.append((name, -np.array(m)))
        fname = "water_%s_%s.txt" % (basis.replace("*", "s"), "pure" if pure else "cart")
        with open(os.path.join(outdir, fname), "w") as f:
            f.write("# Integrals over the basis functions of water, %s %s, from Psi4 %s (MintsHelper)\n"
                    % (basis, "pure" if pure else "cartesian", psi4.__version__))
            f.write("atoms %d\n" % len(ATOMS))
            for a in ATOMS:
                f.write("%s %.10f %.10f %.10f\n" % a)
            f.write("functions %d\n" % len(desc))
            for (c, am, kind, comp) in desc:
                f.write("%d %d %s %s\n" % (c, am, kind, " ".join(str(v) for v in comp)))
            for name, m in mats:
                f.write("matrix %s\n" % name)
                for row in m:
                    f.write(" ".join("%.17e" % v for v in row) + "\n")
        print("wrote", fname, bs.nbf(), "functions")


if __name__ == "__main__":
    main()
