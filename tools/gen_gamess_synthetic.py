#!/usr/bin/python3
"""A large synthetic GAMESS output for the speed benchmark of the GAMESS reader, and cclib's time
on it and on the largest real fixture.

    /usr/bin/python3 tools/gen_gamess_synthetic.py [output path] [atoms]

writes a restricted run of `atoms` carbon atoms (default 70) with 6-31G(d)-like shells (S, L, L,
D: 15 cartesian functions per atom, 1050 in all), the coordinates, the basis listing and one full
set of eigenvectors in GAMESS's layout (five orbitals per block), with invented numbers.  The
default path is $XDG_CACHE_HOME/zentoralis/gamess_synthetic.out (~/.cache when unset), where
bench/gamess_load.cpp looks for it (or set ZT_GAMESS_SYNTHETIC).

With --cclib-times it then times cclib (best of three ccread calls) on that file and on
CdtetraM1B3LYP.log and prints "file bytes seconds MB/s" lines; the figures committed in
tests/data/import/gamess/cclib_timing.txt were made this way on the build machine.
"""
import os
import random
import sys
import time

SHELLS = [
    ("S", [(3047.5249, 0.001834737132), (457.36952, 0.01403732281), (103.94869, 0.06884262226),
           (29.210155, 0.2321844432), (9.2866630, 0.4679413484), (3.1639270, 0.3623119853)]),
    ("L", [(7.8682724, -0.1193324198, 0.06899906659), (1.8812885, -0.1608541517, 0.3164239610),
           (0.5442493, 1.143456438, 0.7443082909)]),
    ("L", [(0.1687144, 1.0, 1.0)]),
    ("D", [(0.8000000, 1.0)]),
]
LABELS = {"S": ["S"], "L": ["S", "X", "Y", "Z"], "D": ["XX", "YY", "ZZ", "XY", "XZ", "YZ"]}


def default_path():
    cache = os.environ.get("XDG_CACHE_HOME") or os.path.join(os.path.expanduser("~"), ".cache")
    return os.path.join(cache, "zentoralis", "gamess_synthetic.out")


def write(path, natoms):
    rnd = random.Random(20240521)
    nbf = natoms * 15
    out = []
    w = out.append
    w(" ----- synthetic output in the layout of GAMESS, for reader speed tests -----")
    w("          *         GAMESS VERSION = 30 SEP 2018 (R3)         *")
    w("")
    w(" RUN TITLE")
    w(" ---------")
    w(" synthetic carbon cluster")
    w("")
    w(" THE POINT GROUP OF THE MOLECULE IS C1      ")
    w(" THE ORDER OF THE PRINCIPAL AXIS IS     0")
    w("")
    w(" ATOM      ATOMIC                      COORDINATES (BOHR)")
    w("           CHARGE         X                   Y                   Z")
    for i in range(natoms):
        x, y, z = (i % 5) * 2.9, ((i // 5) % 5) * 2.9, (i // 25) * 2.9
        w(" %-10s %4.1f %16.10f    %16.10f    %16.10f" % ("C", 6.0, x, y, z))
    w("")
    w("     ATOMIC BASIS SET")
    w("     ----------------")
    w(" THE CONTRACTED PRIMITIVE FUNCTIONS HAVE BEEN UNNORMALIZED")
    w(" THE CONTRACTED BASIS FUNCTIONS ARE NOW NORMALIZED TO UNITY")
    w("")
    w("  SHELL TYPE  PRIMITIVE        EXPONENT          CONTRACTION COEFFICIENT(S)")
    w("")
    shell = 0
    prim = 0
    for i in range(natoms):
        w(" C         ")
        w("")
        for letter, prims in SHELLS:
            shell += 1
            for p in prims:
                prim += 1
                if letter == "L":
                    w(" %6d   %s %7d %21.7f %17.12f %18.12f" % (shell, letter, prim, p[0], p[1], p[2]))
                else:
                    w(" %6d   %s %7d %21.7f %17.12f" % (shell, letter, prim, p[0], p[1]))
            w("")
    w(" TOTAL NUMBER OF BASIS SET SHELLS             =%5d" % shell)
    w(" NUMBER OF CARTESIAN GAUSSIAN BASIS FUNCTIONS =%5d" % nbf)
    w(" NUMBER OF ELECTRONS                          =%5d" % (6 * natoms))
    w(" CHARGE OF MOLECULE                           =    0")
    w(" SPIN MULTIPLICITY                            =    1")
    w(" NUMBER OF OCCUPIED ORBITALS (ALPHA)          =%5d" % (3 * natoms))
    w(" NUMBER OF OCCUPIED ORBITALS (BETA )          =%5d" % (3 * natoms))
    w(" TOTAL NUMBER OF ATOMS                        =%5d" % natoms)
    w(" THE NUCLEAR REPULSION ENERGY IS     1000.0000000000")
    w("")
    w(" FINAL RHF ENERGY IS    %16.10f AFTER  20 ITERATIONS" % (-37.6 * natoms))
    w("")
    w("          ------------")
    w("          EIGENVECTORS")
    w("          ------------")
    w("")
    rows = []
    for i in range(natoms):
        for letter, _ in SHELLS:
            for lab in LABELS[letter]:
                rows.append((i + 1, lab))
    energies = sorted(rnd.uniform(-11.5, 3.0) for _ in range(nbf))
    for b in range(0, nbf, 5):
        cols = range(b, min(b + 5, nbf))
        w("                 " + "".join("%11d" % (c + 1) for c in cols))
        w("               " + "".join("%11.4f" % energies[c] for c in cols))
        w("               " + "".join("  %-9s" % "A" for c in cols))
        for r, (atom, lab) in enumerate(rows):
            # GAMESS puts short labels so that they end in column 14, longer ones run left
            field = {1: "  %s ", 2: " %s ", 3: " %s", 4: "%s"}[len(lab)] % lab
            w("%5d  %-2s%2d%s" % (r + 1, "C", atom, field) + "".join("%11.6f" % rnd.uniform(-1, 1) for c in cols))
        w("")
    w(" ...... END OF RHF CALCULATION ......")
    w("")
    w("                       TOTAL ENERGY =   %16.10f" % (-37.6 * natoms))
    w(" EXECUTION OF GAMESS TERMINATED NORMALLY")
    os.makedirs(os.path.dirname(os.path.abspath(path)), exist_ok=True)
    with open(path, "w") as f:
        f.write("\n".join(out) + "\n")
    return nbf


def cclib_time(path):
    import logging
    import cclib
    best = None
    for _ in range(3):
        t = time.perf_counter()
        data = cclib.io.ccread(path, loglevel=logging.ERROR)
        dt = time.perf_counter() - t
        best = dt if best is None else min(best, dt)
    size = os.path.getsize(path)
    return size, best, data


def main():
    args = [a for a in sys.argv[1:] if not a.startswith("--")]
    path = args[0] if args else default_path()
    natoms = int(args[1]) if len(args) > 1 else 70
    nbf = write(path, natoms)
    print("# wrote %s: %d atoms, %d basis functions, %d bytes" % (path, natoms, nbf, os.path.getsize(path)))
    if "--cclib-times" in sys.argv:
        import cclib
        print("# cclib %s, best of 3 ccread calls" % cclib.__version__)
        fixtures = os.environ.get("ZT_FIXTURES_DIR", "/work/shared/fixtures")
        for p in (os.path.join(fixtures, "gamess", "CdtetraM1B3LYP.log"), path):
            size, secs, data = cclib_time(p)
            print("%s %d %.4f %.2f nbasis=%s" % (os.path.basename(p), size, secs, size / secs / 1e6,
                                                 getattr(data, "nbasis", "?")))


if __name__ == "__main__":
    main()
