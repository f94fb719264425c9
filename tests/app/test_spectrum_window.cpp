// The spectrum window on the offscreen platform: binding, the tree, the lists and details (with
// the real GAMESS TD-DFT output), units, the stored range, experiments, the chart's mouse
// editing and the dialogs.  Pictures of the window go into the build tree.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFontInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QTextEdit>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QWizard>

#include <array>
#include <cmath>
#include <filesystem>
#include <memory>

#include "app/bridge/dialogservice.h"
#include "app/richtext/richeditors.h"
#include "app/spectrumwindow/spectrumdialogs.h"
#include "app/spectrumwindow/ntopage.h"
#include "app/spectrumwindow/spectrumwindow.h"
#include "app/spectrumwindow/statelist.h"
#include "app/toolwnd/colorbutton.h"
#include "app/toolwnd/elidedlabel.h"
#include "chart_test_util.h"
#include "core/energy.h"
#include "core/progress.h"
#include "document/document.h"
#include "orbitals/bands.h"
#include "orbitals/calculation.h"
#include "orbitals/spectra.h"
#include "orbitals/workmo.h"
#include "present/documentoptions.h"
#include "present/spectrumoptions.h"
#include "doc_test_util.h"
#include "spectrum_test_host.h"
#include "dialog_player.h"
#include "app/docwindow/structureloads.h"
#include "app/bridge/dialogservice.h"
#include "chem/atoms.h"
#ifdef ZT_SPECTRUM_HAVE_IMPORT
#include "import/filetype.h"
#include "import/gamessload.h"
#include "import/gaussian.h"
#include "import/moUnitRead.h"
#endif

using namespace zt;

namespace {

// Absolute path of a file under the fixtures directory; the tests check that it exists and skip
// when it is absent.
std::string Fixture(const std::string& rel) { return std::string(ZT_FIXTURES_DIR) + "/" + rel; }

// A window bound to a fresh document.
struct TWin {
  // The window is shown and events are processed before the document exists, because the document
  // is built on the window's chart axes; only then is it attached. SleepHook is replaced by one
  // that does nothing, so any pause the window asks for costs no time.
  TWin() {
    win.SleepHook = [](int) {};
    win.show();
    QApplication::processEvents();
    doc = std::make_unique<TDocument>(nullptr, win.ChartAxes());
    win.AttachDocument(*doc);
  }
  // Detaching before the document is destroyed keeps the window from holding a pointer to a freed
  // document.
  ~TWin() {
    win.DetachDocument(*doc);
    doc.reset();
  }

#ifdef ZT_SPECTRUM_HAVE_IMPORT
  // The GAMESS TD-DFT output of divinylbenzene, read and added to the document and bound to the
  // window; null when it cannot be read.
  TMoUnit* BindGamessTdDft() {
    // Loaders are registered first so that Loaders() offers the reader for this output. A failed
    // read returns null. A unit that is added is bound through the document's active calculation,
    // not through the returned pointer.
    RegisterGamessLoaders();
    auto unit = TMoUnit::CreateEmpty();
    if (!ReadFile(Loaders(), *unit, Fixture("gamess/dvb_td.out"), nullptr, kFileTypeGamess)) return nullptr;
    TMoUnit* u = doc->AddCalculation(std::move(unit));
    if (u) Bind(doc->ActiveMoUnit());
    return u;
  }
#endif

  // A calculation with one visible Gauss spectrum of the states (eV, f).
  TMoUnit* AddUnit(const std::string& name, const std::vector<std::pair<double, double>>& states) {
    // A few orbitals, so that the calculation counts as drawable (bands are hit only then).
    auto u = zt::doctest::SmallUnit(4);
    u->SetName(name);
    auto s = NewObj<TCISCalculatedSpectr>();
    // States are numbered from 1 in the order given. Each gets its energy in eV and its oscillator
    // strength.
    int n = 1;
    for (const auto& [e, f] : states) {
      auto st = NewObj<TCISExcitedState>();
      st->SetEnergy(e);
      st->OscillForce = f;
      st->Number = n++;
      // release() hands the state to the spectrum's list, which keeps it from then on.
      s->ExcitedStates()->Add(st.release());
    }
    // The spectrum is visible and titled after its calculation, with sticks and envelope in two
    // different colours that the paint checks can tell apart.
    s->Visible = true;
    s->Title = u"spectrum of " + std::u16string(name.begin(), name.end());
    s->SpectrBandsLineType->PenColor = 0x000000FF;
    s->SpectrShape->ShapeLineType->PenColor = 0x00FF0000;
    u->WorkExS()->CalculatedSpectrs->Add(s.release());
    // The raw pointer is taken before the unit is moved into the document, which owns it
    // afterwards.
    TMoUnit* p = u.get();
    doc->AddToChart1(std::move(u), false);
    // Bands are built only after the unit is in the document. Clicks and connectors on the chart
    // look for these bands.
    p->BuildSpectrBands();
    return p;
  }
  // The i-th calculated spectrum of the calculation, the first by default.
  TCalculatedSpectr* Spectrum(TMoUnit* u, int i = 0) { return u->WorkExS()->CalculatedSpectrs->Get(i); }

  // Binds the calculation to the window with the third argument true, then paints once so that
  // geometry helpers such as X and MidY see the new layout.
  void Bind(TMoUnit* u) {
    win.SetDocument(doc.get(), u, true);
    Paint();
  }
  // Lays the window out (pending layout requests) and paints the chart once.
  QImage Paint() {
    QApplication::processEvents();
    // grab renders the chart widget after layout, so the picture is what the chart would draw on
    // screen.
    return win.SpectrChart()->grab().toImage();
  }
  void Save(const char* name) {
    // Pending events are handled first so that the saved picture shows the layout after the last
    // change.
    QApplication::processEvents();
    win.grab().save(zt_test::OutputDir() + "/" + name);
  }

  TChartWidget* Chart() { return win.SpectrChart(); }
  // The pixel column of an energy in eV, mapped through the window's viewport; it holds for the
  // layout of the last paint.
  int X(double ev) { return win.Viewport().EnergyToScreenX(ev); }
  int MidY() {
    // The middle row of the plot rectangle, used as a row that lies inside the plot whatever the
    // window size.
    const TRect r = Chart()->Geometry().PlotRect();
    return (r.Top + r.Bottom) / 2;
  }
  // The document's undo stack for spectrum edits. It is separate from the MO stack, which several
  // tests check is left untouched.
  TUndoRedoActionList& SpectrStack() { return *doc->UndoRedoActionListSpectr; }

  // Mouse gestures as press, moves with the button held, release.
  void Press(QPoint p, Qt::KeyboardModifiers m = Qt::NoModifier, Qt::MouseButton b = Qt::LeftButton) {
    // The pressed button is both the event's button and its set of held buttons.
    QMouseEvent e(QEvent::MouseButtonPress, p, Chart()->mapToGlobal(p), b, b, m);
    QApplication::sendEvent(Chart(), &e);
  }
  void Move(QPoint p, Qt::MouseButtons held = Qt::LeftButton, Qt::KeyboardModifiers m = Qt::NoModifier) {
    // A move carries no button of its own, only the held set; passing Qt::NoButton as the held set
    // makes it a hover.
    QMouseEvent e(QEvent::MouseMove, p, Chart()->mapToGlobal(p), Qt::NoButton, held, m);
    QApplication::sendEvent(Chart(), &e);
  }
  void Release(QPoint p, Qt::KeyboardModifiers m = Qt::NoModifier, Qt::MouseButton b = Qt::LeftButton) {
    // After a release no button is held.
    QMouseEvent e(QEvent::MouseButtonRelease, p, Chart()->mapToGlobal(p), b, Qt::NoButton, m);
    QApplication::sendEvent(Chart(), &e);
  }
  void Click(QPoint p, Qt::KeyboardModifiers m = Qt::NoModifier) {
    Press(p, m);
    Release(p, m);
  }
  // Five moves at fifths of the way, the last on b, then the release. From (0,0) to (50,0) the
  // moves land at x = 10, 20, 30, 40 and 50.
  void Drag(QPoint a, QPoint b, Qt::KeyboardModifiers m = Qt::NoModifier) {
    Press(a, m);
    for (int i = 1; i <= 5; ++i) Move(a + (b - a) * i / 5, Qt::LeftButton, m);
    Release(b, m);
  }
  void DoubleClick(QPoint p) {
    QMouseEvent e(QEvent::MouseButtonDblClick, p, Chart()->mapToGlobal(p), Qt::LeftButton, Qt::LeftButton,
                  Qt::NoModifier);
    QApplication::sendEvent(Chart(), &e);
  }
  void Key(int key) {
    // Only a key press is sent, with no release.
    QKeyEvent e(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(Chart(), &e);
  }

  // Declared before win, whose initializer takes its address, so the tool state exists first. doc
  // is created later, in the constructor body.
  ToolState tools;
  TfrToolSpectr win{nullptr, &tools};
  std::unique_ptr<TDocument> doc;
};

// The texts of a list widget's items in row order, so the two state lists can be compared line by
// line.
QStringList Lines(QListWidget* list) {
  QStringList l;
  for (int i = 0; i < list->count(); ++i) l << list->item(i)->text();
  return l;
}

}  // namespace

// ---- the real spectrum ---------------------------------------------------------------------------

#ifdef ZT_SPECTRUM_HAVE_IMPORT
TEST(SpectrumWindow, GamessTdDftListDetailsAndKeys) {
  if (!std::filesystem::exists(Fixture("gamess/dvb_td.out"))) GTEST_SKIP() << "fixture missing";
  TWin w;
  // Reads the output, adds it to the document and binds it to the window.
  TMoUnit* u = w.BindGamessTdDft();
  ASSERT_NE(u, nullptr);
  ASSERT_EQ(w.win.ActiveMoUnitOfWindow(), u);
  // The spectrum is checked in the tree.
  QTreeWidget* tree = w.win.tvListOfMoUnits();
  ASSERT_EQ(tree->topLevelItemCount(), 1);
  ASSERT_GE(tree->topLevelItem(0)->childCount(), 1);
  // The first child of the only calculation is its calculated spectrum, which is visible after
  // reading.
  EXPECT_EQ(tree->topLevelItem(0)->child(0)->checkState(0), Qt::Checked);
  // Ten states; both lists hold the same lines.
  const QStringList lines = Lines(w.win.lbSpectr());
  ASSERT_EQ(lines.size(), 10);
  // Each line starts with the state number, its energy in the current unit and its strength, each
  // in a fixed-width column.
  EXPECT_TRUE(lines[0].startsWith(" 1    4.488   0.672  ")) << lines[0].toStdString();
  EXPECT_EQ(Lines(w.win.lbSpectrS()), lines);
  // Down on the chart: state 2; Left on state 10 wraps to state 1.
  TCalculatedSpectr* s = w.win.GetActiveCalculatedSpectr();
  ASSERT_NE(s, nullptr);
  // Keys go to the chart widget. Down from index 0 moves to index 1, and the advanced list
  // follows; Left from index 9, the last of ten states, wraps to index 0.
  s->SetActiveExcitedStateIndex(0);
  w.Key(Qt::Key_Down);
  EXPECT_EQ(s->ActiveExcitedStateIndex(), 1);
  EXPECT_EQ(w.win.lbSpectr()->currentRow(), 1);
  s->SetActiveExcitedStateIndex(9);
  w.Key(Qt::Key_Left);
  EXPECT_EQ(s->ActiveExcitedStateIndex(), 0);
  // MO names off, contributions on: GAMESS prints amplitudes whose squares sum to 1, so the
  // 0.971 amplitude reads 0.97 and 94 %, not 1.37 and 189 %.
  w.doc->Options()->SpectrumDiagramOption->ReplaceMONumByName = false;
  // ContributionView 1 shows each excitation's weight as a percentage. 0.971 squared is 0.943,
  // printed as 94 %. Scaled by the square root of 2 it would read 1.37 and 189 %.
  w.doc->Options()->SpectrumDiagramOption->ContributionView = 1;
  // ChooseState refills the details of state 0 under the new options.
  w.win.ChooseState(0);
  const QString details = w.win.m1()->toPlainText();
  EXPECT_TRUE(details.contains("35 -> 36   0.97 (94%)")) << details.toStdString();
  EXPECT_FALSE(details.contains("1.37"));
  // The simple page's details hold the same text.
  EXPECT_EQ(w.win.m1S()->toPlainText(), details);
  w.Save("spectrum_window_gamess_dvb_td.png");
}
// Whether `shown` is `full` whole, or its leading whole words (a blank follows them in `full`)
// ended with an ellipsis.
bool WholeOrCutAtAWord(const QString& full, const QString& shown) {
  // Example: with full "Hole of state 1", a shown "Hole of…" passes because full[7] is a blank,
  // while "Hole o…" fails on the 'f'. A bare ellipsis fails because its lead is empty, and a lead
  // as long as full fails because nothing was cut.
  if (shown == full) return true;
  if (!shown.endsWith(QStringLiteral("\u2026"))) return false;
  const QString lead = shown.chopped(1);
  return !lead.isEmpty() && full.startsWith(lead) && full.size() > lead.size() && full[lead.size()] == QLatin1Char(' ');
}

// At the widths the docked spectrum window starts with on small screens, with the real TD-DFT
// output: the symmetry in the status bar is whole, and on the NTO page the hole and particle
// captions show whole words (with "…" when cut) beside their toolbars, never over them.
TEST(SpectrumWindow, NarrowWindowKeepsTheNumbersTheAmplitudesAndTheCaptionsReadable) {
  if (!std::filesystem::exists(Fixture("gamess/dvb_td.out"))) GTEST_SKIP() << "fixture missing";
  TWin w;
  ASSERT_NE(w.BindGamessTdDft(), nullptr);
  w.win.ChooseState(0);
  // From the narrowest start-up width to a wide window: the state list's number columns (number,
  // energy, strength) lie whole in the list, and nothing of an amplitude line with its
  // coefficient lies beyond the details' edge.
  for (int width = 500; width <= 960; width += 10) {
    // Widths run from 500 to 960 in steps of 10, 47 sizes, and each is laid out before it is
    // measured.
    SCOPED_TRACE(width);
    w.win.resize(width, w.win.height());
    QApplication::processEvents();
    QHeaderView* header = w.win.pPeaksHeader();
    // Sections 0 to 2 are the number, energy and strength columns; their sum must fit the list's
    // viewport.
    const int numbers = header->sectionSize(0) + header->sectionSize(1) + header->sectionSize(2);
    EXPECT_LE(numbers, w.win.lbSpectr()->viewport()->width());
    QPlainTextEdit* details = w.win.m1();
    ASSERT_TRUE(details->toPlainText().contains("->")) << details->toPlainText().toStdString();
    // A horizontal scroll bar maximum of 0 means no line of the details is wider than the editor.
    EXPECT_EQ(details->horizontalScrollBar()->maximum(), 0) << details->toPlainText().toStdString();
  }
  // Two narrow start-up widths, used for the status bar and the NTO captions.
  for (const int width : {511, 541}) {
    SCOPED_TRACE(width);
    w.win.resize(width, w.win.height());
    // The first lower tab is selected before measuring, so the status bar reflects the state page.
    w.win.LowerTabs()->setCurrentIndex(0);
    QApplication::processEvents();
    // The symmetry of the chosen state.
    QLabel* symmetry = w.win.StatusPanel(1);
    ASSERT_TRUE(symmetry->text().startsWith("Symmetry = ")) << symmetry->text().toStdString();
    // The whole symmetry text must fit the label's content width, so none of it is clipped.
    EXPECT_LE(symmetry->fontMetrics().horizontalAdvance(symmetry->text()), symmetry->contentsRect().width())
        << symmetry->text().toStdString();
    w.Save(("spectrum_window_narrow_" + std::to_string(width) + ".png").c_str());
    // The NTO page's captions beside their toolbars.
    w.win.LowerTabs()->setCurrentIndex(1);
    w.win.NtoPage()->pNTO3D()->show();  // as "Calculate 3D-surface" shows it
    QApplication::processEvents();
    for (QWidget* box : {w.win.NtoPage()->pGLPanel1(), w.win.NtoPage()->pGLPanel2()}) {
      // Each panel holds one elided caption and one toolbar, found by their types.
      auto* caption = box->findChild<TElidedLabel*>();
      auto* bar = box->findChild<QToolBar*>();
      ASSERT_TRUE(caption && bar);
      SCOPED_TRACE(caption->text().toStdString());
      // The shown text is either the whole caption or cut at a word with an ellipsis. It must fit
      // the label, and the label must not overlap the toolbar.
      EXPECT_TRUE(WholeOrCutAtAWord(caption->text(), caption->ShownText())) << caption->ShownText().toStdString();
      EXPECT_LE(caption->fontMetrics().horizontalAdvance(caption->ShownText()), caption->contentsRect().width());
      EXPECT_FALSE(caption->geometry().intersects(bar->geometry()));
    }
    w.Save(("spectrum_window_narrow_" + std::to_string(width) + "_nto.png").c_str());
  }
}
#endif

// ---- hand-made documents ---------------------------------------------------------------------------

TEST(SpectrumWindow, BindingRulesAndTheTree) {
  TWin w;
  // Two calculations. b is bound, and the tree lists both in the document's order with a first;
  // AddUnit titles each spectrum after its calculation.
  TMoUnit* a = w.AddUnit("a", {{3.0, 0.1}, {4.0, 0.2}});
  TMoUnit* b = w.AddUnit("b", {{3.5, 0.3}});
  w.Bind(b);
  EXPECT_EQ(w.win.ActiveMoUnitOfWindow(), b);
  ASSERT_EQ(w.win.tvListOfMoUnits()->topLevelItemCount(), 2);
  EXPECT_EQ(w.win.tvListOfMoUnits()->topLevelItem(0)->text(0), QString::fromStdString(a->Name()));
  EXPECT_EQ(w.win.tvListOfMoUnits()->topLevelItem(0)->child(0)->text(0), "spectrum of a");
  // Without a calculation asked for, none is active.
  w.win.SetDocument(w.doc.get(), nullptr, true);
  // With no calculation bound, the half-width editor is disabled.
  EXPECT_EQ(w.win.ActiveMoUnitOfWindow(), nullptr);
  EXPECT_FALSE(w.win.seHalfWidth()->isEnabled());
  // A loading document is never bound.
  TDocument other(nullptr, w.win.ChartAxes());
  // The other document shares the window's chart axes. Because it is marked Loading, it is refused
  // and the window keeps its own document.
  other.Loading = true;
  w.win.SetDocument(&other, nullptr, true);
  EXPECT_EQ(w.win.Document, w.doc.get());
  // Nothing while DontUpdate.
  w.win.DontUpdate = true;
  // Even a null document is ignored while DontUpdate is set.
  w.win.SetDocument(nullptr, nullptr, true);
  EXPECT_EQ(w.win.Document, w.doc.get());
  w.win.DontUpdate = false;
  w.Bind(a);
  // Binding works again once DontUpdate is cleared, and the editors are enabled.
  EXPECT_EQ(w.win.ActiveMoUnitOfWindow(), a);
  EXPECT_TRUE(w.win.seHalfWidth()->isEnabled());
}

TEST(SpectrumWindow, BindingTheBetaHalfMakesTheAlphaActive) {
  TWin w;
  TMoUnit* alpha = w.AddUnit("uhf", {{3.0, 0.1}});
  // Builds the beta twin of alpha, links the two and gives them orbital kinds 1 and 2. The test
  // skips when the added unit does not take the beta kind.
  std::unique_ptr<TMoUnit> betaOwned = alpha->CreateOtherSpinMoUnit();
  TMoUnit* beta = betaOwned.get();
  TMoUnit::LinkTwins(*alpha, *beta);
  alpha->SetKindActiveOrb(1);
  beta->SetKindActiveOrb(2);
  w.doc->AddToChart1(std::move(betaOwned), false);
  if (!beta->IsBeta()) GTEST_SKIP() << "an empty calculation takes no kind";
  w.Bind(beta);
  // Binding the beta half puts the alpha half in the window, and only one of the pair is offered
  // as a choice.
  EXPECT_EQ(w.win.ActiveMoUnitOfWindow(), alpha);
  EXPECT_EQ(w.win.AvailableMoUnits().size(), 1u);
}

TEST(SpectrumWindow, UntickingTheOnlyVisibleSpectrumAndThenAll) {
  TWin w;
  TMoUnit* a = w.AddUnit("a", {{3.0, 0.1}, {4.0, 0.2}});
  // The calculation has one calculated spectrum and one experiment of three points.
  zt_test::TSpectrumTestHost::AddExperiment(a, {{3.0, 1}, {3.5, 2}, {4.0, 1}});
  w.win.SetDocument(w.doc.get(), a, true);
  QTreeWidgetItem* calc = w.win.TreeItemOf(w.Spectrum(a));
  ASSERT_NE(calc, nullptr);
  w.win.tvListOfMoUnits()->setCurrentItem(calc);
  // The spectrum's item is made current and then unchecked, which clears Visible. With no visible
  // calculated spectrum left, no calculation is active, the shape controls are disabled, and the
  // state lists and details are empty.
  calc->setCheckState(0, Qt::Unchecked);
  EXPECT_FALSE(w.Spectrum(a)->Visible);
  EXPECT_EQ(w.win.ActiveMoUnitOfWindow(), nullptr);
  EXPECT_FALSE(w.win.cbShapeType()->isEnabled());
  EXPECT_FALSE(w.win.seHalfWidth()->isEnabled());
  EXPECT_EQ(w.win.lbSpectr()->count(), 0);
  EXPECT_EQ(w.win.lbSpectrS()->count(), 0);
  EXPECT_TRUE(w.win.m1()->toPlainText().isEmpty());
  // The experiment still shows the chart.
  EXPECT_FALSE(w.Chart()->isHidden());
  // Child 1 is the experiment, after the calculated spectrum. Unchecking it leaves nothing
  // visible, so the chart is hidden behind a message and Zoom in is disabled.
  QTreeWidgetItem* exp = w.win.tvListOfMoUnits()->topLevelItem(0)->child(1);
  w.win.tvListOfMoUnits()->setCurrentItem(exp);
  exp->setCheckState(0, Qt::Unchecked);
  EXPECT_TRUE(w.Chart()->isHidden());
  EXPECT_EQ(w.win.PanelMessage()->text(), "No visible spectroscopic data available; check some spectra");
  w.win.UpdateActions();
  EXPECT_FALSE(w.win.Action("Zoom in")->isEnabled());
  w.Save("spectrum_window_nothing_visible.png");
}

TEST(SpectrumWindow, ClickOnTheChartBetweenTwoCalculations) {
  TWin w;
  // A state at 3.9 eV in a and one at 3.95 eV in b lie 0.05 eV apart; the range 1 to 6 eV puts
  // both on the chart.
  TMoUnit* a = w.AddUnit("a", {{2.0, 0.1}, {3.9, 0.1}});
  TMoUnit* b = w.AddUnit("b", {{3.95, 0.1}, {5.0, 0.1}});
  w.Bind(a);
  w.Spectrum(a)->SetActiveExcitedStateIndex(0);
  w.win.Viewport().SetEnergyRange(false, 1, false, w.win.Viewport().AxisMinimum(), w.win.Viewport().AxisMaximum(), 1,
                                  6);
  w.Paint();
  // A click at b's 3.95 eV band makes b the window's calculation with its first state active, and
  // the list then shows b's two states.
  w.Click(QPoint(w.X(3.95), w.MidY()));
  EXPECT_EQ(w.win.ActiveMoUnitOfWindow(), b);
  EXPECT_EQ(w.Spectrum(b)->ActiveExcitedStateIndex(), 0);
  EXPECT_EQ(w.win.lbSpectr()->count(), 2);
  EXPECT_TRUE(w.win.lbSpectr()->item(0)->text().startsWith(" 1    3.950"));
}

TEST(SpectrumWindow, ListFontIsFixedPitch) {
  TWin w;
  // QFontInfo reports the font actually resolved, so the check holds for the font the platform
  // supplies, not only the one requested.
  const QFontInfo info(w.win.lbSpectr()->font());
  EXPECT_TRUE(info.fixedPitch()) << info.family().toStdString();
  EXPECT_EQ(w.win.lbSpectr()->font().pixelSize(), 12);
  EXPECT_TRUE(QFontInfo(w.win.m1()->font()).fixedPitch());
}

TEST(SpectrumWindow, GreekStateTitleSurvivesSaveAndReopen) {
  // The document is saved in a first scope and reopened in a fresh window, so the load shares
  // nothing with the first window.
  const std::string file = (std::filesystem::temp_directory_path() / "zt_spectrum_title.orbs").string();
  {
    TWin w;
    TMoUnit* a = w.AddUnit("a", {{3.0, 0.1}, {4.0, 0.0123}});
    w.Bind(a);
    w.win.ChooseState(1);
    // RunDialog stands in for the modal loop: the lambda fills the title dialog and returns its
    // result.
    w.win.RunDialog = [](QDialog& d) {
      auto& t = static_cast<TfrToolSpectrTitle&>(d);
      t.eTitle()->clear();
      // Double clicks on alpha and pi of the map.
      t.AppendCharacter(0x03B1 - 0x0370);
      // AppendCharacter takes a code point's offset from U+0370, the start of the Greek block.
      // Alpha, U+03B1, is offset 0x41 and pi, U+03C0, is 0x50.
      t.AppendCharacter(0x03C0 - 0x0370);
      EXPECT_EQ(t.eTitle()->text(), QString::fromUtf8("\xCE\xB1\xCF\x80"));
      return int(QDialog::Accepted);
    };
    w.win.SetExcitedStateTitle();
    // The title follows the strength in the list line; 0.0123 is printed with three decimals as
    // 0.012.
    EXPECT_EQ(w.win.lbSpectr()->item(1)->text(), QString::fromUtf8(" 2    4.000   0.012  \xCE\xB1\xCF\x80"));
    w.doc->SaveToOrbsFile(file);
  }
  TWin w2;
  ASSERT_TRUE(w2.doc->LoadFromOrbsFile(file));
  TMoUnit* u = w2.doc->WorkMo->ListOfMoUnit()->Get(0);
  w2.Bind(u);
  ASSERT_EQ(w2.win.lbSpectr()->count(), 2);
  EXPECT_EQ(w2.win.lbSpectr()->item(1)->text(), QString::fromUtf8(" 2    4.000   0.012  \xCE\xB1\xCF\x80"));
  // The temporary file is removed at the end.
  std::filesystem::remove(file);
}

TEST(SpectrumWindow, TotalEnergyInTheTitleDialog) {
  TWin w;
  // A state at 1 hartree, given in eV, on a reference energy of -100 hartree: the title dialog
  // shows their sum, -99. The dialog is rejected, so nothing changes.
  TMoUnit* a = w.AddUnit("a", {{kEVPerHartree, 0.1}});
  w.Spectrum(a)->RefEnergy = -100 * kEVPerHartree;
  w.Bind(a);
  QString total;
  w.win.RunDialog = [&](QDialog& d) {
    total = static_cast<TfrToolSpectrTitle&>(d).eTotalEnergy()->text();
    return int(QDialog::Rejected);
  };
  w.win.SetExcitedStateTitle();
  EXPECT_EQ(total, "-99");
}

// ---- units and the stored range -------------------------------------------------------------------------

TEST(SpectrumWindow, UnitChangeRenamesTheAxisAndKeepsTheEnergies) {
  TWin w;
  TMoUnit* a = w.AddUnit("a", {{3.0, 0.1}, {4.0, 0.2}});
  // The document starts in nanometres with the nm axis title.
  w.doc->Options()->SpectrumDiagramOption->SpectrEnergyUnit = euNm;
  w.doc->Options()->SpectrumDiagramOption->BottomAxis->TitleText = "Wavelength, nm";
  w.Bind(a);
  // Zooms to 300–350 nm. In eV the ends swap: kNmTimesEV / 350 = 3.5424 is the lower energy and
  // kNmTimesEV / 300 = 4.1328 the upper.
  w.win.Viewport().SetMinMaxAnim(w.win.Viewport().AxisMinimum(), w.win.Viewport().AxisMaximum(), 300, 350, 1, false);
  w.win.SetEnergyUnit(euEV);
  TSpectrumDiagramOptions& o = *w.doc->Options()->SpectrumDiagramOption;
  EXPECT_EQ(o.BottomAxis->TitleText, "Energy, eV");
  EXPECT_NEAR(w.win.Viewport().AxisMinimum(), 3.5424, 1e-4);
  EXPECT_NEAR(w.win.Viewport().AxisMaximum(), 4.1328, 1e-4);
  // The list reprints the states in the new unit.
  EXPECT_TRUE(w.win.lbSpectr()->item(0)->text().startsWith(" 1    3.000"));
  w.Save("spectrum_window_energy_axis_ev.png");
  // A custom title survives choosing the same unit again.
  o.BottomAxis->TitleText = "My energy";
  // Choosing the current unit again leaves a custom title alone and keeps the eV action checked.
  w.win.SetEnergyUnit(euEV);
  EXPECT_EQ(o.BottomAxis->TitleText, "My energy");
  EXPECT_TRUE(w.win.Action("eV")->isChecked());
  // ... and another unit too: a title the user typed is never replaced.
  w.win.SetEnergyUnit(euCm);
  EXPECT_EQ(o.BottomAxis->TitleText, "My energy");
  // In cm-1 the 3 eV state reads 24197.
  EXPECT_TRUE(w.win.lbSpectr()->item(0)->text().startsWith(" 1    24197"));
  // The program's own titles (an earlier version's wording too) follow the unit, naming its
  // quantity.
  const struct {
    // Each row gives a title the program itself makes, sometimes naming the wrong quantity, the
    // unit to switch to, and the title expected afterwards.
    const char* before;
    int unit;
    const char* after;
  } rows[] = {{"Wavelength, eV", euCm, "Wavenumber, cm-1"}, {"Wavenumber, cm-1", euEV, "Energy, eV"},
              {"Wavelength, cm-1", euNm, "Wavelength, nm"}, {"Energy, eV", euHartree, "Energy, a.u."},
              {"Wavelength, a.u.", euEV, "Energy, eV"}};
  for (const auto& r : rows) {
    // The loop first moves to a unit other than the target (nm before eV, eV otherwise), so the
    // switch to the target is a real change.
    w.win.SetEnergyUnit(r.unit == euEV ? euNm : euEV);
    o.BottomAxis->TitleText = r.before;
    w.win.SetEnergyUnit(r.unit);
    EXPECT_EQ(o.BottomAxis->TitleText, r.after) << r.before;
    w.Paint();  // the chart takes the title as it draws
    // The chart's bottom-axis style carries the new title after the paint.
    EXPECT_EQ(w.win.SpectrChart()->Style().Axis(TAxisSide::Bottom).Title, r.after) << r.before;
  }
}

TEST(SpectrumWindow, StoredRangeKeepsBothMeanings) {
  // A temporary file carries the range between the two scopes; zoomMin and zoomMax keep the zoomed
  // axis for comparison after the reload.
  const std::string file = (std::filesystem::temp_directory_path() / "zt_spectrum_range.orbs").string();
  double zoomMin = 0, zoomMax = 0;
  {
    TWin w;
    TMoUnit* a = w.AddUnit("a", {{3.0, 0.1}, {4.0, 0.2}, {5.0, 0.1}});
    w.Bind(a);
    w.win.ChooseState(1);
    // ZoomIn narrows the axis and writes its new ends into MinWaveLeng and MaxWaveLeng, a span
    // narrower than DocLo to DocHi.
    w.win.Viewport().ZoomIn();
    TSpectrumDiagramOptions& o = *w.doc->Options()->SpectrumDiagramOption;
    zoomMin = w.win.Viewport().AxisMinimum();
    zoomMax = w.win.Viewport().AxisMaximum();
    // After a zoom the stored ends are the axis.
    EXPECT_DOUBLE_EQ(o.MinWaveLeng, zoomMin);
    EXPECT_DOUBLE_EQ(o.MaxWaveLeng, zoomMax);
    EXPECT_LT(zoomMax - zoomMin, w.win.Viewport().DocHi() - w.win.Viewport().DocLo());
    w.doc->SaveToOrbsFile(file);
  }
  {
    TWin w;
    ASSERT_TRUE(w.doc->LoadFromOrbsFile(file));
    TSpectrumDiagramOptions& o = *w.doc->Options()->SpectrumDiagramOption;
    EXPECT_DOUBLE_EQ(o.MinWaveLeng, zoomMin);
    EXPECT_DOUBLE_EQ(o.MaxWaveLeng, zoomMax);
    TMoUnit* a = w.doc->WorkMo->ListOfMoUnit()->Get(0);
    w.Bind(a);
    // The reloaded window restores the zoom from the stored ends.
    EXPECT_NEAR(w.win.Viewport().AxisMinimum(), zoomMin, 1e-9);
    EXPECT_NEAR(w.win.Viewport().AxisMaximum(), zoomMax, 1e-9);
    // A change of "Shape shift (%):" stores the document limits; the axis keeps the zoom...
    w.win.tvListOfMoUnits()->setCurrentItem(w.win.TreeItemOf(w.Spectrum(a)));
    // A shape shift of 10 % is stored as OscillShift 0.1. The stored ends become the document
    // limits, while the visible axis keeps the zoom until the chart data are rebuilt.
    w.win.RunDialog = [](QDialog& d) {
      static_cast<TfrSetLineTyp&>(d).ShapeShift()->setValue(10);
      return int(QDialog::Accepted);
    };
    w.win.DrawOptions();
    EXPECT_DOUBLE_EQ(w.Spectrum(a)->OscillShift, 0.1);
    EXPECT_DOUBLE_EQ(o.MinWaveLeng, w.doc->GetMinDocumentWaveLengthforChart());
    EXPECT_DOUBLE_EQ(o.MaxWaveLeng, w.doc->GetMaxDocumentWaveLengthforChart());
    EXPECT_NEAR(w.win.Viewport().AxisMinimum(), zoomMin, 1e-9);
    EXPECT_NEAR(w.win.Viewport().AxisMaximum(), zoomMax, 1e-9);
    // ... and the next rebuild of the chart data (toggling "Hide verticals") shows the whole span.
    w.win.cbHideVerticals()->setChecked(true);
    // After the rebuild the axis spans DocLo to DocHi, the limits now stored.
    EXPECT_NEAR(w.win.Viewport().AxisMinimum(), w.win.Viewport().DocLo(), 1e-9);
    EXPECT_NEAR(w.win.Viewport().AxisMaximum(), w.win.Viewport().DocHi(), 1e-9);
  }
  std::filesystem::remove(file);
}

// ---- experiments ------------------------------------------------------------------------------------------

TEST(SpectrumWindow, WizardAddsSortedPointsAndTitlesThem) {
  TWin w;
  TMoUnit* a = w.AddUnit("a", {{3.0, 0.1}, {4.0, 0.2}});
  w.Bind(a);
  // The calculation's top-level item is made current before a wizard run; the later runs do the
  // same.
  w.win.tvListOfMoUnits()->setCurrentItem(w.win.tvListOfMoUnits()->topLevelItem(0));
  auto paste = [&](const QString& text, bool finish) {
    // Each run checks that the wizard starts on its first page, with its button labels and an
    // empty text box. It then pastes the text on the second page and reads it on the third (id 2);
    // finish chooses Accept or Reject.
    w.win.RunDialog = [text, finish](QDialog& d) {
      auto& wiz = static_cast<TfrAddExperimentalSpectrum&>(d);
      EXPECT_EQ(wiz.currentId(), wiz.startId());
      EXPECT_EQ(wiz.buttonText(QWizard::NextButton), "&Next >");
      EXPECT_EQ(wiz.buttonText(QWizard::BackButton), "< &Back");
      EXPECT_EQ(wiz.buttonText(QWizard::FinishButton), "&Finish");
      EXPECT_EQ(wiz.buttonText(QWizard::CancelButton), "Cancel");
      EXPECT_TRUE(wiz.mExpPoints()->toPlainText().isEmpty());
      wiz.next();
      wiz.mExpPoints()->setPlainText(text);
      wiz.next();  // "&Next >" reads the points into the grid of the last page
      EXPECT_EQ(wiz.currentId(), 2);
      return int(finish ? QDialog::Accepted : QDialog::Rejected);
    };
    w.win.AddExperimentalSpectrum();
  };
  // Only two points remain from these lines: 450.5 with 0.12, and the tab-separated 300 with
  // 1.1e-2 and its trailing x. The comma decimals, the header, the lone number, nan, inf, 1e999
  // and the blank line leave none of their own.
  paste("450.5 0.12\n300\t1.1e-2 x\n450,5 0,12\n# header\n1.0\nnan 0.5\ninf 1\n1e999 2\n\n", true);
  TWorkExS* ws = a->WorkExS();
  ASSERT_EQ(ws->ExperimentalSpectrs->Count(), 1);
  TExperimentalSpectr* e = ws->ExperimentalSpectrs->Get(0);
  // The first experiment of a calculation is titled Expr1.
  EXPECT_EQ(e->Title, u"Expr1");
  ASSERT_EQ(e->ExperimentalPoints->Count(), 2);
  // Sorted by energy: 450.5 nm (2.75 eV) first.
  EXPECT_NEAR(e->ExperimentalPoints->Get(0)->AbsobtionWave(), kNmTimesEV / 450.5, 1e-12);
  // Not the calculated spectrum's colour (red here): a measured curve must be told from it.
  EXPECT_NE(e->LineTyp->PenColor, w.Spectrum(a)->SpectrBandsLineType->PenColor);
  // The first experiment's pen is black and its brush matches it, unlike the calculated spectrum's
  // red sticks, and the experiment starts visible.
  EXPECT_EQ(e->LineTyp->PenColor, 0x00000000u);
  EXPECT_EQ(e->LineTyp->BrushColor, e->LineTyp->PenColor);
  EXPECT_TRUE(e->Visible);
  QTableWidget* grid = w.win.Wizard().Grid();
  // The grid shows wavelengths in nm and values with three decimals, in sorted order, so 1.1e-2
  // reads 0.011.
  EXPECT_EQ(grid->horizontalHeaderItem(0)->text(), "AbsobtionWave[nm]");
  EXPECT_EQ(grid->item(0, 0)->text(), "450.500");
  EXPECT_EQ(grid->item(0, 1)->text(), "0.120");
  EXPECT_EQ(grid->item(1, 0)->text(), "300.000");
  EXPECT_EQ(grid->item(1, 1)->text(), "0.011");
  // An all-bad paste shows one empty row and adds nothing.
  w.win.tvListOfMoUnits()->setCurrentItem(w.win.tvListOfMoUnits()->topLevelItem(0));
  // With nothing parseable, the grid shows one empty row, with no item in its first cell, and
  // Accept adds no experiment.
  paste("# nothing\nx y\n", true);
  EXPECT_EQ(grid->rowCount(), 1);
  EXPECT_EQ(grid->item(0, 0), nullptr);
  EXPECT_EQ(ws->ExperimentalSpectrs->Count(), 1);
  // Cancel adds nothing either.
  paste("400 1\n500 2\n", false);
  // Rejecting the wizard discards its points.
  EXPECT_EQ(ws->ExperimentalSpectrs->Count(), 1);
  // One point: in the tree, not drawn, not in the legend.
  w.win.tvListOfMoUnits()->setCurrentItem(w.win.tvListOfMoUnits()->topLevelItem(0));
  // A single point makes a second experiment, Expr2, in the next colour. It gets a tree item but
  // is not drawn and has no legend entry.
  paste("400 1\n", true);
  ASSERT_EQ(ws->ExperimentalSpectrs->Count(), 2);
  TExperimentalSpectr* one = ws->ExperimentalSpectrs->Get(1);
  EXPECT_EQ(one->Title, u"Expr2");
  EXPECT_EQ(one->LineTyp->PenColor, 0x00008000u);  // black is Expr1's
  EXPECT_NE(w.win.TreeItemOf(one), nullptr);
  EXPECT_FALSE(SpectrumModel::IsExperimentDrawn(*one));
  for (const SpectrumLegendEntry& entry : w.win.Viewport().Model().LegendEntries()) EXPECT_NE(entry.Spectrum, one);
  // The third is "Expr3".
  w.win.tvListOfMoUnits()->setCurrentItem(w.win.tvListOfMoUnits()->topLevelItem(0));
  paste("400 1\n420 2\n", true);
  ASSERT_EQ(ws->ExperimentalSpectrs->Count(), 3);
  // Titles count on: the third experiment is Expr3.
  EXPECT_EQ(ws->ExperimentalSpectrs->Get(2)->Title, u"Expr3");
  w.Paint();
  w.Save("spectrum_window_experiments.png");
}

TEST(SpectrumWindow, RemovingAnExperimentAsksFirst) {
  TWin w;
  TMoUnit* a = w.AddUnit("a", {{3.0, 0.1}});
  TExperimentalSpectr* e = zt_test::TSpectrumTestHost::AddExperiment(a, {{3.0, 1}, {3.5, 2}});
  e->Title = u"Film";
  w.Bind(a);
  w.win.tvListOfMoUnits()->setCurrentItem(w.win.TreeItemOf(e));
  w.win.UpdateActions();
  EXPECT_TRUE(w.win.Action("Remove experimental spectrum")->isEnabled());
  // ScriptedDialogService answers message boxes from a queue and records their texts; No is queued
  // first.
  ScriptedDialogService script;
  script.PushMessageAnswer(QMessageBox::No);
  w.win.RemoveExperimentalSpectrum();
  // One question is asked, naming the experiment's title, and No keeps the experiment.
  ASSERT_EQ(script.MessageTexts().size(), 1);
  EXPECT_EQ(script.MessageTexts()[0], "Are you sure you want to remove experimental spectrum \"Film\" ?");
  EXPECT_EQ(a->WorkExS()->ExperimentalSpectrs->Count(), 1);
  // The item is made current again before the second attempt. Yes removes the experiment, leaving
  // the calculated spectrum as the only child.
  w.win.tvListOfMoUnits()->setCurrentItem(w.win.TreeItemOf(e));
  script.PushMessageAnswer(QMessageBox::Yes);
  w.win.RemoveExperimentalSpectrum();
  EXPECT_EQ(a->WorkExS()->ExperimentalSpectrs->Count(), 0);
  EXPECT_EQ(w.win.tvListOfMoUnits()->topLevelItem(0)->childCount(), 1);
}

TEST(SpectrumWindow, ColoursGoToBothLinesAndCommandAvailability) {
  TWin w;
  TMoUnit* a = w.AddUnit("a", {{3.0, 0.1}});
  w.Bind(a);
  w.win.tvListOfMoUnits()->setCurrentItem(w.win.tvListOfMoUnits()->topLevelItem(0));
  w.win.UpdateActions();
  // With the calculation's own item current, adding an experiment is offered, but drawing options
  // and renaming need a spectrum item.
  EXPECT_TRUE(w.win.Action("Add experimental spectrum")->isEnabled());
  EXPECT_FALSE(w.win.Action("Draw options")->isEnabled());
  EXPECT_FALSE(w.win.Action("Rename")->isEnabled());
  EXPECT_TRUE(w.win.Action("Help")->isEnabled());  // the help viewer exists
  EXPECT_TRUE(w.win.LowerTabs()->isTabEnabled(1));  // the NTO page exists
  // Clicking the calculated spectrum gives its envelope the colour of its sticks.
  TCalculatedSpectr* s = w.Spectrum(a);
  w.win.tvListOfMoUnits()->setCurrentItem(w.win.TreeItemOf(s));
  // CheckedMoUnit(true) on the spectrum's item gives the envelope the sticks' colour.
  w.win.CheckedMoUnit(true);
  EXPECT_EQ(s->SpectrShape->ShapeLineType->PenColor, s->SpectrBandsLineType->PenColor);
  // A palette pick sets the pen and brush of both the sticks and the envelope to one colour.
  w.win.siSpectrColor()->pickPaletteColor(3);
  const uint32_t c = w.win.siSpectrColor()->color();
  EXPECT_EQ(s->SpectrBandsLineType->PenColor, c);
  EXPECT_EQ(s->SpectrBandsLineType->BrushColor, c);
  EXPECT_EQ(s->SpectrShape->ShapeLineType->PenColor, c);
  EXPECT_EQ(s->SpectrShape->ShapeLineType->BrushColor, c);
  w.win.UpdateActions();
  // With a calculated spectrum current, Draw options is enabled and experiment removal is not.
  EXPECT_TRUE(w.win.Action("Draw options")->isEnabled());
  EXPECT_FALSE(w.win.Action("Remove experimental spectrum")->isEnabled());
}

TEST(SpectrumWindow, PagesAndSizes) {
  TWin w;
  // Pixel sizes are fixed. The advanced page, index 1, shows first with a 791-pixel client area.
  // The simple page, index 0, is 241 high, and 420 wide with details or 196 without.
  EXPECT_EQ(w.win.pgSpectr()->currentIndex(), 1);
  EXPECT_EQ(w.win.ClientArea()->width(), 791);
  w.win.pgSpectr()->setCurrentIndex(0);
  EXPECT_EQ(w.win.height(), 241);
  EXPECT_EQ(w.win.btnMoreLess()->text(), "Details <<");
  EXPECT_EQ(w.win.width(), 420);
  // ToggleDetails flips the button text and the width in both directions, back to 420.
  w.win.ToggleDetails();
  EXPECT_EQ(w.win.btnMoreLess()->text(), "Details >>");
  EXPECT_EQ(w.win.width(), 196);
  w.win.ToggleDetails();
  EXPECT_EQ(w.win.width(), 420);
  w.win.pgSpectr()->setCurrentIndex(1);
  EXPECT_EQ(w.win.ClientArea()->width(), 791);
}

// ---- annotations and mouse editing -----------------------------------------------------------------------

TEST(SpectrumWindow, TypedMarkIsOneStepOnTheSpectrumStack) {
  TWin w;
  TMoUnit* a = w.AddUnit("a", {{3.0, 0.1}, {4.0, 0.2}});
  w.Bind(a);
  // The MO stack's state is noted, to show that the mark goes to the spectrum stack alone.
  const int moState = w.doc->UndoRedoActionListMO->StateNumber;
  w.tools.SetAct(DRAW_TEXT);
  const QPoint p(w.X(3.5), w.MidY());
  // With the text tool, a click on the plot opens the mark editor.
  w.Click(p);
  ASSERT_TRUE(w.win.SpectrMarkEditControl()->Visible());
  QTest::keyClicks(w.win.SpectrMarkEditControl()->Editor(), "S1");
  // A second click 60 pixels lower closes the first mark, committing it as step 1, and opens a new
  // empty mark.
  w.Click(p + QPoint(0, 60));
  EXPECT_EQ(w.SpectrStack().StateNumber, 1);
  EXPECT_EQ(w.doc->UndoRedoActionListMO->StateNumber, moState);
  ASSERT_EQ(w.doc->SpectrMarks->Count(), 1);
  // The second click opened an empty mark; closing it leaves nothing behind.
  w.win.StopAddingSpectrMark();
  // Closing the empty mark adds neither a mark nor a step.
  EXPECT_EQ(w.doc->SpectrMarks->Count(), 1);
  EXPECT_EQ(w.SpectrStack().StateNumber, 1);
  w.Paint();
  w.Save("spectrum_window_mark.png");
}

TEST(SpectrumWindow, EmptiedMarkIsDeletedAndUndoBringsItBack) {
  TWin w;
  TMoUnit* a = w.AddUnit("a", {{3.0, 0.1}, {4.0, 0.2}});
  w.Bind(a);
  w.tools.SetAct(DRAW_TEXT);
  const QPoint p(w.X(3.5), w.MidY());
  w.Click(p);
  QTest::keyClicks(w.win.SpectrMarkEditControl()->Editor(), "S1");
  w.win.StopAddingSpectrMark();
  ASSERT_EQ(w.doc->SpectrMarks->Count(), 1);
  TSpectrMark* mark = w.doc->SpectrMarks->Get(0);
  // The committed mark's rich text is kept as bytes, for comparison after the undo.
  const std::string rtf = RichTextBytes(mark->TextData);
  w.Paint();
  // Opened and closed without a change: no step.
  w.Click(QPoint(mark->ScreenMiddleX(), mark->ScreenMiddleY()));
  ASSERT_TRUE(w.win.SpectrMarkEditControl()->Visible());
  w.win.StopAddingSpectrMark();
  // Opening the mark and closing it unchanged records no step.
  EXPECT_EQ(w.SpectrStack().StateNumber, 1);
  w.Paint();
  // Open it again, empty it, click elsewhere.
  w.Click(QPoint(mark->ScreenMiddleX(), mark->ScreenMiddleY()));
  ASSERT_TRUE(w.win.SpectrMarkEditControl()->Visible());
  w.win.SpectrMarkEditControl()->Editor()->selectAll();
  QTest::keyClick(w.win.SpectrMarkEditControl()->Editor(), Qt::Key_Delete);
  w.win.StopAddingSpectrMark();
  // Emptied and closed, the mark is flagged deleted rather than removed, and the deletion is step
  // 2.
  EXPECT_TRUE(mark->GetDeleted());
  EXPECT_EQ(w.SpectrStack().StateNumber, 2);
  // FActiveEditingAction is set to 1 around Undo and back to 0. The undo brings the mark back with
  // byte-identical rich text.
  w.doc->FActiveEditingAction = 1;
  w.doc->Undo();
  w.doc->FActiveEditingAction = 0;
  EXPECT_FALSE(mark->GetDeleted());
  EXPECT_EQ(RichTextBytes(mark->TextData), rtf);
}

TEST(SpectrumWindow, DraggingMarksOnAnNmAxis) {
  TWin w;
  TMoUnit* a = w.AddUnit("a", {{3.0, 0.1}, {4.0, 0.2}});
  w.Bind(a);
  // The axis is switched to nm before the mark is placed.
  w.win.SetEnergyUnit(euNm);
  w.Paint();
  w.tools.SetAct(DRAW_TEXT);
  w.Click(QPoint(w.X(3.5), w.MidY()));
  QTest::keyClicks(w.win.SpectrMarkEditControl()->Editor(), "M");
  w.win.StopAddingSpectrMark();
  ASSERT_EQ(w.doc->SpectrMarks->Count(), 1);
  TSpectrMark* mark = w.doc->SpectrMarks->Get(0);
  w.tools.SetAct(MOVE_TEXT);
  const TRect plot = w.Chart()->Geometry().PlotRect();
  // Plot width in pixels, used to place the drag targets.
  const int width = plot.Right - plot.Left;
  // A click without a move records nothing.
  w.Paint();
  const int before = w.SpectrStack().StateNumber;
  w.Click(QPoint(mark->ScreenMiddleX(), mark->ScreenMiddleY()));
  // A click on the grip with no move records no step.
  EXPECT_EQ(w.SpectrStack().StateNumber, before);
  // 50-pixel drags near the left end, in the middle and near the right end.
  for (int target : {plot.Left + 60, plot.Left + width / 2, plot.Right - 110}) {
    // Bring the mark's middle to the target column first.
    mark->MoveByScreenX(target - mark->ScreenMiddleX());
    // Each round places the mark's middle at the target, repaints, then drags it 50 pixels right.
    // The mark must follow the mouse to within a pixel near the left end, in the middle and near
    // the right end.
    w.Paint();
    const int x0 = mark->ScreenMiddleX();
    const QPoint grip(mark->ScreenMiddleX(), mark->ScreenMiddleY());
    w.Drag(grip, grip + QPoint(50, 0));
    EXPECT_NEAR(mark->ScreenMiddleX() - x0, 50, 1) << target;
  }
  // Each of the three drags is one undo step.
  EXPECT_EQ(w.SpectrStack().StateNumber, before + 3);
  // Past the axis minimum the group stops at its column.
  w.Paint();
  const QPoint grip(mark->ScreenMiddleX(), mark->ScreenMiddleY());
  // The pixel column of the axis minimum. Dragging 40 pixels left of the plot stops the mark's
  // left edge there, to within a pixel.
  const int minColumn =
      w.Chart()->Geometry().ValueToPixel(TAxisSide::Bottom, w.Chart()->Geometry().Axis(TAxisSide::Bottom).Minimum);
  w.Drag(grip, QPoint(plot.Left - 40, grip.y()));
  EXPECT_NEAR(mark->ScreenLeft(), minColumn, 1);
  // A mark at 3 eV sits at 413.28 nm.
  mark->FMiddleX = 3.0;
  // The mark's middle is kept in eV, so 3 eV sits at kNmTimesEV / 3 = 413.28 nm. The tolerance is
  // 0.6 pixel of axis span plus 0.01 nm.
  EXPECT_NEAR(w.Chart()->Geometry().PixelToValue(TAxisSide::Bottom, mark->ScreenMiddleX()), 413.28,
              0.6 * (w.Chart()->Geometry().Axis(TAxisSide::Bottom).Maximum -
                     w.Chart()->Geometry().Axis(TAxisSide::Bottom).Minimum) /
                  width + 0.01);
  EXPECT_NEAR(ConvertEnergy(euEV, euNm, mark->FMiddleX), 413.28, 0.005);
}

TEST(SpectrumWindow, ConnectorsFromMarkToBand) {
  TWin w;
  // Two equal bands at 3 and 4 eV; the mark is placed 40 pixels above the middle row, halfway
  // between them.
  TMoUnit* a = w.AddUnit("a", {{3.0, 0.5}, {4.0, 0.5}});
  w.Bind(a);
  w.tools.SetAct(DRAW_TEXT);
  w.Click(QPoint(w.X(3.5), w.MidY() - 40));
  QTest::keyClicks(w.win.SpectrMarkEditControl()->Editor(), "A");
  w.win.StopAddingSpectrMark();
  TSpectrMark* mark = w.doc->SpectrMarks->Get(0);
  w.Paint();
  TSpectrBand* band = w.Spectrum(a)->SpectrBands->Get(0);
  const QPoint onMark(mark->ScreenMiddleX(), mark->ScreenMiddleY());
  // The first band's middle screen point is the connector's far end.
  const TPoint mid = band->GetMiddleScreenPoint();
  const QPoint onBand(mid.X, mid.Y);
  w.tools.SetAct(DRAW_CONNECTOR);
  const int before = w.SpectrStack().StateNumber;
  // Esc between the two clicks: nothing.
  w.Click(onMark);
  // Escape after either first click drops the half-made connector, so none is created.
  w.Key(Qt::Key_Escape);
  w.Click(onBand);
  w.Key(Qt::Key_Escape);
  EXPECT_EQ(w.doc->SpectrConnectors->Count(), 0);
  // Two clicks.
  w.Click(onMark);
  // Click on the mark, hover to the band, click: one connector and one step.
  w.Move(onBand, Qt::NoButton);
  w.Paint();
  w.Click(onBand);
  ASSERT_EQ(w.doc->SpectrConnectors->Count(), 1);
  EXPECT_EQ(w.SpectrStack().StateNumber, before + 1);
  // Press on one end, release on the other.
  w.Press(onMark);
  // Press on the mark, move to the band, release: a second connector and a second step.
  w.Move(onBand);
  w.Release(onBand);
  EXPECT_EQ(w.doc->SpectrConnectors->Count(), 2);
  EXPECT_EQ(w.SpectrStack().StateNumber, before + 2);
  w.Paint();
  w.Save("spectrum_window_connectors.png");

  // Shift-drag selects marks and connectors; the eraser's band deletes them in one step.
  w.tools.SetAct(SIMPLE_SELECTION);
  const TRect plot = w.Chart()->Geometry().PlotRect();
  // A shift-drag over the whole plot, starting 10 pixels above its top, selects the mark and both
  // connectors, three in all.
  w.Drag(QPoint(plot.Left + 2, plot.Top - 10), QPoint(plot.Right - 2, plot.Bottom - 2), Qt::ShiftModifier);
  EXPECT_EQ(w.doc->AllSpectrGraphicTools->SelectedToolComponents.Count(), 3);
  w.tools.SetAct(RUBBER);
  const int beforeErase = w.SpectrStack().StateNumber;
  // The eraser dragged over the same rectangle deletes all three as a single undo step.
  w.Drag(QPoint(plot.Left + 2, plot.Top - 10), QPoint(plot.Right - 2, plot.Bottom - 2));
  EXPECT_EQ(w.SpectrStack().StateNumber, beforeErase + 1);
  EXPECT_TRUE(mark->GetDeleted());
  for (int i = 0; i < w.doc->SpectrConnectors->Count(); ++i) EXPECT_TRUE(w.doc->SpectrConnectors->Get(i)->GetDeleted());
}

TEST(SpectrumWindow, DoubleClicksAroundThePlotOpenTheChartOptions) {
  TWin w;
  TMoUnit* a = w.AddUnit("a", {{3.0, 0.1}, {4.0, 0.2}});
  w.Bind(a);
  // page keeps -2 unless the dialog opens and reports its current page.
  int page = -2;
  w.win.RunDialog = [&](QDialog& d) {
    page = static_cast<TfrSpectrumChartOptions&>(d).Pages()->currentIndex();
    return int(QDialog::Rejected);
  };
  const TRect plot = w.Chart()->Geometry().PlotRect();
  // A double click left of the plot opens the axis page and one below it the energy-axis page;
  // both dialogs are rejected.
  w.DoubleClick(QPoint(plot.Left - 5, w.MidY()));
  EXPECT_EQ(page, TfrSpectrumChartOptions::tbAxis);
  w.DoubleClick(QPoint((plot.Left + plot.Right) / 2, plot.Bottom + 10));
  EXPECT_EQ(page, TfrSpectrumChartOptions::tbEnergyAxis);
}

TEST(SpectrumWindow, RotatedMarkPutsThePngAloneOnTheClipboard) {
  TWin w;
  TMoUnit* a = w.AddUnit("a", {{3.0, 0.1}, {4.0, 0.2}});
  w.Bind(a);
  w.tools.SetAct(DRAW_TEXT);
  w.Click(QPoint(w.X(3.5), w.MidY()));
  QTest::keyClicks(w.win.SpectrMarkEditControl()->Editor(), "R");
  w.win.StopAddingSpectrMark();
  // The mark gets a rotation angle. Copying then puts a bitmap alone on the clipboard, with no
  // SVG.
  w.doc->SpectrMarks->Get(0)->RotationAngle = 0.5;
  w.win.Action("Copy spectrum to clipboard")->trigger();
  const QMimeData* data = QApplication::clipboard()->mimeData();
  ASSERT_NE(data, nullptr);
  EXPECT_TRUE(data->hasImage() || data->hasFormat("image/png"));
  EXPECT_FALSE(data->hasFormat("image/svg+xml"));
}

// ---- dialogs ---------------------------------------------------------------------------------------------

TEST(SpectrumWindow, CalculatedSpectrumOptions) {
  TWin w;
  TMoUnit* a = w.AddUnit("a", {{2.0, 0.1}, {4.0, 0.2}});
  w.Bind(a);
  TCalculatedSpectr* s = w.Spectrum(a);
  w.win.tvListOfMoUnits()->setCurrentItem(w.win.TreeItemOf(s));
  w.win.RunDialog = [&](QDialog& d) {
    auto& o = static_cast<TfrSetLineTyp&>(d);
    // setText does not emit textEdited, so the helper emits it itself to run the dialog's live
    // update.
    auto type = [&](const char* text) {
      o.EnergyShift()->setText(text);
      emit o.EnergyShift()->textEdited(text);
    };
    // The D exponent is read: 1.0D-2 is 0.01 hartree, stored in eV. Text that is not a number, and
    // nan, leave the shift at 0.
    type("1.0D-2");
    EXPECT_NEAR(s->EnergyShift(), 0.01 * kEVPerHartree, 1e-12);
    type("abc");
    EXPECT_EQ(s->EnergyShift(), 0);
    type("nan");
    EXPECT_EQ(s->EnergyShift(), 0);
    type("10");
    EXPECT_DOUBLE_EQ(s->EnergyShift(), 46);
    // A negative shape shift is not stored: OscillShift stays at 0 or above.
    o.ShapeShift()->setValue(-5);
    EXPECT_GE(s->OscillShift, 0);
    // The edited name, once accepted, retitles the spectrum and its tree item.
    o.Name()->setText("renamed");
    emit o.Name()->textEdited("renamed");
    return int(QDialog::Accepted);
  };
  w.win.DrawOptions();
  EXPECT_EQ(s->Title, u"renamed");
  EXPECT_EQ(w.win.TreeItemOf(s)->text(0), "renamed");
}

TEST(SpectrumWindow, ExperimentDrawOptionsShowTheDefaultFactor) {
  TWin w;
  TMoUnit* a = w.AddUnit("a", {{2.0, 0.8}});
  // Strongest state 0.8, experimental intensities 200 and 50. The default factor shown, 0.004,
  // equals 0.8 / 200.
  TExperimentalSpectr* e = zt_test::TSpectrumTestHost::AddExperiment(a, {{2.0, 200}, {3.0, 50}});
  w.Bind(a);
  w.win.tvListOfMoUnits()->setCurrentItem(w.win.TreeItemOf(e));
  QString shown;
  w.win.RunDialog = [&](QDialog& d) {
    auto& o = static_cast<TfrExperimentalSpectrumDrawOptions&>(d);
    shown = o.Scale()->text();
    // The factor field is disabled while auto scale is on and enabled once it is unchecked.
    // Accepting stores AutoScale off with the shown 0.004.
    EXPECT_FALSE(o.Scale()->isEnabled());
    o.AutoScale()->setChecked(false);
    EXPECT_TRUE(o.Scale()->isEnabled());
    return int(QDialog::Accepted);
  };
  w.win.DrawOptions();
  EXPECT_EQ(shown, "0.004000");
  EXPECT_FALSE(e->AutoScale);
  EXPECT_DOUBLE_EQ(e->ScaleFactor, 0.004);
}

TEST(SpectrumWindow, ChartOptionsIncrementsAndEnergyRange) {
  TWin w;
  TMoUnit* a = w.AddUnit("a", {{2.0, 0.1}, {5.0, 0.2}});
  w.Bind(a);
  TSpectrumDiagramOptions& o = *w.doc->Options()->SpectrumDiagramOption;
  // With a custom eV increment, the dialog opens with the custom box checked and its field
  // enabled.
  o.EnergyAxisAutoIncrementEV = false;
  w.win.RunDialog = [&](QDialog& d) {
    auto& c = static_cast<TfrSpectrumChartOptions&>(d);
    EXPECT_TRUE(c.CustomIncrement(1)->isChecked());
    EXPECT_TRUE(c.Increment(1)->isEnabled());
    // Unchecking disables the field and sets the automatic increment in the options at once.
    // Ticking anti-overlap clears ShowAllLabels the same way, although the dialog is then
    // rejected.
    c.CustomIncrement(1)->setChecked(false);
    EXPECT_FALSE(c.Increment(1)->isEnabled());
    EXPECT_TRUE(o.EnergyAxisAutoIncrementEV);
    c.LabelsAntioverlap()->setChecked(true);
    EXPECT_FALSE(o.BottomAxis->ShowAllLabels);
    return int(QDialog::Rejected);
  };
  w.win.EditSpectrumOptions(-1);

  // "Set energy range" in eV: 5 and 3 are refused.
  ScriptedDialogService script;
  // The range dialog is driven directly; the last argument of Setup marks an inverted (nm) axis.
  TfrToolSpectrSetEnergyRange& r = w.win.EnergyRangeDialog();
  r.Setup(1, 6, 0, 10, false);
  r.MinEdit()->setValue(5);
  r.MaxEdit()->setValue(3);
  // Min above max is refused in eV, with a message.
  EXPECT_FALSE(r.TryAccept());
  ASSERT_EQ(script.MessageTexts().size(), 1);
  EXPECT_EQ(script.MessageTexts()[0], "Min energy value must be smaller than the max value");
  // In nm (inverted): 300 and 500 are refused, 500 and 300 give 299.7 to 500.5.
  r.Setup(200, 600, 100, 1000, true);
  r.MinEdit()->setValue(300);
  r.MaxEdit()->setValue(500);
  // On the inverted axis, 300 to 500 nm runs from high to low energy, so it is refused with the
  // ENERGY message.
  EXPECT_FALSE(r.TryAccept());
  EXPECT_EQ(script.MessageTexts().back(), "Min ENERGY value must be smaller than the max value");
  w.win.SetEnergyUnit(euNm);
  w.win.RunDialog = [](QDialog& d) {
    auto& e = static_cast<TfrToolSpectrSetEnergyRange&>(d);
    e.MinEdit()->setValue(500);
    e.MaxEdit()->setValue(300);
    // Through the command, 500 and 300 nm are accepted, and the axis spans 299.7 to 500.5 nm.
    return e.TryAccept() ? int(QDialog::Accepted) : int(QDialog::Rejected);
  };
  w.win.SetEnergyRangeCommand();
  EXPECT_NEAR(w.win.Viewport().AxisMinimum(), 299.7, 1e-9);
  EXPECT_NEAR(w.win.Viewport().AxisMaximum(), 500.5, 1e-9);
}

#ifdef ZT_SPECTRUM_HAVE_IMPORT
TEST(SpectrumWindow, GaussianRestrictedAmplitudesAreDoubled) {
  if (!std::filesystem::exists(Fixture("gaussian/dvb_td.out"))) GTEST_SKIP() << "fixture missing";
  TWin w;
  int line = 0;
  // ReadCISSpectrum parses the output, given a line counter; the spectrum is put into a small
  // calculation and bound.
  std::unique_ptr<TCISCalculatedSpectr> cis = TGaussianReader::ReadCISSpectrum(Fixture("gaussian/dvb_td.out"), line);
  ASSERT_NE(cis, nullptr);
  cis->Visible = true;
  auto unit = zt::doctest::SmallUnit(4);
  unit->WorkExS()->CalculatedSpectrs->Add(cis.release());
  TMoUnit* u = w.doc->AddCalculation(std::move(unit));
  w.Bind(u);
  TCalculatedSpectr* s = w.win.GetActiveCalculatedSpectr();
  ASSERT_NE(s, nullptr);
  // For a restricted calculation the amplitude factor is 2. So 2 × 0.48145² = 0.4636 is printed as
  // 46 %, and its square root, 0.681, as 0.68.
  EXPECT_DOUBLE_EQ(AmplitudeFactor(*s), 2);
  w.doc->Options()->SpectrumDiagramOption->ReplaceMONumByName = false;
  w.doc->Options()->SpectrumDiagramOption->ContributionView = 1;
  w.win.ChooseState(0);
  // 0.48145 printed for a restricted state: 0.68 and 46 % of the state.
  EXPECT_TRUE(w.win.m1()->toPlainText().contains("34 -> 36   0.68 (46%)")) << w.win.m1()->toPlainText().toStdString();
}
#endif

TEST(SpectrumWindow, AddingACalculationResetsTheStoredRange) {
  TWin w;
  TMoUnit* a = w.AddUnit("a", {{3.0, 0.1}, {4.0, 0.2}, {5.0, 0.1}});
  w.Bind(a);
  w.win.Viewport().ZoomIn();
  TSpectrumDiagramOptions& o = *w.doc->Options()->SpectrumDiagramOption;
  // After ZoomIn the stored ends are narrower than the document span.
  ASSERT_LT(o.MaxWaveLeng - o.MinWaveLeng, w.win.Viewport().DocHi() - w.win.Viewport().DocLo() - 1e-6);
  auto u = zt::doctest::SmallUnit(4);
  zt_test::TSpectrumTestHost::AddSpectrum(u.get(), {{2.0, 0.3}});
  // Adding a calculation resets the stored ends to the document limits, and the next binding shows
  // the whole span.
  TMoUnit* b = w.doc->AddCalculation(std::move(u));
  ASSERT_NE(b, nullptr);
  EXPECT_DOUBLE_EQ(o.MinWaveLeng, w.doc->GetMinDocumentWaveLengthforChart());
  EXPECT_DOUBLE_EQ(o.MaxWaveLeng, w.doc->GetMaxDocumentWaveLengthforChart());
  w.Bind(b);
  EXPECT_NEAR(w.win.Viewport().AxisMinimum(), w.win.Viewport().DocLo(), 1e-9);
  EXPECT_NEAR(w.win.Viewport().AxisMaximum(), w.win.Viewport().DocHi(), 1e-9);
}

TEST(SpectrumWindow, SymbolsDeleteKeyAndDoubleClickOnAMark) {
  TWin w;
  TMoUnit* a = w.AddUnit("a", {{3.0, 0.1}, {4.0, 0.2}});
  w.Bind(a);
  // A special symbol is placed, recorded as one creation and selected.
  w.tools.SetAct(DRAW_SPEC_TEXT);
  const QPoint p(w.X(3.5), w.MidY());
  // One click with the symbol tool places a mark at once, with a width, as step 1.
  w.Click(p);
  ASSERT_EQ(w.doc->SpectrMarks->Count(), 1);
  EXPECT_EQ(w.SpectrStack().StateNumber, 1);
  TSpectrMark* mark = w.doc->SpectrMarks->Get(0);
  EXPECT_GT(mark->Width(), 0);
  // Double click with the selection tool switches to the text tool.
  w.tools.SetAct(SIMPLE_SELECTION);
  w.Paint();
  // A double click on the mark with the selection tool switches the tool to text editing.
  w.DoubleClick(QPoint(mark->ScreenMiddleX(), mark->ScreenMiddleY()));
  EXPECT_EQ(w.tools.Act(), DRAW_TEXT);
  // Delete removes the selection as one step.
  w.doc->AllSpectrGraphicTools->SelectedToolComponents.Add(mark);
  // Delete removes the selected mark as step 2.
  w.Key(Qt::Key_Delete);
  EXPECT_TRUE(mark->GetDeleted());
  EXPECT_EQ(w.SpectrStack().StateNumber, 2);
  // Undo from the window's own command brings it back; the MO stack is not touched.
  w.win.Action("Undo")->setEnabled(true);
  // Undo is enabled by hand before it is triggered. The spectrum stack undoes the deletion, and
  // the MO stack stays empty.
  w.win.Action("Undo")->trigger();
  EXPECT_FALSE(mark->GetDeleted());
  EXPECT_EQ(w.doc->UndoRedoActionListMO->Count(), 0);
}

namespace {
struct TStatusRecorder : IProgressHook {
  std::vector<std::string> texts;
  // Reports a main window and keeps every status text in order; the tests read the last one.
  bool HasMainWindow() const override { return true; }
  void SetStatusText(const std::string& text) override { texts.push_back(text); }
};
}  // namespace

TEST(SpectrumWindow, TitleBandHintsAndStatus) {
  TWin w;
  TMoUnit* a = w.AddUnit("a", {{3.0, 0.1}, {4.0, 0.2}});
  w.Bind(a);
  const TDocumentSpectrChartText& title = *w.doc->TitleSpectr;
  ASSERT_TRUE(title.GetVisible());
  ASSERT_GT(title.Height(), 0);
  TStatusRecorder rec;
  // The recorder replaces the progress hook only around the move, and the previous hook is put
  // back.
  IProgressHook* old = SetProgressHook(&rec);
  w.Move(QPoint(w.X(3.5), title.Top() + title.Height() / 2), Qt::NoButton);
  SetProgressHook(old);
  ASSERT_FALSE(rec.texts.empty());
  EXPECT_EQ(rec.texts.back(), "Double click to edit the title text");
  // The cursor position shows in the first status panel.
  EXPECT_FALSE(w.win.StatusPanel(0)->text().isEmpty());
  // A double click in the title band opens its editor; closing it unchanged records nothing.
  w.DoubleClick(QPoint(w.X(3.5), title.Top() + title.Height() / 2));
  // A double click in the title band opens the title editor; closing it unchanged leaves the
  // spectrum stack at 0.
  EXPECT_TRUE(w.win.TextSpectrEditControl()->Visible());
  w.win.StopEditSpectrChartText();
  EXPECT_FALSE(w.win.TextSpectrEditControl()->Visible());
  EXPECT_EQ(w.SpectrStack().StateNumber, 0);
}

// The foot's band reaches from the foot's top down to the chart's edge: the hint and the double
// click agree on every row of it.
TEST(SpectrumWindow, FootBandReachesTheChartsEdge) {
  TWin w;
  TMoUnit* a = w.AddUnit("a", {{3.0, 0.1}, {4.0, 0.2}});
  // The foot is made visible before binding, so the layout includes it.
  w.doc->FootSpectr->SetVisible(true);
  w.Bind(a);
  const TDocumentSpectrChartText& foot = *w.doc->FootSpectr;
  ASSERT_GT(foot.Height(), 0);
  const int edge = w.Chart()->height() - 1;
  // More than 3 pixels must lie below the foot; otherwise the rows between the foot and the edge
  // would not be tested.
  ASSERT_GT(edge - (foot.Top() + foot.Height()), 3) << "no margin under the foot";
  // Four rows: the foot's top and bottom, the point halfway from its bottom to the chart's edge,
  // and the last row. Each must give the foot hint, and a double click on each must edit the foot.
  for (int y : {foot.Top(), foot.Top() + foot.Height(), (foot.Top() + foot.Height() + edge) / 2, edge}) {
    SCOPED_TRACE(y);
    TStatusRecorder rec;
    IProgressHook* old = SetProgressHook(&rec);
    w.Move(QPoint(w.X(3.5), y), Qt::NoButton);
    SetProgressHook(old);
    ASSERT_FALSE(rec.texts.empty());
    EXPECT_EQ(rec.texts.back(), "Double click to edit the foot text");
    w.DoubleClick(QPoint(w.X(3.5), y));
    EXPECT_EQ(w.win.TextSpectrEditControl()->EditingChartText(), &foot);
    w.win.StopEditSpectrChartText();
  }
}

// The state lists: the energy column names the unit and both lists have column headers; the
// "Advanced" list grows with the window.
TEST(SpectrumWindow, StateListHeadersNameTheUnitAndTheListGrows) {
  TWin w;
  TMoUnit* a = w.AddUnit("a", {{3.0, 0.1}, {4.0, 0.0123}, {4.5, 0.2}, {5.0, 0.3}, {5.5, 0.1}, {6.0, 0.1},
                               {6.5, 0.1}, {7.0, 0.1}, {7.5, 0.1}, {8.0, 0.1}, {8.5, 0.1}, {9.0, 0.1}});
  w.Bind(a);
  const struct {
    int unit;
    const char* caption;
  } rows[] = {{euNm, "Energy, nm"}, {euEV, "Energy, eV"}, {euCm, "Energy, cm-1"}, {euHartree, "Energy, a.u."}};
  for (const auto& r : rows) {
    w.win.SetEnergyUnit(r.unit);
    // Both headers, advanced and simple, name the unit in column 1, wide enough for its caption,
    // and Strength in column 2.
    for (QHeaderView* h : {w.win.pPeaksHeader(), w.win.pPeaksHeaderS()}) {
      ASSERT_NE(h, nullptr);
      EXPECT_EQ(h->model()->headerData(1, Qt::Horizontal).toString(), r.caption);
      EXPECT_GE(h->sectionSize(1), h->fontMetrics().horizontalAdvance(r.caption)) << r.caption;
      EXPECT_EQ(h->model()->headerData(2, Qt::Horizontal).toString(), "Strength");
    }
  }
  // A unit number outside the four falls back to the nm caption.
  EXPECT_EQ(StateListEnergyCaption(99), "Energy, nm");
  w.win.SetEnergyUnit(euEV);
  w.Save("spectrum_window_state_headers.png");
  // A taller window gives the list more rows as well as the chart more height.
  const int listBefore = w.win.lbSpectr()->height();
  const int chartBefore = w.win.ScrollBox()->height();
  // 300 more pixels of height give the list at least 50 more, and the chart's scroll box some as
  // well.
  w.win.resize(w.win.width(), w.win.height() + 300);
  QApplication::processEvents();
  EXPECT_GE(w.win.lbSpectr()->height(), listBefore + 50);
  EXPECT_GT(w.win.ScrollBox()->height(), chartBefore);
  w.Save("spectrum_window_taller.png");
  w.win.pgSpectr()->setCurrentIndex(0);
  QApplication::processEvents();
  // After switching to the simple page its header is shown.
  EXPECT_TRUE(w.win.pPeaksHeaderS()->isVisibleTo(&w.win));
  w.Save("spectrum_window_simple_headers.png");
}

// After switching to a document without spectra no symmetry of the previous state stays in the
// status bar.
TEST(SpectrumWindow, SymmetryLineGoesWithTheState) {
  TWin w;
  TMoUnit* a = w.AddUnit("a", {{3.0, 0.1}, {4.0, 0.2}});
  w.Bind(a);
  w.win.ChooseState(1);
  EXPECT_TRUE(w.win.StatusPanel(1)->text().startsWith("Symmetry = ")) << w.win.StatusPanel(1)->text().toStdString();
  TDocument other(nullptr, w.win.ChartAxes());
  // The second document is attached before use and detached at the end, before it goes out of
  // scope.
  w.win.AttachDocument(other);
  other.AddCalculation(zt::doctest::SmallUnit(4));
  w.win.SetDocument(&other, other.ActiveMoUnit(), true);
  // Its calculation has no spectra, so the symmetry panel is cleared; returning to the first
  // document brings the line back.
  EXPECT_TRUE(w.win.StatusPanel(1)->text().isEmpty()) << w.win.StatusPanel(1)->text().toStdString();
  w.Save("spectrum_window_no_spectra.png");
  w.win.SetDocument(w.doc.get(), a, true);
  EXPECT_TRUE(w.win.StatusPanel(1)->text().startsWith("Symmetry = "));
  w.win.DetachDocument(other);
}

TEST(SpectrumWindow, SimplePagePicture) {
  TWin w;
  TMoUnit* a = w.AddUnit("a", {{3.0, 0.1}, {4.0, 0.0123}});
  w.Bind(a);
  w.win.pgSpectr()->setCurrentIndex(0);
  // The simple list holds the same lines as the advanced one.
  EXPECT_EQ(Lines(w.win.lbSpectrS()), Lines(w.win.lbSpectr()));
  w.Save("spectrum_window_simple.png");
}

TEST(SpectrumWindow, BindingADocumentWithoutVisibleSpectraKeepsItsStoredRange) {
  TWin w;
  TMoUnit* a = w.AddUnit("a", {{3.0, 0.1}, {4.0, 0.2}});
  w.Bind(a);
  w.win.Viewport().ZoomIn();
  // A second document whose only spectrum is hidden, with a range of its own.
  TDocument other(nullptr, w.win.ChartAxes());
  // The first document's zoom is left behind; the second document has stored ends of its own.
  w.win.AttachDocument(other);
  auto u = zt::doctest::SmallUnit(4);
  zt_test::TSpectrumTestHost::AddSpectrum(u.get(), {{2.0, 0.3}})->Visible = false;
  TMoUnit* b = other.AddCalculation(std::move(u));
  TSpectrumDiagramOptions& o = *other.Options()->SpectrumDiagramOption;
  o.MinWaveLeng = 1.25;
  o.MaxWaveLeng = 2.75;
  w.win.SetDocument(&other, b, true);
  // Binding a document whose only spectrum is hidden leaves its stored ends, 1.25 and 2.75,
  // unchanged.
  EXPECT_DOUBLE_EQ(o.MinWaveLeng, 1.25);
  EXPECT_DOUBLE_EQ(o.MaxWaveLeng, 2.75);
  w.win.DetachDocument(other);
}

TEST(SpectrumWindow, ArrowKeysOnTheScrollBarChooseStates) {
  TWin w;
  TMoUnit* a = w.AddUnit("a", {{3.0, 0.1}, {4.0, 0.2}, {5.0, 0.1}});
  w.Bind(a);
  TCalculatedSpectr* s = w.Spectrum(a);
  s->SetActiveExcitedStateIndex(0);
  QKeyEvent e(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
  // The key goes to the window's scroll bar, not the chart. Right from index 0 wraps to the last
  // state, index 2, and the list follows.
  QApplication::sendEvent(w.win.ScrollBar1(), &e);
  // Right on a normal axis is the previous state: from the first, the last.
  EXPECT_EQ(s->ActiveExcitedStateIndex(), 2);
  EXPECT_EQ(w.win.lbSpectr()->currentRow(), 2);
}

TEST(SpectrumWindow, RefreshWhileAConnectorIsHalfMade) {
  TWin w;
  TMoUnit* a = w.AddUnit("a", {{3.0, 0.5}, {4.0, 0.5}});
  w.Bind(a);
  w.tools.SetAct(DRAW_CONNECTOR);
  TSpectrBand* band = w.Spectrum(a)->SpectrBands->Get(0);
  const TPoint mid = band->GetMiddleScreenPoint();
  // The first click, on band 0, starts a connector.
  w.Click(QPoint(mid.X, mid.Y));
  // The free point follows the mouse; a refresh of the tool windows must not free it under the
  // half-made connector.
  w.Move(QPoint(w.X(3.5), w.MidY()), Qt::NoButton);
  // Rebinding the same document refreshes the window while the connector is half made. The later
  // click on band 1 must still finish exactly one connector.
  w.win.SetDocument(w.doc.get(), a, true);
  w.Move(QPoint(w.X(3.6), w.MidY()), Qt::NoButton);
  w.Paint();
  const TPoint other = w.Spectrum(a)->SpectrBands->Get(1)->GetMiddleScreenPoint();
  w.Click(QPoint(other.X, other.Y));
  EXPECT_EQ(w.doc->SpectrConnectors->Count(), 1);
}

TEST(SpectrumWindow, DialogPictures) {
  TWin w;
  TMoUnit* a = w.AddUnit("a", {{3.0, 0.1}, {4.0, 0.2}});
  TExperimentalSpectr* e = zt_test::TSpectrumTestHost::AddExperiment(a, {{3.0, 1}, {3.5, 2}});
  w.Bind(a);
  // Each dialog is shown, given a chance to lay out, grabbed into the output directory and hidden
  // again.
  auto save = [](QWidget& d, const char* name) {
    d.show();
    QApplication::processEvents();
    d.grab().save(zt_test::OutputDir() + "/" + name);
    d.hide();
  };
  TfrSetLineTyp& lt = w.win.LineTypDialog();
  // Set up on the first spectrum's stick and envelope line types.
  lt.Setup(&w.win, w.Spectrum(a)->SpectrBandsLineType.get(), w.Spectrum(a)->SpectrShape->ShapeLineType.get(), false,
           w.Spectrum(a));
  save(lt, "spectrum_dialog_calculated_options.png");
  TfrExperimentalSpectrumDrawOptions& ed = w.win.ExperimentDialog();
  ed.Setup(&w.win, e, 0.1);
  save(ed, "spectrum_dialog_experiment_options.png");
  TfrSpectrumChartOptions& co = w.win.ChartOptionsDialog();
  ASSERT_TRUE(co.Setup(&w.win, w.doc.get(), TfrSpectrumChartOptions::tbEnergyAxis));
  save(co, "spectrum_dialog_chart_options.png");
  TfrToolSpectrTitle& td = w.win.TitleDialog();
  save(td, "spectrum_dialog_state_title.png");
  TfrAddExperimentalSpectrum& wiz = w.win.Wizard();
  // Restart puts the wizard on its first page. Two steps paste the points and reach the last page,
  // whose grid has one row per point.
  wiz.Restart();
  wiz.next();
  wiz.mExpPoints()->setPlainText("450.5 0.12\n300 0.011\n");
  wiz.next();
  save(wiz, "spectrum_dialog_wizard_finish.png");
  EXPECT_EQ(wiz.Grid()->rowCount(), 2);
}

// The window is a window of its own: Ctrl+Z and Ctrl+Y undo and redo its edits while it is the
// active window, as its Undo and Redo commands do.
TEST(SpectrumWindow, CtrlZAndCtrlYWhileTheWindowIsActive) {
  TWin w;
  TMoUnit* a = w.AddUnit("a", {{3.0, 0.1}, {4.0, 0.2}});
  w.Bind(a);
  w.tools.SetAct(DRAW_TEXT);
  const QPoint p(w.X(3.5), w.MidY());
  w.Click(p);
  ASSERT_TRUE(w.win.SpectrMarkEditControl()->Visible());
  QTest::keyClicks(w.win.SpectrMarkEditControl()->Editor(), "S1");
  w.win.StopAddingSpectrMark();
  w.tools.SetAct(SIMPLE_SELECTION);
  ASSERT_EQ(w.doc->SpectrMarks->Count(), 1);
  // Counts the marks not flagged deleted, since undo and redo flag marks rather than removing
  // them.
  auto live = [&] {
    int n = 0;
    for (int i = 0; i < w.doc->SpectrMarks->Count(); ++i) n += !w.doc->SpectrMarks->Get(i)->GetDeleted();
    return n;
  };
  ASSERT_EQ(live(), 1);
  // The window must be active for its Ctrl+Z and Ctrl+Y shortcuts to act; UpdateActions before
  // each key enables Undo and Redo.
  w.win.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&w.win));
  w.win.UpdateActions();
  // Ctrl+Z on the chart undoes the new mark, and Ctrl+Y restores it.
  QTest::keyClick(w.Chart(), Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(live(), 0);
  w.win.UpdateActions();
  QTest::keyClick(w.Chart(), Qt::Key_Y, Qt::ControlModifier);
  EXPECT_EQ(live(), 1);
}

// "Load EOM-CCSD spectrum from CFOUR" in the spectrum window's menu: Qt's own file dialog (played
// by a timer) names the CFOUR output; a water calculation at its geometry gets the states, a
// calculation of another molecule gets a message and nothing.
TEST(SpectrumWindow, LoadEomSpectrumFromCfourThroughItsMenu) {
  if (!std::filesystem::exists(Fixture("cfour/water_eomccsd.c4"))) GTEST_SKIP() << "fixture absent";
  // With no dialog service the real Qt dialogs run; the previous service is restored at the end.
  DialogService* previous = SetDialogService(nullptr);  // Qt's own dialogs
  TWin w;
  auto water = TMoUnit::CreateEmpty();
  // Three atoms at fixed coordinates, plus 24 orbitals with energies -20 to 3, five occupied per
  // spin and 24 basis functions, make the calculation whose geometry the output must match.
  const std::pair<const char*, std::array<double, 3>> atoms[] = {
      {"O", {0.0, 0.0, 0.12600419}}, {"H", {0.0, -1.49411068, -0.99988896}}, {"H", {0.0, 1.49411068, -0.99988896}}};
  for (const auto& [s, p] : atoms) water->LstOfAtoms()->Add(std::make_unique<TAtom>(p[0], p[1], p[2], s));
  auto mos = std::make_unique<TMOs>();
  for (int k = 0; k < 24; ++k) {
    auto mo = std::make_unique<TMO>(24);
    mo->Energy = -20 + k;
    mos->AddOrb(std::move(mo));
  }
  water->MoList()->SetAlphaOrbitals(std::move(mos));
  water->MoList()->NumberOfAlphaOccOrbitals = 5;
  water->MoList()->NumberOfBetaOccOrbitals = 5;
  water->MoList()->NumberOfBasisFunctions = 24;
  water->SetKindActiveOrb(0);
  TMoUnit* u = w.doc->AddToChart1(std::move(water), false);
  TMoUnit* other = w.AddUnit("other", {{3.0, 0.1}});
  QAction* load = nullptr;
  // The menu action is found among the window's actions by its caption.
  for (QAction* a : w.win.findChildren<QAction*>())
    if (a->text() == QString::fromLatin1(kLoadCfourEomCaption)) load = a;
  ASSERT_NE(load, nullptr);

  // The document's active calculation gets the spectrum.
  auto select = [&](TMoUnit* unit) {
    // The document's active calculation receives the spectrum, so select sets it and then binds
    // the window to it.
    w.doc->SetActiveMoUnit(unit);
    w.Bind(unit);
  };
  select(other);
  QString caption;
  // TriggerWithFile answers the file dialog with the fixture and returns the message shown,
  // recording the dialog's caption.
  QString text = zt_test::TriggerWithFile(load, Fixture("cfour/water_eomccsd.c4"), &caption);
  EXPECT_EQ(caption, QString::fromLatin1(kLoadCfourEomCaption));
  EXPECT_TRUE(text.startsWith("\"water_eomccsd.c4\" is of another molecule")) << text.toStdString();
  // The other molecule's calculation gets only a message and keeps its single spectrum.
  EXPECT_EQ(other->WorkExS()->CalculatedSpectrs->Count(), 1);

  select(u);
  text = zt_test::TriggerWithFile(load, Fixture("cfour/water_eomccsd.c4"), &caption);
  // For the water calculation no message appears, and one spectrum with states is added.
  EXPECT_TRUE(text.isEmpty()) << text.toStdString();
  ASSERT_EQ(u->WorkExS()->CalculatedSpectrs->Count(), 1);
  EXPECT_GT(u->WorkExS()->CalculatedSpectrs->Get(0)->ExcitedStates()->Count(), 0);
  w.Save("spectrum_cfour_eom.png");
  SetDialogService(previous);
}
