// The main window: the MDI frame that owns the document windows, the command set (menus,
// toolbars and their actions), the drawing-tool mode with its chart cursor, the refresh hub of
// the tool windows and the status bar.  Document windows, palettes and tool windows reach it
// through the hooks they were given (TChildAppHooks, ToolState, IDocumentHost) or through
// frMain().
#pragma once

#include <QMainWindow>
#include <QPointer>
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/docwindow/filefilters.h"
#include "app/docwindow/frchild.h"
#include "app/docwindow/modiagrampainter.h"
#include "app/mainwindow/actionregistry.h"
#include "app/mainwindow/styletoolbars.h"
#include "app/mainwindow/toolwindows.h"
#include "core/progress.h"
#include "document/document.h"
#include "import/filetype.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QMimeData;
class QMdiArea;
class QMdiSubWindow;
class QProgressBar;
class QToolBar;

namespace zt {

class TWindowPlacement;
class TQtProgressBar;
class AppInputFilter;
class HelpWindow;

// Chart cursor numbers that are not pictures of ours: the platform's shapes.
inline constexpr int kCursorDefault = 0;
inline constexpr int kCursorCross = -3;
inline constexpr int kCursorIBeam = -4;
// The cursor of a chart cursor number: 100...114 are the program's pictures (resource
// ":/cursors/<n>.png", hot spot at 1, 1), the negative numbers the platform's cross and I-beam,
// anything else the default arrow.
QCursor ProgramCursor(int number);
// The cursor number of a symbol of the symbols palette (107...114; 0 for any other text).
int SymbolCursor(const std::u16string& symbol);

// Caption texts of the status bar.
inline constexpr const char* kNumberCaption = " Number = ";
inline constexpr const char* kEnergyCaption = " Energy = ";
inline constexpr const char* kSymmetryCaption = " Symmetry = ";
inline constexpr const char* kVirtualCaption = " Virtual";
inline constexpr const char* kOccupied1Caption = " Occupied(1)";
inline constexpr const char* kOccupied2Caption = " Occupied(2)";
// The energy text of the status bar: eV with 3 decimals, or hartree with 5 (unitsIndex 1).
std::string StatusEnergyText(double energyEV, int unitsIndex);
// The occupation caption; nullptr when the rounded occupation is not 0, 1 or 2 (the panel keeps
// what it shows).
const char* OccupationCaption(double occupation);

// File-type codes the main window tells apart.
inline constexpr const char* kCannotReadFile = "Cannot read file '";
inline constexpr const char* kUnsupportedFileType = "This file type is not supported by Zentoralis program";
// The second line of the "Cannot read file" report of a file with nothing in it.
inline constexpr const char* kEmptyFile = "The file is empty (0 bytes)";
// The second line of the "Cannot read file" report of a command-line file that is not a document.
inline constexpr const char* kNotADocument =
    "The file is not a Zentoralis document. Outputs of quantum-chemistry programs are opened with File > Open.";
inline constexpr const char* kCannotAddDocument = "Cannot add one Zentoralis document to another";

class TfrMain : public QMainWindow, public TChildAppHooks, public ToolState, public IDocumentHost {
  Q_OBJECT

 public:
  explicit TfrMain(QWidget* parent = nullptr);
  ~TfrMain() override;

  // ---- the windows it drives ----
  void RegisterToolWindow(ToolWindowId id, IToolWindow* window);
  IToolWindow* ToolWindow(ToolWindowId id) const;
  bool HasToolWindow(ToolWindowId id) const { return ToolWindow(id) != nullptr; }
  QWidget* ToolWidget(ToolWindowId id) const;
  bool ToolWindowVisible(ToolWindowId id) const;
  void SetSpectrumToolTarget(ISpectrumToolTarget* target) { spectrumTarget_ = target; }
  void SetDrawToolsPalette(IDrawToolsPalette* palette) { drawTools_ = palette; }
  void SetSymbolsPalette(ISymbolsPalette* palette) { symbols_ = palette; }
  // "Analyze MO compositions" makes its window on each use.
  using WindowFactory = std::function<std::unique_ptr<IToolWindow>(TfrMain&)>;
  void SetAOPopulationsInEachMOFactory(WindowFactory factory) { aoPopulationsFactory_ = std::move(factory); }
  bool HasAOPopulationsInEachMOFactory() const { return static_cast<bool>(aoPopulationsFactory_); }
  // Windows that bind to every document (the spectrum window's chart): called when a document
  // window is made (before anything is added to its document) and before it goes away.
  std::function<void(TDocument&)> AttachDocument;

  // ---- drawing-tool mode ----
  TSetOfAct Act() const override { return act_; }
  void SetAct(TSetOfAct value) override;
  int ChartCur() const override { return chartCur_; }
  void SetChartCur(int cursor) override { chartCur_ = cursor; }

  // ---- refresh hub ----
  // A document window is being freed: every tool window lets go of its document first.
  void DocumentGoing(TDocument& document);
  // Frees every document window at once, without questions, and stops following the document
  // area: the end of the program, run while the tool windows are still there to let go of the
  // documents.
  void FreeDocumentWindows();
  void UpdateToolWinds(TDocument* document, bool structureChanged) override;
  void UpdateToolWindsExceptSpectrum(TDocument* document) override { UpdateToolWindsExceptSpectrum(document, true); }
  void UpdateToolWindsExceptSpectrum(TDocument* document, bool structureChanged);
  void UpdateStructure(TDocument* document, bool structureChanged);
  void UpdateContributions(TDocument* document);
  void UpdateDecomposition(TDocument* document);
  void UpdateAOContributions(TDocument* document);
  void UpdateMOData(TDocument* document);
  void UpdateSpectr(TDocument* document);
  void UpdateStatusBarPanels(TDocument* document) override;

  // ---- TChildAppHooks (the active document window's document where none is named) ----
  void UpdateElectrons() override {
    if (styleToolbars_) styleToolbars_->UpdateElectrons();
  }
  void UpdateMOData() override { UpdateMOData(ActiveDocument()); }
  void UpdateSpectr() override { UpdateSpectr(ActiveDocument()); }
  void SetConnectorFormatToConnector(TMoConnector& connector) override {
    if (styleToolbars_) styleToolbars_->SetConnectorFormatToConnector(connector);
  }
  void SetConnectorFormat(TMoConnector& connector) override {
    if (styleToolbars_) styleToolbars_->SetConnectorFormat(connector);
  }
  void SetTextParamsFromMoMarkEditControl(const TFontParams& params) override {
    if (styleToolbars_) styleToolbars_->SetTextParamsFromMoMarkEditControl(params);
  }
  QSize MainWindowSize() const override { return size(); }
  void ZoomIn() override { ViewZoomIn1Execute(); }
  void ZoomOut() override { ViewZoomOut1Execute(); }
  std::string SymbolText() const override;
  QCursor ChartCursorOf(int number) const override { return ProgramCursor(number); }
  void SaveDocument(TDocument& document) override;
  Answer AskSaveChanges(const std::string& text) override;

  // ---- IDocumentHost ----
  void UpdateToolWinds(TDocument& document, bool all) override { UpdateToolWinds(&document, all); }
  void UpdateStatusBarPanels(TDocument& document) override { UpdateStatusBarPanels(&document); }
  void UpdateConnectorsBar(TDocument& document) override {
    if (styleToolbars_) styleToolbars_->UpdateConnectorsBar();
  }
  // The text, connector and electron style toolbars.
  TStyleToolbars* StyleToolbars() const { return styleToolbars_; }

  // ---- document windows ----
  QMdiArea* MdiArea() const { return mdi_; }
  TfrChild* ActiveChild() const;
  TDocument* ActiveDocument() const;
  // Another document window became the active one (activated, or the active one closed): the
  // panels and the status bar show the new one's document, or none.
  void ActiveDocumentWindowChanged();
  // While the program has the keyboard, one of its document windows is the active one.
  void KeepADocumentWindowActive();
  std::vector<TfrChild*> Children() const;
  QMdiSubWindow* SubWindowOf(const TfrChild* child) const;
  // A new document window with the caption, 50 pixels right of where the MDI area put it.
  TfrChild* CreateChildForm(const QString& caption);
  // Reads one calculation output into a new window, or into the active one.  True when read.
  bool OpenCalculation(const std::string& fileName, int fileType, bool addToActive);
  // Opens a saved document in a new window.  True when read.  A document that cannot be read
  // closes its window and gives one message; anything else that fails raises, with no window
  // left half made (the command boundary shows it).
  bool OpenOrbsFile(const std::string& fileName);
  // OpenOrbsFile with whatever escapes it shown once in the application's error box (the open
  // dialog, a drop and the command line go through here).
  bool OpenOrbsFileReported(const std::string& fileName);
  // After a load: the keyboard to the document window the load filled, unless a question of the
  // program is still up (it keeps the keyboard).
  void GiveKeyboardTo(TfrChild* child);
  // A file dropped on the main window: a document opens in a new window; a calculation output
  // joins the active document window when `inside` it, else opens in a new one.
  void OpenDroppedFile(const std::string& fileName, bool inside);
  // Whether a point of the main window lies on the active document window.
  bool DropIsInside(const QPoint& pointInMain) const;
  // The local regular file a drop brings (its first URL), empty when it brings anything else.
  static QString DroppedFile(const QMimeData* mime);
  // "Save" on the window (nullptr: the active one).
  void FileSave1Execute(TfrChild* sender = nullptr);
  // "Close" on the active window (it asks about unsaved changes itself).
  void FileClose1Execute();
  void SelectionRemoveSelection1Execute();
  void ViewZoomIn1Execute();
  void ViewZoomOut1Execute();
  // "Tile &Horizontally": full-width windows stacked; "&Tile Vertically": side by side.
  void TileHorizontally();
  void TileVertically();
  // Asks every document window about unsaved changes, in order; stops at the first refusal.
  bool CloseQueryAll();

  // ---- commands ----
  ActionRegistry& Actions() { return actions_; }
  ActionUpdater* Updater() const { return updater_; }
  QAction* Action(const std::string& name) const { return actions_.Find(name); }
  // The toolbars by title ("Main", "Format", "Standard", "Connector style", "Tools",
  // "Electron style").
  QToolBar* Toolbar(const QString& title) const;
  const std::vector<QToolBar*>& Toolbars() const { return toolbars_; }
  QMenu* createPopupMenu() override;

  // ---- status bar ----
  QLabel* StatusPanel(int index) const {
    return index >= 0 && index < 5 ? panels_[static_cast<size_t>(index)] : nullptr;
  }
  QWidget* EnergyPanel() const { return energyPanel_; }
  QLineEdit* EnergyEdit() const { return energyEdit_; }
  QComboBox* UnitsBox() const { return unitsBox_; }
  QProgressBar* ProgressBar1() const { return progressBar_; }
  IProgressBar* StatusProgressBar() const;

  // ---- start-up and help ----
  // The file opened once the window has been shown (empty: none): the first show queues
  // OpenCommandLineFile, so that a box about the file stands over a main window already placed.
  void SetCommandLineFile(const std::string& path) { commandLineFile_ = path; }
  // Opens the command line's file as a document, once.  A file that is not a document of this
  // program is refused with "Cannot read file" and, on the next line, what it is instead
  // (kEmptyFile, kNotADocument) rather than the reason its unpacking failed.
  void OpenCommandLineFile();
  bool FirstShowDone() const { return firstShowDone_; }
  // The first-show steps (run by the first showEvent; tests may call them).
  void FirstShow();
  // The tool windows the program opens with, placed from the main window's place now: the draw
  // tools at the document area's top left, the others stacked down from the area's top, 30
  // pixels inside the main window's right side.
  void PlaceStartupTools();
  HelpWindow* HelpViewer() const;
  // Stop the event loop when the window has closed (the program; tests leave it off).
  bool QuitOnClose = false;
  bool ApplicationAct = false;

  // "Show fragments contributions on MO" as it acts on a document.
  void ToggleFragmentContributions(bool checked);

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void changeEvent(QEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  void CreateActions();
  void CreateMenus();
  void CreateToolbars();
  void CreateStatusBar();
  void ToggleWindow(ToolWindowId id, const std::function<void()>& refresh);
  bool HaveDoc() const { return ActiveDocument() != nullptr; }
  bool UndoRedoAllowed() const;
  bool DensityAllowed() const;
  void ShowToolFor(ToolWindowId id, bool modal);
  void OpenDialogAccept();
  void AddDialogAccept();
  void SaveAsAccept(TfrChild* target);
  void CopyImageToClipboard();
  void ShowSpectrumWindow();

  QMdiArea* mdi_ = nullptr;
  TWindowPlacement* placement_ = nullptr;  // owned by this window, filters the application's events
  ActionRegistry actions_;
  ActionUpdater* updater_ = nullptr;
  std::vector<QToolBar*> toolbars_;
  std::array<QLabel*, 5> panels_{};
  QWidget* energyPanel_ = nullptr;
  QLineEdit* energyEdit_ = nullptr;
  QComboBox* unitsBox_ = nullptr;
  QProgressBar* progressBar_ = nullptr;
  std::unique_ptr<TQtProgressBar> progressAdapter_;
  std::array<IToolWindow*, static_cast<size_t>(ToolWindowId::Count)> tools_{};
  ISpectrumToolTarget* spectrumTarget_ = nullptr;
  IDrawToolsPalette* drawTools_ = nullptr;
  ISymbolsPalette* symbols_ = nullptr;
  TStyleToolbars* styleToolbars_ = nullptr;
  WindowFactory aoPopulationsFactory_;
  AppInputFilter* inputFilter_ = nullptr;
  mutable QPointer<HelpWindow> help_;
  TSetOfAct act_ = SIMPLE_SELECTION;
  int chartCur_ = 100;
  std::string commandLineFile_;
  bool firstShowDone_ = false;
  // Open dialogs: starting folder and rows.
  QString openFolder_, addFolder_;
  int openRow_ = kOpenDialogFirstRow, addRow_ = kAddDialogFirstRow, saveRow_ = kSaveAsDialogFirstRow;
  QPointer<TfrChild> savingForm_;
  // The document window the tool windows and the status bar were last refreshed for.
  QPointer<TfrChild> shownChild_;
};

// The one main window (nullptr before start-up made it and after it is gone).
TfrMain* frMain();

}  // namespace zt
