#!/bin/bash
# Makes the NWChem output the transition analysis is checked on: formaldehyde, TD-B3LYP/STO-3G in
# the Tamm-Dancoff approximation (keyword "cis": no de-excitation vectors, whose small entries
# NWChem would not print), singlets and triplets, with the final MO vectors printed.  NWChem
# prints only amplitudes of magnitude 0.05 and more; a small basis keeps the weight of the
# unprinted ones low.  The transition test recomputes the transition dipoles and oscillator
# strengths from those amplitudes and vectors and compares them with the printed ones.
#
# Runs Debian's NWChem 7 (package "nwchem") serially; a run of seconds.  The input and the
# output (without NWChem's scratch files) go to tests/data/import/nwchem/.
#
#   tools/run_nwchem_transitions.sh
set -euo pipefail

here="$(cd "$(dirname "$0")/.." && pwd)"
data="$here/tests/data/import/nwchem"
mkdir -p "$data"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

cat > "$data/h2co_tda.nw" <<'NW'
start h2co_tda
title "formaldehyde TDA-B3LYP STO-3G singlets and triplets"
geometry units angstrom
  C   0.000000   0.000000  -0.528500
  O   0.000000   0.000000   0.677400
  H   0.000000   0.937700  -1.112700
  H   0.000000  -0.937700  -1.112700
end
basis
  * library sto-3g
end
dft
  xc b3lyp
  print "final evals" "final vectors"
end
tddft
  cis
  nroots 6
  singlet
  triplet
end
task tddft energy
NW

cp "$data/h2co_tda.nw" "$work/"
(cd "$work" && nwchem h2co_tda.nw > h2co_tda.out 2> h2co_tda.err)
cp "$work/h2co_tda.out" "$data/h2co_tda.out"
echo "wrote $data/h2co_tda.out"
