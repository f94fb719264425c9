// Population analysis of real outputs against the numbers the programs printed themselves
// (GAMESS "POPULATIONS IN EACH AO" and "BOND ORDER AND VALENCE ANALYSIS", Gaussian "Gross orbital
// populations", "Condensed to atoms" and "Mulliken charges") and against cclib's Mayer bond
// orders (tools/gen_population_refs.py).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "basis/overlap.h"
#include "import/moUnitRead.h"
#include "import_test_util.h"
#include "orbitals/calculation.h"
#include "orbitals/populations.h"

namespace zt {
namespace {

// Joins the fixture root given by ZT_FIXTURES_DIR with a relative path; whether the file exists is
// left to the reader that opens it.
std::string Fixture(const std::string& rel) { return std::string(ZT_FIXTURES_DIR) + "/" + rel; }

// Splits on any run of whitespace, so a blank line yields an empty vector, which the table readers
// below treat as the end of a table.
std::vector<std::string> Tokens(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> t;
  std::string s;
  while (in >> s) t.push_back(s);
  return t;
}

// The lines of the file from the one after the first line containing `marker` (after skipping
// `skipMarkers` earlier occurrences).
std::vector<std::string> LinesAfter(const std::string& path, const std::string& marker, int occurrence = 0) {
  // An unreadable file or a marker that never appears leaves `out` empty. `seen` counts every
  // matching line: occurrence 0 starts collecting after the first match, 2 after the third. The
  // marker line itself is never collected.
  std::ifstream in(path);
  std::string line;
  int seen = 0;
  std::vector<std::string> out;
  bool on = false;
  while (std::getline(in, line)) {
    // Dropping a trailing carriage return lets files with CRLF endings match and tokenise like LF
    // files.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (on) {
      out.push_back(line);
      // The size is checked after the push, so at most 4001 lines are collected, which bounds the
      // work on a marker near the start of a long output.
      if (out.size() > 4000) break;
    } else if (line.find(marker) != std::string::npos && seen++ == occurrence) {
      on = true;
    }
  }
  return out;
}

// std::stod throws on text that does not start with a number, so a shifted column stops the test
// with an exception instead of comparing a wrong value.
double Num(const std::string& s) { return std::stod(s); }

// ---- what GAMESS printed -------------------------------------------------------------------

struct TGamessPrinted {
  std::vector<double> aoMulliken;                 // per basis function
  std::vector<double> atomMulliken, atomCharge;   // per atom
  std::vector<double> atomSpin;                   // alpha - beta per atom (open shell)
  std::map<std::pair<int, int>, double> bondOrders;  // 1-based pairs above the threshold
  // Per atom, from the third and fourth columns of the valence table.
  std::vector<double> totalValence, bondedValence;
};

TGamessPrinted ReadGamessPrinted(const std::string& path, int nbf, int natoms) {
  TGamessPrinted p;
  auto ao = LinesAfter(path, "POPULATIONS IN EACH AO");
  // Index 0 is the line right after the heading, so basis-function rows start at index 1. The
  // fifth token of each row is the population.
  for (int i = 1; i <= nbf; ++i) p.aoMulliken.push_back(Num(Tokens(ao[static_cast<size_t>(i)])[4]));
  // The second atomic table of the last population block has the charges.
  std::ifstream in(path);
  std::string line;
  // Counting the headings picks the last block: with three occurrences, count - 1 = 2 selects the
  // third. With none, -1 never matches, the atom vectors stay empty, and CompareWithGamess's size
  // assertion reports it.
  int count = 0;
  while (std::getline(in, line))
    if (line.find("MULL.POP.    CHARGE") != std::string::npos) ++count;
  auto at = LinesAfter(path, "MULL.POP.    CHARGE", count - 1);
  for (const auto& l : at) {
    const auto t = Tokens(l);
    // Only six-token rows are taken as atom rows; their third and fourth tokens are population and
    // charge. Reading stops at natoms rows or at a blank line.
    if (t.size() == 6) {
      p.atomMulliken.push_back(Num(t[2]));
      p.atomCharge.push_back(Num(t[3]));
    }
    if (static_cast<int>(p.atomMulliken.size()) == natoms || t.empty()) break;
  }
  auto spin = LinesAfter(path, "ATOMIC SPIN POPULATION (ALPHA MINUS BETA)");
  // The first line after the heading is skipped, and the third token of each later line is the
  // spin, up to natoms values.
  for (size_t i = 1; i < spin.size() && static_cast<int>(p.atomSpin.size()) < natoms; ++i)
    p.atomSpin.push_back(Num(Tokens(spin[i])[2]));
  auto bo = LinesAfter(path, "ATOM PAIR DIST  ORDER");
  for (const auto& l : bo) {
    const auto t = Tokens(l);
    if (t.empty()) break;
    // Each line holds groups of four tokens (atom, atom, distance, order), and `k + 3 < size`
    // drops a trailing partial group. For example, 8 tokens give the pairs read at k = 0 and k =
    // 4.
    for (size_t k = 0; k + 3 < t.size(); k += 4) p.bondOrders[{std::stoi(t[k]), std::stoi(t[k + 1])}] = Num(t[k + 3]);
  }
  auto val = LinesAfter(path, "ATOM            VALENCE     VALENCE     VALENCE");
  // Unlike the other tables, rows are read from index 0, so the first line after the heading is
  // already atom 1.
  for (int i = 0; i < natoms; ++i) {
    const auto t = Tokens(val[static_cast<size_t>(i)]);
    p.totalValence.push_back(Num(t[2]));
    p.bondedValence.push_back(Num(t[3]));
  }
  return p;
}

// cclib's numbers of tools/gen_population_refs.py.
std::map<std::string, std::vector<std::vector<double>>> CclibRefs(const std::string& file) {
  // A "[name]" line switches collection on only for the section of `file`; each data line is a key
  // followed by numbers. Repeated keys append rows, so "mbo 1 2 1.38" adds {1, 2, 1.38} to
  // r["mbo"].
  std::ifstream in(std::string(ZT_TEST_DATA_DIR) + "/orbitals/cclib_population_refs.txt");
  std::map<std::string, std::vector<std::vector<double>>> r;
  std::string line;
  bool on = false;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    if (line[0] == '[') {
      on = line == "[" + file + "]";
      continue;
    }
    if (!on) continue;
    auto t = Tokens(line);
    std::vector<double> v;
    for (size_t k = 1; k < t.size(); ++k) v.push_back(Num(t[k]));
    r[t[0]].push_back(v);
  }
  return r;
}

struct TLoaded {
  // `beta` receives whatever ReleaseOwnedTwin hands over; the closed-shell test only checks
  // `unit`.
  std::unique_ptr<TMoUnit> unit, beta;
};

TLoaded Load(const std::string& path, int fileType) {
  TLoaded l;
  l.unit = TMoUnit::CreateEmpty();
  // A failed read records a non-fatal failure and returns an empty `unit`, so each caller must
  // ASSERT on it before dereferencing.
  if (!ReadFile(*l.unit, path, nullptr, fileType)) {
    ADD_FAILURE() << "cannot read " << path;
    l.unit.reset();
    return l;
  }
  // Taking the twin into a unique_ptr keeps both halves alive for the lifetime of the TLoaded.
  l.beta = l.unit->ReleaseOwnedTwin();
  return l;
}

// Runs the gross-population and bond-order/valence calculations, then compares AO populations,
// per-atom populations and charges, valences and bond orders with the printed tables. It keeps the
// largest deviation of each kind for the summary line. A failing ASSERT here returns only from
// this function.
void CompareWithGamess(TMoUnit& u, const TGamessPrinted& p, double aoTol, double atomTol, const char* tag) {
  const int n = u.MoList()->NumberOfBasisFunctions;
  const int natoms = u.LstOfAtoms()->Count();
  ASSERT_TRUE(u.CalcGrossList());
  ASSERT_TRUE(u.CalcBOVAL());
  ASSERT_EQ(static_cast<int>(p.aoMulliken.size()), n);
  double devAO = 0, devBO = 0, devVal = 0;
  for (int i = 0; i < n; ++i) {
    EXPECT_NEAR((*u.GrossList())[i], p.aoMulliken[static_cast<size_t>(i)], aoTol) << "AO " << i + 1;
    devAO = std::max(devAO, std::fabs((*u.GrossList())[i] - p.aoMulliken[static_cast<size_t>(i)]));
  }
  auto report = MakeAtomPopulationReport(u);
  ASSERT_NE(report, nullptr);
  ASSERT_EQ(static_cast<int>(p.atomMulliken.size()), natoms);
  for (int a = 0; a < natoms; ++a) {
    EXPECT_NEAR(report->Gross[static_cast<size_t>(a)], p.atomMulliken[static_cast<size_t>(a)], atomTol) << "atom " << a + 1;
    EXPECT_NEAR(report->Charges[static_cast<size_t>(a)], p.atomCharge[static_cast<size_t>(a)], atomTol) << "atom " << a + 1;
    EXPECT_NEAR(report->FullValence[static_cast<size_t>(a)], p.totalValence[static_cast<size_t>(a)], 0.002) << "atom " << a + 1;
    EXPECT_NEAR(report->BondValence[static_cast<size_t>(a)], p.bondedValence[static_cast<size_t>(a)], 0.002) << "atom " << a + 1;
    devVal = std::max({devVal, std::fabs(report->FullValence[static_cast<size_t>(a)] - p.totalValence[static_cast<size_t>(a)]),
                       std::fabs(report->BondValence[static_cast<size_t>(a)] - p.bondedValence[static_cast<size_t>(a)])});
  }
  ASSERT_FALSE(p.bondOrders.empty());
  // The printed map is keyed by 1-based atoms, hence a + 1 and c + 1. A pair GAMESS left out must
  // come out below 0.052 here.
  for (int a = 0; a < natoms; ++a)
    for (int c = a + 1; c < natoms; ++c) {
      const double ours = report->BondOrders->GetItem(a, c);
      auto it = p.bondOrders.find({a + 1, c + 1});
      if (it != p.bondOrders.end()) {
        EXPECT_NEAR(ours, it->second, 0.002) << "pair " << a + 1 << "-" << c + 1;
        devBO = std::max(devBO, std::fabs(ours - it->second));
      } else {
        EXPECT_LT(ours, 0.052) << "pair " << a + 1 << "-" << c + 1 << " was below GAMESS's threshold";
      }
    }
  std::printf("%s: largest deviation from GAMESS's printed numbers: AO populations %.1e, bond orders %.1e, "
              "valences %.1e\n", tag, devAO, devBO, devVal);
}

TEST(PopulationFixtures, GamessClosedShellDivinylbenzene) {
  if (!zt_test::FixturesPresent()) GTEST_SKIP() << "fixtures absent";
  const std::string path = Fixture("gamess/dvb_sp.out");
  TLoaded l = Load(path, 1);
  ASSERT_TRUE(l.unit);
  TMoUnit& u = *l.unit;
  ASSERT_FALSE(u.IsOpenedShells());
  const TGamessPrinted p = ReadGamessPrinted(path, u.MoList()->NumberOfBasisFunctions, u.LstOfAtoms()->Count());
  CompareWithGamess(u, p, 1e-4, 1e-4, "GAMESS dvb_sp");
  // Mayer bond orders as cclib computes them from the printed overlap.
  auto refs = CclibRefs("dvb_sp.out");
  auto report = MakeAtomPopulationReport(u);
  // operator[] inserts an empty vector for a missing key, so this assertion also catches a missing
  // section. Atom numbers in the rows are 1-based, hence the - 1.
  ASSERT_FALSE(refs["mbo"].empty());
  for (const auto& r : refs["mbo"])
    EXPECT_NEAR(report->BondOrders->GetItem(static_cast<int>(r[0]) - 1, static_cast<int>(r[1]) - 1), r[2], 1e-3);
}

TEST(PopulationFixtures, GamessUnrestrictedDivinylbenzeneCation) {
  if (!zt_test::FixturesPresent()) GTEST_SKIP() << "fixtures absent";
  const std::string path = Fixture("gamess/dvb_un_sp.out");
  TLoaded l = Load(path, 1);
  ASSERT_TRUE(l.unit && l.beta);
  TMoUnit& a = *l.unit;
  TMoUnit& b = *l.beta;
  ASSERT_TRUE(a.IsOpenedShells());
  const TGamessPrinted p = ReadGamessPrinted(path, a.MoList()->NumberOfBasisFunctions, a.LstOfAtoms()->Count());
  // Asked on the beta half: the alpha half holds the results.
  ASSERT_TRUE(b.CalcBOVAL());
  EXPECT_TRUE(a.IsCalculatedBOVAL());
  CompareWithGamess(a, p, 1e-4, 1e-4, "GAMESS dvb_un_sp");
  auto report = MakeAtomPopulationReport(b);
  ASSERT_NE(report, nullptr);
  ASSERT_EQ(report->SpinGross.size(), p.atomSpin.size());
  double spinSum = 0;
  for (size_t i = 0; i < p.atomSpin.size(); ++i) {
    EXPECT_NEAR(report->SpinGross[i], p.atomSpin[i], 1e-4) << "atom " << i + 1;
    spinSum += report->SpinGross[i];
  }
  // The cation has one more alpha electron than beta, which the spin populations must sum to.
  const int na = a.MoList()->NumberOfAlphaOccOrbitals, nb = a.MoList()->NumberOfBetaOccOrbitals;
  EXPECT_EQ(na - nb, 1);
  // The overlap recovered from six-decimal orbitals keeps a unit diagonal, so the sum is exact only
  // to about the printed precision.
  EXPECT_NEAR(spinSum, na - nb, 1e-4);
  auto refs = CclibRefs("dvb_un_sp.out");
  // An exact row count guards against a shortened reference section silently passing.
  ASSERT_EQ(refs["mbo"].size(), 190u);
  for (const auto& r : refs["mbo"])
    EXPECT_NEAR(report->BondOrders->GetItem(static_cast<int>(r[0]) - 1, static_cast<int>(r[1]) - 1), r[2], 1e-3)
        << "pair " << r[0] << "-" << r[1];
  // Each mpa_spin row is a 1-based atom number followed by its spin population.
  for (const auto& r : refs["mpa_spin"]) EXPECT_NEAR(report->SpinGross[static_cast<size_t>(r[0]) - 1], r[1], 1e-4);
}

// ---- Gaussian ----------------------------------------------------------------------------

struct TGaussianPrinted {
  std::vector<double> gross;     // per basis function
  std::vector<std::vector<double>> condensed;  // atoms x atoms
  std::vector<double> charges;
};

TGaussianPrinted ReadGaussianPrinted(const std::string& path, int nbf, int natoms) {
  TGaussianPrinted p;
  auto g = LinesAfter(path, "Gross orbital populations:");
  // Rows start after the line following the heading, and the population is the last token whatever
  // the label columns hold.
  for (int i = 1; i <= nbf; ++i) p.gross.push_back(Num(Tokens(g[static_cast<size_t>(i)]).back()));
  p.condensed.assign(static_cast<size_t>(natoms), std::vector<double>(static_cast<size_t>(natoms), 0.0));
  auto c = LinesAfter(path, "Condensed to atoms (all electrons):");
  std::vector<int> cols;
  for (const auto& l : c) {
    if (l.find("Mulliken charges") != std::string::npos) break;
    const auto t = Tokens(l);
    if (t.empty()) continue;
    bool header = true;
    // A line made only of integers is a column header naming, 1-based, the atoms of the values in
    // the rows after it.
    for (const auto& s : t) header = header && s.find_first_not_of("0123456789") == std::string::npos;
    if (header) {
      cols.clear();
      for (const auto& s : t) cols.push_back(std::stoi(s));
      continue;
    }
    // Data rows are an atom number, a label, then values, so value k belongs to column cols[k -
    // 2]. For example, header "1 2 3" then row "7 H a b c" fills condensed[6][0..2].
    const int row = std::stoi(t[0]);
    for (size_t k = 2; k < t.size() && k - 2 < cols.size(); ++k)
      p.condensed[static_cast<size_t>(row - 1)][static_cast<size_t>(cols[k - 2] - 1)] = Num(t[k]);
  }
  auto q = LinesAfter(path, "Mulliken charges:");
  // The third token of each row after the heading is the charge.
  for (int i = 1; i <= natoms; ++i) p.charges.push_back(Num(Tokens(q[static_cast<size_t>(i)])[2]));
  return p;
}

struct TDeviation {
  // Largest absolute differences, left at 0 for any part that could not be computed.
  double gross = 0, condensed = 0, charge = 0;
};

TDeviation CompareWithGaussian(TMoUnit& u, const TGaussianPrinted& p) {
  TDeviation d;
  const int n = u.MoList()->NumberOfBasisFunctions;
  const int natoms = u.LstOfAtoms()->Count();
  // EXPECT rather than ASSERT, so a failure still returns the deviations gathered so far; missing
  // matrices return all zeros.
  EXPECT_TRUE(u.CalcGrossList());
  EXPECT_TRUE(u.CalcMullikenMatrix());
  if (!u.GrossList() || !u.MullikenMatrix()) return d;
  for (int i = 0; i < n; ++i) d.gross = std::max(d.gross, std::fabs((*u.GrossList())[i] - p.gross[static_cast<size_t>(i)]));
  auto condensed = SumPerAtomPair(*u.LstOfAtoms(), *u.MullikenMatrix());
  for (int a = 0; a < natoms; ++a)
    for (int c = 0; c < natoms; ++c)
      d.condensed = std::max(d.condensed, std::fabs(condensed->GetItem(a, c) - p.condensed[static_cast<size_t>(a)][static_cast<size_t>(c)]));
  auto report = MakeAtomPopulationReport(u);
  if (report)
    for (int a = 0; a < natoms; ++a)
      d.charge = std::max(d.charge, std::fabs(report->Charges[static_cast<size_t>(a)] - p.charges[static_cast<size_t>(a)]));
  return d;
}

TEST(PopulationFixtures, GaussianDivinylbenzeneBothOverlapSources) {
  if (!zt_test::FixturesPresent()) GTEST_SKIP() << "fixtures absent";
  const std::string path = Fixture("gaussian/dvb_sp.out");
  // The same file is loaded twice: one unit keeps the overlap the loader derives, the other has it
  // replaced by integrals computed from the basis.
  TLoaded fromLcao = Load(path, 2);
  TLoaded fromBasis = Load(path, 2);
  ASSERT_TRUE(fromLcao.unit && fromBasis.unit);
  const int n = fromLcao.unit->MoList()->NumberOfBasisFunctions;
  ASSERT_EQ(fromLcao.unit->MoList()->ActiveOrbitals()->Count(), n);  // square: the inverse path is taken
  const TGaussianPrinted p = ReadGaussianPrinted(path, n, fromLcao.unit->LstOfAtoms()->Count());

  // The program's choice: the overlap implied by the (printed, five-decimal) orbitals.
  const TDeviation lcao = CompareWithGaussian(*fromLcao.unit, p);
  // The overlap integrals of the basis.
  fromBasis.unit->SetOverlapMatrix(CalcOverlap(*fromBasis.unit->Basis()));
  const TDeviation basis = CompareWithGaussian(*fromBasis.unit, p);
  // Largest element-wise difference between the two overlap matrices over all n×n entries.
  double sDiff = 0;
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j)
      sDiff = std::max(sDiff, std::fabs(fromLcao.unit->OverlapMatrix()->GetItem(i, j) -
                                        fromBasis.unit->OverlapMatrix()->GetItem(i, j)));
  // These values go to the test's recorded output and do not affect the result.
  RecordProperty("overlap_max_difference", std::to_string(sDiff));
  RecordProperty("lcao_gross_dev", std::to_string(lcao.gross));
  RecordProperty("basis_gross_dev", std::to_string(basis.gross));
  std::printf("Gaussian dvb_sp: |S(lcao) - S(basis)| max %.2e; largest deviation from the printed numbers: "
              "gross %.1e / %.1e, condensed %.1e / %.1e, charges %.1e / %.1e (inverse LCAO / basis)\n",
              sDiff, lcao.gross, basis.gross, lcao.condensed, basis.condensed, lcao.charge, basis.charge);
  // Both overlap sources must reproduce Gaussian's printed numbers to 1e-4.
  EXPECT_LT(basis.gross, 1e-4);
  EXPECT_LT(basis.condensed, 1e-4);
  EXPECT_LT(basis.charge, 1e-4);
  EXPECT_LT(lcao.gross, 1e-4);
  EXPECT_LT(lcao.condensed, 1e-4);
  EXPECT_LT(lcao.charge, 1e-4);
}

}  // namespace
}  // namespace zt
