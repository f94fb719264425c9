// Gaussian bases from numerical orbitals: the fitting operations of THFJ.
#include <algorithm>
#include <cmath>
#include <limits>

#include "basis/basis.h"
#include "basis/gaussfit.h"
#include "basis/radialorbitals.h"
#include "core/format.h"

namespace zt {

namespace {

// Builds Gaussian atomic bases by fitting the numerical radial orbitals held in HFJRecs, and fits
// a given curve with s-orbital records. Records from index 4 on are orbitals; indices 0–3 are
// header records, which the reduced file keeps as they are. The three Approximate/Gen methods fit
// per L through TBasisGenerator or TPointAppraximator. They turn each fitted function's
// plain-Gaussian coefficients into coefficients of normalised primitives, then call Norm(). The
// two curve fits write three result records back into HFJRecs. IsResultTitle keeps those records
// out of every later curve fit.
const char* const kSourceCurve = "Source curve";
const char* const kNewCurve = "New curve";
const char* const kDiffCurve = "Diff curve * 100";

// Compares string contents. Result records must never serve as basis curves, or a second curve fit
// would include its own earlier output.
bool IsResultTitle(const std::string& t) { return t == kSourceCurve || t == kNewCurve || t == kDiffCurve; }

// Per-L function count from n[0..4]. Shells above g reuse the g count only when beyondG is set:
// with L = 5, beyondG true gives n[4], false gives 0, and the caller skips that shell.
int FunctionsOfL(int L, const int n[5], bool beyondG) {
  if (L < 0) return 0;
  if (L <= 4) return n[L];
  return beyondG ? n[4] : 0;
}

// Coefficients of plain Gaussians divided by N(L, α): coefficients of normalised primitives.
void DivideByPrimitiveNorms(TGeneralBasisFunction& f) {
  // A function without an exponent set has n = 0 and is left unchanged. Only pairs present in both
  // lists are divided.
  const int n = f.GeneralExps ? std::min(f.GeneralExps->Count(), f.GeneralCoefs->Count()) : 0;
  for (int k = 0; k < n; ++k)
    f.GeneralCoefs->SetItems(k, f.GeneralCoefs->GetItems(k) / TBasis::GetNorm(f.L, f.GeneralExps->GetItems(k)));
}

// The basis is built with a pointer to the atom owned by the same result, so the two must stay
// together.
TGeneratedAtomicBasis NewAtomicBasis() {
  TGeneratedAtomicBasis r;
  r.Atom = std::make_unique<TAtom>();
  r.Basis = std::make_unique<TGeneralAtomicBasis>(r.Atom.get());
  return r;
}

// Σ_i c_i B_i at every point of the grid.
std::unique_ptr<TDoubleList> Combination(const TDoubleLists& B, const TDoubleList& c, int nPoints) {
  // Pairs beyond the shorter of B and c are ignored. Points past a curve's own length add nothing,
  // so those points keep their initial value.
  auto a = std::make_unique<TDoubleList>(nPoints);
  for (int i = 0; i < B.Count() && i < c.Count(); ++i)
    for (int j = 0; j < nPoints && j < B.Get(i)->Count(); ++j) a->Items()[static_cast<size_t>(j)] += c.GetItems(i) * B.Get(i)->GetItems(j);
  return a;
}

// "Source curve", "New curve" (A) and "Diff curve * 100" (A − Curve): updated in place when a
// record of that title exists, appended otherwise.
void SetResultRecords(THFJRecs& recs, const TDoubleList& Curve, std::unique_ptr<TDoubleList> A, int np) {
  // An existing record gets new HFJOrb1 values and a fresh HFJOrb2 of the same length, but keeps
  // its own Title and Factor1. Only a new record takes the title and factor given here.
  auto set = [&](const char* title, std::unique_ptr<TDoubleList> values, double factor) {
    if (THFJRec* r = recs.GetByTitle(title)) {
      r->HFJOrb1 = std::move(values);
      r->HFJOrb2 = std::make_unique<TDoubleList>(r->HFJOrb1->Count());
      return;
    }
    auto r = std::make_unique<THFJRec>(std::move(values));
    r->Title = title;
    r->Factor1 = factor;
    recs.Add(std::move(r));
  };
  // Built before A is moved into the records below, since A is read here. Missing points count as
  // 0. For example, A[j] = 0.51 and Curve[j] = 0.50 give 0.01, stored with factor 100.
  auto diff = std::make_unique<TDoubleList>(np);
  for (int j = 0; j < np; ++j)
    diff->SetItems(j, (j < A->Count() ? A->GetItems(j) : 0.0) - (j < Curve.Count() ? Curve.GetItems(j) : 0.0));
  set(kSourceCurve, Curve.GetCopyList(), 1.0);
  set(kNewCurve, std::move(A), 1.0);
  set(kDiffCurve, std::move(diff), 100.0);
}

}  // namespace

TGeneratedAtomicBasis THFJ::ApproximateByGauss(int nS, int nP, int nD, int nF, int nG, bool ApproximateNonProgression,
                                               int WhatApproxNum, double CoreRadius, double CoreFactor, double MinE,
                                               double MaxE, double MinQ, double MaxQ, bool UseNatOcc) const {
  // The per-L loop below walks every shell up to GetMaxL and fits each one separately.
  TGeneratedAtomicBasis out = NewAtomicBasis();
  const int counts[5] = {nS, nP, nD, nF, nG};
  const TDoubleList& grid = GetPoints();
  const int np = GetNumberOfPoints();
  for (int L = 0; L <= GetMaxL(); ++L) {
    const int nf = FunctionsOfL(L, counts, true);
    if (nf <= 0) continue;
    TDoubleLists curves;
    TDoubleList weights;
    for (int i = 4; i < HFJRecs->Count(); ++i) {
      const THFJRec& r = *HFJRecs->Get(i);
      // A nonzero WhatApproxNum keeps just the record at that index, and only if its L matches the
      // shell.
      if (r.L != L || (WhatApproxNum != 0 && i != WhatApproxNum)) continue;
      curves.Add(r.GetValues(np));
      // With UseNatOcc the fit is weighted by |Occ|, so an orbital with occupation 0 has no
      // weight; otherwise all curves weigh the same.
      weights.Add(UseNatOcc ? std::fabs(r.Occ) : 1.0);
    }
    // A shell with no matching records adds no functions.
    if (curves.Count() == 0) continue;
    auto fits = TBasisGenerator::GenBestExps(grid, curves, L, nf, ApproximateNonProgression, CoreRadius, CoreFactor,
                                             MinE, MaxE, MinQ, MaxQ, &weights);
    // All functions of one L end up on one exponent set. The first function hands its set to the
    // basis, and this pointer then finds that set for the rest.
    TGeneralExps* shared = nullptr;
    for (int c = 0; c < fits->Count(); ++c) {
      // The list owns its functions: take each one over by a copy of its fields.
      TGeneralBasisFunction* src = fits->Get(c);
      auto f = std::make_unique<TGeneralBasisFunction>();
      f->SetOwnGeneralExps(src->GeneralExps->GetCopy());
      f->GeneralCoefs = src->GeneralCoefs->GetCopyList();
      f->Dispers = src->Dispers;
      // The c-th fitted function takes the weight of the c-th collected curve.
      if (UseNatOcc) f->NaturalOcc = weights.GetItems(c);
      f->L = L;
      // The set's L must match, so that GetWithL(L) below finds it after attachment.
      f->GeneralExps->L = L;
      f->ParentAtom = out.Atom.get();
      // The fit yields coefficients of plain Gaussians. Dividing by the primitive norms must come
      // before Norm(), which then works on normalised primitives.
      DivideByPrimitiveNorms(*f);
      f->Norm();
      if (!shared) {
        out.Basis->AttachBasisFunction(std::move(f));
        shared = out.Basis->GeneralExpses.GetWithL(L);
      } else {
        // The set is the atom's already: the function refers to it.
        f->ReleaseOwnGeneralExps();
        f->GeneralExps = shared;
        out.Basis->GeneralBasisFunctions.Add(std::move(f));
      }
    }
  }
  return out;
}

TGeneratedAtomicBasis THFJ::ApproximateByGaussSegment(int nS, int nP, int nD, int nF, int nG,
                                                      bool ApproximateNonProgression, int WhatApproxNum,
                                                      int NumberToPassInSegm, bool UncontractSegmented,
                                                      double SegAccuracy, std::vector<std::string>& Rep) const {
  TGeneratedAtomicBasis out = NewAtomicBasis();
  const int counts[5] = {nS, nP, nD, nF, nG};
  const TDoubleList& grid = GetPoints();
  const int np = GetNumberOfPoints();
  // One approximator serves every shell. ExistBas points at local lists, so it is set before each
  // fit and reset to nullptr after.
  TPointAppraximator pa;
  pa.Points = &grid;
  pa.MaxR = 1000;
  pa.MinE = 0.01;
  pa.ApproximateNonProgression = ApproximateNonProgression;
  for (int L = 0; L <= GetMaxL(); ++L) {
    const int nf = FunctionsOfL(L, counts, false);
    if (nf <= 0) continue;
    std::vector<const THFJRec*> recs;
    for (int i = 4; i < HFJRecs->Count(); ++i) {
      const THFJRec& r = *HFJRecs->Get(i);
      if (r.L != L) continue;
      // With a chosen record index, only that record is fitted and the J filter is skipped.
      if (WhatApproxNum != 0) {
        if (i == WhatApproxNum) recs.push_back(&r);
        continue;
      }
      // Both J components of the shell: J = L + 1/2, and J = L − 1/2 when L > 0.
      const bool upper = std::fabs(r.J() - (L + 0.5)) < 1e-12;
      const bool lower = L > 0 && std::fabs(r.J() - (L - 0.5)) < 1e-12;
      if (upper || lower) recs.push_back(&r);
    }
    // Collected functions in their fitted form (plain Gaussians): the fixed functions of the
    // later fits.
    TGeneralBasisFunctions collected(true);
    // Splits f into one single-primitive function per exponent, each with coefficient 1. Each copy
    // keeps f's occupancy, dispersion and comment.
    auto collectUncontracted = [&](const TGeneralBasisFunction& f) {
      for (int k = 0; k < f.GeneralExps->Count(); ++k) {
        auto g = std::make_unique<TGeneralBasisFunction>();
        auto set = std::make_unique<TGeneralExps>(0, L);
        set->lst->Add(f.GeneralExps->GetItems(k));
        g->SetOwnGeneralExps(std::move(set));
        g->GeneralCoefs->Add(1.0);
        g->L = L;
        g->NaturalOcc = f.NaturalOcc;
        g->Dispers = f.Dispers;
        g->Comment = f.Comment;
        collected.Add(std::move(g));
      }
    };
    auto copyOf = [&](const TGeneralBasisFunction& f) {
      auto g = std::make_unique<TGeneralBasisFunction>();
      g->SetOwnGeneralExps(f.GeneralExps->GetCopy());
      g->GeneralCoefs = f.GeneralCoefs->GetCopyList();
      g->L = L;
      g->NaturalOcc = f.NaturalOcc;
      g->Dispers = f.Dispers;
      g->Comment = f.Comment;
      return g;
    };
    // Clamped to 1..recs.size(). With 2 records, NumberToPassInSegm = 3 gives 2 and 0 gives 1.
    // With no records the value is 0 and the loop below does not run.
    const int segSize = std::min(std::max(NumberToPassInSegm, 1), static_cast<int>(recs.size()));
    TDoubleLists segment;
    for (int i = 0; i < static_cast<int>(recs.size()); ++i) {
      if (i < segSize) {
        segment.Add(recs[static_cast<size_t>(i)]->GetValues(np));
        // The first segSize curves are fitted together, with nf exponents, once the last of them
        // has been gathered.
        if (i != segSize - 1) continue;
        // An empty existing basis, so the segment fit starts from nothing.
        TGeneralBasisFunctions none(false);
        pa.ExistBas = &none;
        pa.eNum = nf;
        auto fits = pa.GenBestExpsAccountingExistingBasis(segment, L, false);
        pa.ExistBas = nullptr;
        // When uncontracted, only the first fitted function is split into primitives; otherwise
        // every fitted function is kept as it is.
        if (UncontractSegmented) {
          if (fits->Count() > 0) collectUncontracted(*fits->Get(0));
        } else {
          for (int c = 0; c < fits->Count(); ++c) collected.Add(copyOf(*fits->Get(c)));
        }
        continue;
      }
      // Records past position 100 in recs are skipped.
      if (i > 100) continue;
      TDoubleLists one;
      one.Add(recs[static_cast<size_t>(i)]->GetValues(np));
      std::unique_ptr<TGeneralBasisFunctions> fits;
      pa.ExistBas = &collected;
      // Tries 1 to 10 extra primitives on top of the collected functions and stops at the first
      // fit whose dispersion is at most SegAccuracy. If none reaches it, the 10-primitive fit is
      // kept.
      for (int ne = 1; ne <= 10; ++ne) {
        pa.eNum = ne;
        fits = pa.GenBestExpsAccountingExistingBasis(one, L, false);
        if (fits->Count() > 0 && fits->Get(0)->Dispers <= SegAccuracy) break;
      }
      pa.ExistBas = nullptr;
      // Its primitives join the collected set, so each later record treats them as fixed.
      if (fits && fits->Count() > 0) collectUncontracted(*fits->Get(0));
    }
    for (int c = 0; c < collected.Count(); ++c) {
      auto f = copyOf(*collected.Get(c));
      f->ParentAtom = out.Atom.get();
      DivideByPrimitiveNorms(*f);
      f->Norm();
      out.Basis->AttachBasisFunction(std::move(f));
    }
    // Report.
    const TGeneralExps* set = out.Basis->GeneralExpses.GetWithL(L);
    Rep.push_back("Final NewExps");
    Rep.push_back("Count = " + IntToStr(set ? set->Count() : 0));
    if (set)
      for (int k = 0; k < set->Count(); ++k) Rep.push_back(FloatToStr(set->GetItems(k)));
    TDoubleLists all;
    for (const THFJRec* r : recs) all.Add(r->GetValues(np));
    std::unique_ptr<TDoubleLists> coefs;
    TGeneralBasisFunctions none(false);
    pa.ExistBas = &none;
    // Coefficients of every record on the final exponents, with L + 1 as in
    // GenGenGeneralAtomicBasis. Without a set, coefs stays null and the report shows count 0 and
    // no dispersions.
    if (set) coefs = pa.ApproxByCoefsAccountingExistingBasis(all, *set->lst, L + 1);
    Rep.push_back("SetOfNewCoefs.Count = " + IntToStr(coefs ? coefs->Count() : 0));
    Rep.emplace_back();
    Rep.push_back("Dispers");
    if (coefs)
      for (int c = 0; c < all.Count(); ++c)
        Rep.push_back(FloatToStr(pa.GetDispersionAccountingExistingBasis(*all.Get(c), *set->lst, coefs->Get(c), L + 1)));
    pa.ExistBas = nullptr;
  }
  return out;
}

std::unique_ptr<TGeneralAtomicBasis> THFJ::GenGenGeneralAtomicBasis(const TGeneralExpses& AGeneralExpses,
                                                                    TAtom* AParentAtom) const {
  auto ab = std::make_unique<TGeneralAtomicBasis>(AParentAtom);
  // The sets are copied into ab, so each fitted function refers to ab's own set of its L, which
  // all functions of that L share.
  auto copy = AGeneralExpses.GetCopy();
  for (int i = 0; i < copy->Count(); ++i) ab->GeneralExpses.Add(copy->Get(i)->GetCopy());
  const TDoubleList& grid = GetPoints();
  const int np = GetNumberOfPoints();
  for (int i = 4; i < HFJRecs->Count(); ++i) {
    const THFJRec& r = *HFJRecs->Get(i);
    // Orbitals with L > 0 for which a set is given; s orbitals are not fitted here.
    if (r.L <= 0) continue;
    TGeneralExps* set = ab->GeneralExpses.GetWithL(r.L);
    if (!set) continue;
    set->L = r.L;
    auto values = r.GetValues(np);
    auto c = TBasisGenerator::ApproxByCoefs(grid, *values, *set->lst, r.L + 1);
    // A record whose coefficient fit fails is skipped.
    if (!c) continue;
    auto f = std::make_unique<TGeneralBasisFunction>();
    // The dispersion is taken from the raw fitted coefficients, before they are divided by the
    // primitive norms.
    f->Dispers = TBasisGenerator::GetDispersion(grid, *values, *set->lst, c.get(), r.L + 1, 0, 1);
    f->ParentAtom = AParentAtom;
    f->L = r.L;
    f->GeneralExps = set;
    f->GeneralCoefs = std::move(c);
    DivideByPrimitiveNorms(*f);
    f->Comment = r.Title + "    " + IntToStr(r.L);
    f->Norm();
    ab->GeneralBasisFunctions.Add(std::move(f));
  }
  return ab;
}

void THFJ::ApproxCurveByHFJRecs(const TDoubleList& Curve, int MaxPoint) {
  const int np = GetNumberOfPoints();
  TDoubleLists basis;
  for (int i = 4; i < HFJRecs->Count(); ++i) {
    const THFJRec& r = *HFJRecs->Get(i);
    // The basis curves are the s records from index 4 on, minus the result records.
    if (r.L == 0 && !IsResultTitle(r.Title)) basis.Add(r.HFJOrb1->GetCopyList());
  }
  auto c = TBasisGenerator::GetApproxCoefs(Curve, GetPoints(), basis, MaxPoint);
  // If the fit fails, the records are left unchanged.
  if (!c) return;
  SetResultRecords(*HFJRecs, Curve, Combination(basis, *c, np), np);
}

void THFJ::ApproxCurveByHFJRecsOpt(const TDoubleList& Curve, int MaxPoint, const std::string& FileName) {
  const int np = GetNumberOfPoints();
  const TDoubleList& grid = GetPoints();
  std::vector<int> candidates;
  for (int i = 4; i < HFJRecs->Count(); ++i) {
    const THFJRec& r = *HFJRecs->Get(i);
    if (r.L == 0 && !IsResultTitle(r.Title)) candidates.push_back(i);
  }
  // A failed fit keeps D at infinity; maxAbs is the largest |coefficient|.
  struct TFit {
    std::unique_ptr<TDoubleList> c;
    double D = std::numeric_limits<double>::infinity();
    double maxAbs = 0;
  };
  auto fit = [&](const std::vector<int>& members) {
    TDoubleLists B;
    for (int m : members) B.Add(HFJRecs->Get(m)->HFJOrb1->GetCopyList());
    TFit f;
    f.c = TBasisGenerator::GetApproxCoefs(Curve, grid, B, MaxPoint);
    if (!f.c) return f;
    f.maxAbs = f.c->GetMaxAbs();
    auto A = Combination(B, *f.c, np);
    f.D = TBasisGenerator::GetDispersionNum(Curve, *A, MaxPoint, grid);
    return f;
  };
  std::vector<int> basis, rest;
  // Indices 4 to 14 form the starting basis; every other candidate may be added later.
  for (int i : candidates) (i >= 4 && i <= 14 ? basis : rest).push_back(i);
  double Dbest = fit(basis).D;
  // Forward selection.
  for (;;) {
    int chosen = -1;
    double Dchosen = Dbest;
    std::vector<int> keep;
    for (int cand : rest) {
      std::vector<int> trial = basis;
      trial.push_back(cand);
      const TFit f = fit(trial);
      if (!f.c || f.maxAbs > 1e8) continue;  // dropped for good
      keep.push_back(cand);
      if (f.D < Dchosen) {
        Dchosen = f.D;
        chosen = cand;
      }
    }
    rest = keep;
    if (chosen < 0) break;
    basis.push_back(chosen);
    // The chosen candidate passed its fit, so it is in keep and find succeeds.
    rest.erase(std::find(rest.begin(), rest.end(), chosen));
    Dbest = Dchosen;
    if (rest.empty()) break;
  }
  // Pruning of members that make the coefficients large.
  for (;;) {
    const TFit cur = fit(basis);
    if (!cur.c || !(cur.maxAbs > 1000) || basis.empty()) break;
    int drop = -1;
    double bestDrop = 0;
    for (size_t m = 0; m < basis.size(); ++m) {
      std::vector<int> without = basis;
      without.erase(without.begin() + static_cast<ptrdiff_t>(m));
      const TFit f = fit(without);
      if (!f.c) continue;
      const double d = cur.maxAbs - f.maxAbs;
      if (d > bestDrop) {
        bestDrop = d;
        drop = static_cast<int>(m);
      }
    }
    if (drop < 0) drop = static_cast<int>(basis.size()) - 1;
    basis.erase(basis.begin() + drop);
  }
  const TFit final = fit(basis);
  // If the final fit fails, nothing is saved and the records are unchanged.
  if (!final.c) return;
  // The reduced set: the header records and the chosen orbitals.
  THFJ reduced;
  for (int i = 0; i < 4 && i < HFJRecs->Count(); ++i) reduced.HFJRecs->Add(HFJRecs->Get(i)->GetCopy());
  for (int m : basis) reduced.HFJRecs->Add(HFJRecs->Get(m)->GetCopy());
  reduced.Head = Head;
  reduced.SaveToFile(FileName);
  TDoubleLists B;
  for (int m : basis) B.Add(HFJRecs->Get(m)->HFJOrb1->GetCopyList());
  SetResultRecords(*HFJRecs, Curve, Combination(B, *final.c, np), np);
}

}  // namespace zt
