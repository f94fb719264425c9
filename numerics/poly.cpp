#include "numerics/poly.h"

#include <cmath>

#include "core/errors.h"
#include "core/format.h"

namespace zt {

TPItem MakePItem(int l, int m, int n, double Coef) {
  TPItem r;
  r.l = l;
  r.m = m;
  r.n = n;
  r.Coef = Coef;
  return r;
}

double BinomialCoef(int a, int n) {
  // Product first, then the divisions one by one: this order is part of the result's rounding.
  double r = 1.0;
  for (int i = a - n + 1; i <= a; ++i) r *= i;
  for (int i = 2; i <= n; ++i) r /= i;
  return r;
}

TPItem TPoly::GetItems(int Index) const {
  if (Index < 0 || Index >= Count()) throw EListError(Index);
  return items_[static_cast<size_t>(Index)];
}

void TPoly::SetItems(int Index, const TPItem& Value) {
  if (Index < 0 || Index >= Count()) throw EListError(Index);
  items_[static_cast<size_t>(Index)] = Value;
}

void TPoly::AddNotZero(const TPItem& Item) {
  if (Item.l < 0 || Item.m < 0 || Item.n < 0) return;
  if (Item.Coef == 0.0) return;  // NaN compares unequal and is kept
  items_.push_back(Item);
}

void TPoly::AddPoly(const TPoly& AP) {
  if (&AP == this) {
    const std::vector<TPItem> copy = items_;
    items_.insert(items_.end(), copy.begin(), copy.end());
    return;
  }
  items_.insert(items_.end(), AP.items_.begin(), AP.items_.end());
}

void TPoly::AddAndFree(std::unique_ptr<TPoly> P) {
  if (P) AddPoly(*P);
}

double TPoly::GetCoefAt(int Al, int Am, int An) const {
  double s = 0.0;
  for (const TPItem& t : items_)
    if (t.l == Al && t.m == Am && t.n == An) s += t.Coef;
  return s;
}

double TPoly::GetMaxByAbsCoef() {
  Simplify();
  double best = 0.0;
  bool found = false;
  for (const TPItem& t : items_) {
    if (!found || std::fabs(t.Coef) > std::fabs(best)) {
      best = t.Coef;
      found = true;
    }
  }
  return best;
}

std::unique_ptr<TPoly> TPoly::GetMultByConst(double c) const {
  auto r = std::make_unique<TPoly>(*this);
  r->MultSelfByConst(c);
  return r;
}

TPoly& TPoly::MultSelfByConst(double c) {
  for (TPItem& t : items_) t.Coef *= c;
  return *this;
}

std::unique_ptr<TPoly> TPoly::GetMultX() const {
  auto r = std::make_unique<TPoly>();
  for (const TPItem& t : items_) r->AddNotZero(MakePItem(t.l + 1, t.m, t.n, t.Coef));
  return r;
}

std::unique_ptr<TPoly> TPoly::GetMultY() const {
  auto r = std::make_unique<TPoly>();
  for (const TPItem& t : items_) r->AddNotZero(MakePItem(t.l, t.m + 1, t.n, t.Coef));
  return r;
}

std::unique_ptr<TPoly> TPoly::GetMultZ() const {
  auto r = std::make_unique<TPoly>();
  for (const TPItem& t : items_) r->AddNotZero(MakePItem(t.l, t.m, t.n + 1, t.Coef));
  return r;
}

std::unique_ptr<TPoly> TPoly::GetDx() const {
  auto r = std::make_unique<TPoly>();
  for (const TPItem& t : items_) r->AddNotZero(MakePItem(t.l - 1, t.m, t.n, t.Coef * t.l));
  return r;
}

std::unique_ptr<TPoly> TPoly::GetDy() const {
  auto r = std::make_unique<TPoly>();
  for (const TPItem& t : items_) r->AddNotZero(MakePItem(t.l, t.m - 1, t.n, t.Coef * t.m));
  return r;
}

std::unique_ptr<TPoly> TPoly::GetDz() const {
  auto r = std::make_unique<TPoly>();
  for (const TPItem& t : items_) r->AddNotZero(MakePItem(t.l, t.m, t.n - 1, t.Coef * t.n));
  return r;
}

namespace {

double IntPower(double base, int e) {
  double r = 1.0;
  for (int i = 0; i < e; ++i) r *= base;
  return r;
}

// Shared body of the three shifts; `power` selects the coordinate.
template <typename Get, typename Make>
void ShiftAxis(std::vector<TPItem>& items, double d, Get power, Make make) {
  const size_t n0 = items.size();
  for (size_t i = 0; i < n0; ++i) {
    const TPItem t = items[i];  // copy: push_back may reallocate
    const int l = power(t);
    for (int k = l - 1; k >= 0; --k)
      items.push_back(make(t, k, BinomialCoef(l, k) * IntPower(d, l - k) * t.Coef));
  }
}

}  // namespace

void TPoly::ShiftX(double x0) {
  ShiftAxis(
      items_, x0, [](const TPItem& t) { return t.l; },
      [](const TPItem& t, int k, double c) { return MakePItem(k, t.m, t.n, c); });
}

void TPoly::ShiftY(double y0) {
  ShiftAxis(
      items_, y0, [](const TPItem& t) { return t.m; },
      [](const TPItem& t, int k, double c) { return MakePItem(t.l, k, t.n, c); });
}

void TPoly::ShiftZ(double z0) {
  ShiftAxis(
      items_, z0, [](const TPItem& t) { return t.n; },
      [](const TPItem& t, int k, double c) { return MakePItem(t.l, t.m, k, c); });
}

void TPoly::Simplify() {
  size_t i = 0;
  while (i < items_.size()) {
    TPItem& head = items_[i];
    size_t w = i + 1;
    for (size_t j = i + 1; j < items_.size(); ++j) {
      if (IsEqual(head, items_[j])) {
        head.Coef += items_[j].Coef;
      } else {
        if (w != j) items_[w] = items_[j];
        ++w;
      }
    }
    items_.resize(w);
    const double c = items_[i].Coef;
    if (std::fabs(c) < 1e-12 || std::isnan(c))
      items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(i));
    else
      ++i;
  }
}

std::unique_ptr<TPoly> TPoly::MultByAndFree(std::unique_ptr<TPoly> P1, std::unique_ptr<TPoly> P2) {
  auto r = std::make_unique<TPoly>();
  if (P1 && P2) {
    r->items_.reserve(P1->items_.size() * P2->items_.size());
    for (const TPItem& a : P1->items_)
      for (const TPItem& b : P2->items_)
        r->items_.push_back(MakePItem(a.l + b.l, a.m + b.m, a.n + b.n, a.Coef * b.Coef));
  }
  r->Simplify();
  return r;
}

std::unique_ptr<TPoly> TPoly::GetPower(const TPoly& P, int Deg) {
  if (Deg < 0) return std::make_unique<TPoly>();
  if (Deg == 0) {
    auto r = std::make_unique<TPoly>();
    r->Add(MakePItem(0, 0, 0, 1.0));
    return r;
  }
  auto r = P.GetCopy();
  for (int i = 1; i < Deg; ++i) r = MultByAndFree(std::move(r), P.GetCopy());
  r->Simplify();
  return r;
}

std::string TPoly::AsString() const {
  std::string s;
  for (const TPItem& t : items_) {
    s += Format(t.Coef < 0 ? " %3.2f" : " +%3.2f", {t.Coef});
    if (t.l != 0 || t.m != 0 || t.n != 0) s += "*";
    if (t.l > 0) s += t.l == 1 ? std::string("x") : Format("x^%d", {t.l});
    if (t.m > 0) s += t.m == 1 ? std::string("y") : Format("y^%d", {t.m});
    if (t.n > 0) s += t.n == 1 ? std::string("z") : Format("z^%d", {t.n});
  }
  return s;
}

namespace {

void AppendFactor(std::string& s, int power, const char* name) {
  if (power >= 1 && power <= 2) {
    for (int k = 0; k < power; ++k) s += std::string(" * ") + name;
  } else if (power >= 3) {
    s += std::string(" * IntPower(") + name + ", " + IntToStr(power) + ")";
  }
}

}  // namespace

std::string TPoly::AsString1() const {
  std::string s;
  for (const TPItem& t : items_) {
    if (!(t.Coef < 0)) s += "+";
    s += FloatToStr(t.Coef);
    AppendFactor(s, t.l, "dX");
    AppendFactor(s, t.m, "dY");
    AppendFactor(s, t.n, "dZ");
    s += " ";
  }
  return s;
}

}  // namespace zt
