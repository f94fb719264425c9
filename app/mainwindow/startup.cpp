#include "app/mainwindow/startup.h"

#include <QApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QLinearGradient>
#include <QLocale>
#include <QPainter>
#include <QPixmap>
#include <QSplashScreen>
#include <QTimer>

#include <clocale>
#include <exception>

#include "app/bridge/dialogservice.h"
#include "app/bridge/progresswindow.h"
#include "app/mainwindow/actionregistry.h"
#include "app/mainwindow/commandicons.h"
#include "app/mainwindow/importdialogs.h"
#include "app/mainwindow/mainwindow.h"
#include "app/mainwindow/startuprows.h"
#include "app/scene3d/options3ddialog.h"
#include "chem/elements.h"
#include "core/atomicfile.h"
#include "core/errors.h"

namespace zt {

namespace {

std::unique_ptr<StartupSession> g_session;
// The application object start-up made (none when the caller had one); it outlives a session
// left running without the event loop.
std::unique_ptr<QApplication> g_ownApp;

// The program's application object: exceptions that reach the event loop end in the error box.
class TZentoralisApplication : public QApplication {
 public:
  TZentoralisApplication(int& argc, char** argv) : QApplication(argc, argv) {}
  bool notify(QObject* receiver, QEvent* event) override {
    return ActionRegistry::DeliverGuarded([&] { return QApplication::notify(receiver, event); });
  }
};

bool AnyWindowShown() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->isVisible() && !qobject_cast<QSplashScreen*>(w)) return true;
  return false;
}

QPixmap SplashPicture() {
  QPixmap pm(300, 180);
  QPainter p(&pm);
  QLinearGradient g(0, 0, 0, 180);
  g.setColorAt(0, QColor(38, 70, 120));
  g.setColorAt(1, QColor(12, 24, 48));
  p.fillRect(pm.rect(), g);
  // A few level bars, the program's subject.
  p.setPen(QPen(QColor(250, 200, 80), 3));
  for (int i = 0; i < 5; ++i) p.drawLine(40, 40 + i * 22, 90, 40 + i * 22);
  p.setPen(QPen(QColor(120, 200, 250), 3));
  for (int i = 0; i < 4; ++i) p.drawLine(210, 52 + i * 26, 260, 52 + i * 26);
  p.setPen(Qt::white);
  QFont f = p.font();
  f.setPixelSize(26);
  f.setBold(true);
  p.setFont(f);
  p.drawText(pm.rect().adjusted(0, 0, 0, -20), Qt::AlignCenter, QStringLiteral("Zentoralis"));
  f.setPixelSize(11);
  f.setBold(false);
  p.setFont(f);
  p.drawText(pm.rect().adjusted(0, 0, 0, -12), Qt::AlignHCenter | Qt::AlignBottom, QStringLiteral("Loading..."));
  return pm;
}

void FreeSession(StartupSession& s) {
  // The documents go while the windows that show them are still registered to hear of it.
  if (s.Main) s.Main->FreeDocumentWindows();
  for (auto& f : s.AtEnd) {
    try {
      f();
    } catch (...) {
    }
  }
  s.AtEnd.clear();
  if (s.Main) {
    s.Main->QuitOnClose = false;
    delete s.Main;
    s.Main = nullptr;
  }
  while (!s.Owned.empty()) s.Owned.pop_back();
  s.Progress.reset();
  s.Messages.reset();
}

}  // namespace

std::vector<StartupRow> StartupTable() {
  std::vector<StartupRow> rows = {
      {1, "TfrMain", "Zentoralis", nullptr},
      {2, "TfrAbout", "About Zentoralis", nullptr},
      {3, "TfrProperties", "Calculations summary", nullptr},
      {4, "TfrOrbitalsCount", "Select energy range", nullptr},
      {5, "TfrAddNewGroupOfAtoms", "Add/Change new group", nullptr},
      {6, "TfrMoChartOptions", "Options", nullptr},
      {7, "TfrDecomposition", "Eigenvectors", nullptr},
      {8, "TfrContributions", "Fragments contributions", nullptr},
      {9, "TfrAOContributions", "MO composition", nullptr},
      {10, "TfrSymbols", "Symbols", nullptr},
      {11, "TfrDrawTools", "", nullptr},
      {12, "TfrFTUpDownEl", "", nullptr},
      {13, "TfrDocumentProperties", "Document properties", nullptr},
      {14, "TfrZoom", "Zoom", nullptr},
      {15, "TfrStructure", "Structure", nullptr},
      {16, "TfrStructureNewName", "Rename", nullptr},
      {17, "TfrToolPopulations", "Calculate populations and valences", nullptr},
      {18, "TfrToolSpectr", "Analyze spectrum", nullptr},
      {19, "TfrToolMOData", "Set MO text", nullptr},
      {20, "TfrAddExperimentalSpectrum", "Add experimental spectrum", nullptr},
      {21, "TfrSpectrumChartOptions", "Spectrum chart options", nullptr},
      {22, "TfrSetLineTyp", "Calculated spectrum options", nullptr},
      {23, "TfrToolDensity", "Analyze electronic density", nullptr},
      {24, "TfrConfContr", "Configure fragmentation", nullptr},
      {25, "TfrToolDensityAddObj", "Add/Edit density job", nullptr},
      {26, "TfrToolDensityOptions", "Density drawing options", nullptr},
      {27, "TfrTToolWnd", "", nullptr},
      {28, "TfrToolSpectrSetEnergyRange", "Set energy range", nullptr},
      {29, "TfrExperimentalSpectrumDrawOptions", "Experimental spectrum draw options", nullptr},
      {30, "TfrToolAnalyzeBonds", "Analyze bonds", nullptr},
      {31, "TfrToolAddBondBetweenFragments", "Add bond between fragments", nullptr},
      {32, "TdmData", "", nullptr},
      {33, "TfrSpartanVerboseLoad", "Would you like to load data from Spartan Verbose Output?", nullptr},
      {34, "TfrProgress", "Progress", nullptr},
      {35, "TfrOptions3D", "3D Options", nullptr},
      {36, "TfrMOLDENselector", "Select MOLDEN generator", nullptr},
      {37, "TfrToolSpectrTitle", "Set excited state title", nullptr},
      {38, "TfrEstimateNTOs", "Estimate NTOs and calculate NTO surfaces", nullptr},
  };
  auto row = [&rows](int n) -> StartupRow& { return rows[static_cast<size_t>(n - 1)]; };

  row(1).Factory = [](StartupSession& s) { s.Main = new TfrMain; };
  row(32).Factory = [](StartupSession&) { InstallDmData(std::make_unique<TdmData>()); };
  // The questions of the loads, installed where the import library asks them; the previous ones
  // are put back when the session ends, before the windows go.
  row(33).Factory = [](StartupSession& s) {
    auto* dialog = new TfrSpartanVerboseLoad(s.Main);  // parented to the main window, which frees it
    ISpartanQuestion* previous = SetSpartanQuestion(dialog);
    s.AtEnd.push_back([previous] { SetSpartanQuestion(previous); });
  };
  row(36).Factory = [](StartupSession& s) {
    auto* dialog = new TfrMOLDENselector(s.Main);
    IMoldenSelector* previous = SetMoldenSelector(dialog);
    s.AtEnd.push_back([previous] { SetMoldenSelector(previous); });
  };
  row(34).Factory = [](StartupSession& s) {
    s.Progress = std::make_unique<TQtProgressHook>();
    if (s.Main) s.Progress->SetStatusLabel(s.Main->StatusPanel(4));
  };
  row(35).Factory = [](StartupSession& s) {
    auto dialog = std::make_unique<TfrOptions3D>(s.Main);
    dialog->hide();
    // Parented to the main window, which frees it; the session only forgets it.
    dialog.release();
  };
  // The rows of the windows built in their own modules.
  FillBuiltWindowRows(rows);
  return rows;
}

StartupSession* CurrentSession() { return g_session.get(); }

void EndZentoralis() {
  if (!g_session) return;
  FreeSession(*g_session);
  g_session.reset();
}

int RunZentoralis(int argc, char** argv, StartOptions options) {
  // Numbers are written and read with "." whatever the user's locale, before any widget exists.
  // QApplication keeps a reference to the count: it must outlive this call.
  static int appArgc = 0;
  if (!QApplication::instance()) {
    appArgc = argc;
    g_ownApp = std::make_unique<TZentoralisApplication>(appArgc, argv);
  }
  std::setlocale(LC_NUMERIC, "C");
  // Under a file-size limit a write must fail with an error the save reports, not kill the
  // program with unsaved work in other windows.
  IgnoreFileSizeSignal();
  QLocale::setDefault(QLocale::c());
  QApplication::setApplicationName(QStringLiteral("Zentoralis"));
  QApplication::setApplicationDisplayName(QStringLiteral("Zentoralis"));
  QApplication::setWindowIcon(ProgramIcon());

  EndZentoralis();
  g_session = std::make_unique<StartupSession>();
  StartupSession& s = *g_session;
  // Qt takes its own options (-platform ...) out of the list it was given.
  const int count = g_ownApp ? appArgc : argc;
  for (int i = 1; i < count && argv[i]; ++i) s.Arguments.emplace_back(argv[i]);
  s.Messages = std::make_unique<DialogMessageHook>();

  std::unique_ptr<QSplashScreen> splash;
  if (options.Splash) {
    splash = std::make_unique<QSplashScreen>(SplashPicture(), Qt::WindowStaysOnTopHint);
    splash->show();
    splash->repaint();
    QEventLoop loop;
    QTimer::singleShot(100, &loop, &QEventLoop::quit);
    loop.exec();
  }

  std::vector<StartupRow> rows = StartupTable();
  if (options.AdjustTable) options.AdjustTable(rows);
  try {
    for (const StartupRow& r : rows) {
      s.Log.push_back({r.Number, r.ClassName, static_cast<bool>(r.Factory), AnyWindowShown()});
      if (r.Factory) r.Factory(s);
    }
  } catch (const std::exception& e) {
    if (splash) splash->close();
    splash.reset();
    ShowApplicationError(e.what());
    EndZentoralis();
    if (options.Exec) g_ownApp.reset();
    return 1;
  }
  if (splash) splash->close();
  splash.reset();

  if (!s.Main) {
    EndZentoralis();
    return 1;
  }
  // The first argument, when it names an existing regular file (links followed).
  if (!s.Arguments.empty()) {
    const QFileInfo info(QString::fromStdString(s.Arguments.front()));
    if (info.exists() && info.isFile()) s.Main->SetCommandLineFile(info.absoluteFilePath().toStdString());
  }
  s.Main->QuitOnClose = options.Exec;
  if (options.Show) s.Main->show();
  if (!options.Exec) return 0;

  const int status = QApplication::exec();
  EndZentoralis();
  g_ownApp.reset();
  return status;
}

}  // namespace zt
