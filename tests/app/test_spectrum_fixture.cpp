// The real spectrum of dvb_td.out (Gaussian TD-DFT, five states) against envelopes computed
// independently with NumPy (tools/gen_spectrum_refs.py: broadcast sums, FWHM form G = 2w) on the
// 800-point grids of all four units, and the text exports of that spectrum.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/energy.h"
#include "core/format.h"
#include "document/spectrummodel.h"
#include "spectrum_chart_test_util.h"

using namespace zt;
using namespace zt_test;

namespace {

// One reference row: the grid position x and the Gaussian and Lorentzian envelope values at it,
// all in the unit of that file's grid.
struct TRefRow {
  double x, gauss, lorentz;
};

// Reads the reference file named by the tag (ev, nm, cm or au). Blank and '#' lines are skipped,
// and the first column, a row index, is read and discarded. A file that cannot be opened gives an
// empty vector, which the caller's size check turns into a failure rather than a crash.
std::vector<TRefRow> ReadRefs(const std::string& tag) {
  std::ifstream in(std::string(ZT_TEST_DATA_DIR) + "/document/spectrum_dvb_td_" + tag + ".txt");
  std::vector<TRefRow> rows;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    std::string i, x, g, l;
    fields >> i >> x >> g >> l;
    // Value-initialised because from_chars leaves its target untouched on error, so a field it
    // cannot parse stays 0.
    TRefRow r{};
    // from_chars reads a '.' decimal point whatever the locale, so the references parse the same
    // on every machine.
    std::from_chars(x.data(), x.data() + x.size(), r.x);
    std::from_chars(g.data(), g.data() + g.size(), r.gauss);
    std::from_chars(l.data(), l.data() + l.size(), r.lorentz);
    rows.push_back(r);
  }
  return rows;
}

// One unit's grid: the tag of its reference file, the unit set on the host, and the grid's two
// ends in that unit.
struct TGridCase {
  const char* tag;
  int unit;
  double lo, hi;
};
constexpr TGridCase kGrids[] = {
    {"ev", euEV, 4, 9}, {"nm", euNm, 150, 300}, {"cm", euCm, 30000, 70000}, {"au", euHartree, 0.15, 0.35}};

}  // namespace

// For each unit the same spectrum is evaluated twice on the 800-point grid, once per shape. Every
// grid position and both envelopes must match the references.
TEST(SpectrumFixtureTest, EnvelopesEqualNumPyOnEveryGrid) {
  TSpectrumTestHost host;
  TCalculatedSpectr* s = AddDvbSpectrum(host);
  if (!s) GTEST_SKIP() << "fixture or importer missing";
  ASSERT_EQ(s->CountPeaks(), 5);
  SpectrumModel model(host);
  for (const TGridCase& c : kGrids) {
    SCOPED_TRACE(c.tag);
    const std::vector<TRefRow> refs = ReadRefs(c.tag);
    ASSERT_EQ(refs.size(), 800u);
    // The unit goes to the host before the grid is built and evaluated, so Envelope reads the grid
    // values in that unit.
    host.SetUnit(c.unit);
    const std::vector<double> grid = SpectrumGrid(c.lo, c.hi);
    // Envelope follows the spectrum's current ShapeType, so the shape is switched on the same
    // spectrum between the two calls.
    s->SpectrShape->ShapeType = TSpectrShape::stGauss;
    const std::vector<double> gauss = model.Envelope(*s, grid);
    s->SpectrShape->ShapeType = TSpectrShape::stLorentz;
    const std::vector<double> lorentz = model.Envelope(*s, grid);
    ASSERT_EQ(gauss.size(), 800u);
    for (size_t i = 0; i < 800; ++i) {
      // Grid positions are checked to a relative 1e-12 and the envelopes to an absolute 1e-12.
      ASSERT_NEAR(grid[i], refs[i].x, 1e-12 * std::fabs(refs[i].x)) << i;
      ASSERT_NEAR(gauss[i], refs[i].gauss, 1e-12) << i;
      ASSERT_NEAR(lorentz[i], refs[i].lorentz, 1e-12) << i;
    }
  }
}

// The shapes file on the anchor points, and the last grid values one step short of the end.
TEST(SpectrumFixtureTest, ShapesAnchors) {
  TSpectrumTestHost host;
  TCalculatedSpectr* s = AddDvbSpectrum(host);
  if (!s) GTEST_SKIP() << "fixture or importer missing";
  SpectrumModel model(host);
  // An anchor of the shapes export: its 1-based line number and the exact x and value fields
  // expected there for each shape.
  struct Anchor {
    int unit;
    double lo, hi;
    int line;
    const char* x;
    const char* gauss;
    const char* lorentz;
  };
  const Anchor anchors[] = {
      {euEV, 4, 9, 222, "    5.3750000000 ", "   0.8468790267 ", "   0.8556002816 "},
      {euNm, 150, 300, 402, "  225.0000000000 ", "   0.7431486614 ", "   0.7242597483 "},
      {euCm, 30000, 70000, 222, " 41000.0000000000 ", "   0.5091148436 ", "   0.4955610884 "},
      {euHartree, 0.15, 0.35, 222, "    0.2050000000 ", "   0.6376639065 ", "   0.6141374993 "},
  };
  for (const Anchor& a : anchors) {
    SCOPED_TRACE(a.unit);
    host.SetUnit(a.unit);
    s->SpectrShape->ShapeType = TSpectrShape::stGauss;
    std::vector<std::string> lines = model.ShapesLines(a.lo, a.hi);
    ASSERT_EQ(lines.size(), 801u);
    if (a.unit == euEV) {
      EXPECT_EQ(lines[221], "    5.3750000000    0.8468790267 ");
    }
    EXPECT_EQ(lines[a.line - 1], std::string(a.x) + a.gauss);
    s->SpectrShape->ShapeType = TSpectrShape::stLorentz;
    lines = model.ShapesLines(a.lo, a.hi);
    EXPECT_EQ(lines[a.line - 1], std::string(a.x) + a.lorentz);
  }
  host.SetUnit(euEV);
  // The grid stops one step short of hi: 9 - 0.00625 = 8.99375 eV, and 300 - 0.1875 = 299.8125 nm.
  EXPECT_EQ(model.ShapesLines(4, 9).back().substr(0, 16), "    8.9937500000");
  host.SetUnit(euNm);
  EXPECT_EQ(model.ShapesLines(150, 300).back().substr(0, 16), "  299.8125000000");
}

TEST(SpectrumFixtureTest, PeaksFileInNm) {
  TSpectrumTestHost host;
  TCalculatedSpectr* s = AddDvbSpectrum(host);
  if (!s) GTEST_SKIP() << "fixture or importer missing";
  host.SetUnit(euNm);
  const std::vector<std::string> lines = SpectrumModel(host).PeaksLines();
  const double energies[] = {5.3351, 5.3746, 6.2152, 6.7732, 7.4124};
  const double strengths[] = {0.1707, 0.6779, 0.0, 0.1793, 0.0};
  // Seven lines: the header, a blank line, then one row per state in the file's order.
  ASSERT_EQ(lines.size(), 7u);
  EXPECT_EQ(lines[0], "    Energy[nm]       Value");
  EXPECT_EQ(lines[1], "");
  EXPECT_EQ(lines[2], "  232.3946576447     0.1707000000 ");
  // Each row holds the state's wavelength kNmTimesEV / E and its strength. Dark states print a
  // strength of 0.
  for (int k = 0; k < 5; ++k)
    EXPECT_EQ(lines[2 + k], Format(" %15.10f  %15.10f ", {kNmTimesEV / energies[k], strengths[k]})) << k;
}
