/*
 * Holds the doubles of TOneDList: sizing, summing, a text form, and a sort by absolute value that
 * can carry matrix columns along. It also provides the stored form written after the base object's
 * own fields. ReadParams reads in exactly WriteParams' order: base fields, an Int32 count, then
 * the values.
 */
#include "numerics/onedlist.h"

#include <algorithm>
#include <cmath>

#include "core/format.h"
#include "numerics/qmatrix.h"

namespace zt {

TOneDList::TOneDList() {
  // Both version fields are set here, and the other two constructors delegate to this one.
  FVersion = 1.5;
  FMinCompatableVersion = 1.5;
}

TOneDList::TOneDList(int aSize) : TOneDList() { SetSize(aSize); }

TOneDList::TOneDList(TRealArray values) : TOneDList() {
  FArr = std::move(values);
}

void TOneDList::SetSize(int aSize) {
  // A negative size clamps to 0.
  FArr.resize(static_cast<size_t>(std::max(aSize, 0)), 0.0);
}

double TOneDList::GetSum() const {
  double s = 0;
  for (double v : FArr) s += v;
  return s;
}

std::string TOneDList::AsString() const {
  std::string s;
  for (double v : FArr) {
    s += ' ';
    s += FloatToStr(v);
  }
  return s;
}

void TOneDList::SortFHTLbyAbs(TQMatrix* addM) {
  const int n = Size();
  for (int p = 0; p < n; ++p) {
    int cand = p;
    double v = FArr[p];
    for (int q = p + 1; q < n; ++q) {
      // Strict > keeps the earliest of equal magnitudes, so with -3 before 3, -3 stays first.
      if (std::fabs(FArr[q]) > std::fabs(v)) {
        cand = q;
        v = FArr[q];
      }
    }
    // When cand equals p both writes leave the array as it was, yet addM still gets an exchange of
    // column p with itself.
    FArr[cand] = FArr[p];
    FArr[p] = v;
    if (addM) addM->ExchangeCols(cand, p);
  }
}

void TOneDList::WriteParams(TMemoryStream& stream, TIOStream& sw) const {
  TSavingObj::WriteParams(stream, sw);
  sw.Write(static_cast<int32_t>(Size()));
  for (double v : FArr) sw.Write(v);
}

void TOneDList::ReadParams(TMemoryStream& stream, TIOStream& sw) {
  TSavingObj::ReadParams(stream, sw);
  int32_t n = 0;
  sw.Read(n);
  // A damaged count must not make us allocate more than the blob can hold.
  if (n < 0 || static_cast<int64_t>(n) > sw.Stream().Remaining() / static_cast<int64_t>(sizeof(double)))
    throw EReadError();
  // For example, n = 4 passes only if at least 32 bytes remain after the count.
  SetSize(n);
  for (int i = 0; i < n; ++i) sw.Read(FArr[i]);
}

}  // namespace zt
