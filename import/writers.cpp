#include "import/writers.h"

#include <cstdlib>
#include <memory>

#include "basis/basis.h"
#include "basis/basisexport.h"
#include "chem/atoms.h"
#include "chem/ecp.h"
#include "core/format.h"
#include "core/messages.h"
#include "core/textutil.h"

namespace zt {

namespace {

using TLines = std::vector<std::string>;

// Inserting a list into another as one text followed by a line break: its lines, then one empty
// line.
void InsertUntrimmed(TLines& to, const TLines& lines) {
  to.insert(to.end(), lines.begin(), lines.end());
  to.emplace_back();
}

// Inserting a list with trailing blanks and line breaks of its text removed: its lines up to the
// last one that is not blank, that one without its trailing blanks.
void InsertTrimmed(TLines& to, const TLines& lines) {
  size_t n = lines.size();
  while (n > 0 && TrimRight(lines[n - 1]).empty()) --n;
  for (size_t i = 0; i < n; ++i) to.push_back(i + 1 == n ? TrimRight(lines[i]) : lines[i]);
}

bool WritesBasis(const TCalculationData& d) { return d.AOsOrdering != 0 && d.Basis && !d.Basis->IsEmpty(); }

bool IsClosedShell(const TCalculationData& d) { return d.nAlphaEl == d.nBetaEl; }

// Gaussian reads the shells of a general basis as pure d and f functions unless the route says
// otherwise, so a cartesian source would run as another basis: name what the basis holds.  It
// has no such choice for g and higher shells (always pure), which is said rather than written
// silently as another basis.
std::string GaussianShellKeywords(const TBasis& basis) {
  if (!basis.ParentAtoms) return {};
  const std::unique_ptr<TAOs> aos = basis.ParentAtoms->GetListOfAOs();
  if (!aos) return {};
  std::string keywords;
  if (aos->Is6d()) keywords += " 6D";
  if (aos->Is10F()) keywords += " 10F";
  if (aos->Is15G() || aos->IsCartH() || aos->IsCartI() || aos->IsCartJ() || aos->IsCartK())
    ShowMessageBox("The basis has cartesian g or higher shells, which Gaussian always reads as pure functions: the "
                   "input describes a basis with fewer functions than the calculation's.",
                   kBasisExportCaption, TMessageKind::Warning);
  return keywords;
}

}  // namespace

int TCalculationData::Multiplicity() {
  // The difference of the counts, whichever spin has more: a multiplicity is never below 1.
  if (FMultiplicity < 0) FMultiplicity = std::abs(nAlphaEl - nBetaEl) + 1;
  return FMultiplicity;
}

TLines TWriter::WriteAtoms(const TAtoms& atoms, int units) const {
  const double f = units != 0 ? kBohrToAngstrom : 1.0;
  TLines lines;
  for (int i = 0; i < atoms.Count(); ++i) {
    const TAtom* a = atoms.Get(i);
    lines.push_back(Format(" %s   %15.10f     %15.10f     %15.10f", {a->Name, a->X * f, a->Y * f, a->Z * f}));
  }
  return lines;
}

TLines TGaussianWriter::WriteInput(TCalculationData& d) const {
  TLines out;
  std::string route = "#P";
  if (d.Method.empty())
    route += IsClosedShell(d) ? " RHF" : " UHF";
  else
    route += " " + d.Method;
  route += d.Basis ? "/Gen" : "/6-31G";
  if (WritesBasis(d)) route += GaussianShellKeywords(*d.Basis);
  if (d.ECP) route += " Pseudo=read";
  route += " SCF(Maxcycle=200)";
  route += " gfinput Pop=Full";
  if (d.Basis) route += " IOp(3/60=-1)";
  route += " ";
  out.push_back(route);
  out.emplace_back();
  out.push_back(d.CalcName);
  out.emplace_back();
  out.push_back(IntToStr(d.Charge) + " " + IntToStr(d.Multiplicity()));
  if (d.Atoms) InsertUntrimmed(out, WriteAtoms(*d.Atoms, 1));
  if (WritesBasis(d)) {
    InsertTrimmed(out, PrintAsGaussian(*d.Basis, d.AOsOrdering));
    if (d.ECP) {
      out.emplace_back();
      InsertUntrimmed(out, d.ECP->RLPseudoPetentials ? d.ECP->RLPseudoPetentials->PrintAsGaussian() : TLines{});
    }
  }
  for (int i = 0; i < 9; ++i) out.emplace_back();
  return out;
}

TLines TNWChemWiter::WriteAtoms(const TAtoms& atoms, int units) const {
  // No automatic internal coordinates: NWChem builds them from the bonds it guesses, and for a
  // linear molecule (or any where the guess leaves too few variables) it stops in "autoz" before
  // the first integral.  Cartesian coordinates run for every molecule.
  TLines lines = {"geometry molecule units angstrom noautoz", " symmetry c1"};
  const TLines rows = TWriter::WriteAtoms(atoms, units);
  lines.insert(lines.end(), rows.begin(), rows.end());
  lines.push_back("end");
  return lines;
}

TLines TNWChemWiter::WriteInput(TCalculationData& d) const {
  TLines out = {"title \"calculation\"", "", "memory global 300 mb stack 550 mb heap 150 mb", "", "Start  molecule", ""};
  if (d.Atoms) InsertUntrimmed(out, WriteAtoms(*d.Atoms, 1));
  out.emplace_back();
  if (WritesBasis(d)) {
    InsertTrimmed(out, PrintAsNWChem(*d.Basis, d.AOsOrdering));
    // A valence basis without its potentials stops NWChem in its atomic guess: the potentials
    // follow the basis, under the same atom tags.
    if (d.ECP && d.ECP->RLPseudoPetentials && d.Atoms) {
      const TLines ecp = d.ECP->RLPseudoPetentials->PrintAsNWChem(*d.Atoms);
      if (!ecp.empty()) {
        out.emplace_back();
        out.insert(out.end(), ecp.begin(), ecp.end());
      }
    }
  }
  out.insert(out.end(), {"", "set geometry molecule", "", "charge " + IntToStr(d.Charge), ""});
  out.push_back("scf");
  if (d.Method.empty())
    out.push_back(IsClosedShell(d) ? "  RHF" : "  UHF");
  else
    out.push_back("  " + d.Method);
  // NWChem takes every electron as paired unless told how many are not: without this line an
  // open shell stops with "no. of closed-shell electrons is not even" or runs as a singlet.
  if (!IsClosedShell(d)) out.push_back("  nopen " + IntToStr(std::abs(d.nAlphaEl - d.nBetaEl)));
  out.insert(out.end(), {"  maxiter 250", "  print debug", "end"});
  out.insert(out.end(), {"", "task scf", "", "eof", "", "", ""});
  return out;
}

}  // namespace zt
