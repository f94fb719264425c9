#!/usr/bin/python3
"""Reference atom contributions of the HOMO of Gaussian's dvb_sp.out, by cclib.

Writes, for each atom, the C-squared (CSPA) and Mulliken (MPA) share of the HOMO as cclib
computes them (Debian package python3-cclib).  The fragments window with one group per atom must
give the same numbers (times 100).  Run once; the output is committed:

    /usr/bin/python3 tools/fragment_contributions_ref.py ../shared/fixtures/gaussian/dvb_sp.out \
        > tests/data/app/dvb_sp_homo_contributions.txt
"""
import logging
import sys

import cclib
from cclib.method import CSPA, MPA


def main():
    # The methods log their progress to standard output; only the numbers belong there.
    logging.disable(logging.INFO)
    path = sys.argv[1]
    data = cclib.io.ccread(path, loglevel=logging.ERROR)
    homo = int(data.homos[0])
    cspa = CSPA(data)
    cspa.calculate()
    mpa = MPA(data)
    mpa.calculate()
    print("# cclib %s, %s, HOMO = orbital %d (1-based); columns: atom (1-based), CSPA share, MPA share"
          % (cclib.__version__, path.split("/")[-1], homo + 1))
    print("homo %d" % (homo + 1))
    natoms = len(data.atomnos)
    for a in range(natoms):
        print("%d %.10f %.10f" % (a + 1, cspa.fragresults[0][homo][a], mpa.fragresults[0][homo][a]))


if __name__ == "__main__":
    main()
