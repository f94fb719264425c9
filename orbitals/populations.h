// Population analysis of a calculation: overlap and density matrices, Mulliken gross
// populations and overlap populations, Mayer bond orders, inter-atomic bond-order sums and
// valences.  The analyses themselves are members of TMoUnit (declared in calculation.h,
// defined in populations.cpp); this header adds what the windows, tools and tests need on top:
// the texts, sums per atom, and the overlap of every calculation of a document.
//
// Formulas (N basis functions, S overlap, D density; open shell = unrestricted or ROHF):
//   gross population   q_i = sum_j D_ij S_ji            (open shell q = q_alpha + q_beta)
//   Mulliken matrix    M_ij = D_ij S_ij                  (open shell (Da + Db)_ij S_ij)
//   Mayer bond order   B_ij = P_ij P_ji,  P = D S        (open shell 2 (Pa_ij Pa_ji + Pb_ij Pb_ji))
//   DSDS(a, c)         = sum over k in A, l in C of T_kl T_lk,  T = P (open shell Pa + Pb)
//   full valence       FullVal(k) = 2 q_k - sum over l in A(k) of T_kl T_lk
//   bond valence       closed shell FullVal(k); open shell sum over m outside A(k) of B_km
// The products run through the BLAS library when one is present (ALGLIB otherwise); the
// element-wise work is O(N^2).  Peak extra memory of the bond orders: about 4 N^2 doubles for an
// open shell, 3 N^2 for a closed shell, besides the stored results.
//
// An overlap or density matrix whose order is not the MO list's number of basis functions is
// refused with the warning below, never indexed.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "numerics/onedlist.h"
#include "numerics/qmatrix.h"

namespace zt {

class TMoUnit;
class TAtoms;

// The warning shown when a calculation has no usable overlap matrix (lines joined by "\r").
extern const char* const kNoOverlapWarning;

// Progress texts; each is followed by the file-name part of the calculation's name in double
// quotes.
inline constexpr const char* kOverlapProgressText = "Calculating overlap matrix...";
inline constexpr const char* kDensityProgressText = "Calculating density matrix for ";
inline constexpr const char* kGrossProgressText = "Calculating Gross populations for ";
inline constexpr const char* kMullikenProgressText = "Calculating Mulliken matrix for ";
inline constexpr const char* kBondOrdersProgressText = "Calculating Bond Orders matrix for ";
inline constexpr const char* kDipoleProgressText = "Calculating dipole matrix...";

// The text after the last "/" or "\" of a path.
std::string FileNamePart(const std::string& path);

// ---- sums per atom (atoms' FirstPosInOccLst..LastPosInOccLst blocks) ----
// Entry a = the sum of `perFunction` over the functions of atom a (0 for an atom without any).
std::vector<double> SumPerAtom(const TAtoms& atoms, const TOneDList& perFunction);
// Atoms x atoms: item (a, c) = the sum of M over the functions of a (rows) and of c (columns).
std::unique_ptr<TQMatrix> SumPerAtomPair(const TAtoms& atoms, const TQMatrix& m);

// What a report of the populations of one calculation holds, per atom.
struct TAtomPopulationReport {
  std::vector<double> Gross;         // Mulliken gross population
  std::vector<double> Charges;       // the atom's charge (valence charge of an ECP atom) - gross
  std::vector<double> SpinGross;     // alpha - beta gross population (open shell; else empty)
  std::vector<double> FullValence;   // sum of FullValList over the atom
  std::vector<double> BondValence;   // sum of BondValList over the atom
  std::unique_ptr<TQMatrix> BondOrders;  // Mayer bond orders between atoms (sums of B)
};
// Runs the gross populations and bond orders on the calculation and sums them per atom;
// nullptr when the calculation has no usable overlap matrix.
std::unique_ptr<TAtomPopulationReport> MakeAtomPopulationReport(TMoUnit& unit);

}  // namespace zt
