// Files read beside or onto a calculation must belong to it: checkpoint vectors added to a loaded
// calculation describe the same atoms, and the DIRAC reader's "basis.L" gives the output's atoms
// the functions its basis table counts.  Another file is refused with a message naming the
// difference, and nothing is added.
#include <gtest/gtest.h>

#include <string>

#include "gaussian_test_util.h"
#include "import/gaussian.h"
#include "import_test_util.h"
#include "orbitals/calculation.h"
#include "test_dirac_util.h"

namespace {

using namespace zt;
using zt_test::TTempDir;

std::string Text(const std::string& path) { return zt_test::ReadFileText(path); }

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  const size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// Checkpoint vectors of another molecule with as many basis functions used to be added to the
// calculation as its orbitals.
TEST(CompanionFiles, CheckpointVectorsOfAnotherMoleculeAreRefused) {
  if (!zt_test::FixturesPresent()) GTEST_SKIP() << "no fixtures";
  const std::string fixture = std::string(ZT_FIXTURES_DIR) + "/gaussian/";
  zt_test_gaussian::TMessageRecorder messages;
  auto calc = zt_test_gaussian::LoadGaussian(fixture + "dvb_sp.out");
  ASSERT_TRUE(calc->ok);
  TMoUnit& u = *calc->unit;
  const std::string fchk = Text(fixture + "dvb_sp.fchk");
  struct TCase {
    const char* what;
    std::string text;
    const char* said;
  };
  const std::vector<TCase> cases = {
      {"a carbon atom made nitrogen",
       Replaced(fchk, "Atomic numbers                             I   N=          20\n           6",
                "Atomic numbers                             I   N=          20\n           7"),
       "the checkpoint is of another molecule: atom 1 is N in the file and C in the calculation"},
      // x of atom 1 moved by 0.05 bohr: far more than the printed digits round.
      {"an atom moved",
       Replaced(fchk, "Current cartesian coordinates              R   N=          60\n  5.09177602E-01",
                "Current cartesian coordinates              R   N=          60\n  5.59177602E-01"),
       "the checkpoint is of another molecule: atoms 1 and 2 are"},
  };
  TTempDir dir("zt_companion");
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    const int setsBefore = u.CustomOrbitalsSets()->Count();
    const double coefficientBefore = u.MoList()->Get(10)->OccList[7];
    try {
      auto set = TGaussianReader::LoadFromGaussianFormatCheckFile(dir.Write("other.fchk", c.text), 60, *u.LstOfAtoms(),
                                                                  u.Basis(), u.GetAOsOrdering());
      ADD_FAILURE() << "the checkpoint was taken";
    } catch (const EGaussianReadError& e) {
      EXPECT_NE(std::string(e.what()).find(c.said), std::string::npos) << e.what();
    }
    EXPECT_EQ(u.CustomOrbitalsSets()->Count(), setsBefore);
    EXPECT_EQ(u.MoList()->Get(10)->OccList[7], coefficientBefore);
  }
  // The checkpoint of the same run is taken (its coordinates are the output's, in bohr).
  auto same = TGaussianReader::LoadFromGaussianFormatCheckFile(fixture + "dvb_sp.fchk", 60, *u.LstOfAtoms(), u.Basis(),
                                                               u.GetAOsOrdering());
  ASSERT_TRUE(same);
  EXPECT_EQ(same->FAlphaOrbitals->Count(), 60);
}

// A "basis.L" of another basis for the same elements used to load: the coefficients of the
// output went onto functions they do not belong to, the rest stayed zero.
TEST(CompanionFiles, DiracBasisFileOfAnotherBasisIsRefused) {
  if (!zt_test::FixturesPresent()) GTEST_SKIP() << "no fixtures";
  const std::string output = Text(zt_test::DiracFixture("dirac23_scheme6_N2.out"));
  const std::string own = Text(zt_test::DiracData("N_sto3g_uncontracted.basis.L"));
  // The same file with one more s exponent on N: 16 functions an atom instead of 15.
  const std::string wider = Replaced(own, "S   6   1.00\n", "S   7   1.00\n    250.0000000\n");
  {
    TTempDir dir("zt_companion_dirac");
    dir.Write("basis.L", wider);
    const auto load = zt_test::LoadDirac(dir.Write("n2.out", output));
    EXPECT_FALSE(load->Ok);
    ASSERT_EQ(load->Errors.size(), 1u);
    const std::string& message = load->Errors[0];
    EXPECT_NE(message.find("does not belong to this output: it gives the atoms 32 large-component functions, "
                           "the output's basis table 30."),
              std::string::npos)
        << message;
    // The line named is the table's total of the large components.
    const size_t lineAt = message.find("Error in line ");
    ASSERT_NE(lineAt, std::string::npos) << message;
    const int line = std::stoi(message.substr(lineAt + 14));
    std::vector<std::string> lines;
    for (size_t b = 0; b < output.size();) {
      const size_t e = output.find('\n', b);
      lines.push_back(output.substr(b, e - b));
      b = e == std::string::npos ? output.size() : e + 1;
    }
    ASSERT_GE(line, 1);
    EXPECT_NE(lines[static_cast<size_t>(line - 1)].find("L  - large components"), std::string::npos);
  }
  {
    TTempDir dir("zt_companion_dirac");
    dir.Write("basis.L", own);
    const auto load = zt_test::LoadDirac(dir.Write("n2.out", output));
    EXPECT_TRUE(load->Ok) << (load->Errors.empty() ? "" : load->Errors[0]);
  }
}

}  // namespace
