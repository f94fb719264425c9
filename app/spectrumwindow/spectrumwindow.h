// "Analyze spectrum": the one spectrum window of the program.  It shows the spectra of the bound
// document: a tree of the calculations that have spectra (a check box per spectrum), the
// band-shape controls of the active calculated spectrum, the list of its excited states with the
// amplitudes of the active state, and the spectrum chart with sticks, envelopes, experimental
// overlays and the document's spectrum annotations, which are edited here with the main window's
// drawing tools.
//
// The window is created once, before any document window, and lives as long as the program.
// Documents draw their spectrum annotations on its chart: a new document is handed the chart
// (ChartAxes) and the window (AttachDocument).  The main window binds the window to the active
// document with SetDocument whenever it refreshes its tool windows.
//
// What the window needs of the main window (tool mode and cursor, the connector format, the status
// text, the main window's size) comes through ToolState and TChildAppHooks.
#pragma once

#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/chart/chartwidget.h"
#include "app/docwindow/frchild.h"
#include "app/docwindow/modiagrampainter.h"
#include "app/spectrum/spectrumexport.h"
#include "app/spectrum/spectrumpainter.h"
#include "app/toolwnd/toolwindow.h"
#include "document/document.h"
#include "document/spectrumviewport.h"

class QAction;
class QCheckBox;
class QComboBox;
class QDialog;
class QDoubleSpinBox;
class QHeaderView;
class QLabel;
class QListWidget;
class QMenu;
class QMenuBar;
class QPlainTextEdit;
class QScrollArea;
class QScrollBar;
class QSplitter;
class QStackedWidget;
class QTabBar;
class QTabWidget;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

namespace zt {

class ColorButton;
class TCalculatedSpectr;
class TCustomSpectr;
class TExcitedState;
class TExperimentalSpectr;
class TMoConnector;
class TMoPoint;
class TSpectrMark;
class TSpectrMarkEditControl;
class TTextEditControl;
class TURAModifyObj;
class TUndoRedoActionGroup;
class TToolComponent;
class TGraphicMoComponent;
class TNtoPage;
class TfrEstimateNTOs;
class TfrAddExperimentalSpectrum;
class TfrSetLineTyp;
class TfrExperimentalSpectrumDrawOptions;
class TfrSpectrumChartOptions;
class TfrToolSpectrSetEnergyRange;
class TfrToolSpectrTitle;

// Every edit, undo and redo made on the spectrum chart goes to the document's spectrum stack and
// tool set, whichever chart the document edits otherwise (nothing without a document).
class TSpectrumEditScope {
 public:
  explicit TSpectrumEditScope(TDocument* document) : d_(document) {
    if (d_) {
      old_ = d_->FActiveEditingAction;
      d_->FActiveEditingAction = 1;
    }
  }
  ~TSpectrumEditScope() {
    if (d_) d_->FActiveEditingAction = old_;
  }
  TSpectrumEditScope(const TSpectrumEditScope&) = delete;
  TSpectrumEditScope& operator=(const TSpectrumEditScope&) = delete;

 private:
  TDocument* d_;
  int old_ = 0;
};

class TfrToolSpectr : public TfrTToolWnd,
                      public TDocumentSpectrumSource,
                      public ISpectrumWindow,
                      public ISpectrumViewState {
  Q_OBJECT

 public:
  // hooks, tools: the main window's (not owned; nullptr: do-nothing defaults).
  explicit TfrToolSpectr(TChildAppHooks* hooks = nullptr, ToolState* tools = nullptr, QWidget* mainFrame = nullptr,
                         QWidget* parent = nullptr);
  ~TfrToolSpectr() override;

  // ---- binding ----
  // The chart a new document draws its spectrum annotations on.
  IChartAxes* ChartAxes();
  // A new document's spectrum side: its window, chart range host and chart (before calculations
  // are added, so that their bands bind to this chart).
  void AttachDocument(TDocument& document);
  // The document is going away: the window forgets it.
  void DetachDocument(TDocument& document);
  void SetDocument(TDocument* document, TMoUnit* moUnit, bool doRepaint);

  // ---- state ----
  TMoUnit* ActiveMoUnitOfWindow() const { return FActiveMoUnit; }
  const std::vector<TMoUnit*>& AvailableMoUnits() const { return FAvailableMoUnits; }
  TCalculatedSpectr* GetActiveCalculatedSpectr() const;
  TExcitedState* GetActiveExcitedState() const;
  bool DontUpdate = false;  // set during long NTO computations: SetDocument does nothing
  bool SavingToClipBoard = false;
  bool FullStyle = true;

  // ---- operations of the other windows and dialogs ----
  void SetBasicChartData();
  void CheckedMoUnit(bool fullUpdate);
  void UpdateCurrentTreeNode(TCustomSpectr* spectrum);
  void tvListOfMoUnitsClick() { CheckedMoUnit(true); }
  void FillExcitedStateList();
  void UpdateExcitedStateDetails();
  void ShowSymmetryStatus();
  void SyncActiveSpectrum(bool shortForm);
  void ShowAll() { FViewport->ShowAll(false, false); }
  void RecalcScroll() { FViewport->RecalcScroll(); }
  void StopAddingSpectrMark();
  void StopEditSpectrChartText();
  void StopAddingMoConnector();
  // Command availability (the program runs it when idle; tests call it).
  void UpdateActions();

  // ---- commands ----
  void EnergyUnitChanged();  // the unit combo box
  void SetEnergyUnit(int unit);  // a menu item: the combo box takes the unit, then as above
  void AddExperimentalSpectrum();
  // Takes a spectrum the wizard built (the wizard's "&Finish"): an empty one is discarded.
  void AddExperimentalSpectrum(std::unique_ptr<TExperimentalSpectr> spectrum);
  void RemoveExperimentalSpectrum();
  // "Load EOM-CCSD spectrum from CFOUR": the states of a CFOUR output named in an open dialog,
  // added to the document's active calculation (its alpha calculation); a refusal is shown.
  void LoadCfourEomSpectrum();
  void DrawOptions();
  void EditSpectrumOptions(int page = -1);
  void SetEnergyRangeCommand();
  void SetExcitedStateTitle();
  void ToggleContributionView();
  void ToggleReplaceMONumByName();
  void EditTitle();
  void EditFoot();
  void ChooseState(int index);  // a click on line `index` of either list
  void ShowSimplePage(bool simple);
  void ToggleDetails();  // btnMoreLess
  // "Estimate NTOs and calculate NTO surfaces": the batch dialog over the active spectrum, then
  // the NTO page shows what it made.
  void EstimateNTOsBatch();
  // "Analyze NTO contributions" (the "NTOs" menu, or a double click on a pair of the NTO page):
  // the MO composition report of the active calculation over the active state's NTO set.  It is
  // offered exactly while the NTO page shows on the "Advanced" tab with an active calculation and
  // a state that has NTOs.
  bool CanAnalyzeNTOContributions() const;
  void AnalyzeNTOContributions();
  // "Rename": the selected spectrum's title through the rename dialog.
  void RenameSpectrum();
  // The help topic of the window.
  static constexpr int kSpectrumHelpContext = 180;

  // ---- parts (for the program and tests) ----
  TChartWidget* SpectrChart() const { return FChart; }
  SpectrumViewport& Viewport() const { return *FViewport; }
  SpectrumPainter& Painter() const { return *FPainter; }
  SpectrumExports& Exports() const { return *FExports; }
  QTabWidget* pgSpectr() const { return FPages; }
  QTreeWidget* tvListOfMoUnits() const { return FTree; }
  QListWidget* lbSpectr() const { return FList; }
  QListWidget* lbSpectrS() const { return FListS; }
  // The column headers over the "Advanced" and the "Simple" state list.
  QHeaderView* pPeaksHeader() const { return FPeaksHeader; }
  QHeaderView* pPeaksHeaderS() const { return FPeaksHeaderS; }
  QPlainTextEdit* m1() const { return FMemo; }
  QPlainTextEdit* m1S() const { return FMemoS; }
  QToolButton* btnMoreLess() const { return FMoreLess; }
  QComboBox* cbShapeType() const { return FShapeType; }
  QDoubleSpinBox* seHalfWidth() const { return FHalfWidth; }
  QDoubleSpinBox* seCurveScale() const { return FCurveScale; }
  QCheckBox* cbHideVerticals() const { return FHideVerticals; }
  QComboBox* cbEnergyUnits() const { return FUnits; }
  ColorButton* siSpectrColor() const { return FColor; }
  QScrollBar* ScrollBar1() const { return FScrollBar; }
  QScrollArea* ScrollBox() const { return FScrollBox; }
  QWidget* Panel6() const { return FPanel6; }
  QLabel* PanelMessage() const { return FPanelMessage; }
  QLabel* StatusPanel(int i) const { return FStatus[i]; }
  QTabBar* LowerTabs() const { return FLowerTabs; }
  QMenuBar* MenuBar() const { return FMenuBar; }
  QMenu* ChartMenu() const { return FChartMenu; }
  TSpectrMarkEditControl* SpectrMarkEditControl() const { return FMarkEdit.get(); }
  TTextEditControl* TextSpectrEditControl() const { return FTextEdit.get(); }
  ToolState& Tools() const { return *FTools; }
  // The actions by their captions ("Add experimental spectrum", "Zoom in", ...).
  QAction* Action(const QString& caption) const;
  // The tree item of a spectrum (nullptr when not listed).
  QTreeWidgetItem* TreeItemOf(const TCustomSpectr* spectrum) const;
  // The text the "Simple" list font is drawn with.
  QFont ListFont() const;

  // The pause between animation steps; tests may replace it.
  std::function<void(int)> SleepHook;
  // The rectangle the mouse is confined to while dragging (chart pixels; empty: none).
  QRect MouseConfinement() const { return FConfine; }

  // ---- dialogs (made on first use, kept) ----
  // Runs a modal dialog and returns its result; tests replace it to answer the dialogs.
  std::function<int(QDialog&)> RunDialog;
  TfrAddExperimentalSpectrum& Wizard();
  TfrSetLineTyp& LineTypDialog();
  TfrExperimentalSpectrumDrawOptions& ExperimentDialog();
  TfrSpectrumChartOptions& ChartOptionsDialog();
  TfrToolSpectrSetEnergyRange& EnergyRangeDialog();
  TfrToolSpectrTitle& TitleDialog();
  TfrEstimateNTOs& EstimateNTOsDialog();
  // The "NTOs view" page.
  TNtoPage* NtoPage() const { return FNtoPage; }

  // ---- SpectrumHost (services of the window) ----
  TMoUnit* ActiveMoUnit() const override { return FActiveMoUnit; }
  void Repaint() override;
  void InvalidateChart() override;
  void Sleep(int milliseconds) override;
  void ActiveStateShown() override;
  bool IsLoading() const override;

  // ---- ISpectrumWindow ----
  void MakeChartVisible(TDocument& document) override;
  bool IsAdvancedPageActive() const override;
  bool ShowsDocument(const TDocument& document) const override { return Document == &document; }
  void StopEditing(TDocument& document) override;
  void RepaintChart(TDocument& document) override;
  void SetMinMaxAnim(TDocument& document, double min1, double max1, double min2, double max2, int numSteps,
                     bool needRepaint) override;
  void RecalcScroll(TDocument& document) override;
  std::unique_ptr<TChartPicture> RenderChartText(TDocument& document, const TMemoryStream& rtf) override;

  // ---- ISpectrumViewState (read by the MO diagrams: excitation arrows show while the window is
  // shown).  The window offers no choice of decomposition basis, so it never stands on an entry
  // past the main one.
  bool Visible() const override { return isVisible(); }
  int BasisIndex() const override { return -1; }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void changeEvent(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // ---- construction ----
  void BuildLayout();
  void BuildMenus();
  QAction* NewAction(const QString& caption);
  // The column header of a state list, and its captions and widths for an energy unit.
  QHeaderView* MakeStateHeader(QWidget* parent);
  void SizeStateHeader(QHeaderView* header, int unit);
  // Shares the "Advanced" page's top strip out for its width (see the definition).
  void FitTopStrip();

  // ---- tree and binding ----
  void FillSpectraTree();
  TMoUnit* GetTreeMoUnit() const;
  TCustomSpectr* GetTreeSpectr() const;
  void SetActiveMoUnit(TMoUnit* unit);
  void LoadShapeControls();
  void ShapeControlChanged();
  void WriteSpectrumColor(uint32_t color);
  void RecenterPanel();
  void SyncScrollBarLater();
  void ApplyChartState(const SpectrumChartState& state);
  void RenderTexts();

  // ---- chart events (mouse editing) ----
  void ChartMouseDown(QMouseEvent* event);
  void ChartMouseMove(QMouseEvent* event);
  void ChartMouseUp(QMouseEvent* event);
  void ChartDoubleClick(QMouseEvent* event);
  void ChartKeyDown(QKeyEvent* event);
  void ChartResized();
  void DrawAnnotations(TChartCanvas& canvas);
  bool InPlot(int x, int y) const;
  QRect WidenedPlot() const;
  bool HasVisibleCalculated() const;
  int TitleBand(int y) const;  // 1 title, 2 foot, 0 none
  void CompleteConnector(int x, int y);
  // The candidate end of a connector under the pointer; `on`: the pointer is on it.
  TGraphicMoComponent* ConnectorCandidate(int x, int y, bool& on) const;
  void ChooseNearestState(int x);
  void ArrowKey(int key);
  void DeleteSelected();
  void BeginTextEdit(bool title);
  void UpdateChartCursor(int x, int y);

  // ---- lists ----
  void ListClicked(QListWidget* list);
  void ListContextMenu(const QPoint& pos);

  TChildAppHooks* FHooks;
  std::unique_ptr<TChildAppHooks> FOwnHooks;
  ToolState* FTools;
  std::unique_ptr<ToolState> FOwnTools;

  TMoUnit* FActiveMoUnit = nullptr;
  std::vector<TMoUnit*> FAvailableMoUnits;
  bool Loading = false;
  bool SettingShapeParams = false;
  bool CheckChanged = false;
  bool UpdatingSize = false;
  int WidthInSimpleMode = 0, HeightInSimpleMode = 241, WidthInAdvMode = 0, HeightInAdvMode = 0;

  // ---- widgets ----
  QTabWidget* FPages = nullptr;
  QWidget* FSimplePage = nullptr;
  QWidget* FAdvPage = nullptr;
  QWidget* FSimpleTop = nullptr;
  QListWidget* FListS = nullptr;
  QPlainTextEdit* FMemoS = nullptr;
  QToolButton* FMoreLess = nullptr;
  QMenuBar* FMenuBar = nullptr;
  QComboBox* FUnits = nullptr;
  QSplitter* FSplitter = nullptr;
  QTreeWidget* FTree = nullptr;
  QHeaderView* FPeaksHeader = nullptr;
  QHeaderView* FPeaksHeaderS = nullptr;
  QListWidget* FList = nullptr;
  QPlainTextEdit* FMemo = nullptr;
  // The "Advanced" page's top strip and its parts: the tree with its toolbar, the state list with
  // its header, and the line shape.
  QWidget* FTopStrip = nullptr;
  QWidget* FTreeBox = nullptr;
  QWidget* FPeaksBox = nullptr;
  QWidget* FShapeBox = nullptr;
  QComboBox* FShapeType = nullptr;
  QDoubleSpinBox* FHalfWidth = nullptr;
  QDoubleSpinBox* FCurveScale = nullptr;
  QCheckBox* FHideVerticals = nullptr;
  ColorButton* FColor = nullptr;
  QStackedWidget* FLowerPages = nullptr;
  QTabBar* FLowerTabs = nullptr;
  QScrollArea* FScrollBox = nullptr;
  QWidget* FPanel6 = nullptr;
  QLabel* FPanelMessage = nullptr;
  TChartWidget* FChart = nullptr;
  QScrollBar* FScrollBar = nullptr;
  QWidget* FStatusBar = nullptr;
  QLabel* FStatus[3] = {nullptr, nullptr, nullptr};
  QMenu* FChartMenu = nullptr;
  QMenu* FCalcNodeMenu = nullptr;
  QMenu* FSpectrNodeMenu = nullptr;
  QMenu* FStateMenu = nullptr;
  QMenu* FDetailsMenu = nullptr;
  std::vector<QAction*> FActions;
  QAction* FUnitActions[4] = {nullptr, nullptr, nullptr, nullptr};
  QAction* FActEditTitle = nullptr;
  QAction* FActEditFoot = nullptr;
  QAction* FActContribution = nullptr;
  QAction* FActReplaceNames = nullptr;
  QAction* FActContribution2 = nullptr;
  QAction* FActReplaceNames2 = nullptr;
  bool FSettingScroll = false;
  bool FPanelAutoSize = true;
  int FPanelWidth = 0, FPanelHeight = 0;

  std::unique_ptr<SpectrumViewport> FViewport;
  std::unique_ptr<SpectrumPainter> FPainter;
  std::unique_ptr<SpectrumExports> FExports;
  std::unique_ptr<TTextEditControl> FTextEdit;
  std::unique_ptr<TSpectrMarkEditControl> FMarkEdit;

  // ---- editing state ----
  std::shared_ptr<TMoPoint> MoPointCurrent;
  TGraphicMoComponent* FirstGraphicMoComp = nullptr;
  TGraphicMoComponent* SecondGrMoCompTmp = nullptr;
  std::shared_ptr<TSpectrMark> FEditedMark;  // the mark in the mark editor
  std::unique_ptr<IRichTextTarget> FEditedTarget;
  bool AddingSpectrMark = false;
  bool AddedSpecText = false;
  std::shared_ptr<TSpectrMark> FNewSymbolMark;
  bool StartMove = false;
  bool FirstMove = false;
  bool MarkPositionChanged = false;
  int XS = 0, YS = 0;
  bool CreatingNewSel = false;
  QPoint FirstSelPoint, SecondSelPoint;
  std::unique_ptr<TURAModifyObj> URAModifyObj;      // a mark being edited
  std::unique_ptr<TURAModifyObj> URAModifyText;     // the title or foot being edited
  std::unique_ptr<TUndoRedoActionGroup> UndoRedoActionGroup;
  QRect FConfine;

  TfrAddExperimentalSpectrum* FWizard = nullptr;
  TfrSetLineTyp* FLineTypDialog = nullptr;
  TfrExperimentalSpectrumDrawOptions* FExperimentDialog = nullptr;
  TfrSpectrumChartOptions* FChartOptions = nullptr;
  TfrToolSpectrSetEnergyRange* FEnergyRange = nullptr;
  TfrToolSpectrTitle* FTitleDialog = nullptr;
  TfrEstimateNTOs* FEstimateNTOs = nullptr;
  TNtoPage* FNtoPage = nullptr;
};

}  // namespace zt
