// The fragment contributions and the eigenvector listing without windows: slices of a small
// hand-built calculation (simple and Mulliken), the HOMO of Gaussian's dvb_sp.out against cclib's
// CSPA and MPA, the eigenvector text, the group check, and pictures of the pie series.
#include <gtest/gtest.h>

#include <QImage>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <numeric>
#include <sstream>

#include "app/analysis/fragments.h"
#include "app/bridge/qtmap.h"
#include "app/chart/chartwidget.h"
#include "app/chart/pieseries.h"
#include "chart_test_util.h"
#include "chem/aocodes.h"
#include "core/random.h"
#include "numerics/qmatrix.h"
#include "orbitals/atomgroups.h"
#include "orbitals/calculation.h"
#include "orbitals/orbital.h"

#ifdef ZT_MO_DIAGRAM_HAVE_IMPORT
#include "import/gaussianloader.h"
#include "import/moUnitRead.h"
#endif

using namespace zt;

namespace {

// Four atoms: C (s, px), H (s), He without functions, O (s, pz); five functions.
std::unique_ptr<TMoUnit> FourAtoms() {
  // Builds a unit with four atoms set 1.5 apart along z and numbered 1 to 4. Each atom with
  // functions takes the next run of orbital positions: C holds 0..1, H holds 2 and O holds 3..4,
  // so a five-entry coefficient array covers the whole unit.
  auto u = TMoUnit::CreateEmpty();
  TAtoms* atoms = u->LstOfAtoms();
  struct Row {
    const char* name;
    int charge;
    std::vector<int> codes;
  };
  const Row rows[] = {{"C", 6, {1, 2}}, {"H", 1, {1}}, {"He", 2, {}}, {"O", 8, {1, 4}}};
  int pos = 0;
  for (const Row& r : rows) {
    auto a = std::make_unique<TAtom>(0.0, 0.0, 1.5 * atoms->Count(), r.name);
    a->Charge = r.charge;
    a->Number = atoms->Count() + 1;
    for (int code : r.codes) a->AOs.Add(1, code);
    // He's code list is empty, so it gets no FirstPosInOccLst or LastPosInOccLst and pos does not
    // advance past it.
    if (!r.codes.empty()) {
      a->FirstPosInOccLst = pos;
      a->LastPosInOccLst = pos + static_cast<int>(r.codes.size()) - 1;
      pos += static_cast<int>(r.codes.size());
    }
    a->SetSelfAsParentToAOs();
    atoms->Add(std::move(a));
  }
  atoms->SetSelfAsParentToAtoms();
  return u;
}

// Appends a named, coloured group made of the atoms at the given zero-based positions in the
// unit's atom list. The slices below come back in the order the groups were added.
void AddGroup(TMoUnit& u, const std::string& name, const std::vector<int>& positions, TColor color) {
  TIntegerList l;
  for (int p : positions) l.Add(p);
  auto g = std::make_unique<TGroupOfAtoms>(u.LstOfAtoms(), l);
  g->Name = name;
  g->Color = color;
  u.AtomsGroups()->Add(std::move(g));
}

// Wraps a coefficient array as an orbital whose OccList is indexed by the positions FourAtoms
// assigns.
std::unique_ptr<TMO> Orbital(const TRealArray& c) {
  auto mo = std::make_unique<TMO>(static_cast<int>(c.size()));
  mo->OccList = c;
  return mo;
}

// Writes 1 on the diagonal of an n-by-n matrix, used below as the identity overlap.
std::unique_ptr<TQMatrix> Identity(int n) {
  auto s = std::make_unique<TQMatrix>(n);
  for (int i = 0; i < n; ++i) (*s)(i, i) = 1.0;
  return s;
}

}  // namespace

// Mode 0 with groups {C, H} and {He, O}: every atom belongs to a group, so no Other slice is
// added. Order, label and colour follow the groups.
TEST(FragmentSlices, GroupsCoveringAllAtomsGiveNoOther) {
  auto u = FourAtoms();
  AddGroup(*u, "CH", {0, 1}, 0x0000FF);
  AddGroup(*u, "HeO", {2, 3}, 0xFF0000);
  const auto mop = Orbital({0.6, 0.0, 0.0, 0.8, 0.0});  // 36 % on C, 64 % on O
  const TCustomOrbital& mo = *mop;
  const auto slices = fragmentSlices(*u, mo, 0);
  ASSERT_EQ(slices.size(), 2u);
  EXPECT_NEAR(slices[0].Value, 36.0, 1e-9);
  EXPECT_EQ(slices[0].Label, "CH (36%)");
  EXPECT_EQ(slices[0].Color, 0x0000FFu);
  EXPECT_NEAR(slices[1].Value, 64.0, 1e-9);
  EXPECT_EQ(slices[1].Label, "HeO (64%)");
}

TEST(FragmentSlices, HalfTheAtomsLeavesOther) {
  auto u = FourAtoms();
  AddGroup(*u, "A", {0, 1}, 0x00FF00);
  // Positions 0..3 each carry 0.25. Group A (C and H) gets 0.25 + 0.25 + 0.25 = 75 %, and O's
  // 0.25, outside any group, becomes the Other slice of 25 %.
  const auto mop = Orbital({0.5, 0.5, 0.5, 0.5, 0.0});
  const TCustomOrbital& mo = *mop;
  const auto slices = fragmentSlices(*u, mo, 0);
  ASSERT_EQ(slices.size(), 2u);
  EXPECT_EQ(slices[1].Label, "Other (25%)");
  EXPECT_EQ(slices[1].Color, kRestGroupColor);
  EXPECT_NEAR(slices[0].Value + slices[1].Value, 100.0, 1e-9);
  // Without any group there is nothing to show.
  auto bare = FourAtoms();
  EXPECT_TRUE(fragmentSlices(*bare, mo, 0).empty());
}

TEST(FragmentSlices, LabelRoundsTheShare) {
  // 0.4567 of the orbital on group A: value 45.67, label 46; halves go away from zero.
  auto u = FourAtoms();
  AddGroup(*u, "A", {0}, 0x00FF00);
  // a sits on position 0 (C s) and b on position 2 (H s). Group A, atom 0 alone, gets a² = 0.4567,
  // and the remaining 0.5433 goes to Other.
  const double a = std::sqrt(0.4567), b = std::sqrt(1 - 0.4567);
  const auto slices = fragmentSlices(*u, *Orbital({a, 0, b, 0, 0}), 0);
  ASSERT_EQ(slices.size(), 2u);
  EXPECT_NEAR(slices[0].Value, 45.67, 1e-9);
  EXPECT_EQ(slices[0].Label, "A (46%)");
  // 12.5 becomes 13 and -3.4 becomes -3. The label shows the rounded whole percentage while Value
  // keeps the exact share.
  EXPECT_EQ(fragmentSliceLabel("B", 12.5), "B (13%)");
  EXPECT_EQ(fragmentSliceLabel("B", -3.4), "B (-3%)");
}

TEST(FragmentSlices, MullikenIsCTimesSCPerGroup) {
  auto u = FourAtoms();
  AddGroup(*u, "C", {0}, 0x0000FF);
  AddGroup(*u, "O", {3}, 0xFF0000);
  // The squares add to 0.25 + 0.09 + 0.16 + 0.36 + 0.04 = 0.90, so here the three Mulliken slices
  // total 90 % rather than 100.
  const TRealArray c = {0.5, -0.3, 0.4, 0.6, 0.2};
  const auto mop = Orbital(c);
  const TCustomOrbital& mo = *mop;
  // Identity overlap: the Mulliken share is c_i^2 (not normalised).
  u->SetOverlapMatrix(Identity(5));
  auto slices = fragmentSlices(*u, mo, 1);
  ASSERT_EQ(slices.size(), 3u);
  EXPECT_NEAR(slices[0].Value, (0.25 + 0.09) * 100, 1e-9);
  EXPECT_NEAR(slices[1].Value, (0.36 + 0.04) * 100, 1e-9);
  EXPECT_NEAR(slices[2].Value, 0.16 * 100, 1e-9);  // H; He has no functions
  // A full symmetric overlap: sum over mu in G of c_mu (S c)_mu, and the same as the per-group
  // analysis of the calculation model.
  auto s = std::make_unique<TQMatrix>(5);
  // Off-diagonal entries fall with distance, for example S(0,1) = 0.05 and S(0,4) = 0.02. The
  // matrix is symmetric because only |i - j| is used.
  for (int i = 0; i < 5; ++i)
    for (int j = 0; j < 5; ++j) (*s)(i, j) = i == j ? 1.0 : 0.1 / (1 + std::abs(i - j));
  // The copy is taken first because the next step moves s into the unit, and the lambda below
  // still reads the values.
  const auto sCopyOwned = s->GetCopy();
  const TQMatrix& sCopy = *sCopyOwned;
  u->SetOverlapMatrix(std::move(s));
  slices = fragmentSlices(*u, mo, 1);
  // Recomputes a group's share as 100 times the sum, over positions first..last, of c_m (S c)_m.
  // The ranges 0..1 and 3..4 are the C and O positions set by FourAtoms.
  auto expected = [&](int first, int last) {
    double sum = 0;
    for (int m = first; m <= last; ++m) {
      double sc = 0;
      for (int j = 0; j < 5; ++j) sc += sCopy.GetItem(m, j) * c[j];
      sum += c[m] * sc;
    }
    return sum * 100;
  };
  EXPECT_NEAR(slices[0].Value, expected(0, 1), 1e-9);
  EXPECT_NEAR(slices[1].Value, expected(3, 4), 1e-9);
  // The calculation's own per-group result, scaled by 100, must equal each group slice.
  for (int g = 0; g < 2; ++g)
    EXPECT_NEAR(slices[g].Value, 100 * u->AtomsGroups()->Get(g)->GetGroupContribution(c, u->OverlapMatrix(), 1), 1e-9);
  // Without an overlap matrix every Mulliken share is 0.
  u->SetOverlapMatrix(nullptr);
  // Every remaining slice, Other included, must be exactly zero without an overlap matrix.
  for (const auto& sl : fragmentSlices(*u, mo, 1)) EXPECT_EQ(sl.Value, 0.0);
}

#ifdef ZT_MO_DIAGRAM_HAVE_IMPORT
// One group per atom of dvb_sp.out: the HOMO's slices against cclib 1.6.1 (CSPA and MPA,
// numbers written by tools/fragment_contributions_ref.py).
TEST(FragmentSlices, DvbHomoMatchesCclib) {
  // Skips rather than fails when the Gaussian fixture is not on disk.
  const std::string file = std::string(ZT_FIXTURES_DIR) + "/gaussian/dvb_sp.out";
  if (!std::filesystem::exists(file)) GTEST_SKIP() << "fixtures absent";
  // The Gaussian loader is registered before ReadFile so that Loaders() can offer it for this
  // file.
  RegisterGaussianLoader();
  auto u = TMoUnit::CreateEmpty();
  ASSERT_TRUE(ReadFile(Loaders(), *u, file, nullptr, 2));
  std::ifstream ref(std::string(ZT_TEST_DATA_DIR) + "/app/dvb_sp_homo_contributions.txt");
  ASSERT_TRUE(ref.good());
  std::string line;
  int homo = 0;
  std::map<int, std::pair<double, double>> cclib;
  // Reference format: blank and '#' lines are skipped, and a line beginning with "homo" gives the
  // HOMO number. Every other line gives a one-based atom number followed by its CSPA and MPA
  // fractions.
  while (std::getline(ref, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream in(line);
    if (line.rfind("homo", 0) == 0) {
      std::string w;
      in >> w >> homo;
      continue;
    }
    int atom = 0;
    double cspa = 0, mpa = 0;
    in >> atom >> cspa >> mpa;
    cclib[atom] = {cspa, mpa};
  }
  TAtoms* atoms = u->LstOfAtoms();
  ASSERT_EQ(atoms->Count(), 20);
  ASSERT_EQ(static_cast<int>(cclib.size()), 20);
  // One group per atom, added in atom order, so slice a belongs to atom a + 1 of the reference.
  for (int a = 0; a < atoms->Count(); ++a) u->AtomsGroups()->Add(std::make_unique<TGroupOfAtoms>(atoms, atoms->Get(a)));
  ASSERT_EQ(u->HOMONumber(), homo);
  const TCustomOrbital& mo = *u->HOMO();
  // The overlap is computed before the loop because mode 1 is the Mulliken share. Mode 0 is
  // compared with CSPA and mode 1 with MPA.
  ASSERT_TRUE(u->CalcOverlapMatrix());
  for (int type : {0, 1}) {
    const auto slices = fragmentSlices(*u, mo, type);
    ASSERT_EQ(slices.size(), 20u) << "no Other: every atom is in a group";
    double sum = 0;
    for (int a = 0; a < 20; ++a) {
      sum += slices[a].Value;
      // Reference fractions are scaled to percent, and each slice may differ from them by up to
      // 0.1 percentage points.
      const double want = 100 * (type == 0 ? cclib[a + 1].first : cclib[a + 1].second);
      EXPECT_NEAR(slices[a].Value, want, 0.1) << "atom " << a + 1 << " type " << type;
    }
    // With every atom grouped, the slices of either mode must add to 100 % within 0.01.
    EXPECT_NEAR(sum, 100.0, 0.01) << "type " << type;
  }
}
#endif

// ---- eigenvector listing ----------------------------------------------------------------------

TEST(EigenvectorText, GoldenListing) {
  auto u = FourAtoms();
  // 0.0000004 prints as 0.000000, and -1.5 is O's pz, the second function of the fourth atom.
  auto mop = Orbital({-0.70710678, 12.3456789, 123.456789, 0.0000004, -1.5});
  TCustomOrbital& mo = *mop;
  mo.SetOrbitalID(3);
  mo.Energy = -13.5480675703409;
  mo.SetSymmetry("B 2");
  // Each atom's first function shares a line with the atom number and element. Further functions
  // of that atom stand alone, indented, and a blank line ends each atom.
  const std::vector<std::string> expected = {
      "Molecular orbital number 3:",
      "",
      "  OriNumber = 3",
      "  Energy =    -13.5480675703409 eV",
      // Symmetry labels are kept in lower case by the orbital; blanks go.
      "  Symmetry =  b2",
      "",
      "  Decomposition:",
      "  1  C  s       -0.707107",
      "        px      12.345680",
      "",
      "  2  H  s       123.456800",
      "",
      // An atom without functions: the start of its line only.
      "  3  He",
      "",
      "  4  O  s        0.000000",
      "        pz      -1.500000",
      "",
  };
  EXPECT_EQ(eigenvectorText(*u, mo), expected);
}

TEST(EigenvectorText, CoefficientForms) {
  // The expected strings fit keeping seven significant digits and then padding to six decimals.
  // 12.3456789 becomes 12.34568, shown as 12.345680, and 9.99999996 carries over to 10.000000.
  const std::pair<double, const char*> cases[] = {
      {12.3456789, "12.345680"},   {123.456789, "123.456800"}, {-0.70710678, "-0.707107"},
      {0.0123455, "0.012346"},     {1.0, "1.000000"},          {-1234567.4, "-1234567.000000"},
      {9.99999996, "10.000000"},   {0.0, "0.000000"},
  };
  for (const auto& [v, s] : cases) EXPECT_EQ(eigenvectorCoefficient(v), s) << v;
  // A wide number is not cut to the column.
  EXPECT_GT(eigenvectorCoefficient(-1234567.4).size(), 9u);
}

TEST(EigenvectorText, HydrogenWithOneFunctionHasOneLine) {
  auto u = TMoUnit::CreateEmpty();
  auto h = std::make_unique<TAtom>(0.0, 0.0, 0.0, "H");
  h->AOs.Add(1, 1);
  h->FirstPosInOccLst = 0;
  h->LastPosInOccLst = 0;
  u->LstOfAtoms()->Add(std::move(h));
  auto mop = Orbital({1.0});
  TCustomOrbital& mo = *mop;
  mo.SetOrbitalID(1);
  const auto lines = eigenvectorText(*u, mo);
  // Seven header lines come before the single atom line and its closing blank: title, blank,
  // OriNumber, Energy, Symmetry, blank and Decomposition. That makes nine lines in all.
  ASSERT_EQ(lines.size(), 9u);
  EXPECT_EQ(lines[7], "  1  H  s        1.000000");
  EXPECT_EQ(lines[8], "");
}

// ---- the group check ---------------------------------------------------------------------------

TEST(GroupCheck, NormalisedTextsAndFindings) {
  auto u = FourAtoms();
  TAtoms* atoms = u->LstOfAtoms();
  // The normalised text is sorted, and a run of three or more numbers becomes a range. So 1, 2, 3
  // gives "1 - 3", while 1, 2 stays a list, and text that does not parse yields an empty string.
  EXPECT_EQ(normalisedAtomNumbers("4, 1 - 2"), "1, 2, 4");
  EXPECT_EQ(normalisedAtomNumbers(" 3,1,2 ,"), "1 - 3");
  EXPECT_EQ(normalisedAtomNumbers("1;2"), "");
  // The bound 1..4 comes from the four atoms. A number too long to convert is a syntax error, not
  // a too-big value.
  const std::pair<const char*, const char*> cases[] = {
      {"5 - 3", "Syntax error"},
      {"0", "Syntax error"},
      {"1;2", "Syntax error"},
      {"1,,2", "Syntax error"},
      {"   ", "Syntax error"},
      {"1, 2, 2", "The value 2 repeated more then one time"},
      {"5", "The value 5 is too big. It must be in 1..4"},
      {"99999999999999", "Syntax error"},
  };
  for (const auto& [text, message] : cases) {
    // After the name come the colour, the index of the group being changed (-1 for none), the
    // other groups (nullptr for none) and the atom list.
    TGroupCheck c = checkGroupText(text, "G", 0, -1, nullptr, atoms);
    EXPECT_EQ(c.Message, message) << text;
    EXPECT_FALSE(c.Group) << text;
  }
  // A trailing comma is accepted. The stored numbers are normalised, and the colour passed in is
  // kept.
  TGroupCheck ok = checkGroupText("4, 1, 2,", "G", 0x123456, -1, nullptr, atoms);
  ASSERT_TRUE(ok.Accepted());
  EXPECT_EQ(ok.Group->AtomsNumbersAsString, "1, 2, 4");
  EXPECT_EQ(ok.Group->Color, 0x123456u);
  // Shared numbers name the other group, one line each, with line breaks.
  AddGroup(*u, "A", {0, 1, 2}, 0);
  // A holds numbers 1 - 3 and 4 is in no group, so only 1 is reported.
  TGroupCheck shared = checkGroupText("1, 4", "B", 0, -1, u->AtomsGroups(), atoms);
  EXPECT_EQ(shared.Message, "This group repeats following numbers:\n   1 in \"A\" group\n");
  // The group being changed is not compared with itself.
  EXPECT_TRUE(checkGroupText("1 - 3", "A", 0, 0, u->AtomsGroups(), atoms).Accepted());
}

TEST(GroupCheck, BadInputNeverHangs) {
  auto u = FourAtoms();
  TAtoms* atoms = u->LstOfAtoms();
  // A million-digit number, 250000 repeats and a range end far above the atom count must each
  // return a finding in reasonable time.
  const std::string digits(1000000, '7');
  EXPECT_EQ(checkGroupText(digits, "G", 0, -1, nullptr, atoms).Message, "Syntax error");
  std::string many;
  for (int i = 0; i < 250000; ++i) many += "1,";
  EXPECT_EQ(checkGroupText(many, "G", 0, -1, nullptr, atoms).Message, "The value 1 repeated more then one time");
  // A range end of 2000000000 gives a syntax error, not the too-big message.
  EXPECT_EQ(checkGroupText("1 - 2000000000", "G", 0, -1, nullptr, atoms).Message, "Syntax error");
  // A multibyte UTF-8 name must come back byte for byte.
  TGroupCheck utf = checkGroupText("1", "\xCE\xB1-\xE6\x9C\xA8", 0, -1, nullptr, atoms);
  ASSERT_TRUE(utf.Accepted());
  EXPECT_EQ(utf.Group->Name, "\xCE\xB1-\xE6\x9C\xA8");
}

TEST(GroupCheck, RandomColoursStayBelow255) {
  // The fixed seed makes the thousand colours repeatable. Each channel must stay at or below 254,
  // and the top byte must be 0.
  SetRandomSeed(4321);
  for (int i = 0; i < 1000; ++i) {
    const TColor c = newGroupColor();
    EXPECT_LE(c & 0xFF, 254u);
    EXPECT_LE((c >> 8) & 0xFF, 254u);
    EXPECT_LE((c >> 16) & 0xFF, 254u);
    EXPECT_EQ(c >> 24, 0u);
  }
}

// ---- the pie series ---------------------------------------------------------------------------

namespace {

// Draws the pie in a 247 by 200 chart at scale k and saves the picture under the test output
// directory. The installed provider returns the caller's pie, which must outlive the chart.
QImage RenderPie(const TPieSeries& pie, const QString& name, int k = 1) {
  TChartWidget chart;
  chart.resize(247, 200);
  chart.Geometry().SetClientSize(247, 200);
  InstallPieSeries(chart, [&pie]() -> const TPieSeries* { return &pie; });
  QImage img = chart.RenderImage(k);
  img.save(zt_test::OutputDir() + "/" + name + ".png");
  return img;
}

// Counts pixels whose RGB matches exactly, with the top byte masked off. Blended edge pixels do
// not match, so only solid areas count.
int CountColour(const QImage& img, TColor c) {
  const QRgb want = ToQColor(c).rgb();
  int n = 0;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x)
      if ((img.pixel(x, y) & 0xFFFFFF) == (want & 0xFFFFFF)) ++n;
  return n;
}

}  // namespace

TEST(PieSeries, AnglesFollowMagnitudes) {
  TPieSeries pie;
  pie.Add(75, 0x0000FF, "A (75%)");
  pie.Add(-25, 0xFF0000, "B (-25%)");
  // Angles use magnitudes: 75 and |-25| give a total of 100, hence 270° and 90°. Each slice starts
  // where the one before it ends.
  const auto a = pie.Angles();
  ASSERT_EQ(a.size(), 2u);
  EXPECT_DOUBLE_EQ(a[0].Start, 0);
  EXPECT_DOUBLE_EQ(a[0].Sweep, 270);
  EXPECT_DOUBLE_EQ(a[1].Start, 270);
  EXPECT_DOUBLE_EQ(a[1].Sweep, 90);
  const auto l = pie.Layout(247, 200);
  EXPECT_DOUBLE_EQ(l.RadiusX, 40 * 0.96);
  EXPECT_DOUBLE_EQ(l.RadiusY, 30 * 0.96);
  EXPECT_GT(l.Depth, 0);
}

TEST(PieSeries, TopFacesInRatioOfValues) {
  TPieSeries pie;
  pie.Add(75, 0x0000FF, "Big (75%)");
  pie.Add(25, 0xFF0000, "Small (25%)");
  for (int k : {1, 3}) {
    const QImage img = RenderPie(pie, QStringLiteral("pie_75_25_x%1").arg(k), k);
    const int big = CountColour(img, 0x0000FF), small = CountColour(img, 0xFF0000);
    ASSERT_GT(small, 0);
    // At both scales the top-face pixels of the two slices must keep the 75 / 25 = 3 ratio within
    // 0.3.
    EXPECT_NEAR(static_cast<double>(big) / small, 3.0, 0.3) << big << " / " << small << " at " << k << "x";
    // The 3D side is drawn in darker shades of the slice colours.
    EXPECT_GT(CountColour(img, TPieSeries::SideColor(0x0000FF)) + CountColour(img, TPieSeries::SideColor(0xFF0000)), 0);
  }
  // There is one mark rectangle per slice.
  EXPECT_EQ(pie.MarkRects().size(), 2u);
}

TEST(PieSeries, NegativeSliceAndZeroTotal) {
  TPieSeries pie;
  pie.Add(110, 0x00AA00, "A (110%)");
  pie.Add(-10, 0xAA00AA, "B (-10%)");
  const QImage img = RenderPie(pie, QStringLiteral("pie_negative"));
  // The negative slice is still drawn, beside the positive one.
  EXPECT_GT(CountColour(img, 0xAA00AA), 0);
  EXPECT_GT(CountColour(img, 0x00AA00), 0);

  TPieSeries zero;
  zero.Add(0, 0x00AA00, "A (0%)");
  zero.Add(0, 0xAA00AA, "B (0%)");
  const QImage blank = RenderPie(zero, QStringLiteral("pie_zero_total"));
  // With a zero total nothing is drawn: every pixel stays white and there are no marks.
  EXPECT_EQ(CountColour(blank, clWhite), blank.width() * blank.height());
  EXPECT_TRUE(zero.MarkRects().empty());

  // Non-finite values count as nothing.
  TPieSeries odd;
  odd.Add(std::nan(""), 0x00AA00, "nan");
  odd.Add(5, 0xAA00AA, "B");
  RenderPie(odd, QStringLiteral("pie_nan"));
  // The NaN slice adds nothing to Total, which leaves the 5 of the second slice.
  EXPECT_DOUBLE_EQ(odd.Total(), 5);
}

TEST(PieSeries, ManySlicesAndSvg) {
  TPieSeries pie;
  const TColor colours[] = {0x0000FF, 0x00FF00, 0xFF0000, 0x00FFFF, 0xFF00FF, 0xFFFF00, 0x808080};
  // Values 5, 15, ... 65 total 245, and each label carries its group number.
  for (int i = 0; i < 7; ++i) pie.Add(5 + 10 * i, colours[i], QStringLiteral("Group %1 (%2%)").arg(i + 1).arg(5 + 10 * i));
  RenderPie(pie, QStringLiteral("pie_seven"));
  TChartWidget chart;
  chart.resize(247, 200);
  chart.Geometry().SetClientSize(247, 200);
  InstallPieSeries(chart, [&pie]() -> const TPieSeries* { return &pie; });
  // A second chart renders the same pie to SVG, which must contain the last slice's label as text.
  const QByteArray svg = chart.RenderSvg();
  EXPECT_TRUE(svg.contains("<svg"));
  EXPECT_TRUE(svg.contains("Group 7"));
  // Marks stay inside the chart.
  for (const QRectF& r : pie.MarkRects()) {
    EXPECT_GE(r.left(), 0);
    EXPECT_GE(r.top(), 0);
    EXPECT_LE(r.right(), 247);
    EXPECT_LE(r.bottom(), 200);
  }
}
