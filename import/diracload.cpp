// The loader of the calculation object for DIRAC outputs (file type 15).
#include <cmath>

#include "basis/shellbasis.h"
#include "chem/shells.h"
#include "core/format.h"
#include "core/messages.h"
#include "import/gamesstext.h"
#include "import/dirac.h"
#include "import/filetype.h"
#include "orbitals/calculation.h"

namespace zt {

TLoadResult ReadDiracFile(TMoUnit& unit, const std::string& fileName, IProgressBar* /*progrBar*/) {
  int& lineNum = unit.LineNum;
  unit.SoftWareName = "DIRAC";
  std::vector<std::string> warnings;
  try {
    TAtoms& atoms = *unit.LstOfAtoms();
    std::string geometryNote;
    if (!TDiracReader::ReadAtomsOfOrbitals(fileName, atoms, lineNum, &geometryNote) || atoms.Count() == 0)
      return TLoadResult::Failure("No geometry (\"Cartesian Coordinates\") was found.");
    if (!geometryNote.empty()) unit.ListingFacts.ReadNotes.push_back(geometryNote);

    // The large-component basis: the companion file "basis.L".
    const std::string basisPath = FindCompanionFile(fileName, "basis.L");
    if (basisPath.empty())
      return TLoadResult::Failure(
          "The large-component basis file \"basis.L\" was not found in the folder of the output.");
    std::unique_ptr<TShellBasis> shellL = LoadDiracLargeShellBasis(basisPath, &atoms);
    std::unique_ptr<TBasis> basisL = shellL->GetBasisForAtoms(&atoms, true, false, kDiracAOsOrdering, true);
    if (basisL->Size() == 0) return TLoadResult::Failure("The basis file \"basis.L\" gives the atoms no functions.");
    // The basis file must be the one of this run: another basis for the same elements would
    // put the coefficients on functions they do not belong to.
    {
      int tableLine = 0;
      const int stated = TDiracReader::LargeComponentFunctions(fileName, tableLine);
      if (stated >= 0 && stated != basisL->Size()) {
        lineNum = tableLine;
        return TLoadResult::Failure("The basis file \"" + basisPath + "\" does not belong to this output: it gives the atoms " +
                                    IntToStr(basisL->Size()) + " large-component functions, the output's basis table " +
                                    IntToStr(stated) + ".");
      }
    }

    // The small-component basis by kinetic balance, over a copy of the atoms.
    std::unique_ptr<TAtoms> smallAtoms = FullCopy(atoms);
    smallAtoms->SetSelfAsParentToAtoms();
    std::unique_ptr<TShellBasis> shellS = MakeSmallComponentBasis(*shellL, smallAtoms.get());
    std::unique_ptr<TBasis> basisS = shellS->GetBasisForAtoms(smallAtoms.get(), true, false, kDiracAOsOrdering, true);
    shellS.reset();
    shellL.reset();

    unit.SetBasis(std::move(basisL));
    const TBasis& large = *unit.Basis();
    const int nL = large.Size();

    TDiracReader::TListingEnd listingEnd;
    std::unique_ptr<TBiSpinorMOsSet> set = TDiracReader::ReadSpinorMOs(fileName, &atoms, smallAtoms.get(), large, basisS.get(),
                                                                       false, lineNum, &warnings, &listingEnd);
    // The reader went on to the occupations: the messages name the listing's end.
    if (listingEnd.Line > 0) lineNum = listingEnd.Line;
    set->TakeAtomsS(std::move(smallAtoms));
    set->TakeBasisS(std::move(basisS));
    // The set keeps a large basis of its own: the calculation's may be replaced while the set lives.
    set->TakeBasisL(FullCopy(large));

    TBiSpinorMOs* spinors = set->SpinorMOs();
    const int count = spinors ? spinors->Count() : 0;
    if (count == 0)
      return TLoadResult::Failure(
          "No spinor coefficients (\"* Electronic eigenvalue no.\" blocks after the basis table) were found; "
          "DIRAC prints them with .PRIVEC.");
    // The diagram takes the first orbitals of the list as the occupied ones.  DIRAC lists each
    // fermion irrep on its own (gerade, then ungerade), so occupied ungerade spinors follow empty
    // gerade ones: then the list is put in that order, occupied first, each part by energy.
    bool occupiedAfterEmpty = false;
    for (int j = 1; j < count; ++j)
      if (spinors->Get(j)->OccupationNum > spinors->Get(j - 1)->OccupationNum) occupiedAfterEmpty = true;
    if (occupiedAfterEmpty)
      spinors->Sort([](const TCustomOrbital& a, const TCustomOrbital& b) {
        if (a.OccupationNum != b.OccupationNum) return a.OccupationNum > b.OccupationNum ? -1 : 1;
        return a.Energy < b.Energy ? -1 : (a.Energy > b.Energy ? 1 : 0);
      });
    int nA = 0, nB = 0;
    auto mos = std::make_unique<TMOs>();
    for (int j = 0; j < count; ++j) {
      const TBiSpinorMO* sp = spinors->Get(j);
      const long long r = RoundHalfEven(sp->OccupationNum);
      if (r == 2 || r == 1) ++nA;
      if (r == 2) ++nB;
      auto mo = std::make_unique<TMO>(nL);
      mo->Energy = sp->Energy;
      const TComplexArray& a = sp->OccListB.Large.Alpha;
      for (int k = 0; k < nL && k < static_cast<int>(a.size()); ++k) mo->OccList[static_cast<size_t>(k)] = a[static_cast<size_t>(k)].Re;
      mos->AddOrb(std::move(mo));
    }

    unit.IsUHF = false;
    unit.Is2c = false;
    unit.Is4c = false;
    TMOList& mo = *unit.MoList();
    mo.NumberOfAlphaOccOrbitals = nA;
    mo.NumberOfBetaOccOrbitals = nB;
    mo.TotalNumberOfElectrons = nA + nB;
    // "* Closed shell SCF calculation with 14 electrons in 7 orbitals."
    std::string stated;
    int electrons = -1;
    if (gamesstext::FirstLineContaining(fileName, "SCF calculation with", stated) == gamesstext::TFileScan::Found &&
        gamesstext::TryIntAfter(stated, "with", electrons))
      unit.ListingFacts.StatedElectrons = electrons;
    else if (listingEnd.ElectronsFromOtherCounts >= 0)
      unit.ListingFacts.StatedElectrons = listingEnd.ElectronsFromOtherCounts;
    // The SCF's total energy, where the output prints it readably; otherwise none is known (the
    // calculation's 0 then means "not read", not an energy).
    {
      double energy = 0;
      int energyLine = 0;
      if (TDiracReader::TotalEnergy(fileName, energy, energyLine)) unit.MolEnergy = energy;
    }
    unit.ListingFacts.EndLine = lineNum;
    mo.Clear();
    mo.SetAlphaOrbitals(std::move(mos));
    // One coefficient per large-component function (the spinor set's own rows are complex).
    mo.NumberOfBasisFunctions = nL;
    unit.SetKindActiveOrb(0);
    unit.MOsSet4c.reset(std::move(set));
  } catch (const EFileEnded&) {
    throw;  // a cut file: the standard message names its last line (lineNum), as with every reader
  } catch (const EInOutError&) {
    throw;  // a file that cannot be opened gets the standard message, as with every reader
  } catch (const std::exception& e) {
    return TLoadResult::Failure(e.what());
  }
  if (!warnings.empty()) {
    std::string text;
    for (const std::string& w : warnings) text += (text.empty() ? "" : kMessageLineBreak) + w;
    ShowMessageBox(text, "Warning", TMessageKind::Warning);
  }
  return TLoadResult::Ok();
}

void RegisterDiracLoader() { Loaders().Register(DiracReader().GetFileType(), &ReadDiracFile); }

}  // namespace zt
