#include "app/analysis/structureexports.h"

#include <cmath>

#include "basis/basis.h"
#include "basis/basisexport.h"
#include "basis/generalbasis.h"
#include "chem/atoms.h"
#include "chem/ecp.h"
#include "chem/shells.h"
#include "core/errors.h"
#include "core/format.h"
#include "core/progress.h"
#include "core/textutil.h"
#include "import/writers.h"
#include "orbitals/calculation.h"
#include "orbitals/densitymatrix.h"
#include "orbitals/naturalorbitals.h"
#include "orbitals/orbital.h"
#include "orbitals/orbitalsets.h"

namespace zt {

// ---- calculation summary ---------------------------------------------------------------------

std::string SummaryEnergyText(double hartree) {
  constexpr int kDecimals = 9;
  constexpr int kPrecision = 15;
  if (!std::isfinite(hartree)) return FloatToStr(hartree);
  const double a = std::fabs(hartree);
  const int intDigits = a >= 1 ? static_cast<int>(std::floor(std::log10(a))) + 1 : 0;
  int allowed = kPrecision - intDigits;
  if (allowed >= kDecimals) return FloatToStrFixed(hartree, kDecimals);
  if (allowed < 0) allowed = 0;
  std::string s = FloatToStrFixed(hartree, allowed);
  if (allowed == 0) s += '.';
  s.append(static_cast<size_t>(kDecimals - allowed), '0');
  return s;
}

std::string SymmetryLine(const std::string& label, int occupied, int virtuals) {
  std::string s = "  " + label.substr(0, 9) + std::string(24, ' ');
  if (s.size() > 35) s.resize(35);
  return s + IntToStr(occupied) + std::string(14, ' ') + IntToStr(virtuals);
}

std::vector<std::string> SymmetryLines(const TCustomOrbitals& orbitals) {
  std::vector<std::string> lines{kSymmetryHeader};
  for (const std::string& label : orbitals.GetSymmsList())
    lines.push_back(SymmetryLine(label, orbitals.GetNumberWithSymmOcc(label), orbitals.GetNumberWithSymmVirt(label)));
  return lines;
}

TCalculationSummary BuildCalculationSummary(TMoUnit& unit) {
  TCalculationSummary s;
  const std::string& path = unit.FileName;
  const size_t slash = path.find_last_of("/\\");
  s.FileName = slash == std::string::npos ? path : path.substr(slash + 1);
  if (const TMOList* mo = unit.MoList()) {
    s.NumberOfMOs = mo->Count();
    s.OccupiedAlpha = mo->NumberOfAlphaOccOrbitals;
    s.OccupiedBeta = mo->NumberOfBetaOccOrbitals;
    s.BasisFunctions = mo->NumberOfBasisFunctions;
    if (const TCustomOrbitals* active = mo->ActiveOrbitals())
      s.Symmetry = SymmetryLines(*active);
    else
      s.Symmetry = {kSymmetryHeader};
  }
  s.HOMONumber = unit.HOMONumber();
  s.LUMONumber = unit.LUMONumber();
  s.Atoms = unit.LstOfAtoms() ? unit.LstOfAtoms()->Count() : 0;
  s.LargestCoefficient = unit.GetLargestMOCoefficient();
  // A calculation whose reader found no energy keeps 0, which is no molecule's total energy.
  s.Energy = unit.MolEnergy == 0 ? kEnergyNotAvailable : SummaryEnergyText(unit.MolEnergy);
  return s;
}

// ---- exports ---------------------------------------------------------------------------------

const char* StructureExportCaption(TStructureExport kind) {
  switch (kind) {
    case TStructureExport::Gaussian: return "Export basis to Gaussian";
    case TStructureExport::Gamess: return "Export basis to GAMESS";
    case TStructureExport::Qchem: return "Export basis to Qchem";
    case TStructureExport::CFour: return "Export basis to CFOUR";
    case TStructureExport::NWChem: return "Export to NWChem";
  }
  return "";
}

int MolecularCharge(const TAtoms& atoms, const TECP* ecp, int electrons) {
  int nuclear = 0;
  for (int i = 0; i < atoms.Count(); ++i) nuclear += ElementNumberOfAtom(*atoms.Get(i));
  return nuclear - CoreElectronsOfAtoms(ecp ? ecp->RLPseudoPetentials.get() : nullptr, atoms) - electrons;
}

std::string AtomsWithoutTheirPotentials(const TMoUnit& unit) {
  const TAtoms* atoms = unit.LstOfAtoms();
  if (!atoms) return {};
  const TECP* ecp = unit.ECP();
  std::vector<const TRLPseudoPetential*> of(static_cast<size_t>(atoms->Count()), nullptr);
  if (ecp && ecp->RLPseudoPetentials) of = PotentialsOfAtoms(*ecp->RLPseudoPetentials, *atoms);
  std::string names;
  for (int i = 0; i < atoms->Count(); ++i) {
    const TAtom& a = *atoms->Get(i);
    // A nuclear charge below the element's is a valence charge: the core went into a potential.
    if (a.Charge >= 1 && a.Charge < ElementNumberOfAtom(a) && !of[static_cast<size_t>(i)])
      names += (names.empty() ? "" : ", ") + Trim(a.Name) + IntToStr(i + 1);
  }
  return names;
}

namespace {
// A Molden file holds no potentials: its calculation never had them, whatever the atoms' charges.
bool IsFromMoldenFile(const TMoUnit& unit) {
  const int ordering = unit.GetAOsOrdering();
  return ordering == kOrderMolden || ordering == kOrderCFourMolden || ordering == kOrderCFourMolden2 ||
         IsSameTrimmedText(unit.SoftWareName, "DEFAULT");
}
}  // namespace

std::string StructureExportRefusal(TStructureExport kind, const TMoUnit& unit) {
  // The exports that carry potentials refuse a calculation that has lost them: an all-electron
  // input over a valence basis would describe another molecule.
  if (kind != TStructureExport::Gaussian && kind != TStructureExport::NWChem && kind != TStructureExport::Gamess)
    return {};
  // Where the potentials went decides the advice: a Molden file never held them, a document does
  // not keep them.
  const bool molden = IsFromMoldenFile(unit);
  const std::string missing = AtomsWithoutTheirPotentials(unit);
  if (!missing.empty())
    return molden ? "The calculation has effective core potentials on " + missing +
                        ", which a Molden file does not hold; export it from the output of the program that ran it."
                  : "The calculation was read with effective core potentials on " + missing +
                        ", which it no longer has (a document does not keep them); open the original output to export it.";
  // Without that sign on the atoms: a molecule short of so many electrons is no ion anyone
  // computes, but one whose cores went into potentials the calculation does not hold.
  const TAtoms* atoms = unit.LstOfAtoms();
  const TMOList* mo = unit.MoList();
  const TECP* ecp = unit.ECP();
  if (!atoms || !mo || (ecp && ecp->RLPseudoPetentials && ecp->RLPseudoPetentials->Count() > 0)) return {};
  const int electrons = mo->NumberOfAlphaOccOrbitals + mo->NumberOfBetaOccOrbitals;
  const int charge = MolecularCharge(*atoms, nullptr, electrons);
  if (charge < kImplausibleCharge) return {};
  return "The calculation has " + IntToStr(electrons) + " electrons, " + IntToStr(charge) +
         " fewer than its nuclear charges: its cores were replaced by effective core potentials, " +
         (molden ? "which a Molden file does not hold; export it from the output of the program that ran it."
                 : "which it does not hold (a document does not keep them); open the original output to export it.");
}

void FillCalculationData(TMoUnit& unit, TCalculationData& data) {
  // The occupied counts of the MO list hold for every kind of result: an unrestricted pair and a
  // restricted open shell alike (the frontier numbers of a common unit would count one spin).
  if (const TMOList* mo = unit.MoList()) {
    data.nAlphaEl = mo->NumberOfAlphaOccOrbitals;
    data.nBetaEl = mo->NumberOfBetaOccOrbitals;
  }
  data.Atoms = unit.LstOfAtoms();
  data.Basis = unit.Basis();
  data.ECP = unit.ECP();
  data.AOsOrdering = unit.GetAOsOrdering();
  // An ion is written as the ion: the writers would print the default 0, and the multiplicity
  // of the electron count would then describe another molecule.
  if (data.Atoms) data.Charge = MolecularCharge(*data.Atoms, data.ECP, data.nAlphaEl + data.nBetaEl);
}

std::vector<std::string> BuildStructureExport(TStructureExport kind, TMoUnit& unit, const TWriter* writer) {
  const TBasis* basis = unit.Basis();
  if (!basis || basis->IsEmpty()) throw EBasisExportError("The basis is empty: nothing to export");
  const int code = unit.GetAOsOrdering();
  if (const std::string refusal = StructureExportRefusal(kind, unit); !refusal.empty()) throw EBasisExportError(refusal);
  switch (kind) {
    case TStructureExport::Gaussian:
    case TStructureExport::NWChem: {
      if (!writer) throw Exception("No input-file writer for \"" + std::string(StructureExportCaption(kind)) + "\"");
      TCalculationData data;
      FillCalculationData(unit, data);
      return writer->WriteInput(data);
    }
    case TStructureExport::Gamess: {
      std::vector<std::string> lines = PrintAsGamess(*basis, code);
      const TECP* ecp = unit.ECP();
      const TAtoms* atoms = unit.LstOfAtoms();
      if (ecp && ecp->RLPseudoPetentials && atoms && CoreElectronsOfAtoms(ecp->RLPseudoPetentials.get(), *atoms) > 0) {
        // One card per atom of the $DATA group: GAMESS reads them in atom order.
        const std::vector<std::string> pp = ecp->RLPseudoPetentials->PrintAsGamess(*atoms);
        lines.insert(lines.end(), pp.begin(), pp.end());
      }
      return lines;
    }
    case TStructureExport::Qchem:
      return PrintAsQchem(*basis, code);
    case TStructureExport::CFour: {
      std::unique_ptr<TGeneralBasis> general = GenGeneralContractedBasis(*basis, code);
      if (!general) throw EBasisExportError("The basis cannot be turned into general contractions");
      return general->PrintAsCFOUR(false);
    }
  }
  return {};
}

std::string JoinExportLines(const std::vector<std::string>& lines) {
  size_t n = 0;
  for (const auto& l : lines) n += l.size() + 1;
  std::string bytes;
  bytes.reserve(n);
  for (const auto& l : lines) {
    bytes += l;
    bytes += '\n';
  }
  return bytes;
}

// ---- spin natural orbitals -------------------------------------------------------------------

bool CanGenerateSpinNaturalOrbitals(TMoUnit* unit) {
  TMoUnit* a = unit ? unit->AlphaMoUnit() : nullptr;
  if (!a || !a->IsOpenedShells() || !a->MOsSet()) return false;
  const TCustomOrbitalsSets* sets = a->CustomOrbitalsSets();
  for (int i = 0; sets && i < sets->Count(); ++i)
    if (sets->Get(i)->Name == kSpinNaturalOrbitalsName) return false;
  return true;
}

TCustomOrbitalsSet* GenerateSpinNaturalOrbitals(TMoUnit* unit) {
  if (!CanGenerateSpinNaturalOrbitals(unit)) return nullptr;
  TMoUnit* a = unit->AlphaMoUnit();
  TMOsSet* main = a->MOsSet();
  ShowProgress(kSpinNaturalOrbitalsProgress, false);
  TProgressGuard guard;
  SetProgress(0);
  TDensityMatrixes* densities = a->GetDensityMatrixes();
  TDensityMatrix* density = densities ? densities->GetWithParentObsSet(main) : nullptr;
  if (!density) return nullptr;
  std::unique_ptr<TNaturalOrbitalsSet> set = CalcNaturalOrbitalsSet(*density, TDensityMatrix::kSpin);
  if (!set) return nullptr;
  set->Name = kSpinNaturalOrbitalsName;
  TNaturalOrbitalsSet* raw = set.get();
  a->CustomOrbitalsSets()->Add(std::move(set));
  return raw;
}

}  // namespace zt
