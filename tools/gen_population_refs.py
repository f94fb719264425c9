#!/usr/bin/python3
"""Mayer bond orders and Mulliken populations of GAMESS fixtures, computed by cclib (an independent
implementation), for the population tests.

Run once with Debian's python3-cclib (1.6.1 was used):

    /usr/bin/python3 tools/gen_population_refs.py [fixtures/gamess folder] > tests/data/orbitals/cclib_population_refs.txt

cclib reads the coefficients and the printed AO overlap matrix of each output and builds the
density itself.  Output: a "[file]" line per output, then
    mbo I J VALUE        Mayer bond order of atoms I < J (1-based), alpha and beta parts summed
    mpa_atom I VALUE     Mulliken gross population of atom I (alpha + beta)
    mpa_spin I VALUE     alpha minus beta Mulliken population of atom I (unrestricted only)
"""
import os
import sys

import numpy

import cclib
from cclib.method import MBO, MPA

FILES = ["dvb_sp.out", "dvb_un_sp.out"]


class Quiet:
    def initialize(self, n):
        pass

    def update(self, step, text):
        pass


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "..", "shared",
                                                                "fixtures", "gamess")
    print("# Mayer bond orders and Mulliken populations from cclib %s (tools/gen_population_refs.py)" %
          cclib.__version__)
    for name in FILES:
        data = cclib.io.ccread(os.path.join(folder, name))
        mbo = MBO(data)
        mbo.logger.disabled = True
        mbo.calculate()
        total = numpy.sum(numpy.array(mbo.fragresults), axis=0)
        print("[%s]" % name)
        n = total.shape[0]
        for i in range(n):
            for j in range(i + 1, n):
                print("mbo %d %d %.10f" % (i + 1, j + 1, total[i, j]))
        mpa = MPA(data)
        mpa.logger.disabled = True
        mpa.calculate()
        pops = numpy.array(mpa.fragcharges)  # cclib calls the populations "charges" here
        spins = getattr(mpa, "fragspins", None)
        for i, p in enumerate(pops):
            print("mpa_atom %d %.10f" % (i + 1, p))
        if spins is not None and len(data.mocoeffs) == 2:
            for i, s in enumerate(spins):
                print("mpa_spin %d %.10f" % (i + 1, s))


if __name__ == "__main__":
    main()
