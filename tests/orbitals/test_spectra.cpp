// Excited states, calculated and experimental spectra and their container: ranges, the clamped
// energy shift, picking and stepping through states, active spectrum and state, removal, the
// broadened curve, the stored layouts (current and older ones) and damaged counts.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/energy.h"
#include "core/iostream.h"
#include "orbitals/bands.h"
#include "orbitals/spectra.h"

using namespace zt;

namespace {

// The state class follows the spectrum: EOM spectra get EOM states and all others CIS states,
// matching the state list each spectrum type holds. The returned pointer stays valid while the
// spectrum keeps the state.
TExcitedState* AddState(TCalculatedSpectr& s, double energy, double f, int number = 0) {
  std::unique_ptr<TExcitedState> st;
  if (dynamic_cast<TEOMCalculatedSpectr*>(&s))
    st = NewObj<TEOMExcitedState>();
  else
    st = NewObj<TCISExcitedState>();
  st->SetEnergy(energy);
  st->OscillForce = f;
  st->Number = number;
  TExcitedState* p = st.get();
  s.ExcitedStates()->Add(st.release());
  return p;
}

// States are numbered 1, 2, … in the given order and share one oscillator strength.
std::unique_ptr<TCISCalculatedSpectr> Spectrum(std::initializer_list<double> energies, double f = 0.1) {
  auto s = NewObj<TCISCalculatedSpectr>();
  int n = 1;
  for (double e : energies) AddState(*s, e, f, n++);
  return s;
}

// Points are sorted by energy after adding. Visible is set because an experimental spectrum starts
// hidden, as the Defaults test shows.
std::unique_ptr<TExperimentalSpectr> Experimental(std::initializer_list<std::pair<double, double>> points) {
  auto s = NewObj<TExperimentalSpectr>();
  for (auto [e, f] : points) s->ExperimentalPoints->Add(new TExperimentalPoint(e, f));
  s->ExperimentalPoints->SortPoints();
  s->Visible = true;
  return s;
}

// Writes the header and payload of a calculated spectrum under an older version number: 1.5
// ends after the reserved Int32, 1.6 adds OscillShift.  `tail` values follow, which a reader
// that honours the version leaves unread.
std::unique_ptr<TMemoryStream> OlderCalcSpectrBlob(double version, const TCalculatedSpectr& from,
                                                   std::initializer_list<double> tail = {}) {
  // Layout: the blob's version, the minimum compatible version 1.5, then states, shape and bands
  // line type as children, then the scalar fields in the order the reader takes them.
  auto ms = std::make_unique<TMemoryStream>();
  TIOStream sw(*ms);
  sw.Write(version);
  sw.Write(1.5);
  TSavingObj::WriteChild(sw, *from.ExcitedStates());
  TSavingObj::WriteChild(sw, *from.SpectrShape);
  TSavingObj::WriteChild(sw, *from.SpectrBandsLineType);
  sw.Write(from.RefEnergy);
  sw.Write(from.EnergyShift());
  sw.Write(from.Title);
  sw.Write(from.Description);
  sw.Write(from.Visible);
  sw.Write(from.WaveLengthScaleFactor);
  sw.Write(from.SpectrType);
  sw.Write(int32_t{1});  // active state
  sw.Write(int32_t{0});  // reserved
  // 1.55 separates 1.5 from 1.6 without an exact floating comparison.
  if (version > 1.55) sw.Write(0.75);  // OscillShift
  for (double v : tail) sw.Write(v);
  return ms;
}

// An excited state as version 1.4 stored it: labels and energy in the state, one flat list of
// single-pair amplitudes.
void WriteOldCISState(TIOStream& sw, const std::string& symm, double energy, int number, double f,
                      std::vector<std::pair<std::pair<int, int>, double>> amps) {
  // The state is built in its own memory stream and written into sw as one block. Its layout is
  // version and minimum version 1.4, symmetry, spin label, energy, number and strength, then the
  // amplitude list.
  TMemoryStream st;
  TIOStream s(st);
  s.Write(1.4);
  s.Write(1.4);
  s.Write(symm);
  s.Write(std::string("Singlet"));
  s.Write(energy);
  s.Write(int32_t(number));
  s.Write(f);
  TMemoryStream list;
  TIOStream l(list);
  // The amplitude list has a version pair of zeros, then its count, then one nested stream per
  // amplitude.
  l.Write(0.0);
  l.Write(0.0);
  l.Write(int32_t(amps.size()));
  for (auto& [pair, coef] : amps) {
    TMemoryStream a;
    TIOStream w(a);
    w.Write(1.4);
    w.Write(1.4);
    w.Write(int32_t{0});
    w.Write(int32_t{0});
    // These are the pair's two orbitals, printed later as "4 -> 7".
    w.Write(int32_t(pair.first));
    w.Write(int32_t(pair.second));
    w.Write(coef);
    l.WriteMemoryStream(a);
  }
  s.WriteMemoryStream(list);
  sw.WriteMemoryStream(st);
}

}  // namespace

// ---- defaults ---------------------------------------------------------------------------------

TEST(CalculatedSpectr, Defaults) {
  TCISCalculatedSpectr cis;
  EXPECT_EQ(cis.Title, u"TD/CIS spectrum");
  EXPECT_TRUE(cis.Visible);
  EXPECT_EQ(cis.SpectrShape->ShapeType, TSpectrShape::stGauss);
  EXPECT_DOUBLE_EQ(cis.SpectrShape->HalfWidth, 0.33);
  EXPECT_DOUBLE_EQ(cis.SpectrShape->CurveScale, 1.0);
  EXPECT_DOUBLE_EQ(cis.AmplitudeNorm, 1.0);
  // The curve's line colours are taken from the bands line type.
  EXPECT_EQ(cis.SpectrShape->ShapeLineType->PenColor, cis.SpectrBandsLineType->PenColor);
  EXPECT_EQ(cis.SpectrShape->ShapeLineType->BrushColor, cis.SpectrBandsLineType->BrushColor);
  // The spectrum is stored as version 1.7, and blobs down to 1.5 are accepted, which the
  // older-layout tests below rely on.
  EXPECT_DOUBLE_EQ(cis.Version(), 1.7);
  EXPECT_DOUBLE_EQ(cis.MinCompatableVersion(), 1.5);
  EXPECT_EQ(cis.GetSavingClassName(), "TCISCalculatedSpectr");

  TEOMCalculatedSpectr eom;
  EXPECT_EQ(eom.Title, u"EOM spectrum");
  // An EOM spectrum draws no broadened curve by default.
  EXPECT_EQ(eom.SpectrShape->ShapeType, TSpectrShape::stNone);
  EXPECT_EQ(eom.GetSavingClassName(), "TEOMCalculatedSpectr");
  EXPECT_NE(dynamic_cast<TEOMExcitedStates*>(eom.ExcitedStates()), nullptr);

  TExperimentalSpectr exp;
  EXPECT_FALSE(exp.Visible);
  EXPECT_TRUE(exp.AutoScale);
  EXPECT_DOUBLE_EQ(exp.ScaleFactor, 1.0);
}

// ---- shift, ranges and picking ----------------------------------------------------------------

TEST(CalculatedSpectr, EnergyShiftIsClamped) {
  // With states at 2 and 4 the limits come out as 46 and -82, and settings outside them are
  // clamped to the nearer limit.
  auto s = Spectrum({2.0, 4.0});
  EXPECT_DOUBLE_EQ(s->GetMaxEnergyShift(), 46);
  EXPECT_DOUBLE_EQ(s->GetMinEnergyShift(), -82);
  s->SetEnergyShift(60);
  EXPECT_DOUBLE_EQ(s->EnergyShift(), 46);
  s->SetEnergyShift(-90);
  EXPECT_DOUBLE_EQ(s->EnergyShift(), -82);
  s->SetEnergyShift(1.5);
  EXPECT_DOUBLE_EQ(s->EnergyShift(), 1.5);
  // A NaN setting leaves the earlier 1.5 in place.
  s->SetEnergyShift(NAN);  // ignored
  EXPECT_DOUBLE_EQ(s->EnergyShift(), 1.5);

  // A spectrum wider than the window: the upper bound wins.
  auto wide = Spectrum({-100.0, 100.0});
  // For states at -100 and 100 the two limits cross, and a setting of 0 ends at the maximum, -50.
  wide->SetEnergyShift(0);
  EXPECT_DOUBLE_EQ(wide->EnergyShift(), -50);

  // The stored value is read as it stands.
  {
    // A hand-built 1.6 blob stops right after the shift. Reading does not clamp, so the stored 100
    // comes back as it stands.
    TCISCalculatedSpectr tmp;
    AddState(tmp, 2.0, 0.1);
    auto ms = std::make_unique<TMemoryStream>();
    TIOStream sw(*ms);
    sw.Write(1.6);
    sw.Write(1.5);
    TSavingObj::WriteChild(sw, *tmp.ExcitedStates());
    TSavingObj::WriteChild(sw, *tmp.SpectrShape);
    TSavingObj::WriteChild(sw, *tmp.SpectrBandsLineType);
    sw.Write(0.0);
    sw.Write(100.0);
    TCISCalculatedSpectr read;
    read.GetFromStreamAndFreeStream(std::move(ms));
    EXPECT_DOUBLE_EQ(read.EnergyShift(), 100.0);
  }
}

TEST(CalculatedSpectr, RangesAndNearestState) {
  auto s = Spectrum({2.0, 3.0, 4.0});
  // The wavelength range includes the shift, so 2.0..4.0 plus 0.5 gives 2.5..4.5. The oscillator
  // strengths are not shifted.
  s->ExcitedStates()->Get(0)->OscillForce = 0.05;
  s->ExcitedStates()->Get(2)->OscillForce = 0.4;
  s->SetEnergyShift(0.5);
  EXPECT_DOUBLE_EQ(s->GetMinWaveLength(), 2.5);
  EXPECT_DOUBLE_EQ(s->GetMaxWaveLength(), 4.5);
  EXPECT_DOUBLE_EQ(s->GetMinOscillForce(), 0.05);
  EXPECT_DOUBLE_EQ(s->GetMaxOscillForce(), 0.4);
  // Target 2.5 is as close to 2.0 as to 3.0: the first wins.
  EXPECT_EQ(s->GetNearestExcitedState(3.0), s->ExcitedStates()->Get(0));
  // 3.6 - 0.5 = 3.1 lies nearest to 3.0. A target beyond the last state picks the last.
  EXPECT_EQ(s->GetNearestExcitedState(3.6), s->ExcitedStates()->Get(1));
  EXPECT_EQ(s->GetNearestExcitedState(100), s->ExcitedStates()->Get(2));

  auto none = Spectrum({});
  // Without states both wavelength limits collapse to the shift itself and the strengths to 0, and
  // no state is nearest or active.
  none->SetEnergyShift(1.25);
  EXPECT_DOUBLE_EQ(none->GetMinWaveLength(), 1.25);
  EXPECT_DOUBLE_EQ(none->GetMaxWaveLength(), 1.25);
  EXPECT_DOUBLE_EQ(none->GetMinOscillForce(), 0);
  EXPECT_DOUBLE_EQ(none->GetMaxOscillForce(), 0);
  EXPECT_EQ(none->GetNearestExcitedState(2), nullptr);
  EXPECT_EQ(none->ActiveExcitedState(), nullptr);
  EXPECT_EQ(none->ActiveExcitedStateIndex(), -1);
}

TEST(CalculatedSpectr, SteppingAndActiveState) {
  auto s = Spectrum({2.0, 3.0, 4.0});
  auto other = Spectrum({5.0});
  TExcitedStates& st = *s->ExcitedStates();
  // Stepping wraps around: next of the last is the first, and previous of the first is the last.
  EXPECT_EQ(s->GetNextExcitedState(st.Get(0)), st.Get(1));
  EXPECT_EQ(s->GetNextExcitedState(st.Get(2)), st.Get(0));
  EXPECT_EQ(s->GetPrevExcitedState(st.Get(0)), st.Get(2));
  EXPECT_EQ(s->GetPrevExcitedState(st.Get(2)), st.Get(1));
  // A state this spectrum does not hold is treated as outside the list: next gives the first and
  // previous the last.
  EXPECT_EQ(s->GetNextExcitedState(other->ExcitedStates()->Get(0)), st.Get(0));
  EXPECT_EQ(s->GetPrevExcitedState(other->ExcitedStates()->Get(0)), st.Get(2));
  // An empty spectrum steps to nullptr.
  EXPECT_EQ(Spectrum({})->GetNextExcitedState(nullptr), nullptr);

  EXPECT_EQ(s->ActiveExcitedState(), st.Get(0));  // the first when none is picked
  s->SetActiveExcitedStateIndex(2);
  EXPECT_EQ(s->ActiveExcitedStateIndex(), 2);
  s->SetActiveExcitedStateIndex(3);  // outside: ignored
  s->SetActiveExcitedStateIndex(-1);
  EXPECT_EQ(s->ActiveExcitedStateIndex(), 2);
  // The foreign state is not in this spectrum's list, so no index can be found for it.
  s->SetActiveExcitedState(other->ExcitedStates()->Get(0));  // stored as given
  EXPECT_EQ(s->ActiveExcitedStateIndex(), -1);
}

TEST(CalculatedSpectr, SortAmplitudesSortsEveryState) {
  auto s = Spectrum({2.0, 3.0});
  for (int i = 0; i < 2; ++i) {
    // GetOrAddInNilWithTitle(1, "") makes the vector that GetAlphaAlpha returns below, and each
    // state gets the coefficients 0.1, -0.6 and 0.3.
    TExAmplitudesVector* v = s->ExcitedStates()->Get(i)->ExAmplitudesVectors()->GetOrAddInNilWithTitle(1, "");
    for (double c : {0.1, -0.6, 0.3}) v->Add({1}, {2}, {0}, {0}, c);
  }
  // Sorting goes by magnitude, largest first: -0.6, 0.3, 0.1.
  s->SortAmplitudes();
  for (int i = 0; i < 2; ++i) {
    TExAmplitudesVector* v = s->ExcitedStates()->Get(i)->ExAmplitudesVectors()->GetAlphaAlpha();
    EXPECT_DOUBLE_EQ(v->Get(0)->Coef, -0.6);
    EXPECT_DOUBLE_EQ(v->Get(2)->Coef, 0.1);
  }
}

// ---- the broadened curve ----------------------------------------------------------------------

TEST(CalculatedSpectr, BroadenedCurve) {
  auto s = Spectrum({3.0}, 0.5);
  // HalfWidth 0.33 acts as the half width at half height for both shapes: at the band the curve
  // equals f = 0.5, and 0.33 away it equals 0.25.
  for (int type : {TSpectrShape::stGauss, TSpectrShape::stLorentz}) {
    s->SpectrShape->ShapeType = type;
    EXPECT_NEAR(s->CurveValue(3.0), 0.5, 1e-12) << type;
    EXPECT_NEAR(s->CurveValue(2.67), 0.25, 1e-12) << type;
    EXPECT_NEAR(s->CurveValue(3.33), 0.25, 1e-12) << type;
  }
  // Far from the band the Lorentzian keeps a 1/(e - E)^2 tail, the Gaussian vanishes.
  s->SpectrShape->ShapeType = TSpectrShape::stLorentz;
  // This is the Lorentzian f·w²/((e - E)² + w²) with w = 0.33 and e - E = 3.3, ten half-widths
  // out.
  EXPECT_NEAR(s->CurveValue(6.3), 0.5 * 0.33 * 0.33 / (3.3 * 3.3 + 0.33 * 0.33), 1e-15);
  s->SpectrShape->ShapeType = TSpectrShape::stGauss;
  EXPECT_LT(s->CurveValue(6.3), 1e-20);
  // The scale doubles the curve; the shift moves it.
  s->SpectrShape->CurveScale = 2;
  // Scale 2 and shift 0.5 move the peak to 3.5, with height 2 × 0.5 = 1.0.
  s->SetEnergyShift(0.5);
  EXPECT_NEAR(s->CurveValue(3.5), 1.0, 1e-12);
  EXPECT_NEAR(s->GetMaxOscillForce(), 0.5, 0);  // the bands keep their height
  // No curve for shape 2 or a zero width.
  s->SpectrShape->ShapeType = TSpectrShape::stNone;
  EXPECT_EQ(s->CurveValue(3.5), 0);
  EXPECT_TRUE(s->BuildCurve(200, 600, euNm).empty());
  s->SpectrShape->ShapeType = TSpectrShape::stGauss;
  // A zero half-width gives an empty curve even with a shape chosen.
  s->SpectrShape->HalfWidth = 0;
  EXPECT_TRUE(s->BuildCurve(200, 600, euNm).empty());
}

TEST(CalculatedSpectr, CurveGridIsEvenInTheDisplayUnit) {
  auto s = Spectrum({3.0}, 0.5);
  // The lower end comes first whatever the argument order. Steps of 0.5 nm from 200 give (600 -
  // 200) / 0.5 = 800 points, the last at 599.5.
  auto curve = s->BuildCurve(600, 200, euNm);  // ends in any order
  ASSERT_EQ(curve.size(), 800u);
  EXPECT_DOUBLE_EQ(curve.front().X, 200);
  EXPECT_DOUBLE_EQ(curve[1].X, 200.5);
  EXPECT_DOUBLE_EQ(curve.back().X, 599.5);  // one step short of the upper end
  // 413.28 nm is the band at 3.0 eV: the grid point nearest to it carries nearly the full height.
  const auto& p = curve[426];  // 413 nm
  EXPECT_DOUBLE_EQ(p.X, 413);
  EXPECT_NEAR(p.Y, s->CurveValue(ConvertEnergy(euNm, euEV, 413)), 1e-15);
  // 413 nm lies 0.28 nm from the band, so Y stays close to the full height of 0.5.
  EXPECT_GT(p.Y, 0.49);
}

// ---- experimental spectra ---------------------------------------------------------------------

TEST(ExperimentalSpectr, RangesAndEmptyRange) {
  auto s = Experimental({{4.0, 120}, {2.0, 200}, {3.0, -5}});
  // The points come out sorted: 2.0 is first although it was added second.
  EXPECT_DOUBLE_EQ(s->ExperimentalPoints->Get(0)->AbsobtionWave(), 2.0);  // sorted
  s->SetEnergyShift(0.25);
  EXPECT_DOUBLE_EQ(s->GetMinWaveLength(), 2.25);
  EXPECT_DOUBLE_EQ(s->GetMaxWaveLength(), 4.25);
  EXPECT_DOUBLE_EQ(s->GetMaxOscillForce(), 200);
  // The minimum strength reads 0 although one point has -5.
  EXPECT_DOUBLE_EQ(s->GetMinOscillForce(), 0);
  EXPECT_TRUE(s->HasRange());

  auto negative = Experimental({{2.0, -3}, {3.0, -1}});
  EXPECT_DOUBLE_EQ(negative->GetMaxOscillForce(), 0);  // never below 0

  // Without points, or with every point at one energy, there is no range: the spectrum counts as
  // not shown, and its shift limits need no point.
  for (auto* empty : {Experimental({}).release(), Experimental({{3.0, 1}, {3.0, 2}}).release()}) {
    std::unique_ptr<TExperimentalSpectr> owner(empty);
    // A spectrum without a range counts as not shown even though Visible is set. Its shift limits
    // need no point, so a setting of 10 still leaves a finite shift.
    EXPECT_FALSE(empty->HasRange());
    EXPECT_FALSE(empty->IsShown());
    empty->SetEnergyShift(10);
    EXPECT_TRUE(std::isfinite(empty->EnergyShift()));
  }
}

TEST(WorkExS, EmptyExperimentalRangeIsNotShown) {
  // Neither the empty nor the single-point spectrum has a range. So no experimental spectrum is
  // visible, and the range keeps its empty values: max -1 below min 1.
  TWorkExS w;
  w.ExperimentalSpectrs->Add(Experimental({}).release());
  w.ExperimentalSpectrs->Add(Experimental({{3.0, 5}}).release());
  EXPECT_FALSE(w.IsEmpty());
  EXPECT_FALSE(w.IsHaveVisibleExpSpectrum());
  EXPECT_DOUBLE_EQ(w.GetMaxWaveLength(), -1);
  EXPECT_DOUBLE_EQ(w.GetMinWaveLength(), 1);
  EXPECT_DOUBLE_EQ(w.ExpMaxOscillForce(), -1);
  // A two-point spectrum supplies the range 2..3 and the strength 7.
  w.ExperimentalSpectrs->Add(Experimental({{2.0, 5}, {3.0, 7}}).release());
  EXPECT_TRUE(w.IsHaveVisibleExpSpectrum());
  EXPECT_DOUBLE_EQ(w.GetMaxWaveLength(), 3.0);
  EXPECT_DOUBLE_EQ(w.GetMinWaveLength(), 2.0);
  EXPECT_DOUBLE_EQ(w.ExpMaxOscillForce(), 7);
}

// ---- the container ----------------------------------------------------------------------------

TEST(WorkExS, EmptyContainer) {
  TWorkExS w;
  // An empty container reports a maximum of -1 below a minimum of 1 for both ranges and strengths.
  EXPECT_TRUE(w.IsEmpty());
  EXPECT_DOUBLE_EQ(w.GetMaxWaveLength(), -1);
  EXPECT_DOUBLE_EQ(w.GetMinWaveLength(), 1);
  EXPECT_DOUBLE_EQ(w.GetMaxOscillForce(true), -1);
  EXPECT_DOUBLE_EQ(w.GetMinOscillForce(), 1);
  EXPECT_DOUBLE_EQ(w.ExpMaxOscillForce(), -1);
  EXPECT_DOUBLE_EQ(w.GetMaxOscillShift(), 0);
  EXPECT_EQ(w.ActiveCalculatedSpectr(), nullptr);
  EXPECT_EQ(w.ActiveExcitedState(), nullptr);
  EXPECT_EQ(w.ActiveExcitedStateIndex(), -1);
  EXPECT_EQ(w.GetNearestExcitedState(3), nullptr);
  EXPECT_EQ(w.GetNextExcitedState(nullptr), nullptr);
  EXPECT_EQ(w.GetPrevExcitedState(nullptr), nullptr);
}

TEST(WorkExS, RangesOverVisibleSpectra) {
  TWorkExS w;
  // With true, a's strengths count scaled by its CurveScale, 0.2 × 2 = 0.4. With false the largest
  // plain strength, b's 0.3, wins. The hidden spectrum's strength 5 and its energies 0.5..9 count
  // in neither.
  auto a = Spectrum({2.0, 3.0}, 0.2);
  a->SpectrShape->CurveScale = 2;
  auto b = Spectrum({1.5, 5.0}, 0.3);
  b->ExcitedStates()->Get(0)->OscillForce = 0.01;
  auto hidden = Spectrum({0.5, 9.0}, 5);
  hidden->Visible = false;
  hidden->OscillShift = 1.5;
  b->OscillShift = 0.5;
  w.CalculatedSpectrs->Add(a.release());
  w.CalculatedSpectrs->Add(b.release());
  w.CalculatedSpectrs->Add(hidden.release());
  EXPECT_DOUBLE_EQ(w.GetMaxOscillForce(true), 0.4);
  EXPECT_DOUBLE_EQ(w.GetMaxOscillForce(false), 0.3);
  EXPECT_DOUBLE_EQ(w.GetMinOscillForce(), 0.01);
  EXPECT_DOUBLE_EQ(w.GetMinWaveLength(), 1.5);
  EXPECT_DOUBLE_EQ(w.GetMaxWaveLength(), 5.0);
  EXPECT_DOUBLE_EQ(w.GetMaxOscillShift(), 1.5);  // hidden spectra count here
  EXPECT_TRUE(w.IsHaveVisibleCalcSpectrum());
  EXPECT_FALSE(w.IsHaveVisibleExpSpectrum());
  // Adding to the collection sets each spectrum's ParentWorkExS to the container, hidden ones
  // included.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(w.CalculatedSpectrs->Get(i)->ParentWorkExS, &w);
}

TEST(WorkExS, AvailableSpectraOrder) {
  TWorkExS w;
  w.CalculatedSpectrs->Add(Spectrum({2.0}).release());
  w.ExperimentalSpectrs->Add(Experimental({{2.0, 1}, {3.0, 1}}).release());
  // The view lists spectra in the order they were added, with calculated and experimental spectra
  // mixed.
  TCustomSpectra* list = w.AvailableSpectra();
  ASSERT_EQ(list->Count(), 2);
  EXPECT_EQ(list->Get(0), w.CalculatedSpectrs->Get(0));
  EXPECT_EQ(list->Get(1), w.ExperimentalSpectrs->Get(0));
  w.CalculatedSpectrs->Add(Spectrum({4.0}).release());  // added later: at the end
  ASSERT_EQ(w.AvailableSpectra()->Count(), 3);
  EXPECT_EQ(w.AvailableSpectra()->Get(2), w.CalculatedSpectrs->Get(1));
  // A spectrum freed straight through its collection leaves the view and the active slot.
  w.SetActiveCalculatedSpectr(w.CalculatedSpectrs->Get(1));
  // Calling DeleteAndFree on the collection itself, rather than Remove on the container, still
  // updates the view and moves the active slot back to the first spectrum.
  w.CalculatedSpectrs->DeleteAndFree(1);
  EXPECT_EQ(w.AvailableSpectra()->Count(), 2);
  EXPECT_EQ(w.ActiveCalculatedSpectr(), w.CalculatedSpectrs->Get(0));
}

TEST(WorkExS, ActiveSpectrumFollowsVisibility) {
  TWorkExS w;
  TCalculatedSpectr* a = Spectrum({2.0}).release();
  TCalculatedSpectr* b = Spectrum({3.0, 4.0}).release();
  w.CalculatedSpectrs->Add(a);
  w.CalculatedSpectrs->Add(b);
  // Without a choice, the first visible spectrum is active.
  EXPECT_EQ(w.ActiveCalculatedSpectr(), a);
  w.SetActiveCalculatedSpectr(b);
  EXPECT_EQ(w.ActiveCalculatedSpectr(), b);
  auto foreign = Spectrum({1.0});
  w.SetActiveCalculatedSpectr(foreign.get());  // not ours: ignored
  w.SetActiveCalculatedSpectr(nullptr);
  EXPECT_EQ(w.ActiveCalculatedSpectr(), b);
  b->SetActiveExcitedStateIndex(1);
  // The container's active state is the active spectrum's active state.
  EXPECT_EQ(w.ActiveExcitedStateIndex(), 1);
  EXPECT_EQ(w.GetNearestExcitedState(2.9), b->ExcitedStates()->Get(0));
  // Hiding the active spectrum hands activity to a visible one; with none visible there is no
  // active spectrum.
  b->Visible = false;
  EXPECT_EQ(w.ActiveCalculatedSpectr(), a);
  a->Visible = false;
  EXPECT_EQ(w.ActiveCalculatedSpectr(), nullptr);
  b->Visible = true;
  EXPECT_EQ(w.ActiveCalculatedSpectr(), b);
}

TEST(WorkExS, RemoveFreesOnlyItsOwnSpectra) {
  TWorkExS w;
  TCalculatedSpectr* a = Spectrum({2.0}).release();
  TCalculatedSpectr* b = Spectrum({3.0}).release();
  w.CalculatedSpectrs->Add(a);
  w.CalculatedSpectrs->Add(b);
  TExperimentalSpectr* e = Experimental({{2.0, 1}, {3.0, 2}}).release();
  w.ExperimentalSpectrs->Add(e);
  ASSERT_EQ(w.AvailableSpectra()->Count(), 3);
  w.SetActiveCalculatedSpectr(b);
  ASSERT_EQ(w.ActiveCalculatedSpectr(), b);

  // Removing the active spectrum takes it out of the list and the view, and activity falls back to
  // a.
  w.Remove(b);  // the active one: the container forgets it
  EXPECT_EQ(w.CalculatedSpectrs->Count(), 1);
  EXPECT_EQ(w.AvailableSpectra()->Count(), 2);
  EXPECT_EQ(w.ActiveCalculatedSpectr(), a);

  w.Remove(e);
  EXPECT_EQ(w.ExperimentalSpectrs->Count(), 0);
  EXPECT_EQ(w.AvailableSpectra()->Count(), 1);

  // A spectrum of another container is neither taken out nor freed (ASan would see a double free).
  TWorkExS other;
  TCalculatedSpectr* foreign = Spectrum({1.0}).release();
  other.CalculatedSpectrs->Add(foreign);
  // Remove only acts on its own spectra: a spectrum of another container and nullptr are left
  // alone, so both collections keep their counts.
  w.Remove(foreign);
  w.Remove(nullptr);
  EXPECT_EQ(other.CalculatedSpectrs->Count(), 1);
  EXPECT_EQ(w.CalculatedSpectrs->Count(), 1);
}

// ---- stored layouts ---------------------------------------------------------------------------

TEST(WorkExSStore, RoundTripIsByteIdentical) {
  // The container is built through the options constructor with no options.
  TDocumentOptions* noDoc = nullptr;
  TWorkExS w(noDoc);
  auto cis = Spectrum({2.5, 3.5});
  TExcitedState* st = cis->ExcitedStates()->Get(1);
  st->TransDipX = 0.1;
  st->TransDipY = -0.2;
  st->TransDipZ = 0.3;
  st->Description = u"charge transfer \u00e9";
  st->SetSymm("B2");
  st->SetSpinSymm("Singlet");
  st->ExAmplitudesVectors()->GetOrAddInNilWithTitle(1, "")->Add({5}, {7}, {0}, {0}, 0.7);
  cis->SetActiveExcitedStateIndex(1);
  cis->OscillShift = 0.4;
  cis->AmplitudeNorm = 0.5;
  cis->RefEnergy = -2000.5;
  cis->SetEnergyShift(0.2);
  cis->Description = u"TD-DFT";
  cis->SpectrType = 3;
  cis->WaveLengthScaleFactor = 1.1;
  auto eom = NewObj<TEOMCalculatedSpectr>();
  TExcitedState* es = AddState(*eom, 4.0, 0.02, 7);
  es->ExAmplitudesVectors()->GetOrAddInNilWithTitle(2, "AB")->Add({3, 4}, {8, 9}, {1, 2}, {1, 2}, -0.2);
  eom->EOMtype = 1;  // not stored
  eom->SpectrShape->HideVerticals = true;
  auto exp = Experimental({{2.0, 10}, {3.0, 30}});
  exp->ExperimentalPoints->Get(0)->Symm = "A1";
  exp->SetEnergyShift(-0.3);
  exp->OscillShift = 0.25;
  exp->IsSmooth = true;
  exp->AutoScale = false;
  exp->ScaleFactor = 0.01;
  exp->Title = u"measured";
  w.CalculatedSpectrs->Add(cis.release());
  w.CalculatedSpectrs->Add(eom.release());
  w.ExperimentalSpectrs->Add(exp.release());

  // Write, read, write again: equal bytes show that every stored field is read back into the field
  // it came from.
  auto first = w.GetInStream();
  TWorkExS read;
  read.GetFromStream(*first);
  auto second = read.GetInStream();
  EXPECT_EQ(second->Bytes(), first->Bytes());

  ASSERT_EQ(read.CalculatedSpectrs->Count(), 2);
  auto* rc = dynamic_cast<TCISCalculatedSpectr*>(read.CalculatedSpectrs->Get(0));
  auto* re = dynamic_cast<TEOMCalculatedSpectr*>(read.CalculatedSpectrs->Get(1));
  ASSERT_NE(rc, nullptr);
  ASSERT_NE(re, nullptr);
  EXPECT_EQ(rc->ParentWorkExS, &read);
  EXPECT_EQ(rc->ActiveExcitedStateIndex(), 1);
  EXPECT_DOUBLE_EQ(rc->OscillShift, 0.4);
  EXPECT_DOUBLE_EQ(rc->AmplitudeNorm, 0.5);
  // The 1.7 blob carries the norm, so the legacy rule leaves 0.5.
  EXPECT_TRUE(rc->AmplitudeNormWasStored());
  rc->ApplyLegacyAmplitudeNorm("Qchem", true);  // a stored norm stands
  EXPECT_DOUBLE_EQ(rc->AmplitudeNorm, 0.5);
  EXPECT_DOUBLE_EQ(rc->EnergyShift(), 0.2);
  TExcitedState* rs = rc->ExcitedStates()->Get(1);
  EXPECT_DOUBLE_EQ(rs->TransDipX, 0.1);
  EXPECT_DOUBLE_EQ(rs->TransDipY, -0.2);
  EXPECT_DOUBLE_EQ(rs->TransDipZ, 0.3);
  EXPECT_EQ(rs->Description, u"charge transfer \u00e9");
  EXPECT_EQ(rs->Symm(), "B2");
  EXPECT_NE(dynamic_cast<TCISExcitedState*>(rs), nullptr);
  // EOMtype is not stored, so it reads back as 0.
  EXPECT_EQ(re->EOMtype, 0);
  EXPECT_TRUE(re->SpectrShape->HideVerticals);
  EXPECT_NE(dynamic_cast<TEOMExcitedState*>(re->ExcitedStates()->Get(0)), nullptr);
  // The amplitude made from two-element lists is a double excitation, so ExLevel is 2.
  EXPECT_EQ(re->ExcitedStates()->Get(0)->ExAmplitudesVectors()->Get(0)->Get(0)->ExLevel(), 2);
  ASSERT_EQ(read.ExperimentalSpectrs->Count(), 1);
  TExperimentalSpectr* rx = read.ExperimentalSpectrs->Get(0);
  EXPECT_DOUBLE_EQ(rx->EnergyShift(), -0.3);
  EXPECT_DOUBLE_EQ(rx->OscillShift, 0.25);
  EXPECT_EQ(rx->ExperimentalPoints->Get(0)->Symm, "A1");
  EXPECT_EQ(rx->Title, u"measured");
}

TEST(WorkExSStore, CollectionItemNames) {
  // An unknown calculated-spectrum name is skipped with its blob; experimental spectra are read
  // whatever their name.
  TCISCalculatedSpectr known;
  // Collection layout: version, minimum version, item count, then a class name and a child blob
  // for each item.
  AddState(known, 2.0, 0.1);
  TMemoryStream ms;
  TIOStream sw(ms);
  sw.Write(1.5);
  sw.Write(1.5);
  sw.Write(int32_t{2});
  sw.Write(std::string("TSomeOtherSpectr"));
  TSavingObj::WriteChild(sw, known);
  sw.Write(std::string("TCISCalculatedSpectr"));
  TSavingObj::WriteChild(sw, known);
  TCalculatedSpectrs calc;
  calc.GetFromStream(ms);
  // The TSomeOtherSpectr item is skipped whole, so only the second item is read, with its one
  // state.
  ASSERT_EQ(calc.Count(), 1);
  EXPECT_EQ(calc.Get(0)->CountPeaks(), 1);

  TMemoryStream ms2;
  TIOStream sw2(ms2);
  sw2.Write(1.4);
  sw2.Write(1.4);
  sw2.Write(int32_t{1});
  sw2.Write(std::string("TExperimentalSpectrOld"));
  auto e = Experimental({{1.0, 1}, {2.0, 2}});
  TSavingObj::WriteChild(sw2, *e);
  TExperimentalSpectrs exps;
  exps.GetFromStream(ms2);
  ASSERT_EQ(exps.Count(), 1);
  EXPECT_EQ(exps.Get(0)->ExperimentalPoints->Count(), 2);
}

TEST(WorkExSStore, OlderCalculatedSpectra) {
  auto src = Spectrum({2.0, 3.0});
  src->Title = u"old";
  // 1.5: no OscillShift, no norm.
  TCISCalculatedSpectr s15;
  // OscillShift is preset to 9. The 1.5 blob has none, and the tail values 0.75 and 0.5 after the
  // payload are not read as one.
  s15.OscillShift = 9;
  s15.GetFromStreamAndFreeStream(OlderCalcSpectrBlob(1.5, *src, {0.75, 0.5}));
  EXPECT_EQ(s15.Title, u"old");
  EXPECT_EQ(s15.CountPeaks(), 2);
  // The active state index 1 written in the blob is restored.
  EXPECT_EQ(s15.ActiveExcitedStateIndex(), 1);
  EXPECT_DOUBLE_EQ(s15.OscillShift, 9);  // not in the blob, so not read
  TCISCalculatedSpectr s15b;
  s15b.GetFromStreamAndFreeStream(OlderCalcSpectrBlob(1.5, *src));
  // A fresh spectrum read from a 1.5 blob has OscillShift 0 and no stored norm.
  EXPECT_DOUBLE_EQ(s15b.OscillShift, 0);
  EXPECT_FALSE(s15b.AmplitudeNormWasStored());

  // 1.6: OscillShift read; the norm comes from the program rule.
  struct Case {
    std::string program;
    bool restricted;
    double norm;
  } cases[] = {{"Gaussian", true, 0.5}, {" gaussian ", true, 0.5}, {"Gaussian", false, 1.0},
               {"Qchem", true, 1.0},    {"NWChem", true, 1.0},     {"", true, 1.0}};
  // Restricted Gaussian gets 0.5, matched regardless of case and surrounding spaces. Unrestricted
  // Gaussian and every other program name, the empty one included, get 1.0.
  for (const auto& c : cases) {
    TWorkExS w;
    auto s = NewObj<TCISCalculatedSpectr>();
    // 0.75 is the OscillShift written for 1.6; the following 0.25 is not taken as a norm.
    s->GetFromStreamAndFreeStream(OlderCalcSpectrBlob(1.6, *src, {0.25}));  // 0.25 is no norm
    EXPECT_DOUBLE_EQ(s->OscillShift, 0.75);
    w.CalculatedSpectrs->Add(s.release());
    w.ApplyLegacyAmplitudeNorm(c.program, c.restricted);
    EXPECT_DOUBLE_EQ(w.CalculatedSpectrs->Get(0)->AmplitudeNorm, c.norm) << c.program << c.restricted;
  }

  // A spectrum made by a reader is never touched by the rule.
  auto made = Spectrum({2.0});
  made->ApplyLegacyAmplitudeNorm("Gaussian", true);
  EXPECT_DOUBLE_EQ(made->AmplitudeNorm, 1.0);

  // A damaged norm in a 1.7 blob falls back to the rule.
  auto bad = Spectrum({2.0});
  // A negative norm written into a 1.7 blob is read as not stored, so the Gaussian rule then sets
  // 0.5.
  bad->AmplitudeNorm = -1;
  TCISCalculatedSpectr rb;
  rb.GetFromStreamAndFreeStream(bad->GetInStream());
  EXPECT_FALSE(rb.AmplitudeNormWasStored());
  rb.ApplyLegacyAmplitudeNorm("Gaussian", true);
  EXPECT_DOUBLE_EQ(rb.AmplitudeNorm, 0.5);
}

TEST(WorkExSStore, OlderStateWithoutTransitionDipole) {
  TCISExcitedState src;
  src.SetEnergy(2.0);
  src.Number = 4;
  src.OscillForce = 0.3;
  src.Description = u"x";
  src.TransDipX = 1;
  // The state is written in the current layout, and its first double, the version, is then
  // overwritten with 1.5.
  auto blob = src.GetInStream();
  // The same payload under version 1.5: the three components that follow are not read.
  blob->SetPosition(0);
  TIOStream(*blob).Write(1.5);
  TCISExcitedState read;
  // TransDipX is preset to 7 to show that the 1.5 read leaves it alone.
  read.TransDipX = 7;
  read.GetFromStream(*blob);
  EXPECT_EQ(read.Number, 4);
  EXPECT_DOUBLE_EQ(read.OscillForce, 0.3);
  EXPECT_EQ(read.Description, u"x");
  EXPECT_DOUBLE_EQ(read.TransDipX, 7);  // not read
}

TEST(WorkExSStore, OlderExperimentalSpectrum) {
  auto src = Experimental({{2.0, 1}, {3.0, 4}});
  src->Title = u"exp 1.4";
  src->IsSmooth = true;
  auto ms = std::make_unique<TMemoryStream>();
  TIOStream sw(*ms);
  // The 1.4 layout is: points, title, visible flag, line type, then smoothing, auto scale, scale
  // factor and description.
  sw.Write(1.4);
  sw.Write(1.4);
  TSavingObj::WriteChild(sw, *src->ExperimentalPoints);
  sw.Write(src->Title);
  sw.Write(true);
  TSavingObj::WriteChild(sw, *src->LineTyp);
  sw.Write(true);    // IsSmooth
  sw.Write(false);   // AutoScale
  sw.Write(2.0);     // ScaleFactor
  sw.Write(std::u16string(u"d"));
  sw.Write(5.0);  // bytes after the 1.4 payload are not read
  sw.Write(0.5);
  TExperimentalSpectr read;
  read.GetFromStreamAndFreeStream(std::move(ms));
  EXPECT_EQ(read.Title, u"exp 1.4");
  EXPECT_TRUE(read.Visible);
  EXPECT_TRUE(read.IsSmooth);
  EXPECT_FALSE(read.AutoScale);
  EXPECT_DOUBLE_EQ(read.ScaleFactor, 2.0);
  EXPECT_EQ(read.Description, u"d");
  // Shift and OscillShift stay 0, because the trailing 5.0 and 0.5 are not read as them.
  EXPECT_DOUBLE_EQ(read.EnergyShift(), 0);
  EXPECT_DOUBLE_EQ(read.OscillShift, 0);
  EXPECT_EQ(read.ExperimentalPoints->Count(), 2);
}

TEST(WorkExSStore, OlderContainerBecomesOneCISSpectrum) {
  auto exp = Experimental({{2.0, 1}, {3.0, 4}});
  // Builds a 1.4 container: the states list, active state, an ignored block, a flag, the
  // experimental spectra, a stored maximum strength and a second ignored block.
  auto build = [&](bool withStates) {
    auto ms = std::make_unique<TMemoryStream>();
    TIOStream sw(*ms);
    sw.Write(1.4);
    sw.Write(1.4);
    TMemoryStream states;
    TIOStream ss(states);
    ss.Write(0.0);
    ss.Write(0.0);
    ss.Write(int32_t(withStates ? 2 : 0));
    if (withStates) {
      WriteOldCISState(ss, "?Sym", 2.5, 1, 0.01, {{{5, 7}, 0.6}, {{4, 7}, -0.3}});
      WriteOldCISState(ss, "B1", 3.5, 2, 0.2, {{{5, 8}, 0.7}});
    }
    sw.WriteMemoryStream(states);
    sw.Write(int32_t{1});  // active state
    TMemoryStream skipped;
    // The block's content, 42, is never interpreted; the reader passes over the whole block.
    TIOStream(skipped).Write(int32_t{42});
    sw.WriteMemoryStream(skipped);
    sw.Write(true);
    TExperimentalSpectrs exps;
    exps.Add(FullCopy(*exp).release());
    TSavingObj::WriteChild(sw, exps);
    // This double comes back as StoredExpMaxOscillForce.
    sw.Write(123.0);
    sw.WriteMemoryStream(skipped);
    return ms;
  };

  TWorkExS w;
  w.GetFromStreamAndFreeStream(build(true));
  ASSERT_EQ(w.CalculatedSpectrs->Count(), 1);
  // The old states become one CIS spectrum, parented to the container.
  auto* s = dynamic_cast<TCISCalculatedSpectr*>(w.CalculatedSpectrs->Get(0));
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->ParentWorkExS, &w);
  ASSERT_EQ(s->CountPeaks(), 2);
  EXPECT_EQ(s->ActiveExcitedStateIndex(), 1);
  TExcitedState* st0 = s->ExcitedStates()->Get(0);
  EXPECT_DOUBLE_EQ(st0->Energy(), 2.5);
  // The stored symmetry "?Sym" reads back as "?".
  EXPECT_EQ(st0->Symm(), "?");
  EXPECT_EQ(st0->SpinSymm(), "Singlet");
  EXPECT_EQ(st0->Number, 1);
  EXPECT_DOUBLE_EQ(st0->OscillForce, 0.01);
  ASSERT_EQ(st0->ExAmplitudesVectors()->Count(), 1);
  TExAmplitudesVector* v = st0->ExAmplitudesVectors()->GetAlphaAlpha();
  ASSERT_NE(v, nullptr);
  // The flat amplitude list becomes one alpha-alpha vector of single excitations.
  EXPECT_EQ(v->CommonExLevel, 1);
  ASSERT_EQ(v->Count(), 2);
  EXPECT_NE(dynamic_cast<TCISExAmplitude*>(v->Get(0)), nullptr);
  // The pair {4, 7} with -0.3 prints as "4 -> 7  -0.30".
  EXPECT_EQ(v->Get(1)->AsString(nullptr, 0, false, 1), "4 -> 7  -0.30");
  EXPECT_EQ(w.ExperimentalSpectrs->Count(), 1);
  EXPECT_DOUBLE_EQ(w.StoredExpMaxOscillForce(), 123.0);

  // Saved again it is a current container, and reads back the same.
  auto again = w.GetInStream();
  TWorkExS w2;
  w2.GetFromStream(*again);
  // Once read, the container writes the current layout, and that layout reads back to the same
  // bytes.
  EXPECT_EQ(w2.GetInStream()->Bytes(), again->Bytes());

  TWorkExS none;
  none.GetFromStreamAndFreeStream(build(false));
  // Without states no calculated spectrum is made, but the experimental spectrum is still read.
  EXPECT_EQ(none.CalculatedSpectrs->Count(), 0);
  EXPECT_EQ(none.ExperimentalSpectrs->Count(), 1);
}

TEST(WorkExSStore, DamagedCountsAreRefused) {
  // State and point lists that claim 2^31-1 items (or a negative count) but hold one: the reader
  // takes what is there, allocates nothing for the claim, and the enclosing spectrum reads on.
  for (int32_t claimed : {INT32_MAX, INT32_MIN}) {
    TCISExcitedState st;
    st.SetEnergy(2.0);
    TExperimentalPoint pt(2.0, 1.0);
    // Writes a list blob: the version pair v, the claimed count and a single item.
    auto list = [&](const TSavingObj& item, double v) {
      TMemoryStream ms;
      TIOStream sw(ms);
      sw.Write(v);
      sw.Write(v);
      sw.Write(claimed);
      TSavingObj::WriteChild(sw, item);
      return ms;
    };
    auto ms = std::make_unique<TMemoryStream>();
    TIOStream sw(*ms);
    // A 1.7 spectrum with the damaged state list, then shape, line type, RefEnergy -5, shift 0 and
    // title.
    sw.Write(1.7);
    sw.Write(1.5);
    TMemoryStream states = list(st, 1.4);
    sw.WriteMemoryStream(states);
    TSpectrShape shape;
    TSavingObj::WriteChild(sw, shape);
    TLineTyp line;
    TSavingObj::WriteChild(sw, line);
    sw.Write(-5.0);
    sw.Write(0.0);
    sw.Write(std::u16string(u"after the states"));
    TCISCalculatedSpectr s;
    s.GetFromStreamAndFreeStream(std::move(ms));
    // A huge claim reads the one item present, and a negative claim reads none. RefEnergy and
    // Title still arrive, so reading carries on from the right place after the list.
    EXPECT_EQ(s.CountPeaks(), claimed > 0 ? 1 : 0);
    EXPECT_EQ(s.Title, u"after the states");
    EXPECT_DOUBLE_EQ(s.RefEnergy, -5.0);

    TExperimentalPoints points;
    TMemoryStream pms = list(pt, 1.4);
    points.GetFromStream(pms);
    // The experimental point list follows the same rule for its count.
    EXPECT_EQ(points.Count(), claimed > 0 ? 1 : 0);
  }
}
