// Windows that show something of a document's calculation, used across the closing of that
// document: the window shown for one document, the document closed, another opened and the window
// shown again.  A window that still held the closed document's calculation read freed memory here
// (AddressSanitizer turns that into a failure).
#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>

#include <functional>
#include <optional>
#include <string>

#include "app/docwindow/compositiontoolwindow.h"
#include "app/docwindow/densitywindow.h"
#include "app/docwindow/eigenvectorwindow.h"
#include "app/docwindow/filefilters.h"
#include "app/docwindow/fragmentswindow.h"
#include "app/docwindow/setmotext.h"
#include "app/docwindow/structurewindow.h"
#include "app/spectrumwindow/ntopage.h"
#include "app/spectrumwindow/spectrumwindow.h"
#include "document/document.h"
#include "orbitals/calculation.h"
#include "orbitals/levelbars.h"
#include "mainwindow_test_util.h"

using namespace zt;
using namespace zt::mwtest;

namespace {

// How a window is reached and left again.
enum class Road {
  Modal,     // its command runs a modal window; Escape closes it
  Shown,     // its command shows it; it stays shown while the document closes
  Hidden,    // shown, then hidden before the document closes; shown again with no document open
};

struct WindowCase {
  const char* Name;
  const char* Command;  // the main window's action
  Road Way;
  const char* First = "gamess/water_mp2.out";
  const char* Second = "gamess/dvb_sp.out";
  // After the window was shown for the second document: what it shows (nullptr: not checked).
  std::function<TDocument*(TfrMain&)> ShownDocument = nullptr;
  // Something a user does in the window (with no document open, and with the second one).
  std::function<void(TfrMain&)> Use = nullptr;
};

void PrintTo(const WindowCase& c, std::ostream* os) { *os << c.Name; }

// Presses Escape in every modal window shown while it lives (the command's window, and any the
// program opens over it), once the window is up.
class EscapeModalWindows {
 public:
  EscapeModalWindows() {
    QObject::connect(&timer_, &QTimer::timeout, [] {
      if (QWidget* w = QApplication::activeModalWidget(); w && w->isVisible()) QTest::keyClick(w, Qt::Key_Escape);
    });
    timer_.start(20);
  }

 private:
  QTimer timer_;
};

void FreeClosedWindows() {
  QApplication::processEvents();
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QApplication::processEvents();
}

// Paints every window on the screen, as the user sees them.
void LookAtEveryWindow() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->isVisible()) (void)w->grab();
}

void OpenOutput(AppSession& app, const char* fixture) {
  app.Dialogs.PushOpenAnswer({QString::fromStdString(Fixture(fixture))}, kOpenDialogFirstRow);
  app.Main().Action("FileOpen1")->trigger();
  QApplication::processEvents();
}

void RunCommand(TfrMain& m, const WindowCase& c) {
  QAction* a = m.Action(c.Command);
  ASSERT_NE(a, nullptr) << c.Command;
  ASSERT_TRUE(a->isEnabled()) << c.Command;
  std::optional<EscapeModalWindows> escape;
  if (c.Way == Road::Modal) escape.emplace();
  a->trigger();
  QApplication::processEvents();
}

TfrStructure* StructureWindow(TfrMain& m) { return dynamic_cast<TfrStructure*>(m.ToolWidget(ToolWindowId::Structure)); }

class ClosedDocuments : public ::testing::TestWithParam<WindowCase> {};

TEST_P(ClosedDocuments, WindowShownAgainForAnotherDocumentUsesOnlyThatOne) {
  const WindowCase& c = GetParam();
  if (!HaveFixture(c.First) || !HaveFixture(c.Second)) GTEST_SKIP() << "fixtures absent";
  AppSession app;
  TfrMain& m = app.Main();

  OpenOutput(app, c.First);
  ASSERT_EQ(m.Children().size(), 1u);
  // Shown for the first document (a tool window already shown by start-up is toggled twice).
  RunCommand(m, c);
  const auto shown = [&] {
    QAction* a = m.Action(c.Command);
    return a->isCheckable() ? a->isChecked() : true;
  };
  if (c.Way != Road::Modal && !shown()) RunCommand(m, c);
  if (c.Way == Road::Hidden) RunCommand(m, c);  // hidden again

  // Ctrl+F4, "No" to the question about changes.
  m.Children()[0]->Document()->FileSaved = false;
  app.Dialogs.PushMessageAnswer(QMessageBox::No);
  m.Action("FileClose1")->trigger();
  FreeClosedWindows();
  ASSERT_TRUE(m.Children().empty());
  if (c.Way == Road::Hidden) {
    RunCommand(m, c);  // shown with no document open at all
    FreeClosedWindows();
  }
  // What the windows show now is painted, and used.
  LookAtEveryWindow();
  if (c.Use) c.Use(m);

  OpenOutput(app, c.Second);
  ASSERT_EQ(m.Children().size(), 1u);
  TDocument* second = m.Children()[0]->Document();
  if (c.Way == Road::Modal || !shown()) RunCommand(m, c);
  FreeClosedWindows();
  if (c.ShownDocument) {
    EXPECT_EQ(c.ShownDocument(m), second);
  }
  LookAtEveryWindow();
  if (c.Use) c.Use(m);
  m.Children()[0]->Document()->FileSaved = true;
}

template <class W>
std::function<TDocument*(TfrMain&)> DocumentOf(ToolWindowId id, TDocument* (W::*get)() const) {
  return [id, get](TfrMain& m) -> TDocument* {
    auto* w = dynamic_cast<W*>(m.ToolWidget(id));
    return w ? (w->*get)() : nullptr;
  };
}

// Picks each line of the window's tree in turn (what the structure window offers for it follows).
void WalkStructureTree(TfrMain& m) {
  TfrStructure* s = StructureWindow(m);
  ASSERT_NE(s, nullptr);
  QAbstractItemView* tree = s->findChild<QAbstractItemView*>();
  ASSERT_NE(tree, nullptr);
  QAbstractItemModel* model = tree->model();
  for (int r = 0; r < model->rowCount(); ++r) tree->setCurrentIndex(model->index(r, 0));
}

const WindowCase kCases[] = {
    {"Density", "ToolsDensity1", Road::Modal},
    {"Populations", "ToolsPopulations1", Road::Modal},
    {"Bonds", "ToolsAnalyzeBonds1", Road::Modal},
    {"CompositionReport", "ToolsAOPopulationsInEachMO1", Road::Modal},
    {"Summary", "FileProperties1", Road::Modal},
    {"DocumentProperties", "FileDocumentProperties1", Road::Modal},
    {"Fragmentation", "EditConfContr1", Road::Modal},
    {"CompositionToolShown", "WindowAOContributions1", Road::Shown},
    {"CompositionToolHidden", "WindowAOContributions1", Road::Hidden},
    {"FragmentsShown", "WindowContributions1", Road::Shown},
    {"FragmentsHidden", "WindowContributions1", Road::Hidden, "gamess/water_mp2.out", "gamess/dvb_sp.out",
     DocumentOf<TfrContributions>(ToolWindowId::Contributions, &TfrContributions::Document)},
    {"EigenvectorsShown", "WindowDecomposition1", Road::Shown},
    {"EigenvectorsHidden", "WindowDecomposition1", Road::Hidden},
    {"MOTextShown", "WindowMOData1", Road::Shown},
    {"MOTextHidden", "WindowMOData1", Road::Hidden, "gamess/water_mp2.out", "gamess/dvb_sp.out",
     DocumentOf<TfrToolMOData>(ToolWindowId::MOData, &TfrToolMOData::Document)},
    {"StructureShown", "WindowStructure1", Road::Shown, "gamess/water_mp2.out", "gamess/dvb_sp.out",
     DocumentOf<TfrStructure>(ToolWindowId::Structure, &TfrStructure::Document), WalkStructureTree},
    {"StructureHidden", "WindowStructure1", Road::Hidden, "gamess/water_mp2.out", "gamess/dvb_sp.out",
     DocumentOf<TfrStructure>(ToolWindowId::Structure, &TfrStructure::Document), WalkStructureTree},
    {"Spectrum", "ToolsSpectrum1", Road::Shown, "gamess/dvb_td.out", "gamess/water_cis_saps.out"},
};

// Once the last document has closed, the windows left on the screen keep nothing of it: the
// eigenvector window takes its plain caption and an empty text, and no button can do nothing.
TEST(ClosedDocumentsLeave, WindowsThatSayThereIsNothingToWorkOn) {
  if (!HaveFixture("gamess/dvb_td.out")) GTEST_SKIP() << "fixture absent";
  AppSession app;
  TfrMain& m = app.Main();
  OpenOutput(app, "gamess/dvb_td.out");
  ASSERT_EQ(m.Children().size(), 1u);
  TDocument* d = m.Children()[0]->Document();
  d->ActiveSer = d->ActiveMoUnit()->ListOfMoSeries()->Get(20);
  auto* eigenvectors = dynamic_cast<TfrDecomposition*>(m.ToolWidget(ToolWindowId::Decomposition));
  ASSERT_NE(eigenvectors, nullptr);
  if (!eigenvectors->isVisible()) m.Action("WindowDecomposition1")->trigger();
  ASSERT_TRUE(eigenvectors->isVisible());
  ASSERT_EQ(eigenvectors->windowTitle(), QStringLiteral("Eigenvector #21"));
  // The spectrum window on its NTO page, on a state whose orbitals are not made yet.
  m.Action("ToolsSpectrum1")->trigger();
  auto* spectrum = dynamic_cast<TfrToolSpectr*>(m.ToolWidget(ToolWindowId::Spectrum));
  ASSERT_NE(spectrum, nullptr);
  ASSERT_TRUE(spectrum->isVisible());
  spectrum->pgSpectr()->setCurrentIndex(1);
  spectrum->LowerTabs()->setCurrentIndex(1);
  QApplication::processEvents();

  d->FileSaved = true;
  m.Action("FileClose1")->trigger();
  FreeClosedWindows();
  ASSERT_TRUE(m.Children().empty());
  EXPECT_EQ(eigenvectors->windowTitle(), QStringLiteral("Eigenvector"));
  EXPECT_EQ(eigenvectors->Text(), QString());
  QPushButton* estimate = spectrum->NtoPage()->btnCalcNTOs();
  EXPECT_TRUE(estimate->isVisible());
  EXPECT_FALSE(estimate->isEnabled());
  LookAtEveryWindow();
}

INSTANTIATE_TEST_SUITE_P(Windows, ClosedDocuments, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<WindowCase>& info) { return std::string(info.param.Name); });

}  // namespace

namespace {

// The density window of the program, closed after a map was built: the map and the calculation
// list stay while their document is open (the window works on no document meanwhile), and go
// with the document.
TEST(DensityWindowClosed, KeepsItsPlotsAndCalculationsUntilTheirDocumentGoes) {
  if (!HaveFixture("gamess/water_mp2.out")) GTEST_SKIP() << "fixtures absent";
  AppSession app;
  TfrMain& m = app.Main();
  OpenOutput(app, "gamess/water_mp2.out");
  ASSERT_EQ(m.Children().size(), 1u);
  TDocument* doc = m.Children()[0]->Document();

  TfrToolDensity& w = DensityWindow(&m);
  ASSERT_TRUE(w.Open(doc));
  w.pcOutput->setCurrentIndex(static_cast<int>(TDrawingMode::TwoD_Mode));
  w.cbCustomSteps->setChecked(true);
  w.seSteps->setValue(0.3);
  w.Go();
  ASSERT_TRUE(w.Is2DImageBuilded());
  TMoUnit* unit = w.MoUnit();
  ASSERT_NE(unit, nullptr);
  const int listed = w.lbListOfMoUnits->count();
  ASSERT_GT(listed, 0);

  w.reject();
  FreeClosedWindows();
  EXPECT_EQ(w.Document(), nullptr);
  EXPECT_TRUE(w.Is2DImageBuilded());
  EXPECT_EQ(w.MoUnit(), unit);
  EXPECT_EQ(w.lbListOfMoUnits->count(), listed);

  // Another document opened and closed: the window's document stays, and so does what it keeps.
  OpenOutput(app, "gamess/dvb_sp.out");
  ASSERT_EQ(m.Children().size(), 2u);
  ASSERT_NE(m.ActiveChild(), nullptr);
  ASSERT_NE(m.ActiveChild()->Document(), doc);
  m.ActiveChild()->Document()->FileSaved = true;
  m.Action("FileClose1")->trigger();
  FreeClosedWindows();
  ASSERT_EQ(m.Children().size(), 1u);
  EXPECT_TRUE(w.Is2DImageBuilded());
  EXPECT_EQ(w.MoUnit(), unit);

  // Its own document closed: everything of it goes.
  doc->FileSaved = true;
  m.Action("FileClose1")->trigger();
  FreeClosedWindows();
  ASSERT_TRUE(m.Children().empty());
  EXPECT_FALSE(w.Is2DImageBuilded());
  EXPECT_EQ(w.MoUnit(), nullptr);
  EXPECT_EQ(w.lbListOfMoUnits->count(), 0);
  LookAtEveryWindow();
}

}  // namespace
