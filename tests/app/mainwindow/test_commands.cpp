// The command set in four states (no document; a document; an editor open; no calculation with a
// basis): captions, shortcuts, enabled and checked states; the toolbars with their separators and
// the toolbar menu; the drawing-tool mode; the refresh hub; the error boundary of commands.
#include <QAction>
#include <QApplication>
#include <QShortcutEvent>
#include <QTest>
#include <QTextEdit>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>

#include <map>
#include <string>
#include <vector>

#include "app/docwindow/setmotext.h"
#include "app/richtext/richeditors.h"
#include "core/textutil.h"
#include "doc_test_util.h"
#include "document/diagramcontroller.h"
#include "mainwindow_test_util.h"
#include "orbitals/calculation.h"
#include "orbitals/levelbars.h"
#include "orbitals/orbital.h"
#include "orbitals/workmo.h"

using namespace zt;
using namespace zt::mwtest;

namespace {

// The condition each command needs to be enabled, as CheckCommands maps it onto a State. Subs
// gives the same answer as Doc, and SpectrumOnly the same as Always. Every rule's answer is then
// ANDed with whether the command's window exists.
enum class Rule { Always, Doc, Undo, Redo, Density, Subs, SpectrumOnly };

// One row of the expected command set. The name is the object name TfrMain::Action looks up. The
// caption is what QAction::text() returns, mnemonic ampersands included. The shortcut is in
// portable text form, and an empty string means no shortcut.
struct Command {
  const char* name;
  const char* caption;
  const char* shortcut;
  Rule rule;
  // Compared with W(id) values in WindowThere; -1 skips the window check.
  int window;  // -1: needs no window; else the ToolWindowId it needs
};

// Lets the table store a ToolWindowId in the same int field as the -1 marker.
constexpr int W(ToolWindowId id) { return static_cast<int>(id); }

// A function-local static, so the table is built once, on first use. CheckCommands checks each row
// on its own, so the order only decides which failures print first.
const std::vector<Command>& Commands() {
  static const std::vector<Command> table = {
      {"FileOpen1", "&Open...", "Ctrl+O", Rule::Always, -1},
      {"FileAddToChart1", "Add new diagram", "Ctrl+J", Rule::Doc, -1},
      {"FileSaveAs1", "Save &As / Export...", "", Rule::Doc, -1},
      {"FileSave1", "Save", "Ctrl+S", Rule::Doc, -1},
      {"FileCopyToClipboard1", "Copy image to clipboard", "Ctrl+B", Rule::Doc, -1},
      {"FileClose1", "Close", "Ctrl+F4", Rule::Doc, -1},
      {"FileProperties1", "Calculations summary", "Ctrl+Shift+P", Rule::Doc, W(ToolWindowId::Properties)},
      {"FileDocumentProperties1", "Document properties", "", Rule::Doc, W(ToolWindowId::DocumentProperties)},
      {"FileExit1", "E&xit", "Alt+F4", Rule::Always, -1},
      {"EditUndo1", "Undo", "Ctrl+Z", Rule::Undo, -1},
      {"EditRedo1", "Redo", "Ctrl+Y", Rule::Redo, -1},
      {"EditMoChartOptions1", "MO diagram options", "Ctrl+Shift+O", Rule::Doc, W(ToolWindowId::ChartOptions)},
      {"EditConfContr1", "Configure molecule fragmentation", "Ctrl+Shift+G", Rule::Doc, W(ToolWindowId::ConfContr)},
      {"ViewHorizGrid1", "Show horizontal grid", "", Rule::Doc, -1},
      {"ViewZoomIn1", "Zoom In", "F6", Rule::Doc, -1},
      {"ViewZoomOut1", "Zoom Out", "F5", Rule::Doc, -1},
      {"ViewShowAll1", "Show All", "F7", Rule::Doc, -1},
      {"ViewFragmContr1", "Show fragments contributions on MO", "Ctrl+M", Rule::Doc, -1},
      {"ViewEnergyRange1", "Set energy range", "Ctrl+R", Rule::Doc, W(ToolWindowId::EnergyRange)},
      {"ToolsPopulations1", "Calculate populations and valences", "", Rule::Doc, W(ToolWindowId::Populations)},
      {"ToolsAOPopulationsInEachMO1", "Analyze MO compositions", "", Rule::Doc, W(ToolWindowId::AOPopulationsInEachMO)},
      {"ToolsAnalyzeBonds1", "Analyze bonds", "", Rule::Doc, W(ToolWindowId::AnalyzeBonds)},
      {"ToolsSpectrum1", "Analyze spectrum", "", Rule::Always, W(ToolWindowId::Spectrum)},
      {"ToolsDensity1", "Analyze electronic density", "", Rule::Density, W(ToolWindowId::Density)},
      {"ToolsSetHLNames1", "Set H/L names to MOs", "", Rule::Doc, -1},
      {"WindowTileHorizontal1", "Tile &Horizontally", "", Rule::Subs, -1},
      {"WindowCascade1", "&Arrange", "", Rule::Subs, -1},
      {"WindowTileVertical1", "&Tile Vertically", "", Rule::Subs, -1},
      {"WindowMinimizeAll1", "&Minimize All", "", Rule::Subs, -1},
      {"WindowAOContributions1", "MO Composition", "Ctrl+G", Rule::Always, W(ToolWindowId::AOContributions)},
      {"WindowContributions1", "Fragments contributions", "Ctrl+E", Rule::Always, W(ToolWindowId::Contributions)},
      {"WindowDecomposition1", "Eigenvectors", "Ctrl+D", Rule::Always, W(ToolWindowId::Decomposition)},
      {"WindowMOData1", "Set custom text to MO", "", Rule::Always, W(ToolWindowId::MOData)},
      {"WindowStructure1", "Structure", "", Rule::Always, W(ToolWindowId::Structure)},
      {"WindowZoom1", "Zoom", "Ctrl+W", Rule::Always, W(ToolWindowId::Zoom)},
      {"WindowDrawTools1", "Draw tools", "", Rule::Always, W(ToolWindowId::DrawTools)},
      {"HelpContents1", "Zentoralis Help", "F1", Rule::Always, -1},
      {"HelpAbout1", "About...", "", Rule::Always, W(ToolWindowId::About)},
  };
  return table;
}

// Filled positionally in FourStates, so the field order matters. For example, State{true, true,
// true, false, true} means a document that can undo and redo, no editor open, and a calculation
// with a basis.
struct State {
  bool doc = false;
  bool canUndo = false, canRedo = false;
  bool editorOpen = false;
  bool basis = false;
};

// True when the command needs no window (-1) or the main window has that window. The
// MO-composition report is checked through its factory rather than HasToolWindow.
bool WindowThere(TfrMain& m, int window) {
  if (window < 0) return true;
  if (window == W(ToolWindowId::AOPopulationsInEachMO)) return m.HasAOPopulationsInEachMOFactory();
  return m.HasToolWindow(static_cast<ToolWindowId>(window));
}

void CheckCommands(TfrMain& m, const State& s, const char* label) {
  // Recomputes every action's enabled and checked state from the main window first. Without this,
  // the checks would read states left over from the previous step.
  m.Actions().UpdateAll();
  for (const Command& c : Commands()) {
    QAction* a = m.Action(c.name);
    ASSERT_NE(a, nullptr) << c.name;
    EXPECT_EQ(a->text(), QString::fromUtf8(c.caption)) << c.name;
    EXPECT_EQ(a->shortcut(), QKeySequence(QString::fromLatin1(c.shortcut))) << c.name;
    bool on = false;
    // Worked case: with a title editor open, State{true, true, true, true, true} gives Undo = true
    // && !true && true = false. That is why undo goes off while an editor is open, though the
    // document could undo.
    switch (c.rule) {
      case Rule::Always:
        on = true;
        break;
      case Rule::Doc:
        on = s.doc;
        break;
      case Rule::Undo:
        on = s.doc && !s.editorOpen && s.canUndo;
        break;
      case Rule::Redo:
        on = s.doc && !s.editorOpen && s.canRedo;
        break;
      case Rule::Density:
        on = s.doc && s.basis;
        break;
      case Rule::Subs:
        on = s.doc;
        break;
      case Rule::SpectrumOnly:
        on = true;
        break;
    }
    // A command whose window is absent stays off whatever its rule. For example, ToolsDensity1
    // needs a document, a basis and the Density window.
    on = on && WindowThere(m, c.window);
    EXPECT_EQ(a->isEnabled(), on) << label << ": " << c.name;
  }
  // Checked states: the grid is off, the fragment display off, the toggles follow visibility.
  EXPECT_FALSE(m.Action("ViewHorizGrid1")->isChecked()) << label;
  EXPECT_FALSE(m.Action("ViewFragmContr1")->isChecked()) << label;
  EXPECT_EQ(m.Action("WindowZoom1")->isChecked(), m.ToolWindowVisible(ToolWindowId::Zoom)) << label;
  EXPECT_EQ(m.Action("WindowDrawTools1")->isChecked(), m.ToolWindowVisible(ToolWindowId::DrawTools)) << label;
  EXPECT_EQ(m.Action("WindowStructure1")->isChecked(), m.ToolWindowVisible(ToolWindowId::Structure)) << label;
}

// A document window holding SmallUnit calculations (no basis).
TfrChild* ChildWithSmallUnits(TfrMain& m, int count) {
  // The new child is filled with count SmallUnit calculations, each with a different second
  // argument (-12, -11, ...). It is then marked saved, so closing it needs no scripted answer.
  TfrChild* c = m.CreateChildForm("small");
  for (int i = 0; i < count; ++i) c->Document()->AddToChart1(doctest::SmallUnit(6, -12 + i), true);
  c->Document()->FileSaved = true;
  return c;
}

}  // namespace

TEST(Commands, FourStates) {
  AppSession app;
  TfrMain& m = app.Main();
  // With no document, only Always commands whose window is present are expected on.
  CheckCommands(m, State{}, "no document");

  // A document whose calculation has a basis.
  if (HaveFixture("gaussian/dvb_sp.out")) {
    // Skipped whole when the fixture is absent. Then only the no-document and no-basis states are
    // checked.
    ASSERT_TRUE(m.OpenCalculation(Fixture("gaussian/dvb_sp.out"), kFileTypeGaussian, false));
    TDocument* d = m.ActiveDocument();
    ASSERT_NE(d, nullptr);
    d->SetVisible(0, false, true);  // one undoable step
    d->SetVisible(0, true, true);
    // The two SetVisible calls give two undoable steps. Undoing one leaves one to undo and one to
    // redo, so both CanUndo and CanRedo hold.
    d->Undo();
    ASSERT_TRUE(d->CanUndo());
    ASSERT_TRUE(d->CanRedo());
    CheckCommands(m, State{true, true, true, false, true}, "a document");

    // An editor open in the window: undo and redo go off even though the document could.
    TfrChild* c = m.ActiveChild();
    c->show();
    c->EditTitle();
    ASSERT_TRUE(c->TextEditControl()->EditingChartText());
    CheckCommands(m, State{true, true, true, true, true}, "a title editor open");
    // The title editor is ended first, so the next state has only the mark editor open.
    c->StopEditChartText();
    // The mark editor: a click with the text tool on the plot area opens it.
    c->ShowAll(false, false);
    ClickWithTextTool(m, c);
    ASSERT_TRUE(c->Controller().MarkEditorOpen());
    ASSERT_TRUE(d->CanUndo());
    // canRedo is read back from the document rather than assumed, since opening the mark editor
    // may change it.
    CheckCommands(m, State{true, true, d->CanRedo(), true, true}, "a mark editor open");
    // Choosing the selection tool ends the mark editor, and the next assert checks this, before
    // the document is closed.
    m.SetAct(SIMPLE_SELECTION);
    ASSERT_FALSE(c->Controller().MarkEditorOpen());
    d->FileSaved = true;
    // FileSaved was set just before, so the close asks no question and the children list must end
    // empty.
    m.FileClose1Execute();
    EXPECT_TRUE(m.Children().empty());
  }

  // A document without any calculation that has a basis.
  ChildWithSmallUnits(m, 2);
  // SmallUnit calculations have no basis, so ToolsDensity1 stays off while the other Doc and Subs
  // commands are on. Undo and redo are off because nothing has been done on this document.
  CheckCommands(m, State{true, false, false, false, false}, "no basis");
}

TEST(Commands, ToolbarsAndTheirMenu) {
  AppSession app;
  TfrMain& m = app.Main();
  // Lists a toolbar as strings: "|" for a separator, "gapN" for a spacer widget named zt_gap of
  // width N, and the caption otherwise. A missing toolbar gives "<missing>", so the comparison
  // fails with a readable value.
  auto contents = [&m](const QString& title) {
    QStringList out;
    QToolBar* t = m.Toolbar(title);
    if (!t) return QStringList{"<missing>"};
    for (QAction* a : t->actions()) {
      if (a->isSeparator())
        out << "|";
      else if (QWidget* w = t->widgetForAction(a); w && w->objectName() == "zt_gap")
        out << QString("gap%1").arg(w->width());
      else
        out << a->text();
    }
    return out;
  };
  EXPECT_EQ(contents("Main"), (QStringList{"&Open...", "Save", "Add new diagram"}));
  EXPECT_EQ(
      contents("Standard"),
      (QStringList{"Show All", "Zoom In", "Zoom Out", "|", "Copy image to clipboard", "MO diagram options", "|", "Undo",
                   "Redo", "|", "Show fragments contributions on MO", "Configure molecule fragmentation"}));
  // QToolBar lays out widgets lazily: the gaps report their fixed width.
  EXPECT_EQ(contents("Tools"), (QStringList{"Calculate populations and valences", "gap15", "Analyze bonds", "gap15",
                                            "Analyze MO compositions", "gap15", "Analyze spectrum", "gap15",
                                            "Analyze electronic density"}));
  // The style toolbars hold their own controls (tested with them).
  for (const char* styled : {"Format", "Connector style", "Electron style"})
    EXPECT_FALSE(contents(styled).isEmpty()) << styled;

  // createPopupMenu hands the caller a new menu. The unique_ptr deletes it at the end of the test.
  // Its entries are the toolbar titles in menu order.
  std::unique_ptr<QMenu> menu(m.createPopupMenu());
  QStringList entries;
  for (QAction* a : menu->actions()) entries << a->text();
  EXPECT_EQ(entries, (QStringList{"Main", "Format", "Standard", "Connector style", "Tools", "Electron style"}));
  // The menu bar is drawn inside the main window rather than given to the platform's native bar.
  EXPECT_FALSE(m.menuBar()->isNativeMenuBar());
}

namespace {
// A symbols palette whose chosen symbol is whatever the test stores in symbol. Once registered, it
// decides the DRAW_SPEC_TEXT cursor.
struct StubSymbols : ISymbolsPalette {
  std::u16string symbol;
  std::u16string ChosenSymbol() const override { return symbol; }
};
// A draw-tools palette that records every tool it is told to press, in order, so the last entry
// can be compared with the act just set.
struct StubDrawTools : IDrawToolsPalette {
  std::vector<TSetOfAct> pressed;
  void SetPressedTool(TSetOfAct act) override { pressed.push_back(act); }
};
}  // namespace

TEST(Commands, SetActCursorsAndEditing) {
  AppSession app;
  TfrMain& m = app.Main();
  StubSymbols symbols;
  StubDrawTools tools;
  // Both palettes are locals, so they are unregistered with nullptr at the end, before they go out
  // of scope.
  m.SetSymbolsPalette(&symbols);
  m.SetDrawToolsPalette(&tools);

  struct Row {
    TSetOfAct act;
    std::u16string symbol;
    int cursor;
  };
  // The expected cursor for each tool. For DRAW_SPEC_TEXT the cursor follows the chosen symbol,
  // and a symbol outside the known set (u"x") gives the default cursor.
  const std::vector<Row> rows = {
      {SIMPLE_SELECTION, u"", 100},
      {MOVE_TEXT, u"", kCursorCross},
      {RUBBER, u"", 101},
      {DRAW_TEXT, u"", kCursorIBeam},
      {DRAW_CONNECTOR, u"", 105},
      {ADD_BOTHEl, u"", 104},
      {ADD_UPEl, u"", 102},
      {ADD_DOWNEl, u"", 103},
      {DRAW_SPEC_TEXT, SigmaSymbol(), 107},
      {DRAW_SPEC_TEXT, SigmaStarSymbol(), 108},
      {DRAW_SPEC_TEXT, PiSymbol(), 109},
      {DRAW_SPEC_TEXT, PiStarSymbol(), 110},
      {DRAW_SPEC_TEXT, DeltaSymbol(), 111},
      {DRAW_SPEC_TEXT, DeltaStarSymbol(), 112},
      {DRAW_SPEC_TEXT, AlphaSymbol(), 113},
      {DRAW_SPEC_TEXT, BetaSymbol(), 114},
      {DRAW_SPEC_TEXT, u"x", kCursorDefault},
  };
  // The symbol is stored before SetAct, because ChartCur is checked right after SetAct and must
  // already reflect that symbol.
  for (const Row& r : rows) {
    symbols.symbol = r.symbol;
    m.SetAct(r.act);
    EXPECT_EQ(m.Act(), r.act);
    EXPECT_EQ(m.ChartCur(), r.cursor) << static_cast<int>(r.act);
    ASSERT_FALSE(tools.pressed.empty());
    EXPECT_EQ(tools.pressed.back(), r.act);
  }
  // Every picture cursor is in the resource.
  for (int n = 100; n <= 114; ++n) EXPECT_FALSE(QPixmap(QString(":/cursors/%1.png").arg(n)).isNull()) << n;

  // DRAW_TEXT drops a half-drawn connector; DRAW_CONNECTOR keeps it; the selection tool drops it.
  TfrChild* c = ChildWithSmallUnits(m, 1);
  // The child is sized, shown and given an event pass, so its chart has a real layout before
  // screen points are taken.
  c->resize(500, 600);
  c->show();
  QApplication::processEvents();
  // The third series (index 2) of the first calculation. Its middle screen point p is where the
  // connector clicks land.
  TMoSeries* bar = c->Document()->WorkMo->ListOfMoUnit()->Get(0)->ListOfMoSeries()->Get(2);
  c->ShowAll(false, false);
  c->MoChart()->repaint();
  const TPoint p = bar->GetMiddleScreenPoint();
  // One press and release on the bar starts a connector without finishing it. The lambda reports
  // whether the half-drawn connector exists, seen as a non-null FirstGraphicMoComp.
  auto halfConnector = [&] {
    m.SetAct(DRAW_CONNECTOR);
    c->Controller().MouseDown(TMouseButton::Left, 0, p.X, p.Y);
    c->Controller().MouseUp(TMouseButton::Left, 0, p.X, p.Y);
    return c->Controller().FirstGraphicMoComp() != nullptr;
  };
  ASSERT_TRUE(halfConnector());
  // Choosing DRAW_CONNECTOR again keeps the half connector. DRAW_TEXT and SIMPLE_SELECTION each
  // drop it, so it is started again between them.
  m.SetAct(DRAW_CONNECTOR);
  EXPECT_NE(c->Controller().FirstGraphicMoComp(), nullptr);
  m.SetAct(DRAW_TEXT);
  EXPECT_EQ(c->Controller().FirstGraphicMoComp(), nullptr);
  ASSERT_TRUE(halfConnector());
  m.SetAct(SIMPLE_SELECTION);
  EXPECT_EQ(c->Controller().FirstGraphicMoComp(), nullptr);

  // A mark being typed stays open when the text tool is chosen again, and ends with any other.
  ClickWithTextTool(m, c);
  // Guarded, so a click that opened no editor gives one clear failure rather than a chain of them.
  if (c->Controller().MarkEditorOpen()) {
    m.SetAct(DRAW_TEXT);
    EXPECT_TRUE(c->Controller().MarkEditorOpen());
    m.Actions().UpdateAll();
    EXPECT_FALSE(m.Action("EditUndo1")->isEnabled());  // an editor is open
    m.SetAct(MOVE_TEXT);
    EXPECT_FALSE(c->Controller().MarkEditorOpen());
  } else {
    ADD_FAILURE() << "a click with the text tool opened no mark editor";
  }
  c->Document()->FileSaved = true;
  m.SetSymbolsPalette(nullptr);
  m.SetDrawToolsPalette(nullptr);
}

// Six tool windows are replaced by recorders that append their name to log when refreshed. The
// calls then show the refresh order and which windows are skipped.
TEST(Commands, RefreshHubOrderAndSkips) {
  AppSession app;
  TfrMain& m = app.Main();
  std::vector<std::string> log;
  RecordingWindow structure("structure", &log), contributions("contributions", &log),
      decomposition("decomposition", &log), ao("ao", &log), modata("modata", &log), spectrum("spectrum", &log);
  // The windows registered now are kept so they can be put back at the end. Otherwise the main
  // window would keep pointers to the local recorders after the test ends.
  const std::vector<std::pair<ToolWindowId, IToolWindow*>> saved = {
      {ToolWindowId::Structure, m.ToolWindow(ToolWindowId::Structure)},
      {ToolWindowId::Contributions, m.ToolWindow(ToolWindowId::Contributions)},
      {ToolWindowId::Decomposition, m.ToolWindow(ToolWindowId::Decomposition)},
      {ToolWindowId::AOContributions, m.ToolWindow(ToolWindowId::AOContributions)},
      {ToolWindowId::MOData, m.ToolWindow(ToolWindowId::MOData)},
      {ToolWindowId::Spectrum, m.ToolWindow(ToolWindowId::Spectrum)}};
  m.RegisterToolWindow(ToolWindowId::Structure, &structure);
  m.RegisterToolWindow(ToolWindowId::Contributions, &contributions);
  m.RegisterToolWindow(ToolWindowId::Decomposition, &decomposition);
  m.RegisterToolWindow(ToolWindowId::AOContributions, &ao);
  m.RegisterToolWindow(ToolWindowId::MOData, &modata);
  m.RegisterToolWindow(ToolWindowId::Spectrum, &spectrum);

  // A bare TDocument, belonging to no child, is enough to drive the refresh.
  TDocument doc;
  m.UpdateToolWinds(&doc, true);
  EXPECT_EQ(log, (std::vector<std::string>{"structure", "contributions", "decomposition", "ao", "modata", "spectrum"}));
  EXPECT_EQ(spectrum.LastDocument, &doc);
  log.clear();
  m.UpdateToolWinds(nullptr, true);  // no document: every window shows its empty state
  EXPECT_EQ(log.size(), 6u);
  EXPECT_EQ(structure.LastDocument, nullptr);
  log.clear();
  // The same order as the full refresh, without spectrum.
  m.UpdateToolWindsExceptSpectrum(&doc, true);
  EXPECT_EQ(log, (std::vector<std::string>{"structure", "contributions", "decomposition", "ao", "modata"}));

  log.clear();
  // While the document is loading, no window is refreshed at all.
  doc.Loading = true;
  m.UpdateToolWinds(&doc, true);
  EXPECT_TRUE(log.empty());
  doc.Loading = false;

  log.clear();
  // A hidden window is skipped, and the rest keep their order.
  structure.Widget()->hide();
  m.UpdateToolWinds(&doc, true);
  EXPECT_EQ(log, (std::vector<std::string>{"contributions", "decomposition", "ao", "modata", "spectrum"}));
  structure.Widget()->show();

  // A raising spectrum step is swallowed; any other one reaches the command's error box.
  spectrum.Raise = true;
  EXPECT_NO_THROW(m.UpdateToolWinds(&doc, true));
  spectrum.Raise = false;
  ChildWithSmallUnits(m, 1);
  decomposition.Raise = true;
  // A direct call lets the decomposition's error out as std::runtime_error. The toggle below shows
  // that the command path turns the same error into one error box.
  EXPECT_THROW(m.UpdateToolWinds(&doc, true), std::runtime_error);
  // Cleared, so only the box raised by the toggle is counted.
  app.Dialogs.ClearCalls();
  m.Actions().UpdateAll();
  m.Action("WindowMOData1")->trigger();  // the toggle refreshes every window
  const auto boxes = app.Dialogs.CallsOf(ScriptedDialogService::Kind::Message);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].Caption, "Zentoralis");
  EXPECT_EQ(boxes[0].Text, "decomposition failed");
  EXPECT_EQ(boxes[0].Icon, QMessageBox::Critical);
  EXPECT_TRUE(m.isVisible());  // the program goes on
  decomposition.Raise = false;
  // Every child is marked saved, and the saved windows are put back before the recorders go out of
  // scope.
  for (TfrChild* c : m.Children()) c->Document()->FileSaved = true;
  for (const auto& [id, w] : saved) m.RegisterToolWindow(id, w);
}

// "Set custom text to MO" opens the window to type a note in: the keys typed next reach its
// editor without a click, and with a level chosen they become that orbital's note.
TEST(Commands, SetCustomTextTakesTheKeyboardWhenItOpens) {
  AppSession app;
  TfrMain& m = app.Main();
  auto* w = qobject_cast<TfrToolMOData*>(m.ToolWidget(ToolWindowId::MOData));
  ASSERT_NE(w, nullptr);
  TCustomOrbital* orbital = nullptr;
  std::u16string before;  // the note it has: its name; the caret stands at its start
  if (HaveFixture("gaussian/dvb_sp.out")) {
    ASSERT_TRUE(m.OpenCalculation(Fixture("gaussian/dvb_sp.out"), kFileTypeGaussian, false));
    TDocument* d = m.ActiveDocument();
    ASSERT_NE(d, nullptr);
    // Series index 34 is made active, so its orbital's note is the one the typed keys edit.
    d->ActiveSer = d->ActiveMoUnit()->ListOfMoSeries()->Get(34);
    orbital = d->ActiveSer->ParentMo;
    before = orbital->Text;
  }
  // The main window has the keyboard (the progress window of the load has gone).
  m.activateWindow();
  // The keyboard goes to the active window, so the test waits up to 120000 ms for the main window
  // to become active.
  ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &m; }, 120000));
  ASSERT_FALSE(w->isVisible());
  m.Action("WindowMOData1")->trigger();
  ASSERT_TRUE(w->isVisible());
  // The window must give its editor focus when it opens. Keys are sent to whatever has focus, so a
  // window that left focus elsewhere fails here.
  ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == w->reMOText(); }, 120000));
  QTest::keyClicks(QApplication::focusWidget(), "pi*");
  if (orbital) {
    // The caret is at the start of the existing note, so the typed text goes in front of it: a
    // note "abc" becomes "pi*abc", both in the editor and in the orbital.
    EXPECT_EQ(w->reMOText()->toPlainText(), QStringLiteral("pi*") + QString::fromStdU16String(before));
    EXPECT_EQ(orbital->Text, u"pi*" + before);
    m.ActiveDocument()->FileSaved = true;
  } else {
    // Without the fixture no orbital is chosen, so the test only checks that the typed text
    // arrived.
    EXPECT_TRUE(w->reMOText()->toPlainText().contains(QStringLiteral("pi*")));
  }
}

TEST(Commands, ARaisingCommandShowsTheErrorBox) {
  AppSession app;
  TfrMain& m = app.Main();
  // The callback throws. Actions().Add must turn this into a critical box captioned Zentoralis
  // that shows the exception's text, while the program keeps running.
  QAction* a =
      m.Actions().Add(&m, "TestRaise", "Raise", "", nullptr, [] { throw EConvertError("'x' is not a number"); });
  a->trigger();
  const auto boxes = app.Dialogs.CallsOf(ScriptedDialogService::Kind::Message);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].Caption, "Zentoralis");
  EXPECT_EQ(boxes[0].Text, "'x' is not a number");
  EXPECT_EQ(boxes[0].Icon, QMessageBox::Critical);
  EXPECT_TRUE(m.isVisible());
}

TEST(Commands, EventDeliveryErrorsEndInTheErrorBox) {
  ScriptedDialogService dialogs;
  // DeliverGuarded gives false when the call throws and the call's own result otherwise. Only the
  // throwing call shows a box, which is why exactly one message is recorded.
  EXPECT_FALSE(ActionRegistry::DeliverGuarded([]() -> bool { throw std::out_of_range("index 7 out of range"); }));
  EXPECT_TRUE(ActionRegistry::DeliverGuarded([] { return true; }));
  const QStringList texts = dialogs.MessageTexts();
  ASSERT_EQ(texts.size(), 1);
  EXPECT_EQ(texts[0], "index 7 out of range");
  EXPECT_EQ(dialogs.Calls()[0].Caption, "Zentoralis");
}

namespace {

// Sees the shortcut events that reach the main window's commands without running them.
struct ShortcutRecorder : QObject {
  // Keyed by the action the filter is installed on. Each Shortcut event appends its isAmbiguous
  // flag, so a delivered key grows that action's list by one.
  std::map<const QAction*, std::vector<bool>> reached;  // per command: ambiguous or not, per event
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::Shortcut) return false;
    reached[static_cast<const QAction*>(watched)].push_back(static_cast<QShortcutEvent*>(event)->isAmbiguous());
    // Returning true eats the event, so no command actually runs during the sweep.
    return true;
  }
};

// Set only while the shortcut sweep runs. KeepWarnings ignores messages while it is null and
// records only warnings.
std::vector<std::string>* g_qtWarnings = nullptr;
void KeepWarnings(QtMsgType type, const QMessageLogContext&, const QString& message) {
  if (g_qtWarnings && type == QtWarningMsg) g_qtWarnings->push_back(message.toStdString());
}

// A key press as the keyboard gives it to the active document window.
void Press(TfrChild* c, const QKeySequence& key) {
  // Only the sequence's first key combination is sent; any later keys are not pressed.
  const QKeyCombination k = key[0];
  // Sent to the focused chart of the child, so the key travels the way a real key press would.
  QTest::keyClick(c->MoChart(), k.key(), k.keyboardModifiers());
}

}  // namespace

// With a document open, every shortcut of the menus reaches its own command and no other owner
// competes for it (a key with two owners runs neither); Ctrl+W shows and hides the zoom window.
TEST(Commands, EveryShortcutReachesItsCommandWithADocumentOpen) {
  AppSession app;
  TfrMain& m = app.Main();
  TfrChild* c = ChildWithSmallUnits(m, 2);
  TDocument* d = c->Document();
  // Hiding and showing, then undoing one step, leaves both undo and redo possible. Every command
  // with a shortcut is expected to be enabled below.
  d->SetVisible(0, false, true);
  d->SetVisible(0, true, true);
  d->Undo();
  d->FileSaved = true;
  c->show();
  m.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&m));
  c->MoChart()->setFocus();
  ASSERT_TRUE(c->MoChart()->hasFocus());
  m.Actions().UpdateAll();

  ShortcutRecorder recorder;
  std::vector<QAction*> keyed;
  for (QAction* a : m.Actions().Actions()) {
    if (a->shortcut().isEmpty()) continue;
    // Each command with a shortcut must be on in this state, or its key could not be checked.
    EXPECT_TRUE(a->isEnabled()) << m.Actions().NameOf(a);
    keyed.push_back(a);
    a->installEventFilter(&recorder);
  }
  // The command table above lists 21 shortcuts, so fewer than 20 here means the set was not read.
  ASSERT_GE(keyed.size(), 20u);
  std::vector<std::string> warnings;
  g_qtWarnings = &warnings;
  // Qt's message handler is swapped while the keys are pressed, so any ambiguity warning Qt prints
  // is caught. The previous handler is put back right after.
  QtMessageHandler previous = qInstallMessageHandler(KeepWarnings);
  for (QAction* a : keyed) {
    SCOPED_TRACE(m.Actions().NameOf(a) + " " + a->shortcut().toString().toStdString());
    const size_t before = recorder.reached[a].size();
    Press(c, a->shortcut());
    // The key must reach this action exactly once.
    ASSERT_EQ(recorder.reached[a].size(), before + 1) << "the key did not reach its command";
    // An ambiguous event means another owner holds the same key.
    EXPECT_FALSE(recorder.reached[a].back()) << "the key has another owner";
  }
  qInstallMessageHandler(previous);
  g_qtWarnings = nullptr;
  // Ambiguity is also checked through Qt's warnings, which contain "Ambiguous".
  for (const std::string& w : warnings) EXPECT_EQ(w.find("Ambiguous"), std::string::npos) << w;
  // The filters are removed before Ctrl+W is pressed for real, since the recorder would otherwise
  // eat the event.
  for (QAction* a : keyed) a->removeEventFilter(&recorder);

  // The command itself runs.
  ASSERT_TRUE(m.HasToolWindow(ToolWindowId::Zoom));
  // Ctrl+W toggles the zoom window, so the check compares with the state before the press rather
  // than a fixed value.
  const bool shown = m.ToolWindowVisible(ToolWindowId::Zoom);
  Press(c, QKeySequence("Ctrl+W"));
  EXPECT_NE(m.ToolWindowVisible(ToolWindowId::Zoom), shown);
  // The main window is activated again and the chart refocused before the second press, in case
  // the zoom window took the activation.
  m.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&m));
  c->MoChart()->setFocus();
  Press(c, QKeySequence("Ctrl+W"));
  EXPECT_EQ(m.ToolWindowVisible(ToolWindowId::Zoom), shown);
  // Still one child: the sweep ate every key, so Ctrl+F4 and the other keys closed nothing.
  EXPECT_EQ(m.Children().size(), 1u);
}
