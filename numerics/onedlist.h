// TOneDList: a real vector that holds eigenvalues, singular values and similar per-orbital
// numbers and is stored with its owner.  Indices are 0-based and not checked.
#pragma once

#include <memory>
#include <string>

#include "core/records.h"
#include "core/saving.h"

namespace zt {

class TQMatrix;

class TOneDList : public TSavingObj {
 public:
  ZT_SAVING_CLASS(TOneDList)

  TOneDList();
  explicit TOneDList(int aSize);
  explicit TOneDList(TRealArray values);

  int Size() const { return static_cast<int>(FArr.size()); }
  // A different size keeps the leading values and adds zeros.
  void SetSize(int aSize);

  double GetItem(int i) const { return FArr[i]; }
  void SetItem(int i, double value) { FArr[i] = value; }
  double operator[](int i) const { return FArr[i]; }
  double& operator[](int i) { return FArr[i]; }
  const TRealArray& Data() const { return FArr; }
  double* RawData() { return FArr.data(); }

  double GetSum() const;
  // " v1 v2 ...": one blank before every value, shortest general form ("" when empty).
  std::string AsString() const;
  // Selection sort by decreasing absolute value (ties keep the earlier value); every exchange
  // is applied to the columns of addM too, so column k keeps belonging to value k.
  void SortFHTLbyAbs(TQMatrix* addM);

  // Stored form: Int32 n, then n doubles.
  void WriteParams(TMemoryStream& stream, TIOStream& sw) const override;
  void ReadParams(TMemoryStream& stream, TIOStream& sw) override;

 private:
  TRealArray FArr;
};

}  // namespace zt
