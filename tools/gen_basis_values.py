#!/usr/bin/python3
"""Reference values of basis functions from independent programs (Psi4 and gau2grid).

Writes the values of every basis function of water at a few hundred fixed points, pure and
cartesian, for the basis given on the command line (default cc-pVDZ).  The tests compare the
program's own evaluation against these numbers.  Needs Debian's psi4 and python3-gau2grid
packages (run with the system interpreter, /usr/bin/python3).

Pure values come from Psi4's own collocation (BasisFunctions).  Psi4 1.3.2 crashes when it
evaluates a cartesian basis at points, so cartesian values are computed by gau2grid (the
collocation library that later Psi4 versions use) from the contraction coefficients that Psi4
normalised for the cartesian basis; the pure values are recomputed the same way as a check of
that path.

    /usr/bin/python3 tools/gen_basis_values.py [basis] [outdir]

Output: <outdir>/water_<basis>_{pure,cart}.txt, one header block and one line per point:
    x y z v_1 ... v_n      (bohr; values in Psi4's function order)
The header lists the atoms and, per function, its atom index, L and component: for a pure
function "p m" (m = 0, +1, -1, ...), for a cartesian one "c lx ly lz".
"""
import os
import sys

sys.path.insert(0, "/usr/lib/x86_64-linux-gnu")

import numpy as np  # noqa: E402
import psi4  # noqa: E402
import gau2grid  # noqa: E402

ATOMS = [("O", 0.0, 0.0, 0.2), ("H", 0.0, 1.43, -0.9), ("H", 0.0, -1.43, -0.9)]


def points():
    """Deterministic points: around each nucleus at radii from 0.02 to 6 bohr, and in a box."""
    rng = np.random.RandomState(20240611)
    pts = []
    for (_, ax, ay, az) in ATOMS:
        pts.append((ax, ay, az))  # the nucleus itself
        for r in (0.02, 0.1, 0.3, 0.6, 1.0, 1.5, 2.2, 3.0, 4.5, 6.0):
            for _ in range(6):
                v = rng.normal(size=3)
                v /= np.linalg.norm(v)
                pts.append((ax + r * v[0], ay + r * v[1], az + r * v[2]))
    for _ in range(57):
        pts.append(tuple(rng.uniform(-4.0, 4.0, size=3)))
    return pts


def components(shell, pure):
    am = shell.am
    if pure:
        out = [0]
        for m in range(1, am + 1):
            out += [m, -m]
        return [("p", (m,)) for m in out]
    out = []
    for i in range(am + 1):
        lx = am - i
        for j in range(i + 1):
            ly = i - j
            lz = j
            out.append(("c", (lx, ly, lz)))
    return out


def main():
    basis = sys.argv[1] if len(sys.argv) > 1 else "cc-pvdz"
    outdir = sys.argv[2] if len(sys.argv) > 2 else "tests/data/basis"
    psi4.core.be_quiet()
    geom = "units bohr\nsymmetry c1\nno_reorient\nno_com\n" + "\n".join(
        "%s %.10f %.10f %.10f" % a for a in ATOMS)
    mol = psi4.geometry(geom)
    pts = points()
    for pure in (True, False):
        bs = psi4.core.BasisSet.build(mol, "ORBITAL", basis, puream=pure)
        assert bs.has_puream() == pure
        desc = []
        for s in range(bs.nshell()):
            sh = bs.shell(s)
            for kind, comp in components(sh, pure):
                desc.append((sh.ncenter, sh.am, kind, comp))
        assert len(desc) == bs.nbf()
        n = len(pts)
        arr = np.array(pts)
        # gau2grid from Psi4's normalised contraction coefficients
        g2g = []
        for s in range(bs.nshell()):
            sh = bs.shell(s)
            a = ATOMS[sh.ncenter]
            res = gau2grid.ref.collocation(arr.T.copy(), sh.am, [sh.coef(i) for i in range(sh.nprimitive)],
                                       [sh.exp(i) for i in range(sh.nprimitive)], [a[1], a[2], a[3]],
                                       spherical=pure, cartesian_order="cca", spherical_order="gaussian")
            g2g.append(res["PHI"])
        phi = np.concatenate(g2g, axis=0).T
        if pure:
            ext = psi4.core.BasisExtents(bs, 0.0)  # no cut-off
            vx = psi4.core.Vector.from_array(arr[:, 0].copy())
            vy = psi4.core.Vector.from_array(arr[:, 1].copy())
            vz = psi4.core.Vector.from_array(arr[:, 2].copy())
            vw = psi4.core.Vector.from_array(np.ones(n))
            blk = psi4.core.BlockOPoints(vx, vy, vz, vw, ext)
            local = list(blk.functions_local_to_global())
            assert local == list(range(bs.nbf()))
            bf = psi4.core.BasisFunctions(bs, n, bs.nbf())
            bf.compute_functions(blk)
            psi = np.array(bf.basis_values()["PHI"])[:n, : bs.nbf()]
            assert np.allclose(psi, phi, rtol=1e-12, atol=1e-300), np.max(np.abs(psi - phi))
            phi = psi
        name = "water_%s_%s.txt" % (basis.replace("*", "s"), "pure" if pure else "cart")
        with open(os.path.join(outdir, name), "w") as f:
            f.write("# Values of the basis functions of water, %s %s, from %s, no cut-off\n"
                    % (basis, "pure" if pure else "cartesian",
                       ("Psi4 %s (BasisFunctions)" % psi4.__version__) if pure else
                       ("gau2grid with Psi4 %s contraction coefficients" % psi4.__version__)))
            f.write("atoms %d\n" % len(ATOMS))
            for a in ATOMS:
                f.write("%s %.10f %.10f %.10f\n" % a)
            f.write("functions %d\n" % len(desc))
            for (c, am, kind, comp) in desc:
                f.write("%d %d %s %s\n" % (c, am, kind, " ".join(str(v) for v in comp)))
            f.write("points %d\n" % n)
            for i, p in enumerate(pts):
                f.write(" ".join(repr(float(v)) for v in p) + " " + " ".join("%.16e" % v for v in phi[i]) + "\n")
        print("wrote", name, bs.nbf(), "functions,", n, "points")


if __name__ == "__main__":
    main()
