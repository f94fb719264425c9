// Files that hold several runs: a job with a follow-up step, a restarted run appended to its first
// attempt, outputs joined by a script.  The load takes one run whole - the last finished one - and
// says once that the file holds several; a run it cannot read is refused with that said too.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/linereader.h"
#include "gaussian_test_util.h"
#include "import/filetype.h"
#include "import/moUnitRead.h"
#include "import/readfile.h"
#include "import/runs.h"
#include "import_test_util.h"
#include "load_test_util.h"
#include "orbitals/calculation.h"
#include "orbitals/spectra.h"
#include "test_dirac_util.h"

namespace {

using namespace zt;
using zt_test::TTempDir;
using zt_test_gaussian::TMessageRecorder;

std::string Fixture(const std::string& name) { return std::string(ZT_FIXTURES_DIR) + "/" + name; }

std::string Text(const std::string& path) { return zt_test::ReadFileText(path); }

using zt_test::FirstLines;

int LineCount(const std::string& text) {
  int n = 0;
  for (char c : text) n += c == '\n';
  return n + (!text.empty() && text.back() != '\n');
}

using zt_test::Load;
using zt_test::TLoad;

// The number (from 1) of the first line of the text that holds `part`; 0 when none does.
int LineOf(const std::string& text, const std::string& part) {
  const size_t at = text.find(part);
  if (at == std::string::npos) return 0;
  int line = 1;
  for (size_t i = 0; i < at; ++i) line += text[i] == '\n';
  return line;
}

// The line each program ends a finished run with.
std::string EndLine(int code) {
  switch (code) {
    case 1: return "TERMINATED NORMALLY";
    case 2: return "Normal termination of Gaussian";
    case 7: return "Thank you very much for using Q-Chem";
    case 9: return "Total times  cpu:";
    case 15: return "E N D   of   D I R A C  output";
  }
  return {};
}

int Occurrences(const std::string& text, const std::string& part) {
  int n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// ---- the run boundaries ---------------------------------------------------------------------

TEST(FileRuns, RunsAreToldApartByTheLinesTheyOpenAndEndWith) {
  const TRunMarks marks{{"Entering Gaussian System", "Entering Link 1 ="}, "Normal termination"};
  struct TCase {
    const char* what;
    std::string text;
    std::vector<std::pair<int, int>> lines;  // first and last line of each run
    std::vector<bool> complete;
    size_t chosen;
  };
  const std::string head = "header\n Entering Gaussian System\n Entering Link 1 = l1\n body\n";
  const std::string end = " Normal termination of it\n";
  const std::vector<TCase> cases = {
      {"one run", head + end, {{1, 0}}, {true}, 0},
      {"two outputs joined", head + end + head + end, {{1, 5}, {6, 10}}, {true, true}, 1},
      {"a job with a follow-up step", head + end + " Entering Link 1 = l1\n step\n" + end,
       {{1, 5}, {6, 8}}, {true, true}, 1},
      {"a killed attempt, then its restart", head + head + end, {{1, 5}, {6, 9}}, {false, true}, 1},
      {"a finished run, then a cut one", head + end + head, {{1, 5}, {6, 9}}, {true, false}, 0},
      {"nothing finished", head + head, {{1, 5}, {6, 8}}, {false, false}, 1},
      {"CR LF line ends", "a\r\n Entering Link 1 = x\r\n Normal termination\r\n Entering Link 1 = y\r\nb",
       {{1, 3}, {4, 5}}, {true, false}, 0},
      {"lone CR line ends", "a\r Entering Link 1 = x\r Normal termination\r Entering Link 1 = y\r",
       {{1, 3}, {4, 4}}, {true, false}, 0},
      {"a line that names its text twice", " Entering Link 1 = Entering Link 1 =\n body\n Normal termination\n",
       {{1, 0}}, {true}, 0},
  };
  TTempDir dir("zt_runs");
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = dir.Write("runs.out", c.text);
    const std::vector<TRunSlice> runs = FindRuns(path, marks);
    ASSERT_EQ(runs.size(), c.lines.size());
    for (size_t i = 0; i < runs.size(); ++i) {
      EXPECT_EQ(runs[i].FirstLine, c.lines[i].first);
      EXPECT_EQ(runs[i].LastLine, c.lines[i].second);
      EXPECT_EQ(runs[i].Complete, c.complete[i]);
      if (i > 0) EXPECT_EQ(runs[i].Begin, runs[i - 1].End);
    }
    EXPECT_EQ(runs.front().Begin, 0);
    EXPECT_EQ(runs.back().End, static_cast<int64_t>(c.text.size()));
    EXPECT_EQ(ChosenRun(runs), c.chosen);
  }
}

// While a view is in force, every way a reader opens the file sees the one run, with the file's
// own line numbers; other files and the file after the view are seen whole.
TEST(FileRuns, AViewShowsOneRunWithTheFilesLineNumbers) {
  TTempDir dir("zt_runs");
  const std::string path = dir.Write("two.out", "first 1\nfirst 2\r\nsecond 3\nsecond 4\n");
  const std::string other = dir.Write("other.out", "first other\n");
  {
    TFileRunView view(dir.path() + "/./two.out", 17, 34, 2);  // another spelling of the path
    TTextFile f(path);
    int lineNo = 0;
    std::string s;
    ResetAndReadLine(lineNo, f, s);
    ASSERT_TRUE(FindLine(lineNo, f, s, "second"));
    EXPECT_EQ(lineNo, 3);
    EXPECT_EQ(s, "second 3");
    ASSERT_TRUE(FindLastLine(lineNo, f, s, "second"));
    EXPECT_EQ(lineNo, 4);
    EXPECT_EQ(ReadTextFileLines(path), (std::vector<std::string>{"", "", "second 3", "second 4"}));
    EXPECT_FALSE(FileContainsText(path, "first"));
    EXPECT_TRUE(FileContainsText(path, "SECOND 4"));
    EXPECT_TRUE(FileContainsText(other, "first"));
    TFileSearch search;
    search.SetFilename(path);
    search.SetPattern("second");
    EXPECT_EQ(search.FindFirst(), 0);
  }
  EXPECT_TRUE(FileContainsText(path, "first"));
  EXPECT_EQ(ReadTextFileLines(path).size(), 4u);
  EXPECT_EQ(ReadTextFileLines(path)[0], "first 1");
}

// ---- each program -----------------------------------------------------------------------------

// Two runs joined: the load is the second run whole, and says once that the file holds two.
TEST(FileRuns, TwoRunsJoinedLoadTheLastOneWhole) {
  if (!zt_test::FixturesPresent()) GTEST_SKIP() << "no fixtures";
  struct TCase {
    const char* first;
    const char* second;
    int code;
    bool uhf;
    int alpha, beta;  // occupied orbitals of each spin
    int orbitals;     // per spin
    int functions;  // 0: the output prints no basis
    int states;
  };
  const std::vector<TCase> cases = {
      // the neutral's restricted orbitals, then the cation's unrestricted ones, and the reverse
      {"gaussian/dvb_sp.out", "gaussian/dvb_un_sp.log", 2, true, 35, 34, 60, 0, 0},
      {"gaussian/dvb_un_sp.log", "gaussian/dvb_sp.out", 2, false, 35, 35, 60, 60, 0},
      // 60 orbitals of STO-3G, then the 10 states over 110 functions of 3-21G*
      {"gamess/dvb_sp.out", "gamess/dvb_td.out", 1, false, 35, 35, 110, 110, 10},
      {"gamess/dvb_td.out", "gamess/dvb_td.out", 1, false, 35, 35, 110, 110, 10},
      {"gamess/dvb_sp.out", "gamess/dvb_un_sp.out", 1, true, 35, 34, 60, 60, 0},
      {"gamess/firefly_dvb_un_sp.out", "gamess/firefly_dvb_td.out", 1, false, 35, 35, 60, 60, 5},
      {"qchem/dvb_sp.out", "qchem/dvb_sp_un.out", 7, true, 35, 34, 60, 60, 0},
      {"qchem/dvb_sp_un.out", "qchem/dvb_sp.out", 7, false, 35, 35, 60, 60, 0},
      // the orbitals of the single point, then the 5 singlet and 5 triplet states of the TDDFT run
      {"qchem/dvb_sp.out", "qchem/dvb_td.out", 7, false, 35, 35, 60, 0, 10},
      {"qchem/dvb_td.out", "qchem/dvb_td.out", 7, false, 35, 35, 60, 0, 10},
      {"nwchem/dvb_un_sp_ks.out", "nwchem/dvb_sp_hf.out", 9, false, 35, 35, 60, 60, 0},
      {"nwchem/dvb_sp_hf.out", "nwchem/dvb_un_sp_ks.out", 9, true, 35, 34, 60, 60, 0},
  };
  TTempDir dir("zt_runs");
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.first) + " + " + c.second);
    const std::string firstText = Text(Fixture(c.first));
    const std::string path = dir.Write("joined.out", firstText + Text(Fixture(c.second)));
    const auto l = Load(path, c.code);
    ASSERT_TRUE(l->ok) << (l->errors.empty() ? "" : l->errors[0]);
    EXPECT_EQ(l->unit->IsUHF, c.uhf);
    EXPECT_EQ(l->AlphaElectrons(), c.alpha);
    EXPECT_EQ(l->BetaElectrons(), c.beta);
    EXPECT_EQ(l->Orbitals(), c.orbitals);
    if (c.uhf && l->unit->IsUHF) EXPECT_EQ(l->unit->MoList()->FBetaOrbitals->Count(), c.orbitals);
    EXPECT_EQ(l->unit->LstOfAtoms()->Count(), 20);
    EXPECT_EQ(l->States(), c.states);
    // Basis and energy are the second run's, as that run alone gives them.
    const auto alone = Load(Fixture(c.second), c.code);
    ASSERT_TRUE(alone->ok);
    EXPECT_EQ(l->unit->Basis()->Size(), alone->unit->Basis()->Size());
    if (c.functions > 0) EXPECT_EQ(l->unit->Basis()->Size(), c.functions);
    EXPECT_EQ(l->unit->MolEnergy, alone->unit->MolEnergy);
    // Said once, with the lines of the run that was read: from the line after the first run's
    // end line to the end of the file.
    const std::string note = "The file holds 2 runs: the last one (lines " +
                             std::to_string(LineOf(firstText, EndLine(c.code)) + 1) + " to " +
                             std::to_string(LineCount(firstText) + LineCount(Text(Fixture(c.second)))) + ") was read.";
    EXPECT_EQ(Occurrences(l->AllWarnings(), note), 1) << l->AllWarnings();
    EXPECT_TRUE(alone->warnings.empty() || alone->AllWarnings().find("runs") == std::string::npos);
  }
}

// Spartan outputs joined (no public Spartan output: the hand-made pair of the Spartan tests): the
// second one whole, with its own kind of result and counts.
TEST(FileRuns, TwoSpartanOutputsJoinedLoadTheLastOne) {
  struct TCase {
    const char* first;
    const char* second;
    bool uhf;
    int alpha, beta;
  };
  for (const TCase& c : {TCase{"water_rhf.out", "water_uhf.out", true, 5, 4},
                         TCase{"water_uhf.out", "water_rhf.out", false, 5, 5}}) {
    SCOPED_TRACE(c.first);
    TTempDir dir("zt_runs");
    const std::string first = Text(zt_test::ImportDataPath(std::string("spartan/") + c.first));
    const std::string second = Text(zt_test::ImportDataPath(std::string("spartan/") + c.second));
    const auto l = Load(dir.Write("joined.out", first + second), 10);
    ASSERT_TRUE(l->ok) << (l->errors.empty() ? "" : l->errors[0]);
    EXPECT_EQ(l->unit->IsUHF, c.uhf);
    EXPECT_EQ(l->AlphaElectrons(), c.alpha);
    EXPECT_EQ(l->BetaElectrons(), c.beta);
    EXPECT_EQ(l->unit->LstOfAtoms()->Count(), 3);
    const std::string note = "The file holds 2 runs: the last one (lines " + std::to_string(LineCount(first) + 1) +
                             " to " + std::to_string(LineCount(first) + LineCount(second)) + ") was read.";
    EXPECT_EQ(Occurrences(l->AllWarnings(), note), 1) << l->AllWarnings();
  }
}

// A DIRAC output twice: one run's spinors over its own functions, not each spinor twice.
TEST(FileRuns, ADiracOutputTwiceLoadsOneRun) {
  if (!zt_test::FixturesPresent()) GTEST_SKIP() << "no fixtures";
  struct TCase {
    const char* output;
    const char* basis;
    int spinors, functions, atoms;
  };
  for (const TCase& c : {TCase{"F2_F2.out", "F_631g.basis.L", 9, 18, 2},
                         TCase{"methane.whitespace_mol.out", "CH4_sto3g_uncontracted.basis.L", 27, 27, 5}}) {
    SCOPED_TRACE(c.output);
    TTempDir dir("zt_runs");
    const std::string once = Text(zt_test::DiracFixture(c.output));
    dir.Write("basis.L", Text(zt_test::DiracData(c.basis)));
    const auto l = Load(dir.Write("twice.out", once + once), 15);
    ASSERT_TRUE(l->ok) << (l->errors.empty() ? "" : l->errors[0]);
    const TBiSpinorMOs& spinors = *l->unit->MOsSet4c.get()->SpinorMOs();
    EXPECT_EQ(spinors.Count(), c.spinors);
    EXPECT_EQ(spinors.SizeL(), c.functions);
    EXPECT_EQ(l->unit->LstOfAtoms()->Count(), c.atoms);
    EXPECT_EQ(Occurrences(l->AllWarnings(), "The file holds 2 runs: the last one (lines " +
                                                std::to_string(LineOf(once, EndLine(15)) + 1) + " to " +
                                                std::to_string(2 * LineCount(once)) + ") was read."),
              1)
        << l->AllWarnings();
  }
}

// A finished run followed by a run that was cut: the finished one is read, and the cut is said.
TEST(FileRuns, AFinishedRunBeforeACutOneIsTheOneRead) {
  if (!zt_test::FixturesPresent()) GTEST_SKIP() << "no fixtures";
  struct TCase {
    const char* finished;
    const char* cut;
    int code;
    int cutAfter;  // lines of the cut run kept
    bool uhf;
  };
  const std::vector<TCase> cases = {
      {"gaussian/dvb_un_sp.log", "gaussian/dvb_sp.out", 2, 3000, true},
      {"gamess/dvb_sp.out", "gamess/dvb_un_sp.out", 1, 2000, false},
      {"qchem/dvb_sp_un.out", "qchem/dvb_sp.out", 7, 1000, true},
      {"nwchem/dvb_sp_hf.out", "nwchem/dvb_un_sp_ks.out", 9, 1500, false},
  };
  TTempDir dir("zt_runs");
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.finished);
    const std::string finished = Text(Fixture(c.finished));
    const std::string path = dir.Write("restart.out", finished + FirstLines(Text(Fixture(c.cut)), c.cutAfter));
    const auto l = Load(path, c.code);
    ASSERT_TRUE(l->ok) << (l->errors.empty() ? "" : l->errors[0]);
    EXPECT_EQ(l->unit->IsUHF, c.uhf);
    const auto alone = Load(Fixture(c.finished), c.code);
    ASSERT_TRUE(alone->ok);
    EXPECT_EQ(l->unit->MolEnergy, alone->unit->MolEnergy);
    EXPECT_EQ(l->AlphaElectrons(), alone->AlphaElectrons());
    EXPECT_EQ(l->BetaElectrons(), alone->BetaElectrons());
    const int endLine = LineOf(finished, EndLine(c.code));
    const std::string note = "The file holds 2 runs: the last finished one (lines 1 to " + std::to_string(endLine) +
                             ") was read; the run after it (from line " + std::to_string(endLine + 1) + ") was cut.";
    EXPECT_EQ(Occurrences(l->AllWarnings(), note), 1) << l->AllWarnings();
  }
}

// The last run holds no orbitals (an NWChem or Gaussian TDDFT run that prints no vectors; a GAMESS
// run whose vectors were lost): the load is refused, and the message says which run it read rather than
// taking the orbitals of the run before.
TEST(FileRuns, ALastRunWithoutOrbitalsIsRefusedWithTheRunsSaid) {
  if (!zt_test::FixturesPresent()) GTEST_SKIP() << "no fixtures";
  struct TCase {
    const char* first;
    const char* second;
    int code;
    bool loseVectors;  // the second run's eigenvector titles renamed
    const char* said;  // the reader's own words
  };
  // (Gaussian shows its own message for a run without orbitals: that message names the run too.)
  for (const TCase& c :
       {TCase{"nwchem/dvb_sp_hf.out", "nwchem/dvb_td.out", 9, false, "No molecular orbitals set was found"},
        TCase{"gamess/dvb_sp.out", "gamess/water_mp2.out", 1, true, "No molecular orbitals set was found"},
        TCase{"gaussian/dvb_sp.out", "gaussian/dvb_td.out", 2, false, "Cannot read file"}}) {
    SCOPED_TRACE(c.second);
    TTempDir dir("zt_runs");
    const std::string first = Text(Fixture(c.first));
    std::string second = Text(Fixture(c.second));
    if (c.loseVectors)
      for (size_t at = second.find("EIGENVECTORS"); at != std::string::npos; at = second.find("EIGENVECTORS"))
        second.replace(at, 12, "EIGENVALUES.");
    const std::string path = dir.Write("joined.out", first + second);
    const auto l = Load(path, c.code);
    EXPECT_FALSE(l->ok);
    ASSERT_EQ(l->errors.size(), 1u);
    EXPECT_NE(l->errors[0].find("Cannot read file '" + path + "'"), std::string::npos) << l->errors[0];
    EXPECT_NE(l->errors[0].find(c.said), std::string::npos) << l->errors[0];
    EXPECT_NE(l->errors[0].find("The file holds 2 runs: the last one (lines " +
                                std::to_string(LineOf(first, EndLine(c.code)) + 1)),
              std::string::npos)
        << l->errors[0];
  }
}

// GAMESS and Firefly open their runs with their own words ("EXECUTION OF GAMESS BEGUN",
// "EXECUTION OF FIREFLY BEGUN"): a run of one that was cut, then a run of the other, are two
// runs, as two runs of one program are.
TEST(FileRuns, GamessAndFireflyRunsAreToldApart) {
  const TRunMarks* marks = RunMarksOf(1);
  ASSERT_NE(marks, nullptr);
  const std::string gamess = " EXECUTION OF GAMESS BEGUN Mon Aug  5\n body\n";
  const std::string firefly = " EXECUTION OF FIREFLY BEGUN 20:34:51\n body\n";
  const std::string end = " EXECUTION OF FIREFLY TERMINATED NORMALLY\n";
  TTempDir dir("zt_runs");
  for (const std::string& text : {gamess + firefly + end, firefly + gamess + end}) {
    const std::vector<TRunSlice> runs = FindRuns(dir.Write("runs.out", text), *marks);
    ASSERT_EQ(runs.size(), 2u) << text;
    EXPECT_EQ(runs[0].FirstLine, 1);
    EXPECT_EQ(runs[0].LastLine, 2);
    EXPECT_FALSE(runs[0].Complete);
    EXPECT_EQ(runs[1].FirstLine, 3);
    EXPECT_EQ(runs[1].LastLine, 5);
    EXPECT_TRUE(runs[1].Complete);
  }
  // One run holds its own opening line once: nothing to split.
  EXPECT_EQ(FindRuns(dir.Write("one.out", "head\n" + firefly + end), *marks).size(), 1u);
}

// A user's output to which the other program appended its run: a GAMESS run cut in the middle,
// then a whole Firefly run (and the reverse).  The load is the whole run of the second program,
// as that run alone gives it, and says once that the file holds two runs; no word of a cut run
// but that.
TEST(FileRuns, ACutGamessRunThenAFireflyRunLoadsTheFireflyRunWhole) {
  if (!zt_test::FixturesPresent()) GTEST_SKIP() << "no fixtures";
  struct TCase {
    const char* cut;
    int keep;  // lines of the cut run kept
    const char* whole;
    const char* opens;  // the line the second program opens its run with
  };
  const std::vector<TCase> cases = {
      // the cut falls before the SCF, in the basis and integrals
      {"gamess/dvb_sp.out", 1000, "gamess/firefly_dvb_td.out", "EXECUTION OF FIREFLY BEGUN"},
      // ... in the middle of the alpha eigenvectors
      {"gamess/dvb_un_sp.out", 2300, "gamess/firefly_dvb_un_sp.out", "EXECUTION OF FIREFLY BEGUN"},
      // ... after the eigenvectors, in the excited states
      {"gamess/dvb_td.out", 3000, "gamess/firefly_dvb_un_sp.out", "EXECUTION OF FIREFLY BEGUN"},
      {"gamess/firefly_dvb_un_sp.out", 2400, "gamess/dvb_sp.out", "EXECUTION OF GAMESS BEGUN"},
  };
  TTempDir dir("zt_runs");
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.cut) + " cut + " + c.whole);
    const std::string cut = FirstLines(Text(Fixture(c.cut)), c.keep);
    const std::string whole = Text(Fixture(c.whole));
    const std::string path = dir.Write("appended.out", cut + whole);
    EXPECT_EQ(GetFileType(path), 1);
    const auto l = Load(path, 1);
    ASSERT_TRUE(l->ok) << (l->errors.empty() ? "" : l->errors[0]);
    const auto alone = Load(Fixture(c.whole), 1);
    ASSERT_TRUE(alone->ok);
    EXPECT_EQ(l->unit->IsUHF, alone->unit->IsUHF);
    EXPECT_EQ(l->AlphaElectrons(), alone->AlphaElectrons());
    EXPECT_EQ(l->BetaElectrons(), alone->BetaElectrons());
    EXPECT_EQ(l->Orbitals(), alone->Orbitals());
    EXPECT_EQ(l->unit->LstOfAtoms()->Count(), alone->unit->LstOfAtoms()->Count());
    EXPECT_EQ(l->unit->Basis()->Size(), alone->unit->Basis()->Size());
    EXPECT_EQ(l->unit->MolEnergy, alone->unit->MolEnergy);
    EXPECT_EQ(l->States(), alone->States());
    EXPECT_TRUE(l->errors.empty());
    const std::string note = "The file holds 2 runs: the last one (lines " +
                             std::to_string(LineCount(cut) + LineOf(whole, c.opens)) + " to " +
                             std::to_string(LineCount(cut) + LineCount(whole)) + ") was read.";
    EXPECT_EQ(Occurrences(l->AllWarnings(), note), 1) << l->AllWarnings();
    // Besides the note, what the run alone says.
    std::vector<std::string> others;
    for (const std::string& w : l->warnings)
      if (w.find("runs") == std::string::npos) others.push_back(w);
    EXPECT_EQ(others, alone->warnings) << l->AllWarnings();
  }
}

// The appended run cannot be read (its eigenvectors lost): the refusal says that the file holds
// two runs and which one was read.
TEST(FileRuns, AnUnreadableFireflyRunAfterACutGamessRunIsRefusedWithTheRunsSaid) {
  if (!zt_test::FixturesPresent()) GTEST_SKIP() << "no fixtures";
  const std::string cut = FirstLines(Text(Fixture("gamess/dvb_sp.out")), 2000);
  std::string firefly = Text(Fixture("gamess/firefly_dvb_td.out"));
  for (size_t at = firefly.find("EIGENVECTORS"); at != std::string::npos; at = firefly.find("EIGENVECTORS"))
    firefly.replace(at, 12, "EIGENVALUES.");
  TTempDir dir("zt_runs");
  const std::string path = dir.Write("appended.out", cut + firefly);
  const auto l = Load(path, 1);
  EXPECT_FALSE(l->ok);
  ASSERT_EQ(l->errors.size(), 1u);
  EXPECT_NE(l->errors[0].find("Cannot read file '" + path + "'"), std::string::npos) << l->errors[0];
  EXPECT_NE(l->errors[0].find("No molecular orbitals set was found"), std::string::npos) << l->errors[0];
  EXPECT_NE(l->errors[0].find("The file holds 2 runs: the last one (lines " +
                              std::to_string(LineCount(cut) + LineOf(firefly, "EXECUTION OF FIREFLY BEGUN")) + " to " +
                              std::to_string(LineCount(cut) + LineCount(firefly)) + ") was read."),
            std::string::npos)
      << l->errors[0];
}

}  // namespace

namespace {

// ---- the geometry of the orbitals ---------------------------------------------------------------

// The lines of a text, each without its line end.
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t b = 0;
  while (b < text.size()) {
    size_t e = text.find('\n', b);
    if (e == std::string::npos) e = text.size();
    lines.push_back(text.substr(b, e - b));
    b = e + 1;
  }
  return lines;
}

std::string JoinLines(const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& l : lines) text += l + "\n";
  return text;
}

// The lines of the first block that starts at a line holding `title` and ends at the line
// `blocksEnd` answers true for (counted from the title; that line included).
std::vector<std::string> BlockAt(const std::vector<std::string>& lines, const std::string& title,
                                 const std::function<bool(const std::string&, size_t)>& blockEnds) {
  for (size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].find(title) == std::string::npos) continue;
    size_t e = i;
    while (e + 1 < lines.size() && !blockEnds(lines[e], e - i)) ++e;
    return std::vector<std::string>(lines.begin() + static_cast<long>(i), lines.begin() + static_cast<long>(e) + 1);
  }
  return {};
}

// `block` with every number in columns [from, from + width) of its rows moved by `shift`, as the
// program would print a geometry moved along one axis.
std::vector<std::string> Shifted(std::vector<std::string> block, size_t from, size_t width, double shift,
                                 const std::function<bool(const std::string&)>& isRow) {
  for (std::string& row : block) {
    if (!isRow(row) || row.size() < from + width) continue;
    const double v = std::stod(row.substr(from, width)) + shift;
    char field[64];
    std::snprintf(field, sizeof field, "%*.*f", static_cast<int>(width),
                  static_cast<int>(width - row.substr(from, width).find('.') - 1), v);
    row.replace(from, width, field);
  }
  return block;
}

void ExpectShiftedBy(const TMoUnit& loaded, const TMoUnit& original, double shiftBohr) {
  ASSERT_EQ(loaded.LstOfAtoms()->Count(), original.LstOfAtoms()->Count());
  for (int i = 0; i < loaded.LstOfAtoms()->Count(); ++i) {
    const TAtom& a = *loaded.LstOfAtoms()->Get(i);
    const TAtom& b = *original.LstOfAtoms()->Get(i);
    EXPECT_NEAR(a.X, b.X + shiftBohr, 1e-5) << "atom " << i + 1;
    EXPECT_NEAR(a.Y, b.Y, 1e-9) << "atom " << i + 1;
    EXPECT_NEAR(a.Z, b.Z, 1e-9) << "atom " << i + 1;
  }
}

constexpr double kAngstrom = 1 / 0.52917721092;  // bohr per angstrom, as the tables are read

// A Gaussian output whose geometry is printed again: a later optimisation step before the
// orbitals (its table is the one the orbitals follow, and the final one: nothing to say), and a
// run without symmetry whose input table is printed once more after the orbitals (not theirs, so
// the geometry taken is not the final one and the load says which it took).
TEST(GeometryOfTheOrbitals, GaussianTakesTheLastTableBeforeTheOrbitals) {
  if (!zt_test::FixturesPresent()) GTEST_SKIP() << "no fixtures";
  const auto tableEnds = [](const std::string& l, size_t n) { return n > 4 && l.find("-----") != std::string::npos; };
  const auto isRow = [](const std::string& l) {  // an atom row starts with the centre number
    const size_t b = l.find_first_not_of(' ');
    return b != std::string::npos && l[b] >= '0' && l[b] <= '9' && l.size() > 60;
  };
  struct TCase {
    const char* file;
    const char* title;
    const char* insertBefore;  // the shifted table goes before the first line holding this
    double shiftTaken;         // angstrom: the shift the loaded geometry must show
  };
  const std::vector<TCase> cases = {
      {"gaussian/dvb_sp.out", "Standard orientation:", "SCF Done:", 0.5},
      {"gaussian/dvb_un_sp.log", "Input orientation:", "Normal termination of Gaussian", 0.0},
  };
  TTempDir dir("zt_runs");
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.file);
    std::vector<std::string> lines = SplitLines(Text(Fixture(c.file)));
    const std::vector<std::string> table = Shifted(BlockAt(lines, c.title, tableEnds), 34, 12, 0.5, isRow);
    ASSERT_GT(table.size(), 6u);
    const auto at = std::find_if(lines.begin(), lines.end(),
                                 [&](const std::string& l) { return l.find(c.insertBefore) != std::string::npos; });
    ASSERT_NE(at, lines.end());
    const int tableLine = static_cast<int>(at - lines.begin()) + 1;
    lines.insert(at, table.begin(), table.end());
    const std::string text = JoinLines(lines);
    const auto l = Load(dir.Write("moved.log", text), 2);
    ASSERT_TRUE(l->ok) << (l->errors.empty() ? "" : l->errors[0]);
    const auto original = Load(Fixture(c.file), 2);
    ASSERT_TRUE(original->ok);
    ExpectShiftedBy(*l->unit, *original->unit, c.shiftTaken * kAngstrom);
    const std::string taken = c.shiftTaken != 0 ? std::to_string(tableLine) : std::to_string(LineOf(text, c.title));
    const std::string note = "The file prints 2 different geometries: the one in line " + taken +
                             ", the last before the orbitals (line " +
                             std::to_string(LineOf(text, "Molecular Orbital Coefficients")) + "), was taken.";
    const bool final = c.shiftTaken != 0;  // the moved table is the file's last of its kind
    EXPECT_EQ(Occurrences(l->AllWarnings(), note), final ? 0 : 1) << l->AllWarnings();
    if (final) EXPECT_EQ(l->AllWarnings().find("different geometries"), std::string::npos) << l->AllWarnings();
    EXPECT_TRUE(original->warnings.empty()) << original->AllWarnings();
  }
}

// Q-Chem and DIRAC outputs whose geometry is printed again before the orbitals (a later step of
// an optimisation, a module that prints it anew): the orbitals go with that print, not the first.
TEST(GeometryOfTheOrbitals, QchemAndDiracTakeTheLastPrintBeforeTheOrbitals) {
  if (!zt_test::FixturesPresent()) GTEST_SKIP() << "no fixtures";
  struct TCase {
    const char* file;
    const char* basisL;  // DIRAC's companion, "" for none
    int code;
    const char* title;
    std::function<bool(const std::string&, size_t)> blockEnds;
    std::function<bool(const std::string&)> isXRow;
    size_t from, width;        // the x field of a row
    const char* insertBefore;  // the moved print goes before the first line holding this
    const char* orbitals;      // the first line of the orbitals that are loaded
    double shiftBohr;          // the shift of the x field, in bohr
  };
  const auto tokens = [](const std::string& l) {
    std::vector<std::string> t;
    std::istringstream in(l);
    for (std::string w; in >> w;) t.push_back(w);
    return t;
  };
  const std::vector<TCase> cases = {
      {"qchem/dvb_sp.out", "", 7, "Standard Nuclear Orientation",
       [](const std::string& l, size_t n) { return n > 2 && l.find("-----") != std::string::npos; },
       [&](const std::string& l) {
         const auto t = tokens(l);
         return t.size() == 5 && std::isdigit(static_cast<unsigned char>(t[0][0]));
       },
       14, 17,
       "Orbital Energies (a.u.)", "Orbital Energies (a.u.)", 0.5 * kAngstrom},
      {"dirac/F2_F2.out", "F_631g.basis.L", 15, "Cartesian Coordinates",
       [](const std::string&, size_t n) { return n == 12; },  // title, rule, count, 2 atoms of 3 rows
       [&](const std::string& l) {
         const auto t = tokens(l);
         return (t.size() == 4 && t[2] == "x") || (t.size() == 3 && t[1] == "x");
       },
       17, 18, "* Electronic eigenvalue no.", "* Electronic eigenvalue no.", 0.5},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.file);
    TTempDir dir("zt_runs");
    if (*c.basisL) dir.Write("basis.L", Text(zt_test::DiracData(c.basisL)));
    std::vector<std::string> lines = SplitLines(Text(Fixture(c.file)));
    const std::vector<std::string> block = Shifted(BlockAt(lines, c.title, c.blockEnds), c.from, c.width, 0.5, c.isXRow);
    ASSERT_GT(block.size(), 4u);
    const auto at = std::find_if(lines.begin(), lines.end(),
                                 [&](const std::string& l) { return l.find(c.insertBefore) != std::string::npos; });
    ASSERT_NE(at, lines.end());
    const int blockLine = static_cast<int>(at - lines.begin()) + 1;
    std::vector<std::string> print = block;
    print.insert(print.end(), {"", ""});  // the blank lines that close a print
    lines.insert(at, print.begin(), print.end());
    const std::string text = JoinLines(lines);
    const auto original = Load(dir.Write("original.out", Text(Fixture(c.file))), c.code);
    ASSERT_TRUE(original->ok) << (original->errors.empty() ? "" : original->errors[0]);
    const auto l = Load(dir.Write("moved.out", text), c.code);
    ASSERT_TRUE(l->ok) << (l->errors.empty() ? "" : l->errors[0]);
    ExpectShiftedBy(*l->unit, *original->unit, c.shiftBohr);
    const std::string note = "The file prints 2 different geometries: the one in line " + std::to_string(blockLine) +
                             ", the last before the orbitals (line " + std::to_string(LineOf(text, c.orbitals)) +
                             "), was taken.";
    EXPECT_EQ(Occurrences(l->AllWarnings(), note), 1) << l->AllWarnings();
    EXPECT_EQ(original->AllWarnings().find("geometries"), std::string::npos) << original->AllWarnings();
  }
}

// Token `index` of the row moved by `shift`, written right-aligned where the token stood (with
// its number of decimals), so that readers of fixed columns and of tokens both read the new value.
std::string ShiftToken(const std::string& row, size_t index, double shift) {
  size_t b = 0, e = 0;
  for (size_t k = 0;; ++k) {
    b = row.find_first_not_of(' ', e);
    if (b == std::string::npos) return row;
    e = row.find(' ', b);
    if (e == std::string::npos) e = row.size();
    if (k == index) break;
  }
  const std::string token = row.substr(b, e - b);
  const size_t dot = token.find('.');
  const int decimals = dot == std::string::npos ? 0 : static_cast<int>(token.size() - dot - 1);
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, std::stod(token) + shift);
  const std::string moved = text;
  const size_t start = moved.size() <= e ? e - moved.size() : 0;
  return row.substr(0, std::min(start, b)) + std::string(start > b ? start - b : 0, ' ') + moved + row.substr(e);
}

// A restarted run: the first attempt, at another geometry and killed before it finished, then the
// run that finished.  The atoms are the finished run's, from the print its orbitals follow.
TEST(GeometryOfTheOrbitals, ARestartedRunTakesTheGeometryOfTheFinishedRun) {
  if (!zt_test::FixturesPresent()) GTEST_SKIP() << "no fixtures";
  const auto tokens = [](const std::string& l) {
    std::vector<std::string> t;
    std::istringstream in(l);
    for (std::string w; in >> w;) t.push_back(w);
    return t;
  };
  const auto digitFirst = [](const std::vector<std::string>& t) {
    return !t.empty() && std::isdigit(static_cast<unsigned char>(t[0][0]));
  };
  struct TCase {
    const char* file;
    const char* basisL;
    int code;
    const char* title;                                   // each geometry print starts here
    std::function<int(const std::vector<std::string>&)> xToken;  // the token of x in a row; -1: no row
    const char* blockEnd;                                // the first line after the rows holding this
  };
  const std::vector<TCase> cases = {
      {"gamess/dvb_sp.out", "", 1, "COORDINATES (BOHR)",
       [](const auto& t) { return t.size() == 5 && std::isalpha(static_cast<unsigned char>(t[0][0])) ? 2 : -1; }, ""},
      {"gaussian/dvb_sp.out", "", 2, " orientation:", [&](const auto& t) { return t.size() == 6 && digitFirst(t) ? 3 : -1; },
       "-----"},
      {"qchem/dvb_sp.out", "", 7, "Standard Nuclear Orientation",
       [&](const auto& t) { return t.size() == 5 && digitFirst(t) ? 2 : -1; }, "-----"},
      {"nwchem/dvb_sp_hf.out", "", 9, "Output coordinates in",
       [&](const auto& t) { return t.size() == 6 && digitFirst(t) ? 3 : -1; }, ""},
      {"dirac/F2_F2.out", "F_631g.basis.L", 15, "Cartesian Coordinates",
       [](const auto& t) {
         if (t.size() == 4 && t[2] == "x") return 3;
         return t.size() == 3 && t[1] == "x" ? 2 : -1;
       },
       "XYZ format"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.file);
    TTempDir dir("zt_runs");
    if (*c.basisL) dir.Write("basis.L", Text(zt_test::DiracData(c.basisL)));
    const std::string finished = Text(Fixture(c.file));
    std::vector<std::string> attempt = SplitLines(finished);
    attempt.resize(attempt.size() * 3 / 4);  // killed three quarters through
    int moved = 0;
    bool inBlock = false, rowSeen = false;
    for (std::string& line : attempt) {
      if (line.find(c.title) != std::string::npos) {
        inBlock = true;
        rowSeen = false;
        continue;
      }
      if (!inBlock) continue;
      const int x = c.xToken(tokens(line));
      if (x >= 0) {
        line = ShiftToken(line, static_cast<size_t>(x), 0.25);
        rowSeen = true;
        ++moved;
      } else if (rowSeen && (*c.blockEnd ? line.find(c.blockEnd) != std::string::npos : tokens(line).empty())) {
        inBlock = false;
      }
    }
    ASSERT_GT(moved, 0);
    const std::string firstAttempt = JoinLines(attempt);
    const auto alone = Load(dir.Write("finished.out", finished), c.code);
    ASSERT_TRUE(alone->ok) << (alone->errors.empty() ? "" : alone->errors[0]);
    const auto l = Load(dir.Write("restarted.out", firstAttempt + finished), c.code);
    ASSERT_TRUE(l->ok) << (l->errors.empty() ? "" : l->errors[0]);
    ExpectShiftedBy(*l->unit, *alone->unit, 0);
    EXPECT_EQ(Occurrences(l->AllWarnings(), "The file holds 2 runs: the last one"), 1) << l->AllWarnings();
  }
}

}  // namespace
