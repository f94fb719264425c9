// Least-squares fitting of radial functions by Gaussian primitives.
//
// Research tools that build new basis functions from existing contractions or from numerical
// atomic orbitals (basis/radialorbitals.h).  Three kinds of target are fitted:
//   - another Gaussian expansion g(r) = Σ_k c_k exp(−α_k r²), with closed-form overlaps;
//   - a radial curve on a grid of points r_j (bohr, increasing), whose values are r times a
//     radial function; the fitted curve is r^Lplus1 · g(r), Lplus1 = L + 1;
//   - grid curves on top of existing contracted functions, which stay fixed while only new
//     primitives are added.
// For each kind there is a coefficient fit for given exponents, a measure of the remaining error
// (the dispersion) and a search for the best exponents: a grid search over even-tempered sets
// {first·ratio^k} in several passes, optionally followed by a refinement of each exponent on
// its own.
//
// Notation: S3(a) = (π/a)^(3/2), S1(a) = (π/a)^(1/2).  Linear systems are solved by LU
// (SolveLinear); a fit fails when the solver raises.  Failed fits return nullptr; in the
// searches a failed set counts as dispersion 100 and is never kept.
//
// Long searches report progress through the progress protocol (core/progress.h) and raise
// EInterrupted when cancelled.  The grid passes of a search evaluate their points on several
// threads (SetSearchThreads); the choice among the points is made afterwards in the serial
// order, so the result does not depend on the number of threads.
//
// Every list, function or basis returned belongs to the caller.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "basis/generalbasis.h"
#include "core/numlists.h"

namespace zt {

// ---- even-tempered search and exponent refinement (the engine of every search below) ----------

struct TEvenTemperedSearch {
  int n = 0;                    // exponents in the set
  double First0 = 0, Ratio0 = 0;  // start point
  double Elo = 0, Ehi = 0;      // first exponent: range of the first pass
  int nE = 0;                   // and its steps
  double Qlo = 0, Qhi = 0;      // ratio: range of the first pass
  int nQ = 0;
  int Passes = 0;
  int LaterE = 0, LaterQ = 0;   // steps of the later passes
  double Emin = 0, Qmin = 0;    // lower bounds of the ranges of the later passes
};

struct TExponentRefinement {
  int pFirst = 0, pLast = 0;        // step divisors 10^p, one pass each
  bool FixedStep100 = false;        // one pass with δ = old/100 instead
  double MinStep = 0;               // δ at least this
  int SweepLimit = 0;
  double Damping = 0;
  double LowerBound = 0;
  double RatioLimit = 0;
  double UpperBound = 0;            // +inf for none
  double CurvatureThreshold = 0;
  double Convergence = 0;
  bool ExactConvergence = false;    // the pass ends only when D equals D_prev
  bool HasDPrevStart = false;       // D_prev starts at DPrevStart instead of F of the set
  double DPrevStart = 0;
  bool ErrorEnds = false;           // an error ends the search (RefineExponents answers false)
};

// F of an exponent set; must not raise (a failed fit gives 100).
using TExpsObjective = std::function<double(const std::vector<double>&)>;

// {first*·ratio*^k}.  Progress between fractions p0 and p1; EInterrupted on cancel.
std::vector<double> SearchEvenTempered(const TEvenTemperedSearch& s, const TExpsObjective& F, double p0 = 0,
                                       double p1 = 1);
// Refines the set in place; false when an error ended it (ErrorEnds).  EInterrupted on cancel.
// An exponent is treated again while its step is at least δ, at most 1000 times in a row.
bool RefineExponents(std::vector<double>& exps, const TExpsObjective& F, const TExponentRefinement& r, double p0 = 0,
                     double p1 = 1);

// ---- settings of the grid fit on top of existing functions ------------------------------------

class TPointAppraximator {
 public:
  TPointAppraximator() { Init(); }
  void Init();

  double MaxR = 3.5;                             // only points with r ≤ MaxR take part
  const TDoubleList* Points = nullptr;           // not owned
  bool ApproximateNonProgression = true;
  const TGeneralBasisFunctions* ExistBas = nullptr;  // not owned
  int eNum = 0;
  double MinE = 0.01, MaxE = 1.0;
  double MinQ = 1.3, MaxQ = 3.0;
  int nCoarseIterE = 99, nCoarseIterQ = 17;

  // Existing functions first, then the new exponents; plain sums over points with r ≤ MaxR.
  std::unique_ptr<TDoubleList> ApproxByCoefsAccountingExistingBasis(const TDoubleList& Values, const TDoubleList& Exps,
                                                                    int Lplus1) const;
  std::unique_ptr<TDoubleLists> ApproxByCoefsAccountingExistingBasis(const TDoubleLists& ValuesList,
                                                                     const TDoubleList& Exps, int Lplus1) const;
  double GetDispersionAccountingExistingBasis(const TDoubleList& Values, const TDoubleList& Exps,
                                              const TDoubleList* Coefs, int Lplus1) const;
  double GetDispersionWAccountingExistingBasis(const TDoubleLists& ValuesList, const TDoubleList& Exps,
                                               const TDoubleLists* CoefsList, int Lplus1) const;
  // One function per curve, each with its own exponent set (with FullDecomposition, the
  // existing functions' primitives first).
  std::unique_ptr<TGeneralBasisFunctions> GenBestExpsAccountingExistingBasis(const TDoubleLists& SetOfCurves, int AL,
                                                                             bool FullDecomposition) const;
};

// ---- the generator -----------------------------------------------------------------------------

// A general basis that owns the atoms its atomic bases stand on.
class TGeneratedGeneralBasis : public TGeneralBasis {
 public:
  std::unique_ptr<TAtoms> OwnedAtoms = std::make_unique<TAtoms>(true);
};

class TBasisGenerator {
 public:
  explicit TBasisGenerator(TGeneralBasis* AParentGeneralBasis = nullptr) : ParentGeneralBasis(AParentGeneralBasis) {}
  TGeneralBasis* ParentGeneralBasis = nullptr;  // not owned

  // Threads of the grid passes: 0 (the default) uses the processor count, at most 8.
  static void SetSearchThreads(int n);
  static int GetSearchThreads();

  // ---- coefficient fits ----
  // Grid curve: points with 0 ≤ r < 1500, trapezoid b_i, M_ik = RadialGaussIntegralInf(2·Lplus1,
  // α_i + α_k).
  static std::unique_ptr<TDoubleList> ApproxByCoefs(const TDoubleList& Points, const TDoubleList& Values,
                                                    const TDoubleList& Exps, int Lplus1);
  // Each curve; nullptr when any fails.
  static std::unique_ptr<TDoubleLists> ApproxByCoefs(const TDoubleList& Points, const TDoubleLists& ValuesList,
                                                     const TDoubleList& Exps, int Lplus1);
  // Existing functions (as stored, no r^L) first, then exp(−α r²); plain sums over all points.
  static std::unique_ptr<TDoubleList> ApproxByCoefsAccountingExistingBasis(const TGeneralBasisFunctions& ExistBas,
                                                                           const TDoubleList& Points,
                                                                           const TDoubleList& Values,
                                                                           const TDoubleList& Exps, int Lplus1);
  static std::unique_ptr<TDoubleLists> ApproxByCoefsAccountingExistingBasis(const TGeneralBasisFunctions& ExistBas,
                                                                            const TDoubleList& Points,
                                                                            const TDoubleLists& ValuesList,
                                                                            const TDoubleList& Exps, int Lplus1);
  // A curve as a combination of other curves over the first min(MaxPoint, points) points.
  static std::unique_ptr<TDoubleList> GetApproxCoefs(const TDoubleList& SourceCurve, const TDoubleList& Points,
                                                     const TDoubleLists& BasisOrbitals, int MaxPoint);
  // A Gaussian expansion onto new exponents over all space (minimises GetDispersion).  IsPrint
  // asks for nothing here: GetFitComparison gives the comparison table.
  static std::unique_ptr<TDoubleList> GenBestCoeffs(const TDoubleList& OriExps, const TDoubleList& OriCoefs,
                                                    const TDoubleList& NewExps, double R1, double R2, bool IsPrint);
  // The same with the target's overlaps inside Rc (minimises GetDispersionRc).
  static std::unique_ptr<TDoubleList> GenBestCoeffsRc(const TDoubleList& OriExps, const TDoubleList& OriCoefs,
                                                      const TDoubleList& NewExps, double Rc);

  // ---- dispersions ----
  static double GetDispersion(const TDoubleList& Exps1, const TDoubleList& Coefs1, const TDoubleList& Exps2,
                              const TDoubleList& Coefs2, double R1, double R2);
  static double GetDispersionOfDeriv(const TDoubleList& Exps1, const TDoubleList& Coefs1, const TDoubleList& Exps2,
                                     const TDoubleList& Coefs2);
  static double GetDispersionRc(const TDoubleList& Exps1, const TDoubleList& Coefs1, const TDoubleList& Exps2,
                                const TDoubleList& Coefs2, double Rc);
  // Σ over the first MaxPoint indices (at most the shorter curve) of the squared differences.
  static double GetDispersionNum(const TDoubleList& Curve1, const TDoubleList& Curve2, int MaxPoint,
                                 const TDoubleList& Points);
  static double GetDispersionNum(const TDoubleList& Exps1, const TDoubleList& Coefs1, const TDoubleList& Exps2,
                                 const TDoubleList& Coefs2, double R1, double R2, int NSteps);
  // Grid curve: weighted trapezoid of the squared residual over 0 ≤ r < 1500 plus the tail of
  // the fitted function beyond the last point; 0 without Coefs; 2e7 for a negative tail.
  static double GetDispersion(const TDoubleList& Points, const TDoubleList& Values, const TDoubleList& Exps,
                              const TDoubleList* Coefs, int Lplus1, double CoreRadius, double CoreFactor);
  // Σ_i w_i · dispersion of curve i; w_i = NatOccList[i] (1 without the list) up to index 1000,
  // 0.1 beyond.
  static double GetDispersionW(const TDoubleList& Points, const TDoubleLists& ValuesList, const TDoubleList& Exps,
                               const TDoubleLists& CoefsList, int Lplus1, double CoreRadius, double CoreFactor,
                               const TDoubleList* NatOccList);
  static double GetDispersionAccountingExistingBasis(const TGeneralBasisFunctions& ExistBas, const TDoubleList& Points,
                                                     const TDoubleList& Values, const TDoubleList& Exps,
                                                     const TDoubleList* Coefs, int Lplus1);
  static double GetDispersionWAccountingExistingBasis(const TGeneralBasisFunctions& ExistBas,
                                                      const TDoubleList& Points, const TDoubleLists& ValuesList,
                                                      const TDoubleList& Exps, const TDoubleLists* CoefsList,
                                                      int Lplus1);

  // ---- other ----
  static double GetNorm(const TDoubleList& Exps, const TDoubleList& Coefs);
  static std::unique_ptr<TDoubleList> GetValuesInPoints(const TDoubleList& Points, const TDoubleList& Exps,
                                                        const TDoubleList& Coefs, int Lplus1);
  // 1001 lines "r  target  fit  difference" from R1 to R2 (the IsPrint diagnostic).
  static std::vector<std::string> GetFitComparison(const TDoubleList& OriExps, const TDoubleList& OriCoefs,
                                                   const TDoubleList& NewExps, const TDoubleList& NewCoefs, double R1,
                                                   double R2);

  // ---- searches ----
  // Seven even-tempered primitives fitted to (OriExps, OriCoefs) over all space.  AL is not used
  // (the metric is that of s functions).  Without exponents and coefficients when the final fit
  // fails.
  static std::unique_ptr<TGeneralBasisFunction> GenBest(const TDoubleList& OriExps, const TDoubleList& OriCoefs,
                                                        int AL, double R1, double R2);
  // Forty primitives, inner-region fit.
  static std::unique_ptr<TGeneralBasisFunction> GenBestRc(const TDoubleList& OriExps, const TDoubleList& OriCoefs,
                                                          int AL, double Rc);
  // One function per curve sharing one exponent set of eNum exponents (each function holds its
  // own copy of it); empty when the final fit fails.
  static std::unique_ptr<TGeneralBasisFunctions> GenBestExps(const TDoubleList& Points,
                                                             const TDoubleLists& SetOfCurves, int AL, int eNum,
                                                             bool ApproximateNonProgression, double CoreRadius,
                                                             double CoreFactor, double MinE, double MaxE, double MinQ,
                                                             double MaxQ, const TDoubleList* NatOccList);
  // The same on top of ExistBas; GeneralCoefs hold the new exponents' coefficients only.
  static std::unique_ptr<TGeneralBasisFunctions> GenBestExpsAccountingExistingBasis(
      const TGeneralBasisFunctions& ExistBas, const TDoubleList& Points, const TDoubleLists& SetOfCurves, int AL,
      int eNum, bool ApproximateNonProgression);

  // Every function of ForAtom's atomic basis refitted by GenBest; on a copy of ForAtom.  A
  // function whose fit fails is left out.
  static std::unique_ptr<TGeneratedGeneralBasis> GetNewBasis(const TGeneralBasis& OriBas, const TAtom& ForAtom);
  // Functions with NaturalOcc > ApproxMinOcc refitted by GenBestRc, normalised, with
  // OverlapWithOri and Comment = 1/OverlapWithOri.
  static std::unique_ptr<TGeneratedGeneralBasis> GetNewBasisRc(const TGeneralBasis& OriBas, const TAtom& ForAtom,
                                                               double Rc, double ApproxMinOcc);
};

}  // namespace zt
