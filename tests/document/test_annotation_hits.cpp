// Hit testing, rubber-band selection and the selection's mark box on a fixed chart:
// sx(v) = 60 + v/2, sy(E) = 550 - 20 (E + 20).  Mark M: a 40 x 20 picture, Left 400, CenterY -10
// (screen box 260,340 .. 300,360).  Bar B from 100 to 300 at -10 eV, bar B2 from 100 to 300 at
// -12 eV (middle 160,390).
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

#include "doc_test_util.h"

using namespace zt;
using namespace zt::doctest;

namespace {

// Shared chart for every test here: one calculation of four orbitals drawn as bars from 100 to
// 300, plus the 40 x 20 mark M. Everything is placed through the fixed axes, so screen positions
// can be checked as exact numbers.
struct THitScene {
  TFixedAxes axes;
  TDocument doc{&axes};
  TMoUnit* unit = nullptr;
  TMoSeries* b = nullptr;
  TMoSeries* b2 = nullptr;
  std::shared_ptr<TMoMark> m;

  THitScene() {
    // Orbitals at -13, -12, -11, -10 eV: B2 is bar 1, B is bar 3.
    unit = AddUnit(doc, 4, -13, 100, 300);
    // Bars 100..300 map to x 110..210. sy(-12) = 550 - 20 * 8 = 390 for B2, and sy(-10) = 350 for
    // B.
    b2 = unit->ListOfMoSeries()->Get(1);
    b = unit->ListOfMoSeries()->Get(3);
    // Left 400 gives sx = 60 + 200 = 260. CenterY -10 gives sy = 350, so the 20-pixel height spans
    // 340..360 and the 40-pixel width spans 260..300.
    m = NewMark(doc, 40, 20, 400, -10);
  }

  // Connectors are refreshed before each hit test, so their end points follow any mark move or bar
  // change made since the last call. The last test relies on this refresh also dropping connectors
  // whose ends have gone.
  TToolComponent* Under(int x, int y) {
    doc.MoConnectors->UpdateMoConnectors();
    return doc.AllGraphicTools->GetMoComponentUnderMouse(x, y);
  }
};

// Builds a rectangle from two corners exactly as given, without putting them in order; one case
// below passes them swapped.
TRect Band(int x1, int y1, int x2, int y2) { return TRect{x1, y1, x2, y2}; }

}  // namespace

TEST(AnnotationHits, GeometryOfTheFixedMark) {
  THitScene s;
  const TRect r = s.m->ScreenRect();
  EXPECT_EQ(r.Left, 260);
  EXPECT_EQ(r.Top, 340);
  EXPECT_EQ(r.Right, 300);
  EXPECT_EQ(r.Bottom, 360);
  // Right and MiddleX are in chart units, not pixels. One pixel is two units across, so the
  // 40-pixel width adds 80 to Left 400, and the middle lies at 440.
  EXPECT_DOUBLE_EQ(s.m->Right(), 480);
  EXPECT_DOUBLE_EQ(s.m->MinVisWidth(), 20);
  EXPECT_DOUBLE_EQ(s.m->MiddleX(), 440);
  // Turned a quarter turn about its left-middle point (260, 350), the mark's middle moves back
  // over that point, so MiddleX comes out equal to Left, 400.
  s.m->RotationAngle = std::numbers::pi / 2;
  EXPECT_NEAR(s.m->MiddleX(), 400, 1e-9);
  // Middle of B2: x = (110 + 210) / 2 = 160, y = sy(-12) = 390.
  const TPoint mid = s.b2->GetMiddleScreenPoint();
  EXPECT_EQ(mid.X, 160);
  EXPECT_EQ(mid.Y, 390);
}

TEST(AnnotationHits, UnrotatedAndQuarterTurnedMark) {
  THitScene s;
  // Each case is checked twice: through the document's hit test, which must return the mark, and
  // through the mark's own IsMouseOn.
  struct TCase {
    double angle;
    int x, y;
    bool hit;
  } cases[] = {
      {0, 280, 350, true},  {0, 300, 360, true},  {0, 301, 350, false}, {0, 260, 340, true},
      // A quarter turn: the box runs from 250..270 across and 350..390 down.
      {std::numbers::pi / 2, 260, 385, true},  {std::numbers::pi / 2, 250, 390, true},
      {std::numbers::pi / 2, 290, 350, false}, {std::numbers::pi / 2, 280, 345, false},
  };
  // Box edges count as inside: (300, 360) and (260, 340) hit, while x 301 misses. For the quarter
  // turn, (290, 350) and (280, 345) lie in the unturned box but outside the turned one.
  for (const auto& c : cases) {
    s.m->RotationAngle = c.angle;
    EXPECT_EQ(s.Under(c.x, c.y) == s.m.get(), c.hit) << c.angle << " at " << c.x << "," << c.y;
    EXPECT_EQ(s.m->IsMouseOn(c.x, c.y), c.hit);
  }
}

TEST(AnnotationHits, RubberBandSelectsByTheTurnedCentre) {
  THitScene s;
  s.m->RotationAngle = std::numbers::pi / 2;
  struct TCase {
    TRect rect;
    bool selected;
  } cases[] = {
      {Band(255, 365, 265, 375), true},   // the turned centre (260, 370)
      {Band(265, 375, 255, 365), true},   // corners in the other order
      {Band(245, 385, 252, 395), false},  // only a corner
      {Band(275, 345, 285, 355), false},  // the unturned centre (280, 350)
  };
  for (const auto& c : cases) {
    // Each call must replace the selection: the third case expects the mark unselected right after
    // the second case selected it.
    s.doc.AllGraphicTools->SelAllGraphicToolsInRect(c.rect, true);
    EXPECT_EQ(s.doc.AllGraphicTools->SelectedToolComponents.IndexOf(s.m.get()) >= 0, c.selected);
  }
}

TEST(AnnotationHits, ConnectorFromBarToMark) {
  THitScene s;
  // Ends: bar B first, mark M second.
  auto c = TMoConnector::Create(s.b, s.m.get(), &s.axes, s.doc.WorkMo.get(), s.doc.AllGraphicTools.get());
  s.doc.MoConnectors->Add(c);
  s.doc.MoConnectors->UpdateMoConnectors();
  // The first end is B's right end (210, 350) and the second is the mark's left-middle point (260,
  // 350), both on the row y = 350.
  EXPECT_EQ(c->FirstScreenPoint().X, 210);
  EXPECT_EQ(c->FirstScreenPoint().Y, 350);
  EXPECT_EQ(c->SecondScreenPoint().X, 260);
  EXPECT_EQ(c->SecondScreenPoint().Y, 350);
  // Hit tolerance of the connector line: 6 pixels below it still hits, 7 does not.
  EXPECT_EQ(s.Under(235, 356), c.get());
  EXPECT_EQ(s.Under(235, 357), nullptr);
  EXPECT_EQ(s.Under(262, 352), s.m.get());  // mark before connector

  // Moving the mark re-routes the connector at the next preparation.
  s.m->FCenterY = -5;  // above the bar: the mark's bottom-left corner is nearest now
  // sy(-5) = 550 - 300 = 250, so the box spans 240..260. The second end moves to the corner (260,
  // 260); the bar end stays put.
  s.doc.MoConnectors->UpdateMoConnectors();
  EXPECT_EQ(c->SecondScreenPoint().X, 260);
  EXPECT_EQ(c->SecondScreenPoint().Y, 260);
  EXPECT_EQ(c->FirstScreenPoint().X, 210);

  // Rubber band on the midpoint of the two ends.
  s.doc.AllGraphicTools->SelAllGraphicToolsInRect(Band(230, 300, 240, 310), true);
  // The ends (210, 350) and (260, 260) have the midpoint (235, 305), inside the band 230..240 by
  // 300..310.
  EXPECT_GE(s.doc.AllGraphicTools->SelectedToolComponents.IndexOf(c.get()), 0);
}

TEST(AnnotationHits, ElectronsAndPictureOverThem) {
  THitScene s;
  // Electron on B2, placed about the bar's middle (160, 390).
  auto single = TMoElectr::Create(&s.axes, s.b2, s.doc.WorkMo.get(), s.doc.AllGraphicTools.get());
  s.doc.MoElectrs->Add(single);
  EXPECT_EQ(s.Under(162, 402), single.get());  // on the edge
  EXPECT_EQ(s.Under(163, 390), nullptr);
  // With ElectronType 2 the box grows to 8 x 24, x 156..164 by y 378..402, as the size checks
  // below confirm. With the default type, x 163 at the same height was a miss.
  single->ElectronType = 2;
  EXPECT_EQ(s.Under(163, 390), single.get());
  EXPECT_EQ(s.Under(164, 378), single.get());
  EXPECT_EQ(s.Under(165, 390), nullptr);
  const TRect r = single->ScreenRect();
  EXPECT_EQ(r.Right - r.Left, 8);
  EXPECT_EQ(r.Bottom - r.Top, 24);
  // GetElAssocWhtMo finds the electron by its bar: B2 gives it, and B, which carries none, gives
  // null.
  EXPECT_EQ(s.doc.MoElectrs->GetElAssocWhtMo(s.b2), single.get());
  EXPECT_EQ(s.doc.MoElectrs->GetElAssocWhtMo(s.b), nullptr);

  // A 20 x 20 picture whose box starts at (150, 380) covers the electron.
  auto pic = NewImage(s.doc, 20, 20, 180, -12);
  // sx(180) = 60 + 90 = 150. The 20-pixel height is centred on sy(-12) = 390, giving top 380.
  const TRect pr = pic->ScreenRect();
  EXPECT_EQ(pr.Left, 150);
  EXPECT_EQ(pr.Top, 380);
  // The point (160, 390) lies in both the picture and the electron's box, and the picture is the
  // one returned.
  EXPECT_EQ(s.Under(160, 390), pic.get());
}

TEST(AnnotationHits, CursorPoint) {
  THitScene s;
  // A free point not added to any document list, placed directly in screen pixels.
  auto p = TMoPoint::Create(&s.axes, s.doc.AllGraphicTools.get());
  p->SetScreenPos(500, 300);
  EXPECT_EQ(p->ScreenPosX(), 500);
  EXPECT_EQ(p->ScreenPosY(), 300);
  // Hit radius of 5 pixels: 505 hits, 506 misses.
  EXPECT_TRUE(p->IsMouseOn(505, 300));
  EXPECT_FALSE(p->IsMouseOn(506, 300));
  // A zero-size band on the point itself still selects it, so band edges are inclusive.
  EXPECT_TRUE(p->IsInScreenRect(Band(500, 300, 500, 300)));
  ASSERT_EQ(p->GetListOfPoints()->Count(), 1);
  // As the loose end of a connector being drawn.
  auto c = TMoConnector::Create(s.b, p.get(), &s.axes, s.doc.WorkMo.get(), s.doc.AllGraphicTools.get());
  // The connector is not in MoConnectors, so Prepare is called directly to compute its ends: B's
  // right end at 210 and the point at 500.
  c->Prepare();
  EXPECT_EQ(c->FirstScreenPoint().X, 210);
  EXPECT_EQ(c->SecondScreenPoint().X, 500);
}

TEST(AnnotationHits, OverlappingMarksGiveTheFirstInTheList) {
  THitScene s;
  // A second mark at Left 410 spans x 265..305 on the same rows, overlapping M on 265..300.
  auto second = NewMark(s.doc, 40, 20, 410, -10);
  // x 285 lies in both boxes, and M, added first, is returned.
  EXPECT_EQ(s.Under(285, 350), s.m.get());
}

TEST(AnnotationHits, MarkOnAHiddenCalculation) {
  THitScene s;
  // Attaching registers the mark in the calculation's AttractedGraphicMoComponents.
  s.m->AttachToMoUnit(s.unit);
  EXPECT_EQ(s.unit->AttractedGraphicMoComponents()->IndexOf(s.m.get()), 0);
  // Hiding the calculation hides the attached mark through GetVisible, while the mark's own flag
  // stays set. A hidden mark is neither hit nor selected, even by a band over the whole chart.
  s.unit->SetVisible(false);
  EXPECT_FALSE(s.m->GetVisible());
  EXPECT_TRUE(s.m->OwnVisible());
  EXPECT_EQ(s.Under(280, 350), nullptr);
  s.doc.AllGraphicTools->SelAllGraphicToolsInRect(Band(0, 0, 1000, 1000), true);
  EXPECT_TRUE(s.doc.AllGraphicTools->SelectedToolComponents.IsEmpty());
  s.unit->SetVisible(true);
  EXPECT_EQ(s.Under(280, 350), s.m.get());
  // Deletion passes through the same way: GetDeleted follows the calculation, OwnDeleted does not,
  // and a deleted mark is not hit.
  s.unit->SetDeleted(true);
  EXPECT_TRUE(s.m->GetDeleted());
  EXPECT_FALSE(s.m->OwnDeleted());
  EXPECT_EQ(s.Under(280, 350), nullptr);
}

TEST(AnnotationHits, MarksRectOfTheSelection) {
  THitScene s;
  auto& sel = s.doc.AllGraphicTools->SelectedToolComponents;
  // With nothing selected the rectangle is all zeros.
  TRect r = sel.GetMoMarksRect();
  EXPECT_EQ(r.Left, 0);
  EXPECT_EQ(r.Top, 0);
  EXPECT_EQ(r.Right, 0);
  EXPECT_EQ(r.Bottom, 0);
  sel.Add(s.m.get());
  r = sel.GetMoMarksRect();
  EXPECT_EQ(r.Left, 260);
  EXPECT_EQ(r.Top, 340);
  EXPECT_EQ(r.Right, 300);
  EXPECT_EQ(r.Bottom, 360);
  // The rectangle follows the turned box: 250..270 across, 350..390 down.
  s.m->RotationAngle = std::numbers::pi / 2;
  r = sel.GetMoMarksRect();
  EXPECT_EQ(r.Left, 250);
  EXPECT_EQ(r.Top, 350);
  EXPECT_EQ(r.Right, 270);
  EXPECT_EQ(r.Bottom, 390);
  EXPECT_EQ(sel.GetSpectrMarksRect().Right, 0);  // no spectrum mark selected
}

TEST(AnnotationHits, RemoveAllExceptClassDropsAPictureForEveryCode) {
  THitScene s;
  auto pic = NewImage(s.doc, 20, 20, 180, -12);
  auto c = TMoConnector::Create(s.b, s.m.get(), &s.axes, s.doc.WorkMo.get(), s.doc.AllGraphicTools.get());
  s.doc.MoConnectors->Add(c);
  auto& sel = s.doc.AllGraphicTools->SelectedToolComponents;
  // Codes, per the checks below, are mark 0, connector 3, level bar 2 and spectrum mark 1000. A
  // picture has -1, so it is dropped whatever code is kept. Codes 1, 2, 1000 and 1001 match
  // nothing in this selection, so both mark and connector go too.
  for (int code : {0, 1, 2, 3, 1000, 1001}) {
    sel.Clear();
    sel.Add(pic.get());
    sel.Add(s.m.get());
    sel.Add(c.get());
    sel.RemoveAllExceptClass(code);
    EXPECT_EQ(sel.IndexOf(pic.get()), -1) << code;
    EXPECT_EQ(sel.IndexOf(s.m.get()) >= 0, code == 0) << code;
    EXPECT_EQ(sel.IndexOf(c.get()) >= 0, code == 3) << code;
  }
  EXPECT_EQ(GraphicMoComponentTypeOf(pic.get()), -1);
  EXPECT_EQ(GraphicMoComponentTypeOf(s.b), 2);
  EXPECT_EQ(GraphicMoComponentTypeOf(s.m.get()), 0);
  sel.Clear();
  sel.Add(pic.get());
  sel.Add(s.m.get());
  // IsHaveObjClass and GetFirstObjOfClass go by the objects' classes, not the codes, so the
  // picture, added first, is the first TToolComponent found.
  EXPECT_TRUE(sel.IsHaveObjClass<TMoMark>());
  EXPECT_FALSE(sel.IsHaveObjClass<TSpectrMark>());
  EXPECT_EQ(sel.GetFirstObjOfClass<TToolComponent>(), pic.get());
}

TEST(AnnotationHits, RemovingAMarkTakesItsConnectorsAlong) {
  THitScene s;
  auto c = TMoConnector::Create(s.b, s.m.get(), &s.axes, s.doc.WorkMo.get(), s.doc.AllGraphicTools.get());
  // The weak pointer shows whether the connector is destroyed, not just unlisted.
  std::weak_ptr<TMoConnector> weakC = c;
  s.doc.MoConnectors->Add(c);
  // From here the connector list holds the only owning reference.
  c.reset();
  s.doc.AllGraphicTools->SelectedToolComponents.Add(s.m.get());
  // Removing the mark also removes every connector ending on it and takes the mark out of the
  // selection.
  s.doc.AllGraphicTools->RemoveObject(s.m.get());
  EXPECT_EQ(s.doc.MoMarks->Count(), 0);
  EXPECT_EQ(s.doc.MoConnectors->Count(), 0);
  EXPECT_TRUE(weakC.expired());
  EXPECT_TRUE(s.doc.AllGraphicTools->SelectedToolComponents.IsEmpty());
  EXPECT_EQ(s.m.use_count(), 1);  // removed, not destroyed: this test still holds it
  // Null is passed after the removal; the test needs only that this call returns.
  s.doc.AllGraphicTools->RemoveObject(nullptr);
}

TEST(AnnotationHits, RemovingASpectrumMarkLeavesItsConnectors) {
  // A document with separate spectrum axes, so the spectrum lists and AllSpectrGraphicTools exist.
  TFixedAxes axes, spectrAxes;
  TDocument doc(&axes, &spectrAxes);
  auto m1 = TSpectrMark::CreateForLoad(doc.WorkMo.get(), doc.AllSpectrGraphicTools.get(), &spectrAxes);
  auto m2 = TSpectrMark::CreateForLoad(doc.WorkMo.get(), doc.AllSpectrGraphicTools.get(), &spectrAxes);
  doc.SpectrMarks->Add(m1);
  doc.SpectrMarks->Add(m2);
  auto c = TMoConnector::Create(m1.get(), m2.get(), &spectrAxes, doc.WorkMo.get(), doc.AllSpectrGraphicTools.get());
  doc.SpectrConnectors->Add(c);
  // Unlike a chart mark, a removed spectrum mark leaves its connector in the list.
  doc.AllSpectrGraphicTools->RemoveObject(m1.get());
  EXPECT_EQ(doc.SpectrMarks->Count(), 1);
  EXPECT_EQ(doc.SpectrConnectors->Count(), 1);
  EXPECT_EQ(GraphicMoComponentTypeOf(m1.get()), 1000);
}

TEST(AnnotationHits, HidingAndDeletingTheCalculationOfAnEnd) {
  THitScene s;
  auto c = TMoConnector::Create(s.b, s.m.get(), &s.axes, s.doc.WorkMo.get(), s.doc.AllGraphicTools.get());
  s.doc.MoConnectors->Add(c);
  auto e = TMoElectr::Create(&s.axes, s.b, s.doc.WorkMo.get(), s.doc.AllGraphicTools.get());
  s.doc.MoElectrs->Add(e);
  s.doc.MoConnectors->UpdateMoConnectors();
  EXPECT_TRUE(c->IsCanBeDrawn());
  EXPECT_TRUE(e->IsCanBeDrawn());

  // With the calculation hidden, the connector and the electron on its bar are not drawable, yet
  // hiding does not make them deleted.
  s.unit->SetVisible(false);
  EXPECT_FALSE(c->IsCanBeDrawn());
  EXPECT_FALSE(e->IsCanBeDrawn());
  EXPECT_FALSE(c->GetDeleted());
  s.unit->SetVisible(true);

  // The calculation's deletion is seen by both through GetDeleted, not through OwnDeleted, and
  // undoing it makes both drawable again.
  s.unit->SetDeleted(true);
  EXPECT_TRUE(c->GetDeleted());
  EXPECT_TRUE(e->GetDeleted());
  EXPECT_FALSE(c->OwnDeleted());
  s.unit->SetDeleted(false);  // the calculation's deletion undone
  EXPECT_FALSE(c->GetDeleted());
  EXPECT_TRUE(c->IsCanBeDrawn());
  EXPECT_TRUE(e->IsCanBeDrawn());
}

TEST(AnnotationHits, ExpiredEndsAreDroppedAtTheNextUpdate) {
  THitScene s;
  auto c = TMoConnector::Create(s.b, s.m.get(), &s.axes, s.doc.WorkMo.get(), s.doc.AllGraphicTools.get());
  std::weak_ptr<TMoConnector> weakC = c;
  s.doc.MoConnectors->Add(c);
  auto e = TMoElectr::Create(&s.axes, s.b, s.doc.WorkMo.get(), s.doc.AllGraphicTools.get());
  s.doc.MoElectrs->Add(e);
  // As in the removal test, the connector list holds the only owning reference from here.
  c.reset();
  // The calculation's bars are rebuilt (the old ones freed) outside every path that would tell
  // the annotations.
  AddBars(*s.unit, &s.axes, 100, 300);
  // The electron's bar link reads null once the old bar is freed.
  EXPECT_EQ(e->ParentMoSeries(), nullptr);
  EXPECT_FALSE(e->IsCanBeDrawn());
  // Under runs UpdateMoConnectors first; that call drops the connector whose bar end has gone,
  // which the next two checks confirm.
  EXPECT_EQ(s.Under(160, 350), nullptr);
  EXPECT_TRUE(weakC.expired());  // UpdateMoConnectors dropped it
  EXPECT_EQ(s.doc.MoConnectors->Count(), 0);
}
