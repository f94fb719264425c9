/*
 * Implements the number lists: access checked through CheckListIndex, linear searches, sorting by
 * a selection sort that can report each exchange, and conversion between integer lists and 1-based
 * range text. GetIntegerList turns typed text into sorted 0-based values, and GetStringWithOptNums
 * writes such values back as ranges. The file methods read through ReadTextFileLines and write
 * through WriteTextFileLines, one value per line.
 */
#include "core/numlists.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "core/errors.h"
#include "core/format.h"
#include "core/linereader.h"
#include "core/textutil.h"

namespace zt {
namespace {

// For each position i, picks the item that beats all later ones and swaps it in; better is strict,
// so on a tie the first such item is taken. onExchange gets (i, best) after each swap and is never
// called for a position that already holds its item, so a parallel list swapped the same way stays
// aligned.
template <class T, class Better>
void SelectionSort(std::vector<T>& v, Better better, const std::function<void(int, int)>& onExchange = {}) {
  const int n = static_cast<int>(v.size());
  for (int i = 0; i < n; ++i) {
    int best = i;
    for (int j = i + 1; j < n; ++j)
      if (better(v[j], v[best])) best = j;
    if (best != i) {
      std::swap(v[i], v[best]);
      if (onExchange) onExchange(i, best);
    }
  }
}

}  // namespace

// ---- TIntegerList -------------------------------------------------------------------------------

int TIntegerList::Get(int i) const {
  CheckListIndex(i, Count());
  return items_[i];
}
void TIntegerList::Put(int i, int v) {
  CheckListIndex(i, Count());
  items_[i] = v;
}
void TIntegerList::Insert(int i, int v) {
  // The bound is one more than for Get, so position Count() is accepted and the value is appended.
  CheckListIndex(i, Count() + 1);
  items_.insert(items_.begin() + i, v);
}
void TIntegerList::Delete(int i) {
  CheckListIndex(i, Count());
  items_.erase(items_.begin() + i);
}
bool TIntegerList::HasItem(int v) const { return IndexOf(v) >= 0; }
int TIntegerList::IndexOf(int v) const {
  auto it = std::find(items_.begin(), items_.end(), v);
  return it == items_.end() ? -1 : static_cast<int>(it - items_.begin());
}
int TIntegerList::GetMinNum() const { return items_.empty() ? -1 : *std::min_element(items_.begin(), items_.end()); }
int TIntegerList::GetMaxNum() const { return items_.empty() ? -1 : *std::max_element(items_.begin(), items_.end()); }
// Quadratic scan that answers the earliest item having an equal one later: 4 7 2 7 4 gives 4.
int TIntegerList::GetRepeatedValue() const {
  for (size_t i = 0; i < items_.size(); ++i)
    for (size_t j = i + 1; j < items_.size(); ++j)
      if (items_[i] == items_[j]) return items_[i];
  return -1;
}
void TIntegerList::Sort() { SelectionSort(items_, [](int a, int b) { return a < b; }); }
void TIntegerList::SortFHTL() { SelectionSort(items_, [](int a, int b) { return a > b; }); }
void TIntegerList::DeleteValue(double v) {
  for (size_t i = 0; i < items_.size(); ++i)
    if (items_[i] == v) {
      items_.erase(items_.begin() + i);
      return;
    }
}
// Every pair of equal items counts, so 2 2 against 2 2 2 yields six 2s, in this list's order.
std::unique_ptr<TIntegerList> TIntegerList::CompareWith(const TIntegerList& other) const {
  auto r = std::make_unique<TIntegerList>();
  for (int a : items_)
    for (int b : other.items_)
      if (a == b) r->Add(a);
  if (r->Count() == 0) return nullptr;
  return r;
}
std::string TIntegerList::CompareWithAsStr(const TIntegerList& other) const {
  auto r = CompareWith(other);
  return r ? r->GetStringWithOptNums() : std::string();
}
std::string TIntegerList::GetStringWithOptNums() const {
  std::string out;
  const int n = Count();
  int i = 0;
  // Walks runs of consecutive values: 3 4 gives "4, 5" and a lone 9 gives "10"; only runs of three
  // or more use " - ".
  while (i < n) {
    int j = i;
    while (j + 1 < n && static_cast<long long>(items_[j + 1]) == items_[j] + 1LL) ++j;
    if (!out.empty()) out += ", ";
    const int len = j - i + 1;
    if (len >= 3)
      out += std::to_string(items_[i] + 1LL) + " - " + std::to_string(items_[j] + 1LL);
    else if (len == 2)
      out += std::to_string(items_[i] + 1LL) + ", " + std::to_string(items_[j] + 1LL);
    else
      out += std::to_string(items_[i] + 1LL);
    i = j + 1;
  }
  return out;
}
// Blanks are removed first, and any byte other than a digit, comma or minus makes the text
// invalid. "2-4,7" gives 1 2 3 6. A missing number reads as 0 and fails the i < 1 test, as does
// ",5"; a reversed range such as "5-3" fails j < i.
std::unique_ptr<TIntegerList> TIntegerList::GetIntegerList(const std::string& text) {
  const std::string s = RemoveBlanks(text);
  for (char c : s)
    if (!((c >= '0' && c <= '9') || c == ',' || c == '-')) return nullptr;
  auto list = std::make_unique<TIntegerList>();
  const size_t n = s.size();
  size_t p = 0;
  bool overflow = false;
  long long total = 0;
  constexpr long long kMaxRangeValues = 10'000'000;
  auto readNumber = [&]() {
    long long v = 0;
    while (p < n && s[p] >= '0' && s[p] <= '9') {
      v = v * 10 + (s[p] - '0');
      // Clamped once past INT_MAX so the loop cannot overflow; the flag then rejects the whole
      // text.
      if (v > INT_MAX) overflow = true, v = INT_MAX;
      ++p;
    }
    return static_cast<int>(v);
  };
  while (p < n) {
    const int i = readNumber();
    int j = i;
    if (p < n) {
      if (s[p] == ',') {
        ++p;
      } else if (s[p] == '-') {
        ++p;
        j = readNumber();
        ++p;  // the separator after the range
      }
    }
    if (overflow || i < 1 || j < 1 || j < i) return nullptr;
    // A set typed by a user never holds millions of atoms or orbitals; such a range is a typo,
    // and taking it literally would try to allocate gigabytes.
    total += static_cast<long long>(j) - i + 1;
    if (total > kMaxRangeValues) return nullptr;
    for (long long v = i; v <= j; ++v) list->Add(static_cast<int>(v - 1));
  }
  // Values come out ascending whatever the typed order; duplicates from overlapping ranges are
  // kept.
  std::stable_sort(list->items_.begin(), list->items_.end());
  return list;
}
void TIntegerList::LoadFromFile(const std::string& fileName) {
  // Appends to the items already held instead of replacing them.
  for (const auto& line : ReadTextFileLines(fileName)) Add(StrToInt(Trim(line)));
}
void TIntegerList::SaveToFile(const std::string& fileName) const {
  std::vector<std::string> lines;
  for (int v : items_) lines.push_back(std::to_string(v));
  WriteTextFileLines(fileName, lines);
}

// ---- TDoubleList ----------------------------------------------------------------------------------

std::unique_ptr<TDoubleList> TDoubleList::LoadFromFile(const std::string& fileName) {
  auto l = std::make_unique<TDoubleList>();
  // Each line is parsed by ParseFloat as it stands; if that raises, the new list is dropped with
  // the exception.
  for (const auto& line : ReadTextFileLines(fileName)) l->Add(ParseFloat(line));
  return l;
}
void TDoubleList::Insert(int index, double r) {
  CheckListIndex(index, Count() + 1);
  items_.insert(items_.begin() + index, r);
}
double TDoubleList::GetItems(int i) const {
  CheckListIndex(i, Count());
  return items_[i];
}
void TDoubleList::SetItems(int i, double r) {
  CheckListIndex(i, Count());
  items_[i] = r;
}
void TDoubleList::Delete(int i) {
  CheckListIndex(i, Count());
  items_.erase(items_.begin() + i);
}
void TDoubleList::FillSize(int n) {
  // Only grows: the new slots are 0.0, and a smaller n leaves the list as it is.
  if (n > Count()) items_.resize(static_cast<size_t>(n), 0.0);
}
double TDoubleList::GetMaxAbs() const {
  // Starting from 0 makes an empty list answer 0.
  double m = 0;
  for (double v : items_) m = std::max(m, std::fabs(v));
  return m;
}
double TDoubleList::GetSymOfSqr() const {
  double s = 0;
  for (double v : items_) s += v * v;
  return s;
}
void TDoubleList::SortFHTLbyAbs(const std::function<void(int, int)>& onExchange) {
  SelectionSort(items_, [](double a, double b) { return std::fabs(a) > std::fabs(b); }, onExchange);
}
void TDoubleList::SaveToFile(const std::string& fileName) const {
  std::vector<std::string> lines;
  for (double v : items_) lines.push_back(FloatToStr(v, 15));
  WriteTextFileLines(fileName, lines);
}

TDoubleList* TDoubleLists::Get(int i) const {
  CheckListIndex(i, Count());
  return lists_[i].get();
}

TRealPlusNameItem* TRealPlusNameList::Get(int i) const {
  CheckListIndex(i, Count());
  return items_[i].get();
}
void TRealPlusNameList::SortFHTL() {
  // stable_sort keeps items of equal magnitude, such as 0.5 and -0.5, in the order they were
  // added.
  std::stable_sort(items_.begin(), items_.end(), [](const auto& a, const auto& b) {
    return std::fabs(a->Contribution) > std::fabs(b->Contribution);
  });
}

}  // namespace zt
