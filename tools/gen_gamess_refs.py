#!/usr/bin/python3
"""Reference numbers of the GAMESS / Firefly fixtures, read by cclib (an independent parser).

Run once with Debian's python3-cclib (1.6.1 was used):

    /usr/bin/python3 tools/gen_gamess_refs.py [fixtures/gamess folder] > tests/data/import/gamess/cclib_refs.txt

The output is plain text that the import tests read: a "[file]" line opens the numbers of one
output, then one "key value value ..." line per array.  Units as cclib gives them are turned back
into what GAMESS printed, with cclib's own conversion factors, so that the tests compare with
the printed numbers:
    coords_bohr       first geometry, bohr (cclib: Angstrom / 0.5291772109)
    moenergies_hartree.S   orbital energies of spin S (cclib: eV / 27.21138505)
    mocoeffs.S.I      coefficients of orbital I (0-based) of spin S
    etenergies_ev     excitation energies (cclib: cm-1 -> eV)
    scf_hartree       first SCF energy
For CdtetraM1B3LYP.log cclib keeps the energies of the last, partial vector block (79 orbitals
per spin at the optimised geometry) while the reader loads the first complete one; only counts
and the first geometry are written for it, with "last_block_orbitals".
"""
import os
import sys

import cclib
from cclib.parser import utils

FILES = [
    "dvb_sp.out", "dvb_un_sp.out", "firefly_dvb_un_sp.out", "dvb_td.out", "firefly_dvb_td.out",
    "water_cis_saps.out", "water_mp2.out", "MoOCl4-sp.out", "C_bigbasis.out", "CdtetraM1B3LYP.log",
]

EV_PER_HARTREE = utils.convertor(1.0, "hartree", "eV")
ANGSTROM_PER_BOHR = utils.convertor(1.0, "bohr", "Angstrom")


def fmt(values):
    return " ".join(repr(float(v)) for v in values)


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else "/work/shared/fixtures/gamess"
    print("# cclib %s reference numbers; made by tools/gen_gamess_refs.py" % cclib.__version__)
    for name in FILES:
        data = cclib.io.ccread(os.path.join(folder, name))
        print("[%s]" % name)
        print("natom %d" % data.natom)
        print("atomnos " + " ".join(str(int(z)) for z in data.atomnos))
        coords = [c / ANGSTROM_PER_BOHR for c in data.atomcoords[0].flatten()]
        print("coords_bohr " + fmt(coords))
        print("nbasis %d" % data.nbasis)
        print("nmo %d" % data.nmo)
        print("homos " + " ".join(str(int(h)) for h in data.homos))
        if hasattr(data, "nelectrons"):
            print("nelectrons %d" % data.nelectrons)
        core = int(sum(data.coreelectrons)) if hasattr(data, "coreelectrons") else 0
        print("coreelectrons %d" % core)
        if hasattr(data, "scfenergies"):
            print("scf_hartree %r" % (float(data.scfenergies[0]) / EV_PER_HARTREE))
        partial = name == "CdtetraM1B3LYP.log"
        if partial:
            print("last_block_orbitals %d" % len(data.moenergies[0]))
        else:
            for spin, energies in enumerate(data.moenergies):
                print("moenergies_hartree.%d %s" % (spin, fmt(e / EV_PER_HARTREE for e in energies)))
            for spin, syms in enumerate(data.mosyms):
                print("mosyms.%d %s" % (spin, " ".join(syms)))
            for spin, coeffs in enumerate(data.mocoeffs):
                n = coeffs.shape[0]
                homo = int(data.homos[spin])
                for i in sorted({0, homo, min(homo + 1, n - 1), n - 1}):
                    print("mocoeffs.%d.%d %s" % (spin, i, fmt(coeffs[i])))
        if hasattr(data, "etenergies"):
            ev = [utils.convertor(e, "wavenumber", "eV") for e in data.etenergies]
            print("etenergies_ev " + fmt(ev))
            print("etoscs " + fmt(data.etoscs))
            print("etsyms " + " ".join(s.replace(" ", "_") for s in data.etsyms))
            # amplitudes of the first state: from (1-based), to (1-based), coefficient
            first = data.etsecs[0]
            print("etsecs0 " + " ".join("%d %d %r" % (a[0] + 1, b[0] + 1, float(c)) for a, b, c in first))


if __name__ == "__main__":
    main()
