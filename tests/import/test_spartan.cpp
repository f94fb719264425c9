// The Spartan reader and loader.  No Spartan output is public, so the files are hand-made in the
// layouts the reader takes, column by column (tests/data/import/spartan/):
//   water_rhf.out   restricted water, 12 functions (a pure d shell on O) in blocks of 5, 5, 2
//                   orbitals; Mulliken populations 8.3 + 0.85 + 0.85 (10 electrons);
//   water_uhf.out   the cation with "Alpha" and "Beta" coefficient blocks and Mulliken alpha
//                   and beta columns (5 and 4 electrons);
//   voutput         the verbose output: "There are 5 alpha and 5 beta electrons" and two CIS
//                   states;
//   archive_pure    the basis with 12 functions named on line 3 (pure d);
//   archive_cart    the same shells with 13 functions named (cartesian d).
// Each test copies the files it needs into a folder of its own, because the loader looks for
// "voutput" and "archive" beside the output.
#include <gtest/gtest.h>

#include <algorithm>

#include <filesystem>

#include "chem/molecule3d.h"
#include "core/codepage.h"
#include "core/energy.h"
#include "import/dialogs.h"
#include "import/filetype.h"
#include "orbitals/spectra.h"
#include "test_qchem_util.h"

namespace {

using namespace zt;
using namespace zt_test_qchem;

std::string ReadAll(const std::string& path) {
  std::string s;
  for (const std::string& line : ReadTextFileLines(path)) s += line + "\n";
  return s;
}

std::string Replace(std::string text, const std::string& from, const std::string& to) {
  const size_t p = text.find(from);
  EXPECT_NE(p, std::string::npos) << from;
  if (p != std::string::npos) text.replace(p, from.size(), to);
  return text;
}

// A folder holding the output (as "water.out") and the companions asked for.
struct TCase {
  TTempDir dir{"zt_spartan"};
  std::string output;
  explicit TCase(const std::string& outputText, bool voutput, bool archive,
                 const std::string& archiveText = ReadAll(SpartanData("archive_pure"))) {
    output = dir.Write("water.out", outputText);
    if (voutput) dir.Write("voutput", ReadAll(SpartanData("voutput")));
    if (archive) dir.Write("archive", archiveText);
  }
  std::string Path(const char* name) const { return (std::filesystem::path(dir.path()) / name).string(); }
};

const std::string& Rhf() {
  static const std::string text = ReadAll(SpartanData("water_rhf.out"));
  return text;
}

// Both companions beside the output: no question; the counts come from voutput (here 5 and 5,
// although the populations are made to sum to 8), the basis from archive, the states from
// voutput.
TEST(Spartan, BothCompanionsPresent) {
  const std::string text = Replace(Rhf(), "   1  O1               8.300000", "   1  O1               6.300000");
  TCase c(text, true, true);
  TScriptedSpartanQuestion question;
  TSpartanQuestionScope scope(&question);
  TMessages messages;
  const auto r = LoadSpartan(c.output);
  ASSERT_TRUE(r->ok) << (messages.texts.empty() ? "" : messages.texts[0]);
  EXPECT_TRUE(messages.texts.empty());
  EXPECT_TRUE(question.Calls.empty());
  const TMoUnit& u = r->U();
  EXPECT_EQ(u.SoftWareName, "Spartan");
  EXPECT_EQ(u.GetAOsOrdering(), 7);
  EXPECT_FALSE(u.IsUHF);
  const TMOList& mo = *u.MoList();
  EXPECT_EQ(mo.NumberOfAlphaOccOrbitals, 5);
  EXPECT_EQ(mo.NumberOfBetaOccOrbitals, 5);
  EXPECT_EQ(mo.NumberOfBasisFunctions, 12);
  const TCustomOrbitals& orbs = *mo.FAlphaOrbitals;
  ASSERT_EQ(orbs.Count(), 12);
  EXPECT_NEAR(orbs.Get(0)->Energy, -20.55 * kEVPerHartree, 1e-9);
  EXPECT_EQ(orbs.Get(2)->Symmetry(), "b1");
  EXPECT_DOUBLE_EQ(orbs.Get(0)->OccList[0], -0.085717);
  EXPECT_EQ(orbs.Get(11)->Size(), 12);
  // Atoms in bohr, no nuclear charge (looked up by name), numbered 1..3.
  const TAtoms& atoms = *u.LstOfAtoms();
  ASSERT_EQ(atoms.Count(), 3);
  EXPECT_EQ(atoms.Get(0)->Name, "O");
  EXPECT_EQ(atoms.Get(2)->Name1, "H3");
  EXPECT_LT(atoms.Get(0)->Charge, 1);
  EXPECT_EQ(atoms.Get(2)->Number, 3);
  EXPECT_NEAR(atoms.Get(1)->X, -0.790649 / kBohrToAngstrom, 1e-12);
  // A pure basis of 12 functions in Spartan's order; the atoms' AOs follow it.
  ASSERT_EQ(u.Basis()->Size(), 12);
  EXPECT_EQ(atoms.Get(0)->AOs.Count(), 10);
  EXPECT_FALSE(atoms.Get(0)->AOs.Is6d());
  EXPECT_EQ(atoms.Get(1)->FirstPosInOccLst, 10);
  // The states of voutput.
  ASSERT_EQ(u.WorkExS()->CalculatedSpectrs->Count(), 1);
  const TCalculatedSpectr& sp = *u.WorkExS()->CalculatedSpectrs->Get(0);
  EXPECT_EQ(Utf16ToUtf8(sp.Title), "CIS");
  ASSERT_EQ(sp.CountPeaks(), 2);
  EXPECT_DOUBLE_EQ(sp.ExcitedStates()->Get(1)->OscillForce, 0.042);
  EXPECT_EQ(sp.ExcitedStates()->Get(0)->ExAmplitudesVectors()->Get(0)->Get(0)->ToOrbs->Get(0)->MoNum, 6);
}

// Only voutput beside the output: the question is asked with both names proposed.
TEST(Spartan, QuestionWhenACompanionIsMissing) {
  const std::string text = Replace(Rhf(), "   1  O1               8.300000", "   1  O1               6.300000");
  {
    // OK, archive unchecked: the counts of voutput, no basis.
    TCase c(text, true, false);
    TScriptedSpartanQuestion question;
    question.OverrideAnswers = true;
    question.ScriptedLoadVoutput = true;
    question.ScriptedVoutput = c.Path("voutput");
    question.ScriptedLoadArchive = false;
    TSpartanQuestionScope scope(&question);
    TMessages messages;
    const auto r = LoadSpartan(c.output);
    ASSERT_TRUE(r->ok);
    ASSERT_EQ(question.Calls.size(), 1u);
    EXPECT_EQ(question.Calls[0].Voutput, c.Path("voutput"));
    EXPECT_EQ(question.Calls[0].Archive, c.Path("archive"));
    EXPECT_EQ(r->U().MoList()->NumberOfAlphaOccOrbitals, 5);
    EXPECT_TRUE(r->U().Basis()->IsEmpty());
    // The atoms keep the AOs of the coefficient rows.
    EXPECT_EQ(r->U().LstOfAtoms()->Get(0)->AOs.Count(), 10);
    EXPECT_EQ(r->U().LstOfAtoms()->Get(0)->AOs.Get(5)->Symmetry, 5);
  }
  {
    // OK with both boxes checked and an archive named elsewhere: both are read.
    TCase c(text, true, false);
    TTempDir other;
    const std::string archive = other.Write("my_archive", ReadAll(SpartanData("archive_pure")));
    TScriptedSpartanQuestion question;
    question.OverrideAnswers = true;
    question.ScriptedVoutput = c.Path("voutput");
    question.ScriptedArchive = archive;
    TSpartanQuestionScope scope(&question);
    TMessages messages;
    const auto r = LoadSpartan(c.output);
    ASSERT_TRUE(r->ok);
    EXPECT_EQ(r->U().Basis()->Size(), 12);
    EXPECT_EQ(r->U().MoList()->NumberOfAlphaOccOrbitals, 5);
  }
  {
    // Cancel: neither companion is read; the counts come from the populations (8 electrons).
    // The states of a voutput that exists beside the output are read all the same.
    TCase c(text, true, false);
    TScriptedSpartanQuestion question;
    question.Result = kModalCancel;
    TSpartanQuestionScope scope(&question);
    TMessages messages;
    const auto r = LoadSpartan(c.output);
    ASSERT_TRUE(r->ok);
    EXPECT_EQ(question.Calls.size(), 1u);
    EXPECT_EQ(r->U().MoList()->NumberOfAlphaOccOrbitals, 4);
    EXPECT_TRUE(r->U().Basis()->IsEmpty());
    EXPECT_EQ(r->U().WorkExS()->CalculatedSpectrs->Count(), 1);
  }
  {
    // No dialog installed (a batch run): as Cancel.
    TCase c(text, false, false);
    TMessages messages;
    const auto r = LoadSpartan(c.output);
    ASSERT_TRUE(r->ok);
    EXPECT_EQ(r->U().MoList()->NumberOfAlphaOccOrbitals, 4);
    EXPECT_EQ(r->U().WorkExS()->CalculatedSpectrs->Count(), 0);
  }
}

// A load without a companion says what is missing and what that costs, once; with both it says
// nothing.
TEST(Spartan, MissingCompanionsAreSaid) {
  struct TRow {
    const char* What;
    bool Voutput, Archive;
    int Answer;  // of the question (0: no question installed)
    bool SaysArchive, SaysVoutput, SaysNoStates;
  } rows[] = {
      {"both present", true, true, kModalOk, false, false, false},
      {"only voutput, declined", true, false, kModalCancel, true, true, false},
      {"only voutput, OK without archive", true, false, -1, true, false, false},
      {"nothing, declined", false, false, kModalCancel, true, true, true},
      {"nothing, no question", false, false, 0, true, true, true},
  };
  for (const TRow& r : rows) {
    SCOPED_TRACE(r.What);
    TCase c(Rhf(), r.Voutput, r.Archive);
    TScriptedSpartanQuestion question;
    question.Result = r.Answer == kModalCancel ? kModalCancel : kModalOk;
    if (r.Answer == -1) {
      question.OverrideAnswers = true;
      question.ScriptedVoutput = c.Path("voutput");
      question.ScriptedLoadArchive = false;
    }
    TSpartanQuestionScope scope(r.Answer == 0 ? nullptr : &question);
    TMessages messages;
    const auto l = LoadSpartan(c.output);
    ASSERT_TRUE(l->ok);
    if (!r.SaysArchive && !r.SaysVoutput) {
      EXPECT_TRUE(messages.texts.empty());
      continue;
    }
    ASSERT_EQ(messages.texts.size(), 1u);
    const std::string& t = messages.texts[0];
    EXPECT_EQ(messages.captions[0], "Warning");
    EXPECT_EQ(t.rfind("'" + c.output + "' was loaded without its companion files:", 0), 0u) << t;
    EXPECT_EQ(t.find("no \"archive\" file: there is no basis set") != std::string::npos, r.SaysArchive) << t;
    EXPECT_EQ(t.find("no \"voutput\" file") != std::string::npos, r.SaysVoutput) << t;
    EXPECT_EQ(t.find("no excited states were read") != std::string::npos, r.SaysNoStates) << t;
  }
}

// A verbose output of another calculation (another basis size) is refused: the load fails naming
// it, and lends neither counts nor states.
TEST(Spartan, AVerboseOutputOfAnotherCalculationIsRefused) {
  TCase c(Rhf(), false, true);
  TTempDir other("zt_spartan");
  const std::string voutput =
      other.Write("voutput", Replace(ReadAll(SpartanData("voutput")), "12 basis functions", "13 basis functions"));
  TScriptedSpartanQuestion question;
  question.OverrideAnswers = true;
  question.ScriptedVoutput = voutput;
  question.ScriptedArchive = c.Path("archive");
  TSpartanQuestionScope scope(&question);
  TMessages messages;
  const auto l = LoadSpartan(c.output);
  EXPECT_FALSE(l->ok);
  EXPECT_TRUE(messages.Any("is not the verbose output of this calculation: it has 13 basis functions, the output 12"))
      << (messages.texts.empty() ? "" : messages.texts[0]);
}

// A verbose output damaged around its excited states used to lose them without a word.  Each
// damaged copy keeps the calculation and says once why states are missing; one that lost only its
// electron counts loads as it is, with the counts of the Mulliken populations.  (voutput: the counts in line 2, the method in line 5,
// state 1 from line 11, its total energy in line 12, state 2 from line 18.)
TEST(Spartan, ADamagedVerboseOutputSaysWhyStatesAreMissing) {
  const std::string voutput = ReadAll(SpartanData("voutput"));
  const auto lineOf = [](const std::string& t, const std::string& what) {
    return 1 + static_cast<int>(std::count(t.begin(), t.begin() + static_cast<std::ptrdiff_t>(t.find(what)), '\n'));
  };
  struct TBad {
    const char* what;
    std::string text;
    bool loads;
    int states;
    std::string said;  // the one message (after "Cannot read file '...'\r" when refused); {voutput} its path
  };
  // cut inside the closing rule: both states read, but the file does not end as written
  const std::string cutInRule = voutput.substr(0, voutput.rfind("-----"));
  const TBad cases[] = {
      {"the method line lost", Replace(voutput, " Direct RCIS calculation will be performed\n", ""), true, 0,
       "Error reading spectrum.\rCheck line #10 or next."},
      {"the method line damaged", Replace(voutput, "RCIS calculation", "RCIS calculatiom"), true, 0,
       "Error reading spectrum.\rCheck line #11 or next."},
      {"the total energy of state 1 lost", Replace(voutput, " Total energy for state  1:                   -75.71300000 au\n", ""),
       true, 0, "Error reading spectrum.\rCheck line #12 or next."},
      {"cut after the method line", voutput.substr(0, voutput.find(" -----")), true, 0,
       "Error reading spectrum.\rCheck line #6 or next."},
      {"cut inside the closing rule", cutInRule, true, 2,
       "'{voutput}' stops inside its last line: it may have been cut, and 2 excited states were read from it."},
      {"cut inside state 2", voutput.substr(0, voutput.find("0.0420000000")), true, 0,
       "Error reading spectrum.\rCheck line #22 or next."},
      // without its counts the occupations stay those of the Mulliken populations: nothing to say
      {"the counts lost", Replace(voutput, " There are        5 alpha and        5 beta electrons\n", ""), true, 2, ""},
      // an empty verbose output holds no states, which a calculation of none would look like
      {"emptied to a line end", "\n", true, 0, "'{voutput}' holds no text: no excited states were read from it."},
  };
  ASSERT_EQ(lineOf(voutput, "Direct RCIS"), 5);
  TScriptedSpartanQuestion question;
  TSpartanQuestionScope scope(&question);
  for (const TBad& b : cases) {
    SCOPED_TRACE(b.what);
    TCase c(Rhf(), false, true);
    const std::string path = c.dir.Write("voutput", b.text);
    TMessages messages;
    const auto r = LoadSpartan(c.output);
    EXPECT_EQ(r->ok, b.loads);
    std::string said = b.said;
    if (const size_t at = said.find("{voutput}"); at != std::string::npos) said.replace(at, 9, path);
    if (said.empty()) {
      EXPECT_TRUE(messages.texts.empty()) << messages.texts[0];
    } else {
      ASSERT_EQ(messages.texts.size(), 1u) << (messages.texts.empty() ? "" : messages.texts[0]);
      EXPECT_EQ(messages.texts[0], b.loads ? said : "Cannot read file '" + c.output + "'\r" + said);
    }
    if (r->ok) {
      int states = 0;
      for (int i = 0; i < r->U().WorkExS()->CalculatedSpectrs->Count(); ++i)
        states += r->U().WorkExS()->CalculatedSpectrs->Get(i)->ExcitedStates()->Count();
      EXPECT_EQ(states, b.states);
    }
  }
  EXPECT_TRUE(question.Calls.empty());
}

// A verbose output without its "There are ... alpha and ... beta electrons" line changes nothing:
// the occupations stay those of the Mulliken populations (here 9.9 electrons, 5 and 5), the basis
// and the states come from the companions, and nothing is said.
TEST(Spartan, AVerboseOutputWithoutItsCountsChangesNothing) {
  TCase c(Replace(Rhf(), "   1  O1               8.300000", "   1  O1               8.200000"), false, true);
  c.dir.Write("voutput", Replace(ReadAll(SpartanData("voutput")),
                                 " There are        5 alpha and        5 beta electrons\n", ""));
  TScriptedSpartanQuestion question;
  TSpartanQuestionScope scope(&question);
  TMessages messages;
  const auto r = LoadSpartan(c.output);
  ASSERT_TRUE(r->ok) << (messages.texts.empty() ? "" : messages.texts[0]);
  EXPECT_TRUE(messages.texts.empty()) << messages.texts[0];
  EXPECT_TRUE(question.Calls.empty());
  const TMOList& mo = *r->U().MoList();
  EXPECT_EQ(mo.NumberOfAlphaOccOrbitals, 5);
  EXPECT_EQ(mo.NumberOfBetaOccOrbitals, 5);
  EXPECT_DOUBLE_EQ(mo.FAlphaOrbitals->Get(4)->OccupationNum, 2.0);
  EXPECT_DOUBLE_EQ(mo.FAlphaOrbitals->Get(5)->OccupationNum, 0.0);
  EXPECT_EQ(r->U().Basis()->Size(), 12);
  ASSERT_EQ(r->U().WorkExS()->CalculatedSpectrs->Count(), 1);
  EXPECT_EQ(r->U().WorkExS()->CalculatedSpectrs->Get(0)->CountPeaks(), 2);
}

// Companions are found whatever the letter case of their names.
TEST(Spartan, CompanionNamesIgnoreCase) {
  TTempDir dir("zt_spartan");
  const std::string output = dir.Write("water.out", Rhf());
  dir.Write("VOUTPUT", ReadAll(SpartanData("voutput")));
  dir.Write("Archive", ReadAll(SpartanData("archive_pure")));
  TScriptedSpartanQuestion question;
  TSpartanQuestionScope scope(&question);
  TMessages messages;
  const auto r = LoadSpartan(output);
  ASSERT_TRUE(r->ok);
  EXPECT_TRUE(question.Calls.empty());
  EXPECT_EQ(r->U().Basis()->Size(), 12);
}

// The pure/cartesian choice: pure when the shells' pure size equals the archive's count.
TEST(Spartan, ArchivePureOrCartesian) {
  for (const char* name : {"archive_pure", "archive_cart"}) {
    const bool cart = std::string(name) == "archive_cart";
    TAtoms atoms;
    int lineNum = 0;
    ASSERT_TRUE(SpartanReader().ReadAtoms(SpartanData("water_rhf.out"), atoms, lineNum));
    const auto basis = SpartanReader().ReadBasis(SpartanData(name), atoms, lineNum);
    ASSERT_NE(basis, nullptr);
    EXPECT_EQ(basis->Size(), cart ? 13 : 12) << name;
    EXPECT_EQ(atoms.Get(0)->AOs.Is6d(), cart) << name;
    EXPECT_EQ(atoms.Get(2)->LastPosInOccLst, cart ? 12 : 11);
  }
  // A primitive line whose p, d and f coefficients are all zero makes only an s shell: the
  // first O shell gives one function.
  TAtoms atoms;
  int lineNum = 0;
  SpartanReader().ReadAtoms(SpartanData("water_rhf.out"), atoms, lineNum);
  const auto basis = SpartanReader().ReadBasis(SpartanData("archive_pure"), atoms, lineNum);
  EXPECT_EQ(atoms.Get(0)->AOs.Get(0)->Symmetry, 1);
  EXPECT_EQ(atoms.Get(0)->AOs.Get(1)->Symmetry, 1);
  EXPECT_EQ(atoms.Get(0)->AOs.Get(2)->Symmetry, 2);
  // No "BASIS" line: nothing.
  TTempDir dir;
  const std::string none = dir.Write("archive", Replace(ReadAll(SpartanData("archive_pure")), " BASIS", " SHELLS"));
  EXPECT_EQ(SpartanReader().ReadBasis(none, atoms, lineNum), nullptr);
}

// Energies printed as asterisks: those at the ends take the lowest and highest energy read, one
// in the middle stays 0, and one warning names all three.
TEST(Spartan, AsteriskEnergies) {
  std::string text = Replace(Rhf(), "  -20.55000", " **********");
  text = Replace(text, "    0.21000", " **********");
  text = Replace(text, "    1.40000", " **********");
  TCase c(text, true, true);  // the companions beside it: their absence would be said too
  TMessages messages;
  const auto r = LoadSpartan(c.output);
  ASSERT_TRUE(r->ok);
  const TCustomOrbitals& orbs = *r->U().MoList()->FAlphaOrbitals;
  EXPECT_NEAR(orbs.Get(0)->Energy, -1.34 * kEVPerHartree, 1e-9);
  EXPECT_EQ(orbs.Get(5)->Energy, 0.0);
  EXPECT_NEAR(orbs.Get(11)->Energy, 1.19 * kEVPerHartree, 1e-9);
  ASSERT_EQ(messages.texts.size(), 1u);
  EXPECT_EQ(messages.texts[0], "Energies of the following orbitals were not correctly read:\r1, 6, 12");
  EXPECT_EQ(messages.captions[0], "Warning");
}

TEST(Spartan, MullikenCounts) {
  // 9.9 electrons: half-sums of 4.95 give 5 and 5.
  TCase c(Replace(Rhf(), "   1  O1               8.300000", "   1  O1               8.200000"), false, false);
  TMessages messages;
  const auto r = LoadSpartan(c.output);
  ASSERT_TRUE(r->ok);
  EXPECT_EQ(r->U().MoList()->NumberOfAlphaOccOrbitals, 5);
  EXPECT_EQ(r->U().MoList()->NumberOfBetaOccOrbitals, 5);
  EXPECT_DOUBLE_EQ(r->U().MoList()->FAlphaOrbitals->Get(4)->OccupationNum, 2.0);
}

TEST(Spartan, Unrestricted) {
  TCase c(ReadAll(SpartanData("water_uhf.out")), false, false);
  TMessages messages;
  const auto r = LoadSpartan(c.output);
  ASSERT_TRUE(r->ok);
  const TMoUnit& u = r->U();
  EXPECT_TRUE(u.IsUHF);
  ASSERT_NE(r->beta, nullptr);
  const TMOList& mo = *u.MoList();
  EXPECT_EQ(mo.NumberOfAlphaOccOrbitals, 5);
  EXPECT_EQ(mo.NumberOfBetaOccOrbitals, 4);
  EXPECT_EQ(mo.TotalNumberOfElectrons, 9);
  ASSERT_EQ(mo.FAlphaOrbitals->Count(), 12);
  ASSERT_EQ(mo.FBetaOrbitals->Count(), 12);
  EXPECT_NEAR(mo.FBetaOrbitals->Get(0)->Energy, (-20.55 + 0.05) * kEVPerHartree, 1e-9);
  EXPECT_DOUBLE_EQ(mo.FBetaOrbitals->Get(0)->OccList[0], -mo.FAlphaOrbitals->Get(0)->OccList[0]);
  EXPECT_DOUBLE_EQ(mo.FBetaOrbitals->Get(3)->OccupationNum, 1.0);
  EXPECT_DOUBLE_EQ(mo.FBetaOrbitals->Get(4)->OccupationNum, 0.0);
}

// Every failure ends with the standard message, the output's and the companions' alike.
TEST(Spartan, FailuresGiveTheStandardMessage) {
  const std::string archive = ReadAll(SpartanData("archive_pure"));
  struct TBad {
    std::string what, output, archive;
  };
  const std::vector<TBad> cases = {
      {"damaged archive exponent", Rhf(), Replace(archive, "  0.1307093200D+03", "  0.13070ab200D+03")},
      {"archive cut short", Rhf(), archive.substr(0, archive.size() / 2)},
      {"archive shell on atom 9", Rhf(), Replace(archive, "   5   3   0   3", "   5   3   0   9")},
      {"archive with 13 functions", Rhf(), ReadAll(SpartanData("archive_cart"))},
      {"row of no atom", Replace(Rhf(), "  11 H2    1S ", "  11 H9    1S "), archive},
      {"no basis count", Replace(Rhf(), "Number of basis functions", "Number of functions"), archive},
      {"energy not a number", Replace(Rhf(), "  -20.55000", "  -20.5x000"), archive},
      {"coefficient not a number", Replace(Rhf(), "-0.085717", "-0.0a5717"), archive},
  };
  for (const TBad& b : cases) {
    SCOPED_TRACE(b.what);
    TCase c(b.output, true, true, b.archive);
    TMessages messages;
    const auto r = LoadSpartan(c.output);
    EXPECT_FALSE(r->ok);
    ASSERT_EQ(messages.texts.size(), 1u);
    EXPECT_EQ(messages.texts[0].rfind("Cannot read file '" + c.output + "'", 0), 0u) << messages.texts[0];
    EXPECT_EQ(messages.captions[0], "Error");
  }
}

// Damage to the frame of the coefficient listing used to load a smaller or another calculation:
// a lost block header let the next block's orbitals stand in (7 of 12 orbitals, or beta orbitals
// in the alpha set), and a lost "Alpha" title a restricted set of the beta orbitals whose 8
// electrons the verbose output's 5 + 4 contradict.  Each is refused naming the line; a listing
// that ends after a whole block loads with a warning naming both numbers.
TEST(Spartan, DamagedListingFrames) {
  const std::string uhf = ReadAll(SpartanData("water_uhf.out"));
  const std::string voutput = Replace(ReadAll(SpartanData("voutput")), "5 beta electrons", "4 beta electrons");
  const auto without = [](std::string text, const std::string& line) { return Replace(text, line + "\n", ""); };
  const std::string header1 = "              MO:          1          2          3          4          5";
  const std::string header11 = "              MO:         11         12";
  struct TBad {
    std::string what, output, said;
  };
  const std::vector<TBad> cases = {
      {"the first block's header lost", without(Rhf(), header1),
       "Error in line 36 or next\rLine 36: the orbitals 1 to 5 were expected in this line"},
      {"a header's number damaged", Replace(Rhf(), "MO:          6          7", "MO:          6          ?"),
       "Error in line 37 or next\rLine 37: the numbers of the orbitals from 6 on cannot be read"},
      {"the alpha set's last header lost", without(uhf, header11),
       "Error in line 75 or next\rLine 75: the orbitals 11 to 15 were expected in this line"},
      {"the alpha title lost", without(uhf, " Alpha Molecular Orbital Coefficients"),
       "Error in line 73 or next\rLine 73: beta orbital coefficients without a listing headed \"Alpha\" before them"},
      {"the alpha title damaged", Replace(uhf, " Alpha Molecular", " Alpxa Molecular"),
       "Error in line 74 or next\rLine 74: beta orbital coefficients without a listing headed \"Alpha\" before them"},
  };
  TScriptedSpartanQuestion question;
  TSpartanQuestionScope scope(&question);
  for (const TBad& b : cases) {
    SCOPED_TRACE(b.what);
    TCase c(b.output, false, true);
    c.dir.Write("voutput", voutput);
    TMessages messages;
    const auto r = LoadSpartan(c.output);
    EXPECT_FALSE(r->ok);
    ASSERT_EQ(messages.texts.size(), 1u);
    EXPECT_EQ(messages.texts[0], "Cannot read file '" + c.output + "'\r" + b.said);
  }
  // The last block deleted whole: the file cannot tell it from a shorter listing.
  std::string text = Rhf();
  const size_t from = text.find(header11), to = text.find(" Mulliken Population Analysis");
  text.erase(from, to - from);
  TCase c(text, true, true);
  TMessages messages;
  const auto r = LoadSpartan(c.output);
  ASSERT_TRUE(r->ok);
  EXPECT_EQ(r->U().MoList()->FAlphaOrbitals->Count(), 10);
  ASSERT_EQ(messages.texts.size(), 1u);
  EXPECT_EQ(messages.texts[0].rfind("The file lists 10 orbitals for 12 basis functions: the listing may have been cut", 0), 0u)
      << messages.texts[0];
  EXPECT_TRUE(question.Calls.empty());
}

TEST(Spartan, LoaderIsRegisteredAndFilesDetected) {
  RegisterSpartanLoader();
  EXPECT_NE(Loaders().Find(10), nullptr);
  EXPECT_EQ(GetFileType(SpartanData("water_rhf.out")), 10);
  EXPECT_EQ(GetFileType(SpartanData("water_uhf.out")), 10);
}

}  // namespace
