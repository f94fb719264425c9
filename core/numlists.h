// Small growable lists of numbers used throughout the analysis code.  Not stored in documents.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/records.h"

namespace zt {

class TIntegerList {
 public:
  TIntegerList() = default;
  explicit TIntegerList(std::vector<int> v) : items_(std::move(v)) {}

  int Count() const { return static_cast<int>(items_.size()); }
  int Add(int v) {
    items_.push_back(v);
    return Count() - 1;
  }
  int Get(int i) const;
  int operator[](int i) const { return Get(i); }
  void Put(int i, int v);
  void Insert(int i, int v);
  void Delete(int i);
  void Clear() { items_.clear(); }
  bool HasItem(int v) const;
  int IndexOf(int v) const;
  std::unique_ptr<TIntegerList> GetCopy() const { return std::make_unique<TIntegerList>(items_); }

  // -1 for an empty list.
  int GetMinNum() const;
  int GetMaxNum() const;
  // The first value that occurs again later; -1 when all differ.
  int GetRepeatedValue() const;
  void Sort();      // ascending (selection sort: reproducible order)
  void SortFHTL();  // descending
  // Removes the first item equal to v; nothing when none is.
  void DeleteValue(double v);
  // For every item of this list, one copy per equal item of `other`; nullptr when none is common.
  std::unique_ptr<TIntegerList> CompareWith(const TIntegerList& other) const;
  std::string CompareWithAsStr(const TIntegerList& other) const;
  // 1-based range text of the 0-based values: 0 1 2 4 5 7 -> "1 - 3, 5, 6, 8".
  std::string GetStringWithOptNums() const;
  // Parses range text into a sorted list of 0-based values; nullptr when the text is invalid.
  static std::unique_ptr<TIntegerList> GetIntegerList(const std::string& s);

  // One integer per line (lines trimmed); raises EConvertError at a bad line, keeping the
  // values read before it.
  void LoadFromFile(const std::string& fileName);
  void SaveToFile(const std::string& fileName) const;

  const std::vector<int>& Items() const { return items_; }
  std::vector<int>& Items() { return items_; }

 private:
  std::vector<int> items_;
};

class TDoubleList {
 public:
  TDoubleList() = default;
  explicit TDoubleList(int size) : items_(static_cast<size_t>(size > 0 ? size : 0), 0.0) {}
  explicit TDoubleList(std::vector<double> v) : items_(std::move(v)) {}
  virtual ~TDoubleList() = default;

  // Empties the list and adds one double per line of a text file ("." decimals).
  static std::unique_ptr<TDoubleList> LoadFromFile(const std::string& fileName);

  int Count() const { return static_cast<int>(items_.size()); }
  int Add(double r) {
    items_.push_back(r);
    return Count() - 1;
  }
  void Insert(int index, double r);
  double GetItems(int i) const;
  double operator[](int i) const { return GetItems(i); }
  void SetItems(int i, double r);
  void Delete(int i);
  void FillSize(int n);
  double GetMaxAbs() const;
  double GetSymOfSqr() const;
  // Largest magnitude first; every exchange of positions i and j is reported so that a parallel
  // list can follow.
  void SortFHTLbyAbs(const std::function<void(int, int)>& onExchange = {});
  template <class V>
  void SortFHTLbyAbs(V* parallel) {
    SortFHTLbyAbs([parallel](int i, int j) {
      if (parallel) std::swap((*parallel)[i], (*parallel)[j]);
    });
  }
  virtual std::unique_ptr<TDoubleList> GetCopyList() const { return std::make_unique<TDoubleList>(items_); }
  // One value per line in the general format with 15 significant digits.
  void SaveToFile(const std::string& fileName) const;
  void ClearValues() { items_.clear(); }

  const std::vector<double>& Items() const { return items_; }
  std::vector<double>& Items() { return items_; }

 protected:
  std::vector<double> items_;
};

class TRealList : public TDoubleList {
 public:
  TRealList() = default;
  explicit TRealList(int size) : TDoubleList(size) {}
  // A list holding the array's values in order.
  explicit TRealList(const TRealArray& a) : TDoubleList(std::vector<double>(a)) {}
  std::unique_ptr<TDoubleList> GetCopyList() const override { return std::make_unique<TRealList>(items_); }
};

class TDoubleLists {
 public:
  int Count() const { return static_cast<int>(lists_.size()); }
  TDoubleList* Get(int i) const;
  int Add(std::unique_ptr<TDoubleList> l) {
    lists_.push_back(std::move(l));
    return Count() - 1;
  }

 private:
  std::vector<std::unique_ptr<TDoubleList>> lists_;
};

struct TRealPlusNameItem {
  TRealPlusNameItem(std::string name, std::string nameForCut1, std::string nameForCut2, double contribution)
      : Name(std::move(name)), Contribution(contribution), NameForCut1(std::move(nameForCut1)),
        NameForCut2(std::move(nameForCut2)) {}
  TRealPlusNameItem(int someNumber, double contribution) : Contribution(contribution), SomeNumber(someNumber) {}

  std::string Name;
  double Contribution = 0;
  std::string NameForCut1;  // the AO or shell part of the name
  std::string NameForCut2;  // the atom or fragment part
  int SomeNumber = 0;
};

class TRealPlusNameList {
 public:
  int Count() const { return static_cast<int>(items_.size()); }
  TRealPlusNameItem* Get(int i) const;
  int Add(std::unique_ptr<TRealPlusNameItem> item) {
    items_.push_back(std::move(item));
    return Count() - 1;
  }
  // Largest absolute contribution first.
  void SortFHTL();

 private:
  std::vector<std::unique_ptr<TRealPlusNameItem>> items_;
};

}  // namespace zt
