// The "NTOs view" page of the spectrum window and the batch of NTO surfaces, on the offscreen
// platform with bare scenes in place of OpenGL panels: the pair list over the GAMESS TD-DFT
// output of divinylbenzene, surfaces through the document's cache with fake memory and a fake
// progress window (cancels, ranges, rebinding during a computation), the controls, and the batch.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QSplitter>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>
#include <QMouseEvent>
#include <QLineEdit>
#include <QTreeWidget>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/bridge/dialogservice.h"
#include "app/docwindow/compositionwindow.h"
#include "app/docwindow/structurewindow.h"
#include "app/scene3d/glscene.h"
#include "app/spectrumwindow/ntobatch.h"
#include "app/spectrumwindow/ntopage.h"
#include "app/spectrumwindow/ntorules.h"
#include "app/spectrumwindow/spectrumwindow.h"
#include "basis/basis.h"
#include "core/progress.h"
#include "density3d/document3d.h"
#include "density3d/isocache.h"
#include "document/document.h"
#include "orbitals/amplitudes.h"
#include "orbitals/calculation.h"
#include "orbitals/ntos.h"
#include "orbitals/spectra.h"
#include "orbitals/workmo.h"
#include "doc_test_util.h"
#include "chart_test_util.h"
#include "nto_page_test_util.h"
#include "report_window_test_util.h"

using namespace zt;
using zt_report_test::TRecordingHelp;
using zt_test::TNtoWin;

namespace {

// The progress window: records the bar's positions (with the range they belong to) and the
// texts, and runs a callback at every position.
class TFakeBar : public IProgressBar {
 public:
  void SetVisible(bool) override {}
  void SetMaximum(int) override {}
  int Minimum() const override { return 0; }
  void SetPosition(int position) override {
    Positions.push_back(position);
    RangeStarts.push_back(GetProgressRangeStart());
    if (OnPosition) OnPosition(position);
  }
  std::vector<int> Positions;
  std::vector<double> RangeStarts;
  std::function<void(int)> OnPosition;
};

class TFakeProgress : public IProgressHook {
 public:
  TFakeProgress() { previous_ = SetProgressHook(this); }
  ~TFakeProgress() override { SetProgressHook(previous_); }
  IProgressBar* WindowBar() override { return &Bar; }
  void ShowWindow(const std::string&, bool canCancel) override {
    ++Shows;
    LastCanCancel = canCancel;
  }
  void HideWindow() override { ++Hides; }
  void SetText(const std::string& text) override { Texts.push_back(text); }
  TFakeBar Bar;
  std::vector<std::string> Texts;
  int Shows = 0, Hides = 0;
  bool LastCanCancel = false;

 private:
  IProgressHook* previous_ = nullptr;
};

int CountSets(TMoUnit* u, const std::string& name) {
  int n = 0;
  TCustomOrbitalsSets* sets = u->CustomOrbitalsSets();
  for (int i = 0; sets && i < sets->Count(); ++i)
    if (sets->Get(i)->Name == name) ++n;
  return n;
}

QStringList Lines(QListWidget* l) {
  QStringList out;
  for (int i = 0; i < l->count(); ++i) out << l->item(i)->text();
  return out;
}

}  // namespace

// ---- controls without a calculation ----------------------------------------------------------

TEST(NtoPage, IsoValueFieldStepsLogarithmically) {
  TNtoIsoValueSpinBox box;
  EXPECT_DOUBLE_EQ(box.value(), 0.02);
  box.stepBy(-1);
  EXPECT_DOUBLE_EQ(box.value(), 0.01);
  box.stepBy(-1);
  EXPECT_DOUBLE_EQ(box.value(), 0.009);
  box.stepBy(-1);
  EXPECT_DOUBLE_EQ(box.value(), 0.008);
  for (auto [from, to] : std::vector<std::pair<double, double>>{{0.5, 0.6}, {5, 5.1}, {50, 51}}) {
    box.setValue(from);
    box.stepBy(1);
    EXPECT_DOUBLE_EQ(box.value(), to) << from;
  }
  box.setValue(1e-05);
  box.stepBy(-1);
  EXPECT_DOUBLE_EQ(box.value(), 1e-05);
}

TEST(NtoPage, TabAndMenuEnabledGridPresetsAndLayout) {
  TNtoWin w;
  EXPECT_TRUE(w.win.LowerTabs()->isTabEnabled(1));
  TNtoPage& p = w.Page();
  // Presets write their resolution and disable the step; "Custom" enables it.
  p.cbGridSize()->setCurrentIndex(3);
  EXPECT_EQ(p.seGrid3DStep()->value(), 10);
  EXPECT_FALSE(p.seGrid3DStep()->isEnabled());
  EXPECT_EQ(p.PointsPerAng(), 10);
  p.cbGridSize()->setCurrentIndex(4);
  EXPECT_TRUE(p.seGrid3DStep()->isEnabled());
  p.seGrid3DStep()->setValue(7);
  EXPECT_EQ(p.PointsPerAng(), 7);
  p.cbGridSize()->setCurrentIndex(1);
  EXPECT_EQ(p.seGrid3DStep()->value(), 3);
  // Layout (a page of its own, so that the window's layout does not size it): 800 wide, list
  // 130, options 107, relation 0.5 -> hole panel 282.
  TNtoPage page(w.win);
  page.pNTO3D()->show();
  page.resize(800, 400);
  page.show();
  QApplication::processEvents();
  EXPECT_EQ(page.pNTOsList()->width(), 130);
  EXPECT_EQ(page.p3DOptions()->width(), 107);
  EXPECT_EQ(page.pNTO3D()->width(), 563);
  EXPECT_EQ(page.pGLPanel1()->width(), 282);
  page.Splitter()->setSizes({300, 563 - 300 - page.Splitter()->handleWidth()});
  page.SplitterMoved();
  EXPECT_EQ(page.pGLPanel1()->width(), 300);
  EXPECT_DOUBLE_EQ(page.FromToRelation, 300.0 / 563.0);
  page.resize(900, 400);
  QApplication::processEvents();
  EXPECT_EQ(page.pGLPanel1()->width(), NtoHolePanelWidth(900, 130, 107, 300.0 / 563.0));
  // The batch dialog's presets.
  TfrEstimateNTOs d;
  EXPECT_EQ(d.seMinNTOWeight()->value(), 30);
  EXPECT_FALSE(d.seGrid3DStep()->isEnabled());
  d.cbGridSize()->setCurrentIndex(3);
  EXPECT_EQ(d.seGrid3DStep()->value(), 10);
  EXPECT_FALSE(d.seGrid3DStep()->isEnabled());
  d.cbGridSize()->setCurrentIndex(4);
  EXPECT_TRUE(d.seGrid3DStep()->isEnabled());
}

TEST(NtoPage, SynchronizeAndWheel) {
  TNtoWin w;
  TNtoPage& p = w.Page();
  TGLScene& hole = p.HoleScene();
  TGLScene& particle = p.ParticleScene();
  hole.SetZoomFactor(30);
  hole.Camera.RotateStart(10, 10);
  hole.Camera.RotateMove(40, 25);
  hole.Camera.RotateStop();
  p.cbSynchronize()->setChecked(false);
  p.cbSynchronize()->setChecked(true);
  EXPECT_FLOAT_EQ(hole.ZoomFactor(), 30);
  EXPECT_FLOAT_EQ(particle.ZoomFactor(), 30);
  for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(particle.Camera.CameraMatrix[i], hole.Camera.CameraMatrix[i]) << i;
  // A forward wheel turn over the unfocused hole panel: 30 / (1.02 x 1.3) in both scenes.
  p.WheelOverPanel(0, 120);
  EXPECT_NEAR(hole.ZoomFactor(), 30 / 1.326, 1e-4);
  EXPECT_NEAR(particle.ZoomFactor(), 30 / 1.326, 1e-4);
  // A real wheel event over the unfocused particle panel is consumed and zooms both.
  {
    QWheelEvent e(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                  Qt::NoScrollPhase, false);
    QApplication::sendEvent(p.PanelWidget(1), &e);
    EXPECT_TRUE(e.isAccepted());
    EXPECT_NEAR(particle.ZoomFactor(), 30 / 1.326 / 1.326, 1e-4);
    EXPECT_NEAR(hole.ZoomFactor(), 30 / 1.326 / 1.326, 1e-4);
  }
  // Moving over a panel whose scene turns: the other scene takes its matrix.
  particle.Camera.RotateStart(0, 0);
  particle.Camera.RotateMove(15, 40);
  {
    QMouseEvent e(QEvent::MouseMove, QPointF(15, 40), QPointF(15, 40), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(p.PanelWidget(1), &e);
  }
  QApplication::processEvents();
  particle.Camera.RotateStop();
  for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(hole.Camera.CameraMatrix[i], particle.Camera.CameraMatrix[i]) << i;
  hole.SetZoomFactor(30);
  particle.SetZoomFactor(30);
  // Without "Synchronize" the other scene stays.
  p.cbSynchronize()->setChecked(false);
  p.WheelOverPanel(1, -120);
  EXPECT_NEAR(particle.ZoomFactor(), 30 * 1.326, 1e-3);
  EXPECT_FLOAT_EQ(hole.ZoomFactor(), 30);
}

TEST(NtoPage, StateWithoutAmplitudesOffersEstimateAndComputesNothing) {
  TNtoWin w;
  auto u = zt::doctest::SmallUnit(4);
  auto s = NewObj<TCISCalculatedSpectr>();
  auto st = NewObj<TCISExcitedState>();
  st->SetEnergy(4.0);
  st->OscillForce = 0.1;
  st->Number = 1;
  s->ExcitedStates()->Add(st.release());
  s->Visible = true;
  u->WorkExS()->CalculatedSpectrs->Add(s.release());
  TMoUnit* unit = u.get();
  w.doc->AddToChart1(std::move(u), false);
  unit->BuildSpectrBands();
  TFakeProgress progress;
  w.ShowPage(unit);
  w.ChooseState(0);
  TNtoPage& p = w.Page();
  EXPECT_FALSE(p.btnCalcNTOs()->isHidden());
  EXPECT_TRUE(p.pNTOsList()->isHidden());
  EXPECT_TRUE(p.pNTO3D()->isHidden());
  EXPECT_EQ(p.GetActiveNTOPair(), nullptr);
  const int tried = progress.Shows;
  // Not tried again.
  p.EstimateNTOs();
  p.UpdateNTOs();
  EXPECT_LE(progress.Shows - tried, 1);
  EXPECT_FALSE(w.win.DontUpdate);
  EXPECT_EQ(w.Cache().Count(), 0);

  // A state given NTOs by hand whose pair has no set, over a calculation without a basis:
  // "Calculate 3D-surface" says so and computes nothing.
  TExcitedState* state = w.Spectrum()->ExcitedStates()->Get(0);
  if (TNTOs* old = state->WaveFunction->NTOs()) {
    EXPECT_EQ(old->NTOPairs->Count(), 0);
    if (old->NTOSet) unit->CustomOrbitalsSets()->Remove(old->NTOSet.get());
  }
  state->WaveFunction->FNTOs = std::make_unique<TNTOs>();
  state->WaveFunction->FNTOs->NTOPairs->Add(std::make_unique<TNTOPair>(nullptr, nullptr, 0.9, nullptr, "alpha->alpha"));
  p.UpdateNTOs();
  ASSERT_NE(p.GetActiveNTOPair(), nullptr);
  EXPECT_EQ(Lines(p.lbNTOs()), QStringList{" 90%  alpha->alpha"});
  p.Calculate3D();
  EXPECT_EQ(p.sbNTO()->text(), "Basis set infomation is not available.");
  EXPECT_FALSE(p.sbNTO()->isHidden());
  EXPECT_EQ(p.LastGridsStarted, 0);
  EXPECT_EQ(w.Cache().Count(), 0);
}

// ---- the real calculation ----------------------------------------------------------------------

#ifdef ZT_SPECTRUM_HAVE_IMPORT

TEST(NtoPage, DvbPairListWarningAndSetAddedOnce) {
  TNtoWin w;
  TFakeProgress progress;
  TMoUnit* u = w.LoadDvb();
  if (!u) GTEST_SKIP() << "fixture missing";
  w.ChooseState(0);
  TNtoPage& p = w.Page();
  TExcitedState* state = w.Spectrum()->ExcitedStates()->Get(0);
  TNTOs* ntos = state->WaveFunction->NTOs();
  ASSERT_NE(ntos, nullptr);
  // Computed without a Cancel button; the window was not rebound meanwhile.
  EXPECT_FALSE(progress.LastCanCancel);
  EXPECT_FALSE(w.win.DontUpdate);
  EXPECT_EQ(CountSets(u, "NTOs for state 1"), 1);
  QStringList expected;
  for (int i : NtoListedPairs(*ntos->NTOPairs))
    expected << QString::fromStdString(NtoPairLine(ntos->NTOPairs->Get(i)->Amplitude, ntos->NTOPairs->Get(i)->Text));
  ASSERT_FALSE(expected.isEmpty());
  EXPECT_EQ(Lines(p.lbNTOs()), expected);
  EXPECT_TRUE(expected[0].startsWith(" 9") || expected[0].startsWith(" 8")) << expected[0].toStdString();
  EXPECT_EQ(p.lbNTOs()->currentRow(), 0);
  EXPECT_EQ(p.GetActiveNTOPair(), ntos->NTOPairs->Get(0));
  const std::string warning = NtoDeexcitationWarning(state->WaveFunction->GetMaxDeexcitationAmplitude(*u->MOsSet()));
  EXPECT_EQ(p.sbNTO()->text().toStdString(), warning);
  // No surfaces yet: "Calculate 3D-surface" is offered.
  EXPECT_FALSE(p.btnCalculate3D()->isHidden());
  EXPECT_TRUE(p.pNTO3D()->isHidden());
  // Showing the state again adds no second set.
  w.ChooseState(1);
  w.ChooseState(0);
  EXPECT_EQ(CountSets(u, "NTOs for state 1"), 1);
  EXPECT_EQ(CountSets(u, "NTOs for state 2"), 1);
}

// "Analyze NTO contributions" is offered exactly on the NTO page of "Advanced" with an active
// calculation and a state that has NTOs; from the menu or a double click on a pair it opens the MO
// composition report of the calculation over the state's NTO set.  The pair list is wide enough
// for its lines.
TEST(NtoPage, DvbAnalyzeNTOContributionsOpensTheCompositionReport) {
  TNtoWin w;
  TFakeProgress progress;
  TMoUnit* u = w.LoadDvb();
  if (!u) GTEST_SKIP() << "fixture missing";
  w.ChooseState(0);
  TNtoPage& p = w.Page();
  TNTOs* ntos = w.Spectrum()->ExcitedStates()->Get(0)->WaveFunction->NTOs();
  ASSERT_NE(ntos, nullptr);
  QAction* analyze = w.win.Action("Analyze NTO contributions");
  ASSERT_NE(analyze, nullptr);
  w.win.UpdateActions();
  EXPECT_TRUE(analyze->isEnabled());
  // Not on the "Diagram" page, nor on "Simple".
  w.win.LowerTabs()->setCurrentIndex(0);
  EXPECT_FALSE(analyze->isEnabled());
  w.win.LowerTabs()->setCurrentIndex(1);
  EXPECT_TRUE(analyze->isEnabled());
  w.win.pgSpectr()->setCurrentIndex(0);
  w.win.UpdateActions();
  EXPECT_FALSE(analyze->isEnabled());
  w.win.pgSpectr()->setCurrentIndex(1);
  w.win.UpdateActions();
  EXPECT_TRUE(analyze->isEnabled());

  // Every pair line shows whole in the list.
  QApplication::processEvents();
  const QFontMetrics fm(p.lbNTOs()->font());
  for (int i = 0; i < p.lbNTOs()->count(); ++i)
    EXPECT_LE(fm.horizontalAdvance(p.lbNTOs()->item(i)->text()), p.lbNTOs()->viewport()->width())
        << p.lbNTOs()->item(i)->text().toStdString();
  EXPECT_EQ(p.pNTOsList()->width(), p.ListWidth());
  w.win.grab().save(zt_test::OutputDir() + "/spectrum_nto_page_pairs.png");

  struct TSeen {
    TMoUnit* unit = nullptr;
    TCustomOrbitalsSet* set = nullptr;
    QString row;
    int opened = 0;
  } seen;
  // The report's answer: a timer of this test's own, so that none is left for a later test.
  QTimer timer;
  timer.setSingleShot(true);
  auto answer = [&seen, &timer] {
    QObject::disconnect(&timer, nullptr, nullptr, nullptr);
    timer.callOnTimeout([&seen] {
      auto* r = qobject_cast<TfrToolAOPopulationsInEachMO*>(QApplication::activeModalWidget());
      ASSERT_NE(r, nullptr);
      ++seen.opened;
      seen.unit = r->FMoUnit;
      seen.set = r->GetSelectedOrbitalsSet();
      if (QListWidgetItem* item = r->lbCustomOrbitalSets()->currentItem()) seen.row = item->text();
      r->btn1()->click();
    });
    timer.start(0);
  };
  answer();
  analyze->trigger();
  EXPECT_EQ(seen.opened, 1);
  EXPECT_EQ(seen.unit, u);
  EXPECT_EQ(seen.set, ntos->NTOSet.get());
  EXPECT_TRUE(seen.row.contains("NTOs for state 1")) << seen.row.toStdString();
  // A double click on a pair does the same, with the mouse as the user gives it: its first click
  // refreshes the page under the pressed line.  Each pair line opens the report once.
  QListWidget* list = p.lbNTOs();
  ASSERT_GT(list->count(), 0);
  for (int row = 0; row < list->count(); ++row) {
    SCOPED_TRACE(row);
    seen = TSeen{};
    answer();
    const QPoint at = list->visualItemRect(list->item(row)).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    EXPECT_EQ(list->currentRow(), row);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    timer.stop();
    EXPECT_EQ(seen.opened, 1);
    EXPECT_EQ(seen.set, ntos->NTOSet.get());
    EXPECT_EQ(list->currentRow(), row);
  }
  // Without a document nothing is offered.
  w.win.SetDocument(nullptr, nullptr, true);
  w.win.UpdateActions();
  EXPECT_FALSE(analyze->isEnabled());
}

TEST(NtoPage, DvbMemoryRuleCalculateAndClean) {
  TNtoWin w;
  TFakeProgress progress;
  TMoUnit* u = w.LoadDvb();
  if (!u) GTEST_SKIP() << "fixture missing";
  w.ChooseState(0);
  TNtoPage& p = w.Page();
  ASSERT_NE(p.GetActiveNTOPair(), nullptr);
  double box[6];
  ASSERT_TRUE(NtoPictureBox(*u, 3.5, box));
  const int64_t need = EstimateIsoSurfaceMB(box[0], box[1], box[2], box[3], box[4], box[5], p.PointsPerAng());
  ScriptedDialogService dialogs;
  // Available = need: refused with the box, the 3D area stays hidden.
  p.AvailableMemoryMB = [need] { return need; };
  p.Calculate3D();
  EXPECT_TRUE(p.LastOutOfMemory);
  EXPECT_EQ(p.LastGridsStarted, 0);
  EXPECT_EQ(dialogs.MessageTexts(), QStringList{QString::fromUtf8("Out of memory.\r Please use fewer points per \u00c5 (a coarser grid).")});
  ASSERT_EQ(dialogs.Calls().size(), 1u);
  EXPECT_EQ(dialogs.Calls()[0].Buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
  EXPECT_TRUE(p.pNTO3D()->isHidden());
  EXPECT_FALSE(p.btnCalculate3D()->isHidden());
  EXPECT_EQ(w.Cache().Count(), 0);
  // One more MB: both surfaces, shown with the molecule.
  p.AvailableMemoryMB = [need] { return need + 1; };
  progress.Bar.Positions.clear();
  progress.Bar.RangeStarts.clear();
  progress.Bar.OnPosition = [&](int) { w.win.SetDocument(nullptr, nullptr, true); };  // ignored meanwhile
  p.Calculate3D();
  progress.Bar.OnPosition = nullptr;
  EXPECT_EQ(w.win.Document, w.doc.get());
  EXPECT_FALSE(p.LastOutOfMemory);
  EXPECT_EQ(p.LastGridsStarted, 2);
  EXPECT_EQ(w.Cache().Count(), 2);
  EXPECT_FALSE(p.pNTO3D()->isHidden());
  EXPECT_TRUE(p.btnCalculate3D()->isHidden());
  EXPECT_EQ(p.NTOFrom.Count(), 2);  // molecule and hole
  EXPECT_EQ(p.NTOTo.Count(), 2);
  EXPECT_GT(p.HoleScene().Objects().Count(), 2);
  EXPECT_GT(p.ParticleScene().Objects().Count(), 2);
  EXPECT_FALSE(IsProgressShown());
  EXPECT_FALSE(w.win.DontUpdate);
  // The hole grid stays within the first half of the bar; the end reaches 100 %.
  ASSERT_FALSE(progress.Bar.Positions.empty());
  for (size_t i = 0; i < progress.Bar.Positions.size(); ++i)
    if (progress.Bar.RangeStarts[i] == 0.0) {
      EXPECT_LE(progress.Bar.Positions[i], 50);
    }
  EXPECT_EQ(progress.Bar.Positions.back(), 100);
  // Views are new and invisible in the cache; the page shows them anyway.
  EXPECT_FALSE(w.Cache().Get(0)->GetVisible());
  // The isovalue reaches every cached view.
  p.seIsovalue3D()->setValue(0.05);
  EXPECT_DOUBLE_EQ(w.Cache().Get(0)->IsoValue(), 0.05);
  EXPECT_DOUBLE_EQ(w.Cache().Get(1)->IsoValue(), 0.05);
  // A Clean empties the page's lists and scenes before the views go; a repaint then is harmless.
  w.Cache().Clean();
  EXPECT_EQ(p.NTOFrom.Count(), 0);
  EXPECT_EQ(p.NTOTo.Count(), 0);
  EXPECT_EQ(p.HoleScene().Objects().Count(), 0);
  EXPECT_EQ(p.ParticleScene().Objects().Count(), 0);
  p.repaint();
  p.Update3D();
  EXPECT_FALSE(p.btnCalculate3D()->isHidden());
}

TEST(NtoPage, DvbCancelDuringHoleOrParticleKeepsNothingPartial) {
  TNtoWin w;
  TFakeProgress progress;
  TMoUnit* u = w.LoadDvb();
  if (!u) GTEST_SKIP() << "fixture missing";
  w.ChooseState(0);
  TNtoPage& p = w.Page();
  ASSERT_NE(p.GetActiveNTOPair(), nullptr);
  // During the hole grid.
  progress.Bar.OnPosition = [](int pos) {
    if (pos >= 10 && pos < 50) CancelProgress();
  };
  p.Calculate3D();
  EXPECT_EQ(w.Cache().Count(), 0);
  EXPECT_EQ(w.Cache().GetMemoryMB(), 1);
  EXPECT_EQ(p.LastGridsStarted, 1);  // no particle grid
  EXPECT_FALSE(IsProgressShown());
  EXPECT_FALSE(w.win.DontUpdate);
  EXPECT_FALSE(p.btnCalculate3D()->isHidden());
  // During the particle grid: the complete hole view stays, no particle view.
  progress.Bar.OnPosition = [](int pos) {
    if (pos >= 60 && pos < 100) CancelProgress();
  };
  p.Calculate3D();
  progress.Bar.OnPosition = nullptr;
  EXPECT_EQ(p.LastGridsStarted, 2);
  ASSERT_EQ(w.Cache().Count(), 1);
  EXPECT_TRUE(w.Cache().Get(0)->CubeData()->IsComplete());
  EXPECT_FALSE(p.btnCalculate3D()->isHidden());
  EXPECT_TRUE(p.pNTO3D()->isHidden());
  EXPECT_FALSE(IsProgressShown());
  EXPECT_FALSE(w.win.DontUpdate);
}

TEST(NtoPage, DvbBatchThresholdTextsCacheAndSecondRun) {
  TNtoWin w;
  TFakeProgress progress;
  TMoUnit* u = w.LoadDvb();
  if (!u) GTEST_SKIP() << "fixture missing";
  // State 2 gets its NTOs on the page first.
  w.ChooseState(1);
  ASSERT_EQ(CountSets(u, "NTOs for state 2"), 1);
  TCalculatedSpectr* spectrum = w.Spectrum();
  TfrEstimateNTOs d;
  d.RunDialog = [](QDialog&) { return 0; };
  d.ShowFromSpectr(spectrum, w.doc.get(), u);
  ASSERT_EQ(d.Lines().size(), 10u);
  EXPECT_EQ(d.Lines()[0].substr(0, 22),
            NtoBatchStateLine(1, spectrum->ExcitedStates()->Get(0)->Energy(), spectrum->EnergyShift(),
                              spectrum->ExcitedStates()->Get(0)->OscillForce, "", w.doc->SpectrEnergyUnit()));
  d.cbGridSize()->setCurrentIndex(0);
  // State 1's pairs weigh 0.9, 0.35 and 0.1 (the rest nothing).
  TExcitedState* s1 = spectrum->ExcitedStates()->Get(0);
  TNTOs* ntos = NtoEnsureNTOs(*u, *spectrum, *s1, 1);
  ASSERT_NE(ntos, nullptr);
  ASSERT_GE(ntos->NTOPairs->Count(), 2);
  if (ntos->NTOPairs->Count() < 3) {  // a third pair (below the threshold) made by hand
    const TNTOPair* p0 = ntos->NTOPairs->Get(0);
    ntos->NTOPairs->Add(std::make_unique<TNTOPair>(p0->FromOrb, p0->ToOrb, 0.1, p0->ParentNTOSet, p0->Text));
  }
  const double weights[] = {0.9, 0.35, 0.1};
  for (int i = 0; i < ntos->NTOPairs->Count(); ++i) ntos->NTOPairs->Get(i)->Amplitude = i < 3 ? weights[i] : 0.0;
  d.Tick(0, true);
  const int before = w.Cache().Count();
  d.Calculate();
  EXPECT_EQ(d.result(), QDialog::Accepted);
  EXPECT_EQ(d.LastGridsStarted, 4);
  EXPECT_EQ(w.Cache().Count(), before + 4);
  for (int i = 0; i < w.Cache().Count(); ++i) {
    EXPECT_FALSE(w.Cache().Get(i)->GetVisible());
    EXPECT_DOUBLE_EQ(w.Cache().Get(i)->IsoValue(), 0.02);
  }
  ASSERT_EQ(progress.Texts.size(), 2u);
  EXPECT_EQ(progress.Texts[0],
            "Calculating NTO pair surfaces 1 out of 2\r\n for exctited state #1 out of 1, please wait...");
  EXPECT_EQ(progress.Texts[1],
            "Calculating NTO pair surfaces 2 out of 2\r\n for exctited state #1 out of 1, please wait...");
  EXPECT_FALSE(IsProgressShown());
  // Again, with state 2 too: nothing sampled for state 1, no second set for either state.
  d.Tick(1, true);
  const int cached = w.Cache().Count();
  d.Calculate();
  EXPECT_EQ(CountSets(u, "NTOs for state 1"), 1);
  EXPECT_EQ(CountSets(u, "NTOs for state 2"), 1);
  const int state2Pairs = static_cast<int>(NtoBatchPairs(*spectrum->ExcitedStates()->Get(1)->WaveFunction->NTOs()->NTOPairs, 0.3).size());
  EXPECT_EQ(d.LastGridsStarted, 2 * state2Pairs);
  EXPECT_EQ(w.Cache().Count(), cached + 2 * state2Pairs);
  // The batch's memory rule counts what the cache holds.
  double box[6];
  ASSERT_TRUE(NtoPictureBox(*u, 3.5, box));
  const int64_t need = EstimateIsoSurfaceMB(box[0], box[1], box[2], box[3], box[4], box[5], 1);
  ScriptedDialogService dialogs;
  d.cbGridSize()->setCurrentIndex(4);
  d.seGrid3DStep()->setValue(1);
  d.seMinNTOWeight()->setValue(1);
  d.Tick(1, false);
  d.Tick(2, true);
  const int64_t held = w.Cache().GetMemoryMB();
  d.AvailableMemoryMB = [need, held] { return need + held; };
  d.Calculate();
  EXPECT_TRUE(d.LastOutOfMemory);
  EXPECT_EQ(d.LastGridsStarted, 0);
  EXPECT_EQ(dialogs.MessageTexts(), QStringList{QString::fromUtf8("Out of memory.\r Please use fewer points per \u00c5 (a coarser grid).")});
  EXPECT_EQ(CountSets(u, "NTOs for state 3"), 1);  // its NTOs were still made
}

TEST(NtoPage, DvbBatchCancelDuringSecondPairStopsEverything) {
  TNtoWin w;
  TFakeProgress progress;
  TMoUnit* u = w.LoadDvb();
  if (!u) GTEST_SKIP() << "fixture missing";
  TCalculatedSpectr* spectrum = w.Spectrum();
  TfrEstimateNTOs d;
  d.RunDialog = [](QDialog&) { return 0; };
  d.ShowFromSpectr(spectrum, w.doc.get(), u);
  d.cbGridSize()->setCurrentIndex(0);
  d.seMinNTOWeight()->setValue(1);
  TNTOs* ntos = NtoEnsureNTOs(*u, *spectrum, *spectrum->ExcitedStates()->Get(0), 1);
  ASSERT_NE(ntos, nullptr);
  ASSERT_GE(ntos->NTOPairs->Count(), 2);
  for (int i = 0; i < ntos->NTOPairs->Count(); ++i) ntos->NTOPairs->Get(i)->Amplitude = i < 2 ? 0.5 : 0.0;
  for (int i : {0, 1, 2}) d.Tick(i, true);
  progress.Bar.OnPosition = [&](int pos) {
    if (progress.Texts.size() == 2 && pos >= 10 && pos < 50) CancelProgress();
  };
  d.Calculate();
  progress.Bar.OnPosition = nullptr;
  EXPECT_TRUE(d.LastCancelled);
  EXPECT_EQ(d.LastGridsStarted, 3);  // pair 1 both, pair 2 the cancelled hole; nothing after
  EXPECT_EQ(progress.Texts.size(), 2u);
  ASSERT_EQ(w.Cache().Count(), 2);
  for (int i = 0; i < w.Cache().Count(); ++i) EXPECT_TRUE(w.Cache().Get(i)->CubeData()->IsComplete());
  EXPECT_FALSE(IsProgressShown());
}

#endif

// ---- the window's "Rename" and "Help" -----------------------------------------------------------

TEST(NtoPage, WindowRenamesTheSelectedSpectrumAndOpensItsHelp) {
  TNtoWin w;
  auto u = zt::doctest::SmallUnit(4);
  auto s = NewObj<TCISCalculatedSpectr>();
  auto st = NewObj<TCISExcitedState>();
  st->SetEnergy(4.0);
  st->OscillForce = 0.1;
  s->ExcitedStates()->Add(st.release());
  s->Visible = true;
  s->Title = u"old";
  TCalculatedSpectr* spectrum = s.get();
  u->WorkExS()->CalculatedSpectrs->Add(s.release());
  TMoUnit* unit = u.get();
  w.doc->AddToChart1(std::move(u), false);
  unit->BuildSpectrBands();
  w.win.SetDocument(w.doc.get(), unit, true);
  QTreeWidgetItem* item = w.win.TreeItemOf(spectrum);
  ASSERT_NE(item, nullptr);
  w.win.tvListOfMoUnits()->setCurrentItem(item);
  w.win.UpdateActions();
  ASSERT_TRUE(w.win.Action("Rename")->isEnabled());
  QString caption;
  QTimer::singleShot(0, [&] {
    auto* d = qobject_cast<TfrStructureNewName*>(QApplication::activeModalWidget());
    if (!d) return;
    caption = d->windowTitle();
    d->NewNameEdit()->setText(QStringLiteral("new title"));
    d->accept();
  });
  w.win.Action("Rename")->trigger();
  EXPECT_EQ(caption, QStringLiteral("Rename \"old\" spectrum"));
  EXPECT_EQ(spectrum->Title, u"new title");
  EXPECT_EQ(item->text(0), QStringLiteral("new title"));
  TRecordingHelp help;
  w.win.Action("Help")->trigger();
  EXPECT_EQ(help.contexts, std::vector<int>{180});
}
