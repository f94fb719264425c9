// Annotations drawn through the chart canvas (offscreen): a mark's ink agrees with its hit test
// in every turn, a whole diagram of marks, pictures, connectors and electrons (written as PNG into
// the build tree), mark pictures kept in undo mementos as QPicture data, marks rendered by the
// rich-text mark editor, and pictures turned into bitmaps.
#include <gtest/gtest.h>

#include <QPainter>
#include <QPicture>
#include <QTextDocument>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "app/chart/painthelpers.h"
#include "app/annotationpaint/annotationpaint.h"
#include "app/richtext/richdocument.h"
#include "app/richtext/richeditors.h"
#include "chart_test_util.h"
#include "doc_test_util.h"
#include "present/colors.h"
#include "present/options.h"

using namespace zt;
using namespace zt::doctest;
using zt_test::DrawOnCanvas;
using zt_test::OutputDir;

namespace {

// A picture that fills w x h with black.
std::unique_ptr<TRichTextPicture> FilledPicture(int w, int h) {
  auto p = std::make_unique<TRichTextPicture>();
  {
    QPainter painter(&p->Picture);
    painter.fillRect(QRect(0, 0, w, h), Qt::black);
  }
  p->Picture.setBoundingRect(QRect(0, 0, w, h));
  p->Size = QSize(w, h);
  return p;
}

// A mark rendered from RTF text.
std::unique_ptr<TRichTextPicture> TextPicture(const std::string& rtf) {
  QTextDocument doc;
  LoadRtf(doc, rtf);
  const QSize size = MeasureRichText(doc);
  return RenderRichText(doc, size);
}

bool Ink(const QImage& img, int x, int y) {
  if (x < 0 || y < 0 || x >= img.width() || y >= img.height()) return false;
  return qGray(img.pixel(x, y)) < 128;
}

// Ink within Chebyshev distance r of the pixel: all of it (all = true) or any of it.
bool InkAround(const QImage& img, int x, int y, int r, bool all) {
  for (int dy = -r; dy <= r; ++dy)
    for (int dx = -r; dx <= r; ++dx)
      if (Ink(img, x + dx, y + dy) != all) return !all;
  return all;
}

}  // namespace

TEST(Annotations, MarkInkAgreesWithItsHitTestInEveryTurn) {
  TFixedAxes axes;
  TDocument doc(&axes);
  auto m = NewMark(doc, 40, 20, 400, -10);
  m->SetMetaFile(FilledPicture(40, 20));
  for (double angle : {0.0, std::numbers::pi / 2, 0.7, std::numbers::pi, -2.2}) {
    m->RotationAngle = angle;
    const QImage img = DrawOnCanvas(600, 600, [&](TChartCanvas& canvas) { DrawMoMark(canvas, *m); });
    if (angle == std::numbers::pi / 2) {
      img.save(OutputDir() + "/annotation_mark_quarter_turn.png");
      // translate(260, 350) rotate(90): the ink spans 250..269 across and 350..389 down.
      EXPECT_TRUE(Ink(img, 250, 350));
      EXPECT_TRUE(Ink(img, 269, 389));
      EXPECT_FALSE(Ink(img, 271, 350));
      EXPECT_FALSE(Ink(img, 280, 345));
    }
    int inside = 0, outside = 0;
    for (int y = 280; y < 420; ++y)
      for (int x = 190; x < 340; ++x) {
        if (InkAround(img, x, y, 1, true)) {
          ++inside;
          EXPECT_TRUE(m->IsMouseOn(x, y)) << angle << " at " << x << "," << y;
        } else if (!InkAround(img, x, y, 2, false)) {
          ++outside;
          EXPECT_FALSE(m->IsMouseOn(x, y)) << angle << " at " << x << "," << y;
        }
      }
    EXPECT_GT(inside, 500) << angle;
    EXPECT_GT(outside, 10000) << angle;
  }
}

TEST(Annotations, WholeDiagram) {
  InstallMarkPictureCodec();
  TFixedAxes axes;
  TDocument doc(&axes);
  TMoUnit* unit = AddUnit(doc, 6, -16, 100, 300);  // bars at -16 .. -11 eV, x 110..210
  TMoSerieses& bars = *unit->ListOfMoSeries();

  auto homo = NewMark(doc, 1, 1, 640, bars.Get(3)->LastPoint().Y);
  homo->SetMetaFile(TextPicture("{\\rtf1\\ansi{\\fonttbl{\\f0\\fswiss DejaVu Sans;}}\\f0\\fs24 HOMO \\b 1b\\b0\\sub 1\\nosupersub\\par}"));
  auto turned = NewMark(doc, 1, 1, 800, -6);
  turned->SetMetaFile(TextPicture("{\\rtf1\\ansi{\\fonttbl{\\f0\\fswiss DejaVu Sans;}}\\f0\\fs20\\cf0 turned note\\par}"));
  turned->RotationAngle = std::numbers::pi / 6;

  auto c = TMoConnector::Create(bars.Get(3), homo.get(), &axes, doc.WorkMo.get(), doc.AllGraphicTools.get());
  c->Color = RGBToColor(200, 0, 0);
  c->PenSize = 2;
  c->LineStyle = 1;
  c->ArrowEndStyle = 1;
  doc.MoConnectors->Add(c);

  auto up = TMoElectr::Create(&axes, bars.Get(0), doc.WorkMo.get(), doc.AllGraphicTools.get());
  auto down = TMoElectr::Create(&axes, bars.Get(1), doc.WorkMo.get(), doc.AllGraphicTools.get());
  down->ElectronType = 1;
  auto pair = TMoElectr::Create(&axes, bars.Get(2), doc.WorkMo.get(), doc.AllGraphicTools.get());
  pair->ElectronType = 2;
  for (auto& e : {up, down, pair}) doc.MoElectrs->Add(e);

  auto pic = TMoImage::CreateForLoad(doc.WorkMo.get(), doc.AllGraphicTools.get(), &axes);
  pic->SetPictureBytes(ReadFile(DataPath("tga/type10_rgb24_120x80.tga")));
  pic->FLeft = 40;
  pic->FCenterY = -5;
  doc.MoImages->Add(pic);

  TElectronOptions options;
  options.Style = 0;
  options.UpColor = RGBToColor(0, 0, 255);
  options.DownColor = RGBToColor(0, 160, 0);
  TPictureBitmapCache cache;
  const QImage img = DrawOnCanvas(600, 600, [&](TChartCanvas& canvas) {
    canvas.SetPen(clBlack, 2);
    for (int i = 0; i < bars.Count(); ++i) {
      const TPoint a = bars.Get(i)->GetFirstScreenPoint(), b = bars.Get(i)->GetLastScreenPoint();
      canvas.Line(a.X, a.Y, b.X + 1, b.Y);
    }
    DrawMoAnnotations(canvas, doc, options, cache);
    DrawMoMarkSelection(canvas, *turned, RGBToColor(0, 0, 255));
    DrawConnectorSelection(c->FirstScreenPoint().X, c->FirstScreenPoint().Y, c->SecondScreenPoint().X,
                           c->SecondScreenPoint().Y, canvas, RGBToColor(0, 0, 255));
  });
  ASSERT_TRUE(img.save(OutputDir() + "/annotation_diagram.png"));

  // The up arrow stands above the middle of the lowest bar in the up colour.
  const TPoint m0 = bars.Get(0)->GetMiddleScreenPoint();
  const QColor upPixel = img.pixelColor(m0.X, m0.Y - 5);
  EXPECT_GT(upPixel.blue(), 150);
  EXPECT_LT(upPixel.red(), 100);
  // The pair: the left arrow in the up colour, the right one in the down colour.
  const TPoint m2 = bars.Get(2)->GetMiddleScreenPoint();
  EXPECT_GT(img.pixelColor(m2.X - 3, m2.Y + 5).blue(), 150);
  EXPECT_GT(img.pixelColor(m2.X + 3, m2.Y - 5).green(), 100);
  // The picture is drawn at its own size with its own pixels.
  EXPECT_EQ(cache.Count(), 1);
  const QImage& bmp = cache.Get(*pic);
  EXPECT_EQ(bmp.size(), QSize(120, 80));
  const TRect pr = pic->ScreenRect();
  // (drawn turned by 0.1 degree, so a pixel may come from its neighbours, or a blend of them)
  auto fromBitmap = [&](const QImage& shown, int x, int y) {
    const QRgb s = shown.pixel(pr.Left + x, pr.Top + y);
    for (int shift : {16, 8, 0}) {
      auto channel = [shift](QRgb c) { return int((c >> shift) & 0xFF); };
      int lo = 255, hi = 0;
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
          lo = std::min(lo, channel(bmp.pixel(x + dx, y + dy)));
          hi = std::max(hi, channel(bmp.pixel(x + dx, y + dy)));
        }
      if (channel(s) < lo - 2 || channel(s) > hi + 2) return false;
    }
    return true;
  };
  for (int y = 10; y < 80; y += 17)
    for (int x = 5; x < 120; x += 23) EXPECT_TRUE(fromBitmap(img, x, y)) << x << "," << y;
  // The connector leaves the bar's right end, red.
  doc.MoConnectors->UpdateMoConnectors();
  EXPECT_EQ(c->FirstScreenPoint().X, 210);
  const int midX = (c->FirstScreenPoint().X + c->SecondScreenPoint().X) / 2;
  bool red = false;
  for (int dy = -3; dy <= 3; ++dy) {
    const QColor q = img.pixelColor(midX - 2, c->FirstScreenPoint().Y + dy);
    const QColor r = img.pixelColor(midX + 2, c->FirstScreenPoint().Y + dy);
    red = red || (q.red() > 150 && q.green() < 100) || (r.red() > 150 && r.green() < 100);
  }
  EXPECT_TRUE(red);
  // The mark's text is black (not the connector's red drawn just before), has ink inside its box
  // and none right of it.
  const TRect hr = homo->ScreenRect();
  int ink = 0;
  for (int y = hr.Top; y < hr.Bottom; ++y)
    for (int x = hr.Left; x < hr.Right; ++x) ink += qGray(img.pixel(x, y)) < 128;
  EXPECT_GT(ink, 20);
  int redText = 0;
  for (int y = hr.Top; y < hr.Bottom; ++y)
    for (int x = hr.Left + 10; x < hr.Right; ++x) {
      const QColor q = img.pixelColor(x, y);
      redText += q.red() > 150 && q.green() < 80;
    }
  EXPECT_EQ(redText, 0);
  for (int y = hr.Top; y < hr.Bottom; ++y) EXPECT_EQ(img.pixel(hr.Right + 3, y), qRgb(255, 255, 255));

  // Dots instead of arrows.
  options.Style = 1;
  const QImage dots = DrawOnCanvas(600, 600, [&](TChartCanvas& canvas) { DrawMoAnnotations(canvas, doc, options, cache); });
  dots.save(OutputDir() + "/annotation_diagram_dots.png");
  EXPECT_GT(dots.pixelColor(m0.X, m0.Y).blue(), 150);
  EXPECT_GT(dots.pixelColor(m2.X - 6, m2.Y).blue(), 150);
  EXPECT_GT(dots.pixelColor(m2.X + 6, m2.Y).green(), 100);

  // A hidden calculation takes its electrons and connector along; the free picture stays.
  unit->SetVisible(false);
  const QImage hidden = DrawOnCanvas(600, 600, [&](TChartCanvas& canvas) { DrawMoAnnotations(canvas, doc, options, cache); });
  EXPECT_EQ(hidden.pixel(m0.X, m0.Y), qRgb(255, 255, 255));
  EXPECT_TRUE(fromBitmap(hidden, 5, 40));
}

TEST(Annotations, MarkMementoKeepsItsPicture) {
  InstallMarkPictureCodec();
  TFixedAxes axes;
  TDocument doc(&axes);
  auto m = NewMark(doc, 1, 1, 400, -10);
  m->SetMetaFile(TextPicture("{\\rtf1\\ansi{\\fonttbl{\\f0\\fswiss DejaVu Sans;}}\\f0\\fs24 before\\par}"));
  const int w0 = m->Width(), h0 = m->Height();
  auto paint = [&](const TMoMark& mark) {
    return DrawOnCanvas(200, 100, [&](TChartCanvas& canvas) {
      auto* p = dynamic_cast<const TRichTextPicture*>(mark.MetaFile.get());
      if (p) canvas.DrawPicture(p->Picture, QPointF(10, 10));
    });
  };
  const QImage before = paint(*m);

  auto action = TURAModifyObj::BeginModify(m);
  m->SetMetaFile(TextPicture("{\\rtf1\\ansi{\\fonttbl{\\f0\\fswiss DejaVu Sans;}}\\f0\\fs36\\b a much longer text\\par}"));
  action->EndModify();
  EXPECT_FALSE(action->ChangesNothing());
  doc.AddUndoRedoAction(std::move(action));
  EXPECT_NE(m->Width(), w0);
  doc.Undo();
  auto* restored = dynamic_cast<const TRichTextPicture*>(m->MetaFile.get());
  ASSERT_NE(restored, nullptr);
  EXPECT_EQ(m->Width(), w0);
  EXPECT_EQ(m->Height(), h0);
  EXPECT_EQ(paint(*m), before);
  SetMarkPictureCodec(nullptr);
}

TEST(Annotations, MarkEditorRendersAMark) {
  TFixedAxes axes;
  TDocument doc(&axes);
  auto m = NewMark(doc, 10, 10, 400, -10);
  QWidget chart;
  chart.resize(600, 600);
  TMoMarkEditControl editor(&chart, nullptr);
  TMoMarkTarget target(m.get());
  TFont font;
  font.SetSize(14);
  editor.PrintRTFToMoMarkMetaFile(target, u"LUMO+1", font);
  EXPECT_GT(m->Width(), 30);
  EXPECT_GT(m->Height(), 10);
  EXPECT_EQ(m->Height() % 2, 0);
  const std::string rtf = RichTextBytes(m->TextData);
  EXPECT_NE(rtf.find("LUMO+1"), std::string::npos);
  // Re-rendered from the stored RTF, the bytes stay as they are.
  const int w = m->Width();
  editor.PrintRTFToMoMarkMetaFile(target);
  EXPECT_EQ(RichTextBytes(m->TextData), rtf);
  EXPECT_EQ(m->Width(), w);
  // The editor opens over the mark and moves it when placing.
  target.MoveTo(100, 120);
  EXPECT_EQ(m->ScreenLeft(), 100);
  EXPECT_EQ(m->ScreenTop(), 120);
}

TEST(Annotations, PictureBitmapsFollowTheirBytes) {
  TRgbaImage rgba;
  ASSERT_TRUE(TTgaCodec::Decode(ReadFile(DataPath("tga/type2_rgba32_topleft.tga")), rgba));
  const QImage img = ToQImage(rgba);
  ASSERT_EQ(img.size(), QSize(rgba.Width, rgba.Height));
  for (int y = 0; y < rgba.Height; y += 5)
    for (int x = 0; x < rgba.Width; x += 3) EXPECT_EQ(img.pixel(x, y), rgba.Pixel(x, y));
  EXPECT_TRUE(ToQImage(TRgbaImage{}).isNull());

  TFixedAxes axes;
  TDocument doc(&axes);
  auto pic = NewImage(doc, 20, 20, 180, -12);
  TPictureBitmapCache cache;
  EXPECT_EQ(cache.Get(*pic).size(), QSize(20, 20));
  pic->SetPictureBytes(SolidTga(30, 10));
  EXPECT_EQ(cache.Get(*pic).size(), QSize(30, 10));
  EXPECT_EQ(cache.Count(), 1);
  EXPECT_DOUBLE_EQ(MarkDrawAngle(0), 0);
  EXPECT_DOUBLE_EQ(MarkDrawAngle(2 * std::numbers::pi - 0.00005), 0);
  EXPECT_NEAR(MarkDrawAngle(std::numbers::pi), 180.05, 1e-9);
  EXPECT_NEAR(MarkDrawAngle(std::numbers::pi / 2), 90, 1e-9);
}
