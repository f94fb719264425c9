// Fast one-electron integrals over whole shells of contracted functions.
//
// The primitive kernels (chem/primints.h) build and multiply polynomials for every pair of
// primitives and every pair of functions; they are the reference.  Matrix builders use this
// engine instead: consecutive functions that share centre, L and exponents are grouped into a
// shell (with one or more contractions of those exponents); for a pair of shells the integrals over all cartesian
// monomials are computed once per primitive pair by the Obara-Saika recurrence, contracted, and
// turned into the functions' integrals through the coefficients of their polynomials
// (AOToPoly).  The results are the same integrals as the kernels give, to rounding (the
// kernels drop polynomial terms below 1e-12, so the two agree to about 1e-12 relative).
#pragma once

#include <cstddef>
#include <vector>

namespace zt {

// One contracted function: code, centre (bohr) and primitives.
struct TGaussFunctionData {
  int Code = 0;
  double X = 0, Y = 0, Z = 0;
  std::vector<double> Alphas;
  std::vector<double> Coefs;
};

// The operators the engine integrates: phi1 op phi2.
struct TOneElectronOperator {
  enum EKind {
    Overlap,    // 1
    Multipole,  // (x-Ox)^mX (y-Oy)^mY (z-Oz)^mZ
    Lx,         // (y-Oy) d/dz - (z-Oz) d/dy
    Ly,         // (z-Oz) d/dx - (x-Ox) d/dz
    Lz,         // (x-Ox) d/dy - (y-Oy) d/dx
    L2,         // the nine-term L^2 of CalcPrimitiveL2 about O
    Laplace,    // nabla^2 (no factor -1/2)
  };
  EKind Kind = Overlap;
  int mX = 0, mY = 0, mZ = 0;
  double Ox = 0, Oy = 0, Oz = 0;

  static TOneElectronOperator MakeOverlap() { return {}; }
  static TOneElectronOperator MakeMultipole(int mX, int mY, int mZ, double Ox, double Oy, double Oz) {
    return {Multipole, mX, mY, mZ, Ox, Oy, Oz};
  }
  static TOneElectronOperator MakeAngular(EKind kind, double Ox, double Oy, double Oz) {
    return {kind, 0, 0, 0, Ox, Oy, Oz};
  }
};

class TShellIntegrals {
 public:
  explicit TShellIntegrals(std::vector<TGaussFunctionData> functions);

  int FunctionCount() const { return static_cast<int>(functions_.size()); }
  int ShellCount() const { return static_cast<int>(shells_.size()); }
  // Shells are runs of consecutive functions.
  int ShellFirst(int s) const { return shells_[static_cast<size_t>(s)].first; }
  int ShellSize(int s) const { return shells_[static_cast<size_t>(s)].count; }

  // Raw contracted integrals <f|op|g> for the functions f of shell sa of this set and g of
  // shell sb of `other`, row-major into out[ShellSize(sa) x other.ShellSize(sb)].
  void ShellPair(int sa, const TShellIntegrals& other, int sb, const TOneElectronOperator& op, double* out) const;

  // The overlap and the three first moments <f|x-Ox|g>, <f|y-Oy|g>, <f|z-Oz|g> of shells sa
  // and sb at once: the moments come from the same one-dimensional overlap tables, one ket
  // power higher, so the four blocks cost little more than the overlap alone.  out[0] to
  // out[3] as in ShellPair; each the same numbers as ShellPair gives for its operator.
  void ShellPairMoments(int sa, const TShellIntegrals& other, int sb, double Ox, double Oy, double Oz,
                        double* const out[4]) const;

  // <f|f> of every function, in function order.
  std::vector<double> SelfOverlaps() const;

 private:
  // Consecutive functions on one centre with one L and the same exponents.  Their coefficient
  // vectors are the shell's contractions (functions whose coefficients are proportional share
  // one); the integrals over primitive pairs are computed once for all of them.
  struct Shell {
    int first = 0, count = 0;
    int L = 0;
    double X = 0, Y = 0, Z = 0;
    std::vector<double> alphas;
    std::vector<std::vector<double>> contr;  // contraction k: one coefficient per exponent
    std::vector<int> fcontr;                 // contraction of each function
    // ncart x count: coefficient of cartesian monomial c (z-first order) in function f,
    // including the function's factor against its contraction.
    std::vector<double> T;
    // The nonzero entries of T by function: function f takes the monomials
    // tCart[tStart[f] .. tStart[f+1]) with the factors tCoef[...] (pure shells use a few of the
    // monomials per function, cartesian and p shells one).
    std::vector<int> tStart, tCart;
    std::vector<double> tCoef;
  };
  // The overlap (NC = 1) or the overlap and the three first moments about O (NC = 4) of a
  // shell pair into out[0 .. NC).
  static bool AnyNonzero(const Shell& A, size_t i, const Shell& B, size_t j);
  template <int NC>
  static void MomentBlocks(const Shell& A, const Shell& B, const double* O, double* const* out);
  std::vector<TGaussFunctionData> functions_;
  std::vector<Shell> shells_;
};

}  // namespace zt
