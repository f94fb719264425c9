#!/usr/bin/env python3
"""Makes the small Molden files of tests/data/import/molden/ and their reference numbers.

Debian's cclib (1.6) reads no Molden file, so the Molden files come from NWChem (the Debian
package, command `nwchem`), whose "property; moldenfile; molden_norm janpa" writes Molden's own
normalisation (the convention of Molpro's files; with molden_norm none NWChem writes ORCA's).
The reference numbers are read from NWChem's own output, independently of the Molden file:
the number of basis functions and the occupied orbitals through cclib's NWChem parser, and the
orbital energies NWChem prints under "Final (alpha|beta) eigenvalues" (four decimals; NWChem
prints only the lowest ones).

  nwchem_water_cart.molden     RHF/6-31G*, cartesian d: the SCF uses the s-like part of the d
                               shell, so the import must NOT convert it to pure functions;
  nwchem_water_cation.molden   UHF/6-31G* doublet, cartesian: alpha and beta orbitals.

Each line of nwchem_refs.txt: file, functions, alpha occupied, beta occupied, "E", the printed
alpha energies (hartree), "B", the printed beta energies (none for a restricted run).

Usage: tools/gen_molden_refs.py   (writes into tests/data/import/molden/)
"""
import os
import re
import shutil
import subprocess
import tempfile

import cclib

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "..", "tests", "data", "import", "molden")

INPUT = """start w
geometry units angstrom noautosym
 O   0.000000   0.000000   0.117300
 H   0.000000   0.757200  -0.469200
 H   0.000000  -0.757200  -0.469200
end
charge {charge}
basis cartesian
 * library 6-31g*
end
scf
 {reference}
 thresh 1e-10
end
task scf
property
 moldenfile
 molden_norm janpa
end
task scf property
"""

RUNS = [
    ("nwchem_water_cart.molden", 0, "rhf; singlet"),
    ("nwchem_water_cation.molden", 1, "uhf; doublet"),
]


def printed_eigenvalues(text, title):
    """The values of the first block titled `title` (e.g. "Final alpha eigenvalues")."""
    m = re.search(re.escape(title) + r"\s*\n\s*-+\s*\n\s*\n\s*1\s*\n((?:\s+\d+\s+-?\d+\.\d+\s*\n)+)", text)
    if not m:
        return []
    return [float(line.split()[1]) for line in m.group(1).strip().split("\n")]


def main():
    os.makedirs(OUT, exist_ok=True)
    refs = []
    for name, charge, reference in RUNS:
        with tempfile.TemporaryDirectory() as work:
            with open(os.path.join(work, "w.nw"), "w") as f:
                f.write(INPUT.format(charge=charge, reference=reference))
            with open(os.path.join(work, "w.out"), "w") as out:
                subprocess.run(["nwchem", "w.nw"], cwd=work, stdout=out, check=True)
            shutil.copy(os.path.join(work, "w.molden"), os.path.join(OUT, name))
            text = open(os.path.join(work, "w.out")).read()
            data = cclib.io.ccread(os.path.join(work, "w.out"))
        homos = list(data.homos)
        occ_a = homos[0] + 1
        occ_b = (homos[1] if len(homos) > 1 else homos[0]) + 1
        if "uhf" in reference:
            ea = printed_eigenvalues(text, "Final alpha eigenvalues")
            eb = printed_eigenvalues(text, "Final beta eigenvalues")
        else:
            ea = printed_eigenvalues(text, "Final eigenvalues")
            eb = []
        refs.append("%s %d %d %d E %s B %s\n" % (name, data.nbasis, occ_a, occ_b, " ".join("%.4f" % x for x in ea),
                                                 " ".join("%.4f" % x for x in eb)))
    with open(os.path.join(OUT, "nwchem_refs.txt"), "w") as f:
        f.write("".join(refs))
    print("".join(refs))


if __name__ == "__main__":
    main()
