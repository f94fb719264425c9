// The AO and atom filter of the composition windows, the AO rows and their list (sorting, the
// dominant row of an atom, the kind of an orbital between two atoms).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "chem/aocodes.h"
#include "orbitals/aofilter.h"

using namespace zt;

namespace {

// Atoms C1, O2, C3, N3 (a second numbering, as two fragments of a listing may give), each with
// the AOs s, px, py, pz, dxy, dzz, d3z2-r2 and one custom AO "sp".
struct TAtomsWithAOs {
  std::unique_ptr<TAtoms> atoms = std::make_unique<TAtoms>(true);
  TAtomsWithAOs() {
    const std::pair<const char*, int> spec[] = {{"C", 1}, {"O", 2}, {"C", 3}, {"N", 3}};
    for (const auto& [name, number] : spec) {
      auto a = std::make_unique<TAtom>(0.0, 0.0, 0.0, name);
      a->Number = number;
      for (int code : {1, 2, 3, 4, 9, 12, 5}) a->AOs.Add(1, code);
      a->AOs.Add(1, 0, "sp");
      atoms->Add(std::move(a));
    }
    atoms->SetParentAtomsToAOs();
  }
  TAtom* At(int i) const { return atoms->Get(i); }
  TAO* AO(int atom, int code) const {
    TAtom* a = At(atom);
    for (int k = 0; k < a->AOs.Count(); ++k)
      if (a->AOs.Get(k)->Symmetry == code) return a->AOs.Get(k);
    return nullptr;
  }
  TAONamesAndContributions Row(int atom, int code, double v = 0.1) const {
    return TAONamesAndContributions("x", AO(atom, code), At(atom), v);
  }
};

TRealPlusNameItem Grouped(const std::string& cut1, const std::string& cut2) { return {"row", cut1, cut2, 0.1}; }

}  // namespace

TEST(AOFilter, AtomsAndAOsTogether) {
  TAtomsWithAOs m;
  TAOFilter f;
  f.SetFilterOptions("C, O", "px,py");
  EXPECT_EQ(f.AtomsList, (std::vector<std::string>{"C", "O"}));
  EXPECT_EQ(f.AOsList, (std::vector<std::string>{"px", "py"}));
  EXPECT_EQ(f.GetAtomsFilter(), "C, O");
  EXPECT_EQ(f.GetAOsFilter(), "px,py");
  EXPECT_FALSE(f.FilterExec(m.Row(1, 4)));  // pz on O
  EXPECT_TRUE(f.FilterExec(m.Row(1, 3)));   // py on O
  EXPECT_TRUE(f.FilterExec(m.Row(0, 2)));   // px on C1
  EXPECT_FALSE(f.FilterExec(m.Row(3, 2)));  // px on N
}

TEST(AOFilter, AOWordsMatchByContainmentOfCanonicalOrCustomName) {
  TAtomsWithAOs m;
  TAOFilter f;
  f.SetFilterOptions("", "d");
  for (int atom = 0; atom < 4; ++atom) {
    for (int code : {9, 12, 5}) EXPECT_TRUE(f.FilterExec(m.Row(atom, code))) << SymmetryToStr(code);
    for (int code : {1, 2, 4}) EXPECT_FALSE(f.FilterExec(m.Row(atom, code))) << SymmetryToStr(code);
  }
  f.SetFilterOptions("", "SP");
  EXPECT_TRUE(f.FilterExec(m.Row(0, 0)));  // the custom name "sp", case ignored
  f.SetFilterOptions("", "Z2-R");
  EXPECT_TRUE(f.FilterExec(m.Row(0, 5)));
}

TEST(AOFilter, AtomWordsOnAORows) {
  TAtomsWithAOs m;
  TAOFilter f;
  const struct {
    const char* word;
    bool passes[4];  // C1, O2, C3, N3
  } cases[] = {
      {"3", {false, false, true, true}},
      {"C3", {false, false, true, false}},
      {"c", {true, false, true, false}},
      {" o2 ", {false, true, false, false}},
      {"O 2", {false, true, false, false}},  // two words: "O" and "2"
      {"c3 n", {false, false, true, true}},
      {"x", {false, false, false, false}},
  };
  for (const auto& c : cases) {
    f.SetFilterOptions(c.word, "");
    for (int a = 0; a < 4; ++a) EXPECT_EQ(f.FilterExec(m.Row(a, 1)), c.passes[a]) << c.word << " atom " << a;
  }
}

TEST(AOFilter, GroupedRows) {
  TAOFilter f;
  f.SetFilterOptions("3", "");
  EXPECT_TRUE(f.FilterExec(Grouped("", "C 3"), true));
  EXPECT_TRUE(f.FilterExec(Grouped("", "O 3"), true));
  EXPECT_FALSE(f.FilterExec(Grouped("", "C 13"), true));
  f.SetFilterOptions("c3", "");
  EXPECT_TRUE(f.FilterExec(Grouped("", "C 3"), true));
  EXPECT_FALSE(f.FilterExec(Grouped("", "O 3"), true));
  EXPECT_FALSE(f.FilterExec(Grouped("", "Cl3"), true));
  f.SetFilterOptions("c", "");
  EXPECT_TRUE(f.FilterExec(Grouped("", "C 12"), true));
  EXPECT_FALSE(f.FilterExec(Grouped("", "Cl12"), true));
  // A fragment name is matched whole.
  f.SetFilterOptions("ring", "");
  EXPECT_TRUE(f.FilterExec(Grouped("", "Ring"), false));
  f.SetFilterOptions("rin", "");
  EXPECT_FALSE(f.FilterExec(Grouped("", "Ring"), false));
  // AO words against the first cut name; an empty cut name passes its side.
  f.SetFilterOptions("", "p");
  EXPECT_TRUE(f.FilterExec(Grouped("2px", "C 1"), true));
  EXPECT_TRUE(f.FilterExec(Grouped("p2", "C 1"), true));
  EXPECT_FALSE(f.FilterExec(Grouped("s1", "C 1"), true));
  EXPECT_TRUE(f.FilterExec(Grouped("", "C 1"), true));
  f.SetFilterOptions("O", "");
  EXPECT_TRUE(f.FilterExec(Grouped("s1", ""), true));
}

TEST(AOFilter, SeparatorsAndEmptiness) {
  TAOFilter f;
  EXPECT_TRUE(f.IsEmpty());
  f.SetFilterOptions("\tC ,,O\t,N  ", "  ,\t px,,\tpy  ");
  EXPECT_EQ(f.AtomsList, (std::vector<std::string>{"C", "O", "N"}));
  EXPECT_EQ(f.AOsList, (std::vector<std::string>{"px", "py"}));
  f.SetFilterOptions(",,,", " \t ");
  EXPECT_TRUE(f.AtomsList.empty());
  EXPECT_TRUE(f.AOsList.empty());
  EXPECT_FALSE(f.IsAtomsFilterEmpty());  // the raw text is tested
  EXPECT_TRUE(f.IsAOsFilterEmpty());
  EXPECT_FALSE(f.IsEmpty());
  TAtomsWithAOs m;
  EXPECT_TRUE(f.FilterExec(m.Row(0, 1)));  // no words: everything passes
}

// Whatever is typed gives a filter, never an exception; a million characters cost no more than
// their distinct words.
TEST(AOFilter, AnyTypedText) {
  TAtomsWithAOs m;
  std::string many;
  for (int i = 0; i < 250'000; ++i) many += "px, ";
  const std::vector<std::string> texts = {"", ",,,", std::string(1'000'000, 'x'), many, "99999999999999",
                                          "\xC3\xA4\xC3\xB6", "C\xEF\xBC\x93", std::string(1, '\0'), "."};
  for (const auto& text : texts)
    for (bool atomSide : {true, false}) {
      TAOFilter f;
      ASSERT_NO_THROW(f.SetFilterOptions(atomSide ? text : "c", atomSide ? "p" : text));
      ASSERT_NO_THROW(f.FilterExec(m.Row(0, 2)));
      ASSERT_NO_THROW(f.FilterExec(Grouped("2px", "C 1"), true));
      ASSERT_NO_THROW(f.FilterExec(Grouped("", "Ring"), false));
    }
  TAOFilter f;
  f.SetFilterOptions("", many);
  EXPECT_EQ(f.AOsList.size(), 250'000u);
  EXPECT_TRUE(f.FilterExec(m.Row(0, 2)));
  EXPECT_FALSE(f.FilterExec(m.Row(0, 3)));
}

TEST(AOFilter, ReplaceAllChars) {
  EXPECT_EQ(ReplaceAllChars("a,b,,c", ',', ' '), "a b  c");
  EXPECT_EQ(ReplaceAllChars("a,b,,c", ',', '\0'), "abc");
  EXPECT_EQ(ReplaceAllChars("", ',', ' '), "");
}

// ---- the AO rows -----------------------------------------------------------------------------

namespace {

void AddRow(TListOfAONamesAndContributions& l, const TAtomsWithAOs& m, int atom, int code, double v,
            const std::string& name = "x") {
  l.Add(std::make_unique<TAONamesAndContributions>(name, m.AO(atom, code), m.At(atom), v));
}

std::vector<double> Values(const TListOfAONamesAndContributions& l) {
  std::vector<double> r;
  for (int i = 0; i < l.Count(); ++i) r.push_back(l.Get(i)->Contribution);
  return r;
}

}  // namespace

TEST(AORows, SortLargestMagnitudeFirstKeepingTies) {
  TAtomsWithAOs m;
  TListOfAONamesAndContributions l;
  AddRow(l, m, 0, 1, 0.1);
  AddRow(l, m, 0, 2, -0.5);
  AddRow(l, m, 0, 3, 0.3);
  l.SortFHTL();
  EXPECT_EQ(Values(l), (std::vector<double>{-0.5, 0.3, 0.1}));
  TListOfAONamesAndContributions t;
  AddRow(t, m, 0, 1, 0.2, "first");
  AddRow(t, m, 0, 2, -0.2, "second");
  AddRow(t, m, 0, 3, 0.2, "third");
  AddRow(t, m, 0, 4, 0.7, "big");
  t.SortFHTL();
  EXPECT_EQ(t.Get(0)->Name, "big");
  EXPECT_EQ(t.Get(1)->Name, "first");
  EXPECT_EQ(t.Get(2)->Name, "second");
  EXPECT_EQ(t.Get(3)->Name, "third");
  t.Clear();
  EXPECT_EQ(t.Count(), 0);
  EXPECT_THROW(t.Get(0), EListError);
}

TEST(AORows, DominantRowOfAnAtomAndKindOfOrbital) {
  TAtomsWithAOs m;
  TListOfAONamesAndContributions l;
  AddRow(l, m, 0, 4, 0.6, "C1 pz");
  AddRow(l, m, 0, 1, -0.6, "C1 s (later, equal)");
  AddRow(l, m, 1, 4, -0.5, "O2 pz");
  AddRow(l, m, 1, 1, 0.1, "O2 s");
  EXPECT_EQ(l.GetAONamesAndContributionsWithMaxAtomsOrbitalContr(m.At(0))->Name, "C1 s (later, equal)");
  EXPECT_EQ(l.GetAONamesAndContributionsWithMaxAtomsOrbitalContr(m.At(1))->Name, "O2 pz");
  EXPECT_EQ(l.GetAONamesAndContributionsWithMaxAtomsOrbitalContr(m.At(3)), nullptr);

  struct TCase {
    int code1;
    double v1;
    int code2;
    double v2;
    int kind;
  };
  const TCase cases[] = {
      {4, 0.5, 4, -0.5, 1}, {4, 0.5, 4, 0.5, 2},  {1, 0.5, 1, 0.5, 1},  {1, 0.5, 1, -0.5, 2},
      {12, 0.5, 12, 0.4, 1}, {6, 0.5, 6, -0.5, 3}, {7, 0.5, 7, 0.5, 4},  {2, 0.5, 2, 0.5, 3},
      {3, 0.5, 3, -0.5, 4}, {9, 0.5, 9, 0.5, 5},  {8, 0.5, 8, -0.5, 6}, {2, 0.5, 4, 0.5, 0},
  };
  for (const auto& c : cases) {
    TAtomsWithAOs mm;
    // Give atom O2 a dxz/dyz/dx2-y2 AO when the case needs one.
    for (int code : {c.code1, c.code2})
      for (int a : {0, 1})
        if (!mm.AO(a, code)) mm.At(a)->AOs.Add(1, code);
    TListOfAONamesAndContributions k;
    AddRow(k, mm, 0, c.code1, c.v1);
    AddRow(k, mm, 1, c.code2, c.v2);
    EXPECT_EQ(k.GetTypeOfMOOrbital(mm.At(0), mm.At(1)), c.kind) << c.code1 << " " << c.code2;
  }
  // One atom: the kind follows its dominant AO alone.
  TListOfAONamesAndContributions one;
  AddRow(one, m, 0, 2, 0.9);
  EXPECT_EQ(one.GetTypeOfMOOrbital(m.At(0), m.At(0)), 3);
  EXPECT_EQ(one.GetTypeOfMOOrbital(m.At(0), m.At(1)), 0);  // no row of O2
}
