// A listing that was in the file but ended or broke is reported as what it is: a file that ends
// early, with its last line, or the damage with its line and what was expected there.  The advice
// to print the orbitals with other options is kept for files that have no listing at all.  The
// damaged copies are made from the fixtures the way a killed job (a cut) or a broken copy (lost
// lines) makes them.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "core/messages.h"
#include "core/textutil.h"
#include "import/filetype.h"
#include "import/moUnitRead.h"
#include "import_test_util.h"
#include "orbitals/calculation.h"
#include "test_dirac_util.h"

namespace {

using namespace zt;
using zt_test::TTempDir;

using TLines = std::vector<std::string>;

std::string Fixture(const std::string& name) { return std::string(ZT_FIXTURES_DIR) + "/" + name; }

TLines ReadLines(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  TLines lines;
  for (size_t b = 0; b < text.size();) {
    size_t e = text.find('\n', b);
    e = e == std::string::npos ? text.size() : e + 1;
    lines.push_back(text.substr(b, e - b));
    b = e;
  }
  return lines;
}

std::string Join(const TLines& lines, size_t count) {
  std::string s;
  for (size_t i = 0; i < count && i < lines.size(); ++i) s += lines[i];
  return s;
}

// The 0-based index of the first line at or after `from` holding `marker`; the test fails
// (index past the end) when there is none.
size_t Find(const TLines& lines, const std::string& marker, size_t from = 0) {
  for (size_t i = from; i < lines.size(); ++i)
    if (lines[i].find(marker) != std::string::npos) return i;
  ADD_FAILURE() << "no line holds " << marker;
  return lines.size();
}

bool IsNumberRow(const std::string& line) {
  const std::string t = Trim(line);
  return !t.empty() && t[0] >= '0' && t[0] <= '9' && CountTokens(t) > 3;
}

// The index of the blank line that closes the k-th (1-based) block of number rows after `from`.
size_t BlockEnd(const TLines& lines, size_t from, int k) {
  for (size_t i = from + 1; i < lines.size(); ++i)
    if (Trim(lines[i]).empty() && IsNumberRow(lines[i - 1]) && --k == 0) return i;
  ADD_FAILURE() << "no such block";
  return lines.size();
}

struct TLoad {
  std::unique_ptr<TMoUnit> unit, beta;
  bool ok = false;
  std::vector<std::string> errors;
  ~TLoad() { TMoUnit::ClearAndFree(std::move(unit), std::move(beta)); }
};

std::unique_ptr<TLoad> Load(const std::string& path, int code) {
  auto r = std::make_unique<TLoad>();
  zt_test::TDiracMessages messages;  // records every box, errors apart from warnings
  r->unit = TMoUnit::CreateEmpty();
  r->ok = ReadFile(*r->unit, path, nullptr, code);
  r->beta = r->unit->ReleaseOwnedTwin();
  r->errors = messages.errors;
  return r;
}

// The texts of advice that only a file without any listing may get.
void ExpectNoAdvice(const std::string& message) {
  for (const char* advice : {"final vectors", "POP=FULL", "No molecular orbitals set was found", ".PRIVEC"})
    EXPECT_EQ(message.find(advice), std::string::npos) << message;
}

TEST(CutListings, AFileCutInsideItsListingSaysItEndsEarlyInItsLastLine) {
  if (!zt_test::FixturesPresent()) GTEST_SKIP() << "no fixtures";
  struct TCase {
    const char* what;
    const char* file;
    int code;
    std::function<size_t(const TLines&)> keep;  // how many lines the cut copy keeps
  };
  const std::vector<TCase> cases = {
      {"NWChem, right after the vectors' title", "nwchem/dvb_sp_hf.out", kFileTypeNWChem,
       [](const TLines& l) { return Find(l, "Final MO vectors") + 1; }},
      {"NWChem, between two blocks of columns", "nwchem/dvb_sp_hf.out", kFileTypeNWChem,
       [](const TLines& l) { return BlockEnd(l, Find(l, "Final MO vectors"), 2) + 1; }},
      {"NWChem, 30 of 109 orbitals (six columns a block)", "nwchem/C_bigbasis_spherical.out", kFileTypeNWChem,
       [](const TLines& l) { return BlockEnd(l, Find(l, "Final MO vectors"), 5) + 1; }},
      {"NWChem, between the alpha and beta vectors", "nwchem/dvb_un_sp_ks.out", kFileTypeNWChem,
       [](const TLines& l) { return Find(l, "beta evecs", Find(l, "Final MO vectors")); }},
      {"Q-Chem, inside the rows", "qchem/dvb_sp.out", kFileTypeQchem,
       [](const TLines& l) { return Find(l, "MOLECULAR ORBITAL COEFFICIENTS") + 30; }},
      {"Q-Chem, between two groups of columns", "qchem/dvb_sp.out", kFileTypeQchem,
       [](const TLines& l) {
         const size_t title = Find(l, "MOLECULAR ORBITAL COEFFICIENTS");
         return Find(l, " eigenvalues:", title + 3) - 1;  // up to the second group's numbers
       }},
      {"Q-Chem, inside the beta listing", "qchem/dvb_sp_un.out", kFileTypeQchem,
       [](const TLines& l) { return Find(l, "BETA  MOLECULAR ORBITAL COEFFICIENTS") + 100; }},
      {"Gaussian, a few lines into the coefficients", "gaussian/dvb_sp.out", kFileTypeGaussian,
       [](const TLines& l) { return Find(l, "Molecular Orbital Coefficients") + 5; }},
      {"Molpro Molden file, right after [MO]", "molden/molpro/nh3_molpro2012.molden", kFileTypeMolpro,
       [](const TLines& l) { return Find(l, "[MO]") + 1; }},
      {"Molpro Molden file, inside an orbital", "molden/molpro/nh3_molpro2012.molden", kFileTypeMolpro,
       [](const TLines& l) { return Find(l, "[MO]") + 30; }},
  };
  TTempDir dir("zt_cut_listings");
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    const TLines lines = ReadLines(Fixture(c.file));
    ASSERT_FALSE(lines.empty());
    const size_t keep = c.keep(lines);
    ASSERT_LT(keep, lines.size());
    const std::string path = dir.Write("cut_" + std::to_string(&c - cases.data()), Join(lines, keep));
    const auto load = Load(path, c.code);
    EXPECT_FALSE(load->ok);
    ASSERT_EQ(load->errors.size(), 1u);
    const std::string& message = load->errors[0];
    EXPECT_EQ(message.rfind("Error: Cannot read file '" + path + "'", 0), 0u) << message;
    EXPECT_NE(message.find("The file ends early, in line " + std::to_string(keep)), std::string::npos) << message;
    ExpectNoAdvice(message);
  }
}

TEST(CutListings, LostLinesInsideAListingAreNamedWithTheirLine) {
  if (!zt_test::FixturesPresent()) GTEST_SKIP() << "no fixtures";
  TTempDir dir("zt_cut_listings");
  {
    // Q-Chem: the row of function 8 lost in the first group used to shift the next group's
    // numbers into the coefficients and load the rest of the orbitals without any.
    TLines lines = ReadLines(Fixture("qchem/dvb_sp.out"));
    const size_t title = Find(lines, "MOLECULAR ORBITAL COEFFICIENTS");
    const size_t row8 = Find(lines, "   8  C 2   px", title);
    ASSERT_EQ(row8, title + 10);
    lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(row8));
    const auto load = Load(dir.Write("qchem_row.out", Join(lines, lines.size())), kFileTypeQchem);
    EXPECT_FALSE(load->ok);
    ASSERT_EQ(load->errors.size(), 1u);
    EXPECT_NE(load->errors[0].find("Error in line " + std::to_string(row8 + 1) +
                                   " or next\rthe row of basis function 8 was expected here"),
              std::string::npos)
        << load->errors[0];
  }
  {
    // Q-Chem: the orbital numbers of the second group lost; the rest of the orbitals used to load
    // without coefficients.
    TLines lines = ReadLines(Fixture("qchem/dvb_sp.out"));
    const size_t title = Find(lines, "MOLECULAR ORBITAL COEFFICIENTS");
    const size_t second = Find(lines, " eigenvalues:", title + 3) - 1;
    ASSERT_EQ(Trim(lines[second]).rfind("7 ", 0), 0u) << lines[second];
    lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(second));
    const auto load = Load(dir.Write("qchem_numbers.out", Join(lines, lines.size())), kFileTypeQchem);
    EXPECT_FALSE(load->ok);
    ASSERT_EQ(load->errors.size(), 1u);
    EXPECT_NE(load->errors[0].find("Error in line " + std::to_string(second + 1) +
                                   " or next\rthe numbers of the orbitals from 7 on were expected before this line"),
              std::string::npos)
        << load->errors[0];
  }
  {
    // NWChem: a row lost in a block of vectors; the reader's own reason is shown.
    TLines lines = ReadLines(Fixture("nwchem/dvb_sp_hf.out"));
    const size_t title = Find(lines, "Final MO vectors");
    lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(title + 10));
    const auto load = Load(dir.Write("nwchem_row.out", Join(lines, lines.size())), kFileTypeNWChem);
    EXPECT_FALSE(load->ok);
    ASSERT_EQ(load->errors.size(), 1u);
    EXPECT_NE(load->errors[0].find("The vectors have 59 rows, the basis listing 60 functions"), std::string::npos)
        << load->errors[0];
    ExpectNoAdvice(load->errors[0]);
  }
  {
    // A file without any vectors keeps the advice to print them.
    TLines lines = ReadLines(Fixture("nwchem/dvb_sp_hf.out"));
    const size_t title = Find(lines, "Final MO vectors");
    const auto load = Load(dir.Write("nwchem_none.out", Join(lines, title)), kFileTypeNWChem);
    EXPECT_FALSE(load->ok);
    ASSERT_EQ(load->errors.size(), 1u);
    EXPECT_NE(load->errors[0].find("final vectors"), std::string::npos) << load->errors[0];
  }
}

// DIRAC: the messages name the line where the spinor listing ended, not the first line of the
// file (the reader goes on to the occupations, which rewinds the file); a cut one, the file's
// last line.
TEST(CutListings, DiracNamesTheLineWhereItsSpinorListingEnded) {
  if (!zt_test::FixturesPresent()) GTEST_SKIP() << "no fixtures";
  const TLines lines = ReadLines(zt_test::DiracFixture("dirac23_scheme6_N2.out"));
  std::vector<size_t> headers;
  for (size_t i = 0; i < lines.size(); ++i)
    if (lines[i].find("* Electronic eigenvalue no.") != std::string::npos) headers.push_back(i);
  ASSERT_GT(headers.size(), 10u);
  struct TCase {
    const char* what;
    TLines text;
    std::string said;
  };
  TLines lostHeader = lines;
  lostHeader.erase(lostHeader.begin() + static_cast<std::ptrdiff_t>(headers[1]));
  const auto upTo = [&](size_t n) { return TLines(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(n)); };
  const auto endsIn = [](size_t line) { return "The file ends early, in line " + std::to_string(line) + "."; };
  // cut inside the sixth spinor's header line, which then has no line end
  TLines inHeader = upTo(headers[5]);
  inHeader.push_back("* Electronic eig");
  // cut after the title of the ungerade irrep: the gerade spinors alone used to load
  const size_t ungerade = Find(lines, "Fermion ircop E1u", headers[0]);
  const std::vector<TCase> cases = {
      {"cut after four spinors", upTo(headers[4]), endsIn(headers[4])},
      {"cut before the first spinor", upTo(headers[0]), endsIn(headers[0])},
      {"cut inside a spinor", upTo(headers[2] + 6), endsIn(headers[2] + 6)},
      {"cut inside a spinor's header line", inHeader, endsIn(headers[5] + 1)},
      {"cut after the next irrep's title", upTo(ungerade + 2), endsIn(ungerade + 2)},
      // The second spinor's header lost: its coefficients used to be skipped, and the load held
      // one spinor fewer with the same occupations.  Its rule, where the header was, names it.
      {"a spinor's header lost", lostHeader,
       "Error in line " + std::to_string(headers[1] + 1) + " or next\rA spinor's rule without its header, after the 1. spinor listed"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    TTempDir dir("zt_cut_dirac");
    dir.Write("basis.L", zt_test::ReadFileText(zt_test::DiracData("N_sto3g_uncontracted.basis.L")));
    const auto load = zt_test::LoadDirac(dir.Write("n2.out", Join(c.text, c.text.size())));
    EXPECT_FALSE(load->Ok);
    ASSERT_EQ(load->Errors.size(), 1u);
    EXPECT_NE(load->Errors[0].find(c.said), std::string::npos) << load->Errors[0];
    EXPECT_EQ(load->Errors[0].find("line 1 "), std::string::npos) << load->Errors[0];
    EXPECT_EQ(load->Errors[0].find("line 1,"), std::string::npos) << load->Errors[0];
    ExpectNoAdvice(load->Errors[0]);
    EXPECT_TRUE(load->Warnings.empty()) << load->Warnings[0];
  }
}

}  // namespace
