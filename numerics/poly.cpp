#include "numerics/poly.h"

#include <algorithm>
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

namespace {

bool Negligible(double c) { return std::fabs(c) < 1e-12 || std::isnan(c); }

// Merges terms with equal powers into their first occurrence, in the order the terms arrive.
// The powers index a dense box 0..Ml x 0..Mm x 0..Mn; the slot table lives on between calls
// and only the touched entries are cleared afterwards.
class TermMerger {
 public:
  static constexpr size_t kMaxBox = size_t{1} << 18;

  // Whether every term of `items` has non-negative powers; the box that holds them in `box`.
  static bool BoxOf(const std::vector<TPItem>& items, int box[3]) {
    box[0] = box[1] = box[2] = 0;
    for (const TPItem& t : items) {
      if (t.l < 0 || t.m < 0 || t.n < 0) return false;
      box[0] = std::max(box[0], t.l);
      box[1] = std::max(box[1], t.m);
      box[2] = std::max(box[2], t.n);
    }
    return true;
  }
  static bool Fits(const int box[3]) {
    return static_cast<size_t>(box[0] + 1) * static_cast<size_t>(box[1] + 1) * static_cast<size_t>(box[2] + 1) <=
           kMaxBox;
  }

  TermMerger(std::vector<TPItem>& out, const int box[3]) : out_(out), dm_(box[1] + 1), dn_(box[2] + 1) {
    const size_t size = static_cast<size_t>(box[0] + 1) * static_cast<size_t>(dm_) * static_cast<size_t>(dn_);
    if (slots().size() < size) slots().resize(size, -1);
  }
  ~TermMerger() {
    for (const TPItem& t : out_) slots()[Index(t)] = -1;
  }

  void Add(const TPItem& t) {
    int32_t& slot = slots()[Index(t)];
    if (slot >= 0) {
      out_[static_cast<size_t>(slot)].Coef += t.Coef;
      return;
    }
    slot = static_cast<int32_t>(out_.size());
    out_.push_back(t);
  }

 private:
  static std::vector<int32_t>& slots() {
    thread_local std::vector<int32_t> s;
    return s;
  }
  size_t Index(const TPItem& t) const {
    return (static_cast<size_t>(t.l) * static_cast<size_t>(dm_) + static_cast<size_t>(t.m)) * static_cast<size_t>(dn_) +
           static_cast<size_t>(t.n);
  }
  std::vector<TPItem>& out_;
  int dm_, dn_;
};

// The plain quadratic form: walk the terms, merge every later equal term into the current one,
// drop the current one when negligible.
void SimplifyByScan(std::vector<TPItem>& items) {
  size_t i = 0;
  while (i < items.size()) {
    TPItem& head = items[i];
    size_t w = i + 1;
    for (size_t j = i + 1; j < items.size(); ++j) {
      if (TPoly::IsEqual(head, items[j])) {
        head.Coef += items[j].Coef;
      } else {
        if (w != j) items[w] = items[j];
        ++w;
      }
    }
    items.resize(w);
    if (Negligible(items[i].Coef))
      items.erase(items.begin() + static_cast<std::ptrdiff_t>(i));
    else
      ++i;
  }
}

}  // namespace

void TPoly::Simplify() {
  // Equal powers are merged into their first occurrence, the later coefficients added in
  // order; then the negligible terms are dropped.  Long polynomials find the first occurrence
  // through a table instead of a scan, with the same result.
  int box[3];
  if (items_.size() <= 16 || !TermMerger::BoxOf(items_, box) || !TermMerger::Fits(box)) {
    SimplifyByScan(items_);
    return;
  }
  std::vector<TPItem> merged;
  merged.reserve(items_.size());
  {
    TermMerger m(merged, box);
    for (const TPItem& t : items_) m.Add(t);
  }
  std::erase_if(merged, [](const TPItem& t) { return Negligible(t.Coef); });
  items_ = std::move(merged);
}

std::unique_ptr<TPoly> TPoly::MultByAndFree(std::unique_ptr<TPoly> P1, std::unique_ptr<TPoly> P2) {
  auto r = std::make_unique<TPoly>();
  if (!P1 || !P2) return r;
  int b1[3], b2[3];
  const bool boxed = TermMerger::BoxOf(P1->items_, b1) && TermMerger::BoxOf(P2->items_, b2);
  int box[3] = {b1[0] + b2[0], b1[1] + b2[1], b1[2] + b2[2]};
  if (!boxed || !TermMerger::Fits(box) || P1->items_.size() * P2->items_.size() <= 16) {
    r->items_.reserve(P1->items_.size() * P2->items_.size());
    for (const TPItem& a : P1->items_)
      for (const TPItem& b : P2->items_)
        r->items_.push_back(MakePItem(a.l + b.l, a.m + b.m, a.n + b.n, a.Coef * b.Coef));
    r->Simplify();
    return r;
  }
  // Product terms merged as they are formed: the same first occurrences and the same order of
  // additions as forming them all and then simplifying.
  {
    TermMerger m(r->items_, box);
    for (const TPItem& a : P1->items_)
      for (const TPItem& b : P2->items_) m.Add(MakePItem(a.l + b.l, a.m + b.m, a.n + b.n, a.Coef * b.Coef));
  }
  std::erase_if(r->items_, [](const TPItem& t) { return Negligible(t.Coef); });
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
