// Mouse and keyboard editing of the MO diagram without a window: gestures scripted on the
// controller over the divinylbenzene diagram (Gaussian dvb_sp.out), with the document and its
// undo stack asserted after each; energy intervals, the wheel, the keys, keyboard moves of the
// active level and input that must change nothing.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <string>

#include "document/diagramcontroller.h"
#include "document/moviewport.h"
#include "document_test_util.h"
#include "orbitals/levelbars.h"
#include "orbitals/levels.h"
#include "orbitals/workmo.h"
#include "present/chartstyle.h"
#include "present/documentoptions.h"
#include "present/options.h"

#ifdef ZT_HAVE_IMPORT
#include "import/gaussianloader.h"
#include "import/moUnitRead.h"
#endif

using namespace zt;
using namespace zt::doctest;

namespace {

std::string Fixture(const std::string& rel) { return std::string(ZT_FIXTURES_DIR) + "/" + rel; }
bool Exists(const std::string& path) {
  struct stat st{};
  return stat(path.c_str(), &st) == 0;
}

std::string Bytes(const TMemoryStream& s) { return std::string(s.Bytes().begin(), s.Bytes().end()); }
void SetBytes(TMemoryStream& s, const std::string& text) {
  s.Clear();
  if (!text.empty()) s.Write(text.data(), static_cast<int64_t>(text.size()));
  s.SetPosition(0);
}

// An editor that keeps a mark's text as its plain bytes; tests "type" into `text`.
struct TFakeEditor : IMarkEditor {
  TMoMark* mark = nullptr;
  std::string text;
  int opened = 0;
  void Open(TMoMark& m) override {
    mark = &m;
    text = Bytes(m.TextData);
    ++opened;
  }
  bool Close() override {
    if (!mark) return false;
    if (text != Bytes(mark->TextData)) {
      SetBytes(mark->TextData, text);
      mark->SetMetaFile(std::make_unique<TStoredChartPicture>(text.empty() ? 10 : 10 * static_cast<int>(text.size()), 20));
    }
    mark->SetVisible(true);
    mark = nullptr;
    return !text.empty();
  }
  bool IsOpen() const override { return mark != nullptr; }
  void PrintText(TMoMark& m, const std::string& utf8, const TFont& font) override {
    SetBytes(m.TextData, utf8);
    m.SetMetaFile(std::make_unique<TStoredChartPicture>(30, 20));
    lastFont = font;
  }
  TFont lastFont;
};

struct TRecordingHost : IDiagramHost {
  int moText = 0, popups = 0, zoomIn = 0, zoomOut = 0, spectr = 0, repaints = 0;
  int optionsPage = -1;
  bool moTextActive = false;
  void Repaint() override { ++repaints; }
  void PopupMenu(int, int, bool, bool) override { ++popups; }
  void OpenChartOptions(int page) override { optionsPage = page; }
  bool MOTextWindowActive() const override { return moTextActive; }
  void ShowMOText() override { ++moText; }
  void ZoomIn() override { ++zoomIn; }
  void ZoomOut() override { ++zoomOut; }
  void UpdateSpectr() override { ++spectr; }
};

// A document on an 800 x 600 chart with the controller, as the window sets them up.
struct TEditing {
  TChartStyle style;
  std::unique_ptr<TDocument> doc = std::make_unique<TDocument>();
  MoViewport vp{*doc};
  TDiagramToolState tools;
  TRecordingHost host;
  TFakeEditor editor;
  TDiagramController c{doc.get(), &vp, &tools, &host, &editor};

  TEditing() {
    SetupMoChart(doc->MoGeometry(), style);
    doc->MoGeometry().Space(TAxisSide::Left) = 50;  // the painter measures the labels
    doc->Options()->GeneralOptions->Widt = 800;
    doc->Options()->GeneralOptions->Heigh = 600;
    doc->Options()->GeneralOptions->ZoomAnimate = false;
    doc->MoRangeHost = &vp;
  }
  TChartGeometry& G() const { return doc->MoGeometry(); }
  TRect Plot() const { return G().PlotRect(); }
  // Lays the calculations out and shows [lo, hi], bottom axis as the painter sets it.
  void Layout(double lo, double hi) {
    doc->ApplyOptions();
    G().SetClientSize(800, 600);
    G().SetMinMax(TAxisSide::Left, lo, hi);
    G().SetMinMax(TAxisSide::Bottom, -doc->DistanceBetweenMoUnits, doc->GetSumSize());
    doc->ReCalcSeriesPositions();
  }
  // The steps in effect (a new step drops the undone ones).
  int Steps() const { return doc->UndoRedoActionListMO->StateNumber; }
  TUndoRedoAction* Last() const { return doc->UndoRedoActionListMO->GetItem(Steps() - 1); }

  void Press(TPoint p, TShiftState s = 0, TMouseButton b = TMouseButton::Left) { c.MouseDown(b, s, p.X, p.Y); }
  void MoveTo(TPoint p, TShiftState s = ssLeft) { c.MouseMove(s, p.X, p.Y); }
  void Release(TPoint p, TShiftState s = 0, TMouseButton b = TMouseButton::Left) { c.MouseUp(b, s, p.X, p.Y); }
  void Click(TPoint p, TShiftState s = 0) {
    Press(p, s);
    Release(p, s);
  }
  void Drag(TPoint from, TPoint to, TShiftState s = 0) {
    Press(from, s);
    MoveTo(TPoint{(from.X + to.X) / 2, (from.Y + to.Y) / 2}, s | ssLeft);
    MoveTo(to, s | ssLeft);
    Release(to, s);
  }
  TPoint Mid(const TMoSeries* bar) const { return bar->GetMiddleScreenPoint(); }
  TPoint Centre(const TMoMark* m) const { return TPoint{m->ScreenLeft() + m->Width() / 2, m->ScreenMiddleY()}; }
};

TMoSeries* Bar(TMoUnit* u, int mo) { return u->ListOfMoSeries()->Get(mo - 1); }

#ifdef ZT_HAVE_IMPORT
TMoUnit* LoadDvb(TEditing& e) {
  if (!Exists(Fixture("gaussian/dvb_sp.out"))) return nullptr;
  RegisterGaussianLoader();
  auto unit = TMoUnit::CreateEmpty();
  if (!ReadFile(Loaders(), *unit, Fixture("gaussian/dvb_sp.out"), nullptr, 2)) return nullptr;
  TMoUnit* u = e.doc->AddCalculation(std::move(unit));
  e.Layout(-12, 6);
  return u;
}
#endif

}  // namespace

#ifdef ZT_HAVE_IMPORT

TEST(DiagramController, ScriptedGesturesOnDivinylbenzene) {
  TEditing e;
  TMoUnit* u = LoadDvb(e);
  if (!u) GTEST_SKIP() << "fixture or importer missing";
  TDocument& d = *e.doc;
  const TRect plot = e.Plot();
  TMoSeries* b35 = Bar(u, 35);
  TMoSeries* b36 = Bar(u, 36);
  ASSERT_TRUE(b35->GetVisible() && b36->GetVisible());
  const std::vector<uint8_t> payload0 = d.BuildPayload()->Bytes();
  // An empty spot of the plot: between the HOMO and the LUMO, left of the bars.
  const TPoint empty{plot.Left + 30, e.G().YValueToPixel(-1.5)};

  // The text tool on empty plot: typing "HOMO" and ending the editor makes one creation.
  e.tools.SetAct(kToolDrawText);
  e.Click(empty);
  ASSERT_TRUE(e.editor.IsOpen());
  EXPECT_EQ(e.Steps(), 0);
  e.editor.text = "HOMO";
  e.c.StopAddingMoMark();
  ASSERT_EQ(e.Steps(), 1);
  EXPECT_NE(dynamic_cast<TURACreateObj*>(e.Last()), nullptr);
  ASSERT_EQ(d.MoMarks->Count(), 1);
  TMoMark* homo = d.MoMarks->Get(0);
  EXPECT_EQ(Bytes(homo->TextData), "HOMO");
  EXPECT_TRUE(homo->IsCanBeDrawn());
  EXPECT_FALSE(e.c.AddingMoMark);

  // The move tool: press and release on the mark is no step; a drag of (30, 20) is one group.
  e.tools.SetAct(kToolMoveText);
  e.Click(e.Centre(homo));
  EXPECT_EQ(e.Steps(), 1);
  EXPECT_FALSE(e.c.StartMove);
  const double left0 = homo->FLeft, mid0 = homo->MiddleY();
  const int sx0 = homo->ScreenLeft(), sy0 = homo->ScreenMiddleY();
  const TPoint c0 = e.Centre(homo);
  e.Drag(c0, TPoint{c0.X + 30, c0.Y + 20});
  ASSERT_EQ(e.Steps(), 2);
  auto* group = dynamic_cast<TUndoRedoActionGroup*>(e.Last());
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(group->Items.Count(), 1);
  EXPECT_EQ(homo->ScreenLeft(), sx0 + 30);
  EXPECT_EQ(homo->ScreenMiddleY(), sy0 + 20);
  d.Undo();
  EXPECT_EQ(homo->FLeft, left0);
  EXPECT_EQ(homo->MiddleY(), mid0);
  d.Redo();
  d.Undo();
  // A drag ending 100 px below the plot lands where one ending on its bottom edge does.
  e.Drag(c0, TPoint{c0.X, plot.Bottom + 100});
  const double below = homo->MiddleY();
  d.Undo();
  e.Drag(c0, TPoint{c0.X, plot.Bottom});
  EXPECT_EQ(homo->MiddleY(), below);
  EXPECT_NE(homo->MiddleY(), mid0);
  d.Undo();
  EXPECT_EQ(homo->MiddleY(), mid0);
  const int afterMarks = e.Steps();  // the drags' redo tail is dropped by the next step

  // Connectors: two clicks, then press on 35 and release on 36; Esc between clicks makes none.
  e.tools.SetAct(kToolDrawConnector);
  e.Click(e.Mid(b35));
  EXPECT_EQ(e.c.FirstGraphicMoComp(), b35);
  EXPECT_EQ(d.MoConnectors->Count(), 0);
  e.Click(e.Mid(b36));
  ASSERT_EQ(d.MoConnectors->Count(), 1);
  EXPECT_EQ(d.MoConnectors->Get(0)->FirstGrMoComp(), b35);
  EXPECT_EQ(d.MoConnectors->Get(0)->SecondGrMoComp(), b36);
  EXPECT_EQ(e.c.FirstGraphicMoComp(), nullptr);
  EXPECT_EQ(e.Steps(), afterMarks + 1);
  e.Drag(e.Mid(b35), e.Mid(b36));
  ASSERT_EQ(d.MoConnectors->Count(), 2);
  EXPECT_EQ(d.MoConnectors->Get(1)->FirstGrMoComp(), b35);
  EXPECT_EQ(d.MoConnectors->Get(1)->SecondGrMoComp(), b36);
  EXPECT_EQ(e.Steps(), afterMarks + 2);
  e.Click(e.Mid(b35));
  e.c.KeyDown(TDiagramKey::Escape, 0);
  e.Click(e.Mid(b36));
  EXPECT_EQ(d.MoConnectors->Count(), 2);
  EXPECT_EQ(e.c.FirstGraphicMoComp(), b36);  // the click after Esc starts a new connector
  e.c.KeyDown(TDiagramKey::Escape, 0);
  // A connector click on nothing leaves the state as it was.
  e.Click(TPoint{plot.Right - 3, empty.Y});
  EXPECT_EQ(e.c.FirstGraphicMoComp(), nullptr);
  EXPECT_EQ(e.Steps(), afterMarks + 2);

  // Electrons on MO 35: up (creation), again pair (modification), up on the pair up again; the
  // pair tool on a pair pushes nothing.
  e.tools.SetAct(kToolAddUpEl);
  e.Click(e.Mid(b35));
  ASSERT_EQ(d.MoElectrs->Count(), 1);
  TMoElectr* el = d.MoElectrs->Get(0);
  EXPECT_EQ(el->ElectronType, 0);
  EXPECT_NE(dynamic_cast<TURACreateObj*>(e.Last()), nullptr);
  e.Click(e.Mid(b35));
  EXPECT_EQ(el->ElectronType, 2);
  EXPECT_NE(dynamic_cast<TURAModifyObj*>(e.Last()), nullptr);
  e.Click(e.Mid(b35));
  EXPECT_EQ(el->ElectronType, 0);
  e.tools.SetAct(kToolAddBothEl);
  e.Click(e.Mid(b35));
  EXPECT_EQ(el->ElectronType, 2);
  const int electronSteps = e.Steps();
  EXPECT_EQ(electronSteps, afterMarks + 6);
  e.Click(e.Mid(b35));
  EXPECT_EQ(e.Steps(), electronSteps);
  EXPECT_EQ(d.MoElectrs->Count(), 1);

  // "π*" placed and dragged 40 px in one gesture: the mark and two steps.
  e.tools.SetAct(kToolDrawSpecText);
  e.tools.SetSymbolText("\xCF\x80*");
  const TPoint spot{plot.Left + 40, e.G().YValueToPixel(-2.5)};
  e.Drag(spot, TPoint{spot.X + 40, spot.Y});
  ASSERT_EQ(d.MoMarks->Count(), 2);
  TMoMark* pi = d.MoMarks->Get(1);
  EXPECT_EQ(Bytes(pi->TextData), "\xCF\x80*");
  EXPECT_EQ(e.editor.lastFont.Name, "Times New Roman");
  EXPECT_EQ(e.editor.lastFont.Size(), 12);
  EXPECT_EQ(pi->Alignment, taLeftJustify);
  EXPECT_EQ(pi->ScreenLeft(), spot.X + 40);
  EXPECT_EQ(e.Steps(), electronSteps + 2);
  EXPECT_TRUE(d.AllGraphicTools->SelectedToolComponents.IsEmpty());

  // Emptying an existing mark deletes it in one step; undo brings its text back.
  e.tools.SetAct(kToolDrawText);
  e.Click(e.Centre(homo));
  ASSERT_TRUE(e.editor.IsOpen());
  e.editor.text.clear();
  e.c.StopAddingMoMark();
  EXPECT_EQ(e.Steps(), electronSteps + 3);
  EXPECT_NE(dynamic_cast<TURADeleteObj*>(e.Last()), nullptr);
  EXPECT_TRUE(homo->Deleted());
  d.Undo();
  EXPECT_FALSE(homo->Deleted());
  EXPECT_EQ(Bytes(homo->TextData), "HOMO");
  d.Redo();

  // An eraser band over everything: one step, nothing drawable left.
  e.tools.SetAct(kToolRubber);
  e.Drag(TPoint{plot.Left, plot.Top}, TPoint{plot.Right + 50, plot.Bottom + 50});
  EXPECT_EQ(e.Steps(), electronSteps + 4);
  EXPECT_NE(dynamic_cast<TUndoRedoActionGroup*>(e.Last()), nullptr);
  for (TToolComponents* list : {static_cast<TToolComponents*>(d.MoMarks.get()), static_cast<TToolComponents*>(d.MoElectrs.get()),
                                static_cast<TToolComponents*>(d.MoConnectors.get())})
    for (int i = 0; i < list->Count(); ++i) EXPECT_FALSE(list->Get(i)->IsCanBeDrawn());

  // Undoing everything gives back the document as it was saved before the first gesture.
  while (d.CanUndo()) d.Undo();
  EXPECT_EQ(d.BuildPayload()->Bytes(), payload0);
}

TEST(DiagramController, EnergyIntervalOnTheAxis) {
  TEditing e;
  TMoUnit* u = LoadDvb(e);
  if (!u) GTEST_SKIP() << "fixture or importer missing";
  const TRect band = e.G().AxisBand(TAxisSide::Left);
  const int x = (band.Left + band.Right) / 2;
  auto row = [&](double eV) { return e.G().YValueToPixel(eV); };
  // 0.05 eV: nothing.
  const int r0 = row(-5.0);
  int r1 = r0;
  while (std::fabs(e.G().YPixelToValue(r1 - 1) - e.G().YPixelToValue(r0)) < 0.1) --r1;
  e.Drag(TPoint{x, r0}, TPoint{x, r1 + 1});
  EXPECT_TRUE(e.c.CreatingNewEnergyRange == false);
  EXPECT_EQ(e.Steps(), 0);
  EXPECT_EQ(e.vp.AxisMinimum(), -12);
  EXPECT_EQ(e.vp.AxisMaximum(), 6);
  // About 1 eV: that window, one step; undo gives the old one back.
  e.Drag(TPoint{x, row(-5.0)}, TPoint{x, row(-4.0)});
  ASSERT_EQ(e.Steps(), 1);
  EXPECT_NEAR(e.vp.AxisMinimum(), -5.0, 0.05);
  EXPECT_NEAR(e.vp.AxisMaximum(), -4.0, 0.05);
  EXPECT_FALSE(e.c.CreatingNewEnergyRange);
  e.doc->Undo();
  EXPECT_DOUBLE_EQ(e.vp.AxisMinimum(), -12);
  EXPECT_DOUBLE_EQ(e.vp.AxisMaximum(), 6);
  // A double click on the axis strip opens the options on "Panel".
  EXPECT_TRUE(e.c.DoubleClick(x, row(0)));
  EXPECT_EQ(e.host.optionsPage, TDiagramController::kPanelOptionsPage);
}

TEST(DiagramController, ActiveLevelByMouseAndKeys) {
  TEditing e;
  TMoUnit* u = LoadDvb(e);
  if (!u) GTEST_SKIP() << "fixture or importer missing";
  e.tools.SetAct(kToolSimpleSelection);
  e.Click(e.Mid(Bar(u, 35)));
  ASSERT_EQ(e.doc->ActiveSer, Bar(u, 35));
  EXPECT_EQ(e.Steps(), 0);
  EXPECT_TRUE(e.c.KeyDown(TDiagramKey::Up, 0));
  EXPECT_EQ(e.doc->ActiveSer, Bar(u, 36));
  EXPECT_TRUE(e.c.KeyDown(TDiagramKey::Down, 0));
  EXPECT_EQ(e.doc->ActiveSer, Bar(u, 35));
  // "." opens "Set MO Text" under the selection tool only.
  EXPECT_TRUE(e.c.KeyDown(TDiagramKey::Period, 0));
  EXPECT_EQ(e.host.moText, 1);
  e.host.moTextActive = true;
  e.c.KeyDown(TDiagramKey::Period, 0);
  EXPECT_EQ(e.host.moText, 1);
  e.host.moTextActive = false;
  e.tools.SetAct(kToolMoveText);
  e.c.KeyDown(TDiagramKey::Period, 0);
  EXPECT_EQ(e.host.moText, 1);
  // A right click drops the active level first; the next one shows the menu.
  e.Click(e.Mid(Bar(u, 35)), 0);
  e.Press(e.Mid(Bar(u, 20)), 0, TMouseButton::Right);
  e.Release(e.Mid(Bar(u, 20)), 0, TMouseButton::Right);
  EXPECT_EQ(e.host.popups, 0);
  EXPECT_EQ(e.doc->ActiveSer, nullptr);
  e.Press(e.Mid(Bar(u, 20)), 0, TMouseButton::Right);
  EXPECT_EQ(e.host.popups, 1);
  e.Release(e.Mid(Bar(u, 20)), 0, TMouseButton::Right);
  // A double click on a mark with the selection tool switches to the text tool; the press that
  // follows opens the mark in the editor.
  auto mark = TMoMark::CreateForLoad(e.doc->WorkMo.get(), e.doc->AllGraphicTools.get(), e.doc->MoChart);
  mark->SetMetaFile(std::make_unique<TStoredChartPicture>(40, 20));
  mark->FLeft = e.G().XPixelToValue(e.Plot().Left + 20);
  mark->FCenterY = -1.5;
  SetBytes(mark->TextData, "note");
  e.doc->MoMarks->Add(mark);
  const TPoint c = e.Centre(mark.get());
  e.tools.SetAct(kToolSimpleSelection);
  e.Click(c);
  EXPECT_FALSE(e.c.DoubleClick(c.X, c.Y));
  EXPECT_EQ(e.tools.Act(), kToolDrawText);
  e.Press(c, ssDouble);
  EXPECT_EQ(e.editor.mark, mark.get());
  e.Release(c);
  e.c.StopAddingMoMark();
  EXPECT_EQ(e.Steps(), 0);  // opened and closed unchanged
}

#endif  // ZT_HAVE_IMPORT

TEST(DiagramController, KeyboardMovesByEnergyAndByList) {
  TEditing e;
  // Listed out of energy order: -5, -9, -7, -3; a second calculation beside it.
  TMoUnit* a = e.doc->AddCalculation(UnitWithLevels({-5, -9, -7, -3}, "a.out"));
  TMoUnit* b = e.doc->AddCalculation(UnitWithLevels({-8, -6, -4, -2}, "b.out"));
  e.Layout(-10, 0);
  e.doc->SetActiveMoUnit(a);
  e.doc->ActiveSer = Bar(a, 1);
  e.c.KeyDown(TDiagramKey::Right, 0);
  EXPECT_EQ(e.doc->ActiveSer, Bar(a, 4));  // -5 -> -3 by energy
  e.doc->ActiveSer = Bar(a, 1);
  e.c.KeyDown(TDiagramKey::Right, ssCtrl);
  EXPECT_EQ(e.doc->ActiveSer, Bar(a, 2));  // next in the list
  // -9 is the lowest: Left goes to the previous visible calculation, its highest orbital.
  e.c.KeyDown(TDiagramKey::Left, 0);
  EXPECT_EQ(e.doc->ActiveSer, Bar(b, 4));
  EXPECT_EQ(e.doc->ActiveMoUnit(), b);
  // Past the last orbital: the next visible calculation, lowest by energy or first by list.
  e.c.KeyDown(TDiagramKey::Right, 0);
  EXPECT_EQ(e.doc->ActiveSer, Bar(a, 2));
  e.doc->SetActiveMoUnit(b);
  e.doc->ActiveSer = Bar(b, 4);
  e.c.KeyDown(TDiagramKey::Right, ssCtrl);
  EXPECT_EQ(e.doc->ActiveSer, Bar(a, 1));
  // Up and Down walk the levels.
  e.c.KeyDown(TDiagramKey::Up, 0);
  EXPECT_EQ(e.doc->ActiveSer, Bar(a, 4));  // -5 -> -3
  e.c.KeyDown(TDiagramKey::Down, 0);
  e.c.KeyDown(TDiagramKey::Down, 0);
  EXPECT_EQ(e.doc->ActiveSer, Bar(a, 3));  // -3 -> -5 -> -7
  e.c.Move(TMoveKind::MOVE_LAST, true);
  EXPECT_EQ(e.doc->ActiveSer, Bar(b, 4));
  e.c.Move(TMoveKind::MOVE_FIRST, false);
  EXPECT_EQ(e.doc->ActiveSer, Bar(a, 1));
  EXPECT_EQ(e.Steps(), 0);
}

TEST(DiagramController, WheelAndGapShareKeys) {
  TEditing e;
  e.doc->AddCalculation(UnitWithLevels({-30, -20, -10, -5, 0, 5, 10}));
  e.doc->AddCalculation(UnitWithLevels({-25, -15, -8, -3, 2, 8}));
  e.Layout(-10, 0);
  e.c.Wheel(120);
  EXPECT_NEAR(e.vp.AxisMinimum(), -9.375, 1e-9);
  EXPECT_NEAR(e.vp.AxisMaximum(), 0.625, 1e-9);
  EXPECT_EQ(e.Steps(), 0);
  // At the upper bound the window keeps its span and its place.
  const double top = e.doc->GetMaxDocumentEforChart();
  e.G().SetMinMax(TAxisSide::Left, top - 10, top);
  e.c.Wheel(120);
  EXPECT_NEAR(e.vp.AxisMaximum(), top, 1e-9);
  EXPECT_NEAR(e.vp.AxisMaximum() - e.vp.AxisMinimum(), 10, 1e-9);
  e.c.Wheel(-240);
  EXPECT_NEAR(e.vp.AxisMaximum(), top - 1.25, 1e-9);

  // Ctrl+Shift with keypad minus widens the gaps up to 0.89, keypad plus narrows them from 0.11.
  double& share = e.doc->Options()->PanelOptions->SumDistanceBetweenMoUnits;
  struct TCase {
    double before;
    TDiagramKey key;
    double after;
  };
  for (const TCase& k : {TCase{0.85, TDiagramKey::KeypadMinus, 0.95}, TCase{0.9, TDiagramKey::KeypadMinus, 0.9},
                         TCase{0.15, TDiagramKey::KeypadPlus, 0.05}, TCase{0.1, TDiagramKey::KeypadPlus, 0.1}}) {
    share = k.before;
    EXPECT_TRUE(e.c.KeyDown(k.key, ssCtrl | ssShift));
    EXPECT_NEAR(share, k.after, 1e-12) << k.before;
  }
  // The gaps follow the share.
  share = 0.2;
  e.doc->CalcDistanceBetweenMoUnits();
  e.doc->ReCalcSeriesPositions();
  const int gap = e.doc->DistanceBetweenMoUnits;
  e.c.KeyDown(TDiagramKey::KeypadMinus, ssCtrl | ssShift);
  EXPECT_GT(e.doc->DistanceBetweenMoUnits, gap);
  // Without modifiers the keypad zooms through the main window.
  e.c.KeyDown(TDiagramKey::KeypadPlus, 0);
  e.c.KeyDown(TDiagramKey::KeypadMinus, 0);
  EXPECT_EQ(e.host.zoomIn, 1);
  EXPECT_EQ(e.host.zoomOut, 1);
  EXPECT_EQ(e.Steps(), 0);
}

TEST(DiagramController, BadInputChangesNothing) {
  // Without a document every event does nothing.
  TDiagramController none(nullptr, nullptr);
  none.MouseDown(TMouseButton::Left, 0, 10, 10);
  none.MouseMove(ssLeft, 20, 20);
  none.MouseUp(TMouseButton::Left, 0, 20, 20);
  EXPECT_FALSE(none.DoubleClick(0, 0));
  none.Wheel(120);
  EXPECT_FALSE(none.KeyDown(TDiagramKey::Delete, 0));
  none.Move(TMoveKind::MOVE_FIRST, true);
  none.StopAddingMoMark();

  TEditing e;
  TMoUnit* a = e.doc->AddCalculation(UnitWithLevels({-9, -7, -5, -3}, "a.out"));
  TMoUnit* b = e.doc->AddCalculation(UnitWithLevels({-8, -6, -4, -2}, "b.out"));
  e.Layout(-10, 0);
  const TPoint onB = e.Mid(Bar(b, 2));
  const std::vector<uint8_t> payload = e.doc->BuildPayload()->Bytes();
  // Events far outside the chart, with every tool.
  for (uint16_t act : {kToolRubber, kToolDrawText, kToolDrawConnector, kToolSimpleSelection, kToolDrawSpecText,
                       kToolMoveText, kToolAddUpEl, kToolAddDownEl, kToolAddBothEl}) {
    e.tools.SetAct(act);
    for (TPoint p : {TPoint{-100000, -100000}, TPoint{5000, 300}, TPoint{400, 1 << 30}, TPoint{-1, -1}}) {
      e.Press(p);
      e.MoveTo(TPoint{p.X + 7, p.Y - 3});
      e.Release(p);
      e.c.DoubleClick(p.X, p.Y);
      e.c.KeyDown(TDiagramKey::Delete, 0);
    }
    e.c.StopAddingMoMark();
  }
  EXPECT_EQ(e.Steps(), 0);
  EXPECT_EQ(e.doc->BuildPayload()->Bytes(), payload);
  // A hidden, then a deleted calculation under the mouse.
  e.doc->SetVisible(b, false, false);
  e.tools.SetAct(kToolAddUpEl);
  e.Click(onB);
  e.tools.SetAct(kToolDrawConnector);
  e.Click(onB);
  EXPECT_NE(e.c.FirstGraphicMoComp(), Bar(b, 2));
  e.c.StopAddingMoConnector();
  e.doc->SetVisible(b, true, false);
  e.doc->SetDeleted(b, true, true);
  e.tools.SetAct(kToolAddBothEl);
  e.Click(onB);
  for (int i = 0; i < e.doc->MoElectrs->Count(); ++i)
    EXPECT_NE(e.doc->MoElectrs->Get(i)->ParentMoSeries(), Bar(b, 2));
  // Keys with no active level.
  e.doc->ActiveSer = nullptr;
  for (TDiagramKey k : {TDiagramKey::Left, TDiagramKey::Up, TDiagramKey::Right, TDiagramKey::Down})
    e.c.KeyDown(k, 0);
  EXPECT_EQ(e.doc->ActiveSer, nullptr);
  EXPECT_TRUE(a->IsCanBeDrawn());
}
