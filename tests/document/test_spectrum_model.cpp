// The numbers of the spectrum chart: band sums, grid, experimental factors, vertical range,
// legend width and the two text exports.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>

#include "core/energy.h"
#include "document/spectrummodel.h"
#include "spectrum_test_host.h"

using namespace zt;
using zt_test::TSpectrumTestHost;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

double Sum(const TCalculatedSpectr& s, double e) { return SpectrumBandSum(s).Value(e); }

}  // namespace

// One state with f 0.5 at 3.0 eV, half-width 0.33: each shape is 0.5 at the band and half of it
// at a half-width's distance; far off the Lorentzian decays as 1/d^2, the Gaussian vanishes.
TEST(SpectrumBandSumTest, FormulaTable) {
  TSpectrumTestHost host;
  TMoUnit* u = host.AddUnit();
  TCalculatedSpectr* gauss = TSpectrumTestHost::AddSpectrum(u, {{3.0, 0.5}}, TSpectrShape::stGauss);
  TCalculatedSpectr* lorentz = TSpectrumTestHost::AddSpectrum(u, {{3.0, 0.5}}, TSpectrShape::stLorentz);
  for (TCalculatedSpectr* s : {gauss, lorentz}) {
    SCOPED_TRACE(s == gauss ? "Gauss" : "Lorentz");
    EXPECT_NEAR(Sum(*s, 3.0), 0.5, 1e-15);
    EXPECT_NEAR(Sum(*s, 2.67), 0.25, 1e-12);
    EXPECT_NEAR(Sum(*s, 3.33), 0.25, 1e-12);
  }
  EXPECT_NEAR(Sum(*lorentz, 3.0 + 3.3), 0.5 / 101, 1e-15);
  EXPECT_LT(Sum(*gauss, 3.0 + 3.3), 1e-20);
  EXPECT_EQ(Sum(*gauss, 3.0 + 100), 0.0);

  // CurveScale scales the envelope only; the sticks keep their heights.
  gauss->SpectrShape->CurveScale = 2;
  EXPECT_NEAR(Sum(*gauss, 3.0), 1.0, 1e-15);
  EXPECT_NEAR(Sum(*gauss, 2.67), 0.5, 1e-12);
  ASSERT_EQ(SpectrumSticks(*gauss).size(), 1u);
  EXPECT_EQ(SpectrumSticks(*gauss)[0].Strength, 0.5);

  // No envelope for the shape "None" or a half-width below 1e-12; the sticks stay.
  for (auto [shape, w] : {std::pair{2, 0.33}, std::pair{0, 1e-13}, std::pair{1, -1e-13}, std::pair{0, kNaN}}) {
    TCalculatedSpectr* s = TSpectrumTestHost::AddSpectrum(u, {{3.0, 0.5}}, shape, w);
    EXPECT_FALSE(SpectrumBandSum(*s).HasEnvelope()) << shape << " " << w;
    EXPECT_EQ(Sum(*s, 3.0), 0.0);
    EXPECT_EQ(SpectrumSticks(*s).size(), 1u);
  }

  // A negative half-width broadens as its magnitude.
  TCalculatedSpectr* negative = TSpectrumTestHost::AddSpectrum(u, {{3.0, 0.5}}, TSpectrShape::stGauss, -0.33);
  TCalculatedSpectr* negativeL = TSpectrumTestHost::AddSpectrum(u, {{3.0, 0.5}}, TSpectrShape::stLorentz, -0.33);
  gauss->SpectrShape->CurveScale = 1;
  for (double e : {2.5, 2.67, 3.0, 3.4, 4.1}) {
    EXPECT_EQ(Sum(*negative, e), Sum(*gauss, e));
    EXPECT_EQ(Sum(*negativeL, e), Sum(*lorentz, e));
  }
}

// The band sum is the calculation model's CurveValue, bit for bit, also with the Gaussian terms
// beyond the exponent cut-off skipped (bands far from the point, huge and tiny widths, shifts).
TEST(SpectrumBandSumTest, EqualsCurveValueBitForBit) {
  TSpectrumTestHost host;
  TMoUnit* u = host.AddUnit();
  std::mt19937 rng(37);
  std::uniform_real_distribution<double> energy(1.0, 40.0), strength(0.0, 1.5);
  std::vector<std::pair<double, double>> states;
  for (int i = 0; i < 300; ++i) states.emplace_back(energy(rng), strength(rng));
  states.emplace_back(5.0, 0.0);
  states.emplace_back(5.5, -0.2);  // a negative strength adds negative zeros far off
  for (int shape : {0, 1}) {
    for (double w : {0.33, 0.01, 3.0, 1e-9}) {
      TCalculatedSpectr* s = TSpectrumTestHost::AddSpectrum(u, states, shape, w);
      s->SetEnergyShift(-0.7);
      s->SpectrShape->CurveScale = 1.7;
      const SpectrumBandSum sum(*s);
      for (double e = -2; e < 45; e += 0.0437) {
        const double a = sum.Value(e), b = s->CurveValue(e);
        ASSERT_EQ(std::memcmp(&a, &b, sizeof a), 0) << "shape " << shape << " w " << w << " e " << e;
      }
    }
  }
}

TEST(SpectrumGridTest, EvenStepsEndOneStepShort) {
  const std::vector<double> x = SpectrumGrid(9.0, 4.0);
  ASSERT_EQ(x.size(), 800u);
  EXPECT_EQ(x[0], 4.0);
  EXPECT_EQ(x[220], 5.375);
  EXPECT_EQ(x[799], 8.99375);
  const std::vector<double> nm = SpectrumGrid(150, 300);
  EXPECT_EQ(nm[400], 225.0);
  EXPECT_EQ(nm[799], 299.8125);
}

// A band or point whose energy or value is not finite is left out of sums, sticks and maxima.
TEST(SpectrumModelTest, NonFiniteBandsAndPointsAreSkipped) {
  TSpectrumTestHost host;
  TMoUnit* u = host.AddUnit();
  TCalculatedSpectr* s =
      TSpectrumTestHost::AddSpectrum(u, {{3.0, 0.5}, {kNaN, 0.3}, {4.0, kInf}, {kInf, 0.2}, {5.0, kNaN}, {-kInf, 1.0}});
  TCalculatedSpectr* clean = TSpectrumTestHost::AddSpectrum(u, {{3.0, 0.5}});
  EXPECT_EQ(SpectrumSticks(*s).size(), 1u);
  for (double e : {2.0, 3.0, 4.0, 5.0}) EXPECT_EQ(Sum(*s, e), Sum(*clean, e));
  TExperimentalSpectr* exp = TSpectrumTestHost::AddExperiment(u, {{2.0, 1.0}, {kNaN, 5.0}, {3.0, kInf}, {4.0, 2.0}});
  EXPECT_EQ(SpectrumFinitePoints(*exp).size(), 2u);
  EXPECT_EQ(SpectrumFiniteMaxValue(*exp), 2.0);

  SpectrumModel model(host);
  const SpectrumVerticalRange r = model.VerticalRange(1, 10);
  EXPECT_TRUE(std::isfinite(r.LeftMax()));
  EXPECT_EQ(r.StickMax, 0.5);
  EXPECT_EQ(r.VisibleCalculated, 2);
  // the peaks file lists the finite bands only
  host.SetUnit(euEV);
  const std::vector<std::string> peaks = model.PeaksLines();
  ASSERT_EQ(peaks.size(), 5u);  // header, (empty, band) twice
  EXPECT_EQ(peaks[2], "    3.0000000000     0.5000000000 ");
}

TEST(SpectrumModelTest, ExperimentFactor) {
  TSpectrumTestHost host;
  TMoUnit* u = host.AddUnit();
  TCalculatedSpectr* calc = TSpectrumTestHost::AddSpectrum(u, {{3.0, 0.8}, {4.0, 0.3}});
  TExperimentalSpectr* exp = TSpectrumTestHost::AddExperiment(u, {{2.5, 50}, {3.0, 200}, {3.5, 80}});
  const double r = SpectrumModel::ExperimentReference(*u);
  EXPECT_EQ(r, 0.8);
  EXPECT_DOUBLE_EQ(SpectrumModel::ExperimentFactor(*exp, r), 0.004);
  calc->SpectrShape->CurveScale = 2;  // the reference is the scaled curve
  EXPECT_DOUBLE_EQ(SpectrumModel::ExperimentFactor(*exp, SpectrumModel::ExperimentReference(*u)), 0.008);
  // no calculated spectrum shown, a tiny reference or a tiny maximum: 1
  calc->Visible = false;
  EXPECT_EQ(SpectrumModel::ExperimentReference(*u), -1);
  EXPECT_EQ(SpectrumModel::ExperimentFactor(*exp, -1), 1.0);
  EXPECT_EQ(SpectrumModel::ExperimentFactor(*exp, 1e-13), 1.0);
  TExperimentalSpectr* flat = TSpectrumTestHost::AddExperiment(u, {{2.5, 1e-13}, {3.0, 0}});
  EXPECT_EQ(SpectrumModel::ExperimentFactor(*flat, 0.8), 1.0);
  // without AutoScale the stored factor
  exp->AutoScale = false;
  exp->ScaleFactor = 0.25;
  EXPECT_EQ(SpectrumModel::ExperimentFactor(*exp, 0.8), 0.25);
  // drawn only when visible with two points or more
  EXPECT_TRUE(SpectrumModel::IsExperimentDrawn(*exp));
  EXPECT_FALSE(SpectrumModel::IsExperimentDrawn(*TSpectrumTestHost::AddExperiment(u, {{2.5, 1.0}})));
  EXPECT_FALSE(SpectrumModel::IsExperimentDrawn(*TSpectrumTestHost::AddExperiment(u, {})));
}

// The left axis is M + 1 times the tallest of curve, experiment and sticks; an experiment peaking
// at 200 beside a calculated 0.8 is scaled down to 0.8.
TEST(SpectrumModelTest, VerticalRange) {
  TSpectrumTestHost host;
  TMoUnit* u = host.AddUnit();
  TCalculatedSpectr* a = TSpectrumTestHost::AddSpectrum(u, {{3.0, 0.8}});
  SpectrumModel model(host);
  SpectrumVerticalRange r = model.VerticalRange(2, 5);
  EXPECT_EQ(r.VisibleCalculated, 1);
  EXPECT_EQ(r.StickMax, 0.8);
  EXPECT_LE(r.CurveMax, 0.8);
  EXPECT_GT(r.CurveMax, 0.79);
  EXPECT_EQ(r.MaxShift, 0);
  EXPECT_EQ(r.LeftMax(), 0.8);

  TCalculatedSpectr* b = TSpectrumTestHost::AddSpectrum(u, {{3.5, 0.4}});
  b->OscillShift = 1;
  r = model.VerticalRange(2, 5);
  EXPECT_EQ(r.MaxShift, 1);
  EXPECT_EQ(r.LeftMax(), 1.6);
  // the second envelope is lifted by half the plot height: rows 300 (max) and 100 (min)... any
  EXPECT_EQ(SpectrumModel::EnvelopeOffset(1, 40, 340, r.MaxShift), -150);
  EXPECT_EQ(SpectrumModel::EnvelopeOffset(0, 40, 340, r.MaxShift), 0);

  TSpectrumTestHost::AddExperiment(u, {{2.5, 50}, {3.0, 200}});
  r = model.VerticalRange(2, 5);
  EXPECT_DOUBLE_EQ(r.ExpMax, 0.8);
  // the curve maximum never falls below 1e-6
  a->Visible = b->Visible = false;
  TCalculatedSpectr* dark = TSpectrumTestHost::AddSpectrum(u, {{3.0, 0.0}});
  r = model.VerticalRange(2, 5);
  EXPECT_EQ(r.CurveMax, 1e-6);
  EXPECT_EQ(r.StickMax, 0.0);
  dark->Visible = false;
  r = model.VerticalRange(2, 5);
  EXPECT_EQ(r.VisibleCalculated, 0);
  EXPECT_EQ(r.StickMax, -1);
}

TEST(SpectrumModelTest, LegendEntriesAndWidth) {
  TSpectrumTestHost host;
  TMoUnit* u = host.AddUnit();
  TCalculatedSpectr* a = TSpectrumTestHost::AddSpectrum(u, {{3.0, 0.8}});
  a->Title = u"TD-DFT";
  TCalculatedSpectr* hidden = TSpectrumTestHost::AddSpectrum(u, {{3.0, 0.8}});
  hidden->Visible = false;
  TExperimentalSpectr* e = TSpectrumTestHost::AddExperiment(u, {{2.5, 50}, {3.0, 200}});
  e->Title = std::u16string(150, u'x');
  TSpectrumTestHost::AddExperiment(u, {{2.5, 50}})->Title = u"one point";
  SpectrumModel model(host);
  const std::vector<SpectrumLegendEntry> entries = model.LegendEntries();
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_TRUE(entries[0].Calculated);
  EXPECT_EQ(entries[0].Text, u"TD-DFT");
  EXPECT_FALSE(entries[1].Calculated);
  EXPECT_EQ(entries[1].Text.size(), 100u);  // a 150-character title is measured as its first 100

  std::vector<std::u16string> measured;
  const SpectrumTextMeasure measure = [&](const std::u16string& t) {
    measured.push_back(t);
    return 6.0 * t.size();
  };
  EXPECT_EQ(model.LegendWidth(measure), 41 + 600);  // Round(600.5) = 600
  ASSERT_EQ(measured.size(), 2u);
  EXPECT_EQ(measured[1].size(), 100u);
  EXPECT_EQ(model.LegendWidth([](const std::u16string& t) { return 7.25 * t.size(); }), 41 + 726);  // 725.5 -> 726
  host.Opt().SpectrLegend->Visible = false;
  EXPECT_EQ(model.LegendWidth(measure), 10);
  host.Opt().SpectrLegend->Visible = true;
  a->Visible = false;
  e->Visible = false;
  EXPECT_EQ(model.LegendWidth(measure), 41);
}

// The peaks file: the header by unit, then per calculated spectrum an empty line and, when it is
// visible, its bands in the display unit; the shapes file: 800 lines per visible envelope.
TEST(SpectrumExportTest, PeaksAndShapesLines) {
  TSpectrumTestHost host;
  TMoUnit* u = host.AddUnit();
  TCalculatedSpectr* first = TSpectrumTestHost::AddSpectrum(u, {{3.0, 0.25}, {4.5, 0.125}});
  TCalculatedSpectr* second = TSpectrumTestHost::AddSpectrum(u, {{3.5, 0.5}});
  second->Visible = false;
  SpectrumModel model(host);
  host.SetUnit(euEV);
  EXPECT_EQ(model.PeaksLines(), (std::vector<std::string>{"    Energy[eV]       Value", "",
                                                          "    3.0000000000     0.2500000000 ",
                                                          "    4.5000000000     0.1250000000 ", ""}));
  host.SetUnit(euNm);
  std::vector<std::string> nm = model.PeaksLines();
  EXPECT_EQ(nm[0], "    Energy[nm]       Value");
  EXPECT_EQ(nm[2], "  413.2829126667     0.2500000000 ");
  host.SetUnit(euCm);
  EXPECT_EQ(model.PeaksLines()[0], "    Energy[cm-1]       Value");
  EXPECT_EQ(model.PeaksLines()[2], " 24196.6341000000     0.2500000000 ");
  host.SetUnit(euHartree);
  EXPECT_EQ(model.PeaksLines()[0], "    Energy[a.u.]       Value");
  host.SetUnit(7);  // an unknown code shows nm
  EXPECT_EQ(model.PeaksLines()[0], "    Energy[nm]       Value");

  // shapes: the visible envelope only, no offset, no separators
  host.SetUnit(euEV);
  first->OscillShift = 1;
  std::vector<std::string> shapes = model.ShapesLines(4, 9);
  ASSERT_EQ(shapes.size(), 801u);
  EXPECT_EQ(shapes[0], "    Energy[eV]       Value");
  EXPECT_EQ(shapes[1].substr(0, 17), "    4.0000000000 ");
  EXPECT_EQ(shapes[1].size(), 33u);
  second->Visible = true;
  shapes = model.ShapesLines(9, 4);  // either order of the ends
  EXPECT_EQ(shapes.size(), 1601u);
  EXPECT_EQ(shapes[800].substr(0, 16), "    8.9937500000");
  EXPECT_EQ(shapes[801].substr(0, 16), "    4.0000000000");
  // a spectrum without an envelope adds no lines
  second->SpectrShape->ShapeType = TSpectrShape::stNone;
  EXPECT_EQ(model.ShapesLines(4, 9).size(), 801u);
  // without calculations only the header
  host.hasDocument = false;
  EXPECT_EQ(model.PeaksLines().size(), 1u);
  EXPECT_EQ(model.ShapesLines(4, 9).size(), 1u);
}
