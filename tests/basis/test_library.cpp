// Basis-library text files ("****" blocks).
#include <gtest/gtest.h>

#include "basis/basislibrary.h"
#include "basis/shellbasis.h"
#include "basis_test_util.h"
#include "chem/shells.h"
#include "core/errors.h"

namespace zt {
namespace {

// Turns a brace list of C strings into the line vector that ReadBasisLibrary and LoadFromLines
// take, one library line per element.
std::vector<std::string> Lines(std::initializer_list<const char*> l) { return {l.begin(), l.end()}; }

TEST(BasisLibrary, SpGroupGivesAnSAndAPShell) {
  auto atoms = test::MakeAtoms({{"H", 0, 0, 0}, {"C", 0, 0, 1}, {"C", 0, 0, 2}});
  TShellBasis shells(atoms.get());
  // One "SP" group with three primitive lines makes two shells. Both shells share the exponent
  // column: the S shell (L 0) takes the second column and the P shell (L 1) takes the third.
  shells.LoadFromLines(Lines({"C 0", "SP 3 1.00", "  2.9412494 -0.0999672  0.1559163", "  0.6834831  0.3995128  0.6076837",
                              "  0.2222899  0.7001155  0.3919574", "****"}),
                       "t");
  ASSERT_EQ(shells.Count(), 2);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(shells.Get(i)->L, i);
    EXPECT_EQ(shells.Get(i)->Atom, atoms->Get(1));  // the first atom named C
    EXPECT_TRUE(shells.Get(i)->IsPure);
    // With no fourth field on the group line, the renormalisation factor stays at 1.0.
    EXPECT_EQ(shells.Get(i)->RenormFactor, 1.0);
    EXPECT_EQ(shells.Get(i)->Exps->Items(), (std::vector<double>{2.9412494, 0.6834831, 0.2222899}));
  }
  EXPECT_EQ(shells.Get(0)->Coefs->Items(), (std::vector<double>{-0.0999672, 0.3995128, 0.7001155}));
  EXPECT_EQ(shells.Get(1)->Coefs->Items(), (std::vector<double>{0.1559163, 0.6076837, 0.3919574}));
}

TEST(BasisLibrary, RenormalisationFactorReachesTheFunctions) {
  auto atoms = test::MakeAtoms({{"H", 0, 0, 0}});
  TShellBasis shells(atoms.get());
  // The fourth field of the group line ("0.5") becomes the shell's RenormFactor.
  shells.LoadFromLines(Lines({"H 0", "P 1 1.00 0.5", "  0.8 1.0", "****"}), "t");
  ASSERT_EQ(shells.Count(), 1);
  EXPECT_EQ(shells.Get(0)->RenormFactor, 0.5);
  auto funcs = shells.GetBasisFunctions(false, false, kOrderGaussian, true);
  ASSERT_EQ(funcs->Count(), 3);
  // A single-primitive P shell expands to three functions, and each one carries the shell's factor
  // 0.5 as its Coeff.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(funcs->Get(i)->Coeff, 0.5);
}

TEST(BasisLibrary, UncontractedFormGivesOneShellPerExponent) {
  auto atoms = test::MakeAtoms({{"He", 0, 0, 0}});
  TShellBasis shells(atoms.get());
  // An "S 3" group whose lines hold only an exponent gives three one-primitive shells, not one
  // contracted shell.
  shells.LoadFromLines(Lines({"He 0", "S 3 1.00", " 38.36", " 5.77", " 1.24", "****"}), "t");
  ASSERT_EQ(shells.Count(), 3);
  auto basis = shells.GetBasis(false, false, kOrderGaussian, true);
  ASSERT_EQ(basis->Size(), 3);
  const double exps[3] = {38.36, 5.77, 1.24};
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(basis->Get(i)->ContractedGaussFunctionTerm->Count(), 1);
    EXPECT_EQ(basis->Get(i)->ContractedGaussFunctionTerm->Get(0)->Alpha, exps[i]);
  }
}

TEST(BasisLibrary, FortranExponentsAndTabs) {
  // Tabs separate fields like spaces, and Fortran "D"/"d" exponent marks read as "E": 0.5D+01
  // gives 5.0 and 0.123D+00 gives 0.123.
  auto shells = ReadBasisLibrary(Lines({"O\t0", "S\t2\t1.00", "  0.5D+01\t0.123D+00", "  0.5d+00  0.123d+00", "****"}), "t");
  ASSERT_EQ(shells.size(), 1u);
  EXPECT_EQ(shells[0].Exps, (std::vector<double>{5.0, 0.5}));
  EXPECT_EQ(shells[0].Coefs, (std::vector<double>{0.123, 0.123}));
}

TEST(BasisLibrary, SeveralBlocksAndTheEnd) {
  // a blank block line ends the library; what follows is not read
  auto shells = ReadBasisLibrary(
      Lines({"H 0", "S 1 1.00", " 1.0 1.0", "****", "He 0", "S 1 1.00", " 2.0 1.0", "D 1 1.00", " 0.8 1.0", "****", "", "Li 0", "garbage"}),
      "t");
  // H gives one S shell and He gives an S and a D shell, three in all. "Li 0" and "garbage" after
  // the blank line raise no error.
  ASSERT_EQ(shells.size(), 3u);
  EXPECT_EQ(shells[0].AtomName, "H");
  EXPECT_EQ(shells[2].AtomName, "He");
  EXPECT_EQ(shells[2].L, 2);
  // LineNo is the 1-based line of the group header: "D 1 1.00" is the eighth line of the input.
  EXPECT_EQ(shells[2].LineNo, 8);
  // Empty input gives an empty shell list rather than an error.
  EXPECT_TRUE(ReadBasisLibrary({}, "t").empty());
}

TEST(BasisLibrary, BadInputNamesTheLine) {
  struct Case {
    std::vector<std::string> lines;
    bool unknownType;
    const char* where;
  };
  const std::vector<Case> cases = {
      {Lines({"H 0", "S 1 1.00", " 1.0 1.0"}), false, "line 3"},                      // no "****"
      {Lines({"H 0", "S 2 1.00", " 1.0 1.0"}), false, "line 3"},                      // ends inside a group
      {Lines({"H 0", "S x 1.00", " 1.0 1.0", "****"}), false, "line 2"},              // bad count
      {Lines({"H 0", "S", "****"}), false, "line 2"},                                  // no count
      {Lines({"H 0", "S 1 1.00", " 1.0 abc", "****"}), false, "line 3"},              // bad number
      {Lines({"H 0", "SP 1 1.00", " 1.0 0.5", "****"}), false, "line 3"},             // missing coefficient
      {Lines({"H 0", "S 1 1.00", " -1.0 1.0", "****"}), false, "line 3"},             // exponent not positive
      {Lines({"H 0", "S 1 1.00 x", " 1.0 1.0", "****"}), false, "line 2"},            // bad factor
      {Lines({"H 0", "S 1 1.00", " 1.0 1.0", "L 1 1.00", " 1.0 1.0", "****"}), true, "line 4"},  // unknown letter
      {Lines({"H 0", "X 1 1.00", " 1.0 1.0", "****"}), true, "line 2"},
  };
  // Each message must contain the 1-based line where reading failed. Only the EBasisReadError
  // branch also checks that the message names the file.
  for (const auto& c : cases) {
    try {
      ReadBasisLibrary(c.lines, "lib.gbs");
      // This is reached only when the reader returns without throwing.
      ADD_FAILURE() << "no error for " << c.where;
    } catch (const EUnknownBasisFunctionType& e) {
      EXPECT_TRUE(c.unknownType) << e.what();
      EXPECT_NE(std::string(e.what()).find(c.where), std::string::npos) << e.what();
    } catch (const EBasisReadError& e) {
      EXPECT_FALSE(c.unknownType) << e.what();
      EXPECT_NE(std::string(e.what()).find(c.where), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find("lib.gbs"), std::string::npos) << e.what();
    }
  }
  // nothing is added to a shell list when its library text fails
  TShellBasis shells(nullptr);
  // The H block is valid and only the He block's "zz" fails, yet the count below stays 0. The
  // shells from earlier blocks are not kept either.
  EXPECT_THROW(shells.LoadFromLines(Lines({"H 0", "S 1 1.00", " 1.0 1.0", "****", "He 0", "S 1 1.00", " 1.0 zz", "****"}), "t"),
               EBasisReadError);
  EXPECT_EQ(shells.Count(), 0);
}

TEST(BasisLibrary, MissingFileIsAnInOutError) {
  TShellBasis shells(nullptr);
  // A missing file raises EInOutError, a different exception from the parse errors above.
  EXPECT_THROW(shells.LoadFromFile(test::DataPath("no-such-file.gbs")), EInOutError);
}

TEST(BasisLibrary, ShellListFromTwoColumnFile) {
  TShellBasisFunction s;
  // the title line, pairs, then a line that ends the list
  const std::string path = ::testing::TempDir() + "/two_columns.txt";
  {
    FILE* f = std::fopen(path.c_str(), "w");
    ASSERT_NE(f, nullptr);
    // "1.5D0" reads as 1.5. Reading stops at the " end" line, so the later "3.0 1.0" pair is not
    // loaded.
    std::fputs("exponents and coefficients\n 5.0 0.25\n 1.5D0 0.75\n end\n 3.0 1.0\n", f);
    std::fclose(f);
  }
  s.LoadFromFile(path);
  EXPECT_EQ(s.Exps->Items(), (std::vector<double>{5.0, 1.5}));
  EXPECT_EQ(s.Coefs->Items(), (std::vector<double>{0.25, 0.75}));
  s.Exps->Add(9.0);
  s.Coefs->Add(0.1);
  // Exponents and coefficients move together. The pair 9.0/0.1 appended last stands first
  // afterwards, and the other two keep their relative order.
  s.ReorderFHTL();
  EXPECT_EQ(s.Exps->Items(), (std::vector<double>{9.0, 5.0, 1.5}));
  EXPECT_EQ(s.Coefs->Items(), (std::vector<double>{0.1, 0.25, 0.75}));
}

}  // namespace
}  // namespace zt
