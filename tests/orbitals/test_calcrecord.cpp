// The stored record of a calculation: every field back after a round trip, what only the
// alpha/common unit stores, hand-made records of the older layouts 1.6, 1.5 and 1.4 (the LCAO
// matrix after the atoms, the "(Alpha)" name, bonds and custom sets by layout, the amplitude norm
// of old spectra), the kind and grouping rules, newer records left unread, and cut records.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "basis/basis.h"
#include "chem/molecule3d.h"
#include "core/errors.h"
#include "orbitals/calculation.h"
#include "orbitals/spectra.h"
#include "orbitals/workmo.h"
#include "workmo_test_util.h"

using namespace zt;
using namespace zt::wmtest;

namespace {

std::unique_ptr<TMoUnit> ReadRecord(TMemoryStream& rec) {
  auto u = TMoUnit::CreateEmpty();
  u->GetFromStream(rec);
  return u;
}

std::vector<double> Coefs(const TCustomOrbital* mo) { return std::vector<double>(mo->OccList.begin(), mo->OccList.end()); }

// A record of layout `version` written field by field, the way the older program versions wrote
// it.  Three coefficients per orbital; the MO list holds four orbitals whose coefficients are all
// 9; the LCAO matrix (layouts up to 1.6) is 3 x 3 with row k = (k+1, k+1.1, k+1.2).
struct TOldRecord {
  double version = 1.6;
  std::string name = "word (Alpha)";
  std::string program = "Gaussian";
  bool isUHF = true;
  int kind = 1;
  bool useError = true;
  double accuracy = 0.5;
  int lcaoSize = 3;
  double spectrumVersion = 1.6;  // the calculated spectrum's own layout

  std::unique_ptr<TMemoryStream> Build() const {
    TRecordWriter w(version, 1.5);
    w.Str("/old/file.out").Str(program).Str(name).Dbl(-40.5).Int(0).Int(1).Int(1).Flag(useError).Dbl(accuracy).Flag(true);

    TMOList mol;
    auto mos = std::make_unique<TMOs>();
    for (int k = 0; k < 4; ++k) {
      auto mo = std::make_unique<TMO>(3);
      mo->OccList = {9, 9, 9};
      mo->Energy = -5.0 + k;
      mos->AddOrb(std::move(mo));
    }
    // Numbers out of position order: the matrix row follows the number, not the position.
    mos->Get(0)->OrbitalID = 2;
    mos->Get(1)->OrbitalID = 1;
    mol.SetKindActiveOrb(kind == 2 ? 2 : (kind == 1 ? 1 : 0));
    if (kind == 2)
      mol.SetBetaOrbitals(std::move(mos));
    else
      mol.SetAlphaOrbitals(std::move(mos));
    mol.NumberOfAlphaOccOrbitals = 2;
    mol.NumberOfBetaOccOrbitals = isUHF ? 1 : 2;
    mol.NumberOfBasisFunctions = 3;
    w.Blob(mol);
    mol.Clear();  // the MO list object does not free its list by itself

    TAtoms atoms(true);
    calctest::AddWater(atoms);
    w.Blob(atoms);
    if (TSavingObj::IsVersionLower(version, 1.6)) {
      TQMatrix lcao(lcaoSize);
      for (int i = 0; i < lcaoSize; ++i)
        for (int j = 0; j < lcaoSize; ++j) lcao(i, j) = (i + 1) + 0.1 * j;
      w.Blob(lcao);
    }
    TListOfAtomsGroups groups(&atoms);
    groups.Add(std::make_unique<TGroupOfAtoms>(&atoms, atoms.Get(0)));
    w.Blob(groups);
    w.Flag(isUHF).Int(kind);
    w.Flag(true).Blob(*Matrix(3, 1.0));  // an overlap matrix
    w.Int(0).Int(0).Str("old comment");

    TWorkExS spectra;
    auto s = Spectrum({2.0, 3.0});
    s->SetVersion(spectrumVersion);
    spectra.CalculatedSpectrs->Add(s.release());
    w.Blob(spectra);
    w.Blob(TBasis(&atoms));
    if (TSavingObj::IsVersionHigher(version, 1.5)) {
      TUniBonds bonds(&atoms);
      bonds.Add(std::make_unique<TUniBond>(std::make_unique<TGroupOfAtoms>(&atoms, atoms.Get(0)),
                                           std::make_unique<TGroupOfAtoms>(&atoms, atoms.Get(2))));
      w.Blob(bonds);
      w.Flag(true).Blob(*Matrix(3, 0.2)).Blob(*Matrix(3, 0.3)).Blob(*Values(3, 1.0)).Blob(*Values(3, 0.5));
    }
    if (TSavingObj::IsVersionHigher(version, 1.6)) {
      TCustomOrbitalsSets sets;
      auto nat = std::make_unique<TNaturalOrbitalsSet>();
      nat->Name = "NOs";
      auto o = nat->CreateChildOrb(3);
      o->OccupationNum = 1.9;
      nat->AddOrb(std::move(o), 0);
      sets.Add(std::move(nat));
      w.Blob(sets);
    }
    return w.Take();
  }
};

}  // namespace

TEST(CalcRecord, RestrictedRecordRestoresEveryField) {
  std::unique_ptr<TFakeNTOSet> nto;
  auto u = RestrictedUnit(&nto);
  u->Appear = 3;
  u->FirstAtomNum = 2;
  u->SecondAtomNum = 5;
  u->SetVisible(false);
  auto rec = u->GetInStream();
  auto r = ReadRecord(*rec);

  EXPECT_EQ(r->ReadVers, 1.7);
  EXPECT_EQ(r->FileName, "/data/water.log");
  EXPECT_EQ(r->SoftWareName, "Gaussian");
  EXPECT_EQ(r->Name(), "water.log");
  EXPECT_EQ(r->MolEnergy, -76.0107);
  EXPECT_EQ(r->FirstAtomNum, 2);
  EXPECT_EQ(r->SecondAtomNum, 5);
  EXPECT_EQ(r->Appear, 3);
  EXPECT_FALSE(r->GetVisible());
  EXPECT_EQ(r->CommentsText, "RHF/6-31G*");
  EXPECT_FALSE(r->IsUHF);
  EXPECT_EQ(r->KindActiveOrb(), 0);
  // Not in a container: the unit has no position, and no twin.
  EXPECT_EQ(r->SavingNum, -1);
  EXPECT_EQ(r->OtherSpinSavingNum, -1);

  const int n = u->Basis()->Size();
  ASSERT_EQ(r->MoList()->Count(), n);
  EXPECT_EQ(r->MoList()->NumberOfAlphaOccOrbitals, 5);
  EXPECT_EQ(r->MoList()->NumberOfBasisFunctions, n);
  for (int i = 0; i < n; ++i) EXPECT_EQ(Coefs(r->MoList()->Get(i)), Coefs(u->MoList()->Get(i)));
  EXPECT_EQ(r->OptMoLst()->Count(), n);  // levels formed from the orbitals read

  ASSERT_EQ(r->LstOfAtoms()->Count(), 3);
  EXPECT_EQ(r->Basis()->Size(), n);
  EXPECT_EQ(r->Basis()->ParentAtoms, r->LstOfAtoms());
  ASSERT_EQ(r->AtomsGroups()->Count(), 1);
  EXPECT_EQ(r->AtomsGroups()->Get(0)->Name, "OH");
  EXPECT_EQ(r->AtomsGroups()->ListOfAllAtoms(), r->LstOfAtoms());
  EXPECT_EQ(r->AtomsGroups()->Get(0)->Atoms.Get(1), r->LstOfAtoms()->Get(1));
  ASSERT_EQ(r->UniBonds()->Count(), 1);
  EXPECT_EQ(r->UniBonds()->Get(0)->GetAsString(), u->UniBonds()->Get(0)->GetAsString());

  ASSERT_NE(r->OverlapMatrix(), nullptr);
  EXPECT_EQ((*r->OverlapMatrix())(3, 4), (*u->OverlapMatrix())(3, 4));
  ASSERT_NE(r->MayerMatrix(), nullptr);
  ASSERT_NE(r->InterAtomicDSDS(), nullptr);
  EXPECT_EQ(r->InterAtomicDSDS()->Size(), 3);
  EXPECT_EQ(r->FullValList()->GetItem(2), 6.0);
  EXPECT_EQ(r->BondValList()->GetItem(2), 4.5);
  // Not stored: computed again on request.
  EXPECT_EQ(r->DensityMatrix(), nullptr);
  EXPECT_EQ(r->GrossList(), nullptr);

  ASSERT_EQ(r->WorkExS()->CalculatedSpectrs->Count(), 1);
  const TCalculatedSpectr* s = r->WorkExS()->CalculatedSpectrs->Get(0);
  EXPECT_EQ(s->CountPeaks(), 3);
  EXPECT_EQ(s->AmplitudeNorm, 0.5);
  EXPECT_TRUE(s->AmplitudeNormWasStored());

  // The natural orbitals come back over the unit's atoms and basis; the NTO set is not stored.
  ASSERT_EQ(r->CustomOrbitalsSets()->Count(), 1);
  const TCustomOrbitalsSet* set = r->CustomOrbitalsSets()->Get(0);
  EXPECT_EQ(set->GetSavingClassName(), "TNaturalOrbitalsSet");
  EXPECT_EQ(set->Name, "Natural orbitals");
  EXPECT_EQ(set->Atoms, r->LstOfAtoms());
  EXPECT_EQ(set->Basis, r->Basis());
  EXPECT_EQ(u->CustomOrbitalsSets()->Count(), 2);  // writing changed nothing

  // The same bytes again.
  EXPECT_EQ(r->GetInStream()->Bytes(), rec->Bytes());
}

TEST(CalcRecord, GroupingOptionsAreResetWhenTheKindIsSet) {
  auto u = RestrictedUnit();
  u->UseErrorInOptMoList = true;
  u->AccuracyInOptMoList = 0.7;
  auto rec = u->GetInStream();
  auto r = ReadRecord(*rec);
  EXPECT_FALSE(r->UseErrorInOptMoList);
  EXPECT_EQ(r->AccuracyInOptMoList, 0.1);
}

TEST(CalcRecord, BetaRecordEndsAfterItsComments) {
  auto alpha = UnrestrictedAlpha();
  TMoUnit* beta = alpha->OtherSpinMoUnit;
  alpha->SetOverlapMatrix(Matrix(alpha->Basis()->Size(), 1.0));

  // Parse the beta unit's record: fields 1 to 20 and nothing after them.
  auto rec = beta->GetInStream();
  rec->SetPosition(0);
  TIOStream sw(*rec);
  double v = 0, m = 0;
  sw.Read(v);
  sw.Read(m);
  EXPECT_EQ(v, 1.7);
  EXPECT_EQ(m, 1.5);
  std::string text;
  for (int i = 0; i < 3; ++i) sw.Read(text);
  EXPECT_EQ(text, "cation.log");  // the unit's own name field: the twin copied it
  double d;
  int32_t k;
  bool b;
  sw.Read(d);
  sw.Read(k);
  sw.Read(k);
  sw.Read(k);
  sw.Read(b);
  sw.Read(d);
  sw.Read(b);
  for (int i = 0; i < 3; ++i) sw.ReadMemoryStream();
  sw.Read(b);
  EXPECT_TRUE(b);  // IsUHF
  sw.Read(k);
  EXPECT_EQ(k, 2);
  sw.Read(b);
  EXPECT_TRUE(b);  // the pair has an overlap matrix, stored with the alpha unit only
  sw.Read(k);
  sw.Read(k);
  sw.Read(text);
  EXPECT_EQ(rec->Remaining(), 0);

  // A beta record followed by more data reads nothing of it, whatever it looks like.
  TRecordWriter w(1.7, 1.5);
  w.Raw(std::vector<uint8_t>(rec->Bytes().begin() + 16, rec->Bytes().end()));
  TWorkExS spectra;
  spectra.CalculatedSpectrs->Add(Spectrum({1.0}).release());
  w.Blob(spectra);
  auto withTail = w.Take();
  auto r = ReadRecord(*withTail);
  EXPECT_TRUE(r->IsBeta());
  EXPECT_EQ(r->MoList()->Count(), beta->MoList()->Count());
  EXPECT_TRUE(r->WorkExS()->IsEmpty());
  EXPECT_EQ(r->OverlapMatrix(), nullptr);
}

TEST(CalcRecord, Layout16) {
  TOldRecord spec;  // 1.6, unrestricted alpha "word (Alpha)"
  auto rec = spec.Build();
  auto r = ReadRecord(*rec);
  EXPECT_EQ(r->ReadVers, 1.6);
  EXPECT_EQ(r->Name(), "word ");  // the blank before the mark stays
  EXPECT_EQ(r->FullName(), "word  (Alpha)");
  EXPECT_EQ(r->KindActiveOrb(), 1);
  EXPECT_EQ(r->CommentsText, "old comment");

  // Coefficients from the matrix by orbital number; the fourth orbital lies outside it.
  ASSERT_EQ(r->MoList()->Count(), 4);
  EXPECT_EQ(Coefs(r->MoList()->Get(0)), (std::vector<double>{2, 2.1, 2.2}));
  EXPECT_EQ(Coefs(r->MoList()->Get(1)), (std::vector<double>{1, 1.1, 1.2}));
  EXPECT_EQ(Coefs(r->MoList()->Get(2)), (std::vector<double>{3, 3.1, 3.2}));
  EXPECT_EQ(Coefs(r->MoList()->Get(3)), (std::vector<double>{9, 9, 9}));

  // Custom sets from 1.6 on; the set's coefficients do not fit the (empty) basis, so it gets none.
  ASSERT_EQ(r->CustomOrbitalsSets()->Count(), 1);
  EXPECT_EQ(r->CustomOrbitalsSets()->Get(0)->Atoms, r->LstOfAtoms());
  EXPECT_EQ(r->CustomOrbitalsSets()->Get(0)->Basis, nullptr);
  EXPECT_EQ(r->UniBonds()->Count(), 1);
  EXPECT_NE(r->MayerMatrix(), nullptr);
  EXPECT_NE(r->OverlapMatrix(), nullptr);

  // The spectrum predates the amplitude norm: unrestricted Gaussian amplitudes have norm 1.
  const TCalculatedSpectr* s = r->WorkExS()->CalculatedSpectrs->Get(0);
  EXPECT_FALSE(s->AmplitudeNormWasStored());
  EXPECT_EQ(s->AmplitudeNorm, 1.0);

  // Saved again, it is a layout 1.7 record that keeps the cut name and the coefficients.
  auto again = r->GetInStream();
  auto r2 = ReadRecord(*again);
  EXPECT_EQ(r2->ReadVers, 1.7);
  EXPECT_EQ(r2->Name(), "word ");
  EXPECT_EQ(Coefs(r2->MoList()->Get(0)), (std::vector<double>{2, 2.1, 2.2}));
}

TEST(CalcRecord, Layout15HasBondsButNoCustomSets) {
  TOldRecord spec;
  spec.version = 1.5;
  spec.isUHF = false;
  spec.kind = 0;
  spec.name = "plain (Alpha)";
  auto rec = spec.Build();
  auto r = ReadRecord(*rec);
  EXPECT_EQ(r->ReadVers, 1.5);
  EXPECT_EQ(r->Name(), "plain (Alpha)");  // cut only for kind 1
  ASSERT_EQ(r->UniBonds()->Count(), 1);
  EXPECT_EQ(r->UniBonds()->Get(0)->GetAsString(), "O1-H3      ");
  ASSERT_NE(r->MayerMatrix(), nullptr);
  EXPECT_EQ(r->FullValList()->GetItem(1), 2.0);
  EXPECT_EQ(r->CustomOrbitalsSets()->Count(), 0);
  EXPECT_EQ(Coefs(r->MoList()->Get(2)), (std::vector<double>{3, 3.1, 3.2}));
  // A restricted Gaussian spectrum from before the norm: Gaussian's restricted norm 1/2.
  EXPECT_EQ(r->WorkExS()->CalculatedSpectrs->Get(0)->AmplitudeNorm, 0.5);
}

TEST(CalcRecord, Layout14EndsAfterTheBasis) {
  TOldRecord spec;
  spec.version = 1.4;
  spec.name = "x (ALPHA) y";
  spec.program = "GAMESS";
  auto rec = spec.Build();
  // Whatever follows the basis in a 1.4 record is not read.
  TRecordWriter w(1.4, 1.4);
  w.Raw(std::vector<uint8_t>(rec->Bytes().begin() + 16, rec->Bytes().end()));
  w.Raw(std::vector<uint8_t>(64, 0xFF));
  auto padded = w.Take();
  auto r = ReadRecord(*padded);
  EXPECT_EQ(r->ReadVers, 1.4);
  EXPECT_EQ(r->Name(), "x ");  // the mark is found whatever its case
  EXPECT_EQ(r->WorkExS()->CalculatedSpectrs->Count(), 1);
  EXPECT_EQ(r->UniBonds(), nullptr);
  EXPECT_EQ(r->MayerMatrix(), nullptr);
  EXPECT_EQ(r->CustomOrbitalsSets()->Count(), 0);
  EXPECT_EQ(Coefs(r->MoList()->Get(1)), (std::vector<double>{1, 1.1, 1.2}));
  EXPECT_EQ(r->WorkExS()->CalculatedSpectrs->Get(0)->AmplitudeNorm, 1.0);  // GAMESS
}

TEST(CalcRecord, CurrentLayoutKeepsTheAlphaMarkInTheName) {
  auto u = RestrictedUnit();
  u->IsUHF = true;
  u->SetKindActiveOrb(1);
  u->SetName("word (Alpha)");
  auto rec = u->GetInStream();
  EXPECT_EQ(ReadRecord(*rec)->Name(), "word (Alpha)");
}

TEST(CalcRecord, LcaoMatrixSmallerThanTheOrbitalNumbers) {
  TOldRecord spec;
  spec.lcaoSize = 1;  // only the orbital numbered 1 gets a row
  auto rec = spec.Build();
  auto r = ReadRecord(*rec);
  EXPECT_EQ(Coefs(r->MoList()->Get(1)), (std::vector<double>{1}));
  EXPECT_EQ(Coefs(r->MoList()->Get(0)), (std::vector<double>{9, 9, 9}));
}

TEST(CalcRecord, KindOutsideTheCodesKeepsTheListsKind) {
  TOldRecord spec;
  spec.version = 1.7;
  spec.kind = 2;  // the MO list says beta
  auto rec = spec.Build();
  // Field 15 sits right after the atom groups and IsUHF: patch it to 5.
  auto r0 = ReadRecord(*rec);
  ASSERT_TRUE(r0->IsBeta());
  std::vector<uint8_t> bytes = rec->Bytes();
  // Find the Int32 2 that follows the IsUHF byte 1 after the groups blob.
  TMemoryStream probe(bytes);
  TIOStream sw(probe);
  probe.SetPosition(16);
  std::string t;
  for (int i = 0; i < 3; ++i) sw.Read(t);
  probe.SetPosition(probe.Position() + 8 + 4 * 3 + 1 + 8 + 1);
  for (int i = 0; i < 3; ++i) sw.ReadMemoryStream();
  const int64_t kindAt = probe.Position() + 1;
  ASSERT_EQ(bytes[kindAt], 2);
  bytes[kindAt] = 5;
  TMemoryStream patched(bytes);
  auto r = ReadRecord(patched);
  EXPECT_EQ(r->KindActiveOrb(), 2);
  EXPECT_EQ(r->MoList()->Count(), 4);
  EXPECT_FALSE(r->UseErrorInOptMoList);  // the options are reset even so
}

TEST(CalcRecord, NewerRecordIsLeftUnread) {
  TOldRecord spec;
  auto rec = spec.Build();
  std::vector<uint8_t> bytes = rec->Bytes();
  const double newer[2] = {2.0, 1.8};
  std::memcpy(bytes.data(), newer, 16);
  TMemoryStream s(bytes);
  auto r = ReadRecord(s);
  EXPECT_EQ(r->ReadVers, 2.0);
  EXPECT_EQ(r->FileName, "");
  EXPECT_EQ(r->MoList()->Count(), 0);
  EXPECT_EQ(r->LstOfAtoms()->Count(), 0);
}

TEST(CalcRecord, CutRecordKeepsWhatWasReadAndRaisesToItsReader) {
  auto u = RestrictedUnit();
  auto rec = u->GetInStream();
  const std::vector<uint8_t>& all = rec->Bytes();
  // Every cut point, from inside the header to the last byte: the unit keeps the fields before
  // the cut, stays consistent and can be used and saved.
  for (size_t cut = 8; cut < all.size(); cut += 37) {
    TMemoryStream part(std::vector<uint8_t>(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(cut)));
    auto r = TMoUnit::CreateEmpty();
    r->GetFromStream(part);  // the framework keeps what was read
    if (cut > 40) {
      EXPECT_EQ(r->FileName, "/data/water.log") << cut;
    }
    EXPECT_EQ(r->OptMoLst()->Count(), r->MoList()->Count()) << cut;
    EXPECT_EQ(r->AtomsGroups()->ListOfAllAtoms(), r->LstOfAtoms()) << cut;
    r->BuildAfterKindSet();
    r->HOMO();
    r->LUMO();
    r->SetMOTextHL();
    r->GetLargestMOCoefficient();
    r->Molecule3D();
    // The pure set may be refused with an error of ours, never with a crash.
    try {
      r->PureMOsSet();
    } catch (const Exception&) {
    }
    EXPECT_NO_THROW(r->GetInStream()) << cut;
    // The reader of the record sees the failure.
    part.SetPosition(16);
    TIOStream sw(part);
    if (cut >= 16) {
      auto r2 = TMoUnit::CreateEmpty();
      r2->ReadVers = 1.7;
      EXPECT_THROW(r2->ReadParams(part, sw), EReadError) << cut;
    }
  }
}
