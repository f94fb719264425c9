/*
 * Builds the population or valence report of a calculation. preparePopulationData chooses the mode
 * and computes the bond-order or overlap data it needs. calcPopulationLists fills four lists
 * indexed by basis function: total, alpha, beta and spin. populationReport formats those lists
 * into a header, then lines per AO, shell, angular shell and atom, then fragment lines. A yield
 * callback receives a progress fraction and can stop the work: calcPopulationLists then returns
 * nullopt, and populationReport marks the report abandoned. The last helpers join the lines and
 * produce the saved file's text and name.
 */
#include "app/analysis/populationreport.h"

#include <memory>

#include "chem/aocodes.h"
#include "chem/aostructure.h"
#include "core/format.h"
#include "core/textutil.h"
#include "numerics/qmatrix.h"
#include "orbitals/completeness.h"
#include "orbitals/atomgroups.h"
#include "orbitals/calculation.h"
#include "orbitals/orbital.h"

namespace zt {

namespace {

constexpr const char* kSphericalHarmonics = "\"Spherical harmonics\"";

// Indices outside the list, negative ones included, read as 0. A list shorter than the basis
// therefore adds nothing past its end.
double At(const std::vector<double>& list, int k) {
  return k >= 0 && k < static_cast<int>(list.size()) ? list[static_cast<size_t>(k)] : 0.0;
}

// The four sums of one block of items (a shell, an angle shell, an atom).
struct TSums {
  // In valence mode these hold total, bonded and free valence. Beta is the free valence, derived
  // as total minus bonded.
  double Both = 0, Alpha = 0, Beta = 0, Spin = 0;

  // Adds basis function k; the alpha, beta and spin parts only with `partsToo`.
  void Add(const TPopulationLists& lists, int k, bool partsToo) {
    Both += At(lists.Both, k);
    if (partsToo) {
      Alpha += At(lists.Alpha, k);
      Beta += At(lists.Beta, k);
      Spin += At(lists.Spin, k);
    }
  }
};

TSums SumItems(const TAOItems& items, const TPopulationLists& lists, bool partsToo) {
  TSums s;
  for (const TAOItem* item : items.Items()) s.Add(lists, item->Num(), partsToo);
  return s;
}

// Sums over the basis functions of a group's atoms.
TSums SumGroup(const TGroupOfAtoms& group, const TPopulationLists& lists, bool partsToo) {
  TSums s;
  for (int a = 0; a < group.Atoms.Count(); ++a) {
    const TAtom* atom = group.Atoms.Get(a);
    if (!atom) continue;
    // The k >= 0 test stops the loop at once for an atom with no functions (a negative first
    // position). Indices past the lists are handled by At.
    for (int k = atom->FirstPosInOccLst; k <= atom->LastPosInOccLst && k >= 0; ++k) s.Add(lists, k, partsToo);
  }
  return s;
}

// The value columns of one line.
std::string Columns(const TSums& s, const TPopulationOptions& o, bool openShell) {
  // Valence lines always have three columns (total, bonded, free), whatever the column options.
  // Population lines print alpha, beta and spin only for open shells.
  if (o.Valences) return Format("%8.3f%10.3f%10.3f", {s.Both, s.Alpha, s.Beta});
  std::string v;
  if (o.Total) v += Format("%8.3f", {s.Both});
  if (openShell) {
    if (o.Alpha) v += Format("%8.3f", {s.Alpha});
    if (o.Beta) v += Format("%8.3f", {s.Beta});
    if (o.Spin) v += Format("%8.3f", {s.Spin});
  }
  return v;
}

// Simple populations of the first `n` orbitals of `orbs` into `target` with weight `w`.
bool AddSimple(const TMOList& orbs, int n, double w, std::vector<double>& target, const TPopulationYield& yield,
               double from, double span) {
  // Each orbital adds exactly w, spread over the functions in proportion to c_k^2. For example, w
  // = 2 and c = (0.6, 0.8) add 0.72 and 1.28. Orbitals with a zero norm are skipped, and a missing
  // orbital ends the loop.
  const int count = static_cast<int>(target.size());
  for (int i = 0; i < n; ++i) {
    // Progress runs from `from` to from + span. For example, the beta pass with from 0.5 and span
    // 0.5 reports 0.75 at orbital 2 of 4. A true answer stops the pass and returns false.
    if (yield && yield(from + span * i / n)) return false;
    const TCustomOrbital* mo = orbs.Get(i);
    if (!mo) break;
    const TRealArray& c = mo->OccList;
    const int m = std::min(count, static_cast<int>(c.size()));
    long double s = 0;
    for (int k = 0; k < m; ++k) s += static_cast<long double>(c[static_cast<size_t>(k)]) * c[static_cast<size_t>(k)];
    if (!(s > 0)) continue;
    const double f = static_cast<double>(w / s);
    for (int k = 0; k < m; ++k) target[static_cast<size_t>(k)] += f * c[static_cast<size_t>(k)] * c[static_cast<size_t>(k)];
  }
  return true;
}

void CopyList(const TOneDList* from, std::vector<double>& to) {
  if (!from) return;
  // Copies only as many entries as both lists have. The rest of `to` keeps its zeros, and a null
  // source leaves it untouched.
  const int n = std::min(from->Size(), static_cast<int>(to.size()));
  for (int k = 0; k < n; ++k) to[static_cast<size_t>(k)] = from->GetItem(k);
}

}  // namespace

bool isOpenShellForPopulations(const TMoUnit& unit) { return unit.IsUHF || unit.IsROHF(); }

TPopulationMode preparePopulationData(TMoUnit& unit, bool wantValences, bool wantMulliken,
                                      const TPopulationStatus& status) {
  TPopulationMode mode;
  RequireOrbitalAnalysisData(unit, wantValences ? "valences" : "populations");
  // Valence mode is kept only if the bond order data exists after the attempt. The status text is
  // sent before the slow step.
  if (wantValences) {
    if (!unit.IsCalculatedBOVAL()) {
      if (status) status("Working... Calculating bond order matrix...");
      unit.CalcBOVAL();
    }
    mode.Valences = unit.IsCalculatedBOVAL();
  }
  // Mulliken shares are considered only without valences. If the overlap matrix still cannot be
  // computed, the mode falls back to simple shares (type 0).
  if (!mode.Valences && wantMulliken) {
    if (!unit.IsCalculatedOverlapMatrix()) {
      if (status) status("Working... Calculating overlap matrix...");
      unit.CalcOverlapMatrix();
    }
    mode.ContributionType = unit.IsCalculatedOverlapMatrix() ? 1 : 0;
  }
  return mode;
}

std::optional<TPopulationLists> calcPopulationLists(TMoUnit& unit, const TPopulationOptions& options,
                                                    const TPopulationYield& yield) {
  RequireOrbitalAnalysisData(unit, options.Valences ? "valences" : "populations");
  TPopulationLists lists;
  const TMOList* moList = unit.MoList();
  // A negative function count is taken as 0. All four lists are zero-filled to n, so later code
  // may write any index below n.
  const int n = moList ? std::max(moList->NumberOfBasisFunctions, 0) : 0;
  lists.Alpha.assign(static_cast<size_t>(n), 0.0);
  lists.Beta.assign(static_cast<size_t>(n), 0.0);
  lists.Both.assign(static_cast<size_t>(n), 0.0);
  lists.Spin.assign(static_cast<size_t>(n), 0.0);
  lists.Valences = options.Valences;
  if (n == 0) return lists;
  const bool open = isOpenShellForPopulations(unit);

  if (options.Valences) {
    // Full valences go into Both and bonded valences into Alpha, and Beta becomes free valence as
    // their difference. If CalcBOVAL fails, all lists stay zero. Returning here leaves Spin at
    // zero in every case.
    if (unit.CalcBOVAL()) {
      CopyList(unit.FullValList(), lists.Both);
      CopyList(unit.BondValList(), lists.Alpha);
      for (int k = 0; k < n; ++k) lists.Beta[static_cast<size_t>(k)] = lists.Both[static_cast<size_t>(k)] - lists.Alpha[static_cast<size_t>(k)];
    }
    return lists;
  }

  if (options.ContributionType == 1) {
    // For open shells only the alpha and beta gross lists are copied. Both and Spin are derived
    // from them below.
    if (unit.CalcGrossList()) {
      if (open) {
        CopyList(unit.GrossAlphaList(), lists.Alpha);
        CopyList(unit.GrossBetaList(), lists.Beta);
      } else {
        CopyList(unit.GrossList(), lists.Both);
      }
    }
  } else if (!open) {
    // A closed shell counts every occupied orbital with weight 2. Its progress runs over the whole
    // range 0..1.
    if (!AddSimple(*moList, moList->NumberOfOccOrbitals(), 2.0, lists.Both, yield, 0.0, 1.0)) return std::nullopt;
  } else {
    // Unrestricted: each spin from its own calculation; restricted open shell: the one list twice.
    const TMoUnit* alpha = unit.IsUHF ? unit.AlphaMoUnit() : &unit;
    const TMoUnit* beta = unit.IsUHF ? unit.BetaMoUnit() : &unit;
    const int na = moList->NumberOfAlphaOccOrbitals;
    const int nb = moList->NumberOfBetaOccOrbitals;
    // The alpha orbitals take the first half of the progress range and the beta orbitals the
    // second. For restricted open shells both passes read the same orbital list, with the alpha
    // and beta occupation counts.
    if (alpha && alpha->MoList() && !AddSimple(*alpha->MoList(), na, 1.0, lists.Alpha, yield, 0.0, 0.5))
      return std::nullopt;
    if (beta && beta->MoList() && !AddSimple(*beta->MoList(), nb, 1.0, lists.Beta, yield, 0.5, 0.5))
      return std::nullopt;
  }
  // For open shells, Both and Spin are always rebuilt from Alpha and Beta, whichever branch filled
  // them.
  if (open) {
    for (int k = 0; k < n; ++k) {
      const size_t i = static_cast<size_t>(k);
      lists.Both[i] = lists.Alpha[i] + lists.Beta[i];
      lists.Spin[i] = lists.Alpha[i] - lists.Beta[i];
    }
  }
  return lists;
}

std::string populationPrintOptionsText(const TPopulationOptions& o) {
  std::string s = o.Valences ? "valence. of " : "popul. of ";
  if (o.AOs) s += "AOs";
  // Example: AOs, Shells and Atoms give "popul. of AOs, Shells and Atoms". AOs and Shells alone
  // give "popul. of AOs and Shells".
  auto joiner = [&] { return o.AOs ? (o.Atoms ? ", " : " and ") : ""; };
  if (o.Shells) s += std::string(joiner()) + "Shells";
  if (o.AngularMomentum) s += std::string(joiner()) + kSphericalHarmonics;
  if (o.Atoms) s += std::string(o.AOs || o.Shells || o.AngularMomentum ? " and " : "") + "Atoms";
  if (o.Fragments) s += std::string(o.AOs || o.Shells || o.Atoms || o.AngularMomentum ? " and " : "") + "Fragments";
  return s;
}

TPopulationReport populationReport(TMoUnit& unit, const TPopulationLists& lists, const TPopulationOptions& options,
                                   const TPopulationYield& yield) {
  TPopulationReport report;
  std::vector<std::string>& out = report.Lines;
  const bool open = isOpenShellForPopulations(unit);
  const TMOList* moList = unit.MoList();
  const int nAlpha = moList ? moList->NumberOfAlphaOccOrbitals : 0;
  const int nBeta = moList ? moList->NumberOfBetaOccOrbitals : 0;
  // finer means some level below the atom is printed. Shell lines are dropped when spherical
  // harmonics are requested.
  const bool finer = options.AOs || options.Shells || options.AngularMomentum;
  const bool shells = options.Shells && !options.AngularMomentum;

  // ---- header
  if (options.Valences) {
    out.push_back("  Valences for   : " + unit.Name());
    out.push_back("  Print options     : " + populationPrintOptionsText(options));
    out.push_back("  Number of occ Alpha orbitals = " + IntToStr(nAlpha));
    out.push_back("  Number of occ Beta orbitals  = " + IntToStr(nBeta));
    out.emplace_back();
    // The wider indent places the headings over the value columns that follow the longer labels of
    // finer lines.
    const std::string indent(finer ? 34 : 9, ' ');
    out.push_back(indent + "TOTAL      BONDED    FREE   ");
    out.push_back(indent + "VALENCE    VALENCE   VALENCE");
    out.emplace_back();
  } else {
    out.push_back("  Populations for   : " + unit.Name());
    out.push_back(std::string("  Population type : ") + (options.ContributionType == 1 ? "\"Mulliken\"" : "\"Simple\""));
    out.push_back("  Print options     : " + populationPrintOptionsText(options));
    out.push_back("  Number of occ Alpha orbitals = " + IntToStr(nAlpha));
    out.push_back("  Number of occ Beta orbitals  = " + IntToStr(nBeta));
    out.emplace_back();
    out.push_back(" Print total population : " + BoolToYesNo(options.Total));
    if (open) {
      out.push_back(" Print alpha population : " + BoolToYesNo(options.Alpha));
      out.push_back(" Print beta population  : " + BoolToYesNo(options.Beta));
      out.push_back(" Print spin population  : " + BoolToYesNo(options.Spin));
    }
    out.push_back(" !!! calculated populations will be printed in the following order: !!!");
    std::vector<std::string> cols;
    if (options.Total) cols.emplace_back("Total(a+b)");
    if (open) {
      if (options.Alpha) cols.emplace_back("Alpha");
      if (options.Beta) cols.emplace_back("Beta");
      if (options.Spin) cols.emplace_back("Spin(a-b)");
    }
    std::string joined;
    for (size_t i = 0; i < cols.size(); ++i) joined += (i ? ", " : "") + cols[i];
    out.push_back("  --- " + joined + " ---");
    out.emplace_back();
  }
  // Empty lists give a report with the header only.
  if (lists.Count() == 0) return report;

  // ---- body
  const bool parts = open || options.Valences;
  TAtoms* atoms = unit.LstOfAtoms();
  if (atoms && (finer || options.Atoms)) {
    TAOStructure structure(*atoms, unit.GetAOsOrdering());
    // The shell numbering runs across all atoms and is never reset. It also advances for shells
    // whose lines are not printed.
    int shellCounter = 1;
    for (int a = 0; a < structure.AtomCount(); ++a) {
      const TAtomAOsItem* item = structure.GetAtomAOs(a);
      const int num = a + 1;
      const std::string name = item->ParentAtom ? item->ParentAtom->Name : std::string();
      for (int s = 0; s < item->Shells.Count(); ++s) {
        const TShell* shell = item->Shells.Get(s);
        if (options.AOs) {
          for (int f = 0; f < shell->Count(); ++f) {
            const TAOItem* ao = shell->Get(f);
            const int k = ao->Num();
            TSums v{At(lists.Both, k), At(lists.Alpha, k), At(lists.Beta, k), At(lists.Spin, k)};
            // Shows the 1-based function number, the atom name and number, the main quantum number
            // in parentheses, the symmetry, then the value columns.
            out.push_back(Format("%5d%3s%4d     (%3d)%8s%s", {k + 1, name, num, item->GetMainQuantumNum(ao),
                                                                  SymmetryToStr(ao->Symmetry()),
                                                                  Columns(v, options, open)}));
          }
        }
        if (shells) {
          const TSums v = SumItems(shell->Items(), lists, parts);
          // After the AO lines, the shell sum is added as a "condensed" line. Without AO lines it
          // stands as the shell's own line.
          if (options.AOs)
            out.push_back(Format("    condensed to shell%5d%4s%s", {shellCounter, LToStr(shell->L()), Columns(v, options, open)}));
          else
            out.push_back(Format("%5d%3s%4d     (%3d)%8s%s", {shellCounter, name, num, item->GetMainQuantumNum(*shell),
                                                                  LToStr(shell->L()), Columns(v, options, open)}));
        }
        ++shellCounter;
      }
      if (options.AngularMomentum) {
        // The numbering of angular shells restarts at 1 for each atom.
        int counter = 1;
        for (int l = 0; l < item->AngleShells.Count(); ++l) {
          const TAngleShell* as = item->AngleShells.Get(l);
          const TSums v = SumItems(as->Items(), lists, parts);
          if (options.AOs)
            out.push_back(std::string("    condensed to \"spherical harmonics\"") +
                          Format("%4s%s", {LToStr(as->L), Columns(v, options, open)}));
          else
            out.push_back(Format("%5d%3s%4d          %8s%s", {counter, name, num, LToStr(as->L), Columns(v, options, open)}));
          ++counter;
        }
      }
      if (options.Atoms) {
        const TSums v = SumItems(item->Items(), lists, parts);
        // After finer lines the atom total is a condensed line. Otherwise each atom is one compact
        // line.
        if (finer)
          out.push_back("    condensed to atom            " + Columns(v, options, open));
        else
          out.push_back(Format("%3s%4d%s", {name, num, Columns(v, options, open)}));
      }
      if (finer) out.emplace_back();
    }
  }

  // ---- fragments
  if (options.Fragments) {
    out.emplace_back();
    out.push_back(options.Valences ? "------- Fragments Valences -------" : "------- Fragments Populations -------");
    TListOfAtomsGroups* groups = unit.AtomsGroups();
    auto line = [&](const TGroupOfAtoms& g, bool rest) {
      TSums v;
      // Fragment valences come from the group's own methods on the full valence list, the DSDS
      // data and the Mayer matrix, not from `lists`. Free valence is their difference.
      if (options.Valences) {
        v.Both = g.GetFullValence(unit.FullValList(), unit.InterAtomicDSDS());
        v.Alpha = g.GetValence(unit.MayerMatrix());
        v.Beta = v.Both - v.Alpha;
      } else {
        v = SumGroup(g, lists, open || rest);
      }
      out.push_back(Format("%s:  %s", {PadRight(g.Name, 10), Columns(v, options, open)}));
    };
    const int count = groups ? groups->Count() : 0;
    for (int g = 0; g < count; ++g) {
      // Progress is the share of groups already written. When the report is abandoned, the rest
      // group's line below is still added.
      if (yield && yield(static_cast<double>(g) / count)) {
        report.Abandoned = true;
        break;
      }
      line(*groups->Get(g), false);
    }
    if (groups) {
      line(*groups->GetRestGroupOfAtoms(), true);
    } else {
      // A calculation always has a group list; without one the rest group is every atom.
      TIntegerList all;
      for (int a = 0; atoms && a < atoms->Count(); ++a) all.Add(a);
      TGroupOfAtoms rest(atoms, all);
      rest.Name = kRestGroupName;
      line(rest, true);
    }
  }
  return report;
}

std::string populationReportText(const std::vector<std::string>& lines) {
  std::string text;
  for (size_t i = 0; i < lines.size(); ++i) {
    // Lines are joined by '\n' with no trailing newline. An empty list gives "".
    if (i) text += '\n';
    text += lines[i];
  }
  return text;
}

std::string analysisReportFileBytes(const std::string& secondLine, const std::string& shownText) {
  std::string out = "  This file was automatically generated by Zentoralis program\r\n" + secondLine + "\r\n\r\n";
  std::string line;
  // Carriage returns are dropped, and each line feed ends a line with "\r\n". The last line is
  // always ended too, so "a\r\nb" becomes "a\r\nb\r\n" after the two header lines and the blank
  // line.
  for (char c : shownText) {
    if (c == '\r') continue;
    if (c == '\n') {
      out += line + "\r\n";
      line.clear();
    } else {
      line += c;
    }
  }
  out += line + "\r\n";
  return out;
}

std::string analysisReportFileName(const std::string& chosen) {
  const size_t slash = chosen.find_last_of('/');
  const size_t dot = chosen.find_last_of('.');
  // Only a dot after the last '/' starts an extension. For example, "dir.v2/report" has none and
  // becomes "dir.v2/report.txt", while "x.TXT" stays as it is.
  const std::string ext =
      dot != std::string::npos && (slash == std::string::npos || dot > slash) ? chosen.substr(dot) : std::string();
  return UpperCase(ext) == ".TXT" ? chosen : chosen + ".txt";
}

}  // namespace zt
