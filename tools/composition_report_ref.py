#!/usr/bin/python3
"""Reference atom shares of every orbital of GAMESS's dvb_sp.out, by cclib.

For each molecular orbital and each atom, the C-squared share (CSPA: sum over the atom's
functions of c_i^2 / sum c^2) and the Mulliken share (MPA: sum over the atom's functions of
c_i (S c)_i) as cclib computes them (Debian package python3-cclib).  The MO composition report
grouped by atoms must give the same numbers ("Simple" and "Mulliken").  Run once; the output is
committed:

    /usr/bin/python3 tools/composition_report_ref.py ../shared/fixtures/gamess/dvb_sp.out \
        > tests/data/app/dvb_sp_composition_atoms.txt
"""
import logging
import sys

import cclib
from cclib.method import CSPA, MPA


def main():
    logging.disable(logging.INFO)
    path = sys.argv[1]
    data = cclib.io.ccread(path, loglevel=logging.ERROR)
    cspa = CSPA(data)
    cspa.calculate()
    mpa = MPA(data)
    mpa.calculate()
    nmo = data.mocoeffs[0].shape[0]
    natoms = len(data.atomnos)
    print("# cclib %s, %s; HOMO = orbital %d; columns: orbital (1-based), atom (1-based), CSPA share, MPA share"
          % (cclib.__version__, path.split("/")[-1], int(data.homos[0]) + 1))
    for k in range(nmo):
        for a in range(natoms):
            print("%d %d %.12f %.12f" % (k + 1, a + 1, cspa.fragresults[0][k][a], mpa.fragresults[0][k][a]))


if __name__ == "__main__":
    main()
