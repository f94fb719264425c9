#!/bin/bash
# Makes the NWChem outputs and cube files the density jobs and grids are checked against.
#
# Runs Debian's NWChem 7 (package "nwchem") serially and copies the outputs, without NWChem's
# scratch files, to tests/data/density3d/ (the inputs are written there too, so every committed
# file can be remade):
#   * h2_sto3g, h3plus_sto3g (RHF) and h3_uhf_sto3g (linear H3, UHF doublet): hydrogen only, so
#     that lattice sums at 6 points per Angstrom are exact integrals to about 1e-6 (the error of a
#     sum over a Gaussian of exponent a on step h is about exp(-pi^2 / (2 a h^2)));
#   * water_ccpvdz: RHF/cc-pVDZ (spherical), O (0, 0, 0.1173), H (0, +-0.7572, -0.4692) Angstrom,
#     with dplot cubes (Gaussian format) of the HOMO (orbital 5) and of the total density:
#       water_homo.cube, water_density.cube        33 x 33 x 33 points, +-3.2 Angstrom, step 0.2
#       water_homo_ref.cube, water_density_ref.cube 21 x 21 x 21 points, +-2 Angstrom, step 0.2
#     (the second pair is the reference lattice the window tests use).
#
#   tools/run_density_refs.sh
set -euo pipefail

here="$(cd "$(dirname "$0")/.." && pwd)"
data="$here/tests/data/density3d"
mkdir -p "$data"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

scf_block() {  # $1: wave function keywords (one per line)
  echo "scf"
  printf '%s\n' "$@"
  echo "  print \"final evals\" \"final vectors\""
  echo "end"
}

write_inputs() {
  { echo "start h2_sto3g"; echo "title \"H2 RHF STO-3G\""
    echo "geometry units angstrom nocenter noautoz noautosym"
    echo "  H 0.0 0.0 -0.37"; echo "  H 0.0 0.0 0.37"; echo "end"
    echo "basis"; echo "  * library sto-3g"; echo "end"
    scf_block "  rhf" "  singlet"
    echo "task scf"; } > "$data/h2_sto3g.nw"
  { echo "start h3plus_sto3g"; echo "title \"H3+ RHF STO-3G\""; echo "charge 1"
    echo "geometry units angstrom nocenter noautoz noautosym"
    echo "  H  0.000000  0.502295 0.0"; echo "  H  0.435000 -0.251148 0.0"; echo "  H -0.435000 -0.251148 0.0"; echo "end"
    echo "basis"; echo "  * library sto-3g"; echo "end"
    scf_block "  rhf" "  singlet"
    echo "task scf"; } > "$data/h3plus_sto3g.nw"
  { echo "start h3_uhf_sto3g"; echo "title \"linear H3 UHF doublet STO-3G\""
    echo "geometry units angstrom nocenter noautoz noautosym"
    echo "  H 0.0 0.0 -0.93"; echo "  H 0.0 0.0 0.0"; echo "  H 0.0 0.0 0.93"; echo "end"
    echo "basis"; echo "  * library sto-3g"; echo "end"
    scf_block "  uhf" "  doublet"
    echo "task scf"; } > "$data/h3_uhf_sto3g.nw"
  { echo "start water_ccpvdz"; echo "title \"water RHF cc-pVDZ\""
    echo "geometry units angstrom nocenter noautoz noautosym"
    echo "  O 0.000000  0.000000  0.117300"; echo "  H 0.000000  0.757200 -0.469200"
    echo "  H 0.000000 -0.757200 -0.469200"; echo "end"
    echo "basis spherical"; echo "  * library cc-pvdz"; echo "end"
    scf_block "  rhf" "  singlet" "  thresh 1e-8"
    echo "task scf"
    # dplot: LimitXYZ in Angstrom, the number after each range is the number of intervals.
    for cube in "homo 33 3.2 orbital" "density 33 3.2 density" "homo_ref 21 2.0 orbital" "density_ref 21 2.0 density"; do
      set -- $cube
      echo "dplot"; echo "  title water_$1"; echo "  vectors water_ccpvdz.movecs"
      echo "  LimitXYZ"
      for axis in x y z; do echo "   -$3 $3 $(( $2 - 1 ))"; done
      echo "  spin total"
      if [[ $4 == orbital ]]; then echo "  orbitals view; 1; 5"; fi
      echo "  gaussian"; echo "  output water_$1.cube"; echo "end"
      echo "task dplot"
    done; } > "$data/water_ccpvdz.nw"
}

run() {  # $1: input base name; copies the output and the cube files it wrote
  local name=$1
  rm -rf "$work/run" && mkdir -p "$work/run"
  cp "$data/$name.nw" "$work/run/"
  (cd "$work/run" && nwchem "$name.nw" > "$name.out" 2> "$name.err") || {
    echo "nwchem failed on $name" >&2; tail "$work/run/$name.err" >&2; exit 1; }
  cp "$work/run/$name.out" "$data/$name.out"
  echo "$name: $(wc -c < "$data/$name.out") bytes"
  for cube in "$work/run"/*.cube; do
    [[ -e $cube ]] || continue
    cp "$cube" "$data/"
    echo "  $(basename "$cube"): $(wc -c < "$cube") bytes"
  done
}

write_inputs
for name in h2_sto3g h3plus_sto3g h3_uhf_sto3g water_ccpvdz; do
  run "$name"
done
