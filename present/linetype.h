// The stored description of a line, and the fixed tables of dash patterns and arrow heads.
#pragma once

#include <array>
#include <vector>

#include "core/records.h"
#include "core/saving.h"

namespace zt {

// Appearance of one line (versions 1.4 / 1.4).
class TLineTyp : public TSavingObj {
 public:
  ZT_SAVING_CLASS(TLineTyp)
  // A new line type takes a random colour (pen and brush alike) from the process generator.
  TLineTyp();

  double Width = 1.0;  // pixels
  TColor BrushColor = 0;
  TColor PenColor = 0;
  int32_t LineStyle = 0;   // dash style, see TDash
  int32_t ArrowBegin = 0;  // arrow style at the start, see TArrow
  int32_t ArrowEnd = 0;    // arrow style at the end
  int32_t Param1 = 0;      // free for the owner
  int32_t Param2 = 0;

  void WriteParams(TMemoryStream& stream, TIOStream& sw) const override;
  void ReadParams(TMemoryStream& stream, TIOStream& sw) override;
};

// Dash patterns, in units of the pen width, alternately dash and gap.  A pattern of one entry is
// a solid line.
class TDash {
 public:
  static constexpr int LineStyleCount() { return 4; }
  // Points p at the pattern of the style and sets its number of entries; the pattern lives in
  // this object until the next call.
  void GetDash(const float*& p, int& length, int lineStyle);
  // The pattern as a value.
  static std::vector<float> Pattern(int lineStyle);
  // Whether the style draws a solid line (its pattern has one entry).
  static bool IsSolid(int lineStyle) { return Pattern(lineStyle).size() == 1; }

 private:
  std::array<float, 4> pattern_{};
};

// An arrow head (a line cap) as data: height and width in units of the pen width, and whether it
// is filled.  Style 0 is a plain line end without a head.
struct TArrowCap {
  bool HasHead = false;
  float Height = 0;
  float Width = 0;
  bool Filled = false;

  bool operator==(const TArrowCap&) const = default;
};

class TArrow {
 public:
  static constexpr int ArrowStyleCount() { return 12; }
  // 0: no head; 1..11: the table; any other style: height 10, width 5, not filled.
  static TArrowCap GetArrow(int arrowStyle);
};

}  // namespace zt
