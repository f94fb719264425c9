// The bond table without any window: the significant-digits number form, golden lines of a small
// hand-built calculation (every pair, selected atom pairs and a bond between fragments), the
// failure texts, abandoning, and GAMESS's divinylbenzene against the distances, bond orders and
// overlap populations GAMESS printed.
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "app/analysis/bondtable.h"
#include "core/messages.h"
#include "core/textutil.h"
#include "numerics/qmatrix.h"
#include "orbitals/atomgroups.h"
#include "orbitals/calculation.h"
#include "orbitals/orbital.h"

#ifdef ZT_MO_DIAGRAM_HAVE_IMPORT
#include "import/gamessload.h"
#include "import/moUnitRead.h"
#endif

#include "report_window_test_util.h"

using namespace zt;
using zt_report_test::MakeAtom;
using zt_report_test::TQuiet;

namespace {

// C (s, s, px, py, pz) and H (s) `dist` bohr apart on z, GAMESS order; orbital 1 = C s,
// orbital 2 = 0.6 C s' + 0.8 H s, both doubly occupied.  With `overlap`, <C s'|H s> = 0.5.
std::unique_ptr<TMoUnit> CH(bool overlap, double dist = 2.0, const char* n1 = "C", const char* n2 = "H", int num1 = 1,
                            int num2 = 2) {
  auto u = TMoUnit::CreateEmpty();
  u->SoftWareName = "GAMESS";
  TAtoms* atoms = u->LstOfAtoms();
  struct Row {
    const char* name;
    int number;
    double z;
    std::vector<int> codes;
  };
  const Row rows[] = {{n1, num1, 0.0, {1, 1, 2, 3, 4}}, {n2, num2, dist, {1}}};
  int pos = 0;
  for (const Row& r : rows) atoms->Add(MakeAtom(r.name, r.number, r.z, r.codes, pos));
  atoms->SetSelfAsParentToAtoms();
  auto mos = std::make_unique<TMOs>();
  const TRealArray coefs[] = {{1, 0, 0, 0, 0, 0}, {0, 0.6, 0, 0, 0, 0.8}};
  for (int k = 0; k < 2; ++k) {
    auto mo = std::make_unique<TMO>(6);
    mo->OccList = coefs[k];
    mo->SetOrbitalID(k + 1);
    mo->OccupationNum = 2;
    mos->AddOrb(std::move(mo));
  }
  u->MoList()->SetAlphaOrbitals(std::move(mos));
  u->MoList()->NumberOfAlphaOccOrbitals = 2;
  u->MoList()->NumberOfBetaOccOrbitals = 2;
  u->MoList()->NumberOfBasisFunctions = 6;
  u->SetKindActiveOrb(0);
  u->SetName("ch");
  if (overlap) {
    auto s = std::make_unique<TQMatrix>(6);
    for (int i = 0; i < 6; ++i) (*s)(i, i) = 1.0;
    (*s)(1, 5) = (*s)(5, 1) = 0.5;
    u->SetOverlapMatrix(std::move(s));
  }
  return u;
}

std::unique_ptr<TGroupOfAtoms> Group(TMoUnit& u, const std::string& name, const std::vector<int>& positions) {
  TIntegerList l;
  for (int p : positions) l.Add(p);
  auto g = std::make_unique<TGroupOfAtoms>(u.LstOfAtoms(), l);
  g->Name = name;
  return g;
}

void AddBond(TMoUnit& u, std::unique_ptr<TGroupOfAtoms> a, std::unique_ptr<TGroupOfAtoms> b) {
  if (!u.UniBonds()) u.SetUniBonds(std::make_unique<TUniBonds>(u.LstOfAtoms()));
  u.UniBonds()->Add(std::make_unique<TUniBond>(std::move(a), std::move(b)));
}

}  // namespace

TEST(BondTable, SignificantDigitsForm) {
  struct Case {
    double v;
    int p, d;
    const char* text;
  };
  const Case cases[] = {
      {1.42195, 5, 3, "1.422"},         {12.3454, 5, 3, "12.345"},       {123.456, 5, 3, "123.460"},
      {12345.6, 5, 3, "12346.000"},     {0.4889648, 11, 7, "0.4889648"}, {-0.0098864, 7, 3, "-0.010"},
      {0.0, 7, 3, "0.000"},             {1.3634999, 7, 3, "1.363"},      {2.5, 1, 3, "3.000"},
      {0.00012345678, 3, 7, "0.0001230"}, {1.0, 11, 7, "1.0000000"},
  };
  for (const Case& c : cases) EXPECT_EQ(fixedSignificant(c.v, c.p, c.d), c.text) << c.v;
  // More integer digits than the precision: scientific.
  const std::string big = fixedSignificant(123456.7, 5, 3);
  EXPECT_NE(big.find('E'), std::string::npos) << big;
  EXPECT_EQ(big.rfind("1.2346", 0), 0u) << big;
}

TEST(BondTable, HandBuiltGoldenLines) {
  auto u = CH(true);
  auto all = bondTable(*u, false, {});
  ASSERT_TRUE(all);
  // P = D(C s', H s) S = 0.96 x 0.5; B = (DS)(C s', H s) (DS)(H s, C s') = 1.32 x 1.6.
  const std::vector<std::string> expected = {
      "  bond     Length(A)  OverlapPop  Bond order",
      "",
      "C1-H2      1.058         0.480       2.112",
  };
  EXPECT_EQ(*all, expected);

  // Selected: the pair with 7 decimals, then a bond between fragments without a length.
  EXPECT_EQ(*bondTable(*u, true, {}), std::vector<std::string>(expected.begin(), expected.begin() + 2));
  AddBond(*u, std::make_unique<TGroupOfAtoms>(u->LstOfAtoms(), u->LstOfAtoms()->Get(0)),
          std::make_unique<TGroupOfAtoms>(u->LstOfAtoms(), u->LstOfAtoms()->Get(1)));
  AddBond(*u, Group(*u, "Frag1", {0, 1}), Group(*u, "Frag2", {}));
  AddBond(*u, Group(*u, "Both", {0, 1}), Group(*u, "Hyd", {1}));
  auto sel = bondTable(*u, true, {});
  ASSERT_TRUE(sel);
  ASSERT_EQ(sel->size(), 5u);
  EXPECT_EQ((*sel)[2], "C1-H2      1.058       0.4800000    2.1120000");
  EXPECT_EQ((*sel)[3], "Frag1-Frag2              0.000       0.000");
  // Blocks (C, H) and (H, H) summed: P = 0.48 + D(H,H) S(H,H) = 0.48 + 1.28.
  EXPECT_EQ((*sel)[4].substr(0, 30), "Both-Hyd                 1.760");
  const TQMatrix& b = *u->MayerMatrix();
  double bo = 0;
  for (int i = 0; i < 6; ++i) bo += b(i, 5);
  EXPECT_EQ((*sel)[4].substr(30), PadLeft(fixedSignificant(bo, 7, 3), 12));
}

TEST(BondTable, ElevenCharacterTextTouchesTheLength) {
  const double bohr = 2.345 / kBohrToAngstrom;
  auto u = CH(true, bohr, "Fe", "Fe", 100, 101);
  AddBond(*u, std::make_unique<TGroupOfAtoms>(u->LstOfAtoms(), u->LstOfAtoms()->Get(0)),
          std::make_unique<TGroupOfAtoms>(u->LstOfAtoms(), u->LstOfAtoms()->Get(1)));
  auto sel = bondTable(*u, true, {});
  ASSERT_TRUE(sel);
  ASSERT_EQ(sel->size(), 3u);
  EXPECT_EQ((*sel)[2].substr(0, 16), "Fe100-Fe1012.345");
}

TEST(BondTable, FailuresAndEdges) {
  // No overlap obtainable (no basis, fewer orbitals than functions): the one text, after the
  // calculation's warning.
  {
    TQuiet quiet;
    auto u = CH(false);
    auto t = bondTable(*u, false, {});
    ASSERT_TRUE(t);
    EXPECT_EQ(*t, std::vector<std::string>{kNoOverlapTableText});
    EXPECT_FALSE(quiet.texts.empty());
  }
  // An overlap matrix of the wrong order: no Mulliken matrix, the heading alone.
  {
    TQuiet quiet;
    auto u = CH(false);
    u->SetOverlapMatrix(std::make_unique<TQMatrix>(3));
    auto t = bondTable(*u, false, {});
    ASSERT_TRUE(t);
    EXPECT_EQ(*t, (std::vector<std::string>{kBondTableHeading, ""}));
  }
  // One atom: the heading alone.
  {
    auto u = CH(true);
    u->LstOfAtoms()->DeleteAndFree(1);
    auto t = bondTable(*u, false, {});
    ASSERT_TRUE(t);
    EXPECT_EQ(t->size(), 2u);
  }
  // Abandoned at the first atom.
  {
    auto u = CH(true);
    int asked = 0;
    EXPECT_FALSE(bondTable(*u, false, [&](double) { return ++asked == 1; }).has_value());
  }
}

TEST(BondTable, SameTextUnderAGermanLocale) {
  auto u = CH(true);
  AddBond(*u, Group(*u, "Frag1", {0}), Group(*u, "Frag2", {1}));
  const auto c = *bondTable(*u, false, {});
  const auto cs = *bondTable(*u, true, {});
  const char* was = std::setlocale(LC_ALL, nullptr);
  const std::string saved = was ? was : "C";
  if (!std::setlocale(LC_ALL, "de_DE.UTF-8")) GTEST_SKIP() << "de_DE.UTF-8 not installed";
  const auto de = *bondTable(*u, false, {});
  const auto des = *bondTable(*u, true, {});
  std::setlocale(LC_ALL, saved.c_str());
  EXPECT_EQ(de, c);
  EXPECT_EQ(des, cs);
}

#ifdef ZT_MO_DIAGRAM_HAVE_IMPORT
namespace {

std::vector<std::string> FileLines(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  std::string s;
  while (std::getline(in, s)) lines.push_back(s);
  return lines;
}

// GAMESS's lower triangle of "MULLIKEN ATOMIC OVERLAP POPULATIONS" (the last one printed), by
// 1-based atom pair.
std::map<std::pair<int, int>, double> OverlapPopulations(const std::vector<std::string>& out) {
  size_t at = out.size();
  for (size_t i = 0; i < out.size(); ++i)
    if (out[i].find("MULLIKEN ATOMIC OVERLAP POPULATIONS") != std::string::npos) at = i;
  std::map<std::pair<int, int>, double> m;
  std::vector<int> cols;
  for (size_t i = at + 2; i < out.size(); ++i) {
    const std::string& s = out[i];
    if (Trim(s).empty()) continue;
    if (s.find_first_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ") != std::string::npos) break;
    std::istringstream in(s);
    std::vector<std::string> w;
    std::string x;
    while (in >> x) w.push_back(x);
    if (w.empty()) continue;
    if (w.size() > 1 && w[1].find('.') == std::string::npos) {
      cols.clear();
      for (const auto& c : w) cols.push_back(std::stoi(c));
      continue;
    }
    if (w.size() == 1 && w[0].find('.') == std::string::npos) {
      cols = {std::stoi(w[0])};
      continue;
    }
    const int row = std::stoi(w[0]);
    for (size_t k = 1; k < w.size() && k - 1 < cols.size(); ++k) m[{row, cols[k - 1]}] = std::stod(w[k]);
  }
  return m;
}

}  // namespace

TEST(BondTableGamess, AllBondsOfDvbAgainstGamess) {
  const std::string file = std::string(ZT_FIXTURES_DIR) + "/gamess/dvb_sp.out";
  if (!std::filesystem::exists(file)) GTEST_SKIP() << "fixtures absent";
  RegisterGamessLoaders();
  auto u = TMoUnit::CreateEmpty();
  ASSERT_TRUE(ReadFile(Loaders(), *u, file, nullptr, 1));
  auto table = bondTable(*u, false, {});
  ASSERT_TRUE(table);
  ASSERT_EQ(table->size(), 2u + 190);
  EXPECT_EQ((*table)[0], kBondTableHeading);
  // Pair (i, j) by the text's atom numbers.
  std::map<std::pair<int, int>, std::vector<double>> rows;
  std::map<std::pair<int, int>, std::string> texts;
  for (size_t k = 2; k < table->size(); ++k) {
    const std::string& s = (*table)[k];
    int i = 0, j = 0;
    ASSERT_EQ(std::sscanf(s.c_str(), "%*[A-Za-z]%d-%*[A-Za-z]%d", &i, &j), 2) << s;
    std::istringstream in(s.substr(11));
    double l, p, b;
    in >> l >> p >> b;
    rows[{i, j}] = {l, p, b};
    texts[{i, j}] = s;
  }
  EXPECT_EQ(texts[std::make_pair(1, 3)], "C1-C3      1.422         0.489       1.363");
  EXPECT_EQ(texts[std::make_pair(1, 2)].substr(11 + 5, 14), "        -0.010");

  const auto out = FileLines(file);
  // "BOND ORDER AND VALENCE ANALYSIS": triples "I J DIST ORDER".
  size_t at = 0;
  for (size_t i = 0; i < out.size(); ++i)
    if (out[i].find("ATOM PAIR DIST  ORDER") != std::string::npos) at = i;
  ASSERT_GT(at, 0u);
  int pairs = 0;
  for (size_t i = at + 1; i < out.size() && !Trim(out[i]).empty(); ++i) {
    std::istringstream in(out[i]);
    int a, b;
    double dist, order;
    while (in >> a >> b >> dist >> order) {
      const auto& r = rows.at({a, b});
      EXPECT_NEAR(r[0], dist, 0.001) << a << "-" << b;
      EXPECT_NEAR(r[2], order, 0.002) << a << "-" << b;
      ++pairs;
    }
  }
  EXPECT_EQ(pairs, 23);  // the pairs above GAMESS's threshold 0.05
  // Overlap populations: GAMESS's half of the off-diagonal element.
  const auto pop = OverlapPopulations(out);
  int checked = 0;
  for (const auto& [key, v] : pop) {
    if (key.first == key.second) continue;
    const auto& r = rows.at({std::min(key.first, key.second), std::max(key.first, key.second)});
    EXPECT_NEAR(r[1], v, 6e-4) << key.first << "-" << key.second;
    ++checked;
  }
  EXPECT_EQ(checked, 190);

  // Selected (1, 3): seven decimals at width 16.
  AddBond(*u, std::make_unique<TGroupOfAtoms>(u->LstOfAtoms(), u->LstOfAtoms()->Get(0)),
          std::make_unique<TGroupOfAtoms>(u->LstOfAtoms(), u->LstOfAtoms()->Get(2)));
  auto sel = bondTable(*u, true, {});
  ASSERT_TRUE(sel);
  ASSERT_EQ(sel->size(), 3u);
  const std::string p = (*sel)[2].substr(16, 16);
  EXPECT_EQ(p.size(), 16u);
  EXPECT_EQ(p.find('.'), 16u - 8);
  EXPECT_NEAR(std::stod(p), 0.4889648, 2e-6);
  TMoUnit::ClearAndFree(std::move(u));
}
#endif
