#include "import/loadcheck.h"

#include <cmath>
#include <tuple>

#include "basis/basis.h"
#include "chem/atoms.h"
#include "core/format.h"
#include "orbitals/calculation.h"
#include "orbitals/completeness.h"
#include "orbitals/orbital.h"

namespace zt {

namespace {

std::string Electrons(double n) { return IntToStr(static_cast<int>(std::nearbyint(n))); }

// The file's number of orbital i of the list (its position from 1 in an unnumbered list).
int OrbitalNumber(const TCustomOrbitals* orbs, int i) {
  const int id = orbs->Get(i)->OrbitalID;
  return id > 0 ? id : i + 1;
}

// The orbitals of the list that have coefficients, from its start: a program that prints fewer
// coefficients than energies prints them for the lowest orbitals.
int CoefficientRun(const TCustomOrbitals* orbs) {
  int n = 0;
  while (orbs && n < orbs->Count() && orbs->Get(n)->Size() > 0) ++n;
  return n;
}

// Orbitals left without coefficients where the file has them: "" when none.  A program that
// prints coefficients for only some orbitals prints them for the lowest ones, every occupied one
// among them (Q-Chem: the occupied ones and five more of each spin); a group of orbitals whose
// coefficients were lost breaks one of these.
std::string CoefficientGap(const TMoUnit& unit, const TCustomOrbitals* alpha, const TCustomOrbitals* beta) {
  const int runA = CoefficientRun(alpha), runB = CoefficientRun(beta);
  if (runA == 0 && runB == 0) return {};  // energies only
  const TMOList& mo = *unit.MoList();
  // Below a window printed on purpose, the occupied orbitals are not in the list.
  const bool window = unit.ListingFacts.WindowOnPurpose;
  const int belowA = window ? LowestOrbitalNumber(alpha) - 1 : 0;
  const int belowB = window ? LowestOrbitalNumber(beta) - 1 : 0;
  struct TSpin {
    const TCustomOrbitals* orbs;
    int run;
    int occupied;
    const char* name;
  };
  const int occupiedA = unit.IsUHF ? mo.NumberOfAlphaOccOrbitals
                                   : std::max(mo.NumberOfAlphaOccOrbitals, mo.NumberOfBetaOccOrbitals);
  const TSpin spins[2] = {{alpha, runA, occupiedA - belowA, unit.IsUHF ? " of the alpha set" : ""},
                          {beta, runB, mo.NumberOfBetaOccOrbitals - belowB, " of the beta set"}};
  for (const TSpin& s : spins) {
    if (!s.orbs || s.orbs->Count() == 0) continue;  // (a beta set never printed)
    for (int i = s.run; i < s.orbs->Count(); ++i)
      if (s.orbs->Get(i)->Size() > 0)
        return "orbital " + IntToStr(OrbitalNumber(s.orbs, s.run)) + std::string(s.name) +
               " has no coefficients, but orbital " + IntToStr(OrbitalNumber(s.orbs, i)) + " after it has.";
    const int occupied = std::min(s.occupied, s.orbs->Count());
    if (s.run < occupied)
      return "orbital " + IntToStr(OrbitalNumber(s.orbs, s.run)) + std::string(s.name) +
             " has no coefficients, though it is occupied (" + IntToStr(s.run) + " of " +
             IntToStr(s.orbs->Count()) + " orbitals have them).";
  }
  return {};
}

}  // namespace

std::string FindIncompleteLoad(const TMoUnit& unit) {
  const TMOList* mo = unit.MoList();
  if (!mo) return {};
  const TListingFacts& facts = unit.ListingFacts;
  const int endLine = facts.EndLine > 0 ? facts.EndLine : unit.LineNum;
  const std::string where = "The orbital listing ended in line " + IntToStr(endLine);
  TCustomOrbitals* alpha = mo->FAlphaOrbitals;
  TCustomOrbitals* beta = unit.IsUHF ? mo->FBetaOrbitals : nullptr;
  const int alphaCount = alpha ? alpha->Count() : 0;
  const int betaCount = beta ? beta->Count() : 0;

  if (facts.EndedAtFileEnd) {
    std::string text = "The file ends early, in line " + IntToStr(endLine) + ", inside the orbital listing: " +
                       IntToStr(unit.IsUHF ? betaCount : alphaCount) + " orbitals";
    if (facts.AnnouncedOrbitals > 0) text += " of " + IntToStr(facts.AnnouncedOrbitals);
    text += unit.IsUHF ? " of the beta set were read." : " were read.";
    return text;
  }

  // One coefficient per basis function, or none at all (outputs that print energies for more
  // orbitals than coefficients, or none); those with none may not stand among those with them.
  if (const std::string mismatch = FindCoefficientMismatch(unit); !mismatch.empty()) return where + ": " + mismatch;
  if (std::string gap = CoefficientGap(unit, alpha, beta); !gap.empty()) return where + ": " + gap;

  // The orbitals the listing announces.
  const int lowA = LowestOrbitalNumber(alpha), lowB = LowestOrbitalNumber(beta);
  if (!facts.WindowOnPurpose && (lowA > 1 || (beta && lowB > 1)))
    return where + ": its first orbital is number " + IntToStr(lowA > 1 ? lowA : lowB) + ", not 1.";
  if (facts.AnnouncedOrbitals > 0) {
    for (const auto& [orbs, count, name] : {std::tuple{alpha, alphaCount, unit.IsUHF ? " alpha" : ""},
                                           std::tuple{beta, betaCount, " beta"}}) {
      if (!orbs || (orbs == beta && betaCount == 0)) continue;  // a beta set never printed
      const bool window = facts.WindowOnPurpose && count < facts.AnnouncedOrbitals;
      const bool keptShort = (facts.KeepsShortListing || !facts.LeftOutReason.empty()) &&
                             count < facts.AnnouncedOrbitals;  // warned below
      if (count != facts.AnnouncedOrbitals && !window && !keptShort)
        return where + " after " + IntToStr(count) + " of the " + IntToStr(facts.AnnouncedOrbitals) + std::string(name) +
               " orbitals it announces.";
    }
  }

  // The electrons of the occupied counts (from which the occupations are set once the load is
  // done).  The orbitals below a window are occupied.
  const int belowA = facts.WindowOnPurpose ? lowA - 1 : 0;
  const int belowB = facts.WindowOnPurpose ? (beta ? lowB - 1 : belowA) : 0;
  const double na = mo->NumberOfAlphaOccOrbitals + belowA;
  const double nb = mo->NumberOfBetaOccOrbitals + belowB;
  double total = na + nb;
  // An unrestricted listing whose beta set the output never printed (GAMESS "ALPHA SET" alone)
  // is held to its alpha count only.
  const bool betaAbsent = unit.IsUHF && betaCount == 0;
  if (betaAbsent) total = -1;
  const auto differs = [](double held, int stated) { return stated >= 0 && std::fabs(held - stated) > 0.5; };
  const std::string orbitals = " (" + IntToStr(alphaCount) + (unit.IsUHF ? " alpha and " + IntToStr(betaCount) + " beta" : "") +
                               " orbitals)";
  if (differs(na, facts.StatedAlphaElectrons))
    return where + ": its alpha orbitals hold " + Electrons(na) + " electrons, the output states " +
           IntToStr(facts.StatedAlphaElectrons) + orbitals + ".";
  if (!betaAbsent && differs(nb, facts.StatedBetaElectrons))
    return where + ": its beta orbitals hold " + Electrons(nb) + " electrons, the output states " +
           IntToStr(facts.StatedBetaElectrons) + orbitals + ".";
  if (!betaAbsent && differs(total, facts.StatedElectrons))
    return where + ": its occupied orbitals hold " + Electrons(total) + " electrons, the output states " +
           IntToStr(facts.StatedElectrons) + orbitals + ".";

  // The counts against the molecule: a count line damaged into another number agrees with the
  // occupations made from it, but not with the atoms and the stated charge and multiplicity.
  // (The atoms' charges are the valence charges where core potentials replace electrons.)
  const TAtoms* atoms = unit.LstOfAtoms();
  if (facts.StatedChargeLine > 0 && !betaAbsent && atoms && atoms->Count() > 0) {
    long long nuclear = 0;
    for (int i = 0; i < atoms->Count(); ++i) nuclear += atoms->Get(i)->Charge;
    const long long expected = nuclear - facts.StatedCharge;
    if (std::fabs(total - static_cast<double>(expected)) > 0.5)
      return where + ": its occupied orbitals hold " + Electrons(total) + " electrons, but the nuclear charges of the atoms (" +
             std::to_string(nuclear) + ") and the charge " + IntToStr(facts.StatedCharge) + " stated in line " +
             IntToStr(facts.StatedChargeLine) + " give " + std::to_string(expected) + ".";
  }
  if (facts.StatedMultiplicity > 0 && !betaAbsent) {
    const int unpaired = static_cast<int>(std::nearbyint(std::fabs(na - nb)));
    if (unpaired + 1 != facts.StatedMultiplicity)
      return where + ": its occupied orbitals hold " + Electrons(na) + " alpha and " + Electrons(nb) +
             " beta electrons, but the output states the spin multiplicity " + IntToStr(facts.StatedMultiplicity) + ".";
  }
  return {};
}

std::string FindLoadDoubt(const TMoUnit& unit) {
  const TMOList* mo = unit.MoList();
  if (!mo) return {};
  const TListingFacts& facts = unit.ListingFacts;
  std::string text;
  const auto add = [&text](const std::string& line) { text += (text.empty() ? "" : "\r") + line; };
  for (const TCustomOrbitals* orbs : {mo->FAlphaOrbitals, unit.IsUHF ? mo->FBetaOrbitals : nullptr}) {
    if (!orbs || facts.ExpectedOrbitals <= 0 || orbs->Count() >= facts.ExpectedOrbitals) continue;
    if (orbs != mo->FAlphaOrbitals && orbs->Count() == 0) continue;  // a beta set the output never printed
    add("The file lists " + IntToStr(orbs->Count()) + " orbitals for " + IntToStr(facts.ExpectedOrbitals) +
        " basis functions: the listing may have been cut (it ended in line " +
        IntToStr(facts.EndLine > 0 ? facts.EndLine : unit.LineNum) + ").");
    break;
  }
  if (facts.KeepsShortListing && facts.AnnouncedOrbitals > 0 && mo->FAlphaOrbitals &&
      mo->FAlphaOrbitals->Count() < facts.AnnouncedOrbitals)
    add("The listing announces " + IntToStr(facts.AnnouncedOrbitals) + " orbitals, " +
        IntToStr(mo->FAlphaOrbitals->Count()) + " were read: the file may have been cut (the listing ended in line " +
        IntToStr(facts.EndLine > 0 ? facts.EndLine : unit.LineNum) + ").");
  if (!facts.LeftOutReason.empty() && facts.AnnouncedOrbitals > 0) {
    const TCustomOrbitals* alpha = mo->FAlphaOrbitals;
    const TCustomOrbitals* beta = unit.IsUHF ? mo->FBetaOrbitals : nullptr;
    const int a = alpha ? alpha->Count() : 0, b = beta ? beta->Count() : 0;
    if (a < facts.AnnouncedOrbitals || (beta && b < facts.AnnouncedOrbitals))
      add("The file lists " + IntToStr(facts.AnnouncedOrbitals) + (beta ? " orbitals per spin, " : " orbitals, ") +
          (beta ? IntToStr(a) + " alpha and " + IntToStr(b) + " beta were loaded: " : IntToStr(a) + " were loaded: ") +
          facts.LeftOutReason + ".");
  }
  const int electrons = mo->NumberOfAlphaOccOrbitals + mo->NumberOfBetaOccOrbitals;
  if (facts.ExpectedElectrons >= 0 && electrons != facts.ExpectedElectrons) {
    if (facts.OneSpinOccupations)
      add("The file lists " + IntToStr(mo->FAlphaOrbitals ? mo->FAlphaOrbitals->Count() : 0) +
          " orbitals of one spin, whose occupations hold " + IntToStr(electrons) +
          " electrons, the nuclear charges of the atoms " + IntToStr(facts.ExpectedElectrons) +
          ": the orbitals of the other spin may have been cut (the listing ended in line " +
          IntToStr(facts.EndLine > 0 ? facts.EndLine : unit.LineNum) + ").");
    else
      add("The occupations hold " + IntToStr(electrons) + " electrons, the nuclear charges of the atoms " +
          IntToStr(facts.ExpectedElectrons) + " (an ion, or orbitals missing).");
  }
  for (const std::string& note : facts.ReadNotes) add(note);
  return text;
}

std::string FindResultsDoubt(const TMoUnit& unit) {
  const TListingFacts& facts = unit.ListingFacts;
  // "3 excited states were read" / "3 of the 10 excited states the run asks for were read"
  const auto states = [&facts]() {
    std::string text = IntToStr(facts.ReadStates);
    if (facts.AnnouncedStates >= 0) text += " of the " + IntToStr(facts.AnnouncedStates);
    text += facts.AnnouncedStates >= 0 ? " excited states the run asks for" : " excited states";
    return text + (facts.ReadStates == 1 ? " was read" : " were read");
  };
  if (facts.AbnormalEndLine > 0) {
    std::string text = "The run ended abnormally: line " + IntToStr(facts.AbnormalEndLine) + " reads \"" +
                       facts.AbnormalEnd + "\"";
    if (facts.ReadStates > 0 || (facts.ReadStates == 0 && facts.AnnouncedStates > 0)) text += ", and " + states();
    return text + ".";
  }
  if (!facts.MissingEnd.empty()) {
    std::string text = "The file ends in line " + IntToStr(facts.FileLines) + " without the line \"" +
                       facts.MissingEnd + "\" that ends every run: it has been cut";
    if (facts.ReadStates > 0 || (facts.ReadStates == 0 && facts.AnnouncedStates > 0)) text += ", and " + states();
    return text + ".";
  }
  if (facts.AnnouncedStates > 0 && facts.ReadStates >= 0 && facts.ReadStates < facts.AnnouncedStates)
    return "The listing of excited states ended in line " + IntToStr(facts.StatesEndLine) + ": " + states() + ".";
  return {};
}

void CheckLoadComplete(const TMoUnit& unit) {
  std::string problem = FindIncompleteLoad(unit);
  if (problem.empty()) return;
  // A load that took one part of several says which, so that the problem can be placed.
  for (const std::string& note : unit.ListingFacts.ReadNotes) problem += "\r" + note;
  throw EIncompleteLoad(problem);
}

}  // namespace zt
