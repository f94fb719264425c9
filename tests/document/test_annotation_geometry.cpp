// Geometry of marks, spectrum marks and pictures: the even height, the extents that tell the
// layout how far marks reach, positions as fractions of a column, connection points, and
// spectrum marks that stay over their energy and follow the mouse on a wave-length axis.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>

#include "core/energy.h"
#include "doc_test_util.h"
#include "present/documentoptions.h"

using namespace zt;
using namespace zt::doctest;

TEST(AnnotationGeometry, HeightIsMadeEven) {
  TFixedAxes axes;
  TDocument doc(&axes);
  auto m = NewMark(doc, 40, 51, 400, -10);
  EXPECT_EQ(m->Height(), 52);
  EXPECT_EQ(m->ScreenMiddleY() - m->ScreenTop(), 26);
  EXPECT_EQ(m->ScreenRect().Bottom - m->ScreenMiddleY(), 26);
  // Placing by the top-left corner.
  m->SetScreenPos(100, 200);
  EXPECT_EQ(m->ScreenLeft(), 100);
  EXPECT_EQ(m->ScreenTop(), 200);
}

TEST(AnnotationGeometry, HorizontalExtents) {
  TFixedAxes axes;
  TDocument doc(&axes);
  EXPECT_DOUBLE_EQ(doc.MoMarks->GetMinVisibleLeft(), 1e7);
  EXPECT_DOUBLE_EQ(doc.MoMarks->GetMaxVisibleRight(), -1e11);
  EXPECT_DOUBLE_EQ(doc.MoMarks->GetMaxVisibleTop(), -1e11);
  EXPECT_DOUBLE_EQ(doc.MoMarks->GetMinVisibleBottom(), 1e11);
  auto m = NewMark(doc, 40, 20, 400, -10);
  auto wide = NewMark(doc, 1000, 20, -500, -10);  // 2000 units on an axis of 1000
  EXPECT_DOUBLE_EQ(wide->Right() - wide->Left(), 2000);
  EXPECT_DOUBLE_EQ(doc.MoMarks->GetMinVisibleLeft(), 400);
  EXPECT_DOUBLE_EQ(doc.MoMarks->GetMaxVisibleRight(), 420);  // Left + ten pixels, not Right
  auto hidden = NewMark(doc, 40, 20, 50, -10);
  hidden->SetVisible(false);
  EXPECT_DOUBLE_EQ(doc.MoMarks->GetMinVisibleLeft(), 400);
  EXPECT_FALSE(doc.MoMarks->IsHaveRatatedMarks());
  hidden->RotationAngle = 0.1;
  EXPECT_TRUE(doc.MoMarks->IsHaveRatatedMarks());  // hidden counts, deleted does not
  hidden->SetDeleted(true);
  EXPECT_FALSE(doc.MoMarks->IsHaveRatatedMarks());
}

TEST(AnnotationGeometry, VerticalExtentsFollowTheScreenImage) {
  TFixedAxes axes;
  TDocument doc(&axes);
  auto m = NewMark(doc, 40, 20, 400, -10);
  // Unturned: from -10.5 to -9.5 eV (20 pixels at 20 pixels per eV).
  EXPECT_DOUBLE_EQ(doc.MoMarks->GetMaxVisibleTop(), -10.5);
  EXPECT_DOUBLE_EQ(doc.MoMarks->GetMinVisibleBottom(), -9.5);
  // A quarter turn hangs the mark down from its pivot on the screen (box y 350..390, that is
  // -12 .. -10 eV); the extents say the same.
  m->RotationAngle = std::numbers::pi / 2;
  doc.AllGraphicTools->SelectedToolComponents.Add(m.get());
  const TRect r = doc.AllGraphicTools->SelectedToolComponents.GetMoMarksRect();
  EXPECT_EQ(r.Top, 350);
  EXPECT_EQ(r.Bottom, 390);
  EXPECT_NEAR(doc.MoMarks->GetMaxVisibleTop(), axes.YPixelToValue(390), 0.6);
  EXPECT_NEAR(doc.MoMarks->GetMinVisibleBottom(), axes.YPixelToValue(350), 0.6);
  // A mark taller than the energy axis takes no part.
  auto tall = NewMark(doc, 40, 500, 400, -10);
  EXPECT_NEAR(doc.MoMarks->GetMaxVisibleTop(), axes.YPixelToValue(390), 0.6);
}

TEST(AnnotationGeometry, MovingAndColumnFractions) {
  TFixedAxes axes;
  TDocument doc(&axes);
  auto m = NewMark(doc, 40, 20, 400, -10);
  m->MoveByScreenX(30);
  EXPECT_DOUBLE_EQ(m->FLeft, 460);
  m->MoveByX(-60);
  EXPECT_DOUBLE_EQ(m->FLeft, 400);
  m->SavePercentOfMoUnitParentWidth(TRealRect{300, 0, 500, 0});
  EXPECT_DOUBLE_EQ(m->PercentOfMoUnitParentWidth, 0.5);
  m->LoadPositionFromPercentOfMoUnitParentWidth(TRealRect{300, 0, 800, 0});
  EXPECT_DOUBLE_EQ(m->FLeft, 550);
  m->LoadPositionFromPercentOfMoUnitParentWidth(TRealRect{600, 0, 1100, 0});  // the column moved by 300
  EXPECT_DOUBLE_EQ(m->FLeft, 850);
  m->SavePercentOfMoUnitParentWidth(TRealRect{300, 0, 300, 0});  // a column without width
  EXPECT_TRUE(std::isfinite(m->PercentOfMoUnitParentWidth));
}

TEST(AnnotationGeometry, ConnectionPoints) {
  TFixedAxes axes;
  TDocument doc(&axes);
  auto m = NewMark(doc, 40, 20, 400, -10);
  TListOfTGraphMoCompPoints* pts = m->GetListOfPoints();
  ASSERT_EQ(pts->Count(), 8);
  const double expected[8][2] = {{260, 350}, {280, 360}, {300, 350}, {280, 340},
                                 {260, 340}, {300, 340}, {300, 360}, {260, 360}};
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(axes.XValueToPixel(pts->Get(i)->X), expected[i][0]) << i;
    EXPECT_EQ(axes.YValueToPixel(pts->Get(i)->Y), expected[i][1]) << i;
  }
  m->RotationAngle = std::numbers::pi / 2;
  pts = m->GetListOfPoints();
  EXPECT_EQ(axes.XValueToPixel(pts->Get(2)->X), 260);  // the right middle hangs below the pivot
  EXPECT_EQ(axes.YValueToPixel(pts->Get(2)->Y), 390);

  // Pictures: eight points in axis units, the first two pixels left of Left.
  auto p = NewImage(doc, 20, 20, 180, -12);
  EXPECT_DOUBLE_EQ(p->Top(), -11.5);  // above the centre
  EXPECT_DOUBLE_EQ(p->Bottom(), -12.5);
  EXPECT_DOUBLE_EQ(p->Right(), 220);
  pts = p->GetListOfPoints();
  ASSERT_EQ(pts->Count(), 8);
  EXPECT_DOUBLE_EQ(pts->Get(0)->X, 176);
  EXPECT_DOUBLE_EQ(pts->Get(0)->Y, -12);
  EXPECT_DOUBLE_EQ(pts->Get(6)->X, 220);
  EXPECT_DOUBLE_EQ(pts->Get(6)->Y, -12.5);
  p->RotationAngle = std::numbers::pi / 2;
  pts = p->GetListOfPoints();
  // The right middle of a quarter-turned picture hangs below its pivot on the screen as well.
  EXPECT_EQ(axes.XValueToPixel(pts->Get(2)->X), 150);
  EXPECT_EQ(axes.YValueToPixel(pts->Get(2)->Y), 410);
  EXPECT_NEAR(p->MiddleX(), 180, 1e-9);
}

namespace {

// A spectrum chart over 200..800 nm across 600 pixels, the document showing nm.
struct TNmScene {
  TLinearChartAxes mo;
  TLinearChartAxes spectr;
  std::unique_ptr<TDocumentOptions> options = NewObj<TDocumentOptions>();
  TDocument doc{&mo, &spectr};
  TNmScene() {
    spectr.XMin = 200;
    spectr.XMax = 800;
    spectr.PixelLeft = 100;
    spectr.PixelRight = 700;
    spectr.YMin = 0;
    spectr.YMax = 1;
    spectr.PixelBottom = 500;
    spectr.PixelTop = 100;
    doc.WorkMo->SetParentDocOption(options.get());
  }
  std::shared_ptr<TSpectrMark> Mark(double ev) {
    auto m = TSpectrMark::CreateForLoad(doc.WorkMo.get(), doc.AllSpectrGraphicTools.get(), &spectr);
    m->SetMetaFile(std::make_unique<TStoredChartPicture>(40, 20));
    m->FMiddleX = ev;
    m->FCenterY = 0.5;
    doc.SpectrMarks->Add(m);
    return m;
  }
};

}  // namespace

TEST(AnnotationGeometry, SpectrumMarkStaysOverItsEnergy) {
  TNmScene s;
  auto m = s.Mark(3.0);
  s.options->SpectrumDiagramOption->SpectrEnergyUnit = euNm;  // the chart switches to nm
  const double nm = kNmTimesEV / 3.0;
  EXPECT_NEAR(nm, 413.2829, 1e-4);
  EXPECT_NEAR(m->ScreenMiddleX(), s.spectr.XValueToPixel(nm), 1);
  EXPECT_DOUBLE_EQ(m->MiddleX(), 3.0);
  // The left end is 20 pixels (here 20 nm) left of the middle's pixel.
  EXPECT_DOUBLE_EQ(m->Left(), ConvertEnergy(euNm, euEV, s.spectr.XPixelToValue(s.spectr.XValueToPixel(nm) - 20)));
  // Hit at its screen box.
  const TRect r = m->ScreenRect();
  EXPECT_EQ(s.doc.AllSpectrGraphicTools->GetMoComponentUnderMouse((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2),
            m.get());
  // Spectrum marks are never attached; their payload has no calculation index.
  EXPECT_EQ(Blob(*m).size(), 16u + 8 + 8 + 1 + 1 + 8 + 8 + 8);
}

TEST(AnnotationGeometry, SpectrumMarkFollowsTheMouseOnAWaveLengthAxis) {
  TNmScene s;
  s.options->SpectrumDiagramOption->SpectrEnergyUnit = euNm;
  auto m = s.Mark(3.0);
  const int before = s.spectr.XValueToPixel(ConvertEnergy(euEV, euNm, m->FMiddleX));
  m->MoveByScreenX(50);
  const int after = s.spectr.XValueToPixel(ConvertEnergy(euEV, euNm, m->FMiddleX));
  EXPECT_NEAR(after - before, 50, 1);
  // The literal difference X(1000) - X(950), taken far to the right of the axis, moves it only
  // a few pixels.
  const double literal = m->XScreenToValue(1000) - m->XScreenToValue(950);
  const int literalPixels = s.spectr.XValueToPixel(ConvertEnergy(euEV, euNm, 3.0 + literal)) - before;
  EXPECT_LT(std::abs(literalPixels), 15);

  // MoveByX in the chart's unit: 30 nm to the right.
  auto m2 = s.Mark(3.0);
  m2->MoveByX(30);
  EXPECT_NEAR(ConvertEnergy(euEV, euNm, m2->FMiddleX), kNmTimesEV / 3.0 + 30, 1e-9);

  // On an eV axis the middle moves by the pixel length in eV.
  s.options->SpectrumDiagramOption->SpectrEnergyUnit = euEV;
  s.spectr.XMin = 1;
  s.spectr.XMax = 7;  // 100 pixels per eV
  auto m3 = s.Mark(3.0);
  m3->MoveByScreenX(50);
  EXPECT_NEAR(m3->FMiddleX, 3.5, 1e-12);
  m3->SetScreenPos(200, 300);
  EXPECT_EQ(m3->ScreenLeft(), 200);
}
