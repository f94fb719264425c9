#!/usr/bin/env python3
"""Picks the NWChem dplot cube values the density window's points and line tests compare with.

Reads the water RHF/cc-pVDZ cubes that tools/run_density_refs.sh made (21 x 21 x 21 points,
+-2 Angstrom, step 0.2 Angstrom: tests/data/density3d/water_density_ref.cube and
water_homo_ref.cube, orbital 5) and writes tests/data/app/density_points_refs.txt:

  point <i> <j> <k> <x> <y> <z> <density> <homo>     twelve lattice points, coordinates in Angstrom
  row <i> <j> <k> <x> <y> <z> <density> <homo>       the row x = 0, y = 0 (k = 0..20), Angstrom

The last x-y row of NWChem's cubes (i = j = 20) is written as zeros by dplot, so no point is
taken there.

  tools/gen_density_points_refs.py
"""
import os

here = os.path.dirname(os.path.abspath(__file__))
data = os.path.join(here, "..", "tests", "data")


def read_cube(path):
    with open(path) as f:
        lines = f.read().split("\n")
    t = lines[2].split()
    natoms = int(t[0])
    origin = [float(v) for v in t[1:4]]
    n, steps = [], []
    for a in range(3):
        t = lines[3 + a].split()
        n.append(int(t[0]))
        steps.append([float(v) for v in t[1:4]])
    first = 6 + abs(natoms) + (1 if natoms < 0 else 0)
    values = [float(v) for line in lines[first:] for v in line.split()]
    assert len(values) == n[0] * n[1] * n[2], path
    return origin, n, steps, values


def main():
    rho = read_cube(os.path.join(data, "density3d", "water_density_ref.cube"))
    homo = read_cube(os.path.join(data, "density3d", "water_homo_ref.cube"))
    origin, n, steps, _ = rho

    def at(cube, i, j, k):
        return cube[3][(i * n[1] + j) * n[2] + k]

    # dplot's lattice is -2 + 0.2 i Angstrom on each axis (the cube prints it in bohr, rounded to
    # six decimals).
    def point(i, j, k):
        return [-2.0 + 0.2 * i, -2.0 + 0.2 * j, -2.0 + 0.2 * k]

    picks = [(10, 10, 10), (10, 10, 11), (10, 13, 7), (10, 7, 7), (10, 14, 8), (11, 10, 11),
             (12, 12, 12), (8, 11, 9), (5, 10, 10), (10, 3, 15), (15, 15, 5), (0, 0, 0)]
    out = ["# NWChem 7 dplot, water RHF/cc-pVDZ (tests/data/density3d/water_ccpvdz.out), coordinates in Angstrom",
           "# kind i j k x y z density homo(orbital 5)"]
    for kind, idx in [("point", picks), ("row", [(10, 10, k) for k in range(n[2])])]:
        for i, j, k in idx:
            x, y, z = point(i, j, k)
            out.append("%s %d %d %d %.1f %.1f %.1f %.10e %.10e"
                       % (kind, i, j, k, x, y, z, at(rho, i, j, k), at(homo, i, j, k)))
    dest = os.path.join(data, "app", "density_points_refs.txt")
    os.makedirs(os.path.dirname(dest), exist_ok=True)
    with open(dest, "w") as f:
        f.write("\n".join(out) + "\n")
    print("wrote", dest, len(out) - 2, "lines")


if __name__ == "__main__":
    main()
