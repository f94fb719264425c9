// The MO composition report without its window: GAMESS's dvb_sp.out with the defaults against a
// committed golden file, its atom shares against cclib (CSPA, MPA) and GAMESS's own per-orbital
// Mulliken table, filters and groupings, the HOMO separators of closed, unrestricted and
// restricted open shells, NTO and natural-orbital sets, cuts, bad input, locale independence
// and the bytes of a saved report.
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "app/analysis/compositionreport.h"
#include "core/format.h"
#include "core/numlists.h"
#include "core/saving.h"
#include "orbitals/aofilter.h"
#include "orbitals/atomgroups.h"
#include "orbitals/calculation.h"
#include "orbitals/densitymatrix.h"
#include "orbitals/naturalorbitals.h"
#include "orbitals/ntos.h"
#include "orbitals/orbital.h"
#include "orbitals/orbitalsets.h"

#ifdef ZT_MO_DIAGRAM_HAVE_IMPORT
#include "import/gamessload.h"
#include "import/moUnitRead.h"
#endif

#include "report_window_test_util.h"

using namespace zt;
using zt_report_test::AddCH;
using zt_report_test::CHOrbitals;

namespace {

// The golden file and the cclib table are both found here, so ZT_WRITE_GOLDEN writes to the same
// file the golden test reads.
std::string DataFile(const std::string& name) { return std::string(ZT_TEST_DATA_DIR) + "/app/" + name; }

// A missing file gives an empty list, because the failed stream ends the loop at once; a last line
// without a newline is still kept.
std::vector<std::string> ReadLines(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::vector<std::string> lines;
  std::string line;
  while (std::getline(f, line)) {
    // Drops a trailing carriage return so that a file checked out with CRLF endings compares equal
    // to report lines, which carry no line ending.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

// Runs compositionReport with no yield callback. spin 1 is alpha and 2 is beta; type 0, 1 and 2
// give "Simple", "Mulliken" and "LCAO-MO"; grouping 0 to 4 gives AOs, shells, spherical harmonics,
// atoms and fragments. If the report is stopped, the EXPECT records a failure and an empty list
// comes back.
std::vector<std::string> Report(TMoUnit& u, TCustomOrbitalsSet* set, int spin, int type, int grouping,
                                const std::string& atoms = "", const std::string& aos = "",
                                const TCompositionCuts& cuts = {}) {
  TAOFilter filter;
  filter.SetFilterOptions(atoms, aos);
  auto lines = compositionReport(u, set, spin, type, grouping, filter, cuts, {});
  EXPECT_TRUE(lines.has_value());
  return lines ? *lines : std::vector<std::string>{};
}

// The line of orbital k (1-based position) in a report: the first line that starts with "%4d ".
const std::string* LineOf(const std::vector<std::string>& lines, int k) {
  // Holds "%4d " for k up to four digits plus the space and the terminator. For example, k = 2
  // gives "   2 " and k = 35 gives "  35 ".
  char head[16];
  std::snprintf(head, sizeof head, "%4d ", k);
  // rfind(head, 0) == 0 is a starts-with test. Header lines cannot match, because their fifth
  // character is a letter.
  for (const std::string& l : lines)
    if (l.rfind(head, 0) == 0) return &l;
  return nullptr;
}

// Each listed item looks like "0.30 (C 1-1s)", so each " (" counts one item. Orbital 2 of the
// hand-built unit gives 3.
int CountItems(const std::string& line) {
  int n = 0;
  for (size_t p = line.find(" ("); p != std::string::npos; p = line.find(" (", p + 1)) ++n;
  return n;
}

// The positions (1-based) after which the separator stands.
std::vector<int> SeparatorsAfter(const std::vector<std::string>& lines) {
  // last holds the number of the latest orbital line. A separator that came before any orbital
  // line would record 0.
  std::vector<int> after;
  int last = 0;
  for (const std::string& l : lines) {
    // An orbital line has a space at index 4 and a non-space within its first four characters. "
    // 35    -4.065 ..." sets last to 35. Header lines such as "   Min value" have a letter at
    // index 4, so they are skipped.
    if (l == compositionSeparator()) after.push_back(last);
    else if (l.size() > 5 && l[4] == ' ' && l.find_first_not_of(' ') < 4) last = std::stoi(l.substr(0, 4));
  }
  return after;
}

// ---- hand-built calculations ----------------------------------------------------------------

// A restricted (or, with alpha != beta, restricted open-shell) calculation over C and H with
// five orbitals whose coefficients are rows of a fixed table.
std::unique_ptr<TMoUnit> HandBuilt(int alphaOcc, int betaOcc, bool withCoefficients = true) {
  // AddCH supplies the C and H atoms whose AOs the five CHOrbitals rows cover. With alphaOcc !=
  // betaOcc, the unit counts as ROHF without needing a second spin unit.
  auto u = TMoUnit::CreateEmpty();
  u->SetName("CH test");
  AddCH(*u);
  u->MoList()->SetAlphaOrbitals(CHOrbitals(true, withCoefficients));
  u->MoList()->NumberOfAlphaOccOrbitals = alphaOcc;
  u->MoList()->NumberOfBetaOccOrbitals = betaOcc;
  u->SetKindActiveOrb(0);
  return u;
}

// The default cuts print 30 occupied and 10 virtual orbitals as settings even though the unit has
// only five orbitals. The separator falls after orbital 2 because two orbitals are occupied.
TEST(CompositionReport, HandBuiltDefaultsAndHeader) {
  auto u = HandBuilt(2, 2);
  const auto lines = Report(*u, u->MOsSet(), 1, 2, 0);
  const std::vector<std::string> head = {"  Contributions for   : CH test",
                                         "   Min value =  0.05",
                                         "  Orbitals filter:",
                                         "   Number of occupied orbitals =     30",
                                         "   Number of virtual orbitals =     10",
                                         "  Contribution type : \"LCAO-MO\"",
                                         ""};
  ASSERT_GE(lines.size(), head.size());
  // Compares the seven header lines: the name, the 0.05 threshold, the number cuts, the type and
  // the blank line that ends the header.
  EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 7), head);
  // Coefficients, signed, sorted by magnitude; equal magnitudes keep AO order; |c| < 0.05 gone.
  EXPECT_EQ(*LineOf(lines, 2), "   2   -15.000 b1  -0.80 (H 2-1s)   0.30 (C 1-1s)   0.20 (C 1-1pz)");
  EXPECT_EQ(*LineOf(lines, 3), "   3   -10.000 a1   0.70 (C 1-1px)   0.70 (C 1-1py)");
  EXPECT_EQ(SeparatorsAfter(lines), std::vector<int>{2});
  EXPECT_EQ(compositionSeparator().size(), 123u);
}

// The grouping and filter lines of the header, grouping by grouping.
TEST(CompositionReport, HeaderLinesByGrouping) {
  auto u = HandBuilt(2, 2);
  TCompositionCuts cuts;
  // With no number cut and an empty threshold text (which compositionThreshold rejects), the "Min
  // value" and "Orbitals filter" lines vanish. The header then goes straight from the name to the
  // grouping and filter lines.
  cuts.CutByNumbers = false;
  cuts.ThresholdText = "";
  struct Row {
    int grouping;
    std::vector<std::string> head;
  };
  // Groupings 3 and 4 show only one filter line, so the "p" AO text is not echoed there. Grouping
  // 4 names its atom text "Fragments filter".
  const Row rows[] = {
      {0, {"  Group by          : \"Atomic orbitals\"", "   Atoms filter =  \"C\"", "   AOs filter =    \"p\""}},
      {1, {"  Group by          : \"Atomic shells\"", "   Atoms filter =  \"C\"", "   Shells filter =  \"p\""}},
      {2,
       {"  Group by          : \"\"Spherical harmonics\"\"", "   Atoms filter =  \"C\"",
        "   \"Spherical harmonics\" filter =  \"p\""}},
      {3, {"  Group by          : \"Atoms\"", "   Atoms filter =  \"C\""}},
      {4, {"  Group by          : \"Fragments\"", "   Fragments filter =  \"C\""}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.grouping);
    const auto lines = Report(*u, u->MOsSet(), 1, 0, r.grouping, "C", "p", cuts);
    ASSERT_GT(lines.size(), r.head.size() + 1);
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 1, lines.begin() + 1 + static_cast<long>(r.head.size())), r.head);
    EXPECT_EQ(lines[1 + r.head.size()], "  Contribution type : \"Simple\"");
  }
}

TEST(CompositionReport, RohfHasOneSeparatorAfterItsHomo) {
  // Three alpha against two beta occupied orbitals. The only separator follows the alpha HOMO,
  // number 3.
  auto u = HandBuilt(3, 2);
  ASSERT_TRUE(u->IsROHF());
  ASSERT_EQ(u->OtherSpinMoUnit, nullptr);
  const auto lines = Report(*u, u->MOsSet(), 1, 0, 3);
  EXPECT_EQ(SeparatorsAfter(lines), std::vector<int>{3});
}

TEST(CompositionReport, CutsThatKeepNothingLeaveHeaderAndSeparator) {
  auto u = HandBuilt(2, 2);
  // The energy window is inverted (min 5, max -5) so that it keeps no orbital; the second cut
  // keeps zero HOMOs and zero LUMOs. In both cases the header and the separator are still written.
  TCompositionCuts energy;
  energy.CutByNumbers = false;
  energy.CutByEnergy = true;
  energy.MinEnergy = 5;
  energy.MaxEnergy = -5;
  TCompositionCuts none;
  none.NumberOfHOMOs = 0;
  none.NumberOfLUMOs = 0;
  for (const TCompositionCuts& cuts : {energy, none}) {
    const auto lines = Report(*u, u->MOsSet(), 1, 0, 0, "", "", cuts);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), compositionSeparator());
    int orbitalLines = 0;
    // Checks all five positions of the hand-built unit, so any orbital line that got through would
    // be counted.
    for (int k = 1; k <= 5; ++k) orbitalLines += LineOf(lines, k) != nullptr;
    EXPECT_EQ(orbitalLines, 0);
  }
  // The energy cut's header lines.
  const auto lines = Report(*u, u->MOsSet(), 1, 0, 0, "", "", energy);
  EXPECT_NE(std::find(lines.begin(), lines.end(), "   Min MO energy (eV)  = 5.000"), lines.end());
  EXPECT_NE(std::find(lines.begin(), lines.end(), "   Max MO energy (eV)  = -5.000"), lines.end());
}

TEST(CompositionReport, ThresholdTextsOutOfForce) {
  auto u = HandBuilt(2, 2);
  // None of these texts is accepted as a threshold: non-numbers, the empty text, an overflowing
  // 1e400, a comma decimal, inf and nan. Without a threshold, no item is dropped.
  for (const char* text : {"abc", "", "1e400", "0,05", "inf", "nan"}) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(compositionThreshold(text).has_value());
    TCompositionCuts cuts;
    cuts.ThresholdText = text;
    cuts.CutByNumbers = false;
    const auto lines = Report(*u, u->MOsSet(), 1, 0, 0, "", "", cuts);
    // No filter lines at all; every item listed (five per orbital).
    EXPECT_EQ(lines[1], "  Group by          : \"Atomic orbitals\"");
    EXPECT_EQ(lines[2], "  Contribution type : \"Simple\"");
    // The CH basis has five AOs, so orbital 1 lists all five even where a coefficient is zero.
    EXPECT_EQ(CountItems(*LineOf(lines, 1)), 5);  // zeros included
  }
  // Surrounding spaces are accepted and the minus sign is kept.
  EXPECT_EQ(*compositionThreshold(" -0.2 "), -0.2);
}

TEST(CompositionReport, NegativeThresholdComparesMagnitudes) {
  auto u = HandBuilt(2, 2);
  TCompositionCuts cuts;
  // Magnitudes are compared, so -0.5 acts as 0.5. For orbital 2, with coefficients -0.80, 0.30 and
  // 0.20, only |-0.80| >= 0.5 remains; the header echoes the text as typed.
  cuts.ThresholdText = "-0.5";
  const auto lines = Report(*u, u->MOsSet(), 1, 2, 0, "", "", cuts);
  EXPECT_EQ(*LineOf(lines, 2), "   2   -15.000 b1  -0.80 (H 2-1s)");
  EXPECT_NE(std::find(lines.begin(), lines.end(), "   Min value =  -0.5"), lines.end());
}

// Energies alone give no composition: the report says what is missing instead of empty lines.
TEST(CompositionReport, OrbitalsWithoutCoefficientsAreRefused) {
  // The orbitals get energies but no coefficient rows. The report throws a std::exception with a
  // readable reason instead of returning lines.
  auto u = HandBuilt(2, 2, false);
  try {
    (void)Report(*u, u->MOsSet(), 1, 1, 0);
    ADD_FAILURE() << "a report without coefficients";
  } catch (const std::exception& e) {
    EXPECT_EQ(std::string(e.what()), "Cannot compute the composition: this calculation has no MO coefficients.");
  }
  // The natural transition orbitals of such a calculation have none either: the same reason.
  auto set = NewObj<TNaturalTransitionOrbitalsSet>();
  set->Name = "NTO state 1";
  set->Atoms = u->LstOfAtoms();
  for (const char* label : {"hole(1, 0.9)", "particle(1, 0.9)"}) {
    // Built with CreateChildOrb(0) and given no OccList, unlike the NTO test below, which uses 5
    // and copies real coefficients.
    auto orb = set->CreateChildOrb(0);
    orb->OccupationNum = 0.9;
    orb->SetText(label);
    set->AddOrb(std::move(orb), 1);
  }
  try {
    (void)Report(*u, set.get(), 1, 0, 3);
    ADD_FAILURE() << "an NTO report without coefficients";
  } catch (const std::exception& e) {
    EXPECT_EQ(std::string(e.what()), "Cannot compute the composition: this calculation has no MO coefficients.");
  }
}

TEST(CompositionReport, NoSetGivesHeaderOnly) {
  auto u = HandBuilt(2, 2);
  // With no set, only the header is written; its closing blank line is the last line.
  const auto lines = Report(*u, nullptr, 1, 0, 0);
  EXPECT_EQ(lines.back(), "");
  EXPECT_EQ(lines.front(), "  Contributions for   : CH test");
}

TEST(CompositionReport, HugeFilterTextsFinish) {
  auto u = HandBuilt(2, 2);
  std::string atoms, aos;
  // Each text is 800,000 characters of repeated tokens, and resize pads it with NUL characters up
  // to a million. The report must still finish and still pick C 1-1pz out of orbital 4.
  for (int i = 0; i < 100000; ++i) atoms += "C1 H2 x,";
  for (int i = 0; i < 200000; ++i) aos += "pz, ";
  atoms.resize(1000000);
  aos.resize(1000000);
  const auto lines = Report(*u, u->MOsSet(), 1, 0, 0, atoms, aos);
  EXPECT_EQ(*LineOf(lines, 4), "   4    -5.000 b1   1.00 (C 1-1pz)");
}

// An NTO set: the second column is the orbital's label.
TEST(CompositionReport, NtoSetLinesCarryTheLabels) {
  auto u = HandBuilt(2, 2);
  auto set = NewObj<TNaturalTransitionOrbitalsSet>();
  set->Name = "NTO state 1";
  set->Atoms = u->LstOfAtoms();
  const char* labels[] = {"H1", "L1"};
  for (int k = 0; k < 2; ++k) {
    // Each NTO copies the coefficients of MO k (MOs 1 and 2), so the composition is computed from
    // real rows.
    auto orb = set->CreateChildOrb(5);
    orb->OccList = u->MoList()->Get(k)->OccList;
    orb->OccupationNum = 0.5;
    orb->SetText(labels[k]);
    set->AddOrb(std::move(orb), 1);
  }
  // NTO sets belong to their excited states: the collection only lists them.
  TCustomOrbitalsSet* nto = set.get();
  // The collection only lists the set; ownership stays with `set`. Remove must run before `set`
  // goes out of scope at the end of the test.
  u->CustomOrbitalsSets()->Add(static_cast<TSavingObj*>(nto));
  const auto lines = Report(*u, nto, 1, 0, 3);
  // compositionSetRow gives 0 for the MO set, 1 for the first listed custom set, and -1 for null
  // or for a set that is not listed.
  EXPECT_EQ(compositionSetRow(*u, nto), 1);
  EXPECT_EQ(compositionSetRow(*u, u->MOsSet()), 0);
  EXPECT_EQ(compositionSetRow(*u, nullptr), -1);
  u->CustomOrbitalsSets()->Remove(nto);
  EXPECT_EQ(compositionSetRow(*u, nto), -1);
  ASSERT_NE(LineOf(lines, 1), nullptr);
  EXPECT_EQ(LineOf(lines, 1)->rfind("   1 H1 ", 0), 0u) << *LineOf(lines, 1);
  EXPECT_EQ(LineOf(lines, 2)->rfind("   2 L1 ", 0), 0u) << *LineOf(lines, 2);
  // No energies: no cuts, no separator.
  EXPECT_TRUE(SeparatorsAfter(lines).empty());
  EXPECT_EQ(std::find(lines.begin(), lines.end(), "  Orbitals filter:"), lines.end());
}

TEST(CompositionReport, YieldStopsTheReport) {
  auto u = HandBuilt(2, 2);
  TAOFilter filter;
  std::vector<int> seen;
  // The callback gets the 0-based position and the orbital count. Returning true at k = 2 stops
  // the report after three calls, and nullopt comes back instead of partial lines.
  auto r = compositionReport(*u, u->MOsSet(), 1, 0, 0, filter, {}, [&](int k, int n) {
    EXPECT_EQ(n, 5);
    seen.push_back(k);
    return k == 2;
  });
  EXPECT_FALSE(r.has_value());
  EXPECT_EQ(seen, (std::vector<int>{0, 1, 2}));
}

TEST(CompositionReport, FileNameAndBytes) {
  // ".txt" is added unless the name already ends in it, in any letter case. A dot in a directory
  // name does not count as an extension, and ".csv" gets ".txt" appended.
  EXPECT_EQ(compositionReportFileName("/tmp/report"), "/tmp/report.txt");
  EXPECT_EQ(compositionReportFileName("/tmp/report.Txt"), "/tmp/report.Txt");
  EXPECT_EQ(compositionReportFileName("/tmp/report.TXT"), "/tmp/report.TXT");
  EXPECT_EQ(compositionReportFileName("/tmp/a.b/report"), "/tmp/a.b/report.txt");
  EXPECT_EQ(compositionReportFileName("/tmp/report.csv"), "/tmp/report.csv.txt");
  // A two-line banner and a blank line come first. Every line then ends in CRLF, so "a\n\nb"
  // becomes a, an empty line and b.
  EXPECT_EQ(compositionReportFileBytes("a\n\nb"),
            "  This file was automatically generated by Zentoralis program\r\n"
            "  and contains AO contributions to each MO\r\n\r\na\r\n\r\nb\r\n");
}

TEST(CompositionReport, SameBytesUnderAGermanLocale) {
  auto u = HandBuilt(2, 2);
  TCompositionCuts cuts;
  cuts.CutByEnergy = true;
  cuts.MinEnergy = -17.5;
  cuts.ThresholdText = "0.125";
  const auto c = Report(*u, u->MOsSet(), 1, 0, 0, "", "", cuts);
  // The name is copied because the string setlocale returns may be overwritten by the next
  // setlocale call.
  const std::string old = std::setlocale(LC_ALL, nullptr);
  // Skips on systems without a German locale, which writes commas as decimal points through the C
  // library.
  if (!std::setlocale(LC_ALL, "de_DE.UTF-8") && !std::setlocale(LC_ALL, "de_DE.utf8")) GTEST_SKIP() << "no de_DE";
  const auto de = Report(*u, u->MOsSet(), 1, 0, 0, "", "", cuts);
  // The original locale is restored before comparing, so a failure does not leak the locale into
  // later tests.
  std::setlocale(LC_ALL, old.c_str());
  EXPECT_EQ(c, de);
  EXPECT_NE(std::find(c.begin(), c.end(), "   Min MO energy (eV)  = -17.500"), c.end());
}

#ifdef ZT_MO_DIAGRAM_HAVE_IMPORT

// A GAMESS calculation read from the fixtures, freed with its twin.
struct TLoaded {
  std::unique_ptr<TMoUnit> unit, twin;
  // unit and twin are handed to ClearAndFree together rather than being left to their own
  // destructors.
  ~TLoaded() { TMoUnit::ClearAndFree(std::move(unit), std::move(twin)); }
};

// Returns nullptr when the fixture file is absent or cannot be read, so the tests skip instead of
// failing.
std::unique_ptr<TLoaded> LoadGamess(const std::string& name) {
  const std::string file = std::string(ZT_FIXTURES_DIR) + "/gamess/" + name;
  if (!std::filesystem::exists(file)) return nullptr;
  RegisterGamessLoaders();
  auto l = std::make_unique<TLoaded>();
  l->unit = TMoUnit::CreateEmpty();
  if (!ReadFile(Loaders(), *l->unit, file, nullptr, 1)) return nullptr;
  // For an unrestricted calculation the twin is the other spin's unit (HOMO 34 in dvb_un_sp);
  // TLoaded takes ownership of it.
  l->twin = l->unit->ReleaseOwnedTwin();
  return l;
}

#define LOAD_OR_SKIP(var, name)                           \
  auto var = LoadGamess(name);                            \
  if (!var) GTEST_SKIP() << "fixture " << name << " absent"

TEST(CompositionReportDvb, DefaultsEqualTheGoldenFile) {
  LOAD_OR_SKIP(l, "dvb_sp.out");
  TMoUnit& u = *l->unit;
  u.SetName("dvb_sp");
  ASSERT_EQ(u.HOMONumber(), 35);
  ASSERT_EQ(u.MoList()->Count(), 60);
  const auto lines = Report(u, u.MOsSet(), 1, 2, 0);
  const auto golden = ReadLines(DataFile("composition_dvb_sp_default.txt"));
  if (std::getenv("ZT_WRITE_GOLDEN")) {
    std::ofstream out(DataFile("composition_dvb_sp_default.txt"), std::ios::binary);
    for (const auto& l2 : lines) out << l2 << "\n";
  }
  EXPECT_EQ(lines, golden);

  // The points the golden file was reviewed against.
  ASSERT_GE(lines.size(), 7u);
  EXPECT_EQ(lines[0], "  Contributions for   : " + u.Name());
  EXPECT_EQ(lines[1], "   Min value =  0.05");
  EXPECT_EQ(lines[2], "  Orbitals filter:");
  EXPECT_EQ(lines[3], "   Number of occupied orbitals =     30");
  EXPECT_EQ(lines[4], "   Number of virtual orbitals =     10");
  EXPECT_EQ(lines[5], "  Contribution type : \"LCAO-MO\"");
  EXPECT_EQ(lines[6], "");
  // 7 header lines, then 40 orbital lines (HOMO 35 with 30 occupied and 10 virtual orbitals keeps
  // positions 6 to 45), then one separator: 48 lines.
  EXPECT_EQ(lines.size(), 7u + 40u + 1u);
  for (int k = 6; k <= 45; ++k) EXPECT_NE(LineOf(lines, k), nullptr) << k;
  EXPECT_EQ(LineOf(lines, 5), nullptr);
  EXPECT_EQ(LineOf(lines, 46), nullptr);
  EXPECT_EQ(SeparatorsAfter(lines), std::vector<int>{35});
  // Index 37 follows the 7 header lines and the 30 occupied lines, from orbital 6 to orbital 35.
  EXPECT_EQ(lines[7 + 30], compositionSeparator());
  const std::string& homo = *LineOf(lines, 35);
  // The HOMO has ten items, all on carbon, ending with a pz AO.
  EXPECT_EQ(homo.rfind("  35    -4.065 ", 0), 0u) << homo;
  EXPECT_NE(homo.find("   0.40 (C 15-1pz)  -0.40 (C 16-1pz)"), std::string::npos) << homo;
  EXPECT_EQ(CountItems(homo), 10);
  for (size_t p = homo.find(" ("); p != std::string::npos; p = homo.find(" (", p + 1))
    EXPECT_EQ(homo.substr(p + 2, 2), "C ") << homo;
  EXPECT_EQ(homo.substr(homo.size() - 3), "pz)");
}

// cclib's per-orbital atom shares (tools/composition_report_ref.py).
std::map<std::pair<int, int>, std::pair<double, double>> CclibAtomShares() {
  std::map<std::pair<int, int>, std::pair<double, double>> ref;
  for (const std::string& line : ReadLines(DataFile("dvb_sp_composition_atoms.txt"))) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream in(line);
    int k = 0, a = 0;
    double cspa = 0, mpa = 0;
    in >> k >> a >> cspa >> mpa;
    ref[{k, a}] = {cspa, mpa};
  }
  return ref;
}

// GAMESS's "ATOMIC MULLIKEN POPULATION IN EACH MOLECULAR ORBITAL": orbital -> atom values.
std::map<int, std::vector<double>> GamessMullikenPerOrbital(const std::string& file, int atoms) {
  std::map<int, std::vector<double>> out;
  const auto lines = ReadLines(file);
  size_t i = 0;
  while (i < lines.size() && lines[i].find("ATOMIC MULLIKEN POPULATION IN EACH MOLECULAR ORBITAL") == std::string::npos) ++i;
  ++i;
  while (i < lines.size()) {
    // header of a block: orbital numbers, then occupations, then one row per atom
    while (i < lines.size() && lines[i].find_first_not_of(' ') == std::string::npos) ++i;
    if (i >= lines.size()) break;
    std::istringstream hd(lines[i]);
    std::vector<int> ks;
    int k;
    while (hd >> k) ks.push_back(k);
    // A line with no integers or with a decimal point is not a block header, so the table has
    // ended.
    if (ks.empty() || lines[i].find('.') != std::string::npos) break;
    i += 2;  // blank, occupations
    while (i < lines.size() && lines[i].find_first_not_of(' ') == std::string::npos) ++i;
    ++i;  // the occupations
    while (i < lines.size() && lines[i].find_first_not_of(' ') == std::string::npos) ++i;
    // Each atom row starts with its atom number, then gives one value per orbital column. Values
    // are appended in atom order, so out[k][a - 1] belongs to atom a.
    for (int a = 0; a < atoms && i < lines.size(); ++a, ++i) {
      std::istringstream row(lines[i]);
      int at;
      row >> at;
      for (int kk : ks) {
        double v;
        row >> v;
        out[kk].push_back(v);
      }
    }
  }
  return out;
}

TEST(CompositionReportDvb, AtomSharesMatchCclibAndGamess) {
  LOAD_OR_SKIP(l, "dvb_sp.out");
  TMoUnit& u = *l->unit;
  // The Mulliken type (1) needs the overlap matrix.
  ASSERT_TRUE(u.CalcOverlapMatrix());
  const auto ref = CclibAtomShares();
  // 60 orbitals times 20 atoms.
  ASSERT_EQ(ref.size(), 60u * 20u);
  const auto gamess = GamessMullikenPerOrbital(std::string(ZT_FIXTURES_DIR) + "/gamess/dvb_sp.out", 20);
  // GAMESS printed this table only for the 35 occupied orbitals.
  ASSERT_EQ(gamess.size(), 35u);

  for (int type : {0, 1}) {
    SCOPED_TRACE(type);
    TAOFilter filter;
    TCompositionCuts cuts;
    cuts.CutByNumbers = false;
    // "x" is no threshold and the number cut is off, so all 60 orbitals and every atom share are
    // reported, small ones included.
    cuts.ThresholdText = "x";
    std::map<int, std::map<int, double>> got;  // orbital -> atom -> value
    // The last callback gets each orbital's grouped items. k is 0-based, hence k + 1 below.
    auto lines = compositionReport(u, u.MOsSet(), 1, type, 3, filter, cuts, {},
                                   [&](int k, const TRealPlusNameList& items) {
                                     for (int i = 0; i < items.Count(); ++i) {
                                       // An atom item is named "C 15", so substr(2) gives the atom
                                       // number 15.
                                       const std::string name = items.Get(i)->Name;  // "C 15"
                                       got[k + 1][std::stoi(name.substr(2))] = items.Get(i)->Contribution;
                                     }
                                   });
    ASSERT_TRUE(lines);
    EXPECT_EQ((*lines)[1], "  Group by          : \"Atoms\"");
    EXPECT_EQ((*lines)[2], type ? "  Contribution type : \"Mulliken\"" : "  Contribution type : \"Simple\"");
    ASSERT_EQ(got.size(), 60u);
    for (int k = 1; k <= 60; ++k) {
      double sum = 0;
      for (int a = 1; a <= 20; ++a) {
        // operator[] yields 0 for an atom the report did not list.
        const double v = got[k][a];
        sum += v;
        const auto& r = ref.at({k, a});
        // cclib's Mulliken shares use the overlap GAMESS printed (six decimals); ours is
        // computed from the basis: they agree to 2e-6.
        EXPECT_NEAR(v, type ? r.second : r.first, type ? 1e-5 : 1e-10) << "orbital " << k << " atom " << a;
        if (type == 1 && k <= 35) {
          // The GAMESS table gives populations of doubly occupied orbitals, so half of each value
          // is the share of one orbital.
          EXPECT_NEAR(v, gamess.at(k)[static_cast<size_t>(a - 1)] / 2, 1e-5) << k << " " << a;
        }
      }
      // The atom shares of each orbital add up to one.
      EXPECT_NEAR(sum, 1.0, type ? 1e-5 : 1e-12) << k;
    }
    if (type == 1) {
      // Spot values for the HOMO on atoms 15 and 1, as cclib gives them.
      EXPECT_NEAR(got[35][15], 0.17542, 1e-5);
      EXPECT_NEAR(got[35][1], 0.16194, 1e-5);
    } else {
      // Twice the simple shares of the occupied orbitals: the simple atom population.
      // Twice the simple shares of the occupied orbitals: the simple atom population, against
      // the same sum taken straight from the coefficients and the printed 6.1548.
      double c1 = 0;
      long double direct = 0;
      // Atom 1 owns the AO positions FirstPosInOccLst to LastPosInOccLst, both inclusive.
      const TAtom& atom1 = *u.LstOfAtoms()->Get(0);
      for (int k = 1; k <= 35; ++k) {
        c1 += 2 * got[k][1];
        const TRealArray& c = u.MoList()->Get(k - 1)->OccList;
        long double all = 0, mine = 0;
        for (size_t i = 0; i < c.size(); ++i) {
          all += static_cast<long double>(c[i]) * c[i];
          if (static_cast<int>(i) >= atom1.FirstPosInOccLst && static_cast<int>(i) <= atom1.LastPosInOccLst)
            mine += static_cast<long double>(c[i]) * c[i];
        }
        // Atom 1's part of the squared coefficients over their full sum, doubled for the two
        // electrons of an occupied orbital; long double keeps the reference sum tighter than the
        // report's.
        direct += 2 * mine / all;
      }
      EXPECT_NEAR(c1, static_cast<double>(direct), 1e-10);
      EXPECT_NEAR(c1, 6.1548, 5e-5);
    }
  }
}

TEST(CompositionReportDvb, FiltersByAtomsAosAndFragments) {
  LOAD_OR_SKIP(l, "dvb_sp.out");
  TMoUnit& u = *l->unit;
  {
    // Atom filter "C1" with AO filter "pz": only C 1-1pz survives in the HOMO.
    const auto lines = Report(u, u.MOsSet(), 1, 2, 0, "C1", "pz");
    EXPECT_NE(std::find(lines.begin(), lines.end(), "   Atoms filter =  \"C1\""), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "   AOs filter =    \"pz\""), lines.end());
    const std::string& homo = *LineOf(lines, 35);
    EXPECT_EQ(homo, "  35    -4.065 bg   0.39 (C 1-1pz)");
  }
  {
    // Shells and angular momenta: rows named as the filter sees them.
    const auto shells = Report(u, u.MOsSet(), 1, 0, 1, "C15", "p1");
    EXPECT_EQ(*LineOf(shells, 35), "  35    -4.065 bg   0.17 (C 15-p1)");  // cclib: 0.1725 on C15
    const auto ls = Report(u, u.MOsSet(), 1, 0, 2, "c1", "s");
    // The lowercase "c1" still matches, and it selects atom 1 alone, not every atom whose number
    // starts with 1.
    EXPECT_EQ(*LineOf(ls, 11), "  11   -21.927 ag   0.16 (C 1-s)");  // "c1" is atom 1, not 11 to 16
  }
  {
    ASSERT_TRUE(u.CalcOverlapMatrix());
    // A bare number selects the atom with that number, so every item of every listed orbital must
    // sit on C 15.
    const auto lines = Report(u, u.MOsSet(), 1, 0, 0, "15");
    for (int k = 6; k <= 45; ++k)
      for (size_t p = LineOf(lines, k)->find(" ("); p != std::string::npos; p = LineOf(lines, k)->find(" (", p + 1))
        EXPECT_EQ(LineOf(lines, k)->substr(p + 2, 5), "C 15-");
  }
  {
    TIntegerList ring;
    // The first six atoms form a fragment named "Ring"; the filter "ring" below matches it in
    // lowercase.
    for (int a : {0, 1, 2, 3, 4, 5}) ring.Add(a);
    auto g = std::make_unique<TGroupOfAtoms>(u.LstOfAtoms(), ring);
    g->Name = "Ring";
    u.AtomsGroups()->Add(std::move(g));
    TCompositionCuts cuts;
    // Without a threshold nothing is dropped for size, so the single HOMO item comes only from the
    // fragment filter.
    cuts.ThresholdText = "";
    const auto lines = Report(u, u.MOsSet(), 1, 0, 4, "ring", "", cuts);
    EXPECT_NE(std::find(lines.begin(), lines.end(), "   Fragments filter =  \"ring\""), lines.end());
    const std::string& homo = *LineOf(lines, 35);
    EXPECT_EQ(CountItems(homo), 1) << homo;
    EXPECT_NE(homo.find("(Ring)"), std::string::npos) << homo;
    // Without the filter the rest group follows.
    const auto all = Report(u, u.MOsSet(), 1, 0, 4, "", "", cuts);
    EXPECT_NE(LineOf(all, 35)->find("(Other)"), std::string::npos);
  }
}

TEST(CompositionReportDvb, UnrestrictedSeparatorsAndBetaNumbers) {
  LOAD_OR_SKIP(l, "dvb_un_sp.out");
  TMoUnit& u = *l->unit;
  ASSERT_TRUE(u.IsUHF);
  ASSERT_NE(l->twin, nullptr);
  ASSERT_EQ(u.HOMONumber(), 35);
  ASSERT_EQ(l->twin->HOMONumber(), 34);
  // The same unit gives alpha with spin 1 and beta with spin 2; the beta separator follows the
  // twin's HOMO, 34.
  const auto alpha = Report(u, u.MOsSet(), 1, 2, 0);
  const auto beta = Report(u, u.MOsSet(), 2, 2, 0);
  EXPECT_EQ(SeparatorsAfter(alpha), std::vector<int>{35});
  EXPECT_EQ(SeparatorsAfter(beta), std::vector<int>{34});
  // The beta list is cut with the alpha numbers: 6 to 45.
  for (int k = 1; k <= 60; ++k) EXPECT_EQ(LineOf(beta, k) != nullptr, k >= 6 && k <= 45) << k;
}

TEST(CompositionReportDvb, SpinNaturalOrbitals) {
  LOAD_OR_SKIP(l, "dvb_un_sp.out");
  TMoUnit& u = *l->unit;
  // Built from the MO set of the unrestricted calculation.
  auto dm = TDensityMatrix::Create(*u.MOsSet());
  ASSERT_NE(dm, nullptr);
  auto nos = CalcNaturalOrbitalsSet(*dm, 4);
  ASSERT_NE(nos, nullptr);
  nos->Name = "Spin natural orbitals";
  TCustomOrbitalsSet* set = nos.get();
  u.CustomOrbitalsSets()->Add(std::move(nos));
  // Natural orbitals carry no energies, so the report has no energy cuts and no HOMO separator.
  ASSERT_FALSE(set->HasEnergy());
  ASSERT_TRUE(u.CalcOverlapMatrix());
  const auto lines = Report(u, set, 1, 1, 3);
  EXPECT_EQ(std::find(lines.begin(), lines.end(), "  Orbitals filter:"), lines.end());
  EXPECT_TRUE(SeparatorsAfter(lines).empty());
  double sum = 0;
  for (int k = 1; k <= 60; ++k) {
    ASSERT_NE(LineOf(lines, k), nullptr) << k;
    const TCustomOrbital* o = set->GetOrb(k - 1, 1);
    sum += o->OccupationNum;
    // The occupation stands where the energy would.
    const std::string head = Format("%4d %9.3f ", {k, o->OccupationNum});
    EXPECT_EQ(LineOf(lines, k)->rfind(head, 0), 0u) << *LineOf(lines, k);
  }
  // The calculation has one more alpha than beta occupied orbital (35 against 34), matching the
  // total of 1 expected here.
  EXPECT_NEAR(sum, 1.0, 1e-4);
}

#endif  // ZT_MO_DIAGRAM_HAVE_IMPORT

}  // namespace
