/*
 * Tests the mapping from the program's own colour, font, pen and arrow values to Qt objects and
 * back, plus drawing a line with an arrow head into an image. Colours are packed with red in the
 * low byte, so each channel swaps position against Qt's RGB order.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "app/bridge/qtmap.h"
#include "present/colors.h"

using namespace zt;

TEST(QtMap, Colours) {
  EXPECT_EQ(ToQColor(0x000000FF), QColor(255, 0, 0));
  EXPECT_EQ(ToQColor(0x00123456), QColor(0x56, 0x34, 0x12));
  EXPECT_EQ(ToQColor(clBtnFace), QColor(240, 240, 240));
  EXPECT_EQ(ToQColor(clNone).alpha(), 0);
  EXPECT_EQ(FromQColor(QColor(0x56, 0x34, 0x12)), 0x00123456);
  // Alpha is dropped on the way back: 10, 20, 30 packs to 0x1E140A whatever the alpha.
  EXPECT_EQ(FromQColor(QColor(10, 20, 30, 40)), 0x001E140A);
}

TEST(QtMap, Fonts) {
  TFont f;
  f.Name = "Times New Roman";
  f.SetSize(13);
  f.Style = fsBold | fsUnderline;
  f.Pitch = fpFixed;
  const QFont q = ToQFont(f);
  EXPECT_EQ(q.family(), "Times New Roman");
  EXPECT_EQ(q.pointSize(), 13);
  EXPECT_TRUE(q.bold());
  EXPECT_FALSE(q.italic());
  EXPECT_TRUE(q.underline());
  EXPECT_FALSE(q.strikeOut());
  EXPECT_TRUE(q.fixedPitch());

  const TFont back = FromQFont(q);
  EXPECT_EQ(back.Name, "Times New Roman");
  EXPECT_EQ(back.Size(), 13);
  // The point size is turned into a negative pixel height at 96 dpi: 13 * 96 / 72 = 17.33,
  // truncated to 17.
  EXPECT_EQ(back.Height, -17);  // -MulDiv(13, 96, 72)
  EXPECT_EQ(back.Style, fsBold | fsUnderline);
  EXPECT_EQ(back.Pitch, fpFixed);
  EXPECT_EQ(back.Charset, 1);

  QFont italic("DejaVu Sans");
  italic.setPointSize(9);
  italic.setItalic(true);
  italic.setStrikeOut(true);
  const TFont t = FromQFont(italic);
  // 9 * 96 / 72 = 12 exactly; 9 is also the point size of a default TFont, checked below.
  EXPECT_EQ(t.Height, -12);
  EXPECT_EQ(t.Style, fsItalic | fsStrikeOut);
  EXPECT_EQ(t.Pitch, fpDefault);
  EXPECT_EQ(ToQFont(TFont()).pointSize(), 9);
}

TEST(QtMap, PensAndDashes) {
  const QPen solid = MakePen(0x000000FF, 2, 0);
  EXPECT_EQ(solid.style(), Qt::SolidLine);
  EXPECT_EQ(solid.widthF(), 2);
  EXPECT_EQ(solid.color(), QColor(255, 0, 0));
  // Style 0 and unknown styles give a solid pen; styles 1 to 3 give custom dash patterns in
  // pen-width units.
  EXPECT_EQ(MakePen(0, 1, 9).style(), Qt::SolidLine);  // unknown style: one entry, solid

  const QPen dashDot = MakePen(0, 1.5, 3);
  EXPECT_EQ(dashDot.style(), Qt::CustomDashLine);
  EXPECT_EQ(dashDot.dashPattern(), (QVector<qreal>{5, 4, 1, 4}));
  EXPECT_EQ(MakePen(0, 1, 1).dashPattern(), (QVector<qreal>{5, 5}));
  EXPECT_EQ(MakePen(0, 1, 2).dashPattern(), (QVector<qreal>{1, 4}));

  TLineTyp line;
  line.PenColor = 0x0000FF00;
  line.Width = 3;
  line.LineStyle = 1;
  const QPen p = ToQPen(line);
  EXPECT_EQ(p.color(), QColor(0, 255, 0));
  EXPECT_EQ(p.widthF(), 3);
  EXPECT_EQ(p.style(), Qt::CustomDashLine);
}

TEST(QtMap, ArrowHeads) {
  // No head is drawn for arrow style 0 or for a line of zero length, as it would have no
  // direction.
  EXPECT_TRUE(ArrowHeadPath(TArrow::GetArrow(0), {10, 0}, {0, 0}, 1).isEmpty());
  EXPECT_TRUE(ArrowHeadPath(TArrow::GetArrow(1), {0, 0}, {0, 0}, 1).isEmpty());

  // Style 3: height 7, width 6, filled; pen width 2 on a line along +x ending at (100, 50).
  const QPainterPath filled = ArrowHeadPath(TArrow::GetArrow(3), {100, 50}, {0, 50}, 2);
  const QRectF r = filled.boundingRect();
  // Head sizes scale with the pen width: height 7 * 2 = 14 back from the tip gives 86, half-width
  // 6 on each side of y = 50 gives 44 to 56.
  EXPECT_DOUBLE_EQ(r.left(), 86);
  EXPECT_DOUBLE_EQ(r.right(), 100);
  EXPECT_DOUBLE_EQ(r.top(), 44);
  EXPECT_DOUBLE_EQ(r.bottom(), 56);
  EXPECT_TRUE(filled.contains(QPointF(95, 50)));

  // Style 8 (10 x 10, open) on a vertical line pointing up: two sides, no base.
  const QPainterPath open = ArrowHeadPath(TArrow::GetArrow(8), {0, 0}, {0, 100}, 1);
  // An open head is a polyline of one move and two lines.
  EXPECT_EQ(open.elementCount(), 3);
  EXPECT_DOUBLE_EQ(open.boundingRect().height(), 10);
  EXPECT_DOUBLE_EQ(open.boundingRect().width(), 10);
}

TEST(QtMap, DrawsALineWithAFilledHead) {
  QImage img(120, 40, QImage::Format_ARGB32);
  img.fill(Qt::white);
  TLineTyp line;
  line.PenColor = 0;
  line.Width = 2;
  line.ArrowEnd = 2;  // 5 x 5, filled
  {
    QPainter painter(&img);
    DrawLine(painter, line, {10, 20}, {110, 20});
  }
  // With pen width 2 the 5 x 5 head reaches 10 back from x = 110 and 5 either side of y = 20, so
  // (102, 22) is inside and (102, 26) is outside.
  EXPECT_EQ(img.pixelColor(50, 20), QColor(Qt::black));   // the line
  EXPECT_EQ(img.pixelColor(104, 20), QColor(Qt::black));  // inside the head
  EXPECT_EQ(img.pixelColor(102, 22), QColor(Qt::black));  // beside the line, inside the head
  EXPECT_EQ(img.pixelColor(102, 26), QColor(Qt::white));  // beside the head
  EXPECT_EQ(img.pixelColor(50, 25), QColor(Qt::white));
}
