/*
 * Converts between the RTF model (rtf::TRichText) and QTextDocument, and measures and renders
 * documents for the chart. RichTextToDocument turns each paragraph into a block and each run into
 * inserted text, with formats built by the ToQt helpers. DocumentToRichText walks blocks and
 * fragments back, and TTables builds deduplicated font and colour tables while converting each
 * char format. Values Qt formats cannot hold travel in user properties, and the code page travels
 * in a dynamic document property. MeasureRichText and RenderRichText work on clones prepared by
 * PrepareLayout, so the caller's document is not changed.
 */
#include "app/richtext/richdocument.h"

#include <cmath>
#include <map>
#include <tuple>

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>

#include "core/codepage.h"

namespace zt {

namespace {

// The code page a document was read with travels with the document.
constexpr const char* kCodePageProperty = "zt_rtf_codepage";

// The explicit length keeps embedded NUL characters instead of stopping at the first one.
QString ToQString(const std::u16string& s) {
  return QString::fromUtf16(s.data(), static_cast<qsizetype>(s.size()));
}

// Copies size() UTF-16 code units, so surrogate pairs pass through unchanged.
std::u16string FromQString(const QString& s) {
  return std::u16string(reinterpret_cast<const char16_t*>(s.utf16()), static_cast<size_t>(s.size()));
}

// Unknown or empty RTF family names get no style hint.
QFont::StyleHint HintOfFamily(const std::string& family) {
  if (family == "roman") return QFont::Serif;
  if (family == "swiss") return QFont::SansSerif;
  if (family == "modern") return QFont::TypeWriter;
  if (family == "script") return QFont::Cursive;
  if (family == "decor") return QFont::Decorative;
  return QFont::AnyStyle;
}

QColor ColorOf(const rtf::TColorEntry& c) { return QColor(c.R, c.G, c.B); }

// When FontOf finds no font, no family is set and the document's default font applies. Point size
// is half points over two, so 21 half points give 10.5 points. Colour indices that are missing or
// marked Auto leave the brush unset, so the palette's text colour is used.
QTextCharFormat ToQt(const rtf::TCharFormat& f, const rtf::TRichText& text) {
  QTextCharFormat q;
  if (const rtf::TFontEntry* font = text.FontOf(f)) {
    q.setFontFamilies(QStringList{QString::fromStdString(font->Name)});
    q.setFontStyleHint(HintOfFamily(font->Family));
    q.setFontFixedPitch(font->Pitch == 1);
    // Qt has no slot for these values; Convert reads them back so that a round trip keeps them.
    q.setProperty(kRtfCharsetProperty, font->Charset);
    q.setProperty(kRtfPitchProperty, font->Pitch);
    q.setProperty(kRtfFontFamilyProperty, QString::fromStdString(font->Family));
  }
  q.setFontPointSize(f.HalfPoints / 2.0);
  q.setFontWeight(f.Bold ? QFont::Bold : QFont::Normal);
  q.setFontItalic(f.Italic);
  q.setFontUnderline(f.Underline);
  q.setFontStrikeOut(f.Strike);
  q.setVerticalAlignment(f.Vertical == rtf::TVertical::Super ? QTextCharFormat::AlignSuperScript
                         : f.Vertical == rtf::TVertical::Sub ? QTextCharFormat::AlignSubScript
                                                             : QTextCharFormat::AlignNormal);
  if (f.Offset != 0) {
    q.setProperty(kRtfOffsetProperty, f.Offset);
    // Qt takes the offset as a percentage of the font size: Offset 6 at 24 half points gives 25.
    // The max keeps a HalfPoints of 0 from dividing by zero.
    q.setBaselineOffset(100.0 * f.Offset / std::max(f.HalfPoints, 1));
  }
  if (const rtf::TColorEntry* c = text.ColorAt(f.Color); c && !c->Auto) q.setForeground(ColorOf(*c));
  if (const rtf::TColorEntry* c = text.ColorAt(f.Highlight); c && !c->Auto) q.setBackground(ColorOf(*c));
  return q;
}

QTextBlockFormat ToQt(const rtf::TParagraph& p) {
  QTextBlockFormat b;
  // Justification takes precedence over Align and is also recorded in a property.
  if (p.Justify) {
    b.setAlignment(Qt::AlignJustify);
    b.setProperty(kRtfJustifyProperty, true);
  } else {
    b.setAlignment(p.Align == taCenter         ? Qt::AlignHCenter
                   : p.Align == taRightJustify ? Qt::AlignRight
                                               : Qt::AlignLeft);
  }
  return b;
}

// Collects fonts and colours into the tables while a document is converted.
class TTables {
 public:
  // Entry 0 is the automatic colour, so colours added by ColorIndex start at index 1. This relies
  // on text.Colors being empty on entry.
  explicit TTables(rtf::TRichText& text, const QTextDocument& doc) : text_(text), doc_(doc) {
    text_.Colors.push_back(rtf::TColorEntry{});  // index 0: automatic
  }

  // The font family comes from fontFamilies, then the older FontFamily property, then the
  // document's default font. Charset defaults to 0. Pitch falls back to the fixed-pitch flag (1 or
  // 0). Size is rounded to half points and is at least 1: 10.5 points give 21, and with no size
  // anywhere 12 points give 24. DemiBold and heavier weights count as bold.
  rtf::TCharFormat Convert(const QTextCharFormat& q) {
    rtf::TCharFormat f;
    rtf::TFontEntry font;
    QString family;
    const QVariant families = q.fontFamilies();
    if (families.isValid() && !families.toStringList().isEmpty()) family = families.toStringList().first();
    if (family.isEmpty()) family = q.stringProperty(QTextFormat::FontFamily);  // the older form
    if (family.isEmpty()) family = doc_.defaultFont().family();
    font.Name = family.toStdString();
    font.Charset = q.hasProperty(kRtfCharsetProperty) ? q.intProperty(kRtfCharsetProperty) : 0;
    font.Pitch = q.hasProperty(kRtfPitchProperty) ? q.intProperty(kRtfPitchProperty) : (q.fontFixedPitch() ? 1 : 0);
    if (q.hasProperty(kRtfFontFamilyProperty)) font.Family = q.stringProperty(kRtfFontFamilyProperty).toStdString();
    f.Font = FontIndex(font);

    double points = q.fontPointSize();
    if (points <= 0) points = doc_.defaultFont().pointSizeF();
    if (points <= 0) points = 12;
    f.HalfPoints = std::max(1, static_cast<int>(std::nearbyint(points * 2)));
    f.Bold = q.fontWeight() >= QFont::DemiBold;
    f.Italic = q.fontItalic();
    f.Underline = q.fontUnderline();
    f.Strike = q.fontStrikeOut();
    switch (q.verticalAlignment()) {
      case QTextCharFormat::AlignSuperScript: f.Vertical = rtf::TVertical::Super; break;
      case QTextCharFormat::AlignSubScript: f.Vertical = rtf::TVertical::Sub; break;
      default: f.Vertical = rtf::TVertical::Normal; break;
    }
    // A stored offset is used only while a baseline offset is still set, so that clearing the
    // offset also drops a stale property. Otherwise the offset is derived from the percentage: 25
    // at 24 half points gives 6.
    if (q.hasProperty(kRtfOffsetProperty) && q.baselineOffset() != 0)
      f.Offset = q.intProperty(kRtfOffsetProperty);
    else if (q.baselineOffset() != 0)
      f.Offset = static_cast<int>(std::nearbyint(q.baselineOffset() * f.HalfPoints / 100.0));
    // Only brushes that are actually set get a table entry; otherwise the model's default index
    // stays.
    if (q.foreground().style() != Qt::NoBrush) f.Color = ColorIndex(q.foreground().color());
    if (q.background().style() != Qt::NoBrush) f.Highlight = ColorIndex(q.background().color());
    return f;
  }

 private:
  // Fonts are deduplicated on all four fields, so the same name with another charset gets its own
  // entry. The first occurrence is appended and its index remembered.
  int FontIndex(const rtf::TFontEntry& font) {
    const auto key = std::make_tuple(font.Name, font.Charset, font.Pitch, font.Family);
    auto it = fonts_.find(key);
    if (it != fonts_.end()) return it->second;
    const int i = static_cast<int>(text_.Fonts.size());
    text_.Fonts.push_back(font);
    fonts_.emplace(key, i);
    return i;
  }

  int ColorIndex(const QColor& c) {
    // Keys on the 24 RGB bits only, so colours that differ just in alpha share one entry.
    const QRgb key = c.rgb() & 0xFFFFFF;
    auto it = colors_.find(key);
    if (it != colors_.end()) return it->second;
    rtf::TColorEntry e;
    e.Auto = false;
    e.R = static_cast<uint8_t>(c.red());
    e.G = static_cast<uint8_t>(c.green());
    e.B = static_cast<uint8_t>(c.blue());
    const int i = static_cast<int>(text_.Colors.size());
    text_.Colors.push_back(e);
    colors_.emplace(key, i);
    return i;
  }

  rtf::TRichText& text_;
  const QTextDocument& doc_;
  std::map<std::tuple<std::string, int, int, std::string>, int> fonts_;
  std::map<QRgb, int> colors_;
};

// Zero margin and no wrapping, the same settings the editor widget uses, so measurements match
// what is edited.
void PrepareLayout(QTextDocument& doc) {
  doc.setDocumentMargin(0);
  QTextOption option = doc.defaultTextOption();
  option.setWrapMode(QTextOption::NoWrap);
  doc.setDefaultTextOption(option);
}

}  // namespace

// Disabling undo clears the history, so the load itself cannot be undone. clear() leaves one empty
// block; the first paragraph formats it instead of inserting, otherwise an extra empty block would
// lead the text. The mark format becomes the block char format, which also governs empty
// paragraphs.
void RichTextToDocument(const rtf::TRichText& text, QTextDocument& doc) {
  doc.setUndoRedoEnabled(false);
  doc.clear();
  PrepareLayout(doc);
  doc.setProperty(kCodePageProperty, text.CodePage);
  QTextCursor cursor(&doc);
  for (size_t i = 0; i < text.Paragraphs.size(); ++i) {
    const rtf::TParagraph& p = text.Paragraphs[i];
    const QTextCharFormat mark = ToQt(p.MarkFormat, text);
    if (i == 0) {
      cursor.setBlockFormat(ToQt(p));
      cursor.setBlockCharFormat(mark);
    } else {
      cursor.insertBlock(ToQt(p), mark);
    }
    for (const rtf::TRun& r : p.Runs) {
      // Paragraph breaks inside a run would split the block; the reader gives none, but keep
      // stray ones from other sources as line breaks.
      QString s = ToQString(r.Text);
      // U+2028 is drawn as a line break inside the block, and PlainTextOf reports it as U+000B.
      s.replace(QChar('\n'), QChar::LineSeparator).replace(QChar('\r'), QChar::LineSeparator);
      if (!s.isEmpty()) cursor.insertText(s, ToQt(r.Format, text));
    }
  }
  doc.setUndoRedoEnabled(true);
  // Marking the document unmodified lets Edited() see only changes made after loading.
  doc.setModified(false);
}

rtf::TRichText DocumentToRichText(const QTextDocument& doc) {
  rtf::TRichText text;
  const QVariant cp = doc.property(kCodePageProperty);
  // A document not loaded through RichTextToDocument has no code page property, so 1252 is used.
  text.CodePage = cp.isValid() ? cp.toInt() : 1252;
  TTables tables(text, doc);
  for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
    rtf::TParagraph p;
    const QTextBlockFormat bf = b.blockFormat();
    const Qt::Alignment a = bf.alignment() & Qt::AlignHorizontal_Mask;
    // Left, or no horizontal flag at all, leaves the model's default alignment.
    if (a & Qt::AlignJustify) p.Justify = true;
    else if (a & Qt::AlignHCenter) p.Align = taCenter;
    else if (a & Qt::AlignRight) p.Align = taRightJustify;
    p.MarkFormat = tables.Convert(b.charFormat());
    for (auto it = b.begin(); !it.atEnd(); ++it) {
      const QTextFragment frag = it.fragment();
      if (!frag.isValid()) continue;
      QString s = frag.text();
      // Embedded objects have no counterpart in the model and are dropped.
      s.remove(QChar::ObjectReplacementCharacter);
      if (s.isEmpty()) continue;
      rtf::TCharFormat f = tables.Convert(frag.charFormat());
      // Adjacent fragments whose converted formats are equal merge into one run. For example,
      // weights 600 and 700 both convert to Bold, so those fragments merge.
      if (!p.Runs.empty() && p.Runs.back().Format == f) p.Runs.back().Text += FromQString(s);
      else p.Runs.push_back(rtf::TRun{FromQString(s), f});
    }
    text.Paragraphs.push_back(std::move(p));
  }
  // Guarantees at least one paragraph in the result.
  if (text.Paragraphs.empty()) text.Paragraphs.emplace_back();
  return text;
}

void SetRtfCodePage(QTextDocument& doc, int codePage) { doc.setProperty(kCodePageProperty, codePage); }

void LoadRtf(QTextDocument& doc, std::string_view bytes) { RichTextToDocument(rtf::ReadRtf(bytes), doc); }

std::string SaveRtf(const QTextDocument& doc) { return rtf::WriteRtf(DocumentToRichText(doc)); }

// Blocks are joined by CR LF with none after the last. Line separators become U+000B and objects
// are dropped. For example, blocks "a" and "b<U+2028>c" give "a\r\nb\vc".
std::u16string PlainTextOf(const QTextDocument& doc) {
  std::u16string s;
  for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
    if (b != doc.begin()) s += u"\r\n";
    for (QChar c : b.text()) {
      if (c == QChar::LineSeparator) s += u'\v';
      else if (c != QChar::ObjectReplacementCharacter) s += static_cast<char16_t>(c.unicode());
    }
  }
  return s;
}

// Works on a clone so the added dots never reach the caller's document. The width is the ideal
// width without a text width. The height is taken after applying layoutWidth when it is positive.
// Subtracting 1e-6 before ceil stops float noise from adding a pixel: 37.0000000004 stays 37.
QSize MeasureRichText(const QTextDocument& doc, int layoutWidth) {
  std::unique_ptr<QTextDocument> c(doc.clone());
  PrepareLayout(*c);
  for (QTextBlock b = c->begin(); b.isValid(); b = b.next()) {
    QTextCursor cursor(b);
    cursor.movePosition(QTextCursor::EndOfBlock);
    cursor.insertText(QStringLiteral("."));
  }
  c->setTextWidth(-1);
  const double w = c->idealWidth();
  if (layoutWidth > 0) c->setTextWidth(layoutWidth);
  const double h = c->size().height();
  return QSize(static_cast<int>(std::ceil(w - 1e-6)), static_cast<int>(std::ceil(h - 1e-6)));
}

void TRichTextPicture::Draw(QPainter& painter, const QPointF& topLeft) const {
  // An empty size records nothing worth playing, so drawing is skipped.
  if (Size.isEmpty()) return;
  painter.drawPicture(topLeft, Picture);
}

// Negative sizes are clamped to 0, and a width of 0 lays the text out at its natural width. No
// background is painted, so the picture stays transparent outside the text. The inner scope ends
// the painter, finishing the recording, before the bounding rect is set. The rect is set to the
// full size so the picture reports that size even where nothing was drawn.
std::unique_ptr<TRichTextPicture> RenderRichText(const QTextDocument& doc, QSize size) {
  auto result = std::make_unique<TRichTextPicture>();
  result->Size = QSize(std::max(size.width(), 0), std::max(size.height(), 0));
  std::unique_ptr<QTextDocument> c(doc.clone());
  PrepareLayout(*c);
  c->setTextWidth(result->Size.width() > 0 ? result->Size.width() : -1);
  {
    QPainter painter(&result->Picture);
    QAbstractTextDocumentLayout::PaintContext context;
    // The automatic colour is the window text colour of the system, black.
    context.palette.setColor(QPalette::Text, Qt::black);
    context.clip = QRectF(QPointF(0, 0), QSizeF(result->Size));
    painter.setClipRect(context.clip);
    c->documentLayout()->draw(&painter, context);
  }
  result->Picture.setBoundingRect(QRect(QPoint(0, 0), result->Size));
  return result;
}

}  // namespace zt
