#!/bin/bash
# Makes the NWChem runs whose complete TDDFT amplitudes the transition tests recompute the
# oscillator strengths from (NWChem prints only amplitudes of magnitude 0.05 and more; the
# "civecs" keyword writes all of them, which tools/nwchem_civecs_to_text.py turns into text):
#
#   h2co_rpa_civecs   formaldehyde, TD-B3LYP (RPA) / 6-31G, 4 singlets, final vectors printed;
#   dvb_td_replica    trans-divinylbenzene at the geometry of ../shared/fixtures/gamess/dvb_td.out
#                     (GAMESS's principal-axis frame, atoms in its order), B3LYP / 3-21G with
#                     cartesian functions, RPA, 10 singlets: the same calculation as that GAMESS
#                     output (its printed energies and oscillator strengths agree to 4 digits),
#                     with all amplitudes and the final vectors.
#
# Runs Debian's NWChem 7 (package "nwchem") serially: seconds for h2co, about 7 minutes for dvb.
# Inputs, outputs (without scratch files) and amplitude texts go to tests/data/import/nwchem/.
#
#   tools/run_nwchem_civecs.sh [h2co|dvb|all]
set -euo pipefail

here="$(cd "$(dirname "$0")/.." && pwd)"
data="$here/tests/data/import/nwchem"
what="${1:-all}"
mkdir -p "$data"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

run() {  # name
  local name="$1"
  cp "$data/$name.nw" "$work/"
  (cd "$work" && nwchem "$name.nw" > "$name.out" 2> "$name.err")
  cp "$work/$name.out" "$data/$name.out"
  python3 "$here/tools/nwchem_civecs_to_text.py" "$work/$name.civecs_singlet" "$data/$name.txt" 1e-6
  echo "wrote $data/$name.out and $data/$name.txt"
}

if [[ "$what" == all || "$what" == h2co ]]; then
cat > "$data/h2co_rpa_civecs.nw" <<'NW'
start h2co_rpa_civecs
title "formaldehyde TD-B3LYP 6-31G singlets, all amplitudes"
geometry units angstrom
  C   0.000000   0.000000  -0.528500
  O   0.000000   0.000000   0.677400
  H   0.000000   0.937700  -1.112700
  H   0.000000  -0.937700  -1.112700
end
basis
  * library 6-31g
end
dft
  xc b3lyp
  print "final evals" "final vectors"
end
tddft
  rpa
  nroots 4
  singlet
  notriplet
  civecs
end
task tddft energy
NW
run h2co_rpa_civecs
fi

if [[ "$what" == all || "$what" == dvb ]]; then
cat > "$data/dvb_td_replica.nw" <<'NW'
start dvb_td_replica
title "dvb TD-B3LYP 3-21G (cartesian) at the geometry of GAMESS's dvb_td.out, 10 singlets"
geometry units angstrom noautoz nocenter noautosym
  C 1.41416650 -0.23680552 0.00000000
  C -1.41416650 0.23680552 0.00000000
  C 0.48901058 -1.31675077 0.00000000
  C -0.48901058 1.31675077 0.00000000
  C -0.89447636 -1.08679839 0.00000000
  C 0.89447636 1.08679839 0.00000000
  H 0.86863444 -2.34780204 0.00000000
  H -0.86863444 2.34780204 0.00000000
  H -1.58693854 -1.93764174 0.00000000
  H 1.58693854 1.93764174 0.00000000
  C -2.88212803 0.53450785 0.00000000
  C 2.88212803 -0.53450785 0.00000000
  H -3.13289285 1.60655757 0.00000000
  H 3.13289285 -1.60655757 0.00000000
  C -3.88177943 -0.36419260 0.00000000
  C 3.88177943 0.36419260 0.00000000
  H -3.70144214 -1.44522889 0.00000000
  H 3.70144214 1.44522889 0.00000000
  H -4.93192250 -0.04815351 0.00000000
  H 4.93192250 0.04815351 0.00000000
end
basis cartesian
  * library 3-21G
end
dft
  xc b3lyp
  grid fine
  print "final evals" "final vectors"
end
tddft
  rpa
  nroots 10
  singlet
  notriplet
  civecs
end
task tddft energy
NW
run dvb_td_replica
fi
