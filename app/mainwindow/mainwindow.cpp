#include "app/mainwindow/mainwindow.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QCursor>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QUrl>
#include <QProgressBar>
#include <QScreen>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QWindow>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "app/bridge/dialogservice.h"
#include "app/bridge/progresswindow.h"
#include "app/docwindow/diagramexport.h"
#include "app/docwindow/setmotext.h"
#include "app/mainwindow/helpwindow.h"
#include "app/mainwindow/inputfilter.h"
#include "app/mainwindow/windowplacement.h"
#include "app/richtext/richeditors.h"
#include "basis/basis.h"
#include "core/energy.h"
#include "core/format.h"
#include "core/progress.h"
#include "core/textutil.h"
#include "import/filetype.h"
#include "import/moUnitRead.h"
#include "orbitals/calculation.h"
#include "orbitals/levelbars.h"
#include "orbitals/orbital.h"
#include "orbitals/workmo.h"
#include "present/documentoptions.h"
#include "present/options.h"

// The cursor pictures live in a static library: their resource is registered explicitly.
static void InitCursorResources() { Q_INIT_RESOURCE(cursors); }

namespace zt {

namespace {
TfrMain* g_frMain = nullptr;

// The visible, not minimised sub-windows share the area's viewport in the order they were made:
// stacked top to bottom in full-width strips ("Tile Horizontally") or placed left to right in
// full-height columns ("Tile Vertically").
void TileSubWindows(QMdiArea& mdi, bool stacked) {
  std::vector<QMdiSubWindow*> subs;
  for (QMdiSubWindow* s : mdi.subWindowList(QMdiArea::CreationOrder))
    if (s->isVisible() && !s->isMinimized()) subs.push_back(s);
  if (subs.empty()) return;
  const QRect area = mdi.viewport()->rect();
  const int extent = stacked ? area.height() : area.width();
  const int n = static_cast<int>(subs.size());
  int at = 0;
  for (int i = 0; i < n; ++i) {
    const int size = (extent - at) / (n - i);
    QMdiSubWindow* s = subs[static_cast<size_t>(i)];
    s->showNormal();
    if (stacked)
      s->setGeometry(0, at, area.width(), size);
    else
      s->setGeometry(at, 0, size, area.height());
    at += size;
  }
}

QString Q(const std::string& s) { return QString::fromStdString(s); }
std::string S(const QString& s) { return s.toStdString(); }
QString FolderOf(const std::string& path) { return QFileInfo(Q(path)).absolutePath(); }

// The file-type code of a file opened with a dialog row of code rowCode (or dropped: detection):
// detection for kFileTypeDetect.  A type the program does not know is reported here and answered
// as kFileTypeNotSupported; when it is unknown because the user closed the Molden question,
// nothing more is said: that was the user's choice.
int FileTypeToOpen(QWidget* parent, const std::string& path, int rowCode) {
  // A file with nothing in it is no output of any program: "type not supported" would send the
  // user looking for another reader, when the file itself is what is wrong.
  std::error_code error;
  const std::filesystem::path file(path);
  if (std::filesystem::is_regular_file(file, error) && std::filesystem::file_size(file, error) == 0 && !error) {
    Dialogs().Error(parent, QStringLiteral("Error"),
                    QString::fromLatin1(kCannotReadFile) + Q(path) + QStringLiteral("'\n") +
                        QString::fromLatin1(kEmptyFile));
    return kFileTypeNotSupported;
  }
  int code = rowCode;
  bool declined = false;
  if (code == kFileTypeDetect) code = GetFileType(path, GetMoldenSelector(), declined);
  if (code == kFileTypeNotSupported && !declined)
    Dialogs().Error(parent, QStringLiteral("Error"), QString::fromLatin1(kUnsupportedFileType));
  return code;
}
}  // namespace

TfrMain* frMain() { return g_frMain; }

void IToolWindow::ShowFor(TDocument*) {
  if (QWidget* w = Widget()) {
    w->show();
    w->raise();
  }
}

// ---- cursors and status texts ----------------------------------------------------------------

QCursor ProgramCursor(int number) {
  if (number == kCursorCross) return QCursor(Qt::CrossCursor);
  if (number == kCursorIBeam) return QCursor(Qt::IBeamCursor);
  if (number >= 100 && number <= 114) {
    static std::array<QCursor, 15> cache;
    static std::array<bool, 15> loaded{};
    const size_t i = static_cast<size_t>(number - 100);
    if (!loaded[i]) {
      const QPixmap pm(QStringLiteral(":/cursors/%1.png").arg(number));
      cache[i] = pm.isNull() ? QCursor(Qt::ArrowCursor) : QCursor(pm, 1, 1);
      loaded[i] = true;
    }
    return cache[i];
  }
  return QCursor(Qt::ArrowCursor);
}

int SymbolCursor(const std::u16string& symbol) {
  if (symbol == SigmaSymbol()) return 107;
  if (symbol == SigmaStarSymbol()) return 108;
  if (symbol == PiSymbol()) return 109;
  if (symbol == PiStarSymbol()) return 110;
  if (symbol == DeltaSymbol()) return 111;
  if (symbol == DeltaStarSymbol()) return 112;
  if (symbol == AlphaSymbol()) return 113;
  if (symbol == BetaSymbol()) return 114;
  return kCursorDefault;
}

std::string StatusEnergyText(double energyEV, int unitsIndex) {
  if (unitsIndex == 0) return FloatToStrFixed(energyEV, 3);
  return FloatToStrFixed(ConvertEnergy(euEV, euHartree, energyEV), 5);
}

const char* OccupationCaption(double occupation) {
  const double r = std::nearbyint(occupation);
  if (r == 0) return kVirtualCaption;
  if (r == 1) return kOccupied1Caption;
  if (r == 2) return kOccupied2Caption;
  return nullptr;
}

// ---- construction ----------------------------------------------------------------------------

TfrMain::TfrMain(QWidget* parent) : QMainWindow(parent) {
  g_frMain = this;
  InitCursorResources();
  setObjectName(QStringLiteral("frMain"));
  setWindowTitle(QStringLiteral("Zentoralis"));
  setAttribute(Qt::WA_DeleteOnClose, false);
  // The whole work area of the screen, from (1, 1).
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect avail = screen->availableGeometry();
    move(avail.left() + 1, avail.top() + 1);
    resize(avail.size());
  }
  mdi_ = new TDocumentArea(this);
  mdi_->setObjectName(QStringLiteral("zt_mdi_area"));
  mdi_->setBackground(palette().brush(QPalette::Dark));
  setCentralWidget(mdi_);
  setAcceptDrops(true);  // files dragged from the desktop
  menuBar()->setNativeMenuBar(false);

  CreateActions();
  CreateMenus();
  CreateToolbars();
  CreateStatusBar();
  updater_ = new ActionUpdater(actions_, this);
  actions_.UpdateAll();

  connect(mdi_, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow* sub) {
    actions_.UpdateAll();
    ActiveDocumentWindowChanged();
    // Looked at once the activation now under way has been delivered to every window.
    if (!sub) QMetaObject::invokeMethod(this, [this] { KeepADocumentWindowActive(); }, Qt::QueuedConnection);
  });
  inputFilter_ = new AppInputFilter(this);
  qApp->installEventFilter(inputFilter_);
  placement_ = new TWindowPlacement(this);
  qApp->installEventFilter(placement_);
  connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState s) {
    ApplicationAct = s == Qt::ApplicationActive;
    update();
  });
}

TfrMain::~TfrMain() {
  if (inputFilter_) qApp->removeEventFilter(inputFilter_);
  // The document windows go first: their documents may still call the hub.
  FreeDocumentWindows();
  if (help_) {
    if (&Help() == static_cast<HelpService*>(help_.data())) SetHelpService(nullptr);
    delete help_.data();
  }
  if (g_frMain == this) g_frMain = nullptr;
}

void TfrMain::FreeDocumentWindows() {
  // Nothing may run the command rules while the windows come apart.
  delete updater_;
  updater_ = nullptr;
  disconnect(mdi_, nullptr, this, nullptr);
  for (QMdiSubWindow* sub : mdi_->subWindowList()) {
    if (auto* child = qobject_cast<TfrChild*>(sub->widget())) {
      child->DoDotShowSaveDialog = true;
      if (child->Document()) DocumentGoing(*child->Document());
    }
    sub->removeEventFilter(this);
    delete sub;
  }
}

// ---- actions ---------------------------------------------------------------------------------

bool TfrMain::UndoRedoAllowed() const {
  TfrChild* c = ActiveChild();
  if (!c || !c->Document()) return false;
  if (c->TextEditControl() && c->TextEditControl()->EditingChartText()) return false;
  if (c->Controller().MarkEditorOpen()) return false;
  return true;
}

bool TfrMain::DensityAllowed() const {
  TDocument* d = ActiveDocument();
  if (!d) return false;
  const TListOfMoUnit& list = *d->WorkMo->ListOfMoUnit();
  for (int i = 0; i < list.Count(); ++i) {
    TMoUnit* u = list.Get(i);
    if (u->GetDeleted() || !u->IsAlphaOrComm()) continue;
    if (u->Basis() && !u->Basis()->IsEmpty()) return true;
  }
  return false;
}

void TfrMain::CreateActions() {
  auto doc = [this] { return HaveDoc(); };
  auto has = [this](ToolWindowId id) { return [this, id] { return HasToolWindow(id); }; };
  auto docAnd = [this](ToolWindowId id) { return [this, id] { return HaveDoc() && HasToolWindow(id); }; };
  ActionRegistry& A = actions_;

  // File
  A.Add(this, "FileOpen1", "&Open...", "Ctrl+O", nullptr, [this] { OpenDialogAccept(); });
  A.Add(this, "FileAddToChart1", "Add new diagram", "Ctrl+J", doc, [this] { AddDialogAccept(); });
  A.Add(this, "FileSaveAs1", "Save &As / Export...", "", doc, [this] { SaveAsAccept(nullptr); });
  A.Add(this, "FileSave1", "Save", "Ctrl+S", doc, [this] { FileSave1Execute(nullptr); });
  A.Add(this, "FileCopyToClipboard1", "Copy image to clipboard", "Ctrl+B", doc, [this] { CopyImageToClipboard(); });
  A.Add(this, "FileClose1", "Close", "Ctrl+F4", doc, [this] { FileClose1Execute(); });
  A.Add(this, "FileProperties1", "Calculations summary", "Ctrl+Shift+P", docAnd(ToolWindowId::Properties),
        [this] { ShowToolFor(ToolWindowId::Properties, true); });
  A.Add(this, "FileDocumentProperties1", "Document properties", "", docAnd(ToolWindowId::DocumentProperties),
        [this] { ShowToolFor(ToolWindowId::DocumentProperties, true); });
  A.Add(this, "FileExit1", "E&xit", "Alt+F4", nullptr, [this] { close(); });

  // Edit
  A.Add(
      this, "EditUndo1", "Undo", "Ctrl+Z", [this] { return UndoRedoAllowed() && ActiveDocument()->CanUndo(); },
      [this] {
        if (TDocument* d = ActiveDocument()) d->Undo();
      });
  A.Add(
      this, "EditRedo1", "Redo", "Ctrl+Y", [this] { return UndoRedoAllowed() && ActiveDocument()->CanRedo(); },
      [this] {
        if (TDocument* d = ActiveDocument()) d->Redo();
      });
  A.Add(this, "EditMoChartOptions1", "MO diagram options", "Ctrl+Shift+O", docAnd(ToolWindowId::ChartOptions),
        [this] { ShowToolFor(ToolWindowId::ChartOptions, false); });
  A.Add(this, "EditConfContr1", "Configure molecule fragmentation", "Ctrl+Shift+G", docAnd(ToolWindowId::ConfContr),
        [this] {
          if (QWidget* w = ToolWidget(ToolWindowId::Contributions)) w->update();
          ShowToolFor(ToolWindowId::ConfContr, false);
        });

  // View
  A.Add(
      this, "ViewHorizGrid1", "Show horizontal grid", "", doc,
      [this] {
        if (TfrChild* c = ActiveChild()) {
          auto& grid = c->MoChart()->Style().Axis(TAxisSide::Left).Grid;
          grid.Visible = !grid.Visible;
          c->MoChart()->update();
        }
      },
      [this] {
        TfrChild* c = ActiveChild();
        return c && c->MoChart()->Style().Axis(TAxisSide::Left).Grid.Visible;
      });
  A.Add(this, "ViewZoomIn1", "Zoom In", "F6", doc, [this] { ViewZoomIn1Execute(); });
  A.Add(this, "ViewZoomOut1", "Zoom Out", "F5", doc, [this] { ViewZoomOut1Execute(); });
  A.Add(this, "ViewShowAll1", "Show All", "F7", doc, [this] {
    if (TfrChild* c = ActiveChild()) c->ShowAll(true, true);
  });
  A.Add(
      this, "ViewFragmContr1", "Show fragments contributions on MO", "Ctrl+M", doc,
      [this] { ToggleFragmentContributions(Action("ViewFragmContr1")->isChecked()); },
      [this] {
        TDocument* d = ActiveDocument();
        return d && d->MOApp == 1;
      });
  A.Add(this, "ViewEnergyRange1", "Set energy range", "Ctrl+R", docAnd(ToolWindowId::EnergyRange),
        [this] { ShowToolFor(ToolWindowId::EnergyRange, true); });

  // Tools
  A.Add(this, "ToolsPopulations1", "Calculate populations and valences", "", docAnd(ToolWindowId::Populations),
        [this] { ShowToolFor(ToolWindowId::Populations, false); });
  A.Add(
      this, "ToolsAOPopulationsInEachMO1", "Analyze MO compositions", "",
      [this] { return HaveDoc() && HasAOPopulationsInEachMOFactory(); },
      [this] {
        if (!aoPopulationsFactory_ || !ActiveDocument()) return;
        std::unique_ptr<IToolWindow> w = aoPopulationsFactory_(*this);
        if (w) w->ExecFor(ActiveDocument());
      });
  A.Add(this, "ToolsAnalyzeBonds1", "Analyze bonds", "", docAnd(ToolWindowId::AnalyzeBonds),
        [this] { ShowToolFor(ToolWindowId::AnalyzeBonds, false); });
  A.Add(this, "ToolsSpectrum1", "Analyze spectrum", "", has(ToolWindowId::Spectrum), [this] { ShowSpectrumWindow(); });
  A.Add(
      this, "ToolsDensity1", "Analyze electronic density", "",
      [this] { return DensityAllowed() && HasToolWindow(ToolWindowId::Density); },
      [this] { ShowToolFor(ToolWindowId::Density, false); });
  A.Add(this, "ToolsSetHLNames1", "Set H/L names to MOs", "", doc, [this] {
    TDocument* d = ActiveDocument();
    if (!d) return;
    const TListOfMoUnit& list = *d->WorkMo->ListOfMoUnit();
    for (int i = 0; i < list.Count(); ++i) list.Get(i)->SetMOTextHL();
    UpdateSpectr(d);
    UpdateMOData(d);
  });

  // Window
  auto subs = [this] { return !mdi_->subWindowList().isEmpty(); };
  A.Add(this, "WindowTileHorizontal1", "Tile &Horizontally", "", subs, [this] { TileHorizontally(); });
  A.Add(this, "WindowCascade1", "&Arrange", "", subs, [this] { mdi_->cascadeSubWindows(); });
  A.Add(this, "WindowTileVertical1", "&Tile Vertically", "", subs, [this] { TileVertically(); });
  A.Add(this, "WindowMinimizeAll1", "&Minimize All", "", subs, [this] {
    for (QMdiSubWindow* s : mdi_->subWindowList()) s->showMinimized();
  });
  auto visible = [this](ToolWindowId id) { return [this, id] { return ToolWindowVisible(id); }; };
  A.Add(
      this, "WindowAOContributions1", "MO Composition", "Ctrl+G", has(ToolWindowId::AOContributions),
      [this] { ToggleWindow(ToolWindowId::AOContributions, [this] { UpdateAOContributions(ActiveDocument()); }); },
      visible(ToolWindowId::AOContributions));
  A.Add(
      this, "WindowContributions1", "Fragments contributions", "Ctrl+E", has(ToolWindowId::Contributions),
      [this] { ToggleWindow(ToolWindowId::Contributions, [this] { UpdateContributions(ActiveDocument()); }); },
      visible(ToolWindowId::Contributions));
  A.Add(
      this, "WindowDecomposition1", "Eigenvectors", "Ctrl+D", has(ToolWindowId::Decomposition),
      [this] { ToggleWindow(ToolWindowId::Decomposition, [this] { UpdateDecomposition(ActiveDocument()); }); },
      visible(ToolWindowId::Decomposition));
  A.Add(
      this, "WindowMOData1", "Set custom text to MO", "", has(ToolWindowId::MOData),
      [this] {
        ToggleWindow(ToolWindowId::MOData, [this] { UpdateToolWinds(ActiveDocument(), true); });
        // The window is opened to type a note: what is typed next goes to its editor.
        if (auto* w = qobject_cast<TfrToolMOData*>(ToolWidget(ToolWindowId::MOData)); w && w->isVisible())
          w->TakeKeyboard();
      },
      visible(ToolWindowId::MOData));
  A.Add(
      this, "WindowStructure1", "Structure", "", has(ToolWindowId::Structure),
      [this] { ToggleWindow(ToolWindowId::Structure, [this] { UpdateStructure(ActiveDocument(), true); }); },
      visible(ToolWindowId::Structure));
  A.Add(
      this, "WindowZoom1", "Zoom", "Ctrl+W", has(ToolWindowId::Zoom),
      [this] { ToggleWindow(ToolWindowId::Zoom, nullptr); }, visible(ToolWindowId::Zoom));
  A.Add(
      this, "WindowDrawTools1", "Draw tools", "", has(ToolWindowId::DrawTools),
      [this] { ToggleWindow(ToolWindowId::DrawTools, nullptr); }, visible(ToolWindowId::DrawTools));

  // Help
  A.Add(this, "HelpContents1", "Zentoralis Help", "F1", nullptr, [this] { Help().ShowContents(); });
  A.Add(this, "HelpAbout1", "About...", "", has(ToolWindowId::About),
        [this] { ShowToolFor(ToolWindowId::About, true); });

  // The help window is the program's help service.
  help_ = new HelpWindow(nullptr);
  help_->SetOwner(this);
  SetHelpService(help_.data());
}

void TfrMain::CreateMenus() {
  QMenuBar* bar = menuBar();
  auto add = [this](QMenu* m, const char* name) { m->addAction(Action(name)); };
  QMenu* file = bar->addMenu(QStringLiteral("&File"));
  for (const char* n :
       {"FileOpen1", "FileAddToChart1", "FileSaveAs1", "FileSave1", "FileCopyToClipboard1", "FileClose1"})
    add(file, n);
  file->addSeparator();
  add(file, "FileProperties1");
  add(file, "FileDocumentProperties1");
  file->addSeparator();
  add(file, "FileExit1");
  QMenu* edit = bar->addMenu(QStringLiteral("&Edit"));
  for (const char* n : {"EditUndo1", "EditRedo1"}) add(edit, n);
  edit->addSeparator();
  for (const char* n : {"EditMoChartOptions1", "EditConfContr1"}) add(edit, n);
  QMenu* view = bar->addMenu(QStringLiteral("&View"));
  add(view, "ViewHorizGrid1");
  view->addSeparator();
  for (const char* n : {"ViewZoomIn1", "ViewZoomOut1", "ViewShowAll1"}) add(view, n);
  view->addSeparator();
  for (const char* n : {"ViewFragmContr1", "ViewEnergyRange1"}) add(view, n);
  QMenu* tools = bar->addMenu(QStringLiteral("&Tools"));
  for (const char* n :
       {"ToolsPopulations1", "ToolsAOPopulationsInEachMO1", "ToolsAnalyzeBonds1", "ToolsSpectrum1", "ToolsDensity1"})
    add(tools, n);
  tools->addSeparator();
  add(tools, "ToolsSetHLNames1");
  QMenu* window = bar->addMenu(QStringLiteral("&Window"));
  QMenu* arrange = window->addMenu(QStringLiteral("Arrange"));
  for (const char* n : {"WindowTileHorizontal1", "WindowCascade1", "WindowTileVertical1", "WindowMinimizeAll1"})
    add(arrange, n);
  window->addSeparator();
  for (const char* n : {"WindowAOContributions1", "WindowContributions1", "WindowDecomposition1", "WindowMOData1",
                        "WindowStructure1", "WindowZoom1", "WindowDrawTools1"})
    add(window, n);
  QMenu* help = bar->addMenu(QStringLiteral("&Help"));
  add(help, "HelpContents1");
  add(help, "HelpAbout1");
}

void TfrMain::CreateToolbars() {
  auto make = [this](const QString& title, const char* object) {
    QToolBar* t = addToolBar(title);
    t->setObjectName(QString::fromLatin1(object));
    t->setIconSize(QSize(16, 16));
    t->setToolButtonStyle(Qt::ToolButtonIconOnly);
    toolbars_.push_back(t);
    return t;
  };
  QToolBar* mainBar = make(QStringLiteral("Main"), "tbMain");
  for (const char* n : {"FileOpen1", "FileSave1", "FileAddToChart1"}) mainBar->addAction(Action(n));
  QToolBar* format = make(QStringLiteral("Format"), "tbFormat");  // the text style toolbar
  QToolBar* standard = make(QStringLiteral("Standard"), "tbStandard");
  const std::vector<std::vector<const char*>> groups = {{"ViewShowAll1", "ViewZoomIn1", "ViewZoomOut1"},
                                                        {"FileCopyToClipboard1", "EditMoChartOptions1"},
                                                        {"EditUndo1", "EditRedo1"},
                                                        {"ViewFragmContr1", "EditConfContr1"}};
  for (size_t g = 0; g < groups.size(); ++g) {
    if (g) standard->addSeparator();
    for (const char* n : groups[g]) standard->addAction(Action(n));
  }
  QToolBar* connector = make(QStringLiteral("Connector style"), "tbConnector");
  QToolBar* tools = make(QStringLiteral("Tools"), "tbTools");
  bool first = true;
  for (const char* n :
       {"ToolsPopulations1", "ToolsAnalyzeBonds1", "ToolsAOPopulationsInEachMO1", "ToolsSpectrum1", "ToolsDensity1"}) {
    if (!first) {
      auto* gap = new QWidget(tools);
      gap->setObjectName(QStringLiteral("zt_gap"));
      gap->setFixedWidth(15);
      tools->addWidget(gap);
    }
    first = false;
    tools->addAction(Action(n));
  }
  QToolBar* electron = make(QStringLiteral("Electron style"), "tbElectron");
  styleToolbars_ = InstallStyleToolbars(*this, format, connector, electron);
}

QToolBar* TfrMain::Toolbar(const QString& title) const {
  for (QToolBar* t : toolbars_)
    if (t->windowTitle() == title) return t;
  return nullptr;
}

QMenu* TfrMain::createPopupMenu() {
  auto* menu = new QMenu(this);
  for (QToolBar* t : toolbars_) menu->addAction(t->toggleViewAction());
  return menu;
}

void TfrMain::CreateStatusBar() {
  QStatusBar* sb = statusBar();
  sb->setSizeGripEnabled(false);
  auto label = [sb](int width, const char* name) {
    auto* l = new QLabel(sb);
    l->setObjectName(QString::fromLatin1(name));
    l->setFixedWidth(width);
    return l;
  };
  panels_[0] = label(100, "zt_panel0");
  sb->addWidget(panels_[0]);
  energyPanel_ = new QWidget(sb);
  energyPanel_->setObjectName(QStringLiteral("zt_panel1"));
  auto* h = new QHBoxLayout(energyPanel_);
  h->setContentsMargins(0, 0, 0, 0);
  h->setSpacing(0);
  panels_[1] = new QLabel(QString::fromLatin1(kEnergyCaption), energyPanel_);
  panels_[1]->setObjectName(QStringLiteral("zt_energy_label"));
  energyEdit_ = new QLineEdit(energyPanel_);
  energyEdit_->setObjectName(QStringLiteral("zt_energy_edit"));
  energyEdit_->setReadOnly(true);
  energyEdit_->setFixedWidth(90);
  energyEdit_->setToolTip(QStringLiteral("MO energy value"));
  unitsBox_ = new QComboBox(energyPanel_);
  unitsBox_->setObjectName(QStringLiteral("zt_units_box"));
  unitsBox_->addItems({QStringLiteral("eV"), QStringLiteral("a.u.")});
  unitsBox_->setCurrentIndex(0);
  unitsBox_->setToolTip(QStringLiteral("Energy units"));
  h->addWidget(panels_[1]);
  h->addWidget(energyEdit_);
  h->addWidget(unitsBox_);
  h->addStretch(1);
  // The panel ends 4 pixels right of the units box.
  energyPanel_->adjustSize();
  const int right = panels_[1]->sizeHint().width() + 90 + unitsBox_->sizeHint().width();
  energyPanel_->setFixedWidth(right + 4);
  sb->addWidget(energyPanel_);
  connect(unitsBox_, &QComboBox::currentIndexChanged, this, [this](int) { UpdateStatusBarPanels(ActiveDocument()); });
  panels_[2] = label(150, "zt_panel2");
  sb->addWidget(panels_[2]);
  panels_[3] = label(80, "zt_panel3");
  sb->addWidget(panels_[3]);
  panels_[4] = new QLabel(sb);
  panels_[4]->setObjectName(QStringLiteral("zt_panel4"));
  panels_[4]->setMinimumWidth(350);
  sb->addWidget(panels_[4], 1);
  progressBar_ = new QProgressBar(sb);
  progressBar_->setObjectName(QStringLiteral("zt_panel5"));
  progressBar_->setFixedWidth(150);
  progressBar_->setRange(0, 100);
  progressBar_->setValue(0);
  progressBar_->setTextVisible(false);
  progressBar_->hide();
  sb->addPermanentWidget(progressBar_);
  progressAdapter_ = std::make_unique<TQtProgressBar>(progressBar_);
  // The status text of long computations goes to panel 4.
  if (auto* hook = dynamic_cast<TQtProgressHook*>(GetProgressHook())) hook->SetStatusLabel(panels_[4]);
}

IProgressBar* TfrMain::StatusProgressBar() const { return progressAdapter_.get(); }

// ---- tool windows ----------------------------------------------------------------------------

void TfrMain::RegisterToolWindow(ToolWindowId id, IToolWindow* window) {
  tools_[static_cast<size_t>(id)] = window;
  actions_.UpdateAll();
}

IToolWindow* TfrMain::ToolWindow(ToolWindowId id) const { return tools_[static_cast<size_t>(id)]; }

QWidget* TfrMain::ToolWidget(ToolWindowId id) const {
  IToolWindow* w = ToolWindow(id);
  return w ? w->Widget() : nullptr;
}

bool TfrMain::ToolWindowVisible(ToolWindowId id) const {
  QWidget* w = ToolWidget(id);
  return w && w->isVisible();
}

void TfrMain::ToggleWindow(ToolWindowId id, const std::function<void()>& refresh) {
  QWidget* w = ToolWidget(id);
  if (!w) return;
  w->setVisible(!w->isVisible());
  if (refresh && ActiveChild()) refresh();
}

void TfrMain::ShowToolFor(ToolWindowId id, bool modal) {
  IToolWindow* w = ToolWindow(id);
  if (!w) return;
  if (modal)
    w->ExecFor(ActiveDocument());
  else
    w->ShowFor(ActiveDocument());
}

void TfrMain::ShowSpectrumWindow() {
  if (IToolWindow* w = ToolWindow(ToolWindowId::Spectrum)) w->ShowFor(ActiveDocument());
}

// ---- drawing-tool mode -----------------------------------------------------------------------

void TfrMain::SetAct(TSetOfAct value) {
  act_ = value;
  switch (value) {
    case SIMPLE_SELECTION:
      chartCur_ = 100;
      break;
    case MOVE_TEXT:
      chartCur_ = kCursorCross;
      break;
    case RUBBER:
      chartCur_ = 101;
      break;
    case DRAW_TEXT:
      chartCur_ = kCursorIBeam;
      break;
    case DRAW_CONNECTOR:
      chartCur_ = 105;
      break;
    case DRAW_SPEC_TEXT:
      chartCur_ = symbols_ ? SymbolCursor(symbols_->ChosenSymbol()) : kCursorDefault;
      break;
    case ADD_BOTHEl:
      chartCur_ = 104;
      break;
    case ADD_UPEl:
      chartCur_ = 102;
      break;
    case ADD_DOWNEl:
      chartCur_ = 103;
      break;
  }
  if (drawTools_) drawTools_->SetPressedTool(value);
  const bool dropMark = value != DRAW_TEXT;
  const bool dropConnector = value != DRAW_CONNECTOR;
  if (TfrChild* c = ActiveChild()) {
    c->StopEditChartText();
    if (dropMark) c->StopAddingMoMark();
    if (dropConnector) c->StopAddingMoConnector();
    if (TDocument* d = c->Document()) d->AllGraphicTools->SelectedToolComponents.Clear();
    c->MoChart()->update();
  }
  if (spectrumTarget_ && ToolWindowVisible(ToolWindowId::Spectrum)) {
    spectrumTarget_->StopEditSpectrChartText();
    if (dropMark) spectrumTarget_->StopAddingSpectrMark();
    if (dropConnector) spectrumTarget_->StopAddingMoConnector();
    spectrumTarget_->ClearSelectionAndRepaint();
  }
}

// ---- refresh hub -----------------------------------------------------------------------------

void TfrMain::DocumentGoing(TDocument& document) {
  for (IToolWindow* w : tools_)
    if (w) w->DocumentGoing(document);
}

void TfrMain::UpdateToolWinds(TDocument* document, bool structureChanged) {
  if (document && document->Loading) return;
  UpdateToolWindsExceptSpectrum(document, structureChanged);
  UpdateSpectr(document);
}

void TfrMain::UpdateToolWindsExceptSpectrum(TDocument* document, bool structureChanged) {
  if (document && document->Loading) return;
  UpdateStructure(document, structureChanged);
  UpdateContributions(document);
  UpdateDecomposition(document);
  UpdateAOContributions(document);
  UpdateMOData(document);
}

void TfrMain::UpdateStructure(TDocument* document, bool structureChanged) {
  IToolWindow* w = ToolWindow(ToolWindowId::Structure);
  if (w && w->Widget() && w->Widget()->isVisible()) w->Refresh(document, structureChanged);
}

void TfrMain::UpdateContributions(TDocument* document) {
  if (IToolWindow* w = ToolWindow(ToolWindowId::Contributions)) w->Refresh(document, true);
}

void TfrMain::UpdateDecomposition(TDocument* document) {
  if (IToolWindow* w = ToolWindow(ToolWindowId::Decomposition)) w->Refresh(document, true);
}

void TfrMain::UpdateAOContributions(TDocument* document) {
  if (IToolWindow* w = ToolWindow(ToolWindowId::AOContributions)) w->Refresh(document, true);
}

void TfrMain::UpdateMOData(TDocument* document) {
  if (IToolWindow* w = ToolWindow(ToolWindowId::MOData)) w->Refresh(document, true);
}

void TfrMain::UpdateSpectr(TDocument* document) {
  IToolWindow* w = ToolWindow(ToolWindowId::Spectrum);
  if (!w) return;
  try {
    w->Refresh(document, true);
  } catch (...) {
    // The spectrum window's failures never stop a refresh.
  }
}

void TfrMain::UpdateStatusBarPanels(TDocument* document) {
  TMoSeries* ser = document ? document->ActiveSer : nullptr;
  TCustomOrbital* mo = ser ? ser->ParentMo : nullptr;
  if (!mo) {
    for (int i : {0, 2, 3}) panels_[static_cast<size_t>(i)]->clear();
    energyEdit_->clear();
    return;
  }
  int number = mo->OrbitalID;
  if (number <= 0 && ser->ParentMoUnit && ser->ParentMoUnit->MoList()) {
    const TMOList& list = *ser->ParentMoUnit->MoList();
    for (int i = 0; i < list.Count(); ++i)
      if (list.Get(i) == mo) number = i + 1;
  }
  panels_[0]->setText(QString::fromLatin1(kNumberCaption) + QString::number(number));
  energyEdit_->setText(Q(StatusEnergyText(mo->Energy, unitsBox_->currentIndex())));
  const std::string sym = ser->ParentMoUnit ? ser->ParentMoUnit->GetSymmery(mo) : mo->Symmetry();
  panels_[2]->setText(QString::fromLatin1(kSymmetryCaption) + Q(sym));
  if (const char* occ = OccupationCaption(mo->OccupationNum)) panels_[3]->setText(QString::fromLatin1(occ));
}

std::string TfrMain::SymbolText() const {
  if (!symbols_) return TChildAppHooks::SymbolText();
  return QString::fromStdU16String(symbols_->ChosenSymbol()).toStdString();
}

void TfrMain::SelectionRemoveSelection1Execute() {
  TfrChild* c = ActiveChild();
  TDocument* d = ActiveDocument();
  if (!c || !d || !d->ActiveSer) return;
  c->UnSetActiveSer(d->ActiveSer);
  d->ActiveSer = nullptr;
  UpdateStatusBarPanels(d);
  UpdateToolWindsExceptSpectrum(d, true);
}

void TfrMain::ViewZoomIn1Execute() {
  if (TfrChild* c = ActiveChild()) c->Zoom(1 / 1.3);
}

void TfrMain::ViewZoomOut1Execute() {
  if (TfrChild* c = ActiveChild()) c->Zoom(1.3);
}

void TfrMain::ToggleFragmentContributions(bool checked) {
  TDocument* d = ActiveDocument();
  TfrChild* c = ActiveChild();
  if (!d || !c) return;
  if (checked && !d->WorkMo->HasAnyGroupOfAtoms()) {
    const auto answer =
        Dialogs().Ask(this, QMessageBox::Information, QStringLiteral("Zentoralis"),
                      QStringLiteral("You have not yet configured molecular fragments.\nWould you like to do it now?"),
                      QMessageBox::Yes | QMessageBox::Cancel);
    if (answer == QMessageBox::Yes) {
      if (QAction* conf = Action("EditConfContr1"); conf && conf->isEnabled()) conf->trigger();
    }
  }
  d->MOApp = checked ? 1 : 0;
  c->MoChart()->update();
}

// ---- document windows ------------------------------------------------------------------------

std::vector<TfrChild*> TfrMain::Children() const {
  std::vector<TfrChild*> out;
  for (QMdiSubWindow* s : mdi_->subWindowList(QMdiArea::CreationOrder))
    if (auto* c = qobject_cast<TfrChild*>(s->widget())) out.push_back(c);
  return out;
}

TfrChild* TfrMain::ActiveChild() const {
  QMdiSubWindow* s = mdi_->activeSubWindow();
  if (!s) s = mdi_->currentSubWindow();
  return s ? qobject_cast<TfrChild*>(s->widget()) : nullptr;
}

TDocument* TfrMain::ActiveDocument() const {
  TfrChild* c = ActiveChild();
  return c ? c->Document() : nullptr;
}

void TfrMain::ActiveDocumentWindowChanged() {
  TfrChild* now = ActiveChild();
  if (!now) {
    // The area also reports "no active window" while the program itself is inactive (a dialog or
    // a tool window has the focus): the window shown last still counts then.  Once that one is
    // gone, the window used most recently before it takes its place.
    if (shownChild_ && SubWindowOf(shownChild_)) return;
    const QList<QMdiSubWindow*> recent = mdi_->subWindowList(QMdiArea::ActivationHistoryOrder);
    for (auto it = recent.rbegin(); it != recent.rend() && !now; ++it)
      if (auto* c = qobject_cast<TfrChild*>((*it)->widget()); c && !(*it)->isHidden()) now = c;
  }
  if (now == shownChild_.data()) return;
  // (The window left keeps its editors: closing them gives the focus back to its chart, which
  // would make it the active window again.)
  shownChild_ = now;
  if (now) {
    now->Activated();
  } else {
    UpdateToolWinds(nullptr, true);
    UpdateStatusBarPanels(nullptr);
  }
}

void TfrMain::KeepADocumentWindowActive() {
  // The area lets its active window go while the program is inactive, and may not take one again
  // when the program gets the keyboard back: a window system that hands the keyboard to a window
  // just hidden (a file dialog closed on a busy machine) and back again within a load leaves the
  // main window active with no active document, so the document's commands and keys do nothing.
  if (mdi_->activeSubWindow() || !isActiveWindow() || QApplication::activeModalWidget()) return;
  const QList<QMdiSubWindow*> recent = mdi_->subWindowList(QMdiArea::ActivationHistoryOrder);
  for (auto it = recent.rbegin(); it != recent.rend(); ++it)
    if (!(*it)->isHidden() && (*it)->isEnabled()) {
      mdi_->setActiveSubWindow(*it);
      return;
    }
}

QMdiSubWindow* TfrMain::SubWindowOf(const TfrChild* child) const {
  for (QMdiSubWindow* s : mdi_->subWindowList())
    if (s->widget() == child) return s;
  return nullptr;
}

TfrChild* TfrMain::CreateChildForm(const QString& caption) {
  auto* child = new TfrChild(this, this, nullptr, nullptr);
  child->setWindowTitle(caption);
  child->Document()->Host = this;
  // Correlation lines follow the MO composition window's state.
  child->Painter().CompositionView = dynamic_cast<ICompositionViewState*>(ToolWidget(ToolWindowId::AOContributions));
  // Excitation arrows follow the spectrum window's; its showing and hiding repaints every diagram
  // (the window itself only knows the document it is bound to).
  if (QWidget* spectrum = ToolWidget(ToolWindowId::Spectrum)) {
    child->Painter().SpectrumView = dynamic_cast<ISpectrumViewState*>(spectrum);
    spectrum->installEventFilter(this);
  }
  if (AttachDocument) AttachDocument(*child->Document());
  const QSize wanted = child->size();
  QMdiSubWindow* sub = mdi_->addSubWindow(child);
  sub->setAttribute(Qt::WA_DeleteOnClose, true);
  // The frame's own menu carries the platform's close keys (Ctrl+W, Ctrl+F4), which are the main
  // window's "Zoom" and "Close": with two owners Qt runs neither.  The commands keep the keys.
  for (QAction* a : sub->actions()) a->setShortcuts({});
  if (QMenu* frameMenu = sub->systemMenu())
    for (QAction* a : frameMenu->actions()) a->setShortcuts({});
  sub->setWindowTitle(caption);
  sub->installEventFilter(this);
  connect(child, &QWidget::windowTitleChanged, sub, &QWidget::setWindowTitle);
  // A closed window's own close empties the panels (whether or not the area activated another
  // window before that); whichever window is active once it is gone fills them again.
  connect(
      sub, &QObject::destroyed, this,
      [this] {
        shownChild_ = nullptr;
        ActiveDocumentWindowChanged();
      },
      Qt::QueuedConnection);
  sub->show();
  const QSize frame = sub->size() - child->size();
  sub->resize(wanted + frame);
  sub->move(sub->pos() + QPoint(50, 0));
  // The area cascades new windows down and right; one that would run past the area's edge is
  // drawn back into it (and made smaller where the area is smaller).
  sub->setGeometry(TWindowPlacement::FitInside(sub->geometry(), mdi_->viewport()->rect()));
  mdi_->setActiveSubWindow(sub);
  actions_.UpdateAll();
  return child;
}

bool TfrMain::OpenCalculation(const std::string& fileName, int fileType, bool addToActive) {
  std::unique_ptr<TMoUnit> unit = TMoUnit::CreateEmpty();
  ShowStatusText("Loading file");
  repaint();
  const bool ok = ReadFile(*unit, fileName, StatusProgressBar(), fileType);
  if (!ok) {
    TMoUnit::ClearAndFree(std::move(unit));
    ClearStatusText();
    return false;
  }
  std::unique_ptr<TMoUnit> beta = unit->ReleaseOwnedTwin();
  const bool unrestricted = beta != nullptr;
  const QString suffix = unrestricted ? QStringLiteral(" (Alpha&Beta)") : QString();
  if (!unrestricted) unit->SetKindActiveOrb(0);
  TfrChild* target = addToActive ? ActiveChild() : nullptr;
  const bool newWindow = target == nullptr;
  const QString shortName = QFileInfo(Q(fileName)).fileName();
  if (newWindow) target = CreateChildForm(shortName);
  TDocument* d = target->Document();
  if (newWindow) target->setWindowTitle(shortName + suffix);
  const bool hasSpectra = unit->IsHaveSpectr();
  if (unrestricted) {
    d->AddToChart1(std::move(unit), false);
    d->AddToChart1(std::move(beta), true);
  } else {
    d->AddToChart1(std::move(unit), true);
  }
  d->Options()->GeneralOptions->Name = S(target->windowTitle());
  d->ApplyOptions();
  if (newWindow) {
    target->ShowAll(false, false);
    target->Show55();
  }
  UpdateToolWinds(d, true);
  d->DocumentDescription.Maximiz = true;
  d->DocumentDescription.Minimiz = false;
  if (hasSpectra) ShowSpectrumWindow();
  ClearStatusText();
  openFolder_ = addFolder_ = FolderOf(fileName);
  actions_.UpdateAll();
  GiveKeyboardTo(target);
  return true;
}

void TfrMain::GiveKeyboardTo(TfrChild* child) {
  if (!child || QApplication::activeModalWidget()) return;
  if (!isActiveWindow()) activateWindow();
  if (QMdiSubWindow* sub = SubWindowOf(child)) mdi_->setActiveSubWindow(sub);
  child->setFocus(Qt::OtherFocusReason);
}

bool TfrMain::OpenOrbsFile(const std::string& fileName) {
  TfrChild* child = CreateChildForm(Q(fileName));
  const QPointer<TfrChild> window = child;
  // A window whose document could not be read goes at once, without the question about unsaved
  // changes.
  auto closeWindow = [this, &window] {
    if (!window) return;
    window->DoDotShowSaveDialog = true;
    if (QMdiSubWindow* sub = SubWindowOf(window)) sub->close();
  };
  bool ok = false;
  try {
    ShowStatusText("Loading file");
    repaint();
    try {
      ok = child->Document()->LoadFromOrbsFile(fileName);
    } catch (...) {
      ok = false;  // reported below as a file that cannot be read, like a false answer
    }
    if (ok) {
      // The load names the window after the stored caption; a document stored without one keeps
      // its path rather than an empty title.
      if (child->windowTitle().isEmpty()) child->setWindowTitle(Q(fileName));
      child->Document()->DocumentDescription.Maximiz = true;
      child->Document()->DocumentDescription.Minimiz = false;
      if (child->Document()->WorkMo->IsHaveSpectrum()) ShowSpectrumWindow();
    }
  } catch (...) {
    // Something beyond the load itself failed: no half-made window stays, and the caller's
    // boundary reports it.
    if (!ok) closeWindow();
    ClearStatusText();
    actions_.UpdateAll();
    throw;
  }
  if (!ok) {
    // The reason, when the load knows one (a refused size or version), goes on a second line.
    const std::string reason = window ? window->Document()->LoadFailure : std::string();
    closeWindow();
    Dialogs().Error(this, QStringLiteral("Error"),
                    QString::fromLatin1(kCannotReadFile) + Q(fileName) + QStringLiteral("'") +
                        (reason.empty() ? QString() : QStringLiteral("\n") + Q(reason)));
  }
  ClearStatusText();
  openFolder_ = addFolder_ = FolderOf(fileName);
  actions_.UpdateAll();
  if (ok) GiveKeyboardTo(window);
  return ok;
}

bool TfrMain::OpenOrbsFileReported(const std::string& fileName) {
  bool ok = false;
  ActionRegistry::RunGuarded([&] { ok = OpenOrbsFile(fileName); });
  return ok;
}

void TfrMain::OpenDialogAccept() {
  FileDialogRequest r;
  r.Caption = QStringLiteral("Open");
  r.Folder = openFolder_;
  r.Filters = OpenDialogFilters();
  r.FilterIndex = openRow_;
  r.HideFilterDetails = true;
  const FileDialogResult res = Dialogs().OpenFiles(this, r);
  if (!res.Accepted || res.Files.isEmpty()) return;
  openRow_ = res.FilterIndex;
  addRow_ = AddRowAfterOpen(openRow_);
  const std::string path = S(res.Files.front());
  addFolder_ = FolderOf(path);
  const int code = FileTypeToOpen(this, path, OpenRowFileType(openRow_));
  if (code == kFileTypeNotSupported) {
    return;
  } else if (code == kFileTypeDocument) {
    OpenOrbsFileReported(path);
  } else {
    OpenCalculation(path, code, false);
  }
}

void TfrMain::AddDialogAccept() {
  FileDialogRequest r;
  r.Caption = QStringLiteral("Add new diagram");
  r.Folder = addFolder_;
  r.Filters = AddDialogFilters();
  r.FilterIndex = addRow_;
  r.Multiple = true;
  r.HideFilterDetails = true;
  const FileDialogResult res = Dialogs().OpenFiles(this, r);
  if (!res.Accepted) return;
  addRow_ = res.FilterIndex;
  if (!res.Files.isEmpty()) openFolder_ = FolderOf(S(res.Files.front()));
  for (const QString& f : res.Files) {
    // Each file on its own: a failure is reported and the next file is still added.
    ActionRegistry::RunGuarded([&] {
      const std::string path = S(f);
      const int code = FileTypeToOpen(this, path, AddRowFileType(addRow_));
      if (code == kFileTypeNotSupported)
        return;
      else if (code == kFileTypeDocument)
        Dialogs().Error(this, QStringLiteral("Error"), QString::fromLatin1(kCannotAddDocument));
      else
        OpenCalculation(path, code, true);
    });
  }
}

void TfrMain::FileSave1Execute(TfrChild* sender) {
  TfrChild* target = sender ? sender : ActiveChild();
  if (!target || !target->Document()) return;
  TDocument* d = target->Document();
  // Written without asking only over the document's own file: a new document's name
  // ("Untitled1") is relative, and a file of that name in the working folder is not its file.
  const QFileInfo file(Q(d->FileName));
  if (file.isAbsolute() && file.isFile()) {
    ShowStatusText("Saving file");
    target->repaint();
    try {
      d->SaveToOrbsFile(d->FileName);
    } catch (...) {
      ClearStatusText();
      throw;
    }
    ClearStatusText();
    return;
  }
  savingForm_ = target;
  SaveAsAccept(target);
}

void TfrMain::SaveAsAccept(TfrChild* target) {
  if (!target) target = savingForm_ ? savingForm_.data() : ActiveChild();
  const QPointer<TfrChild> window = target;
  FileDialogRequest r;
  r.Caption = QStringLiteral("Save As");
  if (window && window->Document()) {
    const QFileInfo current(Q(window->Document()->FileName));
    if (current.isAbsolute()) r.Folder = current.absolutePath();
  }
  r.Filters = SaveAsDialogFilters();
  r.FilterIndex = saveRow_;
  r.MustExist = false;
  // The dialog cannot know the name really written (an extension may be appended): the question
  // about replacing a file is asked below, for that name.
  r.OverwritePrompt = false;
  r.HideFilterDetails = true;
  const FileDialogResult res = Dialogs().SaveFile(this, r);
  savingForm_ = nullptr;
  if (!res.Accepted || res.Files.isEmpty()) return;
  saveRow_ = res.FilterIndex;
  if (!window || !window->Document()) return;
  const TSaveAsChoice choice = SaveAsChoiceOf(res.Files.front(), saveRow_);
  if (choice.Kind == TSaveAsKind::None) return;
  // The next Save As starts on the row that was written (a typed extension may have picked it).
  saveRow_ = choice.Row;
  if (!ConfirmReplaceFile(this, choice.FileName)) return;
  if (choice.Kind != TSaveAsKind::Document) {
    ExportDiagram(*window, choice);
    return;
  }
  TDocument* d = window->Document();
  // A write that fails leaves the document unsaved under the name it had.
  const std::string previous = d->FileName;
  d->FileName = S(choice.FileName);
  ShowStatusText("Saving file");
  try {
    d->SaveToOrbsFile(d->FileName);
  } catch (...) {
    d->FileName = previous;
    ClearStatusText();
    throw;
  }
  ClearStatusText();
}

void TfrMain::SaveDocument(TDocument& document) {
  for (TfrChild* c : Children())
    if (c->Document() == &document) {
      FileSave1Execute(c);
      return;
    }
}

TChildAppHooks::Answer TfrMain::AskSaveChanges(const std::string& text) {
  const auto b = Dialogs().Ask(this, QMessageBox::Warning, QStringLiteral("Zentoralis"), Q(text),
                               QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes);
  return b == QMessageBox::Yes ? Answer::Yes : b == QMessageBox::No ? Answer::No : Answer::Cancel;
}

void TfrMain::CopyImageToClipboard() {
  if (TfrChild* c = ActiveChild()) CopyDiagramToClipboard(*c);
}

void TfrMain::FileClose1Execute() {
  if (QMdiSubWindow* s = mdi_->activeSubWindow()) s->close();
  actions_.UpdateAll();
}

bool TfrMain::CloseQueryAll() {
  for (TfrChild* c : Children()) {
    TDocument* d = c->Document();
    if (c->DoDotShowSaveDialog || !d || d->FileSaved || d->Loading) continue;
    const std::string text = "Do you want to save changes in \"" + c->SaveQuestionName() + "\"?";
    switch (AskSaveChanges(text)) {
      case Answer::Cancel:
        return false;
      case Answer::Yes:
        SaveDocument(*d);
        if (!d->FileSaved) return false;
        break;
      case Answer::No:
        break;
    }
  }
  return true;
}

void TfrMain::TileHorizontally() { TileSubWindows(*mdi_, true); }

void TfrMain::TileVertically() { TileSubWindows(*mdi_, false); }

// ---- events ----------------------------------------------------------------------------------

HelpWindow* TfrMain::HelpViewer() const { return help_.data(); }

void TfrMain::FirstShow() {
  if (firstShowDone_) return;
  firstShowDone_ = true;
  // The window manager frames this window after it is mapped, on a busy machine long after, and
  // the window then moves to its final place: the tools come only there (at once without a window
  // manager), so that they never stand over the toolbar of a window about to move.  They are
  // placed before they are shown, laid out first (the size a window's layout gives it at its show
  // is the size it is placed with), so that the window manager maps each where it stays.  A
  // window manager that draws no frame gets them at once and has them placed again while the
  // window moves; a tool the user has closed meanwhile stays closed.
  placement_->FollowStartup([this, shown = false]() mutable {
    const ToolWindowId tools[] = {ToolWindowId::DrawTools, ToolWindowId::Contributions, ToolWindowId::AOContributions,
                                  ToolWindowId::Structure};
    for (ToolWindowId id : tools)
      if (QWidget* w = ToolWidget(id); w && !w->isVisible()) {
        w->ensurePolished();
        if (w->layout()) w->layout()->activate();
      }
    PlaceStartupTools();
    if (shown) return;
    shown = true;
    // Not activated: they may come while the user already types into the main window or a
    // dialog, and the window manager would give each the keyboard as it maps it.
    for (ToolWindowId id : tools)
      if (QWidget* w = ToolWidget(id); w && !w->isVisible()) {
        w->setAttribute(Qt::WA_ShowWithoutActivating);
        w->show();
        w->setAttribute(Qt::WA_ShowWithoutActivating, false);
      }
  });
  if (QWidget* z = ToolWidget(ToolWindowId::Zoom)) z->hide();
  SetAct(SIMPLE_SELECTION);
  // The window is mapped after this show event: a box shown from here would come before it, and
  // the window manager placed the window under it with its title bar above the screen.
  if (!commandLineFile_.empty()) QTimer::singleShot(0, this, [this] { OpenCommandLineFile(); });
  actions_.UpdateAll();
}

void TfrMain::PlaceStartupTools() {
  if (layout()) layout()->activate();
  const QPoint areaTop = mdi_->mapToGlobal(QPoint(0, 0));
  // The draw tools stand at the left edge of the document area, in the 50-pixel strip that new
  // document windows leave free.
  if (QWidget* tools = ToolWidget(ToolWindowId::DrawTools)) tools->move(areaTop);
  // The windows at the right edge stand 30 pixels inside the main window's right side; they are
  // stacked from the top of the document area down, so that none hides another.
  // The frame as the window manager has it now (the widget's own idea of it is renewed only when
  // the window moves).
  const QRect frame = geometry().marginsAdded(windowHandle() ? windowHandle()->frameMargins() : QMargins());
  std::vector<QWidget*> stack;
  for (ToolWindowId id : {ToolWindowId::Contributions, ToolWindowId::AOContributions, ToolWindowId::Structure}) {
    QWidget* w = ToolWidget(id);
    if (!w) continue;
    w->move(frame.left() + frame.width() - w->frameGeometry().width() - 30, w->frameGeometry().top());
    stack.push_back(w);
  }
  placement_->StackTools(stack, areaTop.y());
}

void TfrMain::OpenCommandLineFile() {
  if (commandLineFile_.empty()) return;
  const std::string path = commandLineFile_;
  commandLineFile_.clear();
  // Only a document is read from the command line.  Anything else would fail in its unpacking
  // ("zlib error: incorrect header check"), which tells a chemist nothing.
  std::string head(std::strlen(kDocumentSignature), '\0');
  std::ifstream file(std::filesystem::path(path), std::ios::binary);
  file.read(head.data(), static_cast<std::streamsize>(head.size()));
  const std::streamsize got = file.gcount();
  if (file.is_open() && (got == 0 || head != kDocumentSignature)) {
    Dialogs().Error(this, QStringLiteral("Error"),
                    QString::fromLatin1(kCannotReadFile) + Q(path) + QStringLiteral("'\n") +
                        QString::fromLatin1(got == 0 ? kEmptyFile : kNotADocument));
  } else {
    OpenOrbsFileReported(path);
  }
  actions_.UpdateAll();
}

void TfrMain::changeEvent(QEvent* event) {
  QMainWindow::changeEvent(event);
  // The area's own answer to the activation comes first; a document window is made active after
  // it only where none is.
  if (event->type() == QEvent::ActivationChange && isActiveWindow())
    QMetaObject::invokeMethod(this, [this] { KeepADocumentWindowActive(); }, Qt::QueuedConnection);
}

bool TfrMain::eventFilter(QObject* watched, QEvent* event) {
  // A closed document window is freed later: the windows bound to its document let it go first.
  if (event->type() == QEvent::DeferredDelete) {
    if (auto* sub = qobject_cast<QMdiSubWindow*>(watched))
      if (auto* child = qobject_cast<TfrChild*>(sub->widget()))
        if (child->Document()) DocumentGoing(*child->Document());
  }
  if ((event->type() == QEvent::Show || event->type() == QEvent::Hide) && watched &&
      watched == ToolWidget(ToolWindowId::Spectrum)) {
    for (TfrChild* c : Children()) c->MoChart()->update();
  }
  return QMainWindow::eventFilter(watched, event);
}

// ---- files dropped from the desktop ----------------------------------------------------------

QString TfrMain::DroppedFile(const QMimeData* mime) {
  if (!mime || !mime->hasUrls()) return {};
  const QList<QUrl> urls = mime->urls();
  // Only the first file counts; a drop that does not begin with a local file is not ours.
  if (urls.isEmpty() || !urls.front().isLocalFile()) return {};
  const QString path = urls.front().toLocalFile();
  std::error_code error;
  if (!std::filesystem::is_regular_file(std::filesystem::path(path.toStdString()), error)) return {};
  return QFileInfo(path).absoluteFilePath();
}

bool TfrMain::DropIsInside(const QPoint& pointInMain) const {
  TfrChild* c = ActiveChild();
  QMdiSubWindow* sub = c ? SubWindowOf(c) : nullptr;
  if (!sub || !sub->isVisible()) return false;
  // Sub-windows are placed on the area's viewport.
  const QPoint inArea = mdi_->viewport()->mapFrom(this, pointInMain);
  return sub->geometry().contains(inArea);
}

void TfrMain::OpenDroppedFile(const std::string& fileName, bool inside) {
  const int code = FileTypeToOpen(this, fileName, kFileTypeDetect);
  if (code == kFileTypeNotSupported) {
    return;
  } else if (code == kFileTypeDocument) {
    OpenOrbsFileReported(fileName);  // a document always gets a window of its own
  } else {
    OpenCalculation(fileName, code, inside && ActiveChild() != nullptr);
  }
}

void TfrMain::dragEnterEvent(QDragEnterEvent* event) { dragMoveEvent(event); }

void TfrMain::dragMoveEvent(QDragMoveEvent* event) {
  if (DroppedFile(event->mimeData()).isEmpty()) {
    event->ignore();
    return;
  }
  event->acceptProposedAction();
}

void TfrMain::dropEvent(QDropEvent* event) {
  const QString file = DroppedFile(event->mimeData());
  if (file.isEmpty()) {
    event->ignore();
    return;
  }
  // Where it was released decides now; the reading and its messages come after the drop has been
  // released, so the desktop that dragged the file does not wait on them.
  const bool inside = DropIsInside(event->position().toPoint());
  event->acceptProposedAction();
  QMetaObject::invokeMethod(
      this,
      [this, path = S(file), inside] {
        ActionRegistry::RunGuarded([&] { OpenDroppedFile(path, inside); });
        actions_.UpdateAll();
      },
      Qt::QueuedConnection);
}

void TfrMain::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  FirstShow();  // once
}

void TfrMain::closeEvent(QCloseEvent* event) {
  if (!CloseQueryAll()) {
    event->ignore();
    return;
  }
  for (TfrChild* c : Children()) c->DoDotShowSaveDialog = true;
  for (QMdiSubWindow* s : mdi_->subWindowList()) s->close();
  event->accept();
  if (help_) help_->close();
  // exit(), not quit(): quit() first asks every window to close, and tool windows that hide
  // instead of closing would keep the program running.
  if (QuitOnClose) QCoreApplication::exit(0);
}

}  // namespace zt
