// Generally contracted bases: derivation from a basis, building, overlaps and export texts.
//
// The expected export lines were written out with C's printf ("%22.18f" and friends) for
// numbers that are exact in binary, independently of the program's formatter.
#include <gtest/gtest.h>

#include <cmath>

#include "basis/generalbasis.h"
#include "basis/intmatrices.h"
#include "basis_test_util.h"
#include "chem/aocodes.h"
#include "chem/aostructure.h"
#include "chem/shells.h"
#include "core/messages.h"
#include "hand_basis_util.h"

namespace zt {
namespace {

using Lines = std::vector<std::string>;

// A function that brings its own exponent set.
std::unique_ptr<TGeneralBasisFunction> OwnFunction(int L, std::vector<double> exps, std::vector<double> coefs) {
  // The function owns the exponent set it is given, so GeneralExps then refers to that set and the
  // next line fills it; coefficient i belongs to exponent i, and every caller here passes lists of
  // equal length.
  auto f = std::make_unique<TGeneralBasisFunction>();
  f->L = L;
  f->SetOwnGeneralExps(std::make_unique<TGeneralExps>(0, L));
  for (double e : exps) f->GeneralExps->lst->Add(e);
  f->GeneralCoefs = std::make_unique<TDoubleList>(std::move(coefs));
  return f;
}

// Adds one exponent set of L with functions (coefficient columns, occupations) to an atom.
void AddSet(TGeneralAtomicBasis& ab, int L, std::vector<double> exps, std::vector<std::vector<double>> cols,
            std::vector<double> occs) {
  // The atom's basis owns the new set, found again through the index Add returns; the functions
  // made below only point at it, which is the shared, non-owning state the attach checks look for.
  TGeneralExps* set = ab.GeneralExpses.Get(ab.GeneralExpses.Add(std::make_unique<TGeneralExps>(0, L)));
  for (double e : exps) set->lst->Add(e);
  for (size_t i = 0; i < cols.size(); ++i) {
    auto f = std::make_unique<TGeneralBasisFunction>();
    f->L = L;
    f->ParentAtom = ab.ParentAtom;
    f->GeneralExps = set;
    f->GeneralCoefs = std::make_unique<TDoubleList>(cols[i]);
    // occs is read at the same index as cols, so it needs at least one entry per coefficient
    // column.
    f->NaturalOcc = occs[i];
    ab.GeneralBasisFunctions.Add(std::move(f));
  }
}

// ---------------------------------------------------------------------------------------------
// Deriving the general form of a basis.

TEST(GeneralBasis, TwoShellsOfOneLShareOneSetPaddedWithZeros) {
  // Two s shells with exponents {4, 1} and {0.25} on one atom must merge into one s set {4, 1,
  // 0.25} in source order, with each shell's column holding zeros where the other shell's
  // exponents sit.
  auto hb = test::MakeHandBasis({{"O", 8, 0, 0, 0}}, {{0, 0, {{4.0, 0.5}, {1.0, 0.5}}}, {0, 0, {{0.25, 1.0}}}});
  auto g = GenGeneralContractedBasis(*hb.basis, kOrderGaussian);
  ASSERT_EQ(g->Count(), 1);
  const TGeneralAtomicBasis& ab = *g->Get(0);
  ASSERT_EQ(ab.GeneralExpses.Count(), 1);
  EXPECT_EQ(ab.GeneralExpses.Get(0)->lst->Items(), (std::vector<double>{4.0, 1.0, 0.25}));
  ASSERT_EQ(ab.GeneralBasisFunctions.Count(), 2);
  // The stored c·N(0, α) comes back as c: coefficients over normalised primitives.
  const auto& c0 = ab.GeneralBasisFunctions.Get(0)->GeneralCoefs->Items();
  const auto& c1 = ab.GeneralBasisFunctions.Get(1)->GeneralCoefs->Items();
  ASSERT_EQ(c0.size(), 3u);
  ASSERT_EQ(c1.size(), 3u);
  EXPECT_NEAR(c0[0], 0.5, 1e-15);
  EXPECT_NEAR(c0[1], 0.5, 1e-15);
  EXPECT_EQ(c0[2], 0.0);
  EXPECT_EQ(c1[0], 0.0);
  EXPECT_EQ(c1[1], 0.0);
  EXPECT_NEAR(c1[2], 1.0, 1e-15);
  // The function points at the atomic basis's own set rather than at a copy, and the atomic basis
  // keeps the source atom object.
  EXPECT_EQ(ab.GeneralBasisFunctions.Get(0)->GeneralExps, ab.GeneralExpses.Get(0));
  EXPECT_EQ(ab.ParentAtom, hb.atoms->Get(0));
}

TEST(GeneralBasis, ExponentsWithin1e12ShareOneEntryHoldingTheLaterValue) {
  // The two exponents differ by 5e-13, below the 1e-12 merge distance, so only one set entry is
  // expected and it must hold b.
  const double a = 1.0, b = 1.0 + 5e-13;
  auto hb = test::MakeHandBasis({{"H", 1, 0, 0, 0}}, {{0, 0, {{a, 1.0}}}, {0, 0, {{b, 1.0}}}});
  auto g = GenGeneralContractedBasis(*hb.basis, kOrderGaussian);
  const TGeneralExps* set = g->Get(0)->GeneralExpses.Get(0);
  ASSERT_EQ(set->Count(), 1);
  EXPECT_EQ(set->GetItems(0), b);
}

TEST(GeneralBasis, OneGeneralFunctionPerShellWithTheComponentFactorDividedOut) {
  // Cartesian and pure d shells are both checked: 6 functions cartesian, 5 pure.
  for (bool pure : {false, true}) {
    auto hb = test::MakeHandBasis({{"C", 6, 0, 0, 0}}, {{0, 2, {{0.75, 1.0}, {0.25, 0.5}}}}, pure);
    ASSERT_EQ(hb.basis->Size(), pure ? 5 : 6);
    // Gaussian's first d function is d3z2-r2 (factor 1/2) pure and dxx (factor 1) cartesian.
    EXPECT_EQ(hb.basis->Get(0)->m, pure ? 5 : 10);
    auto g = GenGeneralContractedBasis(*hb.basis, kOrderGaussian);
    const TGeneralAtomicBasis& ab = *g->Get(0);
    ASSERT_EQ(ab.GeneralBasisFunctions.Count(), 1) << pure;
    EXPECT_EQ(ab.GeneralBasisFunctions.Get(0)->L, 2);
    // The source coefficients 1.0 and 0.5 come back unchanged in both cases, although the first
    // function's component factor is 1 cartesian and 1/2 pure, so the factor really is divided
    // out.
    EXPECT_NEAR(ab.GeneralBasisFunctions.Get(0)->GeneralCoefs->GetItems(0), 1.0, 1e-15);
    EXPECT_NEAR(ab.GeneralBasisFunctions.Get(0)->GeneralCoefs->GetItems(1), 0.5, 1e-15);
    EXPECT_EQ(ab.GetMaxL(), 2);
  }
}

TEST(GeneralBasis, NaturalCoefficientsWeighTheShells) {
  // One s shell and one p shell give 1 + 3 = 4 functions, so the natural coefficient list below
  // needs four entries.
  auto hb = test::MakeHandBasis({{"O", 8, 0, 0, 0}}, {{0, 0, {{1.0, 1.0}}}, {0, 1, {{0.5, 1.0}}}});
  ASSERT_EQ(hb.basis->Size(), 4);
  TDoubleList nat(std::vector<double>{0.5, 0.125, 0.25, 1.0});
  auto g = GenGeneralContractedBasisWithNatCoeffs(*hb.basis, kOrderGaussian, nat);
  const auto& fs = g->Get(0)->GeneralBasisFunctions;
  ASSERT_EQ(fs.Count(), 2);
  EXPECT_EQ(fs.Get(0)->NaturalOcc, 0.5);
  // The p shell's occupation is the sum over its three components: 0.125 + 0.25 + 1.0 = 1.375; the
  // s shell keeps its single 0.5.
  EXPECT_EQ(fs.Get(1)->NaturalOcc, 1.375);
  // The source's first function of the shell keeps the weight.
  EXPECT_EQ(hb.basis->Get(1)->Coeff, 1.375);
  // Without natural coefficients the weight is the function's Coeff as it stands.
  auto g2 = GenGeneralContractedBasis(*hb.basis, kOrderGaussian);
  // This 1.375 is read from the Coeff that the earlier call wrote into the source basis, so the
  // two derivations are not independent.
  EXPECT_EQ(g2->Get(0)->GeneralBasisFunctions.Get(1)->NaturalOcc, 1.375);
}

TEST(GeneralBasis, UnrecognisedAoShellsAreLeftOut) {
  auto hb = test::MakeHandBasis({{"H", 1, 0, 0, 0}}, {{0, 0, {{1.0, 1.0}}}, {0, 0, {{0.5, 1.0}}}});
  // Symmetry 0 on the AO together with m 0 on the function makes the second shell unrecognised, so
  // the derivation must skip it and keep only the first s shell.
  hb.atoms->Get(0)->AOs.Get(1)->Symmetry = 0;
  hb.basis->Get(1)->m = 0;
  auto g = GenGeneralContractedBasis(*hb.basis, kOrderGaussian);
  const TGeneralAtomicBasis& ab = *g->Get(0);
  ASSERT_EQ(ab.GeneralBasisFunctions.Count(), 1);
  for (double c : ab.GeneralBasisFunctions.Get(0)->GeneralCoefs->Items()) EXPECT_TRUE(std::isfinite(c));
  // Adding such a function directly is refused rather than giving infinite coefficients.
  TGeneralAtomicBasis direct(hb.atoms->Get(0));
  // Asking the atomic basis to take the unrecognised function directly throws EBasisExportError
  // rather than dividing by a zero component factor.
  EXPECT_THROW(direct.AddBasisFunction(*hb.basis->Get(1), 0), EBasisExportError);

  // A basis shorter than the atoms' AO lists is a clear error.
  hb.basis->BasisFunctions->DeleteAndFree(1);
  // With the symmetry restored the atom again lists two AOs, while the basis now holds one
  // function, so the derivation runs out of functions and throws.
  hb.atoms->Get(0)->AOs.Get(1)->Symmetry = 1;
  EXPECT_THROW(GenGeneralContractedBasis(*hb.basis, kOrderGaussian), EBasisExportError);
}

TEST(GeneralBasis, LookupsOnAtomsAndEmptyBases) {
  auto hb = test::MakeHandBasis({{"H", 1, 0, 0, 0}}, {{0, 0, {{1.0, 1.0}}}});
  auto g = GenGeneralContractedBasis(*hb.basis, kOrderGaussian);
  // Lookup is by atom object, not by position: the twin at the same coordinates finds nothing.
  EXPECT_EQ(g->GetForAtom(hb.atoms->Get(0)), g->Get(0));
  TAtom twin(0, 0, 0, "H");  // same place, other object
  EXPECT_EQ(g->GetForAtom(&twin), nullptr);
  TGeneralAtomicBasis empty;
  EXPECT_EQ(empty.GetMaxL(), 0);
  // An empty atomic basis reports 0 as its highest L, and GetWithL returns an empty list rather
  // than a null pointer.
  EXPECT_EQ(empty.GetWithL(0)->Count(), 0);
}

// ---------------------------------------------------------------------------------------------
// Building general bases.

TEST(GeneralBasis, AttachAppendsTheExponentsAndPadsEveryFunction) {
  TAtom atom(0, 0, 0, "C");
  TGeneralAtomicBasis ab(&atom);
  // The first s function brings exponent 2.0; the p function that follows starts its own set and
  // keeps its single coefficient.
  ab.AttachBasisFunction(OwnFunction(0, {2.0}, {1.0}));
  ab.AttachBasisFunction(OwnFunction(1, {0.75}, {1.0}));  // another L: left alone
  // Attaching {1.0, 0.5} appends to the existing s set, giving {2, 1, 0.5}; the new column gets a
  // leading zero and the earlier s column trailing zeros, and the function stops owning its own
  // set.
  TGeneralBasisFunction* f = ab.AttachBasisFunction(OwnFunction(0, {1.0, 0.5}, {0.25, 0.75}));
  const TGeneralExps* set = ab.GeneralExpses.GetWithL(0);
  ASSERT_NE(set, nullptr);
  EXPECT_EQ(set->lst->Items(), (std::vector<double>{2.0, 1.0, 0.5}));
  EXPECT_EQ(f->GeneralExps, set);
  EXPECT_FALSE(f->OwnsGeneralExps());
  EXPECT_EQ(f->GeneralCoefs->Items(), (std::vector<double>{0.0, 0.25, 0.75}));
  EXPECT_EQ(ab.GeneralBasisFunctions.Get(0)->GeneralCoefs->Items(), (std::vector<double>{1.0, 0.0, 0.0}));
  EXPECT_EQ(ab.GeneralBasisFunctions.Get(1)->GeneralCoefs->Items(), (std::vector<double>{1.0}));
  EXPECT_EQ(ab.GetNumberWithL(0), 2);
  EXPECT_EQ(ab.GetMaxL(), 1);

  // A combination of the atom's own functions shares the atom's set; attaching it appends the
  // set's exponents once more and keeps coefficients and exponents in step.
  auto s = ab.GetWithL(0);
  // GetLC sums columns with the given weights: 1·{1, 0, 0} + 2·{0, 0.25, 0.75} = {1, 0.5, 1.5},
  // over the same set.
  auto lc = s->GetLC({1.0, 2.0});
  EXPECT_EQ(lc->GeneralExps, set);
  EXPECT_EQ(lc->GeneralCoefs->Items(), (std::vector<double>{1.0, 0.5, 1.5}));
  TGeneralBasisFunction* a = ab.AttachBasisFunction(std::move(lc));
  // Attaching appends the set's three exponents again without merging, so the set grows from 3 to
  // 6 and the new column takes three leading zeros.
  EXPECT_EQ(set->Count(), 6);
  EXPECT_EQ(a->GeneralCoefs->Items(), (std::vector<double>{0, 0, 0, 1.0, 0.5, 1.5}));
  for (int i = 0; i < ab.GeneralBasisFunctions.Count(); ++i)
    if (ab.GeneralBasisFunctions.Get(i)->L == 0) {
      // Every s function, the new one included, must have been padded to the six set entries.
      EXPECT_EQ(ab.GeneralBasisFunctions.Get(i)->GeneralCoefs->Count(), 6);
    }
}

TEST(GeneralBasis, LinearCombinationRefusesMoreCoefficientsThanFunctions) {
  TAtom atom(0, 0, 0, "C");
  TGeneralAtomicBasis ab(&atom);
  ab.AttachBasisFunction(OwnFunction(0, {2.0}, {1.0}));
  // One s function but two weights: GetLC throws EListError instead of reading past the list.
  EXPECT_THROW(ab.GetWithL(0)->GetLC({1.0, 1.0}), EListError);
}

TEST(GeneralBasis, NormGivesUnitCoefficientForOneExponentUpToL10) {
  for (int L = 0; L <= 10; ++L) {
    // A single primitive over normalised primitives must end with coefficient magnitude 1 for each
    // L up to 10; the sign survives, so -4 becomes -1.
    auto f = OwnFunction(L, {0.37}, {-4.0});
    f->Norm();
    EXPECT_NEAR(f->GeneralCoefs->GetItems(0), -1.0, 1e-12) << L;
  }
  // An all-zero column stays zero rather than NaN.
  auto z = OwnFunction(0, {1.0, 2.0}, {0.0, 0.0});
  // Normalising an all-zero column would divide by zero, so it is expected to stay zero.
  z->Norm();
  EXPECT_EQ(z->GeneralCoefs->Items(), (std::vector<double>{0.0, 0.0}));
}

TEST(GeneralBasis, TestOverlapOfColumnsAsSPrimitives) {
  TAtom atom(0, 0, 0, "C");
  TGeneralAtomicBasis ab(&atom);
  const double a = 2.0, b = 0.5;
  // Three columns over exponents 2 and 0.5, L = 3; the test overlap treats every column as s
  // primitives whatever its L.
  AddSet(ab, 3, {a, b}, {{3.0, 0.0}, {0.0, -2.0}, {1.0, 1.0}}, {0, 0, 0});  // L plays no part
  auto m = ab.GeneralBasisFunctions.GetTestOverlap();
  ASSERT_EQ(m->Size(), 3);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(m->GetItem(i, i), 1.0, 1e-14);
  const double sab = std::pow(2 * std::sqrt(a * b) / (a + b), 1.5);  // of two normalised s Gaussians
  // Column 0 is exponent a alone and column 1 is exponent b alone with a negative sign, so their
  // overlap is -sab; with a = 2 and b = 0.5, sab = 0.8^1.5, about 0.7155.
  EXPECT_NEAR(m->GetItem(0, 1), -sab, 1e-14);
  EXPECT_EQ(m->GetItem(0, 1), m->GetItem(1, 0));
  // Columns over unnormalised primitives: Sxy = (π/(x+y))^(3/2).
  const auto S = [](double x, double y) { return std::pow(M_PI / (x + y), 1.5); };
  // Column 2 weighs a and b equally, so the numerator sums S(a, a) and S(a, b), and the
  // denominator normalises column 0 and column 2.
  EXPECT_NEAR(m->GetItem(0, 2), (S(a, a) + S(a, b)) / std::sqrt(S(a, a) * (S(a, a) + S(b, b) + 2 * S(a, b))), 1e-14);

  // An all-zero column gives a zero row and column, not NaN.
  AddSet(ab, 0, {1.0}, {{0.0}}, {0});
  // GetWithL(0) sees only the new zero column, since the earlier set has L = 3; its diagonal must
  // be 0 rather than NaN.
  auto m2 = ab.GetWithL(0)->GetTestOverlap();
  ASSERT_EQ(m2->Size(), 1);
  EXPECT_EQ(m2->GetItem(0, 0), 0.0);
}

// ---------------------------------------------------------------------------------------------
// Overlaps of general functions.

TEST(GeneralBasisIntegrals, NormalisedGeneralFunctionHasUnitOverlap) {
  // The atom is off the origin so the self overlap is not checked only at the origin; three
  // mixed-sign coefficients per L up to 6.
  TAtom atom(0.3, -0.2, 1.1, "C");
  for (int L = 0; L <= 6; ++L) {
    auto f = OwnFunction(L, {3.1, 0.9, 0.21}, {0.3, 0.6, -0.2});
    f->ParentAtom = &atom;
    f->Norm();
    // After Norm both the pairwise overlap and GetNorm must give 1 to 1e-12.
    EXPECT_NEAR(TBasisCalculator::GetOverlap(*f, *f), 1.0, 1e-12) << L;
    EXPECT_NEAR(TBasisCalculator::GetNorm(*f), 1.0, 1e-12) << L;
  }
}

// The general overlaps equal the segmented overlap matrix between the m = 0 functions of the
// same shells.
TEST(GeneralBasisIntegrals, GeneralOverlapsEqualTheSegmentedMatrix) {
  for (const char* file : {"cc-pvdz.gbs", "6-31gs.gbs"}) {
    auto atoms = test::MakeWater();
    // Each library basis is loaded on water and derived into general form; its segmented overlap
    // matrix is the reference.
    auto basis = test::LibraryBasis(*atoms, file, true, kOrderGaussian);
    auto g = GenGeneralContractedBasis(*basis, kOrderGaussian);
    auto s = TBasisCalculator::CalcGaussOverlap(*basis);

    std::vector<const TGeneralBasisFunction*> gf;
    // The m = 0 component of each shell stands for the whole shell; its Num is the row and column
    // in the segmented matrix.
    std::vector<int> index;  // of the m = 0 function of the same shell
    TAOStructure structure(*atoms, kOrderGaussian);
    for (int a = 0; a < structure.AtomCount(); ++a) {
      const TAtomAOsItem* item = structure.GetAtomAOs(a);
      // The derivation gives exactly one general function per shell, in the structure's shell
      // order, so k indexes both lists.
      ASSERT_EQ(g->Get(a)->GeneralBasisFunctions.Count(), item->Shells.Count());
      for (int k = 0; k < item->Shells.Count(); ++k) {
        const TShell* shell = item->Shells.Get(k);
        const TAOItem* zero = shell->GetBySymm(GetZeroMSymmetry(shell->L()));
        ASSERT_NE(zero, nullptr);
        gf.push_back(g->Get(a)->GeneralBasisFunctions.Get(k));
        index.push_back(zero->Num());
      }
    }
    // Guards against a structure that yields almost no shells, which would make the comparison
    // empty.
    ASSERT_GT(gf.size(), 5u);
    for (size_t i = 0; i < gf.size(); ++i)
      for (size_t j = 0; j < gf.size(); ++j)
        EXPECT_NEAR(TBasisCalculator::GetOverlapWithReNorm(*gf[i], *gf[j]), s->FMatrix->GetItem(index[i], index[j]), 1e-12)
            << file << " " << i << " " << j;
  }
}

// ---------------------------------------------------------------------------------------------
// Export texts.

// Atom H: s set (10, 5, 2.5, 1.25, 0.625, 0.3125) with two functions, d set (0.75) with one.
struct SampleBasis {
  TAtom atom{0, 0, 0, "H"};
  TGeneralBasis basis;
  SampleBasis() {
    // The charge is set because the exporters print it, for example as 1.0000000 in the MOLCAS
    // header.
    atom.Charge = 1;
    auto ab = std::make_unique<TGeneralAtomicBasis>(&atom);
    // The first s function uses only 10 and 5, the second only 2.5 to 0.3125, so zeros fill the
    // rest of each column; occupations are 1.5 and 0.25 for s and 2.5 for d.
    AddSet(*ab, 0, {10, 5, 2.5, 1.25, 0.625, 0.3125}, {{0.5, 0.25, 0, 0, 0, 0}, {0, 0, 0.5, 0.25, 0.125, 1}},
           {1.5, 0.25});
    AddSet(*ab, 2, {0.75}, {{1.0}}, {2.5});
    basis.Add(std::move(ab));
  }
};

TEST(GeneralBasisExport, Cfour) {
  SampleBasis sb;
  const Lines expected{
      "H:basis",
      "[2, 0, 1]",
      "",
      "  3",
      "    0    1    2",
      "    2    0    1",
      "    6    1",
      "",
      " 10.000000000000000000     5.000000000000000000     2.500000000000000000     1.250000000000000000     "
      "0.625000000000000000   ",
      "  0.312500000000000000   ",
      "",
      "  0.500000000000000000      0.000000000000000000    ",
      "  0.250000000000000000      0.000000000000000000    ",
      "  0.000000000000000000      0.500000000000000000    ",
      "  0.000000000000000000      0.250000000000000000    ",
      "  0.000000000000000000      0.125000000000000000    ",
      "  0.000000000000000000      1.000000000000000000    ",
      "",
      "  0.750000000000000000   ",
      "",
      "  1.000000000000000000    ",
      ""};
  EXPECT_EQ(sb.basis.PrintAsCFOUR(false), expected);

  // Inverse order: the first row is the last exponent with each function's coefficient of it.
  const Lines inv = sb.basis.PrintAsCFOUR(true);
  // Entries 8 and 11 are the first exponent line and the first coefficient row; in inverse order
  // the exponents run from 0.3125 upwards, five per line.
  EXPECT_EQ(inv[8], "  0.312500000000000000     0.625000000000000000     1.250000000000000000     2.500000000000000000     "
                    "5.000000000000000000   ");
  EXPECT_EQ(inv[11], "  0.000000000000000000      1.000000000000000000    ");

  // Two atoms of one element get two entries.
  TAtom h2(0, 0, 1.4, "H");
  auto ab2 = std::make_unique<TGeneralAtomicBasis>(&h2);
  AddSet(*ab2, 0, {1.0}, {{1.0}}, {1.0});
  sb.basis.Add(std::move(ab2));
  const Lines two = sb.basis.PrintAsCFOUR(false);
  // Entries are per atom, not per element: the second hydrogen brings its own H:basis block.
  EXPECT_EQ(std::count(two.begin(), two.end(), "H:basis"), 2);
}

TEST(GeneralBasisExport, MolcasBlocksAndLabels) {
  SampleBasis sb;
  const Lines expected{"Hbasis  ************************                 ",
                       "                      **********",
                       "                      **********",
                       "           1.0000000    1    3    1    0    1    1    0    0    0",
                       "    6   2",
                       "     10.000000000000000000       0.500000000000000000       0.000000000000000000 ",
                       "      5.000000000000000000       0.250000000000000000       0.000000000000000000 ",
                       "      2.500000000000000000       0.000000000000000000       0.500000000000000000 ",
                       "      1.250000000000000000       0.000000000000000000       0.250000000000000000 ",
                       "      0.625000000000000000       0.000000000000000000       0.125000000000000000 ",
                       "      0.312500000000000000       0.000000000000000000       1.000000000000000000 ",
                       "    1   1",
                       "      0.750000000000000000       1.000000000000000000 ",
                       "",
                       ""};
  // Exponent rows carry one coefficient per function, zeros included, under each block's count
  // line.
  EXPECT_EQ(sb.basis.PrintAsMOLCAS(false), expected);

  TAtom cl(0, 0, 0, "Cl");
  TGeneralBasis g;
  AddSet(*g.Add(std::make_unique<TGeneralAtomicBasis>(&cl)), 0, {1.0}, {{1.0}}, {1.0});
  // The label is the element upper-cased with basis appended and cut to six characters: H gives
  // Hbasis, Cl gives CLbasi.
  EXPECT_EQ(g.PrintAsMOLCAS(false)[0], "CLbasi  ************************                 ");
}

TEST(GeneralBasisExport, MolcasIndividualCountsOnlyUsedCoefficients) {
  TAtom atom(0, 0, 0, "O");
  TGeneralBasis g;
  // The middle coefficient 1e-13 counts as unused, so the individual form writes two exponents and
  // one function, skipping 1.0.
  AddSet(*g.Add(std::make_unique<TGeneralAtomicBasis>(&atom)), 0, {2.0, 1.0, 0.5}, {{0.5, 1e-13, 0.5}}, {1.0});
  const Lines expected{"O  0", "[1]", "2  1 ", "   2.000000000000000000   0.500000000000000000",
                       "   0.500000000000000000   0.500000000000000000"};
  EXPECT_EQ(g.PrintAsMOLCASIndivid(false), expected);
}

TEST(GeneralBasisExport, GaussianForms) {
  SampleBasis sb;
  const Lines plain = sb.basis.PrintAsGaussian(false, false, false, false, false);
  // One header, two s shells of 1 + 6 lines each with zero coefficients still printed, a d shell
  // of 1 + 1 lines, and the closing ****.
  ASSERT_EQ(plain.size(), 1u + 7 + 7 + 2 + 1);
  EXPECT_EQ(plain[1], "S  6 1.00");
  EXPECT_EQ(plain[2], "        10.000000000000000000         0.500000000000000000");
  EXPECT_EQ(plain.back(), "****");

  // Occupations, unused exponents left out, inverse order.
  const Lines occ = sb.basis.PrintAsGaussian(true, false, true, false, true);
  EXPECT_EQ(Lines(occ.begin(), occ.begin() + 4),
            (Lines{"H  0", "S    2    1.00         1.500000000000000000        0.000000000000000000  ",
                   "         5.000000000000000000         0.250000000000000000",
                   "        10.000000000000000000         0.500000000000000000"}));

  // Comments.
  sb.basis.Get(0)->GeneralBasisFunctions.Get(0)->Comment = "core";
  // The fourth flag appends the function's Comment to its shell header.
  EXPECT_EQ(sb.basis.PrintAsGaussian(false, false, false, true, false)[1], "S  6 1.00   core");

  // Uncontracted: every function gives one shell per exponent, all with coefficient 1.
  const Lines un = sb.basis.PrintAsGaussian(false, true, false, false, false);
  // Two s functions times six exponents give 12 one-primitive s shells, zero-coefficient exponents
  // included.
  EXPECT_EQ(std::count(un.begin(), un.end(), "S  1 1.00"), 12);
  EXPECT_EQ(std::count(un.begin(), un.end(), "D  1 1.00"), 1);
  EXPECT_EQ(un[2], "        10.000000000000000000         1.000000000000000000");
  const Lines unReduced = sb.basis.PrintAsGaussian(false, true, true, false, false);
  // With the third flag as well, the count falls to 6, one per exponent of the s set.
  EXPECT_EQ(std::count(unReduced.begin(), unReduced.end(), "S  1 1.00"), 6);
}

TEST(GeneralBasisExport, Crystal) {
  SampleBasis sb;
  const Lines expected{"H  0",
                       " 0  0  2  0.0 1.0",
                       "    10.0000000000     0.5000000000",
                       "     5.0000000000     0.2500000000",
                       " 0  0  4  0.0 1.0",
                       "     2.5000000000     0.5000000000",
                       "     1.2500000000     0.2500000000",
                       "     0.6250000000     0.1250000000",
                       "     0.3125000000     1.0000000000",
                       " 0  3  1  0.0 1.0",
                       "     0.7500000000     1.0000000000"};
  // With true, zero coefficients are dropped, so the two s functions get 2 and 4 exponent rows;
  // the d shell header carries 3.
  EXPECT_EQ(sb.basis.PrintAsCrystal(true), expected);
  // Without the flag each s function writes all six exponents.
  EXPECT_EQ(sb.basis.PrintAsCrystal(false)[1], " 0  0  6  0.0 1.0");
  EXPECT_EQ(CrystalShellType(1), 2);
  EXPECT_EQ(CrystalShellType(5), 6);
  // L = 6 has no type and gives -1.
  EXPECT_EQ(CrystalShellType(6), -1);
}

TEST(GeneralBasisExport, DiracBlocksOfKeptFunctions) {
  TAtom he(0, 0, 1.5, "He");
  he.Charge = 2;
  TGeneralBasis g;
  // The fourth function's occupation equals the threshold: it is left out.
  AddSet(*g.Add(std::make_unique<TGeneralAtomicBasis>(&he)), 0, {2.0, 1.0},
         {{0.5, 0.25}, {0.25, -0.5}, {1.0, 0.0}, {0.125, 0.125}}, {1.9, 0.05, -0.3, 0.01});
  const Lines expected{"INTGRL",
                       "",
                       "",
                       "C   1",
                       "       2.     1",
                       "He    0.000000000000000     0.000000000000000     1.500000000000000",
                       "LARGE    1    2",
                       "$ S-TYPE FUNCTIONS",
                       "f   2    2    0",
                       "$               nat occs:         1.900000000000000         0.050000000000000",
                       "     1.000000000000000000      0.250000000000000000     -0.500000000000000000 ",
                       "     2.000000000000000000      0.500000000000000000      0.250000000000000000 ",
                       "f   2    1    0",
                       "$               nat occs:        -0.300000000000000",
                       "     1.000000000000000000      0.000000000000000000 ",
                       "     2.000000000000000000      1.000000000000000000 ",
                       "",
                       ""};
  // With the first flag the exponent rows run upwards, 1.0 before 2.0; the kept functions fall
  // into a block of two and a block of one.
  EXPECT_EQ(g.PrintAsDirac(true, 0.01, true, false), expected);
  const Lines disp = g.PrintAsDirac(false, 0.01, false, true);
  // With the last flag set, entry 9 is a dispersion row, zero for both functions, in place of the
  // occupations.
  EXPECT_EQ(disp[9], "$               dispers:          0.000000000000000         0.000000000000000");
}

TEST(GeneralBasisExport, NWChemAndOccupationReport) {
  SampleBasis sb;
  const Lines nw{"basis",
                 "H S",
                 "#    6   2",
                 "#               nat occs:           1.500000000000000          0.250000000000000",
                 "#",
                 "     10.000000000000000000       0.500000000000000000       0.000000000000000000 ",
                 "      5.000000000000000000       0.250000000000000000       0.000000000000000000 ",
                 "      2.500000000000000000       0.000000000000000000       0.500000000000000000 ",
                 "      1.250000000000000000       0.000000000000000000       0.250000000000000000 ",
                 "      0.625000000000000000       0.000000000000000000       0.125000000000000000 ",
                 "      0.312500000000000000       0.000000000000000000       1.000000000000000000 ",
                 "H D",
                 "#    1   1",
                 "#               nat occs:           2.500000000000000",
                 "#",
                 "      0.750000000000000000       1.000000000000000000 ",
                 "end"};
  // Each L with functions gets an element-and-type header, count and occupation comment lines,
  // then one row per exponent.
  EXPECT_EQ(sb.basis.PrintAsNWChem(false), nw);

  // A d function's occupation is divided by 5 in the third column.
  const Lines occ{"Natural occupations:",
                  "",
                  "H    0.000000000000000     0.000000000000000     0.000000000000000",
                  "   S-type functions:",
                  "       1       1.50000000000000000E+000    1.50000000000000000E+000",
                  "       2       2.50000000000000000E-001    2.50000000000000000E-001",
                  "   D-type functions:",
                  "       1       2.50000000000000000E+000    5.00000000000000000E-001",
                  ""};
  // The first column is the occupation as stored; the second divides by the component count, 1 for
  // s and 5 for d, so 2.5 becomes 0.5.
  EXPECT_EQ(sb.basis.PrintNacOccInfo(), occ);
}

TEST(GeneralBasisExport, BadInputGivesClearErrorsOrWarnings) {
  // An empty basis has no general form.
  auto atoms = test::MakeWater();
  TBasis empty(atoms.get());
  // A basis with no functions cannot be derived and throws EBasisExportError.
  EXPECT_THROW(GenGeneralContractedBasis(empty, kOrderGaussian), EBasisExportError);

  // A nameless atom cannot be named in a program's text.
  TAtom nameless(0, 0, 0, "H");
  nameless.Name = " ";
  nameless.Charge = 1;
  TGeneralBasis g;
  AddSet(*g.Add(std::make_unique<TGeneralAtomicBasis>(&nameless)), 0, {1.0}, {{1.0}}, {1.0});
  EXPECT_THROW(g.PrintAsCFOUR(false), EBasisExportError);
  EXPECT_THROW(g.PrintAsGaussian(false, false, false, false, false), EBasisExportError);
  EXPECT_THROW(g.PrintAsNWChem(false), EBasisExportError);
  EXPECT_THROW(g.PrintAsDirac(false, 0, false, false), EBasisExportError);
  // The occupation report does not need a name, so it still runs.
  EXPECT_NO_THROW(g.PrintNacOccInfo());

  // A missing charge is written as it stands, with a warning.
  nameless.Name = "H";
  nameless.Charge = -1;
  // Clearing first means the message found below can only come from this export.
  ClearLastMessage();
  const Lines molcas = g.PrintAsMOLCAS(false);
  // The negative charge is written as -1.0000000 rather than refused, and the export records a
  // warning.
  EXPECT_EQ(molcas[3].substr(0, 20), "          -1.0000000");
  EXPECT_NE(LastMessageText().find("no nuclear charge"), std::string::npos);
}

}  // namespace
}  // namespace zt
