#!/bin/bash
# Makes the NWChem outputs the NWChem reader is tested and measured on.
#
# Runs Debian's NWChem 7 (package "nwchem", binary "nwchem") serially on the small inputs written
# below (formaldehyde, water, and iodomethane and silver hydride with effective core potentials from
# NWChem's own library; runs of seconds) and copies each output, without NWChem's scratch files, to
# tests/data/import/nwchem/.  The inputs are written there too, so every committed
# output can be remade.  With --bench DIR it also makes the large output of the load benchmark
# (a linear alkane, STO-3G, over 1000 basis functions, every final vector printed) in DIR; that
# file is not committed (it is tens of megabytes).
#
#   tools/run_nwchem_refs.sh                    # the small outputs
#   tools/run_nwchem_refs.sh ch3i_ecp agh_ecp   # only the outputs named
#   tools/run_nwchem_refs.sh --bench /tmp       # the benchmark output as well
#
# Four outputs hold several runs: jobs of two tasks (neutral then cation, cation then neutral,
# singlet then triplet) and an optimisation that prints the vectors of every SCF.
#
# The potentials' outputs also run NWChem's property module ("mulliken"), whose gross populations
# (five decimals) and bond indices are the references of the charges with potentials.
#
# After a run, tools/gen_nwchem_refs.py writes the cclib numbers for the outputs.
set -euo pipefail

here="$(cd "$(dirname "$0")/.." && pwd)"
data="$here/tests/data/import/nwchem"
bench=""
only=()
if [[ "${1:-}" == "--bench" ]]; then bench="${2:?folder}"; else only=("$@"); fi
mkdir -p "$data"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

h2co_geometry() {
  cat <<'GEO'
geometry units angstrom
  C   0.000000   0.000000  -0.528500
  O   0.000000   0.000000   0.677400
  H   0.000000   0.937700  -1.112700
  H   0.000000  -0.937700  -1.112700
end
GEO
}

water_geometry() {  # $1: extra geometry keywords
  cat <<GEO
geometry units angstrom $1
  O   0.000000   0.000000   0.117300
  H   0.000000   0.757200  -0.469200
  H   0.000000  -0.757200  -0.469200
end
GEO
}

write_inputs() {
  # RHF and B3LYP, 6-31G*, spherical and cartesian d shells
  for kind in spherical cartesian; do
    short=${kind:0:3}
    { echo "start h2co_rhf_$short"; echo "title \"formaldehyde RHF 6-31G* $kind\""; h2co_geometry
      echo "basis $kind"; echo "  * library 6-31g*"; echo "end"
      echo "scf"; echo "  rhf"; echo "  singlet"; echo "  print \"final evals\" \"final vectors\""; echo "end"
      echo "task scf"; } > "$data/h2co_rhf_$short.nw"
    { echo "start h2co_b3lyp_$short"; echo "title \"formaldehyde B3LYP 6-31G* $kind\""; h2co_geometry
      echo "basis $kind"; echo "  * library 6-31g*"; echo "end"
      echo "dft"; echo "  xc b3lyp"; echo "  print \"final evals\" \"final vectors\""; echo "end"
      echo "task dft"; } > "$data/h2co_b3lyp_$short.nw"
  done
  # UKS cation (doublet)
  { echo "start h2co_uks_cation"; echo "title \"formaldehyde cation UB3LYP 6-31G*\""; echo "charge 1"; h2co_geometry
    echo "basis spherical"; echo "  * library 6-31g*"; echo "end"
    echo "dft"; echo "  xc b3lyp"; echo "  odft"; echo "  mult 2"; echo "  print \"final evals\" \"final vectors\""; echo "end"
    echo "task dft"; } > "$data/h2co_uks_cation.nw"
  # UHF and ROHF cation through the SCF module
  for wf in uhf rohf; do
    { echo "start h2co_${wf}_cation"; echo "title \"formaldehyde cation ${wf^^} 6-31G\""; echo "charge 1"; h2co_geometry
      echo "basis"; echo "  * library 6-31g"; echo "end"
      echo "scf"; echo "  $wf"; echo "  doublet"; echo "  print \"final evals\" \"final vectors\""; echo "end"
      echo "task scf"; } > "$data/h2co_${wf}_cation.nw"
  done
  # TDDFT, singlets and triplets
  { echo "start h2co_tddft"; echo "title \"formaldehyde TD-B3LYP 6-31G singlets and triplets\""; h2co_geometry
    echo "basis"; echo "  * library 6-31g"; echo "end"
    echo "dft"; echo "  xc b3lyp"; echo "  print \"final evals\" \"final vectors\""; echo "end"
    echo "tddft"; echo "  nroots 4"; echo "end"
    echo "task tddft energy"; } > "$data/h2co_tddft.nw"
  # TDDFT of the open-shell cation (alpha and beta amplitudes)
  { echo "start h2co_uks_tddft"; echo "title \"formaldehyde cation TD-UB3LYP 6-31G\""; echo "charge 1"; h2co_geometry
    echo "basis"; echo "  * library 6-31g"; echo "end"
    echo "dft"; echo "  xc b3lyp"; echo "  odft"; echo "  mult 2"; echo "  print \"final evals\" \"final vectors\""; echo "end"
    echo "tddft"; echo "  nroots 3"; echo "end"
    echo "task tddft energy"; } > "$data/h2co_uks_tddft.nw"
  # TCE EOM-CCSD with symmetry (every irrep) and in c1, with transition moments
  for sym in c2v c1; do
    extra=""; roots=2
    if [[ $sym == c1 ]]; then extra="noautosym"; roots=3; fi
    { echo "start water_eom_$sym"; echo "title \"water EOM-CCSD 6-31G $sym\""; water_geometry "$extra"
      echo "basis"; echo "  * library 6-31g"; echo "end"
      echo "scf"; echo "  rhf"; echo "  singlet"; echo "  print \"final evals\" \"final vectors\""; echo "end"
      echo "tce"; echo "  ccsd"; echo "  nroots $roots"; echo "  dipole"; echo "end"
      echo "task tce energy"; } > "$data/water_eom_$sym.nw"
  done
  # Effective core potentials from NWChem's library: LANL2DZ on I (46 core electrons) with 6-31G*
  # on C and H, and the Stuttgart RSC 1997 potential on Ag (28); RHF, every vector and its analysis
  # printed, then the Mulliken populations and bond indices of the property module.
  { echo "start ch3i_ecp"; echo "title \"iodomethane RHF, LANL2DZ ECP on I, 6-31G* on C and H\""
    echo "geometry units angstrom"
    echo "  C   0.000000   0.000000  -1.817000"; echo "  I   0.000000   0.000000   0.322000"
    echo "  H   0.000000   1.028000  -2.170000"; echo "  H   0.890274  -0.514000  -2.170000"
    echo "  H  -0.890274  -0.514000  -2.170000"; echo "end"
    echo "basis spherical"; echo "  C library 6-31g*"; echo "  H library 6-31g*"; echo "  I library lanl2dz_ecp"; echo "end"
    echo "ecp"; echo "  I library lanl2dz_ecp"; echo "end"
    echo "scf"; echo "  rhf"; echo "  singlet"; echo "  print \"final vectors\" \"final vectors analysis\""; echo "end"
    echo "property"; echo "  mulliken"; echo "end"
    echo "task scf property"; } > "$data/ch3i_ecp.nw"
  { echo "start agh_ecp"; echo "title \"silver hydride RHF, Stuttgart RSC 1997 ECP on Ag, 6-31G* on H\""
    echo "geometry units angstrom"; echo "  Ag  0.000000   0.000000   0.000000"; echo "  H   0.000000   0.000000   1.618000"; echo "end"
    echo "basis spherical"; echo "  Ag library \"stuttgart rsc 1997 ecp\""; echo "  H library 6-31g*"; echo "end"
    echo "ecp"; echo "  Ag library \"stuttgart rsc 1997 ecp\""; echo "end"
    echo "scf"; echo "  rhf"; echo "  singlet"; echo "  print \"final vectors\" \"final vectors analysis\""; echo "end"
    echo "property"; echo "  mulliken"; echo "end"
    echo "task scf property"; } > "$data/agh_ecp.nw"
}

# Jobs of several runs, as users write them: one input with several tasks, and an optimisation
# whose SCF prints its vectors at every geometry.  Each task prints its own counts, charge and
# energy (the SCF and DFT modules spell them differently); the loads read the last finished one.
write_run_inputs() {
  local water='geometry units angstrom
  O   0.000000   0.000000   0.117300
  H   0.000000   0.757200  -0.469200
  H   0.000000  -0.757200  -0.469200
end
basis spherical
  * library 6-31g*
end'
  local dft='dft
  xc b3lyp
  print "final evals" "final vectors"
end'
  local uhf='scf
  uhf
  doublet
  print "final evals" "final vectors"
end'
  # the neutral molecule (RKS), then the cation (UHF)
  printf '%s\n' 'start h2o_neutral_cation' 'title "water B3LYP 6-31G*, then the cation UHF, one job"' \
    "$water" "$dft" 'task dft' 'charge 1' "$uhf" 'task scf' > "$data/h2o_neutral_cation.nw"
  # the cation (UHF), then the neutral molecule (RKS)
  printf '%s\n' 'start h2o_cation_neutral' 'title "water cation UHF 6-31G*, then the neutral B3LYP, one job"' \
    'charge 1' "$water" "$uhf" 'task scf' 'charge 0' "$dft" 'task dft' > "$data/h2o_cation_neutral.nw"
  # the singlet (RHF), then the triplet (UHF), each task with the property module after its SCF
  printf '%s\n' 'start nh3_singlet_triplet' \
    'title "ammonia RHF STO-3G, then the triplet UHF, a property task after each"' \
    'geometry units angstrom' '  N   0.000000   0.000000   0.116700' '  H   0.000000   0.939300  -0.272300' \
    '  H   0.813400  -0.469600  -0.272300' '  H  -0.813400  -0.469600  -0.272300' 'end' \
    'basis' '  * library sto-3g' 'end' \
    'scf' '  rhf' '  singlet' '  print "final evals" "final vectors"' 'end' 'property' '  mulliken' 'end' \
    'task scf property' \
    'scf' '  uhf' '  triplet' '  print "final evals" "final vectors"' 'end' 'task scf property' \
    > "$data/nh3_singlet_triplet.nw"
  # an optimisation, vectors printed by every SCF (the line-search ones as well)
  printf '%s\n' 'start h2o_opt' 'title "water RHF 6-31G* optimisation"' "$water" \
    'scf' '  rhf' '  singlet' '  print "final evals" "final vectors"' 'end' 'task scf optimize' \
    > "$data/h2o_opt.nw"
}

run() {  # $1: input base name, $2: output folder
  local name=$1 out=$2
  rm -rf "$work/run" && mkdir -p "$work/run"
  cp "$data/$name.nw" "$work/run/"
  (cd "$work/run" && nwchem "$name.nw" > "$name.out" 2> "$name.err") || {
    echo "nwchem failed on $name" >&2; tail "$work/run/$name.err" >&2; exit 1; }
  cp "$work/run/$name.out" "$out/$name.out"
  echo "$name: $(wc -c < "$out/$name.out") bytes"
}

if [[ -z "$bench" ]]; then
write_inputs
write_run_inputs
names=(h2co_rhf_sph h2co_rhf_car h2co_b3lyp_sph h2co_b3lyp_car h2co_uks_cation h2co_uhf_cation
       h2co_rohf_cation h2co_tddft h2co_uks_tddft water_eom_c2v water_eom_c1 ch3i_ecp agh_ecp
       h2o_neutral_cation h2o_cation_neutral nh3_singlet_triplet h2o_opt)
if (( ${#only[@]} )); then names=("${only[@]}"); fi
for name in "${names[@]}"; do
  run "$name" "$data"
done
fi

if [[ -n "$bench" ]]; then
  # C(n)H(2n+2) zig-zag chain: 6n+2 basis functions in STO-3G; n = 170 gives 1022.
  n=170
  {
    echo "start alkane_bench"; echo "title \"C${n}H$((2*n+2)) STO-3G, every final vector\""
    echo "geometry units angstrom noautoz noautosym"
    python3 - "$n" <<'PY'
import math, sys
n = int(sys.argv[1])
cc, ch, half = 1.53, 1.09, math.radians(109.5) / 2
dx, dy = cc * math.sin(half), cc * math.cos(half) / 2
for i in range(n):
    x, y = i * dx, (dy if i % 2 else -dy)
    s = 1 if i % 2 else -1
    print(f"  C {x:12.6f} {y:12.6f} {0.0:12.6f}")
    for z in (0.89, -0.89):
        print(f"  H {x:12.6f} {y + s * 0.63:12.6f} {z:12.6f}")
    if i == 0:
        print(f"  H {x - 1.03:12.6f} {y - 0.36:12.6f} {0.0:12.6f}")
    if i == n - 1:
        print(f"  H {x + 1.03:12.6f} {y + s * 0.36:12.6f} {0.0:12.6f}")
PY
    echo "end"
    echo "basis"; echo "  * library sto-3g"; echo "end"
    echo "scf"; echo "  rhf"; echo "  singlet"; echo "  print \"final evals\" \"final vectors\""; echo "end"
    echo "task scf"
  } > "$work/alkane_bench.nw"
  mkdir -p "$bench"
  rm -rf "$work/run" && mkdir -p "$work/run" && cp "$work/alkane_bench.nw" "$work/run/"
  (cd "$work/run" && mpirun --allow-run-as-root -np 2 nwchem alkane_bench.nw > "$bench/alkane_bench.out" 2> alkane_bench.err) || {
    echo "nwchem failed on the benchmark input" >&2; tail "$work/run/alkane_bench.err" >&2; exit 1; }
  echo "benchmark output: $bench/alkane_bench.out ($(wc -c < "$bench/alkane_bench.out") bytes)"
fi
