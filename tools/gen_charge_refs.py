#!/usr/bin/python3
"""Reference numbers for the atom-charge table test (tests/import/test_charges_fixtures.cpp).

For every fixture output that prints Mulliken charges, and for the ECP fixtures, cclib (Debian's
python3-cclib) gives the element numbers (atomnos), the core electrons that effective core
potentials replace (coreelectrons).  The Mulliken charges are taken from the first table each output prints (the one of the orbitals
the readers load; cclib keeps the last table of an optimisation and misses some layouts), by the
small parsers below; NWChem prints electrons per shell, so its charge is the element's less their
sum.

Run once:  /usr/bin/python3 tools/gen_charge_refs.py ../shared/fixtures > tests/data/orbitals/charge_refs.txt
Output: one block per file, "[program/file]", then "z" (element numbers), "core" (core electrons
per atom) and, where printed, "mulliken" (charges as printed, to their printed digits).
"""
import os
import sys

import cclib

FILES = [
    "gamess/dvb_sp.out", "gamess/dvb_un_sp.out", "gamess/water_mp2.out", "gamess/MoOCl4-sp.out",
    "gamess/CdtetraM1B3LYP.log",
    "gaussian/dvb_sp.out", "gaussian/dvb_un_sp.log", "gaussian/Mo4OCl4-sp.log", "gaussian/C_bigbasis.out",
    "qchem/dvb_sp.out", "qchem/dvb_sp_un.out", "qchem/C_bigbasis.out", "qchem/MoOCl4_sp.out", "qchem/water_cis.out",
    "nwchem/dvb_sp_hf.out", "nwchem/dvb_sp_ks.out", "nwchem/dvb_un_sp_ks.out",
]


def lines_of(path):
    return open(path, errors="replace").read().splitlines()


def qchem_elements(path):
    """Element numbers from "Standard Nuclear Orientation" (cclib's periodic table) and the cores
    of "The following effective core potentials will be applied" (element's number less the
    printed valence electrons)."""
    table = cclib.parser.utils.PeriodicTable()
    lines = lines_of(path)
    i = next(k for k, l in enumerate(lines) if "Standard Nuclear Orientation" in l) + 3
    names = []
    while "-----" not in lines[i]:
        names.append(lines[i].split()[1])
        i += 1
    valence = {}
    for k, l in enumerate(lines):
        if "The following effective core potentials will be applied" in l:
            j = k + 5
            while "-----" not in lines[j]:
                t = lines[j].split()
                if len(t) >= 3 and t[0].isalpha():
                    valence[t[0]] = int(t[1])
                j += 1
            break
    z = [table.number[n] for n in names]
    return z, [(zz - valence[n]) if n in valence else 0 for zz, n in zip(z, names)]


def gamess_table(path, natom):
    """GAMESS: the first "MULL.POP.    CHARGE" table (the orbitals the reader loads), net charges."""
    lines = lines_of(path)
    for i, l in enumerate(lines):
        if "MULL.POP.    CHARGE" in l:
            rows = [t for t in (x.split() for x in lines[i + 1:i + 1 + 3 * natom]) if len(t) == 6]
            return [r[3] for r in rows[:natom]]
    return None


def gaussian_table(path, natom):
    """Gaussian: the first "Mulliken charges" table (with or without spin densities)."""
    lines = lines_of(path)
    for i, l in enumerate(lines):
        if l.strip().startswith("Mulliken charges") and "summed" not in l:
            return [lines[i + 2 + k].split()[2] for k in range(natom)]
    return None


def qchem_table(path, natom):
    """Q-Chem: the first "Ground-State Mulliken Net Atomic Charges" table."""
    lines = lines_of(path)
    for i, l in enumerate(lines):
        if "Ground-State Mulliken Net Atomic Charges" in l:
            return [lines[i + 4 + k].split()[2] for k in range(natom)]
    return None


def nwchem_table(path, z):
    """NWChem: the first "Total S,P,D,... shell population" table; the charge is the element's
    less the sum of the shell populations (five decimals each)."""
    lines = lines_of(path)
    for i, l in enumerate(lines):
        if "Total      S,P,D,... shell population" in l:
            out = []
            for k in range(len(z)):
                t = lines[i + 4 + k].split()
                out.append("%.5f" % (z[k] - sum(float(x) for x in t[2:])))
            return out
    return None


def main():
    root = sys.argv[1]
    print("# made by tools/gen_charge_refs.py with cclib " + cclib.__version__)
    for rel in FILES:
        path = os.path.join(root, rel)
        try:
            data = cclib.io.ccread(path)
            atomnos = [int(z) for z in data.atomnos]
            core = [int(c) for c in getattr(data, "coreelectrons", [0] * len(atomnos))]
        except Exception as e:  # cclib 1.6 stops on some Q-Chem 5.4 matrices
            if not rel.startswith("qchem/"):
                raise
            print("# cclib cannot read this file (%s): elements from the geometry table" % type(e).__name__)
            atomnos, core = qchem_elements(path)
        natom = len(atomnos)
        print("[%s]" % rel)
        print("z " + " ".join(str(z) for z in atomnos))
        print("core " + " ".join(str(c) for c in core))
        mull = None
        if rel.startswith("gamess/"):
            mull = gamess_table(path, natom)
        elif rel.startswith("gaussian/"):
            mull = gaussian_table(path, natom)
        elif rel.startswith("qchem/"):
            mull = qchem_table(path, natom)
        elif rel.startswith("nwchem/"):
            mull = nwchem_table(path, atomnos)
        if mull:
            print("mulliken " + " ".join(mull))


if __name__ == "__main__":
    main()
