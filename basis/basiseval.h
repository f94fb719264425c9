// Values of all basis functions of a basis at a point: the inner loop of every orbital value,
// density, grid and isosurface.
//
//   value_i(P) = Rad_g(r²) × A_m(P − centre)
//
// The functions are gathered into radial groups: consecutive functions on one centre whose
// contractions have the same exponents and coefficients that differ only by the component
// factors of their codes (the functions of one shell).  A group's radial sum uses the
// coefficients of its first function divided by that function's component factor; the angular
// polynomial A_m (basis/angular.h) carries the factor back in.  At a point each centre evaluates
// one exponential per distinct exponent of its groups (all exponentials of the point in one
// vectorised pass) and the monomials x^a y^b z^c up to its highest degree once; every function
// then reads its group's radial sum and its polynomial's monomials.
//
// Grouping from the functions themselves, rather than from an AO order, keeps every value right
// even when a basis does not keep the shell invariants (each function then forms its own group).
//
// Screening (on by default): an exponential is skipped at points where its largest possible
// contribution |c| · max|A_m| · r^L · exp(−α r²) to any function value is below
// kScreenTolerance; every value then differs from the unscreened one by less than
// (number of primitives) × kScreenTolerance.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace zt {

class TBasisEvaluator {
 public:
  static constexpr double kScreenTolerance = 1e-16;

  // One basis function as the evaluator takes it.  Coefficients are the stored ones (they carry
  // the component factor of the code).  A function with Centre −1, an empty contraction or a
  // code without a polynomial always evaluates to 0.
  struct TFunctionInput {
    int Centre = -1;
    int Code = 0;
    const double* Alphas = nullptr;
    const double* Coefs = nullptr;
    int NPrim = 0;
  };

  // Working storage of one evaluation; one per thread when points are evaluated in parallel.
  struct TWork {
    std::vector<double> Rad, Mono, Exps, Args;
    std::vector<int> Offset, Alive;
  };

  // Builds the tables.  `centres` are in bohr.
  void Build(const std::vector<std::array<double, 3>>& centres, const std::vector<TFunctionInput>& functions);
  void Clear();
  bool IsBuilt() const { return built_; }
  // Takes effect at the next Build.
  void SetScreening(bool on) { screening_ = on; }
  bool Screening() const { return screening_; }

  int Size() const { return static_cast<int>(funcGroup_.size()); }
  int NumGroups() const { return static_cast<int>(groups_.size()); }
  int NumExponents() const { return static_cast<int>(expAlpha_.size()); }
  // Radial group of a function (−1 for a function that is always 0).
  int GroupOf(int i) const;

  TWork NewWork() const;
  // Radial sums and monomials at (x, y, z) into `work`.
  void CalcAtXYZ(double x, double y, double z, TWork& work) const;
  // value_i from the last CalcAtXYZ into out[0 .. Size()−1].
  void GetValues(const TWork& work, double* out) const;
  void Evaluate(double x, double y, double z, double* out, TWork& work) const {
    CalcAtXYZ(x, y, z, work);
    GetValues(work, out);
  }

 private:
  struct TCentre {
    double X = 0, Y = 0, Z = 0;
    double MaxCut = 0;  // no exponential of the centre is needed at r² >= MaxCut
    int GroupBegin = 0, GroupEnd = 0;
    int ExpBegin = 0, ExpEnd = 0;  // sorted by decreasing cut radius
    int MonoBegin = 0;             // its monomials in TWork::Mono, by degree up to Degree
    int Degree = -1;
  };
  struct TGroup {
    int PrimBegin = 0, PrimEnd = 0;
    int AliveCount = 0;  // its row in aliveCount_
  };
  struct TMultiTerm {
    int Func, Group, TermBegin, TermEnd;
  };

  bool built_ = false;
  bool screening_ = true;
  std::vector<TCentre> centres_;
  std::vector<TGroup> groups_;
  std::vector<double> primCoef_;
  std::vector<int> primExp_;     // index of the exponent within its centre
  // per group and number a of live exponentials of its centre: its live primitives (a prefix)
  std::vector<int> aliveCount_;
  std::vector<double> expAlpha_;  // −α, per distinct exponent of a centre
  std::vector<double> expCut_;    // r² from which the exponential is skipped
  int monoCount_ = 0;
  // per function: value = Rad[group] · coef · Mono[mono]; functions that are always 0 and those
  // whose polynomial has several monomials read the zero entries at the ends of Rad and Mono
  std::vector<int> funcGroup_, funcMono_;
  std::vector<double> funcCoef_;
  std::vector<TMultiTerm> multi_;    // functions whose polynomial has several monomials
  std::vector<double> termCoef_;
  std::vector<int> termMono_;
};

// e^x for −746 <= x <= 0 within a few ulp (subnormal results included); branch-free so that
// loops over it vectorise.
double ExpOfNonPositive(double x);

// Σ a[i] b[i] in four interleaved partial sums (the orbital value from a vector of basis values).
double DotProduct(const double* a, const double* b, int n);

}  // namespace zt
