// Outputs damaged after their orbitals or in the counts the orbitals are held to, loaded through
// the program's dispatch: a cut file of an excited-state run, a state header damaged or lost, a
// count line of the electrons changed into another number, and rows of the eigenvectors repeated,
// swapped or replaced.  Each gives one message naming the line (and both numbers where a warning
// keeps the data), never a smaller calculation without a word.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/linereader.h"
#include "gaussian_test_util.h"
#include "import/moUnitRead.h"
#include "import_test_util.h"
#include "orbitals/calculation.h"
#include "orbitals/spectra.h"

namespace {

using namespace zt;
using TLines = std::vector<std::string>;
using zt_test_gaussian::TMessageRecorder;

struct TCase {
  const char* what;
  const char* file;  // in the shared fixtures, or tests/data/import when it starts with "data/"
  int code;
  std::function<void(TLines&)> damage;  // on the lines of the file, line n at index n - 1
  bool loads;                           // the calculation is kept (a warning), else refused
  int states;                           // excited states kept
  std::string message;                  // the one message, after "Cannot read file '...'\r" when refused
};

std::function<void(TLines&)> Keep(int lines) {
  return [=](TLines& l) { l.resize(static_cast<size_t>(lines)); };
}
std::function<void(TLines&)> Set(int line, const char* text) {
  return [=](TLines& l) { l[static_cast<size_t>(line - 1)] = text; };
}
std::function<void(TLines&)> Erase(int line) {
  return [=](TLines& l) { l.erase(l.begin() + (line - 1)); };
}
// Line `line` becomes `to` in place of `from` (which it must hold).
std::function<void(TLines&)> Replace(int line, const char* from, const char* to) {
  return [=](TLines& l) {
    std::string& s = l[static_cast<size_t>(line - 1)];
    const size_t at = s.find(from);
    ASSERT_NE(at, std::string::npos) << line << ": " << s;
    s.replace(at, std::string(from).size(), to);
  };
}

int States(const TMoUnit& u) {
  int n = 0;
  for (int i = 0; i < u.WorkExS()->CalculatedSpectrs->Count(); ++i)
    n += u.WorkExS()->CalculatedSpectrs->Get(i)->ExcitedStates()->Count();
  return n;
}

TEST(DamagedResults, EachGivesOneMessageNamingTheLine) {
  const std::string cut = " without the line \"EXECUTION OF GAMESS TERMINATED NORMALLY\" that ends every run: it has been cut";
  const std::vector<TCase> cases = {
      // GAMESS TDDFT, dvb_td.out: orbitals end in line 2646, states 1 to 10 from line 3811, the
      // closing line is 4038.
      {"TDDFT cut before the states", "gamess/dvb_td.out", 1, Keep(3700), true, 0,
       "The file ends in line 3700" + cut + ", and 0 of the 10 excited states the run asks for were read."},
      {"TDDFT cut inside the states", "gamess/dvb_td.out", 1, Keep(3866), true, 4,
       "The file ends in line 3866" + cut + ", and 4 of the 10 excited states the run asks for were read."},
      {"TDDFT cut after the states", "gamess/dvb_td.out", 1, Keep(4000), true, 10,
       "The file ends in line 4000" + cut + ", and 10 of the 10 excited states the run asks for were read."},
      {"TDDFT header of the last state lost", "gamess/dvb_td.out", 1, Erase(3949), true, 9,
       "The listing of excited states ended in line 4070: 9 of the 10 excited states the run asks for were read."},
      {"TDDFT header of a state damaged", "gamess/dvb_td.out", 1, Replace(3885, "#   6", "#   x"), true, 0,
       "Error reading spectrum.\rCheck line #3885 or next."},
      // Firefly TDDFT: the summary of the energies and the closing line
      {"Firefly summary of the energies damaged", "gamess/firefly_dvb_td.out", 1,
       Replace(1987, "EXCITATION ENERGIES", "EXCITATION ENERGIEZ"), true, 0,
       "Error reading spectrum.\rCheck line #2046 or next."},
      {"Firefly cut after the states", "gamess/firefly_dvb_td.out", 1, Keep(2000), true, 5,
       "The file ends in line 2000 without the line \"EXECUTION OF FIREFLY TERMINATED NORMALLY\" that ends every "
       "run: it has been cut, and 5 of the 5 excited states the run asks for were read."},
      // a run that failed after printing its orbitals says so in place of its closing line: said as
      // such, and "cut" is kept for files that stop mid-way
      {"TDDFT ended abnormally", "gamess/dvb_td.out", 1, Replace(4038, "NORMALLY", "-ABNORMALLY-"), true, 10,
       "The run ended abnormally: line 4038 reads \"EXECUTION OF GAMESS TERMINATED -ABNORMALLY- Mon Aug  5 13:03:59 "
       "2019\", and 10 of the 10 excited states the run asks for were read."},
      {"SCF run ended abnormally", "gamess/dvb_sp.out", 1, Replace(3520, "NORMALLY", "-ABNORMALLY-"), true, 0,
       "The run ended abnormally: line 3520 reads \"EXECUTION OF GAMESS TERMINATED -ABNORMALLY- Mon Aug  5 13:01:57 "
       "2019\"."},
      {"Firefly ended abnormally", "gamess/firefly_dvb_td.out", 1, Replace(2483, "NORMALLY", "-ABNORMALLY-"), true, 5,
       "The run ended abnormally: line 2483 reads \"EXECUTION OF FIREFLY TERMINATED -ABNORMALLY- 20:37:08  9-MAY-2014\", "
       "and 5 of the 5 excited states the run asks for were read."},
      {"Q-Chem ended by a fatal error", "qchem/dvb_td.out", 7,
       [](TLines& l) {
         l.resize(420);
         l.push_back(" Q-Chem fatal error occurred in module libgen/qchem.C, line 123:");
       },
       true, 10, "The run ended abnormally: line 421 reads \"Q-Chem fatal error occurred in module libgen/qchem.C, line 123:\", "
       "and 10 excited states were read."},
      // an ECP run states the core electrons it removes and, right below, the electrons and occupied
      // orbitals it keeps (MoOCl4-sp.out: 120 electrons, 68 removed, 52 kept, 26 orbitals of each spin)
      {"ECP removal damaged", "gamess/MoOCl4-sp.out", 1, Replace(404, "68", "70"), false, 0,
       "Line 404 removes 70 core electrons, which leaves 50 electrons, but line 405 keeps 52."},
      {"ECP electrons kept damaged", "gamess/MoOCl4-sp.out", 1, Replace(405, "52", "54"), false, 0,
       "Line 404 removes 68 core electrons, which leaves 52 electrons, but line 405 keeps 54."},
      {"ECP alpha orbitals kept damaged", "gamess/MoOCl4-sp.out", 1, Replace(406, "26", "2x"), false, 0,
       "Line 404 removes 68 core electrons, which leaves 26 occupied alpha orbitals, but line 406 keeps a count that "
       "cannot be read."},
      // GAMESS eigenvector rows carry their function's number (dvb_sp.out: the rows of the first
      // block are lines 1883 to 1942, of the second from 1947)
      {"row repeated", "gamess/dvb_sp.out", 1, [](TLines& l) { l.insert(l.begin() + 1890, l[1890]); }, false, 0,
       "Line 1892 holds the row of basis function 9 where the row of basis function 10 belongs."},
      {"rows swapped", "gamess/dvb_sp.out", 1, [](TLines& l) { std::swap(l[1950], l[1951]); }, false, 0,
       "Line 1951 holds the row of basis function 6 where the row of basis function 5 belongs."},
      {"row replaced", "gamess/dvb_sp.out", 1, Set(1900, "    x  C  4  Z    0.000000   0.000000   0.000000"), false, 0,
       "Line 1900 holds no row of coefficients where the row of basis function 18 belongs."},
      // counts that agree with the occupations made from them, not with the molecule
      {"NWChem closed shells of divinylbenzene", "nwchem/dvb_sp_hf.out", 9, Replace(412, "35", "40"), false, 0,
       "The orbital listing ended in line 3031: its occupied orbitals hold 80 electrons, but the nuclear charges of "
       "the atoms (70) and the charge 0 stated in line 414 give 70."},
      {"NWChem closed shells of a carbon atom", "nwchem/C_bigbasis_spherical.out", 9, Replace(231, " 3", " 0"), false, 0,
       "The orbital listing ended in line 3456: its occupied orbitals hold 0 electrons, but the nuclear charges of "
       "the atoms (6) and the charge 0 stated in line 233 give 6."},
      {"NWChem multiplicity of a doublet", "nwchem/dvb_un_sp_ks.out", 9, Replace(438, "2", "4"), false, 0,
       "The orbital listing ended in line 3040: its occupied orbitals hold 35 alpha and 34 beta electrons, but the "
       "output states the spin multiplicity 4."},
      // Q-Chem TDDFT/TDA, dvb_td.out: the method in line 232, states 1 to 10 from line 268
      {"Q-Chem header of the first state damaged", "qchem/dvb_td.out", 7,
       Replace(268, "Excited state", "Excited stXte"), true, 0, "Error reading spectrum.\rCheck line #232 or next."},
      {"Q-Chem header of the last state lost", "qchem/dvb_td.out", 7, Erase(347), true, 0,
       "Error reading spectrum.\rCheck line #347 or next."},
      {"Q-Chem header of a state out of turn", "qchem/dvb_td.out", 7, Replace(277, "state   2", "state   3"), true, 0,
       "Error reading spectrum.\rCheck line #277 or next."},
      {"Q-Chem cut after the orbitals", "qchem/dvb_td.out", 7, Keep(420), true, 10,
       "The file ends in line 420 without the line \"Thank you very much for using Q-Chem.  Have a nice day.\" that "
       "ends every run: it has been cut, and 10 excited states were read."},
  };
  if (!zt_test::FixturesPresent()) GTEST_SKIP() << "no fixtures";
  zt_test::TTempDir dir("zt_damaged_results");
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    TLines lines = ReadTextFileLines(std::string(ZT_FIXTURES_DIR) + "/" + c.file);
    c.damage(lines);
    const std::string path = dir.WriteLines("damaged.out", lines);
    TMessageRecorder messages;
    auto unit = TMoUnit::CreateEmpty();
    const bool ok = ReadFile(*unit, path, nullptr, c.code);
    EXPECT_EQ(ok, c.loads);
    ASSERT_EQ(messages.texts.size(), 1u) << (messages.texts.empty() ? "" : messages.texts[0]);
    EXPECT_EQ(messages.texts[0], c.loads ? c.message : "Cannot read file '" + path + "'\r" + c.message);
    if (ok) EXPECT_EQ(States(*unit), c.states);
    std::unique_ptr<TMoUnit> twin = unit->ReleaseOwnedTwin();
    TMoUnit::ClearAndFree(std::move(unit), std::move(twin));
  }
}

}  // namespace
