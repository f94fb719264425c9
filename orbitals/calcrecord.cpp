// The stored record of a calculation inside a document.
//
// Layout 1.7 (after the blob header 1.7 / 1.5), in this order:
//    1 text FileName              11 blob MO list               21 blob spectra        (a)
//    2 text SoftWareName          12 blob atoms                 22 blob basis          (a)
//    3 text name (own field)      13 blob atom groups           23 blob bonds          (a)
//    4 double MolEnergy           14 flag IsUHF                 24 flag bond orders    (a)
//    5 Int32 FirstAtomNum         15 Int32 kind                 25 blob Mayer matrix   (a, 24)
//    6 Int32 SecondAtomNum        16 flag overlap present       26 blob DSDS matrix    (a, 24)
//    7 Int32 Appear               17 blob overlap (a, 16)       27 blob full valences  (a, 24)
//    8 flag UseErrorInOptMoList   18 Int32 SavingNum            28 blob bond valences  (a, 24)
//    9 double AccuracyInOptMoList 19 Int32 OtherSpinSavingNum   29 blob custom sets    (a)
//   10 flag Visible               20 text CommentsText
// (a): written by the alpha/common unit only, so a beta unit's record ends after field 20.
// Older layouts: up to 1.6 an LCAO matrix blob follows field 12; 1.5 and 1.6 have no field 29
// (1.6 has it), 1.4 ends after field 22.  Precisely: custom sets from 1.6, bonds and bond orders
// from 1.5.
//
// SavingNum and OtherSpinSavingNum are positions among the calculations saved in the document;
// the container relinks the two units of an unrestricted pair from them after loading.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "basis/basis.h"
#include "core/textutil.h"
#include "orbitals/calculation.h"
#include "orbitals/spectra.h"

namespace zt {

namespace {
constexpr const char* kNTOSetClass = "TNaturalTransitionOrbitalsSet";
constexpr const char* kAlphaMark = "(Alpha)";

// The stored atom list against the atoms its read gave (`facts`, cleared before the read).  Its
// block: the header, the Int32 count, then one Int64 length + blob per atom.  Walked by those
// lengths, the blobs end exactly at the block's end when every length is right; the atoms the
// block holds are then those blobs (a count made smaller leaves some unread behind the ones read,
// one made larger ends the list early, cleanly).  Where the lengths do not lead to the end, what
// the read took is what the list holds.  `stated` and `stored` stay 0 when the count agrees; the
// answer is false when atoms were read only in part: an atom's block held less or more than the
// atom (its stated size is wrong), or the list stopped before its count at bytes it could not
// read.  A list left unread by the version rule is not judged.
bool JudgeStoredAtoms(const TMemoryStream& block, const TSavingObjs::TReadFacts& facts, int& stated, int& stored) {
  stated = stored = 0;
  if (facts.Stated < 0) return true;
  const uint8_t* b = block.Memory();
  const int64_t size = block.Size();
  int64_t at = 16 + 4;
  int blobs = 0;
  bool chained = size >= at;
  while (chained && at < size) {
    int64_t n = 0;
    if (size - at < 8) {
      chained = false;
      break;
    }
    std::memcpy(&n, b + at, 8);
    at += 8;
    if (n < 16 || n > size - at) {
      chained = false;
      break;
    }
    at += n;
    ++blobs;
  }
  const int held = chained ? blobs : facts.Taken;
  if (held != facts.Stated) {
    stated = facts.Stated;
    stored = held;
  }
  return facts.Damaged == 0 && (facts.Taken >= facts.Stated || chained);
}

void ReadInt(TIOStream& sw, int& target) {
  int32_t v = target;
  sw.Read(v);
  target = v;
}
}  // namespace

void TMoUnit::WriteParams(TMemoryStream& stream, TIOStream& sw) const {
  TGraphicContainer::WriteParams(stream, sw);
  sw.Write(FileName);
  sw.Write(SoftWareName);
  sw.Write(FName);
  sw.Write(MolEnergy);
  sw.Write(static_cast<int32_t>(FirstAtomNum));
  sw.Write(static_cast<int32_t>(SecondAtomNum));
  sw.Write(static_cast<int32_t>(Appear));
  sw.Write(UseErrorInOptMoList);
  sw.Write(AccuracyInOptMoList);
  sw.Write(static_cast<bool>(FVisible));

  // A unit that misses a part (only a bare unit does) still writes a record that reads back.
  if (FMoList)
    WriteChild(sw, *FMoList);
  else
    WriteChild(sw, TMOList());
  if (FAtoms)
    WriteChild(sw, *FAtoms);
  else
    WriteChild(sw, TAtoms(true));
  if (FListOfAtomsGroups)
    WriteChild(sw, *FListOfAtomsGroups);
  else
    WriteChild(sw, TListOfAtomsGroups(FAtoms));
  sw.Write(IsUHF);
  sw.Write(static_cast<int32_t>(KindActiveOrb()));

  const bool alphaOrComm = IsAlphaOrComm();
  const TQMatrix* overlap = OverlapMatrix();
  sw.Write(overlap != nullptr);
  if (overlap && alphaOrComm) WriteChild(sw, *overlap);

  const int savingNum = GetSavingNum();
  const int otherNum = OtherSpinMoUnit ? OtherSpinMoUnit->GetSavingNum() : savingNum;
  // The written value is kept: the stored record and the unit agree on it.
  const_cast<TMoUnit*>(this)->OtherSpinSavingNum = otherNum;
  sw.Write(static_cast<int32_t>(savingNum));
  sw.Write(static_cast<int32_t>(otherNum));
  sw.Write(CommentsText);
  if (!alphaOrComm) return;

  if (FWorkExS)
    WriteChild(sw, *FWorkExS);
  else
    WriteChild(sw, TWorkExS());
  if (FBasis)
    WriteChild(sw, *FBasis);
  else
    WriteChild(sw, TBasis(FAtoms));
  if (FUniBonds)
    WriteChild(sw, *FUniBonds);
  else
    WriteChild(sw, TUniBonds(FAtoms));

  const bool boval = FMayerMatrix && FFullValList && FBondValList && FInterAtomicDSDS;
  sw.Write(boval);
  if (boval) {
    WriteChild(sw, *FMayerMatrix);
    WriteChild(sw, *FInterAtomicDSDS);
    WriteChild(sw, *FFullValList);
    WriteChild(sw, *FBondValList);
  }

  // The sets in their order, without the natural transition orbitals (their excited states own
  // them and make them again on request); the temporary list only refers to the sets.
  TCustomOrbitalsSets empty;
  std::unique_ptr<TSavingObjs> sets = (FCustomOrbitalsSets ? *FCustomOrbitalsSets : empty).CopyList();
  for (int i = sets->Count() - 1; i >= 0; --i) {
    auto* set = dynamic_cast<TCustomOrbitalsSet*>(sets->Get(i));
    if (!set || set->GetSavingClassName() == kNTOSetClass) sets->Delete(i);
  }
  WriteChild(sw, *sets);
}

void TMoUnit::ReadParams(TMemoryStream& stream, TIOStream& sw) {
  TGraphicContainer::ReadParams(stream, sw);
  // A unit made by CreateEmpty has every part; a bare unit (a copy in the making) gets them.
  if (!FMoList) FMoList = std::make_unique<TMOList>();
  if (!FAtoms) {
    FAtomsOwned = std::make_unique<TAtoms>(true);
    FAtoms = FAtomsOwned.get();
  }
  if (!FListOfAtomsGroups) FListOfAtomsGroups = std::make_unique<TListOfAtomsGroups>(FAtoms);
  if (!FOptMoLst) FOptMoLst = std::make_unique<TOptimizedMOList>();
  if (!FListOfMoSeries) FListOfMoSeries = std::make_unique<TMoSerieses>();
  if (!FWorkExS) {
    FWorkExSOwned = std::make_unique<TWorkExS>(FWorkMo ? FWorkMo->DocumentOptions() : nullptr);
    FWorkExS = FWorkExSOwned.get();
  }
  if (!FBasis) {
    FBasisOwned = std::make_unique<TBasis>(FAtoms);
    FBasis = FBasisOwned.get();
  }
  // The orbital list read below replaces the one held now: nothing may keep referring to it.
  DropMainSet();
  FOptMoLst->Clear();
  FListOfMoSeries->ClearAndFreeItems();

  // Levels and the groups' atoms are made consistent with whatever was read, also when the
  // record ends early; the failure then goes on to the reader of the record.
  auto finish = [this] {
    FOptMoLst->Clear();
    FOptMoLst->Form(FMoList.get(), UseErrorInOptMoList, AccuracyInOptMoList);
    FListOfAtomsGroups->SetListOfAllAtoms(FAtoms);
  };

  try {
    const double v = ReadVers;
    sw.Read(FileName);
    sw.Read(SoftWareName);
    sw.Read(FName);
    sw.Read(MolEnergy);
    ReadInt(sw, FirstAtomNum);
    ReadInt(sw, SecondAtomNum);
    ReadInt(sw, Appear);
    sw.Read(UseErrorInOptMoList);
    sw.Read(AccuracyInOptMoList);
    bool visible = FVisible;
    sw.Read(visible);
    SetVisible(visible);

    // Orbitals that could not be read make the record damaged, once the rest of it is read: a
    // calculation must not pass for one stored without orbitals.  (A list of a newer layout,
    // left unread by the version rule, is no damage.)
    const bool orbitalsWhole = ReadChildWhole(sw, *FMoList);
    // Atoms read only in part make the record damaged in the same way; a count that disagrees
    // with the atoms stored is said by the container.
    bool atomsWhole = true;
    {
      auto block = sw.ReadChildBlock();
      FAtoms->LastRead = {};
      FAtoms->GetFromStream(*block);
      atomsWhole = JudgeStoredAtoms(*block, FAtoms->LastRead, StatedAtoms, StoredAtoms);
    }
    if (IsVersionLower(v, 1.6)) {
      // Older layouts kept the coefficients in a matrix of their own: row k belongs to the
      // orbital numbered k + 1.  Orbitals outside the matrix keep what the list gave them.
      TQMatrix lcao;
      ReadChild(sw, lcao);
      if (TCustomOrbitals* orbs = FMoList->ActiveOrbitals()) {
        for (int i = 0; i < orbs->Count(); ++i) {
          TCustomOrbital* mo = orbs->Get(i);
          const int row = mo->OrbitalID - 1;
          if (row < 0 || row >= lcao.Size()) continue;
          const double* p = lcao.RowData(row);
          mo->OccList.assign(p, p + lcao.Size());
        }
      }
    }
    ReadChild(sw, *FListOfAtomsGroups);
    sw.Read(IsUHF);

    int kind = KindActiveOrb();
    ReadInt(sw, kind);
    SetKindActiveOrb(kind);  // also resets the grouping options read above
    const bool alphaOrComm = IsAlphaOrComm();

    bool hasOverlap = false;
    sw.Read(hasOverlap);
    if (hasOverlap && alphaOrComm) {
      FOverlapMatrix = std::make_unique<TQMatrix>();
      ReadChild(sw, *FOverlapMatrix);
    }
    ReadInt(sw, SavingNum);
    ReadInt(sw, OtherSpinSavingNum);
    sw.Read(CommentsText);

    if (alphaOrComm) {
      ReadChild(sw, *FWorkExS);
      // Spectra stored before they carried their amplitude norm take the rule of their program.
      FWorkExS->ApplyLegacyAmplitudeNorm(SoftWareName, !IsUHF);
      ReadChild(sw, *FBasis);

      if (IsVersionHigher(v, 1.5)) {
        FUniBonds = std::make_unique<TUniBonds>(FAtoms);
        ReadChild(sw, *FUniBonds);
        bool boval = false;
        sw.Read(boval);
        if (boval) {
          FMayerMatrix = std::make_unique<TQMatrix>();
          ReadChild(sw, *FMayerMatrix);
          FInterAtomicDSDS = std::make_unique<TQMatrix>();
          ReadChild(sw, *FInterAtomicDSDS);
          FFullValList = std::make_unique<TOneDList>();
          ReadChild(sw, *FFullValList);
          FBondValList = std::make_unique<TOneDList>();
          ReadChild(sw, *FBondValList);
        }
        if (IsVersionHigher(v, 1.6)) {
          TCustomOrbitalsSets* sets = CustomOrbitalsSets();
          const int before = sets->Count();
          ReadChild(sw, *sets);
          for (int i = before; i < sets->Count(); ++i) {
            TCustomOrbitalsSet* set = sets->Get(i);
            if (!set->OwnAtoms) set->Atoms = FAtoms;
            if (!set->OwnBasis && set->GetNumberOfBasisFunctions() == FBasis->Size()) set->Basis = FBasis;
          }
        }
      }
    }

    // Layouts up to 1.6 stored the alpha unit's name with its spin; the full name adds it again.
    if (IsVersionLower(v, 1.6) && KindActiveOrb() == 1) {
      const size_t at = LowerCase(FName).find(LowerCase(kAlphaMark));
      if (at != std::string::npos) FName.erase(at);
    }
    if (!orbitalsWhole || !atomsWhole) throw EReadError();
  } catch (...) {
    finish();
    throw;
  }
  finish();
}

}  // namespace zt
