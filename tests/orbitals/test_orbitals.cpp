// Orbitals and orbital lists: label normalisation, notes and lines, counting, the cached LCAO
// matrices, permutations, sorting, stored forms (including old and damaged data), orbital
// references and the orbital list of a calculation.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <type_traits>
#include <vector>

#include "core/errors.h"
#include "core/iostream.h"
#include "numerics/qmatrix.h"
#include "orbitals/orbital.h"
#include "orbitals/orbitalsets.h"
#include "orbitals_test_util.h"

using namespace zt;
using test::Bytes;
using test::MakeMO;

namespace {

// ---- labels -----------------------------------------------------------------------------------

TEST(OrbitalLabel, Normalisation) {
  // Each case pairs a raw label with its normalised form.
  struct Case {
    const char* in;
    const char* out;
  };
  // The expectations show the order of steps. The raw string is cut to 9 characters before blanks
  // are trimmed, as in "  sigma(g)x" -> "sigma(g". A trailing ")" is stripped, and a closing
  // parenthesis at the end keeps only the text inside it, as in "PI(U)" -> "u".
  const Case cases[] = {
      {"A1", "a1"},
      {" (B2) ", "b2"},
      {"O", "?"},
      {"v", "?"},
      {"o ", "?"},
      {"ABCDEFGHIJK", "abcdefghi"},  // 11 letters keep the first 9
      {"sigma(g)", "g"},
      {"(A1)", "a1"},
      {"a1)", "a1"},
      {"a1(", "a1("},
      {")x(", ")x("},
      {"", ""},
      {"\t\x01" "E'\x02 ", "e'"},  // control characters are trimmed like blanks
      {"  sigma(g)x", "sigma(g"},   // cut to 9 first: the ")" is gone
      {"PI(U)", "u"},
      {"ov", "ov"},
  };
  // The raw label is streamed into the failure message so a failing case can be identified.
  for (const auto& c : cases) EXPECT_EQ(NormalizeSymmetryLabel(c.in), c.out) << "label \"" << c.in << "\"";
}

// The default symmetry is "none". SetSymmetry normalises, and AppendParams passes the normalised
// label on to another orbital kind.
TEST(OrbitalLabel, EveryWriteNormalises) {
  TMO mo;
  EXPECT_EQ(mo.Symmetry(), "none");
  mo.SetSymmetry("Sigma(G)");
  EXPECT_EQ(mo.Symmetry(), "g");
  TNaturalOrbital no;
  mo.SetSymmetry("  B1  ");
  mo.AppendParams(no);
  EXPECT_EQ(no.Symmetry(), "b1");
}

// ---- creation, notes, lines -------------------------------------------------------------------

TEST(Orbital, BaseClassIsAbstractAndDefaultsHold) {
  // Only the concrete orbital and list classes can be created.
  static_assert(std::is_abstract_v<TCustomOrbital>);
  static_assert(std::is_abstract_v<TCustomOrbitals>);
  TMO mo;
  // These two numbers are the version pair written at the head of every orbital blob below.
  EXPECT_DOUBLE_EQ(mo.Version(), 1.5);
  EXPECT_DOUBLE_EQ(mo.MinCompatableVersion(), 1.4);
  EXPECT_EQ(mo.OccupationNum, 0);
  EXPECT_TRUE(mo.Text.empty());
  EXPECT_EQ(mo.Size(), 0);
  // The default note is a fixed 223-byte RTF document, pinned byte for byte.
  const auto& rtf = mo.TextData.Bytes();
  ASSERT_EQ(rtf.size(), 223u);
  const std::string text(rtf.begin(), rtf.end());
  EXPECT_EQ(text,
            "{\\rtf1\\ansi\\ansicpg1251\\deff0\\deflang1049{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}"
            "{\\f1\\fswiss\\fcharset204{\\*\\fname Arial;}Arial CYR;}}{\\*\\generator Msftedit 5.41.15.1515;}"
            "\\viewkind4\\uc1\\pard\\lang1033\\f0\\fs20  \\lang1049\\f1\\par}");

  TNaturalOrbital no(4);
  EXPECT_DOUBLE_EQ(no.Version(), 1.5);
  EXPECT_EQ(no.OccList, TRealArray(4, 0.0));
}

TEST(Orbital, SetTextAndInitialNames) {
  TMO mo;
  mo.SetText("a{b}\\c");
  // The note is wrapped in minimal RTF without escaping braces or backslashes, and GetTextIfHave
  // gives back the plain text.
  EXPECT_EQ(mo.GetTextDataAsString(), "{\\rtf1\\ansi\\f0\\pard a{b}\\c}");  // not escaped
  EXPECT_EQ(mo.GetTextIfHave(), "a{b}\\c");

  TMO fresh;
  fresh.SetInitialName(5, "a");
  EXPECT_EQ(fresh.GetTextIfHave(), "MO#5a");
  EXPECT_EQ(fresh.GetTextDataAsString(), "{\\rtf1\\ansi\\f0\\pard MO#5a}");
  // SetInitialName leaves an existing note alone.
  fresh.SetInitialName(6, "b");  // a note is kept
  EXPECT_EQ(fresh.GetTextIfHave(), "MO#5a");

  TNaturalOrbital no;
  no.SetInitialName(1, "b");
  EXPECT_EQ(no.GetTextIfHave(), "NO#1b");

  // Non-ASCII notes: wide in memory, Windows-1252 in the RTF form.
  TMO wide;
  // Each é is stored as the single byte 0xE9 in the RTF bytes.
  wide.SetText(u"\u00e9t\u00e9");
  EXPECT_EQ(wide.TextData.Bytes(), std::vector<uint8_t>({'{', '\\', 'r', 't', 'f', '1', '\\', 'a', 'n', 's', 'i', '\\',
                                                         'f', '0', '\\', 'p', 'a', 'r', 'd', ' ', 0xE9, 't', 0xE9, '}'}));
}

TEST(Orbital, AsStringLines) {
  // The energy is printed to three decimals: -11.2346 becomes -11.235.
  auto mo = MakeMO(-11.2346, 2, "a1");
  mo->SetText("MO#3");
  EXPECT_EQ(mo->AsString(false), "occ=2 E=-11.235  symm=a1 \"MO#3\"");
  auto plain = MakeMO(1.5, 0, "b");
  EXPECT_EQ(plain->AsString(true), "occ=0 E=1.500    symm=b  ");

  TNaturalOrbital no;
  no.OccupationNum = 1.98765;
  no.SetSymmetry("b2");
  EXPECT_EQ(no.AsString(true), "occ=1.988  symm=b2 ");
  no.SetText("NO#1");
  EXPECT_EQ(no.AsString(true), "occ=1.988  symm=b2  \"NO#1\"");
}

TEST(Orbital, OccupiedAndCoefficientThresholds) {
  struct Case {
    double occ;
    bool occupied;
  };
  // An orbital counts as occupied when |occ| >= 1e-12, so negative occupations count and 9.9e-13
  // does not.
  for (const Case c : {Case{1e-12, true}, Case{9.9e-13, false}, Case{-1, true}, Case{0, false}, Case{-1e-12, true}}) {
    TMO mo;
    mo.OccupationNum = c.occ;
    EXPECT_EQ(mo.IsOccupied(), c.occupied) << c.occ;
  }
  TMO mo(3);
  EXPECT_FALSE(mo.HaveOccLst());
  // HaveOccLst applies the same 1e-12 magnitude test to the coefficients.
  mo.OccList[2] = -1e-12;
  EXPECT_TRUE(mo.HaveOccLst());
  mo.OccList[2] = 9.9e-13;
  EXPECT_FALSE(mo.HaveOccLst());
}

TEST(Orbital, CoefficientOperations) {
  // The largest coefficient is chosen by magnitude: |-2| and |2| tie and index 1 wins. An empty
  // vector gives -1.
  auto mo = MakeMO(0, 0, "a", {0.5, -2.0, 2.0, 1.0});
  EXPECT_EQ(mo->GetIndexOfMaxCoeff(), 1);  // first on ties
  EXPECT_EQ(TMO().GetIndexOfMaxCoeff(), -1);

  auto id = TQMatrix::CreateIdenty(4);
  // With the identity, GetSquare is the sum of squares, 9.25. A 2×2 matrix covers only the first
  // two coefficients, 0.25 + 4 = 4.25. A null matrix gives 0.
  EXPECT_DOUBLE_EQ(mo->GetSquare(id.get()), 0.25 + 4 + 4 + 1);
  auto small = TQMatrix::CreateIdenty(2);  // a smaller matrix is read only within its order
  EXPECT_DOUBLE_EQ(mo->GetSquare(small.get()), 4.25);
  EXPECT_EQ(mo->GetSquare(nullptr), 0);

  // Mode 0 without a matrix gives c_i^2 / sum of squares; item 1 is 4 / 9.25.
  auto c0 = mo->GetAOsContributionList(nullptr, 0);
  ASSERT_EQ(c0->Count(), 4);
  EXPECT_NEAR(c0->GetItems(1), 4 / 9.25, 1e-15);
  TQMatrix s(4);
  for (int i = 0; i < 4; ++i) s.SetItem(i, i, 1);
  s.SetItem(0, 1, 0.5);
  s.SetItem(1, 0, 0.5);
  // Mode 1 gives c_i * sum_j S_ij c_j. Item 0 is 0.5*(0.5 + 0.5*(-2)) and item 1 is -2*(-2 +
  // 0.5*0.5).
  auto c1 = mo->GetAOsContributionList(&s, 1);
  EXPECT_DOUBLE_EQ(c1->GetItems(0), 0.5 * 0.5 + 0.5 * (-2.0) * 0.5);
  EXPECT_DOUBLE_EQ(c1->GetItems(1), 4 + 0.5 * 0.5 * (-2.0));
  // Mode 7 returns the raw coefficients.
  auto c2 = mo->GetAOsContributionList(nullptr, 7);
  EXPECT_DOUBLE_EQ(c2->GetItems(1), -2.0);
  TMO zero(3);
  // An all-zero vector gives zeros in mode 0 rather than dividing by a zero sum.
  auto cz = zero.GetAOsContributionList(nullptr, 0);
  EXPECT_EQ(cz->Items(), std::vector<double>(3, 0.0));

  mo->MultOccListBy(-2);
  EXPECT_EQ(mo->OccList, TRealArray({-1, 4, -4, -2}));
}

TEST(Orbital, PermutationsNeverReadOutside) {
  auto mo = MakeMO(0, 0, "a", {10, 20, 30, 40});
  // The new entry k is old[perm[k]], so the reversed permutation reverses the vector.
  EXPECT_EQ(mo->GetResortedOccList(TIntegerList({3, 2, 1, 0})), TRealArray({40, 30, 20, 10}));
  // A short permutation: positions beyond it are 0 in the new vector...
  EXPECT_EQ(mo->GetResortedOccList(TIntegerList({1, 0})), TRealArray({20, 10, 0, 0}));
  // ...and keep their values in place.
  auto inPlace = MakeMO(0, 0, "a", {10, 20, 30, 40});
  inPlace->ResortOccList(TIntegerList({1, 0}));
  EXPECT_EQ(inPlace->OccList, TRealArray({20, 10, 30, 40}));
  // Entries outside the vector (a permutation of another basis) are skipped.
  EXPECT_EQ(mo->GetResortedOccList(TIntegerList({9, -1, 0, 2, 1, 3})), TRealArray({0, 0, 10, 30}));
  // The static form applies the same rule to a bare array.
  EXPECT_EQ(TCustomOrbital::GetResortedOccListX(TIntegerList({2, 1, 0}), {1, 2, 3}), TRealArray({3, 2, 1}));
}

// ---- lists ------------------------------------------------------------------------------------

TEST(OrbitalList, GetAndAddIfNilGrowsAndNumbers) {
  TMOs list;
  // Asking for index 3 on an empty list fills indexes 0..3 with orbitals numbered 1..4.
  TCustomOrbital* fourth = list.GetAndAddIfNil(3);
  ASSERT_EQ(list.Count(), 4);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(list.Get(i)->OrbitalID, i + 1);
  EXPECT_EQ(fourth, list.Get(3));
  EXPECT_EQ(list.GetAndAddIfNil(1), list.Get(1));
  EXPECT_EQ(list.Count(), 4);
  // A negative index and Get past the end both throw EListError.
  EXPECT_THROW(list.GetAndAddIfNil(-1), EListError);
  EXPECT_THROW(list.Get(4), EListError);
  // GetByOriginalNum looks up by OrbitalID and answers null when no orbital has it.
  EXPECT_EQ(list.GetByOriginalNum(3), list.Get(2));
  EXPECT_EQ(list.GetByOriginalNum(9), nullptr);
}

TEST(OrbitalList, TypedAccessAndForeignItems) {
  TMOs list;
  list.AddOrb(std::make_unique<TNaturalOrbital>());
  // The typed Get of TMOs throws when the item is another orbital class; the base-class Get
  // returns it.
  EXPECT_THROW(list.Get(0), EConvertError);  // a TMOs item of another class
  EXPECT_NE(static_cast<TCustomOrbitals&>(list).Get(0), nullptr);
  TAtom notAnOrbital;
  // A non-orbital is refused and the count stays at 1.
  EXPECT_THROW(list.Add(&notAnOrbital), EConvertError);
  EXPECT_EQ(list.Count(), 1);
}

TEST(OrbitalList, Counting) {
  TMOs list;
  const double occs[] = {2, 2, 1, 0, 0.1};
  const char* syms[] = {"a1", "B1", "a1", "a1", "a1"};
  // Energies 0, -1, -2, -3, -4 with occupations 2, 2, 1, 0 and 0.1. Four orbitals are labelled a1
  // and one B1.
  for (int i = 0; i < 5; ++i) list.AddOrb(MakeMO(-i, occs[i], syms[i]));
  // The expected counts are 2 beta-occupied (the two doubly occupied), 4 occupied (every nonzero
  // occupation) and an occupation sum of 5.1.
  EXPECT_EQ(list.GetOccupiedNumberBeta(), 2);
  EXPECT_EQ(list.GetOccupiedNumber(), 4);
  EXPECT_EQ(list.GetOccupiedNumberAlpha(), 4);
  EXPECT_DOUBLE_EQ(list.OccSum(), 5.1);
  // Occupation exactly 0.1 is in neither count.
  EXPECT_EQ(list.GetNumberWithSymmOcc("A1 "), 2);
  EXPECT_EQ(list.GetNumberWithSymmVirt(" a1"), 1);
  // Labels come in order of first appearance, normalised.
  EXPECT_EQ(list.GetSymmsList(), std::vector<std::string>({"a1", "b1"}));
  // The result is a non-owning TMOs view in list order; its item 1 is list item 2.
  auto a1 = list.GetListWithSymm("A1");
  EXPECT_EQ(a1->Count(), 4);
  EXPECT_FALSE(a1->OwnsItems());
  EXPECT_NE(dynamic_cast<TMOs*>(a1.get()), nullptr);
  EXPECT_EQ(a1->Get(1), list.Get(2));
  a1.reset();  // frees the view only
  EXPECT_EQ(list.Get(2)->OccupationNum, 1);
}

TEST(OrbitalList, LcaoMatrixWithFewerOrbitalsThanCoefficients) {
  // The matrix order is the larger of the orbital and coefficient counts, 5. The two rows without
  // an orbital are zero, and no inverse is produced.
  auto list = test::MakeMOsWithCoefs(3, 5);
  TQMatrix* c = list->LCAOMatrix();
  ASSERT_EQ(c->Size(), 5);
  for (int k = 0; k < 3; ++k)
    for (int i = 0; i < 5; ++i) EXPECT_EQ(c->GetItem(k, i), list->Get(k)->OccList[i]);
  for (int k = 3; k < 5; ++k)
    for (int i = 0; i < 5; ++i) EXPECT_EQ(c->GetItem(k, i), 0);
  EXPECT_EQ(list->GetInverseLCAOMatrix(), nullptr);
  EXPECT_FALSE(list->HasInverted());
  // The cache is never rebuilt.
  list->AddOrb(std::make_unique<TMO>(5));
  EXPECT_EQ(list->LCAOMatrix(), c);
  EXPECT_EQ(c->Size(), 5);
}

TEST(OrbitalList, LcaoMatrixWithMoreOrbitalsThanCoefficients) {
  // Four orbitals over two basis functions, and one orbital with a short vector.
  TMOs list;
  // The matrix order is 4 here; coefficients a row lacks are 0, so the short orbital gives the row
  // 5, 0, 0, 0.
  list.AddOrb(MakeMO(0, 0, "a", {1, 2}));
  list.AddOrb(MakeMO(0, 0, "a", {3, 4}));
  list.AddOrb(MakeMO(0, 0, "a", {5}));
  list.AddOrb(MakeMO(0, 0, "a", {7, 8}));
  TQMatrix* c = list.LCAOMatrix();
  ASSERT_EQ(c->Size(), 4);
  EXPECT_EQ(c->GetItem(1, 1), 4);
  EXPECT_EQ(c->GetItem(2, 0), 5);
  EXPECT_EQ(c->GetItem(2, 1), 0);
  EXPECT_EQ(c->GetItem(3, 2), 0);
  EXPECT_EQ(list.GetInverseLCAOMatrix(), nullptr);
  // A {1,0} permutation gives a 2×2 matrix of reordered coefficients: row 0 becomes 2, 1 and row 1
  // becomes 4, 3.
  TQMatrix* def = list.GetLCAOMatrixDef(TIntegerList({1, 0}));
  ASSERT_EQ(def->Size(), 2);
  EXPECT_EQ(def->GetItem(0, 0), 2);
  EXPECT_EQ(def->GetItem(1, 1), 3);
  // A combination of all four orbitals stays within the two basis functions.
  EXPECT_EQ(list.GetLCMO({1, 1, 1, 1, 1, 1}), TRealArray({16, 14}));
}

TEST(OrbitalList, InverseOfSquareLcaoMatrix) {
  TMOs list;
  // With rows 2, 0 and 1, 4, the inverse is [[0.5, 0], [-0.125, 0.25]].
  list.AddOrb(MakeMO(0, 0, "a", {2, 0}));
  list.AddOrb(MakeMO(0, 0, "a", {1, 4}));
  TQMatrix* inv = list.GetInverseLCAOMatrix();
  ASSERT_NE(inv, nullptr);
  EXPECT_NEAR(inv->GetItem(0, 0), 0.5, 1e-15);
  EXPECT_NEAR(inv->GetItem(1, 0), -0.125, 1e-15);
  EXPECT_NEAR(inv->GetItem(1, 1), 0.25, 1e-15);
  // The inverse is cached and returned as the same object.
  EXPECT_EQ(list.GetInverseLCAOMatrix(), inv);
  EXPECT_TRUE(list.HasInverted());
  // The permuted matrix [[0, 2], [4, 1]] has determinant -8, so its inverse is [[-0.125, 0.25],
  // [0.5, 0]].
  TQMatrix* invDef = list.GetInverseLCAOMatrixDef(TIntegerList({1, 0}));
  ASSERT_NE(invDef, nullptr);
  EXPECT_NEAR(invDef->GetItem(0, 1), 0.25, 1e-15);  // inverse of [[0 2] [4 1]]
  EXPECT_NEAR(invDef->GetItem(1, 0), 0.5, 1e-15);
  // The two rows sum to 3, 4.
  EXPECT_EQ(list.GetLCMO({1, 1}), TRealArray({3, 4}));

  // Singular: no inverse, silently, again on the next request.
  TMOs singular;
  // The second row is twice the first, so no inverse exists. A failure is not cached as a result,
  // and the second request answers null again.
  singular.AddOrb(MakeMO(0, 0, "a", {1, 2}));
  singular.AddOrb(MakeMO(0, 0, "a", {2, 4}));
  EXPECT_EQ(singular.GetInverseLCAOMatrix(), nullptr);
  EXPECT_EQ(singular.GetInverseLCAOMatrix(), nullptr);
  // The last orbital without coefficients: not tried.
  TMOs lastEmpty;
  lastEmpty.AddOrb(MakeMO(0, 0, "a", {1, 0}));
  lastEmpty.AddOrb(MakeMO(0, 0, "a", {0, 0}));
  EXPECT_EQ(lastEmpty.GetInverseLCAOMatrix(), nullptr);
}

TEST(OrbitalList, LargestCoefficientText) {
  // An empty list and an all-zero list give the same text.
  EXPECT_EQ(TMOs().GetLargestMOCoefficient(), "0.000 - MO #2, AO #2");
  auto zeros = test::MakeMOsWithCoefs(2, 2);
  for (int k = 0; k < 2; ++k) zeros->Get(k)->OccList = {0, 0};
  EXPECT_EQ(zeros->GetLargestMOCoefficient(), "0.000 - MO #2, AO #2");
  TMOs list;
  // Magnitudes 3.5 tie, so the first one in orbital order, -3.5 in MO 1 at AO 3, is reported.
  list.AddOrb(MakeMO(0, 0, "a", {0.1, 0.2, -3.5}));
  list.AddOrb(MakeMO(0, 0, "a", {3.5, 0.2, 1}));  // a tie keeps the first
  EXPECT_EQ(list.GetLargestMOCoefficient(), "-3.500 - MO #1, AO #3");
}

TEST(OrbitalList, SortsAreStableWithOrbitalIdTies) {
  TMOs list;
  // IDs 1..5
  list.AddOrb(MakeMO(-1, 0, "b1"));
  list.AddOrb(MakeMO(-5, 2, "a1"));
  list.AddOrb(MakeMO(-1, 1, "a1"));
  list.AddOrb(MakeMO(-5, 2, "b1"));
  list.AddOrb(MakeMO(-3, 1, "b1"));
  auto ids = [&list] {
    std::vector<int> r;
    for (int i = 0; i < list.Count(); ++i) r.push_back(list.Get(i)->OrbitalID);
    return r;
  };
  // Ascending energy, with ties broken by ID: -5 gives 2, 4, then -3 gives 5, then -1 gives 1, 3.
  list.SortByEnergy();
  EXPECT_EQ(ids(), std::vector<int>({2, 4, 5, 1, 3}));
  // Descending occupation, with ties by ID. SortBySymm then groups a1 {2, 3} before b1 {1, 4, 5}.
  list.SortByOcc();
  EXPECT_EQ(ids(), std::vector<int>({2, 4, 3, 5, 1}));
  list.SortBySymm();
  EXPECT_EQ(ids(), std::vector<int>({2, 3, 1, 4, 5}));
  // Occupation first, then symmetry within equal occupation; SortBySymmOcc reverses the two keys.
  list.SortByOccSymm();
  EXPECT_EQ(ids(), std::vector<int>({2, 4, 3, 5, 1}));
  list.SortBySymmOcc();
  EXPECT_EQ(ids(), std::vector<int>({2, 3, 4, 5, 1}));
  list.SortByOriginalNum();
  EXPECT_EQ(ids(), std::vector<int>({1, 2, 3, 4, 5}));
}

TEST(OrbitalList, ConvertFromCustomOrbsCopiesAllButTheNote) {
  TMOs mos;
  auto mo = MakeMO(-4.5, 2, "b2", {0.5, 0.25});
  mo->SetText("bonding");
  mos.AddOrb(std::move(mo));
  mos.Get(0)->OrbitalID = 17;
  TNaturalOrbitals nos;
  // ID, symmetry, energy, occupation and coefficients are copied; the note is not.
  nos.ConvertFromCustomOrbs(mos);
  ASSERT_EQ(nos.Count(), 1);
  const TNaturalOrbital* no = nos.Get(0);
  EXPECT_EQ(no->OrbitalID, 17);
  EXPECT_EQ(no->Symmetry(), "b2");
  EXPECT_EQ(no->Energy, -4.5);
  EXPECT_EQ(no->OccupationNum, 2);
  EXPECT_EQ(no->OccList, TRealArray({0.5, 0.25}));
  EXPECT_TRUE(no->Text.empty());
  // The coefficients are an independent copy, so changing them leaves the source as it was.
  nos.Get(0)->OccList[0] = 9;  // a copy
  EXPECT_EQ(mos.Get(0)->OccList[0], 0.5);
}

// ---- stored forms -----------------------------------------------------------------------------

std::unique_ptr<TMOs> ThreeMOsWithNotes() {
  // Raw labels test normalisation on reload. The notes are plain ASCII, non-ASCII wide text, and
  // an initial name.
  auto list = std::make_unique<TMOs>();
  list->AddOrb(MakeMO(-20.5, 2, "A1", {0.9, 0.1, -0.05}));
  list->AddOrb(MakeMO(-1.25, 2, "(B2)", {0.2, -0.7, 0.3}));
  list->AddOrb(MakeMO(3.75, 0, "sigma(g)", {0.01, 0.5, 0.85}));
  list->Get(0)->SetText("core");
  list->Get(1)->SetText(u"\u00e9 bonding");
  list->Get(2)->SetInitialName(3, "");
  return list;
}

TEST(OrbitalStore, MOsRoundTripIsByteStable) {
  auto list = ThreeMOsWithNotes();
  // The round trip must reproduce the exact bytes, including the RTF of the non-ASCII note.
  const auto first = test::BlobOf(*list);
  TMOs back;
  back.GetFromStreamAndFreeStream(std::make_unique<TMemoryStream>(first));
  ASSERT_EQ(back.Count(), 3);
  EXPECT_EQ(back.Get(1)->Symmetry(), "b2");
  EXPECT_EQ(back.Get(1)->Text, u"\u00e9 bonding");
  EXPECT_EQ(back.Get(2)->GetTextIfHave(), "MO#3");
  EXPECT_EQ(back.Get(2)->OccList, list->Get(2)->OccList);
  EXPECT_EQ(back.Get(0)->OccupationNum, 2);
  EXPECT_EQ(back.Get(2)->OrbitalID, 3);
  EXPECT_EQ(back.Get(1)->TextData.Bytes(), list->Get(1)->TextData.Bytes());
  EXPECT_EQ(test::BlobOf(back), first);
}

TEST(OrbitalStore, MOBlobLayout) {
  auto mo = MakeMO(-1.5, 2, "b1", {0.25});
  mo->OrbitalID = 7;
  mo->SetText("x");
  const std::string rtf = "{\\rtf1\\ansi\\f0\\pard x}";
  std::vector<uint8_t> rtfBytes(rtf.begin(), rtf.end());
  Bytes expected;
  // The layout is: version header, I32 ID, F64 energy, label, RTF block, wide note, I32
  // coefficient count, the coefficients, and finally the F64 occupation.
  expected.Header(1.5, 1.4).I32(7).F64(-1.5).Label("b1").Block(rtfBytes).Wide(u"x").I32(1).F64(0.25).F64(2);
  EXPECT_EQ(test::BlobOf(*mo), expected.Data());
}

TEST(OrbitalStore, OldMOBlobHasNoCoefficients) {
  const std::string rtf = "{\\rtf1 old}";
  Bytes blob;
  // A version 1.4 blob ends after the wide note.
  blob.Header(1.4, 1.4).I32(3).F64(-7.25).Label("A2").Block({rtf.begin(), rtf.end()}).Wide(u"old");
  TMO mo;
  mo.GetFromStreamAndFreeStream(blob.Stream());
  EXPECT_DOUBLE_EQ(mo.ReadVers, 1.4);
  EXPECT_EQ(mo.OrbitalID, 3);
  EXPECT_EQ(mo.Energy, -7.25);
  EXPECT_EQ(mo.Symmetry(), "a2");
  EXPECT_EQ(mo.GetTextDataAsString(), rtf);
  EXPECT_EQ(mo.Text, u"old");
  EXPECT_TRUE(mo.OccList.empty());
  EXPECT_EQ(mo.OccupationNum, 0);

  // The same old layout followed by coefficient-like bytes: still not read as coefficients.
  Bytes withTail = blob;
  // For a TMO whose header says 1.4, trailing bytes are ignored.
  withTail.I32(1).F64(5).F64(2);
  TMO mo2;
  mo2.GetFromStreamAndFreeStream(withTail.Stream());
  EXPECT_TRUE(mo2.OccList.empty());
  EXPECT_EQ(mo2.OccupationNum, 0);

  // A natural orbital always reads the full layout.
  Bytes noBlob = blob;
  // TNaturalOrbital reads the count, the coefficients and the occupation even under a 1.4 header.
  noBlob.I32(2).F64(0.5).F64(-0.5).F64(1.75);
  TNaturalOrbital no;
  no.GetFromStreamAndFreeStream(noBlob.Stream());
  EXPECT_EQ(no.OccList, TRealArray({0.5, -0.5}));
  EXPECT_EQ(no.OccupationNum, 1.75);
}

TEST(OrbitalStore, NewerIncompatibleBlobIsNotRead) {
  Bytes blob;
  // The minimum compatible version 1.9 is above 1.5, so nothing is read and the fields keep their
  // defaults.
  blob.Header(2.0, 1.9).I32(3).F64(-7.25);
  TMO mo;
  mo.GetFromStreamAndFreeStream(blob.Stream());
  EXPECT_EQ(mo.OrbitalID, 0);
  EXPECT_EQ(mo.Energy, 0);
}

TEST(OrbitalStore, DamagedBlobsKeepWhatWasRead) {
  auto mo = MakeMO(-2.5, 1, "e", {1, 2, 3});
  mo->OrbitalID = 4;
  mo->SetText("note");
  const auto full = test::BlobOf(*mo);
  // Every truncation: no crash, no read past the data, the leading fields that are whole kept.
  for (size_t cut = 0; cut < full.size(); ++cut) {
    TMO back;
    back.GetFromStreamAndFreeStream(std::make_unique<TMemoryStream>(std::vector<uint8_t>(full.begin(), full.begin() + cut)));
    if (cut >= 16 + 4) {
      EXPECT_EQ(back.OrbitalID, 4) << cut;
    }
    if (cut >= 16 + 12) {
      EXPECT_EQ(back.Energy, -2.5) << cut;
    }
    if (cut >= 16 + 22) {
      EXPECT_EQ(back.Symmetry(), "e") << cut;
    }
    if (cut < full.size() - 8) {
      EXPECT_EQ(back.OccupationNum, 0) << cut;
    }
    if (!back.OccList.empty()) {
      EXPECT_EQ(back.OccList, mo->OccList) << cut;
    }
  }

  // A label length above 9 reads 9 characters; a coefficient count beyond the data stops the
  // read with the head fields kept.
  Bytes bad;
  bad.Header(1.5, 1.4).I32(8).F64(1.0);
  // The length byte 200 exceeds 9, so nine characters are read and then normalised to lower case.
  uint8_t label[10] = {200, 'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I'};
  // A count of 1000000 runs past the data, which leaves the list empty.
  bad.Raw(label, 10).Block({'x'}).Wide(u"n").I32(1000000).F64(1);
  TMO damaged;
  damaged.GetFromStreamAndFreeStream(bad.Stream());
  EXPECT_EQ(damaged.OrbitalID, 8);
  EXPECT_EQ(damaged.Symmetry(), "abcdefghi");
  EXPECT_EQ(damaged.Text, u"n");
  EXPECT_TRUE(damaged.OccList.empty());

  Bytes negative;
  // A negative count gives an empty list.
  negative.Header(1.5, 1.4).I32(8).F64(1.0).Label("a").Block({}).Wide(u"").I32(-3);
  TMO neg;
  neg.GetFromStreamAndFreeStream(negative.Stream());
  EXPECT_EQ(neg.OrbitalID, 8);
  EXPECT_TRUE(neg.OccList.empty());
}

TEST(OrbitalStore, DamagedItemDoesNotDisturbItsList) {
  auto list = ThreeMOsWithNotes();
  const auto good0 = test::BlobOf(*list->Get(0));
  const auto good2 = test::BlobOf(*list->Get(2));
  auto broken = test::BlobOf(*list->Get(1));
  // Each item is a length-prefixed block, and cutting the blob leaves a prefix of 40. Item 1 keeps
  // its ID but not its coefficients, and item 2 reads intact.
  broken.resize(40);  // the item's own length says 40: the damage stays inside the item
  Bytes stream;
  stream.Header(1.4, 1.4).I32(3).Block(good0).Block(broken).Block(good2);
  TMOs back;
  back.GetFromStreamAndFreeStream(stream.Stream());
  ASSERT_EQ(back.Count(), 3);
  EXPECT_EQ(back.Get(0)->GetTextIfHave(), "core");
  EXPECT_EQ(back.Get(1)->OrbitalID, 2);
  EXPECT_TRUE(back.Get(1)->OccList.empty());
  EXPECT_EQ(back.Get(2)->OccList, list->Get(2)->OccList);

  // A count larger than the items present: the items that are there are read.
  Bytes shortList;
  // The count says 5 but only two blocks follow; reading stops at the end of the data with two
  // items.
  shortList.Header(1.4, 1.4).I32(5).Block(good0).Block(good2);
  TMOs back2;
  back2.GetFromStreamAndFreeStream(shortList.Stream());
  EXPECT_EQ(back2.Count(), 2);
}

// ---- references -------------------------------------------------------------------------------

TEST(OrbRec, StoredFormAndLookup) {
  TOrbRec rec(12, 2);
  EXPECT_DOUBLE_EQ(rec.Version(), 1.5);
  Bytes expected;
  // The header is followed by MoNum and Spin as I32s.
  expected.Header(1.5, 1.5).I32(12).I32(2);
  EXPECT_EQ(test::BlobOf(rec), expected.Data());

  TOrbRecs recs;
  EXPECT_DOUBLE_EQ(recs.Version(), 0);
  recs.Add(3, 1);
  recs.Add(2, 2);
  TOrbRecs back;
  back.GetFromStreamAndFreeStream(recs.GetInStream());
  ASSERT_EQ(back.Count(), 2);
  EXPECT_EQ(back.Get(1)->MoNum, 2);
  EXPECT_EQ(back.Get(1)->Spin, 2);

  TMOsSet set;
  set.IsUHF = true;
  set.AddOrb(MakeMO(-3), 1);
  set.AddOrb(MakeMO(-2), 1);
  set.AddOrb(MakeMO(-1), 1);
  set.AddOrb(MakeMO(-4), 2);
  set.AddOrb(MakeMO(-3.5), 2);
  // MoNum is a 1-based index into the list of the given spin: (3, 1) is alpha index 2 and (2, 2)
  // is beta index 1. An index outside the list or a null set gives null.
  EXPECT_EQ(back.Get(0)->GetParentMO(&set), set.GetOrb(2, 1));
  EXPECT_EQ(back.Get(1)->GetParentMO(&set), set.GetOrb(1, 2));
  EXPECT_EQ(TOrbRec(9, 1).GetParentMO(&set), nullptr);
  EXPECT_EQ(TOrbRec(1, 1).GetParentMO(nullptr), nullptr);
}

// ---- orbital list of a calculation ------------------------------------------------------------

TEST(MOList, ActiveListAndEnergies) {
  TMOList mol;
  // An empty list answers 0 and null rather than failing.
  EXPECT_EQ(mol.Count(), 0);
  EXPECT_EQ(mol.Get(0), nullptr);
  EXPECT_EQ(mol.MinEnergy(), 0);
  EXPECT_EQ(mol.MinDelta(), 0);
  // MinDelta is the smallest gap between the energies, 0.5, and DeltaE is their spread, -2 - (-10)
  // = 8.
  mol.SetAlphaOrbitals(test::MakeMOs({-10, -9.5, -2}));
  mol.SetBetaOrbitals(test::MakeMOs({-3}));
  EXPECT_EQ(mol.Count(), 3);
  EXPECT_DOUBLE_EQ(mol.MinDelta(), 0.5);
  EXPECT_DOUBLE_EQ(mol.DeltaE(), 8);
  // An index past the end gives null, while a negative index throws.
  EXPECT_EQ(mol.Get(3), nullptr);
  EXPECT_THROW(mol.Get(-1), EListError);
  // Kind 2 makes the beta list active, and a single orbital has no gap. Kind 7 is out of range and
  // falls back to 0.
  mol.SetKindActiveOrb(2);
  EXPECT_EQ(mol.ActiveOrbitals(), mol.FBetaOrbitals);
  EXPECT_EQ(mol.MinDelta(), 0);  // one orbital
  mol.SetKindActiveOrb(7);
  EXPECT_EQ(mol.KindActiveOrb(), 0);
  mol.NumberOfAlphaOccOrbitals = 5;
  mol.NumberOfBetaOccOrbitals = 3;
  // Kind 0 counts the 5 alpha occupied orbitals, while doubly occupied counts the smaller beta
  // number.
  EXPECT_EQ(mol.NumberOfOccOrbitals(), 5);
  EXPECT_EQ(mol.NumberOfDoubleOccOrbitals(), 3);

  // The beta twin shares the lists; each frees the list of its own spin.
  auto twin = mol.GetCopy();
  twin->SetKindActiveOrb(2);
  EXPECT_EQ(twin->FAlphaOrbitals, mol.FAlphaOrbitals);
  EXPECT_EQ(twin->NumberOfOccOrbitals(), 3);
  // Clear frees only the list of the active spin: the twin frees beta, so mol drops its beta
  // pointer before clearing alpha.
  twin->Clear();
  EXPECT_EQ(twin->FBetaOrbitals, nullptr);
  mol.FBetaOrbitals = nullptr;
  mol.Clear();
  EXPECT_EQ(mol.FAlphaOrbitals, nullptr);
}

TEST(MOList, StoredFormAndKindRules) {
  TMOList mol;
  mol.TotalNumberOfElectrons = 10;
  mol.NumberOfCoreElectrons = 2;
  mol.NumberOfAlphaOccOrbitals = 5;
  mol.NumberOfBetaOccOrbitals = 4;
  mol.NumberOfBasisFunctions = 24;
  mol.NumberOfLinearNotDepMO = 23;
  mol.SetKindActiveOrb(2);
  mol.SetBetaOrbitals(test::MakeMOs({-3, -1}));
  const auto blob = test::BlobOf(mol);
  Bytes head;
  // The head is the version pair and then seven I32s: electrons, core electrons, alpha and beta
  // occupied, basis functions, independent MOs and the kind. The active list follows.
  head.Header(1.4, 1.4).I32(10).I32(2).I32(5).I32(4).I32(24).I32(23).I32(2);
  ASSERT_GT(blob.size(), head.Size());
  EXPECT_TRUE(std::equal(head.Data().begin(), head.Data().end(), blob.begin()));

  TMOList back;
  back.GetFromStreamAndFreeStream(std::make_unique<TMemoryStream>(blob));
  // Only the active list is stored, so the reloaded object has beta alone.
  EXPECT_EQ(back.KindActiveOrb(), 2);
  EXPECT_EQ(back.FAlphaOrbitals, nullptr);
  ASSERT_NE(back.FBetaOrbitals, nullptr);
  EXPECT_EQ(back.Count(), 2);
  EXPECT_EQ(back.NumberOfLinearNotDepMO, 23);
  EXPECT_EQ(test::BlobOf(back), blob);
  back.Clear();
  mol.Clear();

  // A stored kind outside 0..2 reads as 0 and the list becomes the alpha list.
  Bytes odd;
  // Kind 7 is stored here; it reads back as 0, and the stored list is taken as the alpha list.
  odd.Header(1.4, 1.4).I32(1).I32(0).I32(1).I32(0).I32(1).I32(1).I32(7).Block(test::BlobOf(*test::MakeMOs({-1})));
  TMOList oddBack;
  oddBack.GetFromStreamAndFreeStream(odd.Stream());
  EXPECT_EQ(oddBack.KindActiveOrb(), 0);
  ASSERT_NE(oddBack.FAlphaOrbitals, nullptr);
  EXPECT_EQ(oddBack.Count(), 1);
  oddBack.Clear();
}

}  // namespace
