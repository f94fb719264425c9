#!/usr/bin/env python3
"""Writes the large Molden file that bench/molden_load.cpp reads.

Runs Psi4 (the Debian package, command `psi4`) on naphthalene with aug-cc-pVQZ (1168 pure basis
functions, as many orbitals): a SAD guess and two SCF iterations are enough, since the benchmark
measures reading, not the quality of the orbitals.  Psi4's molden() writes the file in Molden's
own conventions (pure functions, "[5D]", "[7F]", "[9G]" lines), which the ORCA and Molpro readers
take.  The file (about 30 MB) is not committed: run this script once, then point the benchmark at
it with ZT_BENCH_MOLDEN=/path/to/naphthalene_aqz.molden (default: /tmp/zt_bench/naphthalene_aqz.molden).

Usage: tools/gen_molden_bench.py [output-folder]
"""
import os
import subprocess
import sys
import tempfile

GEOMETRY = """
0 1
C   0.000000   0.000000   0.000000
C   1.400000   0.000000   0.000000
C   2.100000   1.212436   0.000000
C   1.400000   2.424871   0.000000
C   0.000000   2.424871   0.000000
C  -0.700000   1.212436   0.000000
C  -2.100000   1.212436   0.000000
C  -2.800000   2.424871   0.000000
C  -2.100000   3.637307   0.000000
C  -0.700000   3.637307   0.000000
H   1.940000  -0.935307   0.000000
H   3.180000   1.212436   0.000000
H   1.940000   3.360178   0.000000
H  -2.640000   0.277129   0.000000
H  -3.880000   2.424871   0.000000
H  -2.640000   4.572178   0.000000
H  -0.160000   4.572178   0.000000
H  -0.540000  -0.935307   0.000000
symmetry c1
no_reorient
no_com
"""


def main():
    out_dir = sys.argv[1] if len(sys.argv) > 1 else "/tmp/zt_bench"
    os.makedirs(out_dir, exist_ok=True)
    target = os.path.join(out_dir, "naphthalene_aqz.molden")
    inp = f"""
molecule nap {{{GEOMETRY}}}
set basis aug-cc-pvqz
set scf_type df
set guess sad
set maxiter 2
set fail_on_maxiter false
set e_convergence 1e-2
set d_convergence 1e-2
e, wfn = energy('scf', return_wfn=True)
molden(wfn, '{target}')
"""
    with tempfile.TemporaryDirectory() as work:
        path = os.path.join(work, "input.dat")
        with open(path, "w") as f:
            f.write(inp)
        subprocess.run(["psi4", "-n", "4", path, os.path.join(work, "output.dat")], cwd=work, check=True)
    print(target, os.path.getsize(target), "bytes")


if __name__ == "__main__":
    main()
