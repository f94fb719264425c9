#!/usr/bin/python3
"""Reference numbers for the Q-Chem reader tests, and the large synthetic Q-Chem output of the
load benchmark.

Debian's cclib 1.6.1 stops with an AssertionError or a ValueError on the Q-Chem 5.4 outputs of
the shared fixtures (it reads only MoOCl4_sp.out), so the references are the numbers the
outputs print themselves, taken here with plain regular expressions that know nothing of the
reader's column rules.  Where cclib does read a file, its numbers are written too (keys
starting with "cclib_").

    /usr/bin/python3 tools/gen_qchem_refs.py refs [fixtures dir] > tests/data/import/qchem/refs.txt

Records, one per line:  <file> <key> <count> <value> <value> ...
  nalpha, nbeta, nbf           the counts of "There are ..." lines
  natom                        rows of the first "Standard Nuclear Orientation" table
  scf_energy                   "Total energy in the final basis set" (hartree)
  eigen_a, eigen_b             eigenvalues of the coefficient listing, alpha and beta (hartree)
  section_a, section_b         energies of the section "Orbital Energies (a.u.)" (hartree)
  sym_a                        its symmetry labels (alpha; quotes written as "_p" and "_pp")
  st_energy, st_strength       excitation energy (eV) and "Strength" of each excited state
  st_mult                      "Multiplicity" of each state
  st_total                     "Total energy for state" (hartree)
  mulliken                     the first table of Mulliken net atomic charges
  st_first_amp                 first amplitude line of each state: from-letter, number,
                               to-letter, number, coefficient (5 values per state)

    /usr/bin/python3 tools/gen_qchem_refs.py synthetic OUT [nbf] [natom]

writes a restricted Q-Chem 5 output of a chain of carbon atoms with nbf basis functions (default
1200) in the layout of the fixtures (geometry, "$basis" listing, counts, orbital energies with
symmetry labels, and the full coefficient listing), and prints cclib's time on it:

    /usr/bin/python3 tools/gen_qchem_refs.py cclib-time OUT

prints "<file> <bytes> <seconds> <MB/s>" (best of three ccread calls) or the exception cclib
raises; the line goes to tests/data/import/qchem/cclib_timing.txt.

    /usr/bin/python3 tools/gen_qchem_refs.py handmade [tests/data/import]

writes the small hand-made files of the rule tests (qchem/*.out and spartan/*): Q-Chem layouts
for the cases the fixtures lack, and Spartan files, of which no public example exists.
"""

import math
import os
import random
import re
import sys
import time

FILES = ["dvb_sp.out", "dvb_sp_un.out", "dvb_td.out", "water_cis.out", "C_bigbasis.out", "MoOCl4_sp.out"]


def emit(name, key, values):
    vals = [repr(v) if isinstance(v, float) else str(v) for v in values]
    print(name, key, len(vals), " ".join(vals))


def refs(folder):
    for name in FILES:
        path = os.path.join(folder, name)
        text = open(path).read()
        lines = text.split("\n")
        m = re.search(r"There are\s+(\d+) alpha and\s+(\d+) beta electrons", text)
        emit(name, "nalpha", [int(m.group(1))])
        emit(name, "nbeta", [int(m.group(2))])
        m = re.search(r"There are\s+\d+ shells and\s+(\d+) basis functions", text)
        emit(name, "nbf", [int(m.group(1))])
        # geometry rows
        i = next(k for k, l in enumerate(lines) if "Standard Nuclear Orientation" in l)
        n = 0
        for l in lines[i + 3:]:
            if "----" in l:
                break
            n += 1
        emit(name, "natom", [n])
        m = re.findall(r"Total energy in the final basis set =\s+(-?\d+\.\d+)", text)
        if m:
            emit(name, "scf_energy", [float(m[-1])])
        # the coefficient listing(s)
        for key, head in (("eigen_a", r"(RESTRICTED \(RHF\)|ALPHA) MOLECULAR ORBITAL COEFFICIENTS"),
                          ("eigen_b", r"BETA  MOLECULAR ORBITAL COEFFICIENTS")):
            start = next((k for k, l in enumerate(lines) if re.search(head, l)), None)
            if start is None:
                continue
            vals = []
            k = start + 1
            while k < len(lines):
                l = lines[k]
                if l.strip().startswith("eigenvalues:"):
                    vals += [float(x) for x in l.split(":")[1].split()]
                elif l.strip() == "" and vals:
                    break
                elif "MOLECULAR ORBITAL COEFFICIENTS" in l:
                    break
                k += 1
            emit(name, key, vals)
        # the energy section
        start = next(k for k, l in enumerate(lines) if "Orbital Energies (a.u.)" in l)
        withsym = "Symmetries" in lines[start]
        for key, marker in (("a", "Alpha MOs"), ("b", "Beta MOs")):
            k = next((j for j in range(start, len(lines)) if marker in lines[j]), None)
            if k is None or (key == "b" and "Restricted" in lines[k]):
                continue
            vals, syms = [], []
            k += 1
            while k < len(lines) and lines[k].strip() and "----" not in lines[k] and "MOs" not in lines[k]:
                l = lines[k]
                if l.strip().startswith("--"):
                    k += 1
                    continue
                vals += [float(x) for x in re.findall(r"-?\d+\.\d+", l)]
                if withsym:
                    k += 1
                    toks = lines[k].split()
                    syms += [toks[j + 1].replace("''", "_pp").replace("'", "_p").replace('"', "_pp")
                             for j in range(0, len(toks), 2)]
                k += 1
            emit(name, "section_" + key, vals)
            if withsym and key == "a":
                emit(name, "sym_a", syms)
        # Mulliken charges (the first table)
        k = next((j for j, l in enumerate(lines) if "Mulliken Net Atomic Charges" in l), None)
        if k is not None:
            charges = []
            for l in lines[k + 4:]:
                if "----" in l:
                    break
                charges.append(float(l.split()[2]))
            emit(name, "mulliken", charges)
        # excited states
        energies, strengths, mults, totals, amps = [], [], [], [], []
        for k, l in enumerate(lines):
            m = re.match(r"\s*Excited state\s+\d+: excitation energy \(eV\) =\s+(-?\d+\.\d+)", l)
            if not m:
                continue
            energies.append(float(m.group(1)))
            t = re.match(r"\s*Total energy for state\s+\d+:\s+(-?\d+\.\d+)", lines[k + 1])
            totals.append(float(t.group(1)))
            mults.append(lines[k + 2].split(":")[1].strip())
            strengths.append(float(lines[k + 4].split(":")[1]))
            a = re.match(r"\s*([DSV])\(\s*(\d+)\)\s*-->\s*([DSV])\(\s*(\d+)\)\s*amplitude =\s*(-?\d+\.\d+)", lines[k + 5])
            amps += [a.group(1), int(a.group(2)), a.group(3), int(a.group(4)), float(a.group(5))]
        if energies:
            emit(name, "st_energy", energies)
            emit(name, "st_strength", strengths)
            emit(name, "st_mult", mults)
            emit(name, "st_total", totals)
            emit(name, "st_first_amp", amps)
        # cclib where it reads the file
        try:
            import cclib
            data = cclib.io.ccread(path)
            if data is not None and hasattr(data, "nbasis"):
                emit(name, "cclib_nbasis", [int(data.nbasis)])
                if hasattr(data, "homos"):
                    emit(name, "cclib_homos", [int(h) for h in data.homos])
                if hasattr(data, "moenergies"):
                    emit(name, "cclib_moenergies0", [float(e) for e in data.moenergies[0]])
                if hasattr(data, "natom"):
                    emit(name, "cclib_natom", [int(data.natom)])
        except Exception as e:  # cclib 1.6 fails on most of these files
            print("#", name, "cclib:", type(e).__name__, file=sys.stderr)


STO3G_C = [  # exponents, s coefficients, p coefficients of the SP shell; 1s shell
    ([71.6168370, 13.0450960, 3.5305122], [0.15432897, 0.53532814, 0.44463454]),
    ([2.9412494, 0.6834831, 0.2222899], [-0.09996723, 0.39951283, 0.70011547], [0.15591627, 0.60768372, 0.39195739]),
]


def synthetic(out, nbf=1200, natom=None):
    """A restricted output of a carbon chain: per atom 1s, 2sp and, to reach nbf, 3sp shells of
    diffuse exponents (9 functions per atom).  Orbital energies and coefficients are random
    numbers in the printed layout (the reader checks layout and counts, not physics)."""
    per_atom = 9
    if natom is None:
        natom = nbf // per_atom
    nbf = natom * per_atom
    nocc = 3 * natom
    rnd = random.Random(12345)
    w = open(out, "w")
    w.write("                  Welcome to Q-Chem\n     A Quantum Leap Into The Future Of Chemistry\n\n")
    w.write(" Q-Chem 5.4, Q-Chem, Inc., Pleasanton, CA (2021)\n\n")
    # The input echo: print_orbitals = nbf asks for every orbital (cclib reads the number here).
    w.write("-" * 62 + "\nUser input:\n" + "-" * 62 + "\n")
    w.write("$rem\n method = hf\n basis = gen\n print_orbitals = %d\n print_general_basis = true\n$end\n" % nbf)
    w.write("-" * 62 + "\n")
    w.write(" ----------------------------------------------------------------\n")
    w.write("             Standard Nuclear Orientation (Angstroms)\n")
    w.write("    I     Atom           X                Y                Z\n")
    w.write(" ----------------------------------------------------------------\n")
    for i in range(natom):
        w.write("%5d      %-2s   %16.10f %16.10f %16.10f\n" % (i + 1, "C", 1.3 * i, 0.0, 0.0))
    w.write(" ----------------------------------------------------------------\n")
    w.write(" Nuclear Repulsion Energy =        1000.00000000 hartrees\n")
    w.write(" There are %8d alpha and %8d beta electrons\n" % (nocc, nocc))
    w.write(" Requested basis set is non-standard\n Basis set in general basis input format:\n")
    w.write("-----------------------------------------------------------------------\n$basis\n")
    for i in range(natom):
        w.write("C    0\n")
        e, c = STO3G_C[0]
        w.write("S    3    1.000000\n")
        for a, b in zip(e, c):
            w.write("   %.8E   %.8E \n" % (a, b))
        e, cs, cp = STO3G_C[1]
        for scale in (1.0, 0.25):
            w.write("SP   3    1.000000\n")
            for a, b, p in zip(e, cs, cp):
                w.write("   %.8E   %.8E   %.8E \n" % (a * scale, b, p))
        w.write("****\n")
    w.write("$end\n-----------------------------------------------------------------------\n")
    w.write(" There are %d shells and %d basis functions\n\n" % (3 * natom, nbf))
    w.write(" Total energy in the final basis set =   %.10f\n\n" % (-38.0 * natom))
    energies = sorted(rnd.uniform(-11.0, 5.0) for _ in range(nbf))
    w.write(" --------------------------------------------------------------\n")
    w.write("             Orbital Energies (a.u.) and Symmetries\n")
    w.write(" --------------------------------------------------------------\n\n")
    for spin in ("Alpha", "Beta"):
        w.write(" %s MOs, Restricted\n" % spin)
        for part, lo, hi in (("-- Occupied --", 0, nocc), ("-- Virtual --", nocc, nbf)):
            w.write(" %-32s\n" % part)
            for r in range(lo, hi, 8):
                chunk = list(range(r, min(r + 8, hi)))
                w.write("".join("%8.3f" % energies[k] for k in chunk) + "\n")
                w.write("".join("%3d %-3s " % ((k % 999) + 1, "A") for k in chunk).ljust(79) + "\n")
        if spin == "Alpha":
            w.write("\n")
    w.write(" --------------------------------------------------------------\n\n\n")
    w.write("                        RESTRICTED (RHF) MOLECULAR ORBITAL COEFFICIENTS\n")
    labels = []
    for i in range(natom):
        lab = "C%-3d" % ((i + 1) % 1000)
        labels += [(lab, "s"), (lab, "s"), (lab, "px"), (lab, "py"), (lab, "pz"),
                   (lab, "s"), (lab, "px"), (lab, "py"), (lab, "pz")]
    for g in range(0, nbf, 6):
        cols = list(range(g, min(g + 6, nbf)))
        w.write("               " + "".join("%10d" % (k + 1) for k in cols) + "\n")
        w.write(" eigenvalues:     " + "".join("%10.3f" % energies[k] for k in cols) + "\n")
        for i in range(nbf):
            lab, ao = labels[i]
            w.write("%4d  %-4s  %-4s" % (i + 1, lab, ao) + "  " +
                    "".join("%10.5f" % rnd.uniform(-0.9, 0.9) for _ in cols) + "\n")
    w.write("\n\n Thank you very much for using Q-Chem.  Have a nice day.\n")
    w.close()


def cclib_time(path):
    import cclib
    size = os.path.getsize(path)
    best = None
    try:
        for _ in range(3):
            t = time.perf_counter()
            cclib.io.ccread(path)
            dt = time.perf_counter() - t
            best = dt if best is None else min(best, dt)
        print(os.path.basename(path), size, "%.4f" % best, "%.2f" % (size / 1e6 / best))
    except Exception as e:
        print(os.path.basename(path), size, "cclib-failed", type(e).__name__)


def handmade_qchem(out):
    """The hand-made Q-Chem layouts of tests/data/import/qchem (see test_qchem_rules.cpp)."""
    os.makedirs(out, exist_ok=True)

    def geom(rows):
        s = " ----------------------------------------------------------------\n"
        s += "             Standard Nuclear Orientation (Angstroms)\n"
        s += "    I     Atom           X                Y                Z\n"
        s += " ----------------------------------------------------------------\n"
        for i, (el, x, y, z) in enumerate(rows):
            s += "%5d      %-2s   %16.10f %16.10f %16.10f\n" % (i + 1, el, x, y, z)
        s += " ----------------------------------------------------------------\n"
        return s

    def energies(title, spin_sections, sym):
        s = " --------------------------------------------------------------\n"
        s += "             %s\n" % title
        s += " --------------------------------------------------------------\n\n"
        for head, parts in spin_sections:
            s += " %s\n" % head
            for marker, vals in parts:
                s += " %-32s\n" % marker
                for r in range(0, len(vals), 8):
                    chunk = vals[r:r + 8]
                    s += "".join("%8.3f" % v for v, _ in chunk) + "\n"
                    if sym:
                        s += "".join("%3d %-3s " % (n, l) for (_, (n, l)) in chunk).ljust(79) + "\n"
            s += "\n"
        s += " --------------------------------------------------------------\n\n"
        return s

    def listing(title, rows, eig, coefs):
        # rows: (atomlabel, aolabel); coefs[i][k] coefficient of AO i in orbital k
        n = len(eig)
        s = "                        %s\n" % title
        for g in range(0, n, 6):
            cols = list(range(g, min(g + 6, n)))
            s += "               " + "".join("%10d" % (k + 1) for k in cols) + "\n"
            s += " eigenvalues:     " + "".join("%10.3f" % eig[k] for k in cols) + "\n"
            for i, (al, ao) in enumerate(rows):
                s += "%4d  %-4s  %-4s" % (i + 1, al, ao) + "  " + "".join("%10.5f" % coefs[i][k] for k in cols) + "\n"
        s += "\n\n"
        return s

    banner = "                  Welcome to Q-Chem\n Q-Chem 5.4, Q-Chem, Inc., Pleasanton, CA (2021)\n\n"

    # ---- water: restricted, symmetries, basis listing with one H block, CIS states ----
    wrows = [("O", 0.0, 0.0, 0.1191593746), ("H", -0.7906491549, 0.0, -0.4766374983), ("H", 0.7906491549, 0.0, -0.4766374983)]
    basis = """ Basis set in general basis input format:
-----------------------------------------------------------------------
$basis
O    0
S    3    1.000000
   1.30709320E+02    1.54328970E-01 
   2.38088610E+01    5.35328140E-01 
   6.44360830E+00    4.44634540E-01 
SP   3    1.000000
   5.03315130E+00   -9.99672300E-02    1.55916270E-01 
   1.16959610E+00    3.99512830E-01    6.07683720E-01 
   3.80389000E-01    7.00115470E-01    3.91957390E-01 
****
H    0
S    3    1.000000
   3.42525091E+00    1.54328970E-01 
   6.23913730E-01    5.35328140E-01 
   1.68855400E-01    4.44634540E-01 
****
$end
-----------------------------------------------------------------------
"""
    eig = [-20.244, -1.251, -0.603, -0.445, -0.388, 0.571, 0.709]
    syms = [(1, "A1"), (2, "A1"), (1, "B1"), (3, "A1"), (1, "B2"), (4, "A1"), (2, "B1")]
    rows = [("O 1", "s"), ("O 1", "s"), ("O 1", "px"), ("O 1", "py"), ("O 1", "pz"), ("H 2", "s"), ("H 3", "s")]
    rnd = random.Random(7)
    coefs = [[round(rnd.uniform(-0.9, 0.9), 5) for _ in range(7)] for _ in range(7)]
    w = banner + geom(wrows)
    w += " Nuclear Repulsion Energy =           9.16819929 hartrees\n"
    w += " There are        5 alpha and        5 beta electrons\n Requested basis set is STO-3G\n" + basis
    w += " There are 4 shells and 7 basis functions\n\n"
    w += " Total energy in the final basis set =      -74.9643287668\n\n"
    w += " Direct RCIS calculation will be performed\n\n"
    w += """ ---------------------------------------------------
               CIS Excitation Energies              
 ---------------------------------------------------

 Excited state   1: excitation energy (eV) =   10.1773
 Total energy for state  1:                   -74.59032049 au
    Multiplicity: Triplet
    Trans. Mom.:  0.0000 X   0.0000 Y   0.0000 Z
    Strength   :     0.0000000000
    D(    5) --> V(    1) amplitude =  1.0000

 Excited state   2: excitation energy (eV) =   12.2266
 Total energy for state  2:                   -74.51500783 au
    Multiplicity: Singlet
    Trans. Mom.: -0.0000 X  -0.1058 Y  -0.0000 Z
    Strength   :     0.0033537495
    D(    5) --> V(    1) amplitude =  0.9000
    D(    4) --> V(    2) amplitude = -0.4000

 ---------------------------------------------------
"""
    w += energies("Orbital Energies (a.u.) and Symmetries",
                  [(" Alpha MOs, Restricted", [("-- Occupied --", list(zip(eig[:5], syms[:5]))), ("-- Virtual --", list(zip(eig[5:], syms[5:])))]),
                   (" Beta MOs, Restricted", [("-- Occupied --", list(zip(eig[:5], syms[:5]))), ("-- Virtual --", list(zip(eig[5:], syms[5:])))])], True)
    w += listing("RESTRICTED (RHF) MOLECULAR ORBITAL COEFFICIENTS", rows, eig, coefs)
    w += " Thank you very much for using Q-Chem.  Have a nice day.\n"
    open(os.path.join(out, "water_rules.out"), "w").write(w)

    # ---- 24 functions, symmetries: 5 occupied on one row, 19 virtual on rows of 8, 8, 3 ----
    n = 24
    eig = [-10.0 + 0.5 * k for k in range(n)]
    labs = ["A1", "B2", "A1", "B1", "B2"] + ["A1", "A2", "B1", "B2"] * 5
    syms = [(k + 1, labs[k]) for k in range(n)]
    w = banner + geom([("C", 0.0, 0.0, 0.0), ("O", 0.0, 0.0, 1.2)])
    w += " There are        5 alpha and        5 beta electrons\n"
    w += " There are 12 shells and 24 basis functions\n\n"
    w += energies("Orbital Energies (a.u.) and Symmetries",
                  [(" Alpha MOs, Restricted", [("-- Occupied --", list(zip(eig[:5], syms[:5]))), ("-- Virtual --", list(zip(eig[5:], syms[5:])))])], True)
    w += " Thank you very much for using Q-Chem.  Have a nice day.\n"
    open(os.path.join(out, "rows_24.out"), "w").write(w)

    # ---- one-electron doublet, no symmetries, no "Beta MOs" ----
    eig = [-0.500, 0.600]
    w = banner + geom([("H", 0.0, 0.0, 0.0)])
    w += " There are        1 alpha and        0 beta electrons\n"
    w += " There are 2 shells and 2 basis functions\n\n"
    w += energies("Orbital Energies (a.u.)", [(" Alpha MOs", [("-- Occupied --", [(eig[0], None)]), ("-- Virtual --", [(eig[1], None)])])], False)
    w += listing("ALPHA MOLECULAR ORBITAL COEFFICIENTS", [("H", "s"), ("H", "s")], eig, [[0.6, -1.2], [0.5, 1.3]])
    open(os.path.join(out, "h_doublet.out"), "w").write(w)

    # ---- restricted open shell: 5 alpha, 4 beta, 8 functions; TDDFT states with S and V ranges ----
    eig = [-11.0, -1.0, -0.7, -0.6, -0.3, 0.2, 0.4, 0.9]
    syms = [(1, "A1"), (2, "A1"), (1, "B1"), (1, "B2"), (3, "A1"), (4, "A1"), (2, "B1"), (2, "B2")]
    w = banner + geom([("C", 0.0, 0.0, 0.0), ("H", 0.0, 0.0, 1.08)])
    w += " There are        5 alpha and        4 beta electrons\n"
    w += " There are 5 shells and 8 basis functions\n\n"
    w += " TDDFT calculation will be performed\n\n"
    w += """ Excited state   1: excitation energy (eV) =    1.2500
 Total energy for state  1:  -38.40000000
    <S**2>     :  0.7700
    Trans. Mom.:  0.1000 X   0.0000 Y   0.0000 Z
    Strength   :     0.0123000000
    S(    1) --> V(    2) amplitude =  0.8000 alpha
    D(    4) --> S(    1) amplitude = -0.5000 beta
    D(    3) --> V(    1) amplitude =  0.1000

 Excited state   2: excitation energy (eV) =    2.5000
 Total energy for state  2:  -38.35000000
    <S**2>     :  0.7600
    Trans. Mom.:  0.0000 X   0.0000 Y   0.0000 Z
    Strength   :     0.0000000000

"""
    w += energies("Orbital Energies (a.u.) and Symmetries",
                  [(" Alpha MOs, Restricted", [("-- Occupied --", list(zip(eig[:4], syms[:4]))), ("-- Singly Occupied --", list(zip(eig[4:5], syms[4:5]))), ("-- Virtual --", list(zip(eig[5:], syms[5:])))])], True)
    w += " Thank you very much for using Q-Chem.  Have a nice day.\n"
    open(os.path.join(out, "rohf.out"), "w").write(w)


def handmade_spartan(out):
    """The hand-made Spartan files of tests/data/import/spartan (see test_spartan.cpp): the output
    layouts column by column as the reader takes them, the "archive" and "voutput" companions."""
    os.makedirs(out, exist_ok=True)
    rnd = random.Random(11)
    atoms = [("O", "O1", 0.0, 0.0, 0.119159), ("H", "H2", -0.790649, 0.0, -0.476637), ("H", "H3", 0.790649, 0.0, -0.476637)]
    rows = [("O1", "1S"), ("O1", "2S"), ("O1", "2PX"), ("O1", "2PY"), ("O1", "2PZ"),
            ("O1", "DZ**2"), ("O1", "DXX-YY"), ("O1", "DXY"), ("O1", "DXZ"), ("O1", "DYZ"),
            ("H2", "1S"), ("H3", "1S")]
    nbf = len(rows)

    def header(nbf):
        s = "                  SPARTAN '16 Quantum Mechanics Driver:  (Win/64b) Release  2.0.3\n\n"
        s += " Job type: Single point.\n Method: RHF\n Basis set: 6-31G*\n\n"
        s += "  Number of basis functions:   %d\n\n" % nbf
        s += " Cartesian Coordinates (Angstroms)\n"
        s += "   Atom            X             Y             Z\n"
        s += " --------- ------------- ------------- -------------\n\n"
        for i, (el, lab, x, y, z) in enumerate(atoms):
            s += "%3d %-3s%-8s%14.6f%14.6f%14.6f\n" % (i + 1, el, lab, x, y, z)
        s += "\n"
        return s

    def mo_blocks(title, energies, syms, coefs, width=5):
        s = " %s\n\n" % title
        n = len(energies)
        for b in range(0, n, width):
            ks = list(range(b, min(b + width, n)))
            s += "%-17s" % "              MO:" + "".join("%11d" % (k + 1) for k in ks) + "\n"
            s += "%-17s" % " Eigenvalues:" + "".join("%11.5f" % energies[k] for k in ks) + "\n"
            s += "\n\n"
            s += " " * 17 + "".join("%11s" % syms[k] for k in ks) + "\n"
            for i, (al, ao) in enumerate(rows):
                s += "%4d %-6s%-6s" % (i + 1, al, ao) + "".join("%11.6f" % coefs[i][k] for k in ks) + "\n"
            s += "\n"
        return s

    energies = [-20.55, -1.34, -0.70, -0.57, -0.49, 0.21, 0.30, 1.01, 1.10, 1.16, 1.19, 1.40]
    syms = ["A1", "A1", "B1", "A1", "B2", "A1", "B1", "A1", "A2", "B1", "A1", "B2"]
    coefs = [[round(rnd.uniform(-0.9, 0.9), 6) for _ in range(nbf)] for _ in range(nbf)]

    w = header(nbf)
    w += mo_blocks("Molecular Orbital Coefficients", energies, syms, coefs)
    w += "\n Mulliken Population Analysis\n\n   Atom      Population\n ---------------------------\n\n"
    for i, (el, lab, *_r) in enumerate(atoms):
        pop = 8.3 if el == "O" else 0.85
        w += "%4d  %-14s%11.6f\n" % (i + 1, lab, pop)
    w += "\n Job ended.\n"
    open(os.path.join(out, "water_rhf.out"), "w").write(w)

    # unrestricted cation: alpha and beta blocks, Mulliken alpha/beta columns (5 and 4 electrons)
    w = header(nbf)
    w += mo_blocks("Alpha Molecular Orbital Coefficients", energies, syms, coefs)
    w += "\n"
    w += mo_blocks("Beta Molecular Orbital Coefficients", [e + 0.05 for e in energies], syms,
                   [[-c for c in row] for row in coefs])
    w += "\n Mulliken Population Analysis\n\n   Atom        Alpha        Beta\n ---------------------------------------\n\n\n"
    for i, (el, lab, *_r) in enumerate(atoms):
        a, b = (4.0, 3.2) if el == "O" else (0.5, 0.4)
        w += "%4d  %-8s%13.6f%13.6f\n" % (i + 1, lab, a, b)
    w += "\n Job ended.\n"
    open(os.path.join(out, "water_uhf.out"), "w").write(w)

    def dform(x):
        if x == 0:
            return "0.0000000000D+00"
        e = math.floor(math.log10(abs(x))) + 1
        m = x / 10 ** e
        if abs(m) >= 1.0:
            m /= 10
            e += 1
        return ("%.10f" % m).replace("0.", "0.", 1) + "D%+03d" % e

    def archive(nbf, dshell=True):
        shells = [  # (atom, [(exp, s, p, d, f)])
            (1, [(130.70932, 0.15432897, 0, 0, 0), (23.808861, 0.53532814, 0, 0, 0), (6.4436083, 0.44463454, 0, 0, 0)]),
            (1, [(5.0331513, -0.09996723, 0.15591627, 0, 0), (1.1695961, 0.39951283, 0.60768372, 0, 0),
                 (0.380389, 0.70011547, 0.39195739, 0, 0)]),
        ]
        if dshell:
            shells.append((1, [(0.8, 0, 0, 1.0, 0)]))
        for a in (2, 3):
            shells.append((a, [(3.42525091, 0.15432897, 0, 0, 0), (0.62391373, 0.53532814, 0, 0, 0),
                               (0.1688554, 0.44463454, 0, 0, 0)]))
        s = " water archive\n RHF 6-31G* single point\n%4s%4d\n  ENERGY  -76.0107465\n" % ("", nbf)
        s += " BASIS\n"
        for i, (a, prims) in enumerate(shells):
            s += "%4d%4d%4d%4d\n" % (i + 1, len(prims), 0, a)
        for a, prims in shells:
            for (e, cs, cp, cd, cf) in prims:
                s += "  %s\n" % dform(e)
                s += "".join("%19s" % dform(c) for c in (cs, cp, cd, cf)) + "\n"
        s += " END\n"
        return s

    open(os.path.join(out, "archive_pure"), "w").write(archive(12))
    open(os.path.join(out, "archive_cart"), "w").write(archive(13))

    v = """ Welcome to Q-Chem (as run by Spartan)
 There are        5 alpha and        5 beta electrons
 There are 9 shells and 12 basis functions

 Direct RCIS calculation will be performed

 ---------------------------------------------------
               CIS Excitation Energies
 ---------------------------------------------------

 Excited state   1: excitation energy (eV) =    8.1000
 Total energy for state  1:                   -75.71300000 au
    Multiplicity: Triplet
    Trans. Mom.:  0.0000 X   0.0000 Y   0.0000 Z
    Strength   :     0.0000000000
    D(    5) --> V(    1) amplitude =  0.9900

 Excited state   2: excitation energy (eV) =    9.2000
 Total energy for state  2:                   -75.67200000 au
    Multiplicity: Singlet
    Trans. Mom.:  0.0000 X   0.3000 Y   0.0000 Z
    Strength   :     0.0420000000
    D(    5) --> V(    1) amplitude =  0.9800
    D(    4) --> V(    2) amplitude = -0.1500

 ---------------------------------------------------
"""
    open(os.path.join(out, "voutput"), "w").write(v)



if __name__ == "__main__":
    cmd = sys.argv[1] if len(sys.argv) > 1 else "refs"
    if cmd == "refs":
        here = os.path.dirname(os.path.abspath(__file__))
        refs(sys.argv[2] if len(sys.argv) > 2 else os.path.join(here, "..", "..", "shared", "fixtures", "qchem"))
    elif cmd == "synthetic":
        synthetic(sys.argv[2], int(sys.argv[3]) if len(sys.argv) > 3 else 1200,
                  int(sys.argv[4]) if len(sys.argv) > 4 else None)
    elif cmd == "cclib-time":
        cclib_time(sys.argv[2])
    elif cmd == "handmade":
        data = sys.argv[2] if len(sys.argv) > 2 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..",
                                                                 "tests", "data", "import")
        handmade_qchem(os.path.join(data, "qchem"))
        handmade_spartan(os.path.join(data, "spartan"))
    else:
        sys.exit(__doc__)
