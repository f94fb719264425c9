/*
 * Keeps a font's point size and its negative pixel height consistent at 96 pixels per inch.
 */
#include "core/records.h"

#include "core/format.h"

namespace zt {

void TFont::SetSize(int32_t size) {
  size_ = size;
  // Size 9 gives 9*96/72 = 12, stored as Height -12.
  Height = -MulDiv(size, kPixelsPerInch, 72);
}

void TFont::SetHeight(int32_t height) {
  Height = height;
  size_ = -MulDiv(height, 72, kPixelsPerInch);
}

}  // namespace zt
