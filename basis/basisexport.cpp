/*
 * Turns a basis into input text for several quantum-chemistry formats. Collect walks the AO
 * structure atom by atom and converts each shell's first basis function into (exponent,
 * coefficient) pairs. It throws EBasisExportError for an empty basis, a missing function or a
 * non-finite number. The writers then format those pairs: PrintAsGaussian, PrintAsQchem,
 * PrintAsNWChem and PrintAsLatex print one block per element, picked by FirstOfElement, while
 * PrintAsGamess and PrintAsColumbus print every atom. Warnings are gathered during the export and
 * shown in one message box after the text is built, so an exception discards them.
 */
#include "basis/basisexport.h"

#include <cmath>
#include <utility>

#include "basis/gaussnorm.h"
#include "chem/aocodes.h"
#include "chem/aostructure.h"
#include "chem/ecp.h"
#include "chem/elements.h"
#include "core/format.h"
#include "core/messages.h"
#include "core/textutil.h"

namespace zt {

namespace {

// One primitive of an exported shell. Coef is Stored divided by GetGaussNorm(L, Alpha) and the
// code's component factor. Stored is kept so that PrintAsNWChem can drop primitives whose stored
// factor is exactly 0.
struct TExportPrimitive {
  double Alpha = 0;
  double Coef = 0;    // over normalised primitives
  double Stored = 0;  // ContractedFactor as stored
};

struct TExportShell {
  int L = 0;
  std::vector<TExportPrimitive> Prims;
};

struct TExportAtom {
  TAtom* Atom = nullptr;
  // Printed one-based by AtomLabel and RequireNames.
  int Index = 0;  // 0-based position in the atom list
  std::vector<TExportShell> Shells;
};

// Warnings gathered during one export, shown as one message at the end.
class TWarnings {
 public:
  void Add(std::string s) { lines_.push_back(std::move(s)); }
  // Joins the lines with newlines and shows nothing when there are none. Each writer calls this
  // only after its text is complete.
  void Show() const {
    if (lines_.empty()) return;
    std::string text;
    for (const auto& l : lines_) {
      if (!text.empty()) text += "\n";
      text += l;
    }
    ShowMessageBox(text, kBasisExportCaption, TMessageKind::Warning);
  }

 private:
  std::vector<std::string> lines_;
};

// Index 2 with name " O " gives "atom 3 (O)".
std::string AtomLabel(const TExportAtom& a) {
  return Format("atom %d (%s)", {a.Index + 1, Trim(a.Atom->Name)});
}

// The shells of every atom with their exported numbers.
std::vector<TExportAtom> Collect(const TBasis& basis, int QCSoftware, TWarnings& warnings) {
  // A basis without parent atoms is treated the same as an empty one.
  if (!basis.ParentAtoms || basis.IsEmpty()) throw EBasisExportError("The basis is empty: nothing to export");
  std::vector<TExportAtom> atoms;
  TAOStructure structure(*basis.ParentAtoms, QCSoftware);
  for (int a = 0; a < structure.AtomCount(); ++a) {
    TAtomAOsItem* item = structure.GetAtomAOs(a);
    TExportAtom ea;
    ea.Atom = item->ParentAtom;
    ea.Index = a;
    // Limits the report to one warning per atom, however many of its shells are unrecognised.
    bool unknownReported = false;
    for (int s = 0; s < item->Shells.Count(); ++s) {
      const TShell* shell = item->Shells.Get(s);
      const int L = shell->L();
      if (L < 0) {
        // An unrecognised AO has no angular part and no component factor to divide out.
        if (!unknownReported)
          warnings.Add(Format("The basis functions of unrecognised AO types of %s are left out.", {AtomLabel(ea)}));
        unknownReported = true;
        continue;
      }
      // Only the shell's first function is read; its contraction stands for every component of the
      // shell.
      const int pos = shell->GetNumberInFullAOList();
      if (pos < 0 || pos >= basis.Size())
        throw EBasisExportError(Format("AO %d of %s has no basis function (the basis has %d functions)",
                                       {pos + 1, AtomLabel(ea), basis.Size()}));
      const TBasisFunction* bf = basis.Get(pos);
      const double f = GetRelativeAONorm(bf->m);
      TExportShell es;
      es.L = L;
      const TContractedGaussFunctionTerm& term = *bf->ContractedGaussFunctionTerm;
      for (int p = 0; p < term.Count(); ++p) {
        TExportPrimitive ep;
        ep.Alpha = term.Get(p)->Alpha;
        ep.Stored = term.Get(p)->ContractedFactor;
        // Dividing out the primitive norm and the component factor gives coefficients over
        // normalised primitives. Stored 0.5 with norm 2 and factor 1 gives 0.25.
        ep.Coef = ep.Stored / (GetGaussNorm(L, ep.Alpha) * f);
        // A zero norm or factor turns Coef into inf or NaN, and that is rejected here with the
        // shell and atom named.
        if (!std::isfinite(ep.Alpha) || !std::isfinite(ep.Coef))
          throw EBasisExportError(Format("The %s shell of %s has an exponent or coefficient that cannot be exported "
                                         "(exponent %s, coefficient %s)",
                                         {LToStr(L), AtomLabel(ea), FloatToStr(ep.Alpha), FloatToStr(ep.Stored)}));
        es.Prims.push_back(ep);
      }
      ea.Shells.push_back(std::move(es));
    }
    atoms.push_back(std::move(ea));
  }
  return atoms;
}

// Runs after Collect, so Collect's errors are reported first. Every writer labels its lines with
// the atom's name, so a blank name stops the export.
void RequireNames(const std::vector<TExportAtom>& atoms) {
  for (const auto& a : atoms)
    if (Trim(a.Atom->Name).empty())
      throw EBasisExportError(Format("Atom %d has no name: its basis cannot be exported", {a.Index + 1}));
}

std::string UpName(const TExportAtom& a) { return UpperCase(Trim(a.Atom->Name)); }

// Atom i repeats atom j (one block per element).  By element, not by charge: an atom with an
// effective core potential carries its valence charge, which is another element's nuclear charge
// (Cl with a 10-electron core has 7, as N), and comparing charges would give it that element's block.
bool SameElement(const TAtom& a, const TAtom& b) {
  // A charge of −1 on either atom counts as unknown, and the comparison then falls back to the
  // trimmed names.
  if (a.Charge != -1 && b.Charge != -1) return ElementNumberOfAtom(a) == ElementNumberOfAtom(b);
  return IsSameTrimmedText(a.Name, b.Name);
}

// A relative tolerance of 1e-10 for magnitudes above 1 and an absolute one below: 1e-12 and 0
// count as equal.
bool Near(double a, double b) { return std::fabs(a - b) <= 1e-10 * std::max(1.0, std::max(std::fabs(a), std::fabs(b))); }

// Compares shells in order, so the same shells listed in a different order count as different.
bool SameShells(const TExportAtom& a, const TExportAtom& b) {
  if (a.Shells.size() != b.Shells.size()) return false;
  for (size_t s = 0; s < a.Shells.size(); ++s) {
    const auto& x = a.Shells[s];
    const auto& y = b.Shells[s];
    if (x.L != y.L || x.Prims.size() != y.Prims.size()) return false;
    for (size_t p = 0; p < x.Prims.size(); ++p)
      if (!Near(x.Prims[p].Alpha, y.Prims[p].Alpha) || !Near(x.Prims[p].Coef, y.Prims[p].Coef)) return false;
  }
  return true;
}

// For each atom the index of the first atom of its element (itself when it is the first); a
// later atom whose shells differ from the first one's is reported.
template <class Same>
std::vector<size_t> FirstOfElement(const std::vector<TExportAtom>& atoms, Same same, TWarnings& warnings) {
  std::vector<size_t> first(atoms.size());
  for (size_t i = 0; i < atoms.size(); ++i) {
    first[i] = i;
    // j ascends, so the earliest atom of the element is taken, and every later atom points to that
    // one rather than to an intermediate match.
    for (size_t j = 0; j < i; ++j)
      if (same(*atoms[i].Atom, *atoms[j].Atom)) {
        first[i] = j;
        break;
      }
    // A differing atom is still left out of the text; it is only reported.
    if (first[i] != i && !SameShells(atoms[i], atoms[first[i]]))
      warnings.Add(Format("The basis of %s differs from that of %s; the text holds only the basis of %s.",
                          {AtomLabel(atoms[i]), AtomLabel(atoms[first[i]]), AtomLabel(atoms[first[i]])}));
  }
  return first;
}

std::vector<std::string> GaussianLines(const TBasis& basis, int QCSoftware) {
  TWarnings warnings;
  const auto atoms = Collect(basis, QCSoftware, warnings);
  RequireNames(atoms);
  const auto first = FirstOfElement(atoms, SameElement, warnings);
  std::vector<std::string> out;
  for (size_t i = 0; i < atoms.size(); ++i) {
    if (first[i] != i) continue;
    // Each element block is the name, a shell line per shell followed by its primitives, and
    // "****" at the end.
    out.push_back(UpName(atoms[i]) + "  0");
    for (const auto& s : atoms[i].Shells) {
      out.push_back(Format("%s  %d 1.00", {LToStr(s.L), static_cast<int>(s.Prims.size())}));
      for (const auto& p : s.Prims) out.push_back(Format("  %25.18f  %25.18f", {p.Alpha, p.Coef}));
    }
    out.push_back("****");
  }
  warnings.Show();
  return out;
}

}  // namespace

std::vector<std::string> PrintAsGaussian(const TBasis& basis, int QCSoftware) { return GaussianLines(basis, QCSoftware); }

std::vector<std::string> PrintAsQchem(const TBasis& basis, int QCSoftware) {
  std::vector<std::string> out{"$basis"};
  // The warnings are already shown inside GaussianLines; this function only wraps its lines in
  // $basis and $end.
  for (auto& l : GaussianLines(basis, QCSoftware)) out.push_back(std::move(l));
  out.push_back("$end");
  return out;
}

std::vector<std::string> PrintAsNWChem(const TBasis& basis, int QCSoftware) {
  TWarnings warnings;
  const auto atoms = Collect(basis, QCSoftware, warnings);
  RequireNames(atoms);
  const auto first = FirstOfElement(atoms, SameElement, warnings);
  // The AO list decides whether the "spherical" keyword is added.
  const bool cart = basis.ParentAtoms->GetListOfAOs()->IsCart();
  std::vector<std::string> out{std::string("BASIS \"ao basis\"") + (cart ? "" : " spherical")};
  for (size_t i = 0; i < atoms.size(); ++i) {
    if (first[i] != i) continue;
    out.push_back("#BASIS SET for " + UpName(atoms[i]));
    for (const auto& s : atoms[i].Shells) {
      out.push_back(Format("%s  %s", {atoms[i].Atom->Name, LToStr(s.L)}));
      for (const auto& p : s.Prims)
        if (p.Stored != 0) out.push_back(Format("  %25.18f  %25.18f", {p.Alpha, p.Coef}));
    }
  }
  out.push_back("END");
  warnings.Show();
  return out;
}

std::vector<std::string> PrintAsGamess(const TBasis& basis, int QCSoftware) {
  TWarnings warnings;
  const auto atoms = Collect(basis, QCSoftware, warnings);
  RequireNames(atoms);
  std::vector<std::string> out{" $DATA", " Name", " C1"};
  for (const auto& a : atoms) {
    // The atom is still written after the warning, with its charge below 1 printed as is.
    if (a.Atom->Charge < 0)
      warnings.Add(Format("%s has no nuclear charge; its line in the $DATA group needs one.", {AtomLabel(a)}));
    // GAMESS wants the element's nuclear charge even where a $ECP group removes the core: an
    // ECP atom's valence charge would name another element.
    const int z = a.Atom->Charge < 1 ? a.Atom->Charge : ElementNumberOfAtom(a.Atom->Charge, a.Atom->Name);
    out.push_back(Format(" %s  %d.0   %10.6f  %10.6f  %10.6f", {a.Atom->Name, z, a.Atom->X, a.Atom->Y, a.Atom->Z}));
    for (const auto& s : a.Shells) {
      out.push_back(Format("%s  %d", {LToStr(s.L), static_cast<int>(s.Prims.size())}));
      int k = 0;
      // k numbers the primitives from 1 within each shell.
      for (const auto& p : s.Prims) out.push_back(Format("  %4d   %17.10f      %17.10f", {++k, p.Alpha, p.Coef}));
    }
    out.push_back("");
  }
  out.push_back(" $END");
  warnings.Show();
  return out;
}

std::vector<std::string> PrintAsColumbus(const TBasis& basis, int QCSoftware) {
  TWarnings warnings;
  const auto atoms = Collect(basis, QCSoftware, warnings);
  RequireNames(atoms);
  std::vector<std::string> out;
  for (const auto& a : atoms) {
    out.push_back("Basis for " + UpName(a));
    out.push_back("    " + IntToStr(static_cast<long long>(a.Shells.size())));
    for (const auto& s : a.Shells) {
      // The primitive count, then L + 1 (an s shell is written as 1), then 1.
      out.push_back(Format(" %d  %d   1", {static_cast<int>(s.Prims.size()), s.L + 1}));
      for (const auto& p : s.Prims) out.push_back(Format("  %25.20f  %25.20f", {p.Alpha, p.Coef}));
    }
    out.push_back("****");
  }
  warnings.Show();
  return out;
}

std::vector<std::string> PrintAsLatex(const TBasis& basis, int QCSoftware) {
  TWarnings warnings;
  const auto atoms = Collect(basis, QCSoftware, warnings);
  RequireNames(atoms);
  const auto first = FirstOfElement(atoms, SameElement, warnings);
  std::vector<std::string> out;
  for (size_t i = 0; i < atoms.size(); ++i) {
    if (first[i] != i) continue;
    out.push_back(UpName(atoms[i]) + "  0");
    // n counts the shells of the element from 1 and appears in every primitive row beside L.
    int n = 0;
    for (const auto& s : atoms[i].Shells) {
      ++n;
      for (const auto& p : s.Prims) out.push_back(Format("%5d & %5d & %25.18f &  %25.18f \\\\", {n, s.L, p.Alpha, p.Coef}));
    }
    out.push_back("****");
  }
  warnings.Show();
  return out;
}

// Lists each primitive of each function with its raw ContractedFactor, not the normalised Coef.
// The counter runs across all functions, and a blank line follows each function. A function
// without a parent atom prints an empty name and number 0.
std::string BasisListing(const TBasis& basis) {
  std::string text = "Number of Basis Functions = " + IntToStr(basis.Size()) + "\n";
  int counter = 0;
  for (int i = 0; i < basis.Size(); ++i) {
    const TBasisFunction* bf = basis.Get(i);
    const TAtom* atom = bf->ParentAtom();
    const TContractedGaussFunctionTerm& term = *bf->ContractedGaussFunctionTerm;
    for (int p = 0; p < term.Count(); ++p)
      text += Format("%d: %s%d  m=%s exp=%10.6f coef=%10.6f ",
                     {++counter, atom ? atom->Name : std::string(), atom ? atom->Number : 0, SymmetryToStr(bf->m),
                      term.Get(p)->Alpha, term.Get(p)->ContractedFactor}) +
              "\n";
    text += "\n";
  }
  return text;
}

}  // namespace zt
