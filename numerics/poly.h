// Polynomials in the three cartesian coordinates, held as an ordered list of monomial terms.
//
// The Gaussian integral code builds the angular part of every primitive as a TPoly, shifts it
// to a common centre, multiplies, differentiates and reads coefficients back.  Terms may repeat
// the same powers until Simplify merges them; the order of the terms is the order in which they
// were added, and several operations (Simplify, GetMaxByAbsCoef, the text forms) depend on it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace zt {

// One term Coef * x^l * y^m * z^n.
struct TPItem {
  int32_t l = 0;
  int32_t m = 0;
  int32_t n = 0;
  double Coef = 0.0;
};

TPItem MakePItem(int l, int m, int n, double Coef);

// a(a-1)...(a-n+1)/n!: the product of the n integers a-n+1..a, then divided in turn by
// 2, 3, ..., n; 1 for n = 0.
double BinomialCoef(int a, int n);

class TPoly {
 public:
  TPoly() = default;

  int Count() const { return static_cast<int>(items_.size()); }
  bool IsEmpty() const { return items_.empty(); }
  const std::vector<TPItem>& Items() const { return items_; }

  // Terms are addressed from 0; an index outside the list raises EListError.
  TPItem GetItems(int Index) const;
  void SetItems(int Index, const TPItem& Value);
  const TPItem& operator[](int Index) const { return items_[static_cast<size_t>(Index)]; }

  void Add(const TPItem& Item) { items_.push_back(Item); }
  // Appends unless a power is negative or the coefficient is 0 (a NaN coefficient is kept).
  void AddNotZero(const TPItem& Item);
  void AddPoly(const TPoly& AP);
  // Appends P's terms in order and frees P (nullptr adds nothing).
  void AddAndFree(std::unique_ptr<TPoly> P);
  void Clear() { items_.clear(); }

  std::unique_ptr<TPoly> GetCopy() const { return std::make_unique<TPoly>(*this); }

  // Sum of the coefficients of every term with these powers; nothing is merged.
  double GetCoefAt(int Al, int Am, int An) const;
  // Simplifies the polynomial itself, then returns the signed coefficient of largest
  // magnitude (the first among equals); 0 for no terms.
  double GetMaxByAbsCoef();

  // Every term kept, zero ones too.
  std::unique_ptr<TPoly> GetMultByConst(double c) const;
  TPoly& MultSelfByConst(double c);

  std::unique_ptr<TPoly> GetMultX() const;
  std::unique_ptr<TPoly> GetMultY() const;
  std::unique_ptr<TPoly> GetMultZ() const;
  std::unique_ptr<TPoly> GetDx() const;
  std::unique_ptr<TPoly> GetDy() const;
  std::unique_ptr<TPoly> GetDz() const;

  // Substitute x + x0 for x (y + y0, z + z0).  The new lower-power terms are appended without
  // merging; callers Simplify when they need it.
  void ShiftX(double x0);
  void ShiftY(double y0);
  void ShiftZ(double z0);

  // Merges equal powers into their first occurrence and drops terms with |Coef| < 1e-12 or NaN.
  void Simplify();

  // New product, simplified; P1 and P2 are freed (nullptr counts as no terms).
  static std::unique_ptr<TPoly> MultByAndFree(std::unique_ptr<TPoly> P1, std::unique_ptr<TPoly> P2);
  // New polynomial P^Deg, simplified; Deg 0 gives 1 even for an empty P, a negative Deg
  // gives no terms.
  static std::unique_ptr<TPoly> GetPower(const TPoly& P, int Deg);
  // True when the three powers agree; the coefficients are ignored.
  static bool IsEqual(const TPItem& i1, const TPItem& i2) {
    return i1.l == i2.l && i1.m == i2.m && i1.n == i2.n;
  }

  // " +2.00*x^2y" per term.
  std::string AsString() const;
  // "+2 * dX * dX * dY " per term, an expression in dX, dY, dZ.
  std::string AsString1() const;

 private:
  std::vector<TPItem> items_;
};

}  // namespace zt
