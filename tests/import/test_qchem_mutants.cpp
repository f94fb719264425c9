// Damaged Q-Chem and Spartan files: cuts, a binary and an empty file, and seeded mutants of every
// fixture (real Q-Chem outputs, the hand-made Q-Chem layouts, the Spartan output and its two
// companions).  Each load either succeeds with a consistent calculation (a Q-Chem output's holding
// what the damaged file states: JudgeMutant in mutation_util.h) or ends with a message;
// none crashes (the AddressSanitizer build is the referee), hangs (a watchdog ends the run) or
// leaks.
//
// ZT_MUTATION_SCALE=<n> multiplies the number of mutants (default 1) and ZT_MUTATION_SEED picks
// another series, for a longer search; a mutant that fails is written to the temporary folder and named in the failure, to be kept in
// tests/data/import/qchem/ once the reader is mended.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <random>
#include <thread>

#include "import/dialogs.h"
#include "orbitals/spectra.h"
#include "mutation_util.h"
#include "test_qchem_util.h"

namespace {

using namespace zt;
using namespace zt_test_qchem;

std::string ReadAll(const std::string& path) {
  std::string s;
  for (const std::string& line : ReadTextFileLines(path)) s += line + "\n";
  return s;
}

using zt_mutation::TWatchdog;

// One seeded mutation of one to three faults: a cut, a line deleted, repeated or emptied, a byte
// flipped, a digit made a letter, a number made huge or negative, or the line ends of a region
// made CR.
std::string Mutate(const std::string& text, std::mt19937_64& rnd) {
  static const std::vector<std::string> numbers = {"99999999999", "2147483647", "-7",        "0",
                                                   "-2147483648", "4000000",    "**********"};
  return zt_mutation::MutateSeveral(text, rnd, numbers, 4000);
}

// A loaded calculation is consistent: orbitals with NBF coefficients or none, the atoms' AOs and
// the basis the size of the coefficients, amplitudes naming orbitals of the basis; and the
// usual operations on it run.
void CheckConsistent(const TLoaded& calc, const std::string& what) {
  const TMoUnit& u = calc.U();
  const int nbf = u.MoList()->NumberOfBasisFunctions;
  ASSERT_GT(nbf, 0) << what;
  ASSERT_GT(u.MoList()->FAlphaOrbitals->Count(), 0) << what;
  const int aos = u.LstOfAtoms()->TotalAOCount();
  ASSERT_TRUE(aos == 0 || aos == nbf) << what << ": " << aos << " AOs, " << nbf << " functions";
  ASSERT_TRUE(u.Basis()->IsEmpty() || u.Basis()->Size() == nbf) << what;
  for (const TCustomOrbitals* list : {u.MoList()->FAlphaOrbitals, u.MoList()->FBetaOrbitals}) {
    if (!list) continue;
    for (int i = 0; i < list->Count(); ++i) {
      const int n = list->Get(i)->Size();
      ASSERT_TRUE(n == 0 || n == nbf) << what;
    }
    list->LCAOMatrix();
    list->GetLargestMOCoefficient();
  }
  EXPECT_EQ(u.IsUHF, calc.beta != nullptr) << what;
  for (int s = 0; s < u.WorkExS()->CalculatedSpectrs->Count(); ++s) {
    const TExcitedStates& states = *u.WorkExS()->CalculatedSpectrs->Get(s)->ExcitedStates();
    for (int k = 0; k < states.Count(); ++k) {
      const TExAmplitudesVectors& vs = *states.Get(k)->ExAmplitudesVectors();
      for (int v = 0; v < vs.Count(); ++v)
        for (int a = 0; a < vs.Get(v)->Count(); ++a) {
          const int from = vs.Get(v)->Get(a)->FromOrbs->Get(0)->MoNum;
          ASSERT_TRUE(from >= 1 && from <= nbf) << what;
        }
    }
  }
  const_cast<TMoUnit&>(u).MOsSet();
}

// What a mutant's load is judged against: the undamaged text, loaded from the same path.
struct TJudgement {
  const std::string* original = nullptr;
  const std::string* mutant = nullptr;
  const TMoUnit* undamaged = nullptr;
};

// One load: success with a consistent calculation, or a failure the user was told about.  With
// `judge`, the calculation holds what the damaged text states.
void LoadOne(const std::string& path, int fileType, const std::string& what, const TJudgement* judge = nullptr) {
  TMessages messages;
  auto calc = LoadAs(path, fileType);
  if (calc->ok)
    CheckConsistent(*calc, what);
  else
    EXPECT_FALSE(messages.texts.empty()) << what << ": refused without a message";
  if (judge)
    EXPECT_EQ(zt_mutation::JudgeMutant(*judge->original, *judge->mutant, fileType, calc->ok ? calc->unit.get() : nullptr,
                                       judge->undamaged),
              "")
        << what;
  // The reader's two operations on their own: failures are the program's exceptions.
  if (fileType == 7) {
    try {
      TAtoms atoms;
      TQchemReader::ReadBasis(path, atoms, false, false, false);
    } catch (const zt::Exception&) {
    } catch (const std::exception& e) {
      ADD_FAILURE() << what << ": ReadBasis raised a foreign error: " << e.what();
    }
    try {
      int lineNum = 0;
      TQchemReader::ReadCISSpectrum(path, lineNum, nullptr, 5, 4);
    } catch (const zt::Exception&) {
    } catch (const std::exception& e) {
      ADD_FAILURE() << what << ": ReadCISSpectrum raised a foreign error: " << e.what();
    }
  }
}

std::vector<std::string> QchemFixtureNames() {
  return {"dvb_sp.out", "dvb_sp_un.out", "dvb_td.out", "water_cis.out", "C_bigbasis.out", "MoOCl4_sp.out"};
}

TEST(QchemBadInput, CutFilesAndABinaryFile) {
  TTempDir dir("zt_qchem_bad");
  TWatchdog dog(std::chrono::seconds(20));
  std::vector<std::string> paths = {QchemData("water_rules.out"), QchemData("rohf.out"), QchemData("h_doublet.out")};
  if (FixturesPresent())
    for (const std::string& n : QchemFixtureNames()) paths.push_back(QchemFixture(n));
  for (const std::string& path : paths) {
    const std::string text = ReadAll(path);
    for (int percent : {10, 50, 90}) {
      const std::string what = path + " cut at " + std::to_string(percent) + "%";
      dog.Tick(what);
      LoadOne(dir.Write("cut.out", text.substr(0, text.size() * percent / 100)), 7, what);
    }
  }
  std::string binary;
  std::mt19937_64 rnd(7);
  for (int i = 0; i < 200000; ++i) binary += static_cast<char>(rnd() % 256);
  for (int type : {7, 10}) {
    dog.Tick("binary");
    LoadOne(dir.Write("binary.out", binary), type, "binary");
    dog.Tick("empty");
    LoadOne(dir.Write("empty.out", ""), type, "empty");
  }
}

// Damage inside "Orbital Energies (a.u.)" used to end the listing where it stood, and the orbitals
// before it loaded as the whole calculation.  Each damaged copy is refused with the line of the
// damage; a copy cut inside the listing says that the file ends early, in its last line.
TEST(QchemBadInput, DamagedEnergyListing) {
  using TLines = std::vector<std::string>;
  struct TCase {
    const char* what;
    const char* file;
    std::function<void(TLines&)> damage;  // on the lines of the file, line n at index n - 1
    std::string message;                  // the end of the message, after "Cannot read file '...'\r"
  };
  const auto set = [](int line, const char* text) { return [=](TLines& l) { l[line - 1] = text; }; };
  const auto erase = [](int line) { return [=](TLines& l) { l.erase(l.begin() + (line - 1)); }; };
  const auto keep = [](int lines) { return [=](TLines& l) { l.resize(lines); }; };
  const std::vector<TCase> cases = {
      // rows_24.out: 5 occupied energies (lines 20, 21), "-- Virtual --" (22), then rows of
      // 8, 8 and 3 energies with their labels (23 to 28), a blank line and the closing rule (30).
      {"blank energy row after \"-- Virtual --\"", "rows_24.out", set(23, ""),
       "Error in line 23 or next\rthe orbital energies stop here, but rows of the listing follow in line 24"},
      {"blank energy row inside the virtual section", "rows_24.out", set(25, "   "),
       "Error in line 25 or next\rthe orbital energies stop here, but rows of the listing follow in line 26"},
      {"blank energy row of the occupied section", "rows_24.out", set(20, ""),
       "Error in line 20 or next\rthe occupied orbitals end here after 0 of 5"},
      {"damaged energy row", "rows_24.out", set(25, "  -3.500  -3.0x0  -2.500  -2.000  -1.500  -1.000  -0.500   0.000"),
       "Error in line 25 or next\rthis row of orbital energies cannot be read"},
      {"energy row with a value lost", "rows_24.out", set(23, "  -7.500  -7.000  -6.500  -6.000  -5.500  -5.000  -4.500"),
       "Error in line 24 or next\rthe symmetry labels of the 7 orbital energies above were expected here"},
      {"energy and label rows with a value lost", "rows_24.out",
       [](TLines& l) {
         l[22] = "  -7.500  -7.000  -6.500  -6.000  -5.500  -5.000  -4.500";
         l[23] = "  6 A1    7 A2    8 B1    9 B2   10 A1   11 A2   12 B1";
       },
       "Error in line 25 or next\rthe orbital energies go on after a row of 7 values, which ends a listing"},
      {"damaged label row", "rows_24.out", set(26, " 14 A1   15 A2   16 B1   1? B2   18 A1   19 A2   20 B1   21 B2"),
       "Error in line 26 or next\rthe symmetry labels of the 8 orbital energies above were expected here"},
      {"blank label row", "rows_24.out", set(24, ""),
       "Error in line 24 or next\rthe symmetry labels of the 8 orbital energies above were expected here"},
      {"label row lost", "rows_24.out", erase(24),
       "Error in line 24 or next\rthe symmetry labels of the 8 orbital energies above were expected here"},
      {"energy row lost", "rows_24.out", erase(23),
       "Error in line 23 or next\rthis row of orbital energies cannot be read"},
      {"\"-- Virtual --\" lost", "rows_24.out", erase(22),
       "Error in line 22 or next\rthe line \"-- Virtual --\" was expected here, after the 5 occupied orbitals"},
      {"more orbitals than basis functions", "rows_24.out",
       set(12, " There are 12 shells and 20 basis functions"),
       "Error in line 25 or next\rthe listing holds more orbitals (21) than basis functions (20)"},
      {"closing rule damaged", "rows_24.out", set(30, " -------------------x------------------"),
       "Error in line 30 or next\rthe closing line of the orbital energies was expected here"},
      {"cut after an energy row", "rows_24.out", keep(25),
       "Error in line 25 or next\rThe file ends early, in line 25."},
      {"cut after a label row", "rows_24.out", keep(26),
       "Error in line 26 or next\rThe file ends early, in line 26."},
      {"cut after the last row", "rows_24.out", keep(28),
       "Error in line 28 or next\rThe file ends early, in line 28."},
      {"cut before the closing rule", "rows_24.out", keep(29),
       "Error in line 29 or next\rThe file ends early, in line 29."},
      {"cut after \"-- Virtual --\"", "rows_24.out", keep(22),
       "Error in line 22 or next\rThe file ends early, in line 22."},
      // rohf.out: 4 doubly occupied (37), 1 singly occupied (40), 3 virtual energies (43).
      {"restricted open shell: blank virtual row", "rohf.out", set(43, ""),
       "Error in line 43 or next\rthe orbital energies stop here, but rows of the listing follow in line 44"},
      {"restricted open shell: singly occupied row lost", "rohf.out", [](TLines& l) { l.erase(l.begin() + 39, l.begin() + 41); },
       "Error in line 40 or next\rthe singly occupied orbitals end here after 0 of 1"},
      {"restricted open shell: cut in the singly occupied section", "rohf.out", keep(40),
       "Error in line 40 or next\rThe file ends early, in line 40."},
      // h_doublet.out, without symmetries: "-- Occupied --" (18), one energy (19), "-- Virtual --"
      // (20), one energy (21), a blank line and the closing rule (23).
      {"no symmetries: \"-- Virtual --\" damaged", "h_doublet.out", set(20, " -- Virtul --"),
       "Error in line 20 or next\rthe line \"-- Virtual --\" was expected here, after the 1 occupied orbitals"},
      {"no symmetries: a row too many", "h_doublet.out", [](TLines& l) { l.insert(l.begin() + 21, "   0.700"); },
       "Error in line 22 or next\rthe listing holds more orbitals (3) than basis functions (2)"},
      {"no symmetries: damaged occupied row", "h_doublet.out", set(19, "  -0.5O0"),
       "Error in line 19 or next\rthis row of orbital energies cannot be read"},
      {"no symmetries: cut after the last energy", "h_doublet.out", keep(21),
       "Error in line 21 or next\rThe file ends early, in line 21."},
  };
  TTempDir dir("zt_qchem_energies");
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    TLines lines = ReadTextFileLines(QchemData(c.file));
    c.damage(lines);
    const std::string path = dir.WriteLines("damaged.out", lines);
    TMessages messages;
    const auto r = LoadQchem(path);
    EXPECT_FALSE(r->ok);
    EXPECT_EQ(messages.texts.size(), 1u);
    if (!messages.texts.empty()) EXPECT_EQ(messages.texts[0], "Cannot read file '" + path + "'\r" + c.message);
  }
}

// A row of "Standard Nuclear Orientation" lost or repeated used to take an atom away or add one
// without a word.  The electrons are held to the atoms' nuclear charges and the charge of the
// input's $molecule section: each damaged copy is refused with both numbers.
TEST(QchemBadInput, OrientationRowLostOrRepeated) {
  ZT_QCHEM_NEED_FIXTURES();
  using TLines = std::vector<std::string>;
  struct TCase {
    const char* what;
    std::function<void(TLines&)> damage;  // dvb_sp.out: the rows of the 20 atoms are lines 165 to 184
    int atomsCharge;
    int endLine;
  };
  const std::vector<TCase> cases = {
      {"a carbon row lost", [](TLines& l) { l.erase(l.begin() + 169); }, 63, 1701},
      {"the last row lost", [](TLines& l) { l.erase(l.begin() + 183); }, 68, 1701},
      {"a carbon row repeated", [](TLines& l) { l.insert(l.begin() + 166, l[165]); }, 76, 1703},
  };
  TTempDir dir("zt_qchem_orientation");
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    TLines lines = ReadTextFileLines(QchemFixture("dvb_sp.out"));
    c.damage(lines);
    const std::string path = dir.WriteLines("damaged.out", lines);
    TMessages messages;
    const auto r = LoadQchem(path);
    EXPECT_FALSE(r->ok);
    ASSERT_FALSE(messages.texts.empty());
    EXPECT_EQ(messages.texts.back(), "Cannot read file '" + path + "'\rThe orbital listing ended in line " +
                                         std::to_string(c.endLine) +
                                         ": its occupied orbitals hold 70 electrons, but the nuclear charges of the atoms (" +
                                         std::to_string(c.atomsCharge) + ") and the charge 0 stated in line 138 give " +
                                         std::to_string(c.atomsCharge) + ".");
  }
}

// The title line of "Standard Nuclear Orientation" deleted or overwritten used to leave the
// load without atoms (outputs that print no coefficients), or with atoms at the origin and no
// basis (those that do), without a word.  Each damaged copy is refused: the atoms were not found,
// in the line where the title was expected.  The copy as it was loads with its atoms.
TEST(QchemBadInput, OrientationTitleDeletedOrOverwritten) {
  std::vector<std::string> files = {QchemData("water_rules.out"), QchemData("rohf.out"), QchemData("h_doublet.out")};
  if (FixturesPresent())
    for (const char* name :
         {"dvb_sp.out", "dvb_sp_un.out", "dvb_td.out", "water_cis.out", "MoOCl4_sp.out", "C_bigbasis.out"})
      files.push_back(QchemFixture(name));
  TTempDir dir("zt_qchem_orientation_title");
  for (const std::string& file : files) {
    SCOPED_TRACE(file);
    const std::vector<std::string> original = ReadTextFileLines(file);
    const auto title = std::find_if(original.begin(), original.end(), [](const std::string& l) {
      return l.find("Standard Nuclear Orientation") != std::string::npos;
    });
    ASSERT_NE(title, original.end());
    const int titleLine = static_cast<int>(title - original.begin()) + 1;
    {
      TMessages messages;
      const auto r = LoadQchem(file);
      ASSERT_TRUE(r->ok) << (messages.texts.empty() ? "" : messages.texts[0]);
      EXPECT_GT(r->U().LstOfAtoms()->Count(), 0);
    }
    struct TDamage {
      const char* what;
      bool keepLine;     // the title's line stays, overwritten
      std::string with;  // its new text
      int line;          // the line of the message
    };
    for (const TDamage& d : {TDamage{"deleted", false, "", titleLine - 1},
                             TDamage{"overwritten", true, "             Standard Nuclear 0rientation (Angstroms)", titleLine},
                             TDamage{"overwritten by noise", true, "#@!%&*", titleLine}}) {
      SCOPED_TRACE(d.what);
      std::vector<std::string> lines = original;
      if (d.keepLine)
        lines[static_cast<size_t>(titleLine - 1)] = d.with;
      else
        lines.erase(lines.begin() + (titleLine - 1));
      const std::string path = dir.WriteLines("damaged.out", lines);
      TMessages messages;
      const auto r = LoadQchem(path);
      EXPECT_FALSE(r->ok);
      ASSERT_EQ(messages.texts.size(), 1u) << (messages.texts.empty() ? "" : messages.texts.back());
      EXPECT_EQ(messages.texts[0], "Cannot read file '" + path + "'\rError in line " + std::to_string(d.line) +
                                       " or next\rThe atoms were not found: the file holds no table \"Standard "
                                       "Nuclear Orientation\".");
    }
  }
}

// A damaged line of orbital numbers in "MOLECULAR ORBITAL COEFFICIENTS" used to end the listing
// where it stood: the orbitals after it kept their energies and lost their coefficients without
// a word.  Each damaged copy is refused with the line of the numbers.
TEST(QchemBadInput, DamagedOrbitalNumbersOfTheCoefficients) {
  struct TCase {
    const char* what;
    std::string path;  // "" when the fixtures are absent
    int line;          // the line of orbital numbers
    std::string from, to;
    std::string message;  // after "Cannot read file '...'\r"
  };
  const std::string dvbUn = FixturesPresent() ? QchemFixture("dvb_sp_un.out") : "";
  const std::vector<TCase> cases = {
      // water_rules.out: orbitals 1 to 6 (line 85), then 7 (line 94) of 7 basis functions
      {"the last group's number made a letter", QchemData("water_rules.out"), 94, "7", "x",
       "Error in line 94 or next\rthe numbers of the orbitals from 7 on cannot be read"},
      {"a number made asterisks", QchemData("water_rules.out"), 85, "3", "**",
       "Error in line 85 or next\rthe numbers of the orbitals from 1 on cannot be read"},
      {"a number replaced by another", QchemData("water_rules.out"), 85, "6", "9",
       "Error in line 85 or next\rthe numbers of the orbitals 1 to 6 were expected in this line"},
      {"a number split in two", QchemData("water_rules.out"), 85, "5", "5 5",
       "Error in line 85 or next\rthe numbers of the orbitals 1 to 7 were expected in this line"},
      // dvb_sp_un.out prints 40 orbitals of each spin; the beta group 31 to 36 opens in line 3715
      {"a beta group's number damaged", dvbUn, 3715, "33", "3x",
       "Error in line 3715 or next\rthe numbers of the orbitals from 31 on cannot be read"},
  };
  TTempDir dir("zt_qchem_numbers");
  for (const TCase& c : cases) {
    if (c.path.empty()) continue;
    SCOPED_TRACE(c.what);
    std::vector<std::string> lines = ReadTextFileLines(c.path);
    ASSERT_GE(static_cast<int>(lines.size()), c.line);
    std::string& numbers = lines[static_cast<size_t>(c.line - 1)];
    const size_t at = numbers.find(" " + c.from + " ") != std::string::npos ? numbers.find(" " + c.from + " ") + 1
                                                                            : numbers.rfind(" " + c.from) + 1;
    ASSERT_EQ(numbers.compare(at, c.from.size(), c.from), 0) << numbers;
    numbers.replace(at, c.from.size(), c.to);
    const std::string path = dir.WriteLines("damaged.out", lines);
    TMessages messages;
    const auto r = LoadQchem(path);
    EXPECT_FALSE(r->ok);
    ASSERT_EQ(messages.texts.size(), 1u);
    EXPECT_EQ(messages.texts[0], "Cannot read file '" + path + "'\r" + c.message);
  }
}

// Q-Chem drops linearly dependent functions and then lists fewer orbitals than the basis has: a
// listing that ends as Q-Chem ends it loads what it lists, and the difference is said once.
TEST(QchemBadInput, EnergyListingShorterThanTheBasis) {
  using TLines = std::vector<std::string>;
  struct TCase {
    const char* what;
    std::function<void(TLines&)> shorten;
    int orbitals;
  };
  const std::vector<TCase> cases = {
      {"the last row pair left out", [](TLines& l) { l.erase(l.begin() + 26, l.begin() + 28); }, 21},
      {"a shorter last row",
       [](TLines& l) {
         l[26] = "   0.500   1.000";
         l[27] = " 22 A1   23 A2";
       },
       23},
  };
  TTempDir dir("zt_qchem_energies");
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    TLines lines = ReadTextFileLines(QchemData("rows_24.out"));
    c.shorten(lines);
    TMessages messages;
    const auto r = LoadQchem(dir.WriteLines("short.out", lines));
    ASSERT_TRUE(r->ok);
    ASSERT_EQ(r->U().MoList()->FAlphaOrbitals->Count(), c.orbitals);
    EXPECT_EQ(r->U().MoList()->FAlphaOrbitals->Get(c.orbitals - 1)->Symmetry(), c.orbitals == 21 ? "b2" : "a2");
    ASSERT_EQ(messages.texts.size(), 1u);
    const int end = c.orbitals == 21 ? 27 : 29;
    EXPECT_EQ(messages.texts[0], "The file lists " + std::to_string(c.orbitals) +
                                     " orbitals for 24 basis functions: the listing may have been cut (it ended in line " +
                                     std::to_string(end) + ").");
  }
}

TEST(QchemBadInput, SeededMutants) {
  TTempDir dir("zt_qchem_mut");
  TWatchdog dog(std::chrono::seconds(20));
  struct TCase {
    std::string path;
    int mutants;
  };
  std::vector<TCase> cases = {{QchemData("water_rules.out"), 150},
                              {QchemData("rows_24.out"), 60},
                              {QchemData("h_doublet.out"), 60},
                              {QchemData("rohf.out"), 100}};
  if (FixturesPresent()) {
    cases.push_back({QchemFixture("water_cis.out"), 40});
    cases.push_back({QchemFixture("dvb_td.out"), 30});
    cases.push_back({QchemFixture("MoOCl4_sp.out"), 20});
    cases.push_back({QchemFixture("dvb_sp.out"), 12});
    cases.push_back({QchemFixture("dvb_sp_un.out"), 8});
    cases.push_back({QchemFixture("C_bigbasis.out"), 10});
  }
  const int factor = zt_mutation::HuntScale();
  uint64_t seed = zt_mutation::HuntSeed(100);
  for (const TCase& c : cases) {
    const std::string text = ReadAll(c.path);
    // the undamaged text from the path the mutants take: the reference of every judgement
    zt_mutation::ResetLoadRandomness();
    auto undamaged = LoadAs(dir.Write("mutant.out", text), 7);
    const auto load = [&](const std::string& m, const std::string& what) {
      const TJudgement judge{&text, &m, undamaged->ok ? undamaged->unit.get() : nullptr};
      LoadOne(dir.Write("mutant.out", m), 7, what, &judge);
      return ::testing::Test::HasFailure() ? std::string("failed") : std::string();
    };
    const auto keep = [&](int, const std::string& m) {
      return zt_mutation::KeepMutant((std::filesystem::temp_directory_path() / "zt_qchem_failed_mutant.out").string(),
                                     m);
    };
    std::mt19937_64 rnd(seed++);
    zt_mutation::RunMutants(dog, c.path, text, c.mutants * factor, rnd, Mutate, load, keep, /*stopAtFirst=*/true);
    if (::testing::Test::HasFailure()) return;
    // Damage in the job time and farewell lines after the last result changes nothing.
    const zt_mutation::TUnusedLines unused = zt_mutation::UnusedLinesOf(text, 7);
    if (unused.Empty()) continue;
    std::mt19937_64 tailRnd(0x7a11ULL + seed);
    zt_mutation::RunMutants(
        dog, c.path + " (unused lines)", text, 4, tailRnd,
        [&](const std::string& t, std::mt19937_64& r) { return zt_mutation::MutateWithin(t, unused.Begin, unused.End, r); },
        load, keep, /*stopAtFirst=*/true);
    if (::testing::Test::HasFailure()) return;
  }
}

// Outputs of CIS and TDDFT runs with a state's header damaged or lost, or cut anywhere after
// the first state: each is refused, loads the states of the undamaged file, or says what it
// lost (a spectrum refused, a cut file).
TEST(QchemBadInput, StateHeadersDamagedAndFilesCut) {
  TTempDir dir("zt_qchem_states");
  TWatchdog dog(std::chrono::seconds(20));
  std::vector<std::string> paths = {QchemData("water_rules.out"), QchemData("rohf.out")};
  if (FixturesPresent()) {
    paths.push_back(QchemFixture("dvb_td.out"));
    paths.push_back(QchemFixture("water_cis.out"));
  }
  uint64_t seed = zt_mutation::HuntSeed(0x5747e5ULL);
  for (const std::string& path : paths) {
    const std::string text = ReadAll(path);
    const auto undamaged = LoadAs(dir.Write("mutant.out", text), 7);
    ASSERT_TRUE(undamaged->ok) << path;
    ASSERT_GT(zt_mutation::StateCount(undamaged->U()), 0) << path;
    std::mt19937_64 rng(seed++);
    for (int i = 0; i < 24 * zt_mutation::HuntScale(); ++i) {
      std::string mutant;
      if (i % 3 == 2) {  // cut after the first state
        const size_t from = text.find("Excited state");
        mutant = text.substr(0, from + static_cast<size_t>(rng() % (text.size() - from)));
      } else {
        mutant = zt_mutation::MutateLineWith(text, "Excited state", rng, {"0", "1", "3", "99"});
      }
      const std::string what = path + " mutant " + std::to_string(i);
      dog.Tick(what);
      TMessages messages;
      const auto l = LoadAs(dir.Write("mutant.out", mutant), 7);
      if (!l->ok) {
        EXPECT_FALSE(messages.texts.empty()) << what << ": refused without a message";
        continue;
      }
      const std::string fault = zt_mutation::StatesFault(l->unit.get(), undamaged->U(), messages.texts);
      if (!fault.empty())
        ADD_FAILURE() << what << ": " << fault << " (kept as "
                      << zt_mutation::KeepMutant((std::filesystem::temp_directory_path() / "zt_qchem_states_failed.out").string(),
                                                 mutant)
                      << ")";
    }
  }
}

// Spartan: the output, the archive and the voutput mutated one at a time, the other two intact;
// both companions present, so no question is asked.  A load with a damaged voutput keeps the
// excited states of the undamaged one, or says why it does not.
TEST(QchemBadInput, SpartanMutants) {
  TWatchdog dog(std::chrono::seconds(20));
  TScriptedSpartanQuestion question;
  TSpartanQuestionScope scope(&question);
  const std::string files[3] = {ReadAll(SpartanData("water_rhf.out")), ReadAll(SpartanData("archive_pure")),
                                ReadAll(SpartanData("voutput"))};
  const std::string uhf = ReadAll(SpartanData("water_uhf.out"));
  const int factor = zt_mutation::HuntScale();
  // The undamaged load, to hold the excited states of a load with a damaged voutput to.
  TTempDir intact("zt_spartan_intact");
  intact.Write("archive", files[1]);
  intact.Write("voutput", files[2]);
  const auto undamaged = LoadAs(intact.Write("water.out", files[0]), 10);
  ASSERT_TRUE(undamaged->ok);
  ASSERT_EQ(zt_mutation::StateCount(undamaged->U()), 2);
  for (int which = 0; which < 4; ++which) {
    std::mt19937_64 rnd(zt_mutation::HuntSeed(500) + which);
    for (int m = 0; m < 80 * factor; ++m) {
      TTempDir dir("zt_spartan_mut");
      std::string texts[3] = {which == 3 ? uhf : files[0], files[1], files[2]};
      texts[which == 3 ? 0 : which] = Mutate(texts[which == 3 ? 0 : which], rnd);
      const std::string output = dir.Write("water.out", texts[0]);
      dir.Write("archive", texts[1]);
      dir.Write("voutput", texts[2]);
      const std::string what = "spartan file " + std::to_string(which) + " mutant " + std::to_string(m);
      dog.Tick(what);
      LoadOne(output, 10, what);
      // A damaged voutput may lose excited states only with a word that says so.
      if (which == 2) {
        TMessages messages;
        const auto l = LoadAs(output, 10);
        if (l->ok) EXPECT_EQ(zt_mutation::StatesFault(l->unit.get(), undamaged->U(), messages.texts), "") << what;
      }
      if (::testing::Test::HasFailure()) FAIL() << what;
    }
  }
  EXPECT_TRUE(question.Calls.empty());
}

// The frame of the Spartan coefficient listings damaged (a "MO:" line's number replaced, a header
// line or a title deleted, a whole block deleted), the companions intact: each load ends with a
// message or holds what the undamaged output holds, fewer orbitals only with the warning that
// names both numbers.
TEST(QchemBadInput, SpartanListingFrameMutants) {
  TWatchdog dog(std::chrono::seconds(20));
  TScriptedSpartanQuestion question;
  TSpartanQuestionScope scope(&question);
  TTempDir dir("zt_spartan_frames");
  dir.Write("archive", ReadAll(SpartanData("archive_pure")));
  dir.Write("voutput", ReadAll(SpartanData("voutput")));
  const std::vector<std::string> headers = {"MO:", "Molecular Orbital Coefficients"};
  uint64_t seed = zt_mutation::HuntSeed(690);
  for (const char* name : {"water_rhf.out", "water_uhf.out"}) {
    const std::string text = ReadAll(SpartanData(name));
    const size_t begin = text.rfind('\n', text.find("Molecular Orbital Coefficients")) + 1;
    const size_t end = text.find(" Mulliken Population");
    auto undamaged = LoadAs(dir.Write("water.out", text), 10);
    ASSERT_TRUE(undamaged->ok) << name;
    std::mt19937_64 rnd(seed++);
    zt_mutation::RunMutants(
        dog, name, text, 24 * zt_mutation::HuntScale(), rnd,
        [&](const std::string& t, std::mt19937_64& r) {
          return t.substr(0, begin) + zt_mutation::MutateListingFrame(t.substr(begin, end - begin), headers, r) +
                 t.substr(end);
        },
        [&](const std::string& m, const std::string& what) {
          TMessages messages;
          auto calc = LoadAs(dir.Write("water.out", m), 10);
          if (!calc->ok) return messages.texts.empty() ? what + ": refused without a message" : std::string();
          return zt_mutation::LoadedCalculationFault(calc->U(), m, 10, undamaged->unit.get());
        },
        [&](int, const std::string& m) {
          return zt_mutation::KeepMutant(
              (std::filesystem::temp_directory_path() / "zt_spartan_failed_frame_mutant.out").string(), m);
        });
  }
  EXPECT_TRUE(question.Calls.empty());
}

}  // namespace
