// The calculation container of a document: save and load with the unrestricted pair relinked
// (byte-identical second save, shared objects, one free of the pair under the sanitizers), the
// values of an empty container, the active calculation, views and the one-per-pair numbering,
// the energy and wave-length spans, the nearest bar and band with their tie rules, the numbers of
// bars and bands, and damaged documents.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "basis/basis.h"
#include "chem/molecule3d.h"
#include "core/energy.h"
#include "core/errors.h"
#include "orbitals/bands.h"
#include "orbitals/calculation.h"
#include "orbitals/levelbars.h"
#include "orbitals/spectra.h"
#include "orbitals/workmo.h"
#include "workmo_test_util.h"

using namespace zt;
using namespace zt::wmtest;

namespace {

// One pixel per axis unit; screen y = 100 - value.
struct TChart : TLinearChartAxes {
  TChart() {
    XMin = 0;
    XMax = 100;
    YMin = 0;
    YMax = 100;
  }
};

// A restricted unit of `n` orbitals at energies e0, e0 + step, ... (no basis).
std::unique_ptr<TMoUnit> SmallUnit(int n, double e0 = -10, double step = 1) {
  auto u = TMoUnit::CreateEmpty();
  calctest::AddWater(*u->LstOfAtoms());
  auto mos = std::make_unique<TMOs>();
  for (int k = 0; k < n; ++k) {
    auto mo = std::make_unique<TMO>();
    mo->Energy = e0 + step * k;
    mos->AddOrb(std::move(mo));
  }
  u->MoList()->SetAlphaOrbitals(std::move(mos));
  u->MoList()->NumberOfAlphaOccOrbitals = n / 2;
  u->MoList()->NumberOfBetaOccOrbitals = n / 2;
  u->MoList()->TotalNumberOfElectrons = 2 * (n / 2);
  u->SetKindActiveOrb(0);
  return u;
}

// One bar per orbital of the unit, the bar of orbital k from (x1, y + k) to (x2, y + k).
void AddBars(TMoUnit& u, IChartAxes* chart, double x1, double x2, double y) {
  for (int k = 0; k < u.MoList()->Count(); ++k) {
    auto bar = std::make_unique<TMoSeries>(u.ListOfMoSeries(), &u);
    bar->ParentMo = u.MoList()->Get(k);
    bar->SetAbsoluteFirstPoint(x1, y + k);
    bar->SetAbsoluteLastPoint(x2, y + k);
    bar->SetParentChart(chart);
    u.ListOfMoSeries()->Add(std::move(bar));
  }
}

// The bytes of a container with the pair (positions 0 and 1) and the restricted unit (2).
struct TDocument {
  std::unique_ptr<TFakeNTOSet> nto;  // outlives the container, as an excited state would
  TWorkMo w;
  TMoUnit* alpha = nullptr;
  TMoUnit* beta = nullptr;
  TMoUnit* rhf = nullptr;
  TDocument() {
    auto a = UnrestrictedAlpha();
    alpha = a.get();
    beta = alpha->OtherSpinMoUnit;
    alpha->WorkExS()->CalculatedSpectrs->Get(0)->AmplitudeNorm = 0.25;
    w.ListOfMoUnit()->AddWithTwin(std::move(a));
    auto r = RestrictedUnit(&nto);
    rhf = r.get();
    w.ListOfMoUnit()->Add(std::move(r));
    w.SetActiveMoUnit(rhf);
  }
};

}  // namespace

TEST(WorkMo, SaveLoadSaveIsByteIdenticalAndRelinksThePair) {
  TMessageCounter messages;
  std::vector<uint8_t> first;
  {
    TDocument doc;
    ASSERT_EQ(doc.w.ListOfMoUnit()->Count(), 3);
    EXPECT_EQ(doc.w.ListOfMoUnit()->Get(1), doc.beta);
    EXPECT_EQ(doc.beta->WorkMo(), &doc.w);
    first = Bytes(doc.w);
    EXPECT_EQ(doc.alpha->OtherSpinSavingNum, 1);
    EXPECT_EQ(doc.beta->OtherSpinSavingNum, 0);
    EXPECT_EQ(doc.rhf->OtherSpinSavingNum, 2);
  }

  TWorkMo w;
  TMemoryStream s(first);
  w.GetFromStream(s);
  EXPECT_FALSE(w.LoadWasDamaged());
  EXPECT_EQ(messages.count, 0);
  ASSERT_EQ(w.ListOfMoUnit()->Count(), 3);
  TMoUnit* a = w.ListOfMoUnit()->Get(0);
  TMoUnit* b = w.ListOfMoUnit()->Get(1);
  TMoUnit* r = w.ListOfMoUnit()->Get(2);
  EXPECT_EQ(w.GetActiveMoUnit(), r);
  EXPECT_EQ(b->WorkMo(), &w);

  // The pair: linked both ways, the beta unit on the alpha unit's atoms, basis and spectra, its
  // own groups over those atoms, the two orbital lists joined.
  EXPECT_EQ(a->OtherSpinMoUnit, b);
  EXPECT_EQ(b->OtherSpinMoUnit, a);
  EXPECT_EQ(a->KindActiveOrb(), 1);
  EXPECT_EQ(b->KindActiveOrb(), 2);
  EXPECT_EQ(b->LstOfAtoms(), a->LstOfAtoms());
  EXPECT_EQ(b->Basis(), a->Basis());
  EXPECT_EQ(b->WorkExS(), a->WorkExS());
  EXPECT_FALSE(a->Basis()->IsEmpty());
  EXPECT_EQ(b->AtomsGroups()->ListOfAllAtoms(), a->LstOfAtoms());
  // The beta unit's groups: the copy of the alpha unit's group it was made with, and its own.
  ASSERT_EQ(b->AtomsGroups()->Count(), 2);
  EXPECT_EQ(b->AtomsGroups()->Get(1)->Atoms.Get(0), a->LstOfAtoms()->Get(1));
  ASSERT_EQ(a->AtomsGroups()->Count(), 1);
  EXPECT_EQ(a->AtomsGroups()->Get(0)->Atoms.Get(0), a->LstOfAtoms()->Get(2));
  EXPECT_EQ(a->MoList()->FBetaOrbitals, b->MoList()->FBetaOrbitals);
  EXPECT_EQ(b->MoList()->FAlphaOrbitals, a->MoList()->FAlphaOrbitals);
  EXPECT_EQ(b->Name(), "cation.log");
  EXPECT_EQ(b->FullName(), "cation.log (Beta)");
  // Finished: occupations from the counts, the main set over both lists.
  EXPECT_EQ(a->MoList()->Get(4)->OccupationNum, 1.0);
  EXPECT_EQ(a->MoList()->Get(5)->OccupationNum, 0.0);
  EXPECT_EQ(b->MoList()->Get(3)->OccupationNum, 1.0);
  EXPECT_EQ(b->MoList()->Get(4)->OccupationNum, 0.0);
  EXPECT_EQ(a->MOsSet()->FBetaOrbitals, b->MoList()->FBetaOrbitals);
  EXPECT_EQ(a->WorkExS()->CalculatedSpectrs->Get(0)->AmplitudeNorm, 0.25);
  EXPECT_EQ(r->MoList()->Get(4)->OccupationNum, 2.0);
  EXPECT_EQ(r->CustomOrbitalsSets()->Count(), 1);

  // Saved again: the same bytes.
  EXPECT_EQ(Bytes(w), first);
}

TEST(WorkMo, FreeingTheListFreesThePairOnceInEitherOrder) {
  // The pair at the end of the list and, in a second list, at its start with the twin first.
  {
    TWorkMo w;
    w.ListOfMoUnit()->Add(SmallUnit(3));
    w.ListOfMoUnit()->AddWithTwin(UnrestrictedAlpha());
  }
  {
    TWorkMo w;
    auto a = UnrestrictedAlpha();
    std::unique_ptr<TMoUnit> b = a->ReleaseOwnedTwin();
    w.ListOfMoUnit()->Add(std::move(b));
    w.ListOfMoUnit()->Add(std::move(a));
    w.ListOfMoUnit()->Add(SmallUnit(2));
  }
  // A loaded pair, freed through the container.
  TDocument doc;
  auto bytes = Bytes(doc.w);
  TMemoryStream s(bytes);
  auto w = std::make_unique<TWorkMo>();
  w->GetFromStream(s);
  ASSERT_EQ(w->ListOfMoUnit()->Count(), 3);
  w.reset();
}

TEST(WorkMo, EmptyContainer) {
  TWorkMo w;
  EXPECT_EQ(w.Version(), 1.4);
  EXPECT_EQ(w.MinCompatableVersion(), 1.4);
  EXPECT_EQ(w.GetActiveMoUnit(), nullptr);
  EXPECT_EQ(w.GlobalVisibleDeltaE(), 0.1);
  EXPECT_EQ(w.GlobalMinVisMoEnergy(), 1e10);
  EXPECT_EQ(w.GlobalMaxVisMoEnergy(), -1e10);
  EXPECT_EQ(w.CalcMaxOscillForce(), -1);
  EXPECT_EQ(w.CalcMaxOscillShift(), 0);
  EXPECT_EQ(w.CalcExpMaxOscillForce(), 0);
  EXPECT_FALSE(w.IsHaveSpectrum());
  EXPECT_FALSE(w.IsHaveVisibleSpectrum());
  EXPECT_TRUE(w.IsCalculatedOverlapMatrix());
  EXPECT_FALSE(w.HasAnyGroupOfAtoms());
  EXPECT_EQ(w.GetNextVisibleMoUnit(nullptr), nullptr);
  EXPECT_EQ(w.GetPrevVisibleMoUnit(nullptr), nullptr);
  EXPECT_EQ(w.GetNearestMoSeriesToPoint(5, 5), nullptr);
  EXPECT_EQ(w.GetMoSeriesFromAbsoluteNum(0), nullptr);
  EXPECT_EQ(w.GetSpectrBandFromAbsoluteNum(0), nullptr);
  EXPECT_TRUE(w.GetBasisTransformers(nullptr, true).empty());

  // Stored: header, the list block (header, count 0), active -1.
  auto bytes = Bytes(w);
  ASSERT_EQ(bytes.size(), 16u + 8u + 16u + 4u + 4u);
  int64_t listLen;
  int32_t count, active;
  std::memcpy(&listLen, bytes.data() + 16, 8);
  std::memcpy(&count, bytes.data() + 40, 4);
  std::memcpy(&active, bytes.data() + 44, 4);
  EXPECT_EQ(listLen, 20);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(active, -1);
}

TEST(WorkMo, ActiveCalculationAndDeletedOnes) {
  TWorkMo w;
  TListOfMoUnit* list = w.ListOfMoUnit();
  TMoUnit* u0 = list->Get(list->Add(SmallUnit(2)));
  TMoUnit* u1 = list->Get(list->Add(SmallUnit(3)));
  TMoUnit* u2 = list->Get(list->Add(SmallUnit(4)));
  EXPECT_EQ(w.GetActiveMoUnit(), u0);  // none set: the first drawable one
  w.SetActiveMoUnit(u2);
  u1->SetDeleted(true);
  EXPECT_EQ(list->GetNotDeletedIndex(u2), 1);
  EXPECT_EQ(list->GetNotDeletedIndex(u1), -1);
  EXPECT_EQ(list->GetNotDeleted(1), u2);
  EXPECT_EQ(list->GetNotDeleted(2), nullptr);
  EXPECT_EQ(list->GetNotDeletedCount(), 2);
  EXPECT_EQ(w.GetCountOfMoBefore(u2), 5);
  EXPECT_EQ(w.GetCountOfMoBeforeND(u2), 2);
  EXPECT_EQ(w.GetCountOfMoBeforeND(u1), 0);

  // Saved: two calculations, the active one at position 1; loaded: the same.
  {
    auto bytes = Bytes(w);
    TWorkMo r;
    TMemoryStream s(bytes);
    r.GetFromStream(s);
    ASSERT_EQ(r.ListOfMoUnit()->Count(), 2);
    EXPECT_EQ(r.GetActiveMoUnit(), r.ListOfMoUnit()->Get(1));
    EXPECT_EQ(r.ListOfMoUnit()->Get(1)->MoList()->Count(), 4);
  }
  // The active calculation deleted: -1 is written; loading falls back to the first drawable.
  u2->SetDeleted(true);
  auto bytes = Bytes(w);
  int32_t active;
  std::memcpy(&active, bytes.data() + bytes.size() - 4, 4);
  EXPECT_EQ(active, -1);
  TWorkMo r;
  TMemoryStream s(bytes);
  r.GetFromStream(s);
  ASSERT_EQ(r.ListOfMoUnit()->Count(), 1);
  EXPECT_EQ(r.GetActiveMoUnit(), r.ListOfMoUnit()->Get(0));
  EXPECT_EQ(r.ListOfMoUnit()->Get(0)->MoList()->Count(), 2);
}

TEST(WorkMo, ViewsAndOnePerPairNumbering) {
  TWorkMo w;
  TListOfMoUnit* list = w.ListOfMoUnit();
  list->Add(SmallUnit(2));                   // 0
  list->AddWithTwin(UnrestrictedAlpha());    // 1, 2
  TMoUnit* last = list->Get(list->Add(SmallUnit(3)));  // 3
  TMoUnit* a = list->Get(1);
  TMoUnit* b = list->Get(2);

  EXPECT_FALSE(list->IsWasNotDeletedOtherMoUnitBefore(1));
  EXPECT_TRUE(list->IsWasNotDeletedOtherMoUnitBefore(2));
  EXPECT_EQ(list->GetNotDeletedCount_OnlyOneMoUnitPerUHF(), 3);
  EXPECT_EQ(list->GetNotDeletedIndex_OnlyOneMoUnitPerUHF(a), 1);
  EXPECT_EQ(list->GetNotDeletedIndex_OnlyOneMoUnitPerUHF(b), 1);
  EXPECT_EQ(list->GetNotDeletedIndex_OnlyOneMoUnitPerUHF(last), 2);
  EXPECT_EQ(list->GetNotDeletedIndex_OnlyOneMoUnitPerUHF(nullptr), -1);
  EXPECT_EQ(list->GetNotDeleted_OnlyOneMoUnitPerUHF(2), last);
  EXPECT_EQ(list->GetNotDeleted_OnlyOneMoUnitPerUHF(3), nullptr);

  // Views hold the calculations without owning them; alpha/common views leave the beta out.
  EXPECT_EQ(list->GetNotDeletedList()->Count(), 4);
  EXPECT_EQ(list->GetNotDeletedListAlphaComm()->Count(), 3);
  EXPECT_EQ(list->GetNotDeletedListWithBasisCount(), 1);
  EXPECT_EQ(list->GetNotDeletedListWithBasis()->Get(0), a);
  EXPECT_EQ(list->GetNotDeletedListWithSpectrCount(), 1);
  EXPECT_EQ(list->GetNotDeletedListWithVisibleSpectrCount(), 1);
  EXPECT_EQ(list->GetIsCanBeDrawnList()->Count(), 4);
  EXPECT_EQ(list->VisibleCount(b), 3);
  EXPECT_TRUE(w.IsHaveSpectrum());
  EXPECT_FALSE(w.IsHaveVisibleExpSpectrum());
  EXPECT_TRUE(w.HasAnyGroupOfAtoms());

  // Next and previous drawable calculations wrap around.
  EXPECT_EQ(w.GetNextVisibleMoUnit(last), list->Get(0));
  EXPECT_EQ(w.GetPrevVisibleMoUnit(list->Get(0)), last);
  EXPECT_EQ(w.GetNextVisibleMoUnit(nullptr), list->Get(0));
  last->SetVisible(false);
  EXPECT_EQ(w.GetNextVisibleMoUnit(b), list->Get(0));
  EXPECT_EQ(w.GetPrevVisibleMoUnit(last), b);

  // The alpha unit deleted: the beta one now stands for the pair.
  a->SetDeleted(true);
  EXPECT_FALSE(list->IsWasNotDeletedOtherMoUnitBefore(2));
  EXPECT_EQ(list->GetNotDeletedIndex_OnlyOneMoUnitPerUHF(b), 1);
  EXPECT_EQ(list->GetNotDeletedIndex_OnlyOneMoUnitPerUHF(a), -1);
  EXPECT_EQ(list->GetNotDeletedListWithSpectrCount(), 0);  // the beta unit never counts
}

TEST(WorkMo, OverlapOfEveryCalculation) {
  TWorkMo w;
  TMoUnit* u = w.ListOfMoUnit()->Get(w.ListOfMoUnit()->Add(SmallUnit(2)));
  EXPECT_FALSE(w.IsCalculatedOverlapMatrix());
  u->SetOverlapMatrix(Matrix(2, 1));
  EXPECT_TRUE(w.IsCalculatedOverlapMatrix());
  w.ListOfMoUnit()->Get(w.ListOfMoUnit()->Add(SmallUnit(2)))->SetDeleted(true);  // deleted ones do not count
  EXPECT_TRUE(w.IsCalculatedOverlapMatrix());
  // The second calculation has neither an overlap nor a basis or orbitals to make one from.
  w.ListOfMoUnit()->Get(1)->SetDeleted(false);
  EXPECT_FALSE(w.CalcOverlapMatrix());
}

TEST(WorkMo, EnergySpanOfTheDiagram) {
  TWorkMo w;
  w.ListOfMoUnit()->Add(SmallUnit(3, -10, 2));  // -10 .. -6
  TMoUnit* flat = w.ListOfMoUnit()->Get(w.ListOfMoUnit()->Add(SmallUnit(3, -20, 0)));
  EXPECT_EQ(w.GlobalVisibleDeltaE(), 4);
  EXPECT_EQ(w.GlobalMinVisMoEnergy(), -20);
  EXPECT_EQ(w.GlobalMaxVisMoEnergy(), -6);
  // Only the calculation whose orbitals share one energy is drawn: the span is still 0.1 eV.
  w.ListOfMoUnit()->Get(0)->SetVisible(false);
  EXPECT_EQ(w.GlobalVisibleDeltaE(), 0.1);
  EXPECT_EQ(w.GlobalMinVisMoEnergy(), -20);
  flat->SetDeleted(true);
  EXPECT_EQ(w.GlobalMinVisMoEnergy(), 1e10);
}

TEST(WorkMo, WaveLengthSpanOfTheSpectra) {
  TWorkMo w;
  TMoUnit* u1 = w.ListOfMoUnit()->Get(w.ListOfMoUnit()->Add(SmallUnit(2)));
  TMoUnit* u2 = w.ListOfMoUnit()->Get(w.ListOfMoUnit()->Add(SmallUnit(2)));
  u1->WorkExS()->CalculatedSpectrs->Add(Spectrum({2.0, 3.5}).release());
  u2->WorkExS()->CalculatedSpectrs->Add(Spectrum({3.0, 5.0}).release());
  const double lo = u1->WorkExS()->GetMinWaveLength();
  const double hi = u2->WorkExS()->GetMaxWaveLength();
  EXPECT_EQ(w.GlobalMinWaveLength(1), lo);
  EXPECT_EQ(w.GlobalMaxWaveLength(1), hi);
  EXPECT_EQ(w.GlobalDeltaWaveLength(1), hi - lo);
  EXPECT_EQ(lo, 2.0);
  EXPECT_EQ(hi, 5.0);
  // In nm the ends change places: the minimum is the wave length of the highest energy.
  EXPECT_EQ(w.GlobalMinWaveLength(0), ConvertEnergy(1, 0, 5.0));
  EXPECT_EQ(w.GlobalMaxWaveLength(0), ConvertEnergy(1, 0, 2.0));
  EXPECT_NEAR(w.GlobalMinWaveLength(0), 1239.848738 / 5.0, 1e-9);
  EXPECT_EQ(w.GlobalDeltaWaveLength(0), ConvertEnergy(1, 0, 2.0) - ConvertEnergy(1, 0, 5.0));
  EXPECT_EQ(w.CalcMaxOscillForce(), 0.2);
  // A hidden spectrum leaves the span and the strength.
  u2->WorkExS()->CalculatedSpectrs->Get(0)->Visible = false;
  EXPECT_EQ(w.GlobalMaxWaveLength(1), u1->WorkExS()->GetMaxWaveLength());
  EXPECT_EQ(w.ListOfMoUnit()->GetNotDeletedListWithVisibleSpectrCount(), 1);
  EXPECT_EQ(w.ListOfMoUnit()->GetNotDeletedListWithSpectrCount(), 2);
}

TEST(WorkMo, NearestBarLaterCalculationWinsTies) {
  TChart chart;
  TWorkMo w;
  TMoUnit* u1 = w.ListOfMoUnit()->Get(w.ListOfMoUnit()->Add(SmallUnit(2)));
  TMoUnit* u2 = w.ListOfMoUnit()->Get(w.ListOfMoUnit()->Add(SmallUnit(2)));
  AddBars(*u1, &chart, 10, 20, 50);  // bars at y 50, 51
  AddBars(*u2, &chart, 30, 40, 50);
  // The point (25, screen row 50 = value 50) lies 5 pixels from both first bars.
  EXPECT_EQ(w.GetNearestMoSeriesToPoint(25, 50), u2->ListOfMoSeries()->Get(0));
  EXPECT_EQ(w.GetNearestMoSeriesToPoint(21, 50), u1->ListOfMoSeries()->Get(0));
  u2->SetVisible(false);
  EXPECT_EQ(w.GetNearestMoSeriesToPoint(25, 50), u1->ListOfMoSeries()->Get(0));

  // Numbers of bars: over the calculations not deleted, and back from a number.
  u2->SetVisible(true);
  EXPECT_EQ(w.GetAbsoluteNumFromMoSeriesND(u2->ListOfMoSeries()->Get(1)), 3);
  EXPECT_EQ(w.GetMoSeriesFromAbsoluteNum(3), u2->ListOfMoSeries()->Get(1));
  EXPECT_EQ(w.GetMoSeriesFromAbsoluteNum(4), nullptr);
  EXPECT_EQ(w.GetMoSeriesFromMo(u2->MoList()->Get(0)), u2->ListOfMoSeries()->Get(0));
  EXPECT_EQ(w.GetMoUnit(u2->MoList()->Get(1)), u2);
  EXPECT_EQ(w.GetMoUnit(u2->MOsSet()), u2);
  u1->SetDeleted(true);
  EXPECT_EQ(w.GetAbsoluteNumFromMoSeriesND(u2->ListOfMoSeries()->Get(1)), 1);
  EXPECT_EQ(w.GetAbsoluteNumFromMoSeriesND(u1->ListOfMoSeries()->Get(1)), -1);
}

TEST(WorkMo, BandsAreNumberedOverTheDocument) {
  TChart chart;
  chart.XMax = 10;  // 10 pixels per eV
  TWorkMo w;
  TListOfMoUnit* list = w.ListOfMoUnit();
  std::vector<double> e1, e2;
  for (int k = 0; k < 10; ++k) {
    e1.push_back(1.0 + 0.5 * k);
    e2.push_back(1.25 + 0.5 * k);
  }
  TMoUnit* u1 = list->Get(list->Add(SmallUnit(2)));
  list->AddWithTwin(UnrestrictedAlpha());  // a pair between them: its spectrum counts once
  TMoUnit* pairAlpha = list->Get(1);
  pairAlpha->WorkExS()->Remove(pairAlpha->WorkExS()->CalculatedSpectrs->Get(0));
  TMoUnit* u2 = list->Get(list->Add(SmallUnit(2)));
  u1->WorkExS()->CalculatedSpectrs->Add(Spectrum(e1).release());
  u2->WorkExS()->CalculatedSpectrs->Add(Spectrum(e2).release());
  for (int i = 0; i < list->Count(); ++i) {
    list->Get(i)->SpectrChart = &chart;
    list->Get(i)->BuildSpectrBands();
  }
  const TSpectrBands* b1 = u1->WorkExS()->CalculatedSpectrs->Get(0)->SpectrBands.get();
  const TSpectrBands* b2 = u2->WorkExS()->CalculatedSpectrs->Get(0)->SpectrBands.get();
  ASSERT_EQ(b1->Count(), 10);
  ASSERT_EQ(b2->Count(), 10);
  for (int k = 0; k < 10; ++k) {
    EXPECT_EQ(w.GetAbsoluteNumFromSpectrBandND(b1->Get(k)), k);
    EXPECT_EQ(w.GetAbsoluteNumFromSpectrBandND(b2->Get(k)), 10 + k);
  }
  EXPECT_EQ(w.GetSpectrBandFromAbsoluteNum(3), b1->Get(3));
  EXPECT_EQ(w.GetSpectrBandFromAbsoluteNum(13), b2->Get(3));
  EXPECT_EQ(w.GetSpectrBandFromAbsoluteNum(20), nullptr);
  EXPECT_EQ(w.GetSpectrBandFromAbsoluteNum(-1), nullptr);

  // Nearest band: the bands of 3.5 eV (u1, x 35) and 3.75 eV (u2, x 37.5 -> 38) lie 1 and 2
  // pixels from x 36 at the foot; with both 2 pixels away (x 37 vs 35 .. ) the earlier one wins.
  EXPECT_EQ(w.GetNearestSpectrBandToPoint(36, 100), b1->Get(5));
  // x 37: 2 pixels from 35 (u1) and 1 pixel from 38 (u2).
  EXPECT_EQ(w.GetNearestSpectrBandToPoint(37, 100), b2->Get(5));
  // Same spectrum twice at equal distances: a copy of u1's states in u2 ties, u1's band wins.
  u2->WorkExS()->CalculatedSpectrs->Get(0)->Visible = false;
  u2->WorkExS()->CalculatedSpectrs->Add(Spectrum(e1).release());
  u2->BuildSpectrBands();
  const TSpectrBands* b3 = u2->WorkExS()->CalculatedSpectrs->Get(1)->SpectrBands.get();
  EXPECT_EQ(w.GetNearestSpectrBandToPoint(36, 100), b1->Get(5));
  u1->SetVisible(false);
  EXPECT_EQ(w.GetNearestSpectrBandToPoint(36, 100), b3->Get(5));
}

TEST(WorkMo, DocumentCutInsideTheThirdOfFourCalculations) {
  TWorkMo w;
  w.ListOfMoUnit()->Add(SmallUnit(3));
  w.ListOfMoUnit()->AddWithTwin(UnrestrictedAlpha());
  w.ListOfMoUnit()->Add(RestrictedUnit());
  // Where the records start: container header, list length, list header, count.
  std::vector<int64_t> starts;
  int64_t at = 16 + 8 + 16 + 4;
  for (int i = 0; i < 4; ++i) {
    starts.push_back(at);
    at += 8 + w.ListOfMoUnit()->Get(i)->GetInStream()->Size();
  }
  const std::vector<uint8_t> all = Bytes(w);
  ASSERT_EQ(static_cast<int64_t>(all.size()), at + 4);

  // A cut inside the last field of the third record (the beta unit's comments): all the rest
  // of it is read, and it joins its alpha unit.
  {
    TMessageCounter messages;
    const int64_t cut = starts[3] - 2;
    TMemoryStream s(std::vector<uint8_t>(all.begin(), all.begin() + cut));
    TWorkMo r;
    r.GetFromStream(s);
    EXPECT_TRUE(r.LoadWasDamaged());
    EXPECT_EQ(messages.count, 1);
    EXPECT_EQ(messages.last, TWorkMo::kDamagedMessage);
    ASSERT_EQ(r.ListOfMoUnit()->Count(), 3);
    TMoUnit* beta = r.ListOfMoUnit()->Get(2);
    EXPECT_EQ(beta->MoList()->Count(), w.ListOfMoUnit()->Get(2)->MoList()->Count());
    EXPECT_EQ(beta->OtherSpinMoUnit, r.ListOfMoUnit()->Get(1));
    EXPECT_EQ(beta->LstOfAtoms(), r.ListOfMoUnit()->Get(1)->LstOfAtoms());
    EXPECT_EQ(r.ListOfMoUnit()->Get(0)->MoList()->Count(), 3);
    EXPECT_EQ(r.GetActiveMoUnit(), r.ListOfMoUnit()->Get(0));
  }

  // Every cut from the list onwards: no crash, no leak, at most one message, and every partial
  // calculation can be used and saved.
  for (int64_t cut = starts[0]; cut < static_cast<int64_t>(all.size()); cut += 53) {
    TMessageCounter messages;
    TMemoryStream s(std::vector<uint8_t>(all.begin(), all.begin() + cut));
    TWorkMo r;
    r.GetFromStream(s);
    EXPECT_TRUE(r.LoadWasDamaged()) << cut;
    EXPECT_EQ(messages.count, 1) << cut;
    EXPECT_LE(r.ListOfMoUnit()->Count(), 4);
    for (int i = 0; i < r.ListOfMoUnit()->Count(); ++i) {
      TMoUnit* u = r.ListOfMoUnit()->Get(i);
      u->HOMO();
      u->LUMO();
      u->SetMOTextHL();
      u->GetLargestMOCoefficient();
      u->Molecule3D();
      // The pure set may be refused with an error of ours, never with a crash.
      try {
        u->PureMOsSet();
      } catch (const Exception&) {
      }
      u->MOsSet();
      u->FullName();
      u->VisDeltaE();
    }
    r.GlobalVisibleDeltaE();
    r.GlobalMinWaveLength(0);
    EXPECT_NO_THROW(Bytes(r)) << cut;
  }
}

TEST(WorkMo, DamagedCountsAreNotTrusted) {
  TWorkMo w;
  w.ListOfMoUnit()->Add(SmallUnit(3));
  w.ListOfMoUnit()->Add(SmallUnit(4));
  std::vector<uint8_t> bytes = Bytes(w);

  // The number of calculations: far more than stored, then negative.
  for (int32_t count : {0x7FFFFFFF, -5}) {
    std::vector<uint8_t> b = bytes;
    std::memcpy(b.data() + 40, &count, 4);
    TMessageCounter messages;
    TMemoryStream s(b);
    TWorkMo r;
    r.GetFromStream(s);
    EXPECT_TRUE(r.LoadWasDamaged());
    EXPECT_EQ(messages.count, 1);
    EXPECT_EQ(r.ListOfMoUnit()->Count(), count > 0 ? 2 : 0);
  }

  // A record whose orbital count and overlap order are huge: refused without allocating them,
  // the rest of the record is read.
  TRecordWriter rec(1.7, 1.5);
  rec.Str("f").Str("Gaussian").Str("damaged").Dbl(0).Int(0).Int(1).Int(1).Flag(false).Dbl(0.1).Flag(true);
  TRecordWriter mol(1.4, 1.4);  // a MO list whose orbital list claims 2^31 - 1 orbitals
  mol.Int(10).Int(0).Int(5).Int(5).Int(3).Int(0).Int(0);
  {
    TRecordWriter orbs(0, 0);
    orbs.Int(0x7FFFFFFF);
    const auto& d = orbs.Data();
    const int64_t n = static_cast<int64_t>(d.size());
    std::vector<uint8_t> len(8);
    std::memcpy(len.data(), &n, 8);
    mol.Raw(len).Raw(d);
  }
  auto molBytes = mol.Take();
  const int64_t molLen = molBytes->Size();
  std::vector<uint8_t> lenBytes(8);
  std::memcpy(lenBytes.data(), &molLen, 8);
  rec.Raw(lenBytes).Raw(molBytes->Bytes());
  TAtoms atoms(true);
  calctest::AddWater(atoms);
  rec.Blob(atoms).Blob(TListOfAtomsGroups(&atoms)).Flag(false).Int(0).Flag(true);
  TRecordWriter overlap(0, 0);  // an overlap matrix of order 2^30
  overlap.Int(1 << 30);
  auto ov = overlap.Take();
  const int64_t ovLen = ov->Size();
  std::memcpy(lenBytes.data(), &ovLen, 8);
  rec.Raw(lenBytes).Raw(ov->Bytes());
  rec.Int(0).Int(0).Str("still read");
  rec.Blob(TWorkExS()).Blob(TBasis(&atoms)).Blob(TUniBonds(&atoms)).Flag(false).Blob(TCustomOrbitalsSets());
  auto r = TMoUnit::CreateEmpty();
  auto recBytes = rec.Take();
  r->GetFromStream(*recBytes);
  EXPECT_EQ(r->MoList()->Count(), 0);
  EXPECT_EQ(r->MoList()->NumberOfAlphaOccOrbitals, 5);
  EXPECT_EQ(r->LstOfAtoms()->Count(), 3);
  ASSERT_NE(r->OverlapMatrix(), nullptr);
  EXPECT_EQ(r->OverlapMatrix()->Size(), 0);
  EXPECT_EQ(r->CommentsText, "still read");
  r->BuildAfterKindSet();
  EXPECT_EQ(r->HOMO(), nullptr);
}

TEST(WorkMo, UnmatchedTwinNumbersLinkNothing) {
  // A beta record that names a restricted calculation, and an alpha record whose twin number
  // points past the list: each stays alone, with its own objects.
  TWorkMo w;
  w.ListOfMoUnit()->Add(SmallUnit(2));
  w.ListOfMoUnit()->AddWithTwin(UnrestrictedAlpha());
  auto bytes = Bytes(w);
  // Patch the pair's twin numbers: alpha (record 1) -> 7, beta (record 2) -> 0.
  std::vector<int64_t> starts;
  int64_t at = 16 + 8 + 16 + 4;
  for (int i = 0; i < 3; ++i) {
    starts.push_back(at);
    at += 8 + w.ListOfMoUnit()->Get(i)->GetInStream()->Size();
  }
  auto patchOther = [&bytes](int64_t recordStart, int32_t value) {
    // Locate field 19 by parsing the record up to it.
    TMemoryStream ms(std::vector<uint8_t>(bytes.begin() + recordStart + 8, bytes.end()));
    TIOStream sw(ms);
    ms.SetPosition(16);
    std::string t;
    for (int i = 0; i < 3; ++i) sw.Read(t);
    ms.SetPosition(ms.Position() + 8 + 12 + 1 + 8 + 1);
    for (int i = 0; i < 3; ++i) sw.ReadMemoryStream();
    ms.SetPosition(ms.Position() + 1 + 4);
    bool overlap = false;
    sw.Read(overlap);
    ASSERT_FALSE(overlap);
    ms.SetPosition(ms.Position() + 4);
    std::memcpy(bytes.data() + recordStart + 8 + ms.Position(), &value, 4);
  };
  patchOther(starts[1], 7);
  patchOther(starts[2], 0);
  TWorkMo r;
  TMemoryStream s(bytes);
  r.GetFromStream(s);
  ASSERT_EQ(r.ListOfMoUnit()->Count(), 3);
  TMoUnit* a = r.ListOfMoUnit()->Get(1);
  TMoUnit* b = r.ListOfMoUnit()->Get(2);
  EXPECT_EQ(a->OtherSpinMoUnit, nullptr);
  EXPECT_EQ(b->OtherSpinMoUnit, nullptr);
  EXPECT_NE(b->LstOfAtoms(), a->LstOfAtoms());
  EXPECT_EQ(b->LstOfAtoms()->Count(), 3);
  EXPECT_EQ(r.ListOfMoUnit()->Get(0)->OtherSpinMoUnit, nullptr);
  b->MOsSet();
  a->MOsSet();
}

TEST(WorkMo, NewerRecordStaysInItsPlaceUnread) {
  TWorkMo w;
  w.ListOfMoUnit()->Add(SmallUnit(2));
  w.ListOfMoUnit()->Add(SmallUnit(3));
  w.ListOfMoUnit()->Add(SmallUnit(4));
  w.SetActiveMoUnit(w.ListOfMoUnit()->Get(2));
  std::vector<uint8_t> bytes = Bytes(w);
  // The second record's header: written by a later version that older ones cannot read.
  const int64_t second = 16 + 8 + 16 + 4 + 8 + w.ListOfMoUnit()->Get(0)->GetInStream()->Size() + 8;
  const double header[2] = {2.0, 1.9};
  std::memcpy(bytes.data() + second, header, 16);
  TMessageCounter messages;
  TWorkMo r;
  TMemoryStream s(bytes);
  r.GetFromStream(s);
  EXPECT_FALSE(r.LoadWasDamaged());
  EXPECT_EQ(messages.count, 0);
  ASSERT_EQ(r.ListOfMoUnit()->Count(), 3);  // positions of the others stay as written
  EXPECT_EQ(r.ListOfMoUnit()->Get(1)->MoList()->Count(), 0);
  EXPECT_EQ(r.ListOfMoUnit()->Get(2)->MoList()->Count(), 4);
  EXPECT_EQ(r.GetActiveMoUnit(), r.ListOfMoUnit()->Get(2));
}
