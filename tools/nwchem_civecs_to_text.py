#!/usr/bin/env python3
"""Writes the complete TDDFT amplitudes of an NWChem ".civecs_singlet" file as text.

NWChem ("civecs" in its tddft block) writes the vectors of every root as a Fortran unformatted
file: records tda, ipol, nroots, nocc(ipol), nmo(ipol), nfc(ipol), nfv(ipol), nov(ipol), an empty
record, then per root its energy (hartree), <S^2>, X+Y and, unless tda, X-Y; each vector runs over
the occupied x virtual pairs with the virtual index fastest.  NWChem prints only amplitudes of
magnitude 0.05 and more in its output; this file lets a test recompute the transition dipoles
from all of them.

Output, one block per root (restricted runs only):
    root <n> <energy in hartree>
    <i> <a> <X> <Y>          (orbital numbers 1-based; pairs with |X| or |Y| >= threshold)
X = ((X+Y) + (X-Y)) / 2 and Y = ((X+Y) - (X-Y)) / 2 with NWChem's sign of Y (the one its output
prints), so that the transition dipole is sqrt(2) * sum (X + Y)_ia <i|r|a>.

    tools/nwchem_civecs_to_text.py FILE.civecs_singlet OUT.txt [threshold]
"""
import struct
import sys


def records(data):
    p = 0
    while p < len(data):
        n = struct.unpack("<i", data[p:p + 4])[0]
        yield data[p + 4:p + 4 + n]
        p += 8 + n


def main():
    src, dst = sys.argv[1], sys.argv[2]
    threshold = float(sys.argv[3]) if len(sys.argv) > 3 else 1e-6
    recs = list(records(open(src, "rb").read()))
    ints = lambda r: struct.unpack("<%dq" % (len(r) // 8), r)
    tda = ints(recs[0])[0] != 0
    ipol = ints(recs[1])[0]
    nroots = ints(recs[2])[0]
    if ipol != 1:
        sys.exit("only restricted runs are supported")
    nocc = ints(recs[3])[0]
    nmo = ints(recs[4])[0]
    nfc = ints(recs[5])[0]
    nfv = ints(recs[6])[0]
    nov = ints(recs[7])[0]
    nvir = nmo - nocc - nfv
    nact = nocc - nfc
    assert nact * nvir == nov, (nocc, nmo, nfc, nfv, nov)
    k = 9  # after the empty record
    with open(dst, "w") as out:
        out.write("# complete TDDFT amplitudes from %s (%s), |X| or |Y| >= %g\n" % (src.split("/")[-1], "TDA" if tda else "RPA", threshold))
        for root in range(1, nroots + 1):
            energy = struct.unpack("<d", recs[k])[0]
            k += 2
            xpy = struct.unpack("<%dd" % nov, recs[k])
            k += 1
            if tda:
                xmy = xpy
            else:
                xmy = struct.unpack("<%dd" % nov, recs[k])
                k += 1
            out.write("root %d %.10f\n" % (root, energy))
            for idx in range(nov):
                x = (xpy[idx] + xmy[idx]) / 2
                y = (xpy[idx] - xmy[idx]) / 2
                if abs(x) >= threshold or abs(y) >= threshold:
                    i = nfc + idx // nvir + 1
                    a = nocc + idx % nvir + 1
                    out.write("%d %d %.8e %.8e\n" % (i, a, x, y))


if __name__ == "__main__":
    main()
