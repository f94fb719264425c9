#!/usr/bin/python3
"""Reference numbers for the Gaussian reader tests, taken from cclib (an independent parser).

Run once with Debian's python3-cclib (checked with cclib 1.6.1):

    /usr/bin/python3 tools/gen_gaussian_refs.py [fixtures dir] > tests/data/import/gaussian/cclib_refs.txt

The fixtures dir defaults to ../shared/fixtures/gaussian relative to the repository.  The output
is plain text, one record per line:

    <file> <key> <count> <value> <value> ...

Numbers are written with repr() (shortest round-trip form).  Units are cclib's: energies of
orbitals and SCF energies in eV (converted by cclib with the factor written as the record
"cclib hartree_to_ev"), excitation energies in cm-1, coordinates in Angstrom.  Text values
(symmetry labels) have their blanks replaced by "_".  Orbital coefficients are written per spin
as rows of nbasis numbers, one record per orbital ("mocoeffs<spin>_<orbital>").
"""

import os
import sys

import cclib
from cclib.parser.utils import convertor

FILES = [
    "dvb_sp.out",
    "dvb_un_sp.log",
    "dvb_td.out",
    "water_cis.log",
    "dvb_eomccsd.log",
    "Mo4OCl4-sp.log",
    "dvb_sp_no.out",
    "C_bigbasis.out",
]


def emit(name, key, values):
    vals = []
    for v in values:
        if isinstance(v, str):
            vals.append(v.replace(" ", "_") or "_")
        else:
            vals.append(repr(float(v)) if not isinstance(v, int) else str(v))
    print(name, key, len(vals), *vals)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "..", "shared", "fixtures", "gaussian")
    emit("cclib", "hartree_to_ev", [convertor(1.0, "hartree", "eV")])
    emit("cclib", "ev_to_wavenumber", [convertor(1.0, "eV", "wavenumber")])
    for name in FILES:
        data = cclib.io.ccread(os.path.join(folder, name))
        emit(name, "natom", [int(data.natom)])
        emit(name, "nbasis", [int(data.nbasis)])
        emit(name, "nmo", [int(data.nmo)])
        emit(name, "atomnos", [int(z) for z in data.atomnos])
        emit(name, "coords_last", [float(x) for row in data.atomcoords[-1] for x in row])
        emit(name, "homos", [int(h) for h in data.homos])
        if hasattr(data, "scfenergies"):
            emit(name, "scfenergy_last", [float(data.scfenergies[-1])])
        if hasattr(data, "moenergies"):
            for spin, energies in enumerate(data.moenergies):
                emit(name, "moenergies%d" % spin, [float(e) for e in energies])
        if hasattr(data, "mosyms"):
            for spin, syms in enumerate(data.mosyms):
                emit(name, "mosyms%d" % spin, [str(s) for s in syms])
        if hasattr(data, "mocoeffs"):
            for spin, matrix in enumerate(data.mocoeffs):
                for k, row in enumerate(matrix):
                    emit(name, "mocoeffs%d_%d" % (spin, k), [float(c) for c in row])
        if hasattr(data, "aooverlaps"):
            emit(name, "aooverlaps_diag", [float(data.aooverlaps[i][i]) for i in range(len(data.aooverlaps))])
        if hasattr(data, "etenergies"):
            emit(name, "etenergies", [float(e) for e in data.etenergies])
            emit(name, "etoscs", [float(f) for f in data.etoscs])
            emit(name, "etsyms", [str(s) for s in data.etsyms])
            emit(name, "etsecs_counts", [len(s) for s in data.etsecs])
        if hasattr(data, "nooccnos"):
            emit(name, "nooccnos", [float(x) for x in data.nooccnos])
        if hasattr(data, "coreelectrons"):
            emit(name, "coreelectrons", [int(c) for c in data.coreelectrons])


if __name__ == "__main__":
    main()
