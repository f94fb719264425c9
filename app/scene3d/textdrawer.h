// 3D text of the scene: glyph outlines of a bold sans-serif font (QPainterPath), tessellated
// with the GLU tessellator into a front face at z = 0, a back face at z = -0.2 and side walls,
// scaled so that the font's height is one unit.  Each glyph is one display list that ends by
// moving on by the glyph's advance; lists are built the first time a character is printed in
// a context.
#pragma once

#include <QFont>
#include <QString>

#include <string>
#include <unordered_map>

namespace zt {

class TTextDrawer {
 public:
  TTextDrawer();
  ~TTextDrawer();
  TTextDrawer(const TTextDrawer&) = delete;
  TTextDrawer& operator=(const TTextDrawer&) = delete;

  // Prints the text centred on the current point (by the sum of its advances and the advance
  // of "n"), with the current colour.  Needs a current context.
  void glPrint(const std::string& utf8Text);
  // The sum of the advances of the text's characters, in font heights.
  double TextWidth(const QString& text) const;
  double Advance(QChar c) const;

  // Deletes the display lists (the context must be current).
  void ReleaseGL();
  // Forgets the display lists without deleting them: their context has gone.
  void ForgetGL() { glyphs_.clear(); }
  int GlyphCount() const { return int(glyphs_.size()); }

  static constexpr double kExtrusion = 0.2;

 private:
  unsigned GlyphList(QChar c);

  QFont font_;
  double pixelSize_;
  std::unordered_map<char16_t, unsigned> glyphs_;
};

}  // namespace zt
