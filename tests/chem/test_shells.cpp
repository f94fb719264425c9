// Per-program AO order of one shell.  The expected lists are a second, separate transcription of
// the order tables, written in their own words ("zf" z-first, "xf" x-first, "mp" m-paired,
// "ma" m-ascending, "co" contaminants in code order, "a..b" a run of codes either way).
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "chem/aocodes.h"
#include "chem/atoms.h"
#include "chem/shells.h"

using namespace zt;

namespace {

// Named orders as printed for L 0..4 and by their stated rule for L 5..8.
const std::map<std::string, std::map<int, std::string>> kNamed = {
    {"zf",
     {{0, "1"},
      {1, "4 3 2"},
      {2, "12 7 11 6 9 10"},
      {3, "15 21 19 14 20 22 18 17 16 13"},
      {4, "32 38 41 36 31 37 44 43 35 40 42 39 34 33 30"},
      {5, "100..120"},
      {6, "150..177"},
      {7, "200..235"},
      {8, "300..344"}}},
    {"xf",
     {{1, "2 3 4"},
      {2, "10 9 6 11 7 12"},
      {3, "13 16 17 18 22 20 14 19 21 15"},
      {4, "30 33 34 39 42 40 35 43 44 37 31 36 41 38 32"},
      {5, "120..100"},
      {6, "177..150"},
      {7, "235..200"},
      {8, "344..300"}}},
    {"mp",
     {{1, "4 2 3"},
      {2, "5 6 7 8 9"},
      {3, "23 24 25 26 27 28 29"},
      {4, "49 48 50 47 51 46 52 45 53"},
      {5, "126 125 127 124 128 123 129 122 130 121 131"},
      {6, "184 183 185 182 186 181 187 180 188 179 189 178 190"},
      {7, "243 242 244 241 245 240 246 239 247 238 248 237 249 236 250"},
      {8, "353 352 354 351 355 350 356 349 357 348 358 347 359 346 360 345 361"}}},
    {"ma",
     {{2, "9 7 5 6 8"},
      {3, "29 27 25 23 24 26 28"},
      {4, "53 52 51 50 49 48 47 46 45"},
      {5, "131..121"},
      {6, "190..178"},
      {7, "250..236"},
      {8, "361..345"}}},
    {"co", {{5, "1010..1019"}, {6, "1020..1034"}, {7, "1035..1055"}, {8, "1056..1083"}}},
};

// Turns a spec into codes: "-" gives an empty list, a key of kNamed is looked up at this L and
// expanded again, and anything else is read as blank-separated tokens, each a single code or an
// inclusive "a..b" run. A named order must list this L, since at() throws otherwise; that is why
// the callers guard L before naming "xf", "mp" or "ma".
std::vector<int> Expand(const std::string& spec, int L) {
  std::vector<int> r;
  if (spec == "-") return r;
  if (kNamed.count(spec)) return Expand(kNamed.at(spec).at(L), L);
  std::istringstream ss(spec);
  std::string tok;
  while (ss >> tok) {
    const auto dots = tok.find("..");
    if (dots == std::string::npos) {
      r.push_back(std::stoi(tok));
      continue;
    }
    const int a = std::stoi(tok.substr(0, dots)), b = std::stoi(tok.substr(dots + 2));
    // The step and stop test both flip with the run's direction, so "1019..1013" yields 1019,
    // 1018, …, 1013 (seven codes) and "100..120" yields 21 ascending codes.
    for (int c = a; a <= b ? c <= b : c >= b; c += a <= b ? 1 : -1) r.push_back(c);
  }
  return r;
}

// One span of L values, lFrom..lTo inclusive, with three specs: the cartesian list, the pure list,
// and the contaminants that are appended to the pure list only when SPDel is false.
struct Row {
  int lFrom, lTo;
  std::string cart, pure, cont;
};

// code -> rows (L 0 is "1" in both forms unless a row says otherwise; L without rows: empty)
std::map<int, std::vector<Row>> ExpectedTables() {
  // Keyed by ordering code. For each code, the first row whose span covers L decides the lists,
  // and an L that no row covers falls back in ExpectedList.
  std::map<int, std::vector<Row>> t;
  // For code 1, cartesian lists stop after L 4: L 5 is "-" (empty), and L 6..8 are empty in all
  // three forms. Its pure p order is "4 3 2", not "2 3 4".
  t[1] = {{1, 1, "2 3 4", "4 3 2", "-"},
          {2, 2, "10 11 12 9 6 7", "mp", "1000"},
          {3, 3, "13..22", "mp", "1002 1003 1001"},
          {4, 4, "30..44", "mp", "1007 1006 1008 1005 1009 1004"},
          {5, 5, "-", "mp", "co"},
          {6, 8, "-", "-", "-"}};
  // Codes 2, 11 and 20 share one table. Code 11 differs only in its pure lists at L 2..5, where a
  // few m pairs are swapped. Code 20 differs only in its cartesian p order.
  for (int code : {2, 11, 20}) {
    const bool tm = code == 11;
    t[code] = {{1, 1, code == 20 ? "4 2 3" : "2 3 4", "2 3 4", "-"},
               {2, 2, "10 11 12 9 6 7", tm ? "5 6 7 9 8" : "mp", "1000"},
               {3, 3, "13 14 15 18 16 17 20 21 19 22", tm ? "23 24 25 27 26 28 29" : "mp", "1001 1003 1002"},
               {4, 4, "zf", tm ? "49 48 50 51 47 46 52 53 45" : "mp", "1004..1009"},
               {5, 5, "zf", tm ? "126 125 127 128 124 123 129 122 130 121 131" : "mp", "co"},
               {6, 8, "zf", "mp", "co"}};
  }
  // Code 3 uses m-ascending pure lists up to L 4 and m-paired ones above. From L 5 its cartesian
  // lists are empty.
  t[3] = {{1, 1, "2 3 4", "2 3 4", "-"},
          {2, 2, "10 9 11 6 7 12", "ma", "1000"},
          {3, 3, "13 16 18 14 17 22 19 20 21 15", "ma", "1001 1003 1002"},
          {4, 4, "30 33 39 35 31 34 42 43 36 40 44 41 37 38 32", "ma", "1004..1009"},
          {5, 8, "-", "mp", "co"}};
  // Codes 4 and 26 differ only in the cartesian lists at L 2 and 3, which code 26 takes from the
  // x-first order.
  for (int code : {4, 26}) {
    const bool second = code == 26;
    t[code] = {{1, 1, "2 3 4", "2 3 4", "-"},
               {2, 2, second ? "xf" : "10 11 12 9 6 7", "mp", "1000"},
               {3, 3, second ? "xf" : "13 14 15 18 16 17 20 21 19 22", "mp", "1002 1003 1001"},
               {4, 4, "xf", "mp", "1007 1006 1008 1005 1009 1004"},
               {5, 8, "xf", "mp", "co"}};
  }
  // Code 7 gives L 0 its own row. Its L 4 pure contaminants are codes from the cartesian g list
  // rather than the 1000 range. Everything above L 4 is empty.
  t[7] = {{0, 0, "1", "1", "-"},
          {1, 1, "2 3 4", "2 3 4", "-"},
          {2, 2, "10 11 12 9 6 7", "5 8 9 6 7", "1000"},
          {3, 3, "13 14 15 18 16 17 20 21 19 22", "mp", "1001 1003 1002"},
          {4, 4, "zf", "mp", "40 42 39 34 33 30"},
          {5, 8, "-", "-", "-"}};
  // Code 8 has a pure L 6 list without contaminants, so SPDel makes no difference there (checked
  // in EdgeCases). L 7 and 8 are empty.
  t[8] = {{1, 1, "2 3 4", "2 3 4", "-"},
          {2, 2, "10 11 12 9 6 7", "mp", "1000"},
          {3, 3, "13 14 15 18 16 17 20 21 19 22", "mp", "1002 1003 1001"},
          {4, 4, "30..44", "mp", "1007 1006 1008 1005 1009 1004"},
          {5, 5, "zf", "mp", "co"},
          {6, 6, "-", "mp", "-"},
          {7, 8, "-", "-", "-"}};
  // Code 9 is x-first and m-ascending at every L from 1 to 8. Its contaminant runs are written out
  // explicitly rather than as "co".
  t[9] = {{1, 1, "2 3 4", "2 3 4", "-"},
          {2, 2, "xf", "ma", "1000"},
          {3, 3, "xf", "ma", "1001 1003 1002"},
          {4, 4, "xf", "ma", "1004..1009"},
          {5, 5, "xf", "ma", "1010 1011 1012 1019..1013"},
          {6, 6, "xf", "ma", "1020 1025..1021 1034..1026"},
          {7, 7, "xf", "ma", "1035 1036 1037 1044..1038 1055..1045"},
          {8, 8, "xf", "ma", "1056 1061..1057 1070..1062 1083..1071"}};
  // Code 10 keeps cartesian lists up to L 8 but has no pure lists from L 6.
  t[10] = {{1, 1, "2 3 4", "4 3 2", "-"},
           {2, 2, "xf", "mp", "1000"},
           {3, 3, "xf", "mp", "1002 1003 1001"},
           {4, 4, "xf", "mp", "1007 1006 1008 1005 1009 1004"},
           {5, 5, "xf", "mp", "co"},
           {6, 8, "xf", "-", "-"}};
  // Code 25 has no cartesian list at any L, including L 0, so the fallback to {1} applies only to
  // its pure form.
  t[25] = {{0, 0, "-", "1", "-"},
           {1, 1, "-", "2 3 4", "-"},
           {2, 2, "-", "5 8 9 6 7", "1000"},
           {3, 3, "-", "mp", "1001 1003 1002"},
           {4, 4, "-", "mp", "40 42 39 34 33 30"},
           {5, 8, "-", "-", "-"}};
  // Code 100 uses z-first and m-paired throughout, with a contaminant order of its own at every L
  // from 3 to 8. L 0 has no row and takes the fallback.
  t[100] = {{1, 1, "zf", "4 2 3", "-"},
            {2, 2, "zf", "mp", "1000"},
            {3, 3, "zf", "mp", "1002 1001 1003"},
            {4, 4, "zf", "mp", "1007 1006 1008 1005 1009 1004"},
            {5, 5, "zf", "mp", "1016 1015 1017 1014 1018 1013 1019 1011 1010 1012"},
            {6, 6, "zf", "mp", "1030 1029 1031 1028 1032 1027 1033 1026 1034 1023 1022 1024 1021 1025 1020"},
            {7, 7, "zf", "mp",
             "1050 1049 1051 1048 1052 1047 1053 1046 1054 1045 1055 1041 1040 1042 1039 1043 1038 1044 1036 1035 1037"},
            {8, 8, "zf", "mp",
             "1077 1076 1078 1075 1079 1074 1080 1073 1081 1072 1082 1071 1083 1066 1065 1067 1064 1068 1063 1069 1062 "
             "1070 1059 1058 1060 1057 1061 1056"}};
  return t;
}

// Cartesian lists ignore SPDel. Pure lists get the row's contaminants appended unless SPDel is
// set. When no row covers L, the result is {1} at L 0 (for example code 3) and empty otherwise.
std::vector<int> ExpectedList(const std::vector<Row>& rows, int L, bool pure, bool SPDel) {
  for (const auto& r : rows)
    if (L >= r.lFrom && L <= r.lTo) {
      if (!pure) return Expand(r.cart, L);
      auto v = Expand(r.pure, L);
      if (!SPDel) {
        auto c = Expand(r.cont, L);
        v.insert(v.end(), c.begin(), c.end());
      }
      return v;
    }
  return L == 0 ? std::vector<int>{1} : std::vector<int>{};
}

}  // namespace

TEST(ShellOrder, EveryListOfEveryOrderingCode) {
  const auto tables = ExpectedTables();
  // For these codes the cartesian lists above L 8 are zero-filled to the full cartesian count
  // instead of being empty. Every other code, and every negative L, expects an empty list.
  const std::set<int> zerosAbove8 = {4, 9, 10, 26, 100};
  for (const auto& [code, rows] : tables) {
    for (int L = -2; L <= 11; ++L)
      for (bool pure : {false, true})
        for (bool SPDel : {false, true}) {
          SCOPED_TRACE("code " + std::to_string(code) + " L " + std::to_string(L) + (pure ? " pure" : " cart") +
                       (SPDel ? " SPDel" : ""));
          std::vector<int> expected;
          if (L >= 0 && L <= 8) expected = ExpectedList(rows, L, pure, SPDel);
          // (L + 1)(L + 2) / 2 is the number of cartesian functions, e.g. 55 zeros at L 9 and 66
          // at L 11.
          if (L > 8 && !pure && zerosAbove8.count(code)) expected.assign((L + 1) * (L + 2) / 2, 0);
          const auto got = GetShellAOCodes(L, pure, code, SPDel);
          // Every tabled code is accepted at any L, even a negative one or one above 8. Only the
          // contents of the list vary, so a missing optional is always a failure.
          ASSERT_TRUE(got.has_value());
          EXPECT_EQ(*got, expected);
          auto aos = GetShellAOs(L, pure, code, SPDel);
          // The object form must agree with the code list, own its items, and carry n equal to 0
          // in each of them.
          ASSERT_NE(aos, nullptr);
          EXPECT_EQ(aos->Codes(), expected);
          EXPECT_TRUE(aos->OwnsItems());
          for (int i = 0; i < aos->Count(); ++i) EXPECT_EQ(aos->Get(i)->n, 0);
        }
  }
}

TEST(ShellOrder, NamedOrdersFollowTheirRules) {
  for (int L = 0; L <= 8; ++L) {
    // z-first: lx outer, ly inner
    std::vector<int> zf;
    // The z-first rule: lx ascends in the outer loop, ly in the inner loop, and lz takes the
    // remainder. At L 1 this gives z, y, x, the "4 3 2" of kNamed.
    for (int lx = 0; lx <= L; ++lx)
      for (int ly = 0; ly <= L - lx; ++ly) zf.push_back(GetCartSymmetry(lx, ly, L - lx - ly));
    EXPECT_EQ(GetZFirstCodes(L), zf);
    EXPECT_EQ(GetZFirstCodes(L), Expand("zf", L));
    // kNamed has no L 0 entry for "xf" and "mp", and none below L 2 for "ma", so these guards keep
    // at() from throwing.
    if (L >= 1) {
      EXPECT_EQ(GetXFirstCodes(L), Expand("xf", L));
      EXPECT_EQ(GetMPairedCodes(L), Expand("mp", L));
    }
    if (L >= 2) {
      EXPECT_EQ(GetMAscendingCodes(L), Expand("ma", L));
    }
    // m-paired and m-ascending hold the same codes, with the m they claim
    std::vector<int> mp = GetMPairedCodes(L);
    for (size_t k = 0; k < mp.size(); ++k) {
      // The m-paired position k maps to m as 0, +1, −1, +2, −2, …. For example, k 3 gives (3 + 1)
      // / 2 = 2 and k 4 gives −2.
      const int m = k == 0 ? 0 : (k % 2 == 1 ? int(k + 1) / 2 : -int(k / 2));
      // The sentinel 99 is not a valid m, so the check proves that GetPureM wrote the value.
      int got = 99;
      ASSERT_TRUE(GetPureM(mp[k], got)) << mp[k];
      EXPECT_EQ(got, m) << "L " << L << " code " << mp[k];
    }
  }
  // the contaminants of the default order: highest component first, each m-paired
  for (int L = 2; L <= 8; ++L) {
    const auto codes = GetDefaultContaminantCodes(L);
    // The contaminants fill the gap between the cartesian and pure counts, e.g. 15 − 9 = 6 at L 4.
    EXPECT_EQ(static_cast<int>(codes.size()), (L + 1) * (L + 2) / 2 - (2 * L + 1));
    size_t k = 0;
    // Groups run over l = L − 2, L − 4, … down to 0 or 1, each holding 2l + 1 codes in m-paired
    // order. At L 4 that is five codes with l 2, then one code with l 0.
    for (int l = L - 2; l >= 0; l -= 2)
      for (int i = 0; i < 2 * l + 1; ++i, ++k) {
        int cl = -1, cm = 99;
        ASSERT_TRUE(GetContaminantComponent(codes[k], cl, cm));
        EXPECT_EQ(cl, l);
        EXPECT_EQ(cm, i == 0 ? 0 : (i % 2 == 1 ? (i + 1) / 2 : -(i / 2)));
      }
  }
}

TEST(ShellOrder, LabelsOfTheirOwn) {
  auto d = GetShellAOs(2, true, kOrderSpartan, false);
  ASSERT_EQ(d->Count(), 6);
  EXPECT_EQ(d->Get(5)->Symmetry, 1000);
  // The name is compared exactly, trailing blanks included.
  EXPECT_EQ(d->Get(5)->CustomName, "DS        ");
  EXPECT_EQ(d->Get(0)->CustomName, "d3z2-r2");
  // With SPDel set, the sixth, contaminant function is dropped, leaving the five pure d codes.
  EXPECT_EQ(GetShellAOCodes(2, true, kOrderSpartan, true), (std::vector<int>{5, 8, 9, 6, 7}));
  auto f = GetShellAOs(3, true, kOrderSpartan, false);
  ASSERT_EQ(f->Count(), 10);
  EXPECT_EQ(f->Get(7)->CustomName, "FPX");
  EXPECT_EQ(f->Get(8)->CustomName, "FPY");
  EXPECT_EQ(f->Get(9)->CustomName, "FPZ");
  EXPECT_EQ(f->Get(9)->Symmetry, 1002);
  auto s = GetShellAOs(0, false, kOrderSpartan, false);
  EXPECT_EQ(s->Get(0)->CustomName, "S");
  // The same s function is named differently in the cartesian and pure forms.
  EXPECT_EQ(GetShellAOs(0, true, kOrderSpartan, false)->Get(0)->CustomName, "s");
  // every other list carries the canonical names
  for (int code : {1, 2, 3, 4, 8, 9, 10, 11, 20, 25, 26, 100})
    for (int L = 0; L <= 8; ++L)
      for (bool pure : {false, true}) {
        // Where a list is empty, Count is 0 and the name loop runs no checks.
        auto aos = GetShellAOs(L, pure, code, false);
        for (int i = 0; i < aos->Count(); ++i)
          EXPECT_EQ(aos->Get(i)->CustomName, SymmetryToStr(aos->Get(i)->Symmetry)) << code << " " << L;
      }
}

TEST(ShellOrder, EdgeCases) {
  EXPECT_EQ(GetShellAOCodes(2, false, 3, false), (std::vector<int>{10, 9, 11, 6, 7, 12}));
  EXPECT_EQ(GetShellAOCodes(1, true, 4, true), (std::vector<int>{2, 3, 4}));
  EXPECT_EQ(GetShellAOCodes(1, true, 26, true), (std::vector<int>{2, 3, 4}));
  EXPECT_EQ(GetShellAOCodes(6, true, 9, true), Expand("190..178", 6));
  // Code 7's pure g list ends with its contaminants, whose last entry is the cartesian code 30.
  EXPECT_EQ(GetShellAOCodes(4, true, 7, false)->back(), 30);
  // Both sizes are 13 = 2·6 + 1, because code 8 has no L 6 contaminants.
  EXPECT_EQ(GetShellAOCodes(6, true, 8, false)->size(), 13u);
  EXPECT_EQ(GetShellAOCodes(6, true, 8, true)->size(), 13u);
  EXPECT_TRUE(GetShellAOCodes(6, false, 8, false)->empty());
  // Code 100 above L 8 gives 10·11 / 2 = 55 zeros.
  EXPECT_EQ(*GetShellAOCodes(9, false, 100, false), std::vector<int>(55, 0));
  // Code 2 is not in zerosAbove8, so above L 8 its list is empty rather than zero-filled.
  EXPECT_TRUE(GetShellAOCodes(9, false, 2, false)->empty());
  EXPECT_TRUE(GetShellAOCodes(0, false, 25, false)->empty());
  EXPECT_EQ(GetShellAOCodes(0, true, 25, false), (std::vector<int>{1}));
  // Untabled codes are rejected at every L and in every combination of form and SPDel. Some of
  // them, such as 5, still have a name below.
  for (int code : {0, 5, 6, 12, 21, 27, 99, 101, -1})
    for (int L : {-1, 0, 2, 9}) {
      EXPECT_FALSE(GetShellAOCodes(L, true, code, false).has_value()) << code;
      EXPECT_FALSE(GetShellAOCodes(L, false, code, true).has_value()) << code;
      EXPECT_EQ(GetShellAOs(L, false, code, false), nullptr) << code;
    }
  // Naming is independent of shell tables: code 20 has tables yet names as "unknown", and code 5
  // has a name but no tables.
  const std::map<int, std::string> names = {
      {1, "GAMESS"},       {2, "Gaussian"}, {3, "Q-Chem"},   {4, "CFOUR-MOLDEN"},
      {5, "Columbus"},     {7, "Spartan"},  {8, "MOLDEN (MOLPRO/ORCA/TURBOMOLE)"},
      {9, "NWChem"},       {10, "Dirac"},   {11, "TURBOMOLE"}, {20, "unknown"},
      {25, "OPENMX"},      {26, "CFOUR-MOLDEN_2"}, {100, "Cdefault"}, {6, "unknown"},
      {0, "unknown"},      {-3, "unknown"}, {101, "unknown"}};
  for (const auto& [code, name] : names) EXPECT_EQ(AOsOrderingToStr(code), name) << code;
}
