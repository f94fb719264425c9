#!/usr/bin/python3
"""Reference numbers for the NWChem reader tests.

Writes tests/data/import/nwchem/refs.txt from two independent sources:

* cclib 1.6 (Debian's python3-cclib, run with /usr/bin/python3) for the SCF/DFT outputs: atoms,
  basis size, orbital counts, HOMO indices, orbital energies (hartree, converted back from cclib's
  eV with cclib's own factor; "nan" where cclib has none), the last SCF energy, and the
  coefficients as NWChem prints them (a few whole orbitals, plus sums over all of them);
* the numbers the outputs print themselves, read here with regular expressions, for what cclib
  1.6 does not read: the outputs with effective core potentials (core electrons, the property
  module's gross populations and bond indices, closed shells, energy), the TDDFT roots (energy, spin, symmetry, oscillator strength, number of
  amplitude lines) and the TCE EOM-CCSD states (irrep, energy, oscillator strength, transition
  moments, number of singles and doubles lines).

The outputs are the fixtures in ../shared/fixtures/nwchem/ and the runs that
tools/run_nwchem_refs.sh makes in tests/data/import/nwchem/.  Run it after that script:

    /usr/bin/python3 tools/gen_nwchem_refs.py [fixtures folder]

With --time FILE it writes nothing and prints instead how long cclib takes to read FILE (the
figure the load benchmark bench/nwchem_load.cpp is compared with):

    /usr/bin/python3 tools/gen_nwchem_refs.py --time /tmp/alkane_bench.out

Format: "[file name]" opens the section of one output; each further line is a key followed by
blank-separated values.
"""

import glob
import math
import os
import re
import sys
import warnings

import cclib
from cclib.parser.utils import convertor

HERE = os.path.dirname(os.path.abspath(__file__))
DATA = os.path.join(HERE, "..", "tests", "data", "import", "nwchem")
FIXTURES = sys.argv[1] if len(sys.argv) > 1 and sys.argv[1] != "--time" else os.path.join(HERE, "..", "..", "shared", "fixtures", "nwchem")

warnings.simplefilter("ignore")


def fmt(v, digits=8):
    if v is None or (isinstance(v, float) and math.isnan(v)):
        return "nan"
    return f"{v:.{digits}f}"


def cclib_section(path):
    out = []
    try:
        d = cclib.io.ccread(path)
    except Exception:  # cclib 1.6 stops at a basis summary whose description has a blank ("lanl2dz ecp")
        d = None
    if d is None:
        return out
    out.append(("natom", [str(d.natom)]))
    out.append(("atomnos", [str(int(z)) for z in d.atomnos]))
    out.append(("coords_first", [fmt(x, 6) for x in d.atomcoords[-1][0]]))
    out.append(("coords_last", [fmt(x, 6) for x in d.atomcoords[-1][-1]]))
    if hasattr(d, "nbasis"):
        out.append(("nbasis", [str(d.nbasis)]))
    if hasattr(d, "homos"):
        out.append(("homos", [str(int(h)) for h in d.homos]))
    if hasattr(d, "scfenergies"):
        out.append(("scf_energy", [fmt(convertor(d.scfenergies[-1], "eV", "hartree"), 9)]))
    if hasattr(d, "moenergies"):
        for spin, energies in zip("ab", d.moenergies):
            out.append((f"energies_{spin}", [fmt(convertor(e, "eV", "hartree"), 7) for e in energies]))
    if hasattr(d, "mocoeffs"):
        for spin, coefs in zip("ab", d.mocoeffs):
            nmo = coefs.shape[0]
            out.append((f"nmo_{spin}", [str(nmo)]))
            out.append((f"coefsum_{spin}", [fmt(float(abs(coefs).sum()), 5), fmt(float((coefs * coefs).sum()), 5)]))
            homo = int(d.homos[0 if spin == "a" else 1]) if hasattr(d, "homos") else 0
            for k in sorted({0, homo, min(homo + 1, nmo - 1), nmo - 1}):
                out.append((f"coef_{spin}_{k}", [fmt(c, 5) for c in coefs[k]]))
    return out


ROOT = re.compile(r"^\s*Root\s+(\d+)\s+(singlet|triplet|quartet|quintet)?\s*(\S+)?\s+(-?\d+\.\d+)\s+a\.u\.")


def tddft_section(lines):
    """The roots of the last TDDFT section, as printed."""
    starts = [i for i, l in enumerate(lines) if "TDDFT Information" in l]
    if not starts:
        return []
    out, root = [], None
    for l in lines[starts[-1]:]:
        m = ROOT.match(l)
        if m:
            if root:
                out.append(root)
            root = {"n": m.group(1), "spin": m.group(2) or "-", "sym": m.group(3) or "-",
                    "e": float(m.group(4)), "f": None, "amps": 0, "s2": None}
            continue
        if root is None:
            continue
        if "Target root" in l:  # the end of the singlets (the triplets follow) or of the run
            out.append(root)
            root = None
            continue
        if root["s2"] is None and "<S2>" in l:
            root["s2"] = l.split("=")[1].strip()
        if root["f"] is None and "Oscillator Strength" in l:
            tail = l.split("Strength")[1].strip()
            root["f"] = float(tail) if re.fullmatch(r"-?\d+\.\d+", tail) else 0.0
        if "Occ." in l and "Virt." in l:
            root["amps"] += 1
    if root:
        out.append(root)
    rows = []
    for i, r in enumerate(out):
        spin = r["spin"] if r["spin"] != "-" else (r["s2"] or "-")
        rows.append((f"root_{i}", [r["n"], spin, r["sym"], fmt(r["e"], 9), fmt(r["f"] or 0.0, 10), str(r["amps"])]))
    if rows:
        rows.insert(0, ("roots", [str(len(rows))]))
    return rows


def eom_section(lines):
    """The EOM-CCSD states of every irrep, as printed."""
    if not any("right-hand side iterations" in l for l in lines):
        return []
    out, irrep, mode, block, cur, sect = [], "", None, {}, None, None
    ccsd = None
    for l in lines:
        if "CCSD total energy / hartree" in l:
            ccsd = float(l.split("=")[1])
        m = re.search(r"Excited-state calculation \(\s*(\S+)\s+symmetry\)", l)
        if m:
            irrep, mode, block = m.group(1), None, {}
            continue
        if "right-hand side iterations" in l:
            mode = "right"
            continue
        if "left-hand side iterations" in l:
            mode = "left"
            continue
        m = re.search(r"Excited state root\s+(\d+)", l)
        if m and mode:
            n = int(m.group(1))
            if mode == "right":
                cur = {"irrep": irrep, "e": None, "f": 0.0, "d": (0.0, 0.0, 0.0), "s": 0, "dbl": 0}
                block[n] = cur
                out.append(cur)
            else:
                cur = block[n]
            sect = None
            continue
        if cur is None:
            continue
        if mode == "right" and "Excitation energy / hartree" in l:
            cur["e"] = float(l.split("=")[1])
        elif mode == "right" and "Singles contributions" in l:
            sect = "s"
        elif mode == "right" and "Doubles contributions" in l:
            sect = "dbl"
        elif mode == "right" and sect and ("alpha" in l or "beta" in l):
            cur[sect] += 1
        elif mode == "left":
            m = re.search(r"X\s+(\S+)\s+Y\s+(\S+)\s+Z\s+(\S+)", l)
            if m:
                cur["d"] = tuple(float(x) for x in m.groups())
            m = re.search(r"Oscillator Strength\s+(\S+)", l)
            if m:
                cur["f"] = float(m.group(1))
        if not l.strip():
            sect = None
    rows = [("eom_states", [str(len(out))])]
    if ccsd is not None:
        rows.append(("ccsd_energy", [fmt(ccsd, 12)]))
    for i, s in enumerate(out):
        rows.append((f"eom_{i}", [s["irrep"], fmt(s["e"], 12), fmt(s["f"], 7)] + [fmt(x, 7) for x in s["d"]] +
                     [str(s["s"]), str(s["dbl"])]))
    return rows


def ecp_section(lines):
    """Outputs with effective core potentials (cclib 1.6 does not read them): per tag the core
    electrons NWChem's ECP listing prints ("I (Iodine) Replaces    46 electrons"), per atom the
    element's charge of the geometry table, the gross populations of the property module
    ("Total gross population on atoms", five decimals) and with them the Mulliken charges (valence
    charge less population), the large bond indices, the closed shells and the SCF energy."""
    if not any("Replaces" in l and "electrons" in l for l in lines):
        return []
    core = {}
    for l in lines:
        m = re.match(r"\s+(\S+) \(\w+\) Replaces\s+(\d+) electrons", l)
        if m:
            core[m.group(1)] = int(m.group(2))
    start = next(i for i, l in enumerate(lines) if "gross population on atoms" in l)
    tags, charges, pops = [], [], []
    for l in lines[start + 2:]:
        t = l.split()
        if len(t) != 4:
            break
        tags.append(t[1])
        charges.append(float(t[2]))
        pops.append(t[3])
    cores = [core.get(tag, 0) for tag in tags]
    mulliken = [f"{z - c - float(p):.5f}" for z, c, p in zip(charges, cores, pops)]
    bonds = []
    start = next(i for i, l in enumerate(lines) if "Large bond indices" in l)
    for l in lines[start + 2:]:
        m = re.match(r"\s+(\d+)\s+\S+\s*-\s*(\d+)\s+\S+\s+(-?\d+\.\d+)", l)
        if not m:
            break
        bonds += [m.group(1), m.group(2), m.group(3)]
    closed = next(int(l.split("=")[1]) for l in lines if "closed shells" in l)
    energy = [l.split("=")[1].strip() for l in lines if "Total SCF energy" in l][-1]
    return [("ecp_core", [str(c) for c in cores]), ("ecp_charge", [f"{z:.0f}" for z in charges]),
            ("gross_population", pops), ("mulliken", mulliken), ("bond_indices", bonds),
            ("closed_shells", [str(closed)]), ("printed_scf_energy", [energy])]


def main():
    files = sorted(glob.glob(os.path.join(FIXTURES, "*.out"))) + sorted(glob.glob(os.path.join(DATA, "*.out")))
    with open(os.path.join(DATA, "refs.txt"), "w") as f:
        f.write("# Written by tools/gen_nwchem_refs.py (cclib %s and the printed numbers); do not edit.\n"
                % cclib.__version__)
        for path in files:
            with open(path, errors="replace") as g:
                lines = g.read().splitlines()
            rows = cclib_section(path) + tddft_section(lines) + eom_section(lines) + ecp_section(lines)
            f.write("[%s]\n" % os.path.basename(path))
            for key, values in rows:
                f.write(key + " " + " ".join(values) + "\n")
    print("wrote", os.path.join(DATA, "refs.txt"))


def time_cclib(path, repeats=3):
    import time
    size = os.path.getsize(path)
    best = None
    for _ in range(repeats):
        start = time.perf_counter()
        d = cclib.io.ccread(path)
        took = time.perf_counter() - start
        best = took if best is None else min(best, took)
    print(f"cclib {cclib.__version__}: {path}: {size / 1e6:.1f} MB in {best:.2f} s "
          f"({size / 1e6 / best:.2f} MB/s), {d.nbasis} basis functions, {len(d.moenergies[0])} energies, "
          f"{d.mocoeffs[0].shape[0]} vectors (best of {repeats})")


if __name__ == "__main__":
    if len(sys.argv) > 2 and sys.argv[1] == "--time":
        time_cclib(sys.argv[2])
    else:
        main()
