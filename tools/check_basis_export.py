#!/usr/bin/python3
"""Checks the basis export texts in independent programs.

For water in the 6-31G* and cc-pVDZ bases (cartesian and pure), the NWChem export
(tests/data/basis/export_<stem>.nw) is given to Debian's NWChem and the Gaussian export
(export_<stem>.gbs), saved as a .gbs basis file, to Psi4.  Each program runs an SCF with the
exported basis and again with its own library basis; the two energies must agree.  The tests
compare the committed export texts with what the program writes today and check the energies
this script recorded (tests/data/basis/export_energies.txt).

    /usr/bin/python3 tools/check_basis_export.py [--out FILE]

Needs the nwchem and psi4 packages (run with the system interpreter for Psi4's module).
Exits with status 1 when an energy pair differs by more than 1e-8 hartree.
"""
import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, "/usr/lib/x86_64-linux-gnu")

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
DATA = os.path.join(ROOT, "tests", "data", "basis")

# The water of the basis tests (bohr), with nuclear charges 8, 1, 1.
ATOMS = [("O", 0.0, 0.0, 0.2), ("H", 0.0, 1.43, -0.9), ("H", 0.0, -1.43, -0.9)]
# stem, library basis name, pure
CASES = [
    ("water_631gs_cart", "6-31g*", False),
    ("water_631gs_pure", "6-31g*", True),
    ("water_ccpvdz_cart", "cc-pvdz", False),
    ("water_ccpvdz_pure", "cc-pvdz", True),
]
TOLERANCE = 1e-8


def read_lines(path):
    with open(path, newline="") as f:
        return f.read().replace("\r\n", "\n").replace("\r", "\n").rstrip("\n").split("\n")


# ---- NWChem ------------------------------------------------------------------------------------
def nwchem_energy(workdir, name, basis_block):
    geometry = "\n".join("  %s %.10f %.10f %.10f" % a for a in ATOMS)
    text = f"""start {name}
permanent_dir {workdir}
scratch_dir {workdir}
geometry units bohr noautoz nocenter noautosym
{geometry}
end
{basis_block}
scf
  singlet
  rhf
  thresh 1e-10
  tol2e 1e-14
  maxiter 100
end
task scf energy
"""
    inp = os.path.join(workdir, name + ".nw")
    with open(inp, "w") as f:
        f.write(text)
    run = subprocess.run(["nwchem", inp], cwd=workdir, capture_output=True, text=True)
    out = run.stdout
    with open(os.path.join(workdir, name + ".out"), "w") as f:
        f.write(out)
    m = re.findall(r"Total SCF energy =\s*(-?\d+\.\d+)", out)
    if not m:
        raise RuntimeError(f"NWChem gave no SCF energy for {name}:\n{out[-2000:]}\n{run.stderr[-2000:]}")
    return float(m[-1])


def check_nwchem(workdir):
    rows = []
    for stem, library, pure in CASES:
        exported = "\n".join(read_lines(os.path.join(DATA, f"export_{stem}.nw")))
        lib = f'basis "ao basis"{" spherical" if pure else " cartesian"}\n  * library {library}\nend'
        e_exp = nwchem_energy(workdir, f"{stem}_export", exported)
        e_lib = nwchem_energy(workdir, f"{stem}_library", lib)
        rows.append(("nwchem", stem, e_exp, e_lib))
    return rows


# ---- Psi4 --------------------------------------------------------------------------------------
def check_psi4(workdir):
    import psi4

    psi4.core.set_output_file(os.path.join(workdir, "psi4.out"), False)
    psi4.set_memory("500 MB")
    geometry = "\n".join("%s %.10f %.10f %.10f" % a for a in ATOMS)
    rows = []
    for stem, library, pure in CASES:
        # The export saved as a basis file, after the purity line that .gbs files begin with.
        name = "zt" + stem.replace("_", "")
        gbs = os.path.join(workdir, name + ".gbs")
        with open(gbs, "w") as f:
            f.write(("spherical" if pure else "cartesian") + "\n\n")
            f.write("\n".join(read_lines(os.path.join(DATA, f"export_{stem}.gbs"))) + "\n")
        energies = []
        for basis in (name, library):
            psi4.core.clean()
            psi4.core.clean_options()
            psi4.geometry(f"units bohr\nno_reorient\nno_com\nsymmetry c1\n0 1\n{geometry}\n")
            psi4.set_options({
                "basis": basis,
                "puream": pure,
                "scf_type": "pk",
                "e_convergence": 1e-11,
                "d_convergence": 1e-9,
            })
            e, wfn = psi4.energy("scf", return_wfn=True)
            energies.append((e, wfn.basisset().nbf()))
        (e_exp, n_exp), (e_lib, n_lib) = energies
        if n_exp != n_lib:
            raise RuntimeError(f"Psi4 {stem}: {n_exp} functions with the export, {n_lib} with the library")
        rows.append(("psi4", stem, e_exp, e_lib))
    # Psi4 writes to its output file until the interpreter ends; the work folder is removed
    # before that.
    psi4.core.set_output_file(os.devnull, False)
    return rows


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--out", default=os.path.join(DATA, "export_energies.txt"))
    args = ap.parse_args()
    if not shutil.which("nwchem"):
        print("nwchem is not installed: nothing checked")
        return 0
    workdir = tempfile.mkdtemp(prefix="zt_export_check_")
    os.environ["PSIPATH"] = workdir + os.pathsep + os.environ.get("PSIPATH", "")
    os.chdir(workdir)
    rows = check_nwchem(workdir)
    try:
        rows += check_psi4(workdir)
    except ImportError:
        print("psi4 is not installed: only NWChem checked")
    lines = [
        "# SCF energies (hartree) of water with the exported basis and with the program's own library basis",
        "# written by tools/check_basis_export.py; program, case, E(export), E(library)",
    ]
    bad = 0
    for program, stem, e_exp, e_lib in rows:
        lines.append(f"{program} {stem} {e_exp:.12f} {e_lib:.12f}")
        if abs(e_exp - e_lib) > TOLERANCE:
            bad += 1
            print(f"MISMATCH {program} {stem}: {e_exp:.12f} vs {e_lib:.12f}")
    with open(args.out, "w") as f:
        f.write("\n".join(lines) + "\n")
    print("\n".join(lines))
    # Psi4 writes its timer file into the current folder when the interpreter ends.
    os.chdir(tempfile.gettempdir())
    shutil.rmtree(workdir, ignore_errors=True)
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
