// Number lists: range texts, parsing of range texts, the reproducible selection sorts, and the
// number files.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/errors.h"
#include "core/numlists.h"
#include "core_test_util.h"

using namespace zt;

// Values are 0-based and the text is 1-based. Three or more consecutive values become "a - b", and
// a run of two stays listed one by one, so {0, 1} gives "1, 2".
TEST(RangeText, FromValues) {
  struct Case {
    std::vector<int> values;
    const char* text;
  } cases[] = {
      {{}, ""},
      {{4}, "5"},
      {{0, 1}, "1, 2"},
      {{0, 1, 2}, "1 - 3"},
      {{0, 1, 2, 4, 5, 7}, "1 - 3, 5, 6, 8"},
      {{0, 2, 4}, "1, 3, 5"},
      {{3, 4, 5, 6, 9, 10, 11}, "4 - 7, 10 - 12"},
      {{1, 1, 2}, "2, 2, 3"},  // a repeated value breaks the run
      {{99, 100}, "100, 101"},
      {{2147483646, 2147483647}, "2147483647, 2147483648"},  // no overflow at the top
  };
  for (const auto& c : cases) {
    // The text is built from the list in the order given, which is why the repeated value in {1,
    // 1, 2} shows up twice.
    TIntegerList l(c.values);
    EXPECT_EQ(l.GetStringWithOptNums(), c.text);
  }
}

// Texts are parsed into sorted 0-based values. Any fault gives a null list, while an empty or
// all-blank text gives an empty list.
TEST(RangeText, Parsing) {
  struct Case {
    const char* text;
    std::optional<std::vector<int>> values;  // nullopt: no list
  } cases[] = {
      {"1-5, 7", std::vector<int>{0, 1, 2, 3, 4, 6}},
      {"", std::vector<int>{}},
      {"   ", std::vector<int>{}},
      {"5-3", std::nullopt},
      {"3-1", std::nullopt},
      {"0", std::nullopt},
      {"a", std::nullopt},
      {"1;2", std::nullopt},
      {"1.5", std::nullopt},
      {"1 - 3, 5, 6, 8", std::vector<int>{0, 1, 2, 4, 5, 7}},
      {"8, 2, 5", std::vector<int>{1, 4, 7}},          // sorted
      {"2, 1-3", std::vector<int>{0, 1, 1, 2}},        // duplicates stay
      {"4-4", std::vector<int>{3}},
      {"1,", std::vector<int>{0}},
      {",1", std::nullopt},                            // an empty number is 0
      {"1-", std::nullopt},
      {"-3", std::nullopt},
      {"1 2", std::vector<int>{11}},                   // blanks are removed first
      {"1-3x5", std::nullopt},
      {"1-3-5", std::vector<int>{0, 1, 2, 4}},         // one character is skipped after j
      {"2147483647", std::vector<int>{2147483646}},
      {"2147483648", std::nullopt},                    // overflow makes the text invalid
      {"1-99999999999999999999", std::nullopt},
      {"1-2000000000", std::nullopt},                  // absurd range: refused, not gigabytes
      {"1-10000001", std::nullopt},
  };
  // SCOPED_TRACE tags each failure with the text that caused it.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto l = TIntegerList::GetIntegerList(c.text);
    if (!c.values) {
      EXPECT_EQ(l, nullptr);
    } else {
      ASSERT_NE(l, nullptr);
      EXPECT_EQ(l->Items(), *c.values);
    }
  }
}

TEST(RangeText, RoundTrip) {
  const std::vector<int> v = {0, 1, 2, 5, 7, 8, 10, 11, 12, 13};
  // The text from sorted, unique values parses back to exactly those values.
  auto l = TIntegerList::GetIntegerList(TIntegerList(v).GetStringWithOptNums());
  ASSERT_TRUE(l);
  EXPECT_EQ(l->Items(), v);
}

TEST(IntegerList, QueriesAndCompare) {
  TIntegerList empty;
  // An empty list returns -1 for minimum, maximum and repeated value.
  EXPECT_EQ(empty.GetMinNum(), -1);
  EXPECT_EQ(empty.GetMaxNum(), -1);
  EXPECT_EQ(empty.GetRepeatedValue(), -1);

  TIntegerList l({5, 3, 9, 3, 5});
  EXPECT_EQ(l.GetMinNum(), 3);
  EXPECT_EQ(l.GetMaxNum(), 9);
  // 3 repeats at index 3 before the second 5 at index 4, yet 5 is returned because the scan for
  // each value starts at index 0.
  EXPECT_EQ(l.GetRepeatedValue(), 5);  // the first value that occurs again, scanning from i = 0
  EXPECT_TRUE(l.HasItem(9));
  EXPECT_FALSE(l.HasItem(4));
  // DeleteValue takes a double and compares it with the integers, so 3.0 removes the 3 at index 1.
  l.DeleteValue(3.0);  // the first equal item only
  EXPECT_EQ(l.Items(), (std::vector<int>{5, 9, 3, 5}));
  l.DeleteValue(3.5);  // nothing equal
  EXPECT_EQ(l.Count(), 4);
  auto copy = l.GetCopy();
  // The copy is independent: changing it leaves the original's first item at 5.
  copy->Put(0, 1);
  EXPECT_EQ(l.Get(0), 5);
  // Out-of-range indexes raise EListError, for reads and writes alike.
  EXPECT_THROW(l.Get(4), EListError);
  EXPECT_THROW(l.Put(-1, 0), EListError);

  // Lists with no value in common give a null result, not an empty list.
  EXPECT_EQ(TIntegerList({1, 2, 3}).CompareWith(TIntegerList({4, 5})), nullptr);
  auto common = TIntegerList({1, 2}).CompareWith(TIntegerList({2, 2}));
  ASSERT_TRUE(common);
  EXPECT_EQ(common->Items(), (std::vector<int>{2, 2}));
  // The common values 0, 1 and 2 are turned into range text, 1-based.
  EXPECT_EQ(TIntegerList({0, 1, 2, 7}).CompareWithAsStr(TIntegerList({2, 1, 0})), "1 - 3");
  EXPECT_EQ(TIntegerList({0}).CompareWithAsStr(TIntegerList({1})), "");
}

TEST(IntegerList, Sorts) {
  TIntegerList l({3, -1, 7, 3, 0});
  l.Sort();
  EXPECT_EQ(l.Items(), (std::vector<int>{-1, 0, 3, 3, 7}));
  // SortFHTL orders from highest to lowest, and equal values stay adjacent.
  l.SortFHTL();
  EXPECT_EQ(l.Items(), (std::vector<int>{7, 3, 3, 0, -1}));
}

TEST(DoubleList, SortByMagnitudeMovesTheParallelList) {
  TDoubleList l(std::vector<double>{-5, 3, 4});
  std::vector<std::string> names = {"a", "b", "c"};
  // Sorting by magnitude, highest first, moves the names in the same steps: -5, 3, 4 becomes -5,
  // 4, 3 with names a, c, b.
  l.SortFHTLbyAbs(&names);
  EXPECT_EQ(l.Items(), (std::vector<double>{-5, 4, 3}));
  EXPECT_EQ(names, (std::vector<std::string>{"a", "c", "b"}));

  // Equal magnitudes: a later item replaces the best only when strictly better, so the
  // exchanges (and the parallel list) are reproducible.
  TDoubleList m(std::vector<double>{1, -3, 2, 3, -2});
  std::vector<int> idx = {0, 1, 2, 3, 4};
  std::vector<std::pair<int, int>> exchanges;
  // Trace: position 0 takes -3 at index 1, because the later 3 is not strictly larger. Position 1
  // takes 3 from index 3. Position 2 keeps 2 and records nothing, since -2 only ties. Position 3
  // takes -2 from index 4.
  m.SortFHTLbyAbs([&](int i, int j) {
    exchanges.emplace_back(i, j);
    std::swap(idx[i], idx[j]);
  });
  EXPECT_EQ(m.Items(), (std::vector<double>{-3, 3, 2, -2, 1}));
  EXPECT_EQ(idx, (std::vector<int>{1, 3, 2, 4, 0}));
  EXPECT_EQ(exchanges, (std::vector<std::pair<int, int>>{{0, 1}, {1, 3}, {3, 4}}));

  TDoubleList n(std::vector<double>{2, 1});
  // A null parallel list is accepted, and the already ordered list stays unchanged.
  n.SortFHTLbyAbs(static_cast<std::vector<int>*>(nullptr));  // without a parallel list
  EXPECT_EQ(n.Items(), (std::vector<double>{2, 1}));
}

TEST(DoubleList, Basics) {
  TDoubleList l(3);
  // The size constructor fills with zeros.
  EXPECT_EQ(l.Items(), (std::vector<double>{0, 0, 0}));
  l.SetItems(1, -4);
  l.Insert(0, 3);
  EXPECT_EQ(l.Items(), (std::vector<double>{3, 0, -4, 0}));
  EXPECT_EQ(l.GetMaxAbs(), 4);
  // 3*3 + (-4)*(-4) = 25.
  EXPECT_EQ(l.GetSymOfSqr(), 25);
  // FillSize grows the list to the given count.
  l.FillSize(6);
  EXPECT_EQ(l.Count(), 6);
  l.FillSize(2);  // never shrinks
  EXPECT_EQ(l.Count(), 6);
  EXPECT_THROW(l.GetItems(6), EListError);
  // Inserting at 8 in a list of 6 raises EListError.
  EXPECT_THROW(l.Insert(8, 1), EListError);
  // The empty list's largest magnitude is 0, not -1 as for the integer list.
  EXPECT_EQ(TDoubleList().GetMaxAbs(), 0);

  TRealList r(TRealArray{1.5, 2.5});
  auto copy = r.GetCopyList();
  // GetCopyList keeps the dynamic type, so the copy is still a TRealList.
  EXPECT_NE(dynamic_cast<TRealList*>(copy.get()), nullptr);
  EXPECT_EQ(copy->Items(), (std::vector<double>{1.5, 2.5}));
}

TEST(RealPlusNameList, SortsByMagnitudeOfContribution) {
  TRealPlusNameList l;
  l.Add(std::make_unique<TRealPlusNameItem>("C 2s", "2s", "C", 0.1));
  l.Add(std::make_unique<TRealPlusNameItem>("O 2p", "2p", "O", -0.7));
  l.Add(std::make_unique<TRealPlusNameItem>(3, 0.2));
  // Order is by magnitude of the value: -0.7, then 0.2, then 0.1.
  l.SortFHTL();
  EXPECT_EQ(l.Get(0)->Name, "O 2p");
  // The third item was built from a number instead of names and keeps it in SomeNumber.
  EXPECT_EQ(l.Get(1)->SomeNumber, 3);
  EXPECT_EQ(l.Get(2)->NameForCut2, "C");
  EXPECT_THROW(l.Get(3), EListError);
}

TEST(NumberFiles, DoublesUseGeneralFormatWith15Digits) {
  zt_test::TTempFile tf("", "zt_core_dbl.txt");
  const std::string& path = tf.path();
  TDoubleList l(std::vector<double>{0.1, 1.0 / 3.0, -2.5e-7, 1e20, 100, 0});
  l.SaveToFile(path);
  // Each value is written in general format with up to 15 significant digits, an uppercase E, no
  // trailing zeros and a CR LF after each line.
  EXPECT_EQ(tf.Read(), "0.1\r\n0.333333333333333\r\n-2.5E-7\r\n1E20\r\n100\r\n0\r\n");
  auto back = TDoubleList::LoadFromFile(path);
  // Loading gives back the rounded 1/3, not the exact quotient that was saved.
  EXPECT_EQ(back->Items(), (std::vector<double>{0.1, 0.333333333333333, -2.5e-7, 1e20, 100, 0}));
}

TEST(NumberFiles, IntegersAndBadLines) {
  zt_test::TTempFile tf("", "zt_core_int.txt");
  const std::string& path = tf.path();
  TIntegerList l({3, -1, 12});
  l.SaveToFile(path);
  EXPECT_EQ(tf.Read(), "3\r\n-1\r\n12\r\n");
  TIntegerList back({100});
  // Loading into a non-empty integer list appends after the existing items.
  back.LoadFromFile(path);  // appends
  EXPECT_EQ(back.Items(), (std::vector<int>{100, 3, -1, 12}));

  tf.Write(" 4 \n5\nfive\n6\n");
  TIntegerList partial;
  // Blanks around " 4 " are accepted, and "five" raises EConvertError.
  EXPECT_THROW(partial.LoadFromFile(path), EConvertError);
  EXPECT_EQ(partial.Items(), (std::vector<int>{4, 5}));  // values before the bad line stay

  tf.Write("1.5\n2,5\n");
  // The loader raises EConvertError on this content.
  EXPECT_THROW(TDoubleList::LoadFromFile(path), EConvertError);
  std::filesystem::remove(path);
  // Loading a file that no longer exists raises EInOutError instead of EConvertError.
  EXPECT_THROW(TDoubleList::LoadFromFile(path), EInOutError);
}
