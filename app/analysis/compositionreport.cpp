#include "app/analysis/compositionreport.h"

#include <cmath>
#include <memory>

#include "app/analysis/populationreport.h"
#include "chem/aostructure.h"
#include "core/errors.h"
#include "core/format.h"
#include "core/numlists.h"
#include "core/textutil.h"
#include "numerics/blas.h"
#include "numerics/qmatrix.h"
#include "orbitals/completeness.h"
#include "orbitals/aofilter.h"
#include "orbitals/calculation.h"
#include "orbitals/composition.h"
#include "orbitals/ntos.h"
#include "orbitals/orbital.h"
#include "orbitals/orbitalsets.h"

namespace zt {

namespace {

const char kQ = '"';

std::string Quoted(const std::string& s) { return std::string(1, kQ) + s + kQ; }

// Energies of the header: fixed, 3 decimals.
std::string EnergyText(double v) { return FloatToStrFixed(v, 3); }

// The per-AO values of every reported orbital at once for Mulliken shares: (S C)_mu,j computed
// in one product, so each orbital costs a pass over its coefficients instead of a matrix-vector
// product.  Empty when the orbitals and the overlap do not have one common size.
struct TMullikenProducts {
  int N = 0;
  std::vector<const TCustomOrbital*> Orbitals;  // column order
  std::vector<double> SC;                        // N x columns, row-major

  bool Build(const TQMatrix& s, const std::vector<const TCustomOrbital*>& orbs) {
    N = s.Size();
    if (N <= 0 || orbs.empty()) return false;
    for (const TCustomOrbital* o : orbs)
      if (o->Size() != N) return false;
    Orbitals = orbs;
    const int m = static_cast<int>(orbs.size());
    std::vector<double> a(static_cast<size_t>(N) * N), c(static_cast<size_t>(N) * m);
    for (int i = 0; i < N; ++i) {
      const double* row = s.RowData(i);
      std::copy(row, row + N, a.begin() + static_cast<ptrdiff_t>(i) * N);
    }
    for (int j = 0; j < m; ++j)
      for (int i = 0; i < N; ++i) c[static_cast<size_t>(i) * m + j] = orbs[static_cast<size_t>(j)]->OccList[static_cast<size_t>(i)];
    SC.assign(static_cast<size_t>(N) * m, 0.0);
    if (EnsureBlasLibrary()) {
      RowMajorDgemm(a.data(), c.data(), SC.data(), N, m, N);
    } else {
      // Without the library: the same product, row by row (cache-friendly order).
      for (int i = 0; i < N; ++i) {
        double* out = SC.data() + static_cast<size_t>(i) * m;
        for (int k = 0; k < N; ++k) {
          const double sik = a[static_cast<size_t>(i) * N + k];
          if (sik == 0) continue;
          const double* crow = c.data() + static_cast<size_t>(k) * m;
          for (int j = 0; j < m; ++j) out[j] += sik * crow[j];
        }
      }
    }
    return true;
  }

  // The shares of column j: c_mu (S c)_mu.
  std::unique_ptr<TRealList> Shares(int j) const {
    auto list = std::make_unique<TRealList>();
    const int m = static_cast<int>(Orbitals.size());
    const TCustomOrbital& o = *Orbitals[static_cast<size_t>(j)];
    for (int i = 0; i < N; ++i) list->Add(o.OccList[static_cast<size_t>(i)] * SC[static_cast<size_t>(i) * m + j]);
    return list;
  }
};

// True when an orbital of the set (either spin) has coefficients.
bool AnyCoefficients(const TCustomOrbitalsSet& set) {
  for (int spin : {1, 2}) {
    const TCustomOrbitals* orbs = set.GetOrbsSet(spin);
    for (int i = 0; orbs && i < orbs->Count(); ++i)
      if (orbs->Get(i) && orbs->Get(i)->Size() > 0) return true;
  }
  return false;
}

}  // namespace

std::optional<double> compositionThreshold(const std::string& text) {
  if (!IsEditFloat(text)) return std::nullopt;
  const double v = GetEditFloat(text);
  // "INF" and "NAN" read as numbers but cannot be a threshold.
  if (!std::isfinite(v)) return std::nullopt;
  return v;
}

const std::vector<std::string>& compositionGroupingCaptions() {
  static const std::vector<std::string> captions = {"Atomic orbitals", "Atomic shells", "\"Spherical harmonics\"",
                                                    "Atoms", "Fragments"};
  return captions;
}

const std::string& compositionSeparator() {
  static const std::string sep = [] {
    std::string s;
    for (int i = 0; i < 62; ++i) {
      if (i) s += ' ';
      s += '-';
    }
    return s;
  }();
  return sep;
}

std::optional<std::vector<std::string>> compositionReport(TMoUnit& calc, TCustomOrbitalsSet* set, int spin, int type,
                                                          int grouping, const TAOFilter& filter,
                                                          const TCompositionCuts& cuts,
                                                          const TCompositionYield& yield,
                                                          const TCompositionItemsSink& sink) {
  // The calculation's own orbitals must be all there; a set made from them elsewhere is whole.
  if (!set || set == calc.MOsSet()) RequireOrbitalAnalysisData(calc, "the composition");
  // Natural transition orbitals are made of the calculation's own: when those have no
  // coefficients, neither have these, and the report says why rather than listing bare labels.
  if (dynamic_cast<TNaturalTransitionOrbitalsSet*>(set) && !AnyCoefficients(*set))
    RequireOrbitalAnalysisData(calc, "the composition");
  std::vector<std::string> lines;
  if (type < 0 || type > 2) type = 0;
  if (type == 2 || grouping < 0 || grouping > 4) grouping = 0;

  const bool hasEnergy = set && set->HasEnergy();
  const bool byNumbers = cuts.CutByNumbers && hasEnergy;
  const bool byEnergy = cuts.CutByEnergy && hasEnergy;
  const std::optional<double> threshold = cuts.CutByValue ? compositionThreshold(cuts.ThresholdText) : std::nullopt;
  const std::string atomsText = filter.GetAtomsFilter();
  const std::string aosText = filter.GetAOsFilter();
  const bool atomsGiven = !filter.IsAtomsFilterEmpty();
  const bool aosGiven = !filter.IsAOsFilterEmpty();
  const bool filterLines = atomsGiven || aosGiven || threshold.has_value();

  // ---- header
  lines.push_back("  Contributions for   : " + calc.Name());
  if (type != 2) lines.push_back("  Group by          : " + Quoted(compositionGroupingCaptions()[static_cast<size_t>(grouping)]));
  if (filterLines) {
    if (grouping <= 3 && atomsGiven) lines.push_back("   Atoms filter =  " + Quoted(atomsText));
    if (grouping == 4 && atomsGiven) lines.push_back("   Fragments filter =  " + Quoted(atomsText));
    if (grouping == 0 && aosGiven) lines.push_back("   AOs filter =    " + Quoted(aosText));
    if (grouping == 1 && aosGiven) lines.push_back("   Shells filter =  " + Quoted(aosText));
    if (grouping == 2 && aosGiven) lines.push_back("   \"Spherical harmonics\" filter =  " + Quoted(aosText));
    if (threshold) lines.push_back("   Min value =  " + FloatToStr(*threshold));
  }
  if (byNumbers || byEnergy) lines.push_back("  Orbitals filter:");
  if (byNumbers) {
    lines.push_back("   Number of occupied orbitals =     " + IntToStr(cuts.NumberOfHOMOs));
    lines.push_back("   Number of virtual orbitals =     " + IntToStr(cuts.NumberOfLUMOs));
  }
  if (byEnergy) {
    lines.push_back("   Min MO energy (eV)  = " + EnergyText(cuts.MinEnergy));
    lines.push_back("   Max MO energy (eV)  = " + EnergyText(cuts.MaxEnergy));
  }
  static const char* const kTypes[] = {"Simple", "Mulliken", "LCAO-MO"};
  lines.push_back("  Contribution type : " + Quoted(kTypes[type]));
  lines.push_back(std::string());

  if (!set) return lines;
  TCustomOrbitals* orbs = (set->IsUHF && spin == 2) ? set->GetOrbsSet(2) : set->GetOrbsSet(1);
  if (!orbs) return lines;

  // ---- what each line needs
  const bool isNTO = dynamic_cast<TNaturalTransitionOrbitalsSet*>(set) != nullptr;
  const bool isNO = !isNTO && dynamic_cast<TNaturalOrbitalsSet*>(set) != nullptr;
  const bool isMainSet = set == calc.MOsSet();
  // The HOMO of this list: the calculation's own for the alpha (or only) list, the twin's for
  // the beta list of an unrestricted pair.  A restricted open shell has no twin.
  const TCustomOrbital* homo = calc.HOMO();
  const TCustomOrbital* twinHomo = calc.IsUHF && calc.OtherSpinMoUnit ? calc.OtherSpinMoUnit->HOMO() : nullptr;
  // The number cut counts from the calculation's own frontier orbitals, for either list.
  const long long h = calc.HOMONumber();
  const long long l = calc.LUMONumber();
  const bool atomsMode = grouping != 4;

  std::unique_ptr<TAOStructure> structure;
  if (calc.LstOfAtoms()) {
    try {
      structure = std::make_unique<TAOStructure>(*calc.LstOfAtoms(), calc.GetAOsOrdering());
    } catch (const Exception&) {
      structure.reset();  // atoms that do not fit the ordering: lines without items
    }
  }

  auto passes = [&](const TCustomOrbital& mo) {
    if (byNumbers) {
      const long long id = mo.OrbitalID;
      if (!(h - cuts.NumberOfHOMOs < id && id < l + cuts.NumberOfLUMOs)) return false;
    }
    if (byEnergy && !(cuts.MinEnergy <= mo.Energy && mo.Energy <= cuts.MaxEnergy)) return false;
    return true;
  };

  // Mulliken shares of many orbitals: one S·C product up front.
  TMullikenProducts products;
  std::vector<int> column(static_cast<size_t>(orbs->Count()), -1);
  const TQMatrix* s = calc.OverlapMatrix();
  if (type == 1 && s && structure) {
    std::vector<const TCustomOrbital*> reported;
    std::vector<int> pos;
    for (int k = 0; k < orbs->Count(); ++k) {
      const TCustomOrbital* mo = orbs->Get(k);
      if (mo && passes(*mo) && mo->Size() > 0) {
        reported.push_back(mo);
        pos.push_back(k);
      }
    }
    if (static_cast<long long>(reported.size()) * 10 > s->Size() && products.Build(*s, reported))
      for (size_t j = 0; j < pos.size(); ++j) column[static_cast<size_t>(pos[j])] = static_cast<int>(j);
  }

  const int count = orbs->Count();
  for (int k = 0; k < count; ++k) {
    if (yield && yield(k, count)) return std::nullopt;
    const TCustomOrbital* mo = orbs->Get(k);
    if (!mo) continue;
    if (passes(*mo)) {
      std::string line;
      if (isNTO)
        line = Format("%4d %s %s", {k + 1, mo->GetTextIfHave(), mo->Symmetry()});
      else
        line = Format("%4d %9.3f %s", {k + 1, isNO ? mo->OccupationNum : mo->Energy, mo->Symmetry()});
      if (structure && mo->Size() > 0) {
        std::unique_ptr<TRealList> values = column[static_cast<size_t>(k)] >= 0
                                                ? products.Shares(column[static_cast<size_t>(k)])
                                                : mo->GetAOsContributionList(s, type);
        std::unique_ptr<TRealPlusNameList> items =
            TMoUnit::GetRealPlusNameList(*values, *structure, calc.AtomsGroups(), type, grouping, 0, false, 0);
        items->SortFHTL();
        if (sink) sink(k, *items);
        for (int i = 0; i < items->Count(); ++i) {
          const TRealPlusNameItem& it = *items->Get(i);
          if (threshold && std::fabs(it.Contribution) < std::fabs(*threshold)) continue;
          if (!filter.FilterExec(it, atomsMode)) continue;
          line += "  " + Format("%5.2f (%s)", {it.Contribution, it.Name});
        }
      }
      lines.push_back(std::move(line));
    }
    if (isMainSet && ((homo && mo == homo) || (twinHomo && mo == twinHomo))) lines.push_back(compositionSeparator());
  }
  return lines;
}

int compositionSetRow(TMoUnit& calc, const TCustomOrbitalsSet* set) {
  if (!set) return -1;
  if (set == calc.MOsSet()) return 0;
  TCustomOrbitalsSets* sets = calc.CustomOrbitalsSets();
  for (int i = 0; sets && i < sets->Count(); ++i)
    if (sets->Get(i) == set) return i + 1;
  return -1;
}

std::string compositionReportText(const std::vector<std::string>& lines) { return populationReportText(lines); }

std::string compositionReportFileBytes(const std::string& shownText) {
  return analysisReportFileBytes("  and contains AO contributions to each MO", shownText);
}

std::string compositionReportFileName(const std::string& chosen) { return analysisReportFileName(chosen); }

}  // namespace zt
