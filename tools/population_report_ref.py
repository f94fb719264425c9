#!/usr/bin/python3
"""Reference atom populations of GAMESS's divinylbenzene outputs for the population report tests.

For each output: the "Simple" population of every atom (sum over the occupied orbitals of the
occupation times the share sum_{i in atom} c_i^2 / sum c^2), computed twice -- once here with
NumPy from the coefficients as cclib parsed them, once by cclib's own CSPA -- and cclib's
Mulliken (MPA) population and, for the unrestricted output, its alpha-minus-beta spin
population.  Run once with Debian's python3-cclib (1.6.1 was used); the output is committed:

    /usr/bin/python3 tools/population_report_ref.py ../shared/fixtures/gamess \
        > tests/data/app/dvb_population_report_refs.txt

Output: a "[file]" line per output, then
    simple ATOM NUMPY_VALUE CSPA_VALUE
    mpa ATOM VALUE
    spin ATOM VALUE          (unrestricted only)
Atoms are 1-based.
"""
import logging
import os
import sys

import numpy

import cclib
from cclib.method import CSPA, MPA

FILES = ["dvb_sp.out", "dvb_un_sp.out"]


def main():
    logging.disable(logging.INFO)
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "..", "shared",
                                                                "fixtures", "gamess")
    print("# Simple (NumPy and cclib CSPA) and Mulliken populations per atom, cclib %s "
          "(tools/population_report_ref.py)" % cclib.__version__)
    for name in FILES:
        data = cclib.io.ccread(os.path.join(folder, name), loglevel=logging.ERROR)
        natoms = len(data.atomnos)
        unrestricted = len(data.mocoeffs) == 2
        weight = 1.0 if unrestricted else 2.0
        simple = numpy.zeros(natoms)
        for spin, coeffs in enumerate(data.mocoeffs):
            nocc = int(data.homos[spin]) + 1
            for k in range(nocc):
                c = numpy.array(coeffs[k])
                s = numpy.dot(c, c)
                if s <= 0:
                    continue
                for a in range(natoms):
                    idx = data.atombasis[a]
                    simple[a] += weight * numpy.sum(c[idx] ** 2) / s
        cspa = CSPA(data)
        cspa.logger.disabled = True
        cspa.calculate()
        cspa_pop = numpy.array(cspa.fragcharges)
        mpa = MPA(data)
        mpa.logger.disabled = True
        mpa.calculate()
        print("[%s]" % name)
        for a in range(natoms):
            print("simple %d %.10f %.10f" % (a + 1, simple[a], cspa_pop[a]))
        for a in range(natoms):
            print("mpa %d %.10f" % (a + 1, mpa.fragcharges[a]))
        if unrestricted:
            for a in range(natoms):
                print("spin %d %.10f" % (a + 1, mpa.fragspins[a]))


if __name__ == "__main__":
    main()
