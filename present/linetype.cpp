/*
 * Implements the stored line appearance and the lookups for dash patterns and arrow heads.
 * TLineTyp writes its fields after the base payload and reads them back in the same order. TDash
 * copies a style's pattern into its own buffer, and TArrow maps a style code to cap data from a
 * fixed table.
 */
#include "present/linetype.h"

#include <algorithm>

#include "core/textutil.h"

namespace zt {

TLineTyp::TLineTyp() {
  FVersion = 1.4;
  FMinCompatableVersion = 1.4;
  BrushColor = GetRandomColor();
  PenColor = BrushColor;
}

// The base payload goes first, and the field order must match ReadParams exactly.
void TLineTyp::WriteParams(TMemoryStream& stream, TIOStream& sw) const {
  TSavingObj::WriteParams(stream, sw);
  sw.Write(Width);
  sw.WriteCol(BrushColor);
  sw.WriteCol(PenColor);
  sw.Write(LineStyle);
  sw.Write(ArrowBegin);
  sw.Write(ArrowEnd);
  sw.Write(Param1);
  sw.Write(Param2);
}

void TLineTyp::ReadParams(TMemoryStream& stream, TIOStream& sw) {
  TSavingObj::ReadParams(stream, sw);
  sw.Read(Width);
  sw.ReadCol(BrushColor);
  sw.ReadCol(PenColor);
  sw.Read(LineStyle);
  sw.Read(ArrowBegin);
  sw.Read(ArrowEnd);
  sw.Read(Param1);
  sw.Read(Param2);
}

std::vector<float> TDash::Pattern(int lineStyle) {
  switch (lineStyle) {
    case 1: return {5, 5};
    case 2: return {1, 4};
    case 3: return {5, 4, 1, 4};
    default: return {10};  // 0 and unknown styles: one dash, a solid line
  }
}

void TDash::GetDash(const float*& p, int& length, int lineStyle) {
  const std::vector<float> v = Pattern(lineStyle);
  // The longest pattern (style 3) has 4 entries, which just fits the 4-entry pattern_ buffer.
  std::copy(v.begin(), v.end(), pattern_.begin());
  p = pattern_.data();
  length = static_cast<int>(v.size());
}

TArrowCap TArrow::GetArrow(int arrowStyle) {
  struct Row {
    float h, w;
    bool filled;
  };
  static constexpr Row kTable[12] = {{0, 0, false},  {5, 3, true},   {5, 5, true},  {7, 6, true},
                                     {5, 4, false},  {5, 5, false},  {7, 6, false}, {10, 5, false},
                                     {10, 10, false}, {20, 5, false}, {20, 10, false}, {20, 15, false}};
  // Style 0 returns before the table is used, so row 0 is never read.
  if (arrowStyle == 0) return TArrowCap{};
  // Negative styles and styles of 12 or more fall back to height 10, width 5, unfilled. For
  // example, style 3 instead gives row {7, 6, true}: height 7, width 6, filled.
  if (arrowStyle < 1 || arrowStyle >= ArrowStyleCount()) return TArrowCap{true, 10, 5, false};
  const Row& r = kTable[arrowStyle];
  return TArrowCap{true, r.h, r.w, r.filled};
}

}  // namespace zt
