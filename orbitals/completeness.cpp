#include "orbitals/completeness.h"

#include <algorithm>

#include "basis/basis.h"
#include "core/format.h"
#include "orbitals/calculation.h"
#include "orbitals/orbital.h"

namespace zt {

int LowestOrbitalNumber(const TCustomOrbitals* orbs) {
  if (!orbs || orbs->Count() == 0) return 1;
  int lowest = 0;
  for (int i = 0; i < orbs->Count(); ++i) {
    const int id = orbs->Get(i)->OrbitalID;
    if (id < 1) return 1;  // an unnumbered list counts from 1
    lowest = lowest == 0 ? id : std::min(lowest, id);
  }
  return lowest;
}

bool HasMissingOrbitals(const TCustomOrbitals* orbs) {
  if (!orbs || orbs->Count() == 0) return false;
  int highest = 0;
  for (int i = 0; i < orbs->Count(); ++i) {
    const int id = orbs->Get(i)->OrbitalID;
    if (id < 1) return false;
    highest = std::max(highest, id);
  }
  return highest > orbs->Count();
}

bool IsPartialList(const TMoUnit& unit, const TCustomOrbitals* orbs) {
  if (HasMissingOrbitals(orbs)) return true;
  const int announced = unit.ListingFacts.AnnouncedOrbitals;
  return orbs && orbs->Count() > 0 && announced > 0 && orbs->Count() < announced;
}

namespace {

bool HasCoefficients(const TCustomOrbitals* orbs) {
  if (!orbs) return false;
  for (int i = 0; i < orbs->Count(); ++i)
    if (orbs->Get(i)->Size() > 0) return true;
  return false;
}

int HighestOrbitalNumber(const TCustomOrbitals* orbs) {
  int highest = 0;
  for (int i = 0; orbs && i < orbs->Count(); ++i) highest = std::max(highest, orbs->Get(i)->OrbitalID);
  return highest;
}

}  // namespace

std::string OrbitalAnalysisProblem(const TMoUnit& unit, bool needBasis) {
  TCustomOrbitals* alpha = unit.AlphaOrbitals();
  TCustomOrbitals* beta = unit.IsUHF ? unit.BetaOrbitals() : nullptr;
  if (!HasCoefficients(alpha) || (unit.IsUHF && !HasCoefficients(beta)))
    return "this calculation has no MO coefficients";
  for (TCustomOrbitals* orbs : {alpha, beta}) {
    if (!HasMissingOrbitals(orbs)) continue;
    int total = HighestOrbitalNumber(orbs);
    if (unit.MoList()) total = std::max(total, unit.MoList()->NumberOfBasisFunctions);
    return "only " + IntToStr(orbs->Count()) + " of " + IntToStr(total) + " orbitals were printed";
  }
  if (needBasis && (!unit.Basis() || unit.Basis()->IsEmpty())) return "this calculation has no basis set";
  return {};
}

std::string FindCoefficientMismatch(const TMoUnit& unit) {
  const TMOList* mo = unit.MoList();
  if (!mo) return {};
  int nbf = mo->NumberOfBasisFunctions;
  if (nbf <= 0 && unit.Basis()) nbf = unit.Basis()->Size();
  if (nbf <= 0) return {};
  for (const TCustomOrbitals* orbs : {mo->FAlphaOrbitals, unit.IsUHF ? mo->FBetaOrbitals : nullptr}) {
    if (!orbs) continue;
    for (int i = 0; i < orbs->Count(); ++i) {
      const TCustomOrbital* o = orbs->Get(i);
      if (o->Size() == nbf || o->Size() == 0) continue;
      return "orbital " + IntToStr(o->OrbitalID > 0 ? o->OrbitalID : i + 1) + " has " + IntToStr(o->Size()) +
             " coefficients, the basis " + IntToStr(nbf) + " functions.";
    }
  }
  return {};
}

namespace {

// The electrons of the orbitals numbered below the first one a list holds (a listing that starts
// at a later orbital keeps the file's numbers; the orbitals below it are occupied).
int ElectronsBelowWindow(const TCustomOrbitals* orbs, int perOrbital) {
  return orbs ? (LowestOrbitalNumber(orbs) - 1) * perOrbital : 0;
}

std::string ElectronTotalDisagreement(const TMoUnit& unit) {
  const TMOList* mo = unit.MoList();
  if (!mo) return {};
  const int na = mo->NumberOfAlphaOccOrbitals, nb = mo->NumberOfBetaOccOrbitals;
  const int total = mo->TotalNumberOfElectrons;
  // Listings that state no occupations count every orbital as occupied, and the total as one
  // per basis function: a count of the listing, not damage.
  if (na == nb && total == na && total == mo->NumberOfBasisFunctions) return {};
  long long held = static_cast<long long>(na) + nb;
  if (mo->KindActiveOrb() == 0) {
    held += ElectronsBelowWindow(mo->ActiveOrbitals(), 2);
  } else {
    // The two halves of an unrestricted pair: a list the twin did not bring counts as this one.
    const TCustomOrbitals* own = mo->ActiveOrbitals();
    const TCustomOrbitals* alpha = mo->FAlphaOrbitals ? mo->FAlphaOrbitals : own;
    const TCustomOrbitals* beta = mo->FBetaOrbitals ? mo->FBetaOrbitals : own;
    held += ElectronsBelowWindow(alpha, 1) + ElectronsBelowWindow(beta, 1);
  }
  if (held == total) return {};
  return "the electron total is " + IntToStr(total) + ", the occupied orbitals hold " +
         IntToStr(held);
}

}  // namespace

std::vector<std::string> FindStoredCountDisagreements(const TMoUnit& unit) {
  std::vector<std::string> found;
  if (std::string s = ElectronTotalDisagreement(unit); !s.empty()) found.push_back(std::move(s));

  const TAtoms* atoms = unit.LstOfAtoms();
  const TBasis* basis = unit.Basis();
  const TMOList* mo = unit.MoList();
  int functions = mo ? mo->NumberOfBasisFunctions : 0;
  if (functions <= 0 && basis) functions = basis->Size();
  const int labels = atoms ? atoms->TotalAOCount() : 0;
  if (labels > 0 && functions > 0 && labels != functions)
    found.push_back(IntToStr(labels) + " AO labels for " + IntToStr(functions) + " basis functions");

  // No listing holds more orbitals than the basis has functions: near-dependencies dropped and
  // printed windows give fewer, which is no damage.  An orbital numbered above the basis size
  // counts up to its number.  (Each half of a pair judges the orbitals it holds.)
  if (const TCustomOrbitals* orbs = mo ? mo->ActiveOrbitals() : nullptr; orbs && mo->NumberOfBasisFunctions > 0) {
    const int held = std::max(orbs->Count(), HighestOrbitalNumber(orbs));
    if (held > mo->NumberOfBasisFunctions)
      found.push_back(IntToStr(mo->NumberOfBasisFunctions) + " basis functions for " + IntToStr(held) + " orbitals");
  }

  if (unit.StoredAtoms != unit.StatedAtoms)
    found.push_back("the atom list states " + IntToStr(unit.StatedAtoms) + " atoms, it holds " +
                    IntToStr(unit.StoredAtoms));
  return found;
}

std::string OrbitalAnalysisRefusal(const std::string& what, const std::string& problem) {
  return "Cannot compute " + what + ": " + problem + ".";
}

void RequireOrbitalAnalysisData(const TMoUnit& unit, const std::string& what) {
  const std::string problem = OrbitalAnalysisProblem(unit);
  if (!problem.empty()) throw EOrbitalDataMissing(OrbitalAnalysisRefusal(what, problem));
}

}  // namespace zt
