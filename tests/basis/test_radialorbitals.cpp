// Numerical radial orbitals: the default grid, record and input files, OpenMX and two-column
// files, sampling a Gaussian basis, the record arithmetic and bad input.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include "basis/radialorbitals.h"
#include "basis_test_util.h"
#include "chem/aocodes.h"
#include "chem/shells.h"
#include "core/errors.h"
#include "core/linereader.h"

namespace zt {
namespace {

std::string Temp(const std::string& name) { return ::testing::TempDir() + "zt_radial_" + name; }

void WriteFile(const std::string& path, const std::string& text) {
  std::ofstream f(path, std::ios::binary);
  f << text;
}

double P1s(double r) { return 2 * r * std::exp(-r); }

TEST(RadialOrbitals, DefaultGridAndTheHydrogenNorm) {
  const std::vector<double> g = DefaultRadialGrid();
  ASSERT_EQ(g.size(), 512u);
  EXPECT_EQ(g[0], 0.0);
  EXPECT_EQ(g[1], 1.5e-5);
  EXPECT_NEAR(g[2] / g[1], 1.0319814, 1e-7);
  EXPECT_NEAR(g.back(), 140.85, 0.005);
  auto h = THFJ::CreateEmpty(nullptr);
  EXPECT_EQ(h->GetNumberOfPoints(), 512);
  EXPECT_EQ(h->GetPoints().Items(), g);
  EXPECT_EQ(h->GetMaxL(), -1);
  // The analytic 1s on this grid: the trapezoid rule gives 1.000165.
  auto r = std::make_unique<THFJRec>(512);
  for (int j = 0; j < 512; ++j) r->HFJOrb1->SetItems(j, P1s(g[static_cast<size_t>(j)]));
  r->L = 0;
  h->HFJRecs->Add(std::move(r));
  EXPECT_NEAR(h->GetSqr(4), 1.0, 5e-4);
  EXPECT_NEAR(h->GetSqr(4), 1.000165, 1e-6);
  h->Norm();
  EXPECT_NEAR(h->GetSqr(4), 1.0, 1e-14);
  EXPECT_EQ(h->GetMaxL(), 0);
}

TEST(RadialOrbitals, RecordNumberFormat) {
  struct Case {
    double v;
    const char* text;
  } cases[] = {{1.5, "0.1500000000000000E+001"},
               {-0.02, "-.2000000000000000E-001"},
               {0.0, "0.0000000000000000E+000"},
               {1.0, "0.1000000000000000E+001"},
               {123456.789, "0.1234567890000000E+006"},
               {-3.25e-120, "-.3250000000000000E-119"},
               {0.1, "0.1000000000000000E+000"},
               {0.09999999999999999, "0.9999999999999999E-001"}};
  for (const Case& c : cases) EXPECT_EQ(FormatRecordNumber(c.v), c.text) << c.v;
}

TEST(RadialOrbitals, RecordAndInputFilesRoundTrip) {
  auto h = THFJ::LoadFromFile(test::DataPath("hfj_small.dat"), test::DataPath("hfj_small.inp"));
  ASSERT_EQ(h->HFJRecs->Count(), 7);
  EXPECT_EQ(h->GetNumberOfPoints(), 5);
  EXPECT_EQ(h->GetPoints().Items(), (std::vector<double>{0, 0.1, 0.5, 1.0, 2.0}));
  // A Fortran D exponent.
  EXPECT_EQ(h->HFJRecs->Get(4)->HFJOrb1->GetItems(2), 0.3032653);
  EXPECT_EQ(h->HFJRecs->Get(4)->HFJOrb2->GetItems(2), 0.002);
  // 2P (1/2) has no 2P (3/2) line: its partner is the next record, and 3S moves one on.
  const THFJRec &p = *h->HFJRecs->Get(4), &ad = *h->HFJRecs->Get(5), &s = *h->HFJRecs->Get(6);
  EXPECT_EQ(p.Title, "2P (1/2)");
  EXPECT_EQ(p.J2p1, 2);
  EXPECT_EQ(p.n, 2);
  EXPECT_EQ(p.L, 1);
  EXPECT_EQ(p.Occ, 1.0);
  EXPECT_EQ(ad.Title, "2P (1/2)_ad");
  EXPECT_EQ(ad.J2p1, 4);
  EXPECT_EQ(ad.Occ, 0.0);
  EXPECT_EQ(ad.L, 1);
  EXPECT_EQ(s.Title, "3S (1/2)");
  EXPECT_EQ(s.L, 0);
  EXPECT_EQ(s.Occ, 2.0);
  EXPECT_EQ(h->Head.size(), 3u);
  EXPECT_EQ(h->GetMaxL(), 1);

  // The input text: three head lines, an empty fourth, the first orbital line fifth.
  const std::vector<std::string> inp = h->GetHFJinp();
  ASSERT_EQ(inp.size(), 7u);
  EXPECT_EQ(inp[3], "");
  EXPECT_EQ(inp[4], "   1     2P (1/2)   0.0000         1");
  EXPECT_EQ(inp[5], "   2     2P (3/2)   0.0000         1");
  EXPECT_EQ(inp[6], "   3     3S (1/2)   0.0000         1");

  const std::string file = Temp("set.dat");
  h->SaveToFile(file);
  const std::vector<std::string> rec = ReadTextFileLines(file);
  EXPECT_EQ(rec[0], "     RECORD =   1");
  EXPECT_EQ(rec[3], "           3  0.5000000000000000E+001  0.0000000000000000E+000");
  auto back = THFJ::LoadFromFile(file, file + ".hfj.inp");
  ASSERT_EQ(back->HFJRecs->Count(), 7);
  for (int i = 0; i < 7; ++i) {
    EXPECT_EQ(back->HFJRecs->Get(i)->HFJOrb1->Items(), h->HFJRecs->Get(i)->HFJOrb1->Items()) << i;
    EXPECT_EQ(back->HFJRecs->Get(i)->HFJOrb2->Items(), h->HFJRecs->Get(i)->HFJOrb2->Items()) << i;
  }
  // The written input gives the occupations as 0 and the inserted partner its own J.
  EXPECT_EQ(back->HFJRecs->Get(5)->Title, "2P (3/2)");
  for (int i = 4; i < 7; ++i) {
    if (i != 5) {
      EXPECT_EQ(back->HFJRecs->Get(i)->Title, h->HFJRecs->Get(i)->Title) << i;
    }
    EXPECT_EQ(back->HFJRecs->Get(i)->L, h->HFJRecs->Get(i)->L) << i;
    EXPECT_EQ(back->HFJRecs->Get(i)->J2p1, h->HFJRecs->Get(i)->J2p1) << i;
    EXPECT_EQ(back->HFJRecs->Get(i)->n, h->HFJRecs->Get(i)->n) << i;
  }
  EXPECT_EQ(back->Head, h->Head);
}

TEST(RadialOrbitals, DefaultSizedSetsRoundTripToo) {
  // A set of 512 points sampled from a basis, written and read back to sixteen digits.  (Its
  // input file lists one J per shell, which the reader would take for shells missing their
  // second J: the record file alone is read back.)
  auto atoms = test::MakeAtoms({{"O", 0, 0, 0}});
  auto basis = test::LibraryBasis(*atoms, "cc-pvdz.gbs", true, kOrderDefault);
  auto h = THFJ::FromBasis(*basis, *atoms->Get(0), nullptr);
  const std::string file = Temp("sampled.dat");
  h->SaveToFile(file);
  auto back = THFJ::LoadFromFile(file, "");
  // Without a head of its own the input file starts with the column header, so it can be read.
  EXPECT_EQ(ReadTextFileLines(file + ".hfj.inp")[0], " NL   J       QQ          KP");
  ASSERT_EQ(back->HFJRecs->Count(), h->HFJRecs->Count());
  double worst = 0;
  for (int i = 0; i < h->HFJRecs->Count(); ++i)
    for (int k = 0; k < 512; ++k) {
      const double a = h->HFJRecs->Get(i)->HFJOrb1->GetItems(k), b = back->HFJRecs->Get(i)->HFJOrb1->GetItems(k);
      worst = std::max(worst, std::fabs(a - b) / std::max(1e-300, std::fabs(a)));
    }
  EXPECT_LT(worst, 1e-15);  // sixteen digits
}

TEST(RadialOrbitals, SamplingABasis) {
  // Oxygen cc-pVDZ: 3s 2p 1d shells; every record has ∫ P² dr = 1 on the grid.
  auto atoms = test::MakeAtoms({{"O", 0, 0, 0}, {"H", 0, 0, 1.8}});
  for (auto [pure, ordering] : {std::pair{true, kOrderDefault}, std::pair{false, kOrderGaussian}}) {
    auto basis = test::LibraryBasis(*atoms, "cc-pvdz.gbs", pure, ordering);
    ASSERT_EQ(basis->AOsOrdering, ordering);
    auto h = THFJ::FromBasis(*basis, *atoms->Get(0), nullptr);
    ASSERT_EQ(h->HFJRecs->Count(), 4 + 6) << ordering;
    EXPECT_EQ(h->Title, "HFJ");
    const int wantL[6] = {0, 0, 0, 1, 1, 2};
    for (int i = 0; i < 6; ++i) {
      const THFJRec& r = *h->HFJRecs->Get(4 + i);
      EXPECT_EQ(r.L, wantL[i]) << ordering << " " << i;
      EXPECT_NEAR(h->GetSqr(4 + i), 1.0, 5e-4) << ordering << " " << i;
      EXPECT_EQ(r.J2p1, r.L == 0 ? 2 : 2 * r.L);
    }
    // n counts the shells of one code on the atom, plus L.
    EXPECT_EQ(h->HFJRecs->Get(4)->n, 1);
    EXPECT_EQ(h->HFJRecs->Get(6)->n, 3);
    EXPECT_EQ(h->HFJRecs->Get(7)->n, 2);
    EXPECT_EQ(h->HFJRecs->Get(9)->n, 3);
    EXPECT_EQ(h->HFJRecs->Get(4)->Title, "     1S (1/2)");
    EXPECT_EQ(h->HFJRecs->Get(9)->Title, "     3D (3/2)");
  }
}

TEST(RadialOrbitals, OpenMXAndSimpleFiles) {
  THFJ h;
  h.LoadFromOpenMX(test::DataPath("small.pao"), 2, 1, 0, 0, 0, 0, 0);
  EXPECT_EQ(h.Title, "HFJ_OpenMX");
  EXPECT_EQ(h.GetNumberOfPoints(), 5);
  ASSERT_EQ(h.HFJRecs->Count(), 4 + 3);
  EXPECT_EQ(h.GetPoints().GetItems(3), 0.5);
  const THFJRec &s1 = *h.HFJRecs->Get(4), &s2 = *h.HFJRecs->Get(5), &p1 = *h.HFJRecs->Get(6);
  EXPECT_EQ(s1.Title, "1S");
  EXPECT_EQ(s2.Title, "2S");
  EXPECT_EQ(p1.Title, "1P");
  EXPECT_EQ(s1.J2p1, 2);
  EXPECT_EQ(p1.J2p1, 2);
  EXPECT_EQ(p1.L, 1);
  // Values are r times the file's numbers.
  EXPECT_NEAR(s1.HFJOrb1->GetItems(3), 0.5 * 0.606530659713, 1e-12);
  EXPECT_NEAR(s2.HFJOrb1->GetItems(4), 1.0 * 0.135335283237, 1e-12);
  EXPECT_NEAR(p1.HFJOrb1->GetItems(2), 0.1 * 0.1 * std::exp(-0.1), 1e-12);
  // Written as a record file and read back.
  h.SaveToFile(Temp("pao.dat"));
  auto back = THFJ::LoadFromFile(Temp("pao.dat"), "");
  ASSERT_EQ(back->HFJRecs->Count(), 7);
  for (int i = 0; i < 7; ++i)
    for (int k = 0; k < 5; ++k)
      EXPECT_NEAR(back->HFJRecs->Get(i)->HFJOrb1->GetItems(k), h.HFJRecs->Get(i)->HFJOrb1->GetItems(k),
                  1e-15 * std::fabs(h.HFJRecs->Get(i)->HFJOrb1->GetItems(k)));

  // A two-column file of 300 lines (blank lines around it, tabs and blanks between).
  std::string text = "\n\n";
  for (int k = 0; k < 300; ++k) text += std::to_string(0.01 * k) + (k % 2 ? "\t" : "   ") + std::to_string(k) + "\n";
  text += "\n";
  WriteFile(Temp("simple.txt"), text);
  THFJ s;
  s.LoadFromSimple(Temp("simple.txt"));
  EXPECT_EQ(s.Title, "HFJ_Simple");
  EXPECT_EQ(s.GetNumberOfPoints(), 300);
  ASSERT_EQ(s.HFJRecs->Count(), 5);
  EXPECT_EQ(s.HFJRecs->Get(4)->Title, "1S");
  EXPECT_EQ(s.HFJRecs->Get(4)->HFJOrb1->GetItems(299), 299.0);
  EXPECT_NEAR(s.GetPoints().GetItems(299), 2.99, 1e-12);
  s.SaveToFile(Temp("simple.dat"));
  auto again = THFJ::LoadFromFile(Temp("simple.dat"), Temp("simple.dat") + ".hfj.inp");
  EXPECT_EQ(again->GetNumberOfPoints(), 300);
  EXPECT_EQ(again->HFJRecs->Get(4)->HFJOrb1->Items(), s.HFJRecs->Get(4)->HFJOrb1->Items());
  EXPECT_EQ(again->HFJRecs->Get(4)->Title, "1S (1/2)");
  EXPECT_EQ(again->HFJRecs->Get(4)->L, 0);
}

TEST(RadialOrbitals, BadInput) {
  auto expectError = [](const std::string& name, const std::string& text, auto kind) {
    WriteFile(Temp(name), text);
    using E = decltype(kind);
    EXPECT_THROW(THFJ::LoadFromFile(Temp(name), ""), E) << name;
  };
  const std::string header = "     RECORD =   1\n 1 0 0\n 2 0 0\n 3 3 0\n     RECORD =   2\n 1 0 0\n 2 1 0\n 3 2 0\n"
                             "     RECORD =   3\n 1 0 0\n 2 0 0\n 3 0 0\n     RECORD =   4\n 1 0 0\n 2 0 0\n 3 0 0\n";
  // Good as it stands: four header records of three points.
  WriteFile(Temp("ok.dat"), header);
  EXPECT_EQ(THFJ::LoadFromFile(Temp("ok.dat"), "")->GetNumberOfPoints(), 3);
  expectError("empty.dat", "", EFileEnded());
  expectError("ends.dat", header + "     RECORD =   5\n", EFileEnded());
  expectError("missing.dat", "     RECORD =   1\n 1 0 0\n 2 0 0\n 3 3 0\n", EOrbitalFileError(""));
  expectError("short.dat", header + "     RECORD =   5\n 1 0 0\n 2 0 0\n", EOrbitalFileError(""));
  expectError("text.dat", header + "     RECORD =   5\n 1 0 0\n 2 abc 0\n 3 0 0\n", EConvertError(""));
  expectError("fields.dat", header + "     RECORD =   5\n 1 0 0\n 2 0\n 3 0 0\n", EOrbitalFileError(""));
  expectError("order.dat", header + "     RECORD =   5\n 1 0 0\n 3 0 0\n 2 0 0\n", EOrbitalFileError(""));
  expectError("norecord.dat", " 1 0 0\n" + header, EOrbitalFileError(""));
  // The message names the file and the line.
  WriteFile(Temp("where.dat"), header + "     RECORD =   5\n 1 0 0\n 2 0.5x 0\n 3 0 0\n");
  try {
    THFJ::LoadFromFile(Temp("where.dat"), "");
    ADD_FAILURE();
  } catch (const EConvertError& e) {
    EXPECT_NE(std::string(e.what()).find("line 19"), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find("0.5x"), std::string::npos) << e.what();
  }
  // An input file that describes more orbitals than the record file holds.
  WriteFile(Temp("more.inp"), " NL   J       QQ          KP\n --\n   1     1S (1/2)   0.0000         1\n");
  EXPECT_THROW(THFJ::LoadFromFile(Temp("ok.dat"), Temp("more.inp")), EOrbitalFileError);
  WriteFile(Temp("nohead.inp"), "   1     1S (1/2)   0.0000         1\n");
  EXPECT_THROW(THFJ::LoadFromFile(Temp("ok.dat"), Temp("nohead.inp")), EOrbitalFileError);
  // OpenMX files without the DATA line or the L=0 section; simple files with a bad line.
  WriteFile(Temp("nodata.pao"), "PAO.Lmax 0\n<pseudo.atomic.orbitals.L=0\n 0 1 1\n>\n");
  THFJ a;
  EXPECT_THROW(a.LoadFromOpenMX(Temp("nodata.pao"), 1, 0, 0, 0, 0, 0, 0), EOrbitalFileError);
  WriteFile(Temp("nol0.pao"), "********  DATA for multiple pseudo atomic orbitals  *******\n*\nPAO.Lmax 0\n");
  EXPECT_THROW(a.LoadFromOpenMX(Temp("nol0.pao"), 1, 0, 0, 0, 0, 0, 0), EOrbitalFileError);
  EXPECT_EQ(a.HFJRecs->Count(), 0);
  WriteFile(Temp("bad.txt"), "0 1\n0.1 2\n0.2\n0.3 4\n");
  EXPECT_THROW(a.LoadFromSimple(Temp("bad.txt")), EOrbitalFileError);
}

TEST(RadialOrbitals, RecordArithmetic) {
  auto a = std::make_unique<THFJRec>(std::make_unique<TDoubleList>(std::vector<double>{1, 2, 1e-13, 4}));
  auto b = std::make_unique<THFJRec>(std::make_unique<TDoubleList>(std::vector<double>{3, 3, 5, 2}));
  a->Title = "A";
  b->Title = "B";
  a->Occ = 1;
  b->Occ = 3;
  a->L = 1;
  a->J2p1 = 2;
  EXPECT_EQ(a->Factor1, 1.0);
  EXPECT_EQ(THFJRec(3).Title, "temp");
  auto d = THFJRec::CreateDiff(*b, *a);
  EXPECT_EQ(d->HFJOrb1->Items(), (std::vector<double>{2, 1, 5 - 1e-13, -2}));
  EXPECT_EQ(d->Title, "B minus A");
  EXPECT_EQ(d->Occ, 2.0);
  EXPECT_EQ(d->L, 1);
  EXPECT_EQ(d->J2p1, 2);
  auto r = THFJRec::CreateRatio(*b, *a);
  EXPECT_EQ(r->HFJOrb1->GetItems(2), 100000.0);  // 1e-13 is below 1e-12
  EXPECT_EQ(r->HFJOrb1->GetItems(3), 0.5);
  EXPECT_EQ(r->Title, "B / A");
  auto s = THFJRec::CreateSum(*b, *a, 0.5, -2);
  EXPECT_EQ(s->HFJOrb1->GetItems(0), 0.5 * 3 - 2 * 1);
  EXPECT_EQ(s->Title, "0.5 * B plus -2 * A");
  EXPECT_EQ(s->Occ, 0.5 * 3 - 2 * 1);
  EXPECT_EQ(a->J(), 0.5);
  EXPECT_EQ(a->GetValues(2)->Items(), (std::vector<double>{1, 2}));

  THFJRecs recs;
  recs.Add(a->GetCopy());
  auto n1 = std::make_unique<THFJRec>(1);
  n1->Title = "New curve";
  n1->n = 1;
  recs.Add(std::move(n1));
  auto n2 = std::make_unique<THFJRec>(1);
  n2->Title = "New curve";
  n2->n = 2;
  recs.Add(std::move(n2));
  EXPECT_EQ(recs.GetByTitle("New curve")->n, 2);
  EXPECT_EQ(recs.GetByTitle("new curve"), nullptr);
}

TEST(RadialOrbitals, IntegralsAndCuts) {
  auto h = THFJ::CreateEmpty(nullptr);
  const TDoubleList& g = h->GetPoints();
  for (int t = 0; t < 2; ++t) {
    auto r = std::make_unique<THFJRec>(512);
    for (int j = 0; j < 512; ++j) r->HFJOrb1->SetItems(j, t == 0 ? P1s(g[j]) : g[j] * g[j] * std::exp(-g[j]));
    r->L = t;
    h->HFJRecs->Add(std::move(r));
  }
  // ∫ P1s · r² e^(−r) dr = 2·∫ r³ e^(−2r) dr = 2·6/16.
  EXPECT_NEAR(THFJ::GetOverlap(*h->HFJRecs->Get(4), *h->HFJRecs->Get(5), g), 0.75, 1e-3);
  // ∫ P1s² r dr = 4·∫ r³ e^(−2r) = 1.5.
  EXPECT_NEAR(THFJ::GetOverlapDotR(*h->HFJRecs->Get(4)->HFJOrb1, *h->HFJRecs->Get(4)->HFJOrb1, g), 1.5, 1e-3);
  // Up to the last point at or below 1 bohr, r*: 1 − e^(−2r*)(1 + 2r* + 2r*²) of the 1s.
  double rs = 0;
  for (double r : g.Items())
    if (r <= 1.0) rs = r;
  EXPECT_NEAR(h->GetOverlapRc(4, 4, 1.0), 1 - std::exp(-2 * rs) * (1 + 2 * rs + 2 * rs * rs), 1e-4);
  EXPECT_LT(h->GetOverlapRc(4, 4, 1.0), h->GetSqr(4));
  // Cut at 1 bohr: from the last point below 1 on, zeros.
  int below = 0;
  for (double r : g.Items())
    if (r < 1.0) ++below;
  h->CutAllFunctions(1.0);
  EXPECT_NE(h->HFJRecs->Get(4)->HFJOrb1->GetItems(below - 2), 0.0);
  EXPECT_EQ(h->HFJRecs->Get(4)->HFJOrb1->GetItems(below - 1), 0.0);
  EXPECT_EQ(h->HFJRecs->Get(5)->HFJOrb1->GetItems(511), 0.0);
  // Below the first radius everything goes.
  h->CutAllFunctions(-1);
  for (int i = 4; i < 6; ++i)
    for (double v : h->HFJRecs->Get(i)->HFJOrb1->Items()) EXPECT_EQ(v, 0.0);
  // Header records of another set are copied, with its head lines.
  h->Head = {"a", "b"};
  auto e = THFJ::CreateEmpty(h.get());
  EXPECT_EQ(e->HFJRecs->Count(), 4);
  EXPECT_EQ(e->Head, h->Head);
}

}  // namespace
}  // namespace zt
