#!/usr/bin/python3
"""Writes a Molden file of divinylbenzene (B3LYP/STO-3G) as ORCA's orca_2mkl writes it.

The fixtures hold ORCA main outputs of dvb with TD-DFT states (orca/orca5_dvb_td.out) but no
ORCA Molden file of dvb.  This script takes the atoms and coordinates of that output (the table
"CARTESIAN COORDINATES (A.U.)", in its order), computes the B3LYP/STO-3G orbitals at exactly that
geometry with Psi4 (cartesian functions, no reorientation), and writes them in ORCA's Molden
conventions: a title naming orca_2mkl, coordinates in bohr, contraction coefficients that carry the
primitive normalisation (the contraction normalised as a whole), p functions in the order x, y, z,
energies in hartree, "Sym= <n>a", "Spin= Alpha" and occupations 2/0.

Run with the system interpreter (Debian's psi4) from the repository root:
    /usr/bin/python3 tools/gen_orca_dvb_molden.py ../shared/fixtures/orca/orca5_dvb_td.out \\
        tests/data/import/orca/dvb_sto3g_orca.molden
"""
import math
import sys

sys.path.insert(0, "/usr/lib/x86_64-linux-gnu")

import psi4  # noqa: E402

BOHR = 0.529177210818


def read_atoms(output):
    lines = open(output).read().splitlines()
    start = next(i for i, l in enumerate(lines) if l.strip() == "CARTESIAN COORDINATES (A.U.)")
    atoms = []
    for l in lines[start + 3:]:
        f = l.split()
        if len(f) < 8:
            break
        atoms.append((f[1], int(float(f[2])), float(f[5]), float(f[6]), float(f[7])))
    return atoms


def dfact(n):
    r = 1
    while n > 1:
        r *= n
        n -= 2
    return r


def prim_norm(a, l):
    return (2 * a / math.pi) ** 0.75 * (4 * a) ** (l / 2) / math.sqrt(dfact(2 * l - 1))


def contraction_norm(exps, coefs, l):
    # <phi|phi> of sum c_i g_i with normalised primitives g_i of angular momentum l
    s = 0.0
    for ai, ci in zip(exps, coefs):
        for aj, cj in zip(exps, coefs):
            s += ci * cj * (2 * math.sqrt(ai * aj) / (ai + aj)) ** (l + 1.5)
    return s


def main(output, target):
    atoms = read_atoms(output)
    geom = "units bohr\nsymmetry c1\nno_reorient\nno_com\n0 1\n"
    geom += "".join(f"{el} {x:.6f} {y:.6f} {z:.6f}\n" for el, _, x, y, z in atoms)
    psi4.core.set_output_file("/tmp/zt_orca_dvb_psi4.out", False)
    psi4.set_memory("1 GB")
    psi4.geometry(geom)
    # A coarse grid is enough: the file is a fixture of the reader, not a reference energy.
    psi4.set_options({"basis": "sto-3g", "puream": False, "scf_type": "pk", "e_convergence": 1e-8,
                      "d_convergence": 1e-7, "dft_spherical_points": 110, "dft_radial_points": 40})
    energy, wfn = psi4.energy("b3lyp", return_wfn=True)
    basis = wfn.basisset()
    ca = wfn.Ca().to_array()
    eps = wfn.epsilon_a().to_array()
    nocc = wfn.nalpha()
    nbf = basis.nbf()

    out = ["[Molden Format]", "[Title]", " Molden file created by orca_2mkl for BaseName=dvb_sto3g", "",
           "[Atoms] AU"]
    for i, (el, z, x, y, zc) in enumerate(atoms):
        out.append(f"{el:<2s}{i + 1:5d}{z:4d}   {x:20.10f}  {y:20.10f}  {zc:20.10f}")
    out.append("[GTO]")
    for a in range(len(atoms)):
        out.append(f"{a + 1:3d} 0")
        for s in range(basis.nshell_on_center(a)):
            sh = basis.shell(a, s)
            l = sh.am
            exps = [sh.exp(k) for k in range(sh.nprimitive)]
            coefs = [sh.original_coef(k) for k in range(sh.nprimitive)]
            scale = 1 / math.sqrt(contraction_norm(exps, coefs, l))
            out.append(f"{'spdfg'[l]}   {sh.nprimitive} 1.0")
            for e, c in zip(exps, coefs):
                out.append(f"  {e:18.10f}  {c * scale * prim_norm(e, l):18.10f}")
        out.append("")
    out.append("[MO]")
    for m in range(nbf):
        out.append(f" Sym=   {m + 1}a")
        out.append(f" Ene= {eps[m]:.14E}")
        out.append(" Spin= Alpha")
        out.append(f" Occup= {2.0 if m < nocc else 0.0:.6f}")
        for k in range(nbf):
            out.append(f"{k + 1:4d}  {ca[k, m]:20.12f}")
    with open(target, "w") as f:
        f.write("\n".join(out) + "\n")
    print(f"{target}: {len(atoms)} atoms, {nbf} functions, {nocc} occupied, E = {energy:.8f}")


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
