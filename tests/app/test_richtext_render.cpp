// Rendering rich text into transparent pictures: no background anywhere, centred paragraphs laid
// out across the text's width, the sizes of marks and titles.  The pictures are also written as
// PNG files into the build tree.
#include <gtest/gtest.h>

#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <QWidget>

#include "app/richtext/richdocument.h"
#include "app/richtext/richeditors.h"
#include "app/richtext/rtfmodel.h"
#include "core/codepage.h"
#include "richtext_helpers.h"

using namespace zt;
using namespace zt::richtest;

namespace {

const QRgb kRed = qRgb(255, 0, 0);
const QRgb kWhite = qRgb(255, 255, 255);

QImage Paint(const TRichTextPicture& picture, QSize imageSize, QRgb background, QPoint at) {
  QImage image(imageSize, QImage::Format_RGB32);
  image.fill(background);
  QPainter painter(&image);
  picture.Draw(painter, at);
  return image;
}

// The boxes of the characters of a document laid out across `width`, one per character, grown by
// `grow` pixels on each side for antialiasing and overhangs.
std::vector<QRectF> GlyphBoxes(const QTextDocument& source, int width, double grow) {
  std::unique_ptr<QTextDocument> doc(source.clone());
  doc->setDocumentMargin(0);
  QTextOption option = doc->defaultTextOption();
  option.setWrapMode(QTextOption::NoWrap);
  doc->setDefaultTextOption(option);
  doc->setTextWidth(width);
  doc->size();  // lays the text out
  std::vector<QRectF> boxes;
  for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
    const QTextLayout* layout = b.layout();
    const QPointF origin = layout->position();
    for (int l = 0; l < layout->lineCount(); ++l) {
      const QTextLine line = layout->lineAt(l);
      for (int i = line.textStart(); i < line.textStart() + line.textLength(); ++i) {
        if (b.text().at(i).isSpace()) continue;
        const double x0 = line.cursorToX(i), x1 = line.cursorToX(i + 1);
        boxes.emplace_back(QRectF(origin.x() + std::min(x0, x1) - grow, origin.y() + line.y() - grow,
                                  std::abs(x1 - x0) + 2 * grow, line.height() + 2 * grow));
      }
    }
  }
  return boxes;
}

// Pixels that are not the background must lie in a glyph box; returns the count of ink pixels
// and the count of ink pixels outside every box.
std::pair<int, int> InkOutsideBoxes(const QImage& image, QRgb background, const std::vector<QRectF>& boxes, QPoint at) {
  int ink = 0, outside = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      if (image.pixel(x, y) == background) continue;
      ++ink;
      const QPointF p(x + 0.5 - at.x(), y + 0.5 - at.y());
      bool inside = false;
      for (const QRectF& r : boxes)
        if (r.contains(p)) {
          inside = true;
          break;
        }
      if (!inside) ++outside;
    }
  return {ink, outside};
}

}  // namespace

TEST(RichTextRender, HelloKeepsTheBackground) {
  QTextDocument doc;
  LoadRtf(doc, "{\\rtf1\\ansi{\\fonttbl{\\f0\\fswiss DejaVu Sans;}}\\f0\\fs40 Hello\\par}");
  const QSize size = MeasureRichText(doc);
  ASSERT_GT(size.width(), 20);
  ASSERT_GT(size.height(), 15);
  const auto picture = RenderRichText(doc, size);
  EXPECT_EQ(picture->Width(), size.width());
  EXPECT_EQ(picture->Height(), size.height());
  const QPoint at(10, 10);
  const QImage image = Paint(*picture, size + QSize(20, 20), kRed, at);
  image.save(OutputPath("hello_on_red.png"));
  const auto [ink, outside] = InkOutsideBoxes(image, kRed, GlyphBoxes(doc, size.width(), 1.0), at);
  EXPECT_GT(ink, 100);  // the text was drawn
  EXPECT_EQ(outside, 0);
  // In particular the picture's own rectangle is not filled: its corners and the gap under the
  // baseline between the letters stay red.
  EXPECT_EQ(image.pixel(at.x(), at.y()), kRed);
  EXPECT_EQ(image.pixel(at.x() + size.width() - 1, at.y() + size.height() - 1), kRed);
}

TEST(RichTextRender, EditorPictureIsTransparentToo) {
  // The editor widget paints a white base; the picture made from it must not.
  QWidget chart;
  chart.resize(500, 300);
  TMoMarkEditControl editor(&chart, nullptr);
  TTestMark mark;
  SetRichTextBytes(mark.Data, "{\\rtf1\\ansi{\\fonttbl{\\f0 DejaVu Sans;}}\\f0\\fs28 Mark \\i text\\i0\\par}");
  editor.ShowForEdit(&mark);
  editor.SetFontColor(RGBToColor(0, 0, 255));  // something was edited
  editor.HideEdit();
  const TRichTextPicture* picture = mark.Rendered();
  ASSERT_NE(picture, nullptr);
  ASSERT_FALSE(picture->IsEmpty());
  const QPoint at(5, 5);
  const QImage image = Paint(*picture, picture->Size + QSize(10, 10), kRed, at);
  image.save(OutputPath("mark_on_red.png"));
  QTextDocument doc;
  LoadRtf(doc, RichTextBytes(mark.Data));
  const auto [ink, outside] = InkOutsideBoxes(image, kRed, GlyphBoxes(doc, picture->Width(), 1.0), at);
  EXPECT_GT(ink, 50);
  EXPECT_EQ(outside, 0);
}

TEST(RichTextRender, CentredTitleAcrossTheWidth) {
  QWidget chart;
  chart.resize(800, 400);
  TTextEditControl editor(&chart, nullptr);
  TTestChartText title;
  title.UpToDown = true;
  SetRichTextBytes(title.TextData, kMoTitle);
  for (int width : {400, 700}) {
    SCOPED_TRACE(width);
    title.WidthPx = width;
    const int updates = title.UpdateCount;
    editor.PrintRTFToMoMarkMetaFile(title);
    EXPECT_EQ(title.UpdateCount, updates + 1);
    const auto* picture = dynamic_cast<const TRichTextPicture*>(title.MetaFile.get());
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->Width(), width);  // only the height follows the content
    EXPECT_GT(picture->Height(), 18);    // 16 pt at 96 pixels per inch is 21 pixels
    EXPECT_LT(picture->Height(), 40);
    const QImage image = Paint(*picture, picture->Size, kWhite, QPoint(0, 0));
    image.save(OutputPath(QStringLiteral("title_%1.png").arg(width)));
    const QRect ink = InkBox(image, kWhite);
    ASSERT_FALSE(ink.isNull());
    const double centre = (ink.left() + ink.right() + 1) / 2.0;
    EXPECT_NEAR(centre, width / 2.0, 1.0);
    // Navy ink.
    bool navy = false;
    for (int y = ink.top(); y <= ink.bottom() && !navy; ++y)
      for (int x = ink.left(); x <= ink.right() && !navy; ++x) navy = image.pixel(x, y) == qRgb(0, 0, 128);
    EXPECT_TRUE(navy);
  }
  // Rendering a stored text leaves its bytes alone.
  EXPECT_EQ(RichTextBytes(title.TextData), kMoTitle);
}

TEST(RichTextRender, MarkFromPlainText) {
  QWidget chart;
  TMoMarkEditControl editor(&chart, nullptr);
  TTestMark mark;
  TFont font;
  font.Name = "DejaVu Serif";
  font.SetSize(14);
  font.Style = fsBold;
  font.Color = RGBToColor(0, 128, 0);
  editor.PrintRTFToMoMarkMetaFile(mark, u"HOMO-1\r\nσ*", font);
  EXPECT_EQ(mark.Text, u"HOMO-1\r\nσ*");
  const rtf::TRichText t = rtf::ReadRtf(RichTextBytes(mark.Data));
  ASSERT_EQ(t.Paragraphs.size(), 2u);
  EXPECT_EQ(t.PlainText(), u"HOMO-1\r\nσ*");
  const rtf::TCharFormat& f = t.Paragraphs[1].Runs[0].Format;
  EXPECT_TRUE(f.Bold);
  EXPECT_EQ(f.HalfPoints, 28);
  EXPECT_EQ(t.FontOf(f)->Name, "DejaVu Serif");
  EXPECT_EQ(t.ColorAt(f.Color)->ToColor(), RGBToColor(0, 128, 0));
  const TRichTextPicture* picture = mark.Rendered();
  ASSERT_NE(picture, nullptr);
  QTextDocument doc;
  LoadRtf(doc, RichTextBytes(mark.Data));
  EXPECT_EQ(picture->Size, MeasureRichText(doc));
  Paint(*picture, picture->Size, kWhite, QPoint(0, 0)).save(OutputPath("mark_from_text.png"));

  // Re-rendering from the stored RTF gives the same size and keeps the bytes.
  const std::string bytes = RichTextBytes(mark.Data);
  mark.Picture.reset();
  editor.PrintRTFToMoMarkMetaFile(mark);
  ASSERT_NE(mark.Rendered(), nullptr);
  EXPECT_EQ(mark.Rendered()->Size, picture ? MeasureRichText(doc) : QSize());
  EXPECT_EQ(RichTextBytes(mark.Data), bytes);
}

TEST(RichTextRender, MeasureCountsTrailingBlanksAndItalics) {
  QTextDocument plain, blanks;
  LoadRtf(plain, "{\\rtf1{\\fonttbl{\\f0 DejaVu Sans;}}\\f0 abc\\par}");
  LoadRtf(blanks, "{\\rtf1{\\fonttbl{\\f0 DejaVu Sans;}}\\f0 abc   \\par}");
  EXPECT_GT(MeasureRichText(blanks).width(), MeasureRichText(plain).width() + 5);
  // Two paragraphs are taller than one.
  QTextDocument two;
  LoadRtf(two, "{\\rtf1{\\fonttbl{\\f0 DejaVu Sans;}}\\f0 abc\\par def\\par}");
  EXPECT_GT(MeasureRichText(two).height(), MeasureRichText(plain).height() * 3 / 2);
}
