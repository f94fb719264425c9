// The population and valence report without any window: the print-options text of every valid
// combination, golden lines on a small hand-built calculation (closed and open shell, simple and
// Mulliken, fragments, valences from matrices set by hand), stopping and bad input; then GAMESS's
// divinylbenzene (closed shell and UHF doublet) against what GAMESS printed and what cclib
// computes (tests/data/app/dvb_population_report_refs.txt, tools/population_report_ref.py).
#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>

#include "app/analysis/populationreport.h"
#include "core/messages.h"
#include "core/format.h"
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
using zt_report_test::TQuiet;

namespace {

// C (s, s, px, py, pz) at the origin and H (s) 2 bohr away on z; GAMESS order.  Orbital 1 is
// C's first s, orbital 2 is 0.6 C s' + 0.8 H s, orbital 3 is C's px.
std::unique_ptr<TMoUnit> Tiny(int alphaOcc = 2, int betaOcc = 2) {
  // Builds the shared carbon–hydrogen fixture, named "tiny" in every report head; alphaOcc and
  // betaOcc are the occupied orbital counts, and 2 alpha with 1 beta makes the unit ROHF, as the
  // open-shell test asserts.
  return zt_report_test::TinyCH("tiny", alphaOcc, betaOcc, true);
}

// Positions are zero-based indexes into the unit's atom list: {0} is C and {1} is H here, and 0 to
// 19 covers divinylbenzene. The unit's group list takes ownership, and the name is printed padded
// to ten characters before the colon.
void AddGroup(TMoUnit& u, const std::string& name, const std::vector<int>& positions) {
  TIntegerList l;
  for (int p : positions) l.Add(p);
  auto g = std::make_unique<TGroupOfAtoms>(u.LstOfAtoms(), l);
  g->Name = name;
  u.AtomsGroups()->Add(std::move(g));
}

// shellsOrL picks one of three: 0 sets neither box, 1 sets Shells, 2 sets AngularMomentum. Total,
// Alpha, Beta, Spin and ContributionType keep the defaults of TPopulationOptions.
TPopulationOptions Opts(bool aos, int shellsOrL, bool atoms, bool frags, bool valences = false) {
  TPopulationOptions o;
  o.Valences = valences;
  o.AOs = aos;
  o.Shells = shellsOrL == 1;
  o.AngularMomentum = shellsOrL == 2;
  o.Atoms = atoms;
  o.Fragments = frags;
  return o;
}

// Runs both stages with no stop callback. If the lists come back empty, the expectation records a
// failure and an empty vector is returned, so the callers' size assertions also fail.
std::vector<std::string> Report(TMoUnit& u, const TPopulationOptions& o) {
  auto lists = calcPopulationLists(u, o, {});
  EXPECT_TRUE(lists.has_value());
  if (!lists) return {};
  return populationReport(u, *lists, o, {}).Lines;
}

// The numbers at the end of a report line.
std::vector<double> Numbers(const std::string& line, size_t from) {
  // Parsing begins at column `from` and stops at the first word that is not a number. A `from`
  // past the end gives an empty vector. For example, "  C   1   2.720" from column 7 gives
  // {2.720}.
  std::vector<double> v;
  std::istringstream in(line.substr(std::min(from, line.size())));
  double x;
  while (in >> x) v.push_back(x);
  return v;
}

}  // namespace

// The 3 × 2 × 2 × 2 = 24 cases cover every combination. Parts join with " and ", except that AOs
// followed by Shells or "Spherical harmonics" and then Atoms uses a comma after AOs.
TEST(PopulationReport, PrintOptionsTextOfEveryCombination) {
  struct Case {
    bool aos;
    int shellsOrL;
    bool atoms, frags;
    const char* text;
  };
  const Case cases[] = {
      {false, 0, false, false, ""},
      {false, 0, false, true, "Fragments"},
      {false, 0, true, false, "Atoms"},
      {false, 0, true, true, "Atoms and Fragments"},
      {false, 1, false, false, "Shells"},
      {false, 1, false, true, "Shells and Fragments"},
      {false, 1, true, false, "Shells and Atoms"},
      {false, 1, true, true, "Shells and Atoms and Fragments"},
      {false, 2, false, false, "\"Spherical harmonics\""},
      {false, 2, false, true, "\"Spherical harmonics\" and Fragments"},
      {false, 2, true, false, "\"Spherical harmonics\" and Atoms"},
      {false, 2, true, true, "\"Spherical harmonics\" and Atoms and Fragments"},
      {true, 0, false, false, "AOs"},
      {true, 0, false, true, "AOs and Fragments"},
      {true, 0, true, false, "AOs and Atoms"},
      {true, 0, true, true, "AOs and Atoms and Fragments"},
      {true, 1, false, false, "AOs and Shells"},
      {true, 1, false, true, "AOs and Shells and Fragments"},
      {true, 1, true, false, "AOs, Shells and Atoms"},
      {true, 1, true, true, "AOs, Shells and Atoms and Fragments"},
      {true, 2, false, false, "AOs and \"Spherical harmonics\""},
      {true, 2, false, true, "AOs and \"Spherical harmonics\" and Fragments"},
      {true, 2, true, false, "AOs, \"Spherical harmonics\" and Atoms"},
      {true, 2, true, true, "AOs, \"Spherical harmonics\" and Atoms and Fragments"},
  };
  // Each combination is checked twice: with Valences off the text starts "popul. of " and with it
  // on "valence. of ". For the all-off case only the prefix and its space remain.
  for (const Case& c : cases) {
    EXPECT_EQ(populationPrintOptionsText(Opts(c.aos, c.shellsOrL, c.atoms, c.frags)), std::string("popul. of ") + c.text);
    EXPECT_EQ(populationPrintOptionsText(Opts(c.aos, c.shellsOrL, c.atoms, c.frags, true)),
              std::string("valence. of ") + c.text);
  }
  // The window's defaults.
  EXPECT_EQ(populationPrintOptionsText(TPopulationOptions{}), "popul. of Shells and Atoms and Fragments");
}

TEST(PopulationReport, ClosedShellSimpleGoldenLines) {
  // Occupation 2/2: orbitals 1 and 2 are each doubly occupied, giving 4 electrons in all.
  auto u = Tiny();
  // Hyd holds only H, so "Other" below gets C's 2.720.
  AddGroup(*u, "Hyd", {1});
  TPopulationOptions o = Opts(true, 1, true, true);
  // Worked numbers: orbital 1 puts 2 × 1² = 2.000 on C s. Orbital 2 gives 2 × 0.6² = 0.720 on C s'
  // and 2 × 0.8² = 1.280 on H s. The unoccupied px, py and pz stay 0, so C is 2.720 and H 1.280.
  const std::vector<std::string> expected = {
      "  Populations for   : tiny",
      "  Population type : \"Simple\"",
      "  Print options     : popul. of AOs, Shells and Atoms and Fragments",
      "  Number of occ Alpha orbitals = 2",
      "  Number of occ Beta orbitals  = 2",
      "",
      " Print total population : Yes",
      " !!! calculated populations will be printed in the following order: !!!",
      "  --- Total(a+b) ---",
      "",
      "    1  C   1     (  1)       s   2.000",
      "    condensed to shell    1   S   2.000",
      "    2  C   1     (  2)       s   0.720",
      "    condensed to shell    2   S   0.720",
      "    3  C   1     (  1)      px   0.000",
      "    4  C   1     (  1)      py   0.000",
      "    5  C   1     (  1)      pz   0.000",
      "    condensed to shell    3   P   0.000",
      "    condensed to atom               2.720",
      "",
      "    6  H   2     (  1)       s   1.280",
      "    condensed to shell    4   S   1.280",
      "    condensed to atom               1.280",
      "",
      "",
      "------- Fragments Populations -------",
      "Hyd       :     1.280",
      "Other     :     2.720",
  };
  EXPECT_EQ(Report(*u, o), expected);

  // Shells without AOs: the shell's own line; angular momentum instead: numbering per atom.
  o = Opts(false, 1, false, false);
  // Ten head lines, then three C shell lines, an empty line, H's shell line and a closing empty
  // line: 16 in all.
  auto lines = Report(*u, o);
  ASSERT_EQ(lines.size(), 10u + 4 + 2);
  EXPECT_EQ(lines[10], "    1  C   1     (  1)       S   2.000");
  EXPECT_EQ(lines[11], "    2  C   1     (  2)       S   0.720");
  EXPECT_EQ(lines[12], "    3  C   1     (  1)       P   0.000");
  EXPECT_EQ(lines[13], "");
  EXPECT_EQ(lines[14], "    4  H   2     (  1)       S   1.280");
  // With angular momentum, C's two s shells merge into one S line (2.000 + 0.720 = 2.720), and the
  // counter restarts at 1 for H.
  o = Opts(false, 2, false, false);
  lines = Report(*u, o);
  ASSERT_EQ(lines.size(), 10u + 3 + 2);
  EXPECT_EQ(lines[10], "    1  C   1                 S   2.720");
  EXPECT_EQ(lines[11], "    2  C   1                 P   0.000");
  EXPECT_EQ(lines[13], "    1  H   2                 S   1.280");
  // C's five AO lines occupy indexes 10 to 14, so the first condensed line, summing both s
  // functions, is at 15.
  o = Opts(true, 2, false, false);
  lines = Report(*u, o);
  EXPECT_EQ(lines[15], "    condensed to \"spherical harmonics\"   S   2.720");
  // Both boxes given: the angular-momentum lines win.
  o = Opts(false, 2, false, false);
  // Shells is set on top of AngularMomentum to show which layout takes precedence.
  o.Shells = true;
  EXPECT_EQ(Report(*u, o)[10], "    1  C   1                 S   2.720");

  // Atoms only: one line per atom, no empty lines between them.
  o = Opts(false, 0, true, false);
  // Head plus one line per atom: 10 + 2 = 12.
  lines = Report(*u, o);
  ASSERT_EQ(lines.size(), 12u);
  EXPECT_EQ(lines[10], "  C   1   2.720");
  EXPECT_EQ(lines[11], "  H   2   1.280");

  // "Total (sum)" unticked: the lines carry no numbers.
  o.Total = false;
  lines = Report(*u, o);
  EXPECT_EQ(lines[6], " Print total population : No");
  EXPECT_EQ(lines[8], "  ---  ---");
  EXPECT_EQ(lines[10], "  C   1");
}

TEST(PopulationReport, RestrictedOpenShellSimpleAndSpin) {
  // Two alpha and one beta electron: alpha = orbitals 1 and 2, beta = orbital 1, weight 1.
  auto u = Tiny(2, 1);
  ASSERT_TRUE(u->IsROHF());
  TPopulationOptions o = Opts(false, 0, true, true);
  const auto lines = Report(*u, o);
  const std::vector<std::string> head = {
      "  Populations for   : tiny",
      "  Population type : \"Simple\"",
      "  Print options     : popul. of Atoms and Fragments",
      "  Number of occ Alpha orbitals = 2",
      "  Number of occ Beta orbitals  = 1",
      "",
      " Print total population : Yes",
      " Print alpha population : Yes",
      " Print beta population  : Yes",
      " Print spin population  : Yes",
      " !!! calculated populations will be printed in the following order: !!!",
      "  --- Total(a+b), Alpha, Beta, Spin(a-b) ---",
      "",
  };
  // The open-shell head is 13 lines, three more than the closed one, for the alpha, beta and spin
  // print flags.
  ASSERT_GE(lines.size(), head.size() + 5);
  EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + static_cast<long>(head.size())), head);
  EXPECT_EQ(lines[13], "  C   1   2.360   1.360   1.000   0.360");
  EXPECT_EQ(lines[14], "  H   2   0.640   0.640   0.000   0.640");
  EXPECT_EQ(lines[15], "");
  EXPECT_EQ(lines[16], "------- Fragments Populations -------");
  // No group was added, so "Other" carries the whole molecule: 3 electrons, 2 alpha, 1 beta, spin
  // 1.
  EXPECT_EQ(lines[17], "Other     :     3.000   2.000   1.000   1.000");
  // Only the ticked columns.
  o.Total = false;
  o.Beta = false;
  EXPECT_EQ(Report(*u, o)[13], "  C   1   1.360   0.360");
}

TEST(PopulationReport, MullikenAndValencesFromTheCalculationsMatrices) {
  auto u = Tiny();
  // An overlap matrix with <C s'|H s> = 0.5, set by hand (no basis).
  auto s = std::make_unique<TQMatrix>(6);
  for (int i = 0; i < 6; ++i) (*s)(i, i) = 1.0;
  (*s)(1, 5) = (*s)(5, 1) = 0.5;
  u->SetOverlapMatrix(std::move(s));
  // Asked with valences off and the second flag on, the hand-set overlap is enough for Mulliken,
  // signalled by ContributionType 1.
  const TPopulationMode mode = preparePopulationData(*u, false, true, {});
  EXPECT_EQ(mode.ContributionType, 1);
  TPopulationOptions o = Opts(false, 0, true, false);
  // The report takes the population type from the options, so the mode's value is copied in.
  o.ContributionType = 1;
  auto lines = Report(*u, o);
  ASSERT_EQ(lines.size(), 12u);
  EXPECT_EQ(lines[1], "  Population type : \"Mulliken\"");
  // q_i = sum_j D_ij S_ji: C = 2 + 0.72 + 0.48, H = 1.28 + 0.48.
  EXPECT_EQ(lines[10], "  C   1   3.200");
  EXPECT_EQ(lines[11], "  H   2   1.760");

  std::vector<std::string> statuses;
  // Asked for valences with Mulliken off, the preparation reports a single status text while it
  // builds the bond order matrix.
  const TPopulationMode v = preparePopulationData(*u, true, false, [&](const std::string& t) { statuses.push_back(t); });
  ASSERT_TRUE(v.Valences);
  EXPECT_EQ(statuses, std::vector<std::string>{"Working... Calculating bond order matrix..."});
  o = Opts(true, 0, true, true, true);
  // A one-atom group holding C feeds the fragment valence check below.
  AddGroup(*u, "Carbon", {0});
  lines = Report(*u, o);
  EXPECT_EQ(lines[0], "  Valences for   : tiny");
  EXPECT_EQ(lines[1], "  Print options     : valence. of AOs and Atoms and Fragments");
  EXPECT_EQ(lines[5], "                                  TOTAL      BONDED    FREE   ");
  EXPECT_EQ(lines[6], "                                  VALENCE    VALENCE   VALENCE");
  // These lists are filled by the preparation call above; the report's numbers are compared
  // against them.
  const TOneDList& full = *u->FullValList();
  const TOneDList& bond = *u->BondValList();
  // Per function: total, bonded and free = total - bonded.
  for (int k = 0; k < 6; ++k) {
    const std::string& line = lines[static_cast<size_t>(8 + k + (k == 5 ? 2 : 0))];
    const auto n = Numbers(line, 30);
    ASSERT_EQ(n.size(), 3u) << line;
    EXPECT_NEAR(n[0], full[k], 5e-4);
    EXPECT_NEAR(n[1], bond[k], 5e-4);
    EXPECT_NEAR(n[2], full[k] - bond[k], 5e-4);
  }
  // The fragment line of a one-atom group: GetFullValence and GetValence of the group.
  auto it = std::find(lines.begin(), lines.end(), "------- Fragments Valences -------");
  ASSERT_NE(it, lines.end());
  const TGroupOfAtoms& carbon = *u->AtomsGroups()->Get(0);
  // The expected fragment line is rebuilt from the same group methods and matrices, in the
  // report's layout: ten-character name, then 8.3f, 10.3f and 10.3f.
  const double fv = carbon.GetFullValence(u->FullValList(), u->InterAtomicDSDS());
  const double bv = carbon.GetValence(u->MayerMatrix());
  EXPECT_EQ(*(it + 1), Format("Carbon    :  %8.3f%10.3f%10.3f", {fv, bv, fv - bv}));
}

TEST(PopulationReport, StopsAndBadInput) {
  auto u = Tiny();
  TPopulationOptions o = Opts(false, 0, true, true);
  // A stop at the second orbital gives no lists.
  int asked = 0;
  // The callback is called with a progress value, and returning true stops the run. Stopping on
  // the second call gives no lists, and the count shows no further call followed the stop.
  EXPECT_FALSE(calcPopulationLists(*u, o, [&](double) { return ++asked == 2; }).has_value());
  EXPECT_EQ(asked, 2);
  // A stop in the fragment section skips the remaining groups but writes the rest group.
  AddGroup(*u, "A", {0});
  AddGroup(*u, "B", {1});
  auto lists = calcPopulationLists(*u, o, {});
  ASSERT_TRUE(lists);
  int groups = 0;
  // The stop comes on the second group, so B's line is never written. "Other" still shows 0.000,
  // because H belongs to B and so no atom lies outside the groups.
  TPopulationReport r = populationReport(*u, *lists, o, [&](double) { return ++groups == 2; });
  EXPECT_TRUE(r.Abandoned);
  ASSERT_GE(r.Lines.size(), 2u);
  EXPECT_EQ(r.Lines[r.Lines.size() - 2], "A         :     2.720");
  EXPECT_EQ(r.Lines.back(), "Other     :     0.000");

  // No orbitals at all: refused with the reason, not a report of zeros.
  auto empty = TMoUnit::CreateEmpty();
  // A unit with no orbitals must raise an exception rather than return lists.
  EXPECT_THROW((void)calcPopulationLists(*empty, o, {}), std::exception);
  // An orbital with all coefficients zero adds nothing.
  auto z = Tiny(3, 3);
  z->MoList()->Get(2)->OccList.assign(6, 0.0);
  auto lz = calcPopulationLists(*z, Opts(false, 0, true, false), {});
  ASSERT_TRUE(lz);
  double sum = 0;
  for (double x : lz->Both) sum += x;
  EXPECT_NEAR(sum, 4.0, 1e-12);
  // Valences without any matrix: the calculation says why, the mode falls back.
  TQuiet quiet;
  auto bare = Tiny();
  // Without an overlap or bond matrices, both requests fail. The mode drops valences and falls
  // back to type 0, the simple populations, and at least one message explains why.
  const TPopulationMode m = preparePopulationData(*bare, true, true, {});
  EXPECT_FALSE(m.Valences);
  EXPECT_EQ(m.ContributionType, 0);
  EXPECT_FALSE(quiet.texts.empty());
}

TEST(PopulationReport, SavedBytesAndFileName) {
  // ".txt" is appended unless the name already ends in it, matched without regard to case. A dot
  // in a directory name doesn't count as an extension, and ".dat" still gets ".txt" added.
  EXPECT_EQ(analysisReportFileName("/tmp/pop"), "/tmp/pop.txt");
  EXPECT_EQ(analysisReportFileName("/tmp/pop.TXT"), "/tmp/pop.TXT");
  EXPECT_EQ(analysisReportFileName("/tmp/a.b/pop"), "/tmp/a.b/pop.txt");
  EXPECT_EQ(analysisReportFileName("/tmp/pop.dat"), "/tmp/pop.dat.txt");
  // The bytes are two header lines and an empty line, then the text. Every "\n" becomes CRLF and
  // the last line is terminated too. Non-ASCII UTF-8 characters pass through as their bytes.
  EXPECT_EQ(analysisReportFileBytes(kPopulationFileLine, "a\nÄtzkalk"),
            "  This file was automatically generated by Zentoralis program\r\n"
            "  and contains population/valence analysis\r\n\r\na\r\n\xC3\x84tzkalk\r\n");
}

TEST(PopulationReport, SameTextUnderAGermanLocale) {
  auto u = Tiny(2, 1);
  AddGroup(*u, "Hyd", {1});
  const TPopulationOptions o = Opts(true, 1, true, true);
  const std::string c = populationReportText(Report(*u, o));
  // setlocale may reuse the buffer it returns, so the name is copied into a string before the next
  // call.
  const char* was = std::setlocale(LC_ALL, nullptr);
  const std::string saved = was ? was : "C";
  // Under this locale the C library's decimal separator is a comma; the report must not pick it
  // up.
  if (!std::setlocale(LC_ALL, "de_DE.UTF-8")) GTEST_SKIP() << "de_DE.UTF-8 not installed";
  const std::string de = populationReportText(Report(*u, o));
  // The saved locale is restored before the comparisons, so a failure doesn't leave later tests in
  // the German locale.
  std::setlocale(LC_ALL, saved.c_str());
  EXPECT_EQ(de, c);
  // This guards against two empty texts comparing equal; 0.640 is H's alpha and spin population in
  // this ROHF unit.
  EXPECT_NE(c.find("0.640"), std::string::npos);
}

#ifdef ZT_MO_DIAGRAM_HAVE_IMPORT
namespace {

// The loaded unit and its beta twin are both passed to ClearAndFree when the holder goes out of
// scope.
struct TLoaded {
  std::unique_ptr<TMoUnit> unit, beta;
  ~TLoaded() { TMoUnit::ClearAndFree(std::move(unit), std::move(beta)); }
};

// A missing fixture returns false, so callers can skip. The read fills a fresh empty unit, and
// ReleaseOwnedTwin moves the beta twin out into the holder.
bool LoadGamess(const std::string& name, TLoaded& l) {
  const std::string file = std::string(ZT_FIXTURES_DIR) + "/gamess/" + name;
  if (!std::filesystem::exists(file)) return false;
  RegisterGamessLoaders();
  l.unit = TMoUnit::CreateEmpty();
  EXPECT_TRUE(ReadFile(Loaders(), *l.unit, file, nullptr, 1));
  l.beta = l.unit->ReleaseOwnedTwin();
  return true;
}

// An unopenable file just gives an empty vector.
std::vector<std::string> FileLines(const std::string& name) {
  std::ifstream in(std::string(ZT_FIXTURES_DIR) + "/gamess/" + name);
  std::vector<std::string> lines;
  std::string s;
  while (std::getline(in, s)) lines.push_back(s);
  return lines;
}

// The first line at or after `from` containing `key`; lines.size() when none.
size_t Find(const std::vector<std::string>& lines, const std::string& key, size_t from = 0) {
  for (size_t i = from; i < lines.size(); ++i)
    if (lines[i].find(key) != std::string::npos) return i;
  return lines.size();
}

// Rows of whitespace-separated words after line `at`, until an empty line.
std::vector<std::vector<std::string>> Rows(const std::vector<std::string>& lines, size_t at) {
  std::vector<std::vector<std::string>> rows;
  for (size_t i = at; i < lines.size() && !Trim(lines[i]).empty(); ++i) {
    std::istringstream in(lines[i]);
    std::vector<std::string> w;
    std::string x;
    while (in >> x) w.push_back(x);
    rows.push_back(w);
  }
  return rows;
}

// Per-atom lines "%3s%4d..." of a report (atoms only), by atom number.
std::map<int, std::vector<double>> AtomLines(const std::vector<std::string>& lines) {
  std::map<int, std::vector<double>> m;
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string& s = lines[i];
    if (s.size() < 7 || s[0] != ' ' || !std::isalpha(static_cast<unsigned char>(s[2]))) continue;
    std::istringstream in(s);
    std::string name;
    int n = 0;
    if (!(in >> name >> n)) continue;
    m[n] = Numbers(s, 7);
  }
  return m;
}

// Reference format: '#' lines are comments, "[file]" starts a section, and the other lines read
// "kind atom value…". Values are keyed by "file:kind", then by atom number, and appended in order.
std::map<std::string, std::map<int, std::vector<double>>> Refs() {
  std::map<std::string, std::map<int, std::vector<double>>> r;
  std::ifstream in(std::string(ZT_TEST_DATA_DIR) + "/app/dvb_population_report_refs.txt");
  std::string line, file;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    if (line[0] == '[') {
      // The section name is the text between the first and last character, so the bracket must
      // close the line.
      file = line.substr(1, line.size() - 2);
      continue;
    }
    std::istringstream s(line);
    std::string kind;
    int atom = 0;
    double x;
    s >> kind >> atom;
    while (s >> x) r[file + ":" + kind][atom].push_back(x);
  }
  return r;
}

}  // namespace

TEST(PopulationReportGamess, MullikenAOsAndAtomsOfDvb) {
  TLoaded l;
  if (!LoadGamess("dvb_sp.out", l)) GTEST_SKIP() << "fixtures absent";
  const auto out = FileLines("dvb_sp.out");
  TMoUnit& u = *l.unit;
  // Sixty functions for 10 C and 10 H: five per carbon and one per hydrogen.
  ASSERT_EQ(u.MoList()->NumberOfBasisFunctions, 60);
  const TPopulationMode mode = preparePopulationData(u, false, true, {});
  ASSERT_EQ(mode.ContributionType, 1);
  TPopulationOptions o = Opts(true, 0, true, false);
  o.ContributionType = 1;
  const auto lines = Report(u, o);
  ASSERT_GT(lines.size(), 12u);
  EXPECT_EQ(lines[10], "    1  C   1     (  1)       s   1.991");
  EXPECT_EQ(lines[11], "    2  C   1     (  2)       s   1.146");
  // AO lines against "POPULATIONS IN EACH AO".
  const auto aoRows = Rows(out, Find(out, "POPULATIONS IN EACH AO") + 2);
  ASSERT_EQ(aoRows.size(), 60u);
  std::map<int, double> aoReport;
  std::map<int, double> atomReport;
  int atom = 0;
  // Condensed-to-atom lines come in atom order, so a running counter numbers them. AO lines are
  // recognised by the ')' at column 21, with the AO number in the first five columns.
  for (const std::string& s : lines) {
    if (s.rfind("    condensed to atom", 0) == 0) {
      atomReport[++atom] = Numbers(s, 33).at(0);
    } else if (s.size() > 20 && s[21] == ')') {
      aoReport[std::stoi(s.substr(0, 5))] = Numbers(s, 30).at(0);
    }
  }
  ASSERT_EQ(aoReport.size(), 60u);
  for (const auto& r : aoRows) EXPECT_NEAR(aoReport[std::stoi(r[0])], std::stod(r[4]), 6e-4) << r[0];
  // Atom lines against "MULL.POP." (the lines with a charge column).
  // GAMESS interleaves two tables; every atom appears twice.
  const size_t at = Find(out, "MULL.POP.    CHARGE");
  std::set<int> checked;
  for (size_t i = at + 1; i < out.size() && !Trim(out[i]).empty(); ++i) {
    std::istringstream in(out[i]);
    int n;
    std::string name;
    double pop, charge;
    if (!(in >> n >> name >> pop >> charge)) continue;
    EXPECT_NEAR(atomReport[n], pop, 6e-4) << n;
    checked.insert(n);
  }
  EXPECT_EQ(checked.size(), 20u);
  EXPECT_NEAR(atomReport[1], 6.004, 6e-4);
  EXPECT_NEAR(atomReport[15], 6.155, 6e-4);
  EXPECT_NEAR(atomReport[19], 0.921, 6e-4);

  // AOs + Shells + Atoms: the shell counter runs on across atoms (GAMESS's L shells split).
  TPopulationOptions shellsOpts = Opts(true, 1, true, false);
  shellsOpts.ContributionType = 1;
  const auto withShells = Report(u, shellsOpts);
  size_t c2 = 0;
  for (size_t i = 0; i < withShells.size(); ++i)
    if (withShells[i].rfind("    6  C   2", 0) == 0) c2 = i;
  ASSERT_GT(c2, 0u);
  EXPECT_EQ(withShells[c2 + 1], "    condensed to shell    4   S   1.991");
  // Spherical harmonics instead: each atom starts at 1.
  const auto withL = Report(u, Opts(false, 2, false, false));
  EXPECT_EQ(withL[10].substr(0, 12), "    1  C   1");
  EXPECT_EQ(withL[13].substr(0, 12), "    1  C   2");
}

TEST(PopulationReportGamess, ValencesOfDvbAgainstGamess) {
  // A missing file skips the whole test, including the other file.
  for (const char* name : {"dvb_sp.out", "dvb_un_sp.out"}) {
    TLoaded l;
    if (!LoadGamess(name, l)) GTEST_SKIP() << "fixtures absent";
    TMoUnit& u = *l.unit;
    ASSERT_TRUE(preparePopulationData(u, true, false, {}).Valences);
    const auto lines = Report(u, Opts(false, 0, true, false, true));
    // Without AO columns the valence header is indented less than in the AO layout.
    EXPECT_EQ(lines[5], "         TOTAL      BONDED    FREE   ");
    const auto report = AtomLines(lines);
    ASSERT_EQ(report.size(), 20u);
    const auto out = FileLines(name);
    // In each GAMESS row, word 0 is the atom number and words 2 to 4 are total, bonded and free
    // valence.
    const auto rows = Rows(out, Find(out, "VALENCE     VALENCE     VALENCE") + 1);
    ASSERT_EQ(rows.size(), 20u);
    // Free valence is checked against GAMESS only for the UHF doublet. For the closed shell it
    // must round to zero.
    const bool open = std::string(name) == "dvb_un_sp.out";
    for (const auto& r : rows) {
      const int n = std::stoi(r[0]);
      const auto& v = report.at(n);
      ASSERT_EQ(v.size(), 3u);
      EXPECT_NEAR(v[0], std::stod(r[2]), 0.002) << name << " " << n;
      EXPECT_NEAR(v[1], std::stod(r[3]), 0.002) << name << " " << n;
      if (open)
        EXPECT_NEAR(v[2], std::stod(r[4]), 0.002) << name << " " << n;
      else
        EXPECT_LT(std::fabs(v[2]), 0.0005) << n;
    }
    if (open) {
      EXPECT_NEAR(report.at(1)[2], 0.036, 0.002);
      EXPECT_NEAR(report.at(15)[2], 0.083, 0.002);
    }
  }
}

TEST(PopulationReportGamess, UhfMullikenSpinAgainstGamessAndCclib) {
  TLoaded l;
  if (!LoadGamess("dvb_un_sp.out", l)) GTEST_SKIP() << "fixtures absent";
  TMoUnit& u = *l.unit;
  // The UHF doublet must be recognised as open shell, which gives the four-column layout.
  ASSERT_TRUE(isOpenShellForPopulations(u));
  ASSERT_EQ(preparePopulationData(u, false, true, {}).ContributionType, 1);
  TPopulationOptions o = Opts(false, 0, true, false);
  o.ContributionType = 1;
  const auto lines = Report(u, o);
  // In the open-shell head, the order line is at index 11, after four print flags.
  EXPECT_EQ(lines[11], "  --- Total(a+b), Alpha, Beta, Spin(a-b) ---");
  const auto report = AtomLines(lines);
  ASSERT_EQ(report.size(), 20u);
  const auto out = FileLines("dvb_un_sp.out");
  const auto spinRows = Rows(out, Find(out, "ATOMIC SPIN POPULATION (ALPHA MINUS BETA)") + 2);
  ASSERT_EQ(spinRows.size(), 20u);
  double spinSum = 0;
  const auto refs = Refs();
  const auto& cclibSpin = refs.at("dvb_un_sp.out:spin");
  for (const auto& r : spinRows) {
    const auto& v = report.at(std::stoi(r[0]));
    ASSERT_EQ(v.size(), 4u);
    EXPECT_NEAR(v[3], std::stod(r[2]), 6e-4) << r[0];
    EXPECT_NEAR(v[3], cclibSpin.at(std::stoi(r[0]))[0], 6e-4) << r[0];
    // Differences of three-decimal numbers are multiples of 0.001. Total and alpha + beta, each
    // rounded separately, differ by less than 0.0015, so at most by 0.001; the 1e-9 absorbs
    // floating-point error.
    EXPECT_NEAR(v[0], v[1] + v[2], 0.001 + 1e-9);  // three rounded numbers
  }
  // The unrounded spin list sums to one unpaired electron.
  auto lists = calcPopulationLists(u, o, {});
  for (double x : lists->Spin) spinSum += x;
  EXPECT_NEAR(spinSum, 1.0, 1e-4);
  EXPECT_NEAR(report.at(1)[3], 0.214, 6e-4);
  EXPECT_NEAR(report.at(11)[3], -0.057, 6e-4);
  EXPECT_NEAR(report.at(15)[3], 0.329, 6e-4);
}

TEST(PopulationReportGamess, SimplePopulationsOfDvbAgainstCclib) {
  TLoaded l;
  if (!LoadGamess("dvb_sp.out", l)) GTEST_SKIP() << "fixtures absent";
  TMoUnit& u = *l.unit;
  const auto refs = Refs();
  const auto& simple = refs.at("dvb_sp.out:simple");
  ASSERT_EQ(simple.size(), 20u);
  auto lists = calcPopulationLists(u, Opts(false, 0, true, false), {});
  ASSERT_TRUE(lists);
  double sum = 0;
  for (double x : lists->Both) sum += x;
  // Divinylbenzene has 70 electrons; the simple populations must account for all of them.
  EXPECT_NEAR(sum, 70.0, 1e-6);
  const auto report = AtomLines(Report(u, Opts(false, 0, true, false)));
  for (const auto& [atom, v] : simple) {
    EXPECT_NEAR(report.at(atom).at(0), v[0], 6e-4) << atom;  // NumPy over the parsed coefficients
    EXPECT_NEAR(report.at(atom).at(0), v[1], 6e-4) << atom;  // cclib's CSPA
  }
  // Three-decimal values at half the atoms, checked against a wider tolerance than the references
  // above.
  const std::map<int, double> rounded = {{1, 6.155}, {3, 6.172}, {5, 6.178}, {7, 0.809}, {9, 0.808},
                                       {11, 6.196}, {13, 0.826}, {15, 6.206}, {17, 0.829}, {19, 0.821}};
  for (const auto& [atom, v] : rounded) EXPECT_NEAR(report.at(atom).at(0), v, 0.001) << atom;

  // The UHF doublet: alpha and beta each with weight one, against cclib too.
  TLoaded un;
  ASSERT_TRUE(LoadGamess("dvb_un_sp.out", un));
  // Only the second reference column is compared for the UHF file.
  const auto unReport = AtomLines(Report(*un.unit, Opts(false, 0, true, false)));
  for (const auto& [atom, v] : refs.at("dvb_un_sp.out:simple")) EXPECT_NEAR(unReport.at(atom).at(0), v[1], 6e-4) << atom;
}

TEST(PopulationReportGamess, FragmentsOfDvb) {
  TLoaded l;
  if (!LoadGamess("dvb_sp.out", l)) GTEST_SKIP() << "fixtures absent";
  TMoUnit& u = *l.unit;
  ASSERT_EQ(preparePopulationData(u, false, true, {}).ContributionType, 1);
  TPopulationOptions o = Opts(false, 0, false, true);
  o.ContributionType = 1;
  // No groups: "Other" is the only line.
  auto lines = Report(u, o);
  EXPECT_EQ(lines.back(), "Other     :    70.000");
  EXPECT_EQ(lines[lines.size() - 2], "------- Fragments Populations -------");
  // Positions 0 to 5 are the first six atoms, taken here as the ring. The Mulliken totals are
  // 36.316 + 33.684 = 70.
  AddGroup(u, "Ring", {0, 1, 2, 3, 4, 5});
  lines = Report(u, o);
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[lines.size() - 2], "Ring      :    36.316");
  EXPECT_EQ(lines.back(), "Other     :    33.684");
  // The simple report has the same line count, so the same index picks the Ring line. Its value
  // must differ from the Mulliken one.
  o.ContributionType = 0;
  EXPECT_NE(Report(u, o)[lines.size() - 2], "Ring      :    36.316");

  // Valences: a group of one atom gives the atom's bonded valence; the molecule gives zeros.
  ASSERT_TRUE(preparePopulationData(u, true, false, {}).Valences);
  u.AtomsGroups()->ClearAndFreeItems();
  AddGroup(u, "C1", {0});
  o = Opts(false, 0, true, true, true);
  lines = Report(u, o);
  const auto atoms = AtomLines(lines);
  auto it = std::find(lines.begin(), lines.end(), "------- Fragments Valences -------");
  ASSERT_NE(it, lines.end());
  // From column 12 the fragment numbers are total, bonded and free. Index 1 is the bonded valence,
  // which for atom C1 must match that atom's bonded column.
  EXPECT_NEAR(Numbers(*(it + 1), 12).at(1), atoms.at(1).at(1), 1e-3);
  u.AtomsGroups()->ClearAndFreeItems();
  std::vector<int> all;
  // A group of all 20 atoms, so nothing lies outside it.
  for (int a = 0; a < 20; ++a) all.push_back(a);
  AddGroup(u, "All", all);
  const TGroupOfAtoms& g = *u.AtomsGroups()->Get(0);
  // Nothing outside: no bonded valence at all.  The full valence vanishes only as far as the
  // density from the printed six-decimal coefficients is idempotent (about 1e-5 here).
  EXPECT_LT(std::fabs(g.GetValence(u.MayerMatrix())), 1e-10);
  EXPECT_LT(std::fabs(g.GetFullValence(u.FullValList(), u.InterAtomicDSDS())), 1e-4);
  // Every number on the All line must round to zero at three decimals.
  lines = Report(u, Opts(false, 0, false, true, true));
  EXPECT_EQ(lines[lines.size() - 2].substr(0, 13), "All       :  ");
  for (double v : Numbers(lines[lines.size() - 2], 13)) EXPECT_LT(std::fabs(v), 0.0005);
}
#endif
