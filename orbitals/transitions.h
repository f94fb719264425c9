// Transition analysis of excited states: transition matrices, natural transition orbitals, the
// transition dipole and oscillator strength recomputed from the amplitudes, the largest
// de-excitation amplitude, amplitudes re-expressed in other orbitals, and the density of a
// closed-shell CIS state.  Most of it is made of methods of the amplitude and wave-function
// classes (orbitals/amplitudes.h); this header holds the free helpers and states the conventions.
//
// Amplitude conventions.  Each program prints the amplitudes c of a state with its own norm; the
// spectrum keeps it as AmplitudeNorm A, the sum of c^2 the program prints for one normalised
// state (Gaussian's restricted amplitudes 1/2, the other programs 1).  With
// mu_ia = <phi_i|r|phi_a> over the dipole integrals of the basis:
//   - restricted state given by one spatial vector ("XX", "CC", empty, or "AA" alone):
//       c^ = c / sqrt(A)  (so sum c^2 = 1),   mu = sqrt(2) * sum c^_ia mu_ia;
//   - restricted closed-shell state given as "AA" and "BB" vectors (EOM outputs): one
//     closed-shell transition with c^ = (c_AA + c_BB) / sqrt(2A), so that
//       mu = (sum_AA c mu + sum_BB c mu) / sqrt(A)   (the two spin parts add as amplitudes);
//   - unrestricted (and restricted open-shell) states: each spin's part c^ = c / sqrt(A) over its
//     own orbitals,  mu = sum_alpha c^ mu + sum_beta c^ mu;
//   - restricted triplets (spin label containing "triplet"): mu = 0.
// The oscillator strength is f = 2/3 dE |mu|^2 (atomic units).
// De-excitation amplitudes (the Y part of a TDDFT/RPA vector, which readers store as an amplitude
// from the virtual orbital back to the occupied one) enter the dipole as well: the transition
// dipole of an RPA state is sqrt(2) sum (X + Y)_ia mu_ia, and the readers' Y vectors carry the
// sign that makes that sum right.  Natural transition orbitals use the excitations (X) alone.
//
// Recomputed from the amplitudes an output prints, the dipole is as good as the printing: with
// every amplitude it matches the program's to its digits, but programs print only the larger
// ones (NWChem 0.05, Gaussian 0.1 or 0.01, GAMESS and Firefly a few per state), and the many small
// amplitudes left out of a TDDFT (RPA) state screen its transition coherently: the dipole from the
// printed ones overshoots by 10 - 50 % (a few per cent for TDA and CIS).  GAMESS's TDDFT output
// also prints the amplitudes of some orbitals with the opposite phase to its printed vectors
// (see the transition tests), which no reading of that file can repair.
//
// Natural transition orbitals: the normalised occupied x virtual matrix T (c^ above; one per spin
// of an open shell) is decomposed T = U diag(sigma) V^T.  Pair r (sigma_r >= 1e-12) gives the hole
// sum_k U[k, r] phi_k (occupied orbitals) and the particle sum_j V[j, r] phi_(n+j) (virtual
// orbitals); both carry sigma_r^2, the pair's weight (the weights of a normalised state sum to 1),
// as occupation, and the notes "hole(r, w)" / "part(r, w)" with w written with one decimal.  Each
// list holds hole 1, particle 1, hole 2, particle 2, ... in decreasing weight; a restricted set
// gets no beta list.  The decomposition runs through LAPACK's dgesdd on the rectangular matrix
// when the BLAS library carries it, otherwise through the square decomposition of the matrices.
//
// Scratch files: the density of a CIS state can dump its matrices ("!ReadyMO.mtx",
// "!ReadyAO.mtx", "!Ready_Tr.mtx") for debugging; they are written only when the environment
// variable ZT_DEBUG_MATRIX_DUMPS is set to a non-empty value other than "0", and then into the
// cache folder ($XDG_CACHE_HOME/zentoralis, else ~/.cache/zentoralis), never elsewhere.
#pragma once

#include <array>
#include <string>

#include "orbitals/amplitudes.h"

namespace zt {

class TCalculatedSpectr;
class TExcitedState;
class TMoUnit;

// The spin label names a triplet ("Triplet", "triplet", "Triplet-A", ...).
bool IsTripletLabel(const std::string& spinSymm);

// f = 2/3 * dE * |mu|^2 with dE in eV (converted to hartree) and mu in atomic units.
double OscillatorStrength(double excitationEnergyEV, const std::array<double, 3>& mu);

// The transition dipole of a state of a calculation, from its amplitudes, the spectrum's
// AmplitudeNorm and the calculation's dipole integrals (computed on first request and kept by
// the calculation).  False, with mu untouched, when the calculation has no MO set or no basis.
bool StateTransitionDipole(TMoUnit& unit, const TCalculatedSpectr& spectrum, const TExcitedState& state,
                           std::array<double, 3>& mu);

// The transition dipole computed from NTO pairs: sum over the pairs of
// f_spin * sigma_k <hole_k|r|particle_k>, sigma_k = sqrt(weight), f_spin = sqrt(2) for the pairs of
// a restricted closed-shell state (0 for a restricted triplet), 1 otherwise.  It equals the
// dipole of the excitation amplitudes (the de-excitations left out).
std::array<double, 3> NTOTransitionDipole(const TNTOs& ntos, const TDipoleInts& dipoleInts, bool closedShell,
                                          bool triplet);

// The unrelaxed one-particle density of an excited state over the basis functions of the set's
// orbitals (alpha plus beta), from its single-excitation amplitudes normalised as above (c^).  Per
// spin part, with X the excitation and Y the de-excitation amplitudes (occupied i, j; virtual a, b):
//   dD_ab = sum_i (X_ia X_ib + Y_ia Y_ib),   dD_ij = -sum_a (X_ia X_ja + Y_ia Y_ja),
// a closed-shell part giving the total of both spins (its c^ is spin-adapted), and
//   P = C (D0 + dD) C^T,   D0 = the occupations of the ground state (2 / 1 / 0 by count).
// dD has trace 0, so tr(P S) is the electron count whatever the amplitudes; with
// differenceOnly the ground-state part D0 is left out (tr(dP S) = 0).  A state without single
// excitations gives the ground-state density (or zero).  nullptr when the set has no orbitals.
std::unique_ptr<TQMatrix> ExcitedStateDensity(const TCorrelatedWaveFunction& wf, const TMOsSet& set,
                                              double amplitudeNorm, bool differenceOnly = false);

// The folder debug dumps go to, created when missing; "" when the dumps are off or the folder
// cannot be made.
std::string DebugDumpFolder();

}  // namespace zt
