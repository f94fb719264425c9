// Rich text in Qt: stored RTF <-> QTextDocument, measuring, and rendering into a transparent
// picture.
//
// The RTF bytes a document keeps stay the source of truth: a QTextDocument is built from them for
// showing and editing, and RTF is written back only when an editor commits an edit.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include <QPicture>
#include <QSize>
#include <QSizeF>
#include <QTextFormat>

#include "app/richtext/rtfmodel.h"
#include "present/chartitems.h"

class QPainter;
class QPointF;
class QTextDocument;

namespace zt {

// What Qt's formats have no attribute for is kept in user properties, so that a loaded text
// written back after an edit keeps it.
enum TRichTextProperty : int {
  kRtfCharsetProperty = QTextFormat::UserProperty + 0x2901,  // char: font character set
  kRtfPitchProperty,                                          // char: \fprq
  kRtfFontFamilyProperty,                                     // char: \fnil, \fswiss, ...
  kRtfOffsetProperty,                                         // char: \up/\dn in half points
  kRtfJustifyProperty,                                        // block: \qj
};

// Replaces the document's content by the model's.  The document gets margin 0, no wrapping and
// remembers the model's code page; its undo history is cleared and it is left unmodified.
void RichTextToDocument(const rtf::TRichText& text, QTextDocument& doc);
// The model of a document's content (fonts and colours collected into tables).
rtf::TRichText DocumentToRichText(const QTextDocument& doc);

// The code page a document's RTF is written with (the one it was read with; 1252 by default).
void SetRtfCodePage(QTextDocument& doc, int codePage);

// Reads RTF bytes into the document (best effort, never throws).
void LoadRtf(QTextDocument& doc, std::string_view bytes);
// Writes the document as RTF.
std::string SaveRtf(const QTextDocument& doc);
// The plain text as a rich edit reports it: paragraphs joined by CR LF, line breaks as U+000B.
std::u16string PlainTextOf(const QTextDocument& doc);

// The content's size in pixels: the widest line with a "." added at the end of every paragraph
// (so that trailing blanks and the overhang of italics count) and the height of the laid-out
// text.  A layout width <= 0 measures without a width (every paragraph as wide as it needs).
QSize MeasureRichText(const QTextDocument& doc, int layoutWidth = 0);

// A text rendered for drawing on a chart: a picture with a transparent background and its size
// in pixels.
class TRichTextPicture : public TChartPicture {
 public:
  TRichTextPicture() = default;
  TRichTextPicture(QPicture picture, QSize size) : Picture(std::move(picture)), Size(size) {}
  int Width() const override { return Size.width(); }
  int Height() const override { return Size.height(); }
  bool IsEmpty() const { return Size.isEmpty(); }
  // Plays the picture with its top left corner at the point.
  void Draw(QPainter& painter, const QPointF& topLeft) const;

  QPicture Picture;
  QSize Size;
};

// Lays the document out across `size.width()` pixels (centred and right-aligned paragraphs use
// that width) and records it into a picture of that size; nothing but the text, its decorations
// and highlights is painted.  The document itself is left as it was.
std::unique_ptr<TRichTextPicture> RenderRichText(const QTextDocument& doc, QSize size);

}  // namespace zt
