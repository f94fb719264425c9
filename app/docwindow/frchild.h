// The window of one document: the MO diagram on a chart widget, the energy scroll bar at its
// right, the strip of calculation headers under it (sections reorder the calculations when
// dragged), the diagram's context menu and the in-place title/foot and mark editors.  The main
// window puts it in a QMdiSubWindow; tests create it alone.
//
// Mouse, wheel and key events of the chart (and keys and wheel turns of the window) go to a
// TDiagramController, which edits the document; the window sets the cursors, shows the menu, the
// hints and the dialogs the controller asks for.
//
// The window owns its document.  What it needs of the main window (refreshes, the connector
// format, its size, the save command, the save prompt, zooming, the symbol text) goes through
// TChildAppHooks, whose defaults do nothing.
#pragma once

#include <QCursor>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <vector>
#include <memory>
#include <string>

#include "app/chart/chartwidget.h"
#include "app/docwindow/modiagrampainter.h"
#include "app/richtext/richeditors.h"
#include "document/diagramcontroller.h"
#include "document/document.h"
#include "document/moviewport.h"

class QAction;
class QHeaderView;
class QMenu;
class QScrollBar;
class QStandardItemModel;

namespace zt {

class TTextEditControl;
class TURAModifyObj;

// What the document window asks of the main window.
class TChildAppHooks {
 public:
  enum class Answer { Yes, No, Cancel };
  virtual ~TChildAppHooks() = default;
  virtual void UpdateToolWinds(TDocument* document, bool all) {}
  virtual void UpdateToolWindsExceptSpectrum(TDocument* document) {}
  virtual void UpdateStatusBarPanels(TDocument* document) {}
  virtual void UpdateElectrons() {}
  virtual void UpdateMOData() {}
  virtual void UpdateSpectr() {}
  virtual void SetConnectorFormatToConnector(TMoConnector& connector) {}
  // The main window's size (0 x 0 without one).
  virtual QSize MainWindowSize() const { return QSize(); }
  // The save command on the window's document (the document's FileSaved tells the outcome).
  virtual void SaveDocument(TDocument& document) {}
  // The warning with Yes, No and Cancel; the product shows a message box.
  virtual Answer AskSaveChanges(const std::string& text);
  // A selected connector's format goes to the connector toolbar.
  virtual void SetConnectorFormat(TMoConnector& connector) {}
  // The format at the caret of an in-place editor goes to the text toolbar.
  virtual void SetTextParamsFromMoMarkEditControl(const TFontParams& params) {}
  // The main window's zoom commands (keypad plus and minus on the diagram).
  virtual void ZoomIn() {}
  virtual void ZoomOut() {}
  // The text the symbol tool places (UTF-8), as chosen in the symbols palette.
  virtual std::string SymbolText() const { return "\xCF\x83"; }
  // The chart cursor of a number (the program's cursor table); by default ChartCursor.
  virtual QCursor ChartCursorOf(int number) const;
};

// The cursors of the charts by number: 105 and 106 the connector tool without and with a first
// end, 100 to 114 the other tools, -3 the cross, -4 the I-beam; anything else the arrow.
QCursor ChartCursor(int number);

// The product's pause between animation steps: sleeps, then the window repaints synchronously.
class TThreadSleeper : public ISleeper {
 public:
  void Sleep(int milliseconds) override;
};

class TfrChild : public QWidget, public IDocumentWindow, public IMoViewportWindow {
  Q_OBJECT

 public:
  // hooks, tools, sleeper: not owned (nullptr: the defaults).
  explicit TfrChild(TChildAppHooks* hooks = nullptr, ToolState* tools = nullptr, ISleeper* sleeper = nullptr,
                    QWidget* parent = nullptr);
  ~TfrChild() override;

  TDocument* Document() const { return FDocument.get(); }
  TChartWidget* MoChart() const { return FChart; }
  QScrollBar* ScrollBar1() const { return FScrollBar; }
  QHeaderView* Headers() const { return FHeaders; }
  QWidget* HeaderStrip() const { return FHeaderStrip; }
  QWidget* HeaderSpacer() const { return FHeaderLeft; }
  MoViewport& Viewport() { return *FViewport; }
  MoDiagramPainter& Painter() { return *FPainter; }
  TTextEditControl* TextEditControl() const { return FTextEdit.get(); }
  QAction* ActTitleEdit() const { return FActTitleEdit; }
  QAction* ActFootEdit() const { return FActFootEdit; }
  QAction* ActEditChartOptions() const { return FActEditChartOptions; }
  QMenu* ContextMenu() const { return FMenu; }

  bool SavingToClipBoard = false;
  bool DoDotShowSaveDialog = false;

  // The picture of the diagram: screen (forExport false), k-times bitmaps and SVG.
  void renderDiagram(QPaintDevice& device, double k, bool forExport);

  // ---- public operations
  // The window became the active document window (among the document windows, or the program
  // became active): the status bar, the tool windows and the electrons palette show its document
  // and the chart repaints.  Deactivated: its open mark and title/foot editors close.
  void Activated();
  void Deactivated();
  // The name the question about unsaved changes asks about: the document's file when it has one
  // (an absolute path), else the window's caption.
  std::string SaveQuestionName() const;
  void UpdateHeaders();
  void UpdateSer() { FViewport->UpdateSer(); }
  int RecalcScroll() { return FViewport->RecalcScroll(); }
  void ShowAll(bool useAnim, bool isUndoRedo) { FViewport->ShowAll(useAnim, isUndoRedo); }
  void Show55() { FViewport->Show55(); }
  void Zoom(double factor) { FViewport->Zoom(factor); }
  void SetActiveSer(TMoSeries* ser) { FViewport->SetActiveSer(ser); }
  void UnSetActiveSer(TMoSeries* ser) { FViewport->UnSetActiveSer(ser); }
  void SetMinMaxAnim(double min1, double max1, double min2, double max2, int numSteps, bool needRepaint) {
    FViewport->SetMinMaxAnim(min1, max1, min2, max2, numSteps, needRepaint);
  }
  // Starts editing the title (foot) as one undoable modification.
  void EditTitle();
  void EditFoot();
  // Closes the title/foot editor; a pending modification that changed something becomes one
  // undo step.  The chart is repainted.
  void StopEditChartText();
  // Ends a half-made connector.
  void StopAddingMoConnector();
  // Closes the mark editor: a new mark with text is created, an edited one modified, an emptied
  // one deleted, each as one undo step.
  void StopAddingMoMark();
  // Keyboard moves of the active level.
  void Move(TMoveKind kind, bool byEnergy);
  TDiagramController& Controller() { return *FController; }
  TMoMarkEditControl* MoMarkEditControl() const { return FMarkEdit.get(); }
  QAction* ActSetEnergyRange() const { return FActSetEnergyRange; }

  // What "Set energy range", "Edit chart options" (page -1: the page used last) and a double click
  // on the energy axis (the "Panel" page) open; the dialogs by default, replaceable.
  std::function<void()> OnSetEnergyRange;
  std::function<void(int page)> OnEditChartOptions;
  // Moves header section `from` to position `to` (0-based among the drawable calculations).
  void MoveHeader(int from, int to);

  // ---- IDocumentWindow
  void SetCaption(TDocument& document, const std::string& caption) override;
  void SetClientSize(TDocument& document, int width, int chartHeight, bool withHeaders) override;
  void StopEditing(TDocument& document) override;
  void RepaintChart(TDocument& document) override;
  void RecalcScroll(TDocument& document) override { FViewport->RecalcScroll(); }
  void UpdateSer(TDocument& document) override { FViewport->UpdateSer(); }
  void SetScroll(TDocument& document, double min1, double max1, double min2, double max2, bool useAnim,
                 int numSteps, bool isUndoRedo) override;
  void ShowAll(TDocument& document, bool animate, bool isUndoRedo) override { FViewport->ShowAll(animate, isUndoRedo); }
  void UpdateHeaders(TDocument& document) override { UpdateHeaders(); }

  void UpdateMarkEditorPosition(TDocument& document) override;
  std::unique_ptr<TChartPicture> RenderMarkText(TDocument& document, const TMemoryStream& rtf) override;
  // The MO title or foot laid out across the chart's width between its margins.
  std::unique_ptr<TChartPicture> RenderChartText(TDocument& document, const TMemoryStream& rtf) override;
  // Renders the title and foot again at the chart's current width and sets the chart's margins
  // for their heights.
  void RenderChartTexts();

  // ---- IMoViewportWindow
  void Repaint() override;
  void ScrollPositionChanged(int position) override;
  void UpdateMarkEditorPosition() override;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void changeEvent(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  class THost;
  class TTools;
  class TMarkEditor;
  // Chart events to the controller; true when consumed.
  bool ChartMouseEvent(QMouseEvent* event);
  bool KeyEvent(QKeyEvent* event);
  // The controller's gesture into the painter's overlays.
  void SyncGesture();
  void SyncConnectorEnds();
  void SetChartCursor(TDiagramCursor cursor);

  void OnScrollAction(int action);
  // The chart took a new size: the title and foot are laid out again across the new width.
  void ChartResized();
  void OnSectionMoved(int logical, int from, int to);
  void BeginTextEdit(const std::shared_ptr<TDocumentChartText>& text);

  TChildAppHooks* FHooks;
  std::unique_ptr<TChildAppHooks> FOwnHooks;
  ToolState* FTools;
  std::unique_ptr<ToolState> FOwnTools;
  std::unique_ptr<TThreadSleeper> FOwnSleeper;
  TChartWidget* FChart = nullptr;
  QScrollBar* FScrollBar = nullptr;
  QWidget* FHeaderStrip = nullptr;
  QWidget* FHeaderLeft = nullptr;
  QHeaderView* FHeaders = nullptr;
  QStandardItemModel* FHeaderModel = nullptr;
  QMenu* FMenu = nullptr;
  QAction* FActTitleEdit = nullptr;
  QAction* FActFootEdit = nullptr;
  QAction* FActEditChartOptions = nullptr;
  QAction* FActSetEnergyRange = nullptr;
  std::unique_ptr<TDocument> FDocument;
  std::unique_ptr<MoViewport> FViewport;
  std::unique_ptr<MoDiagramPainter> FPainter;
  std::unique_ptr<TTextEditControl> FTextEdit;
  std::unique_ptr<TURAModifyObj> FURAModifyObj;
  std::unique_ptr<TMoMarkEditControl> FMarkEdit;
  std::unique_ptr<THost> FHost;
  std::unique_ptr<TTools> FToolsAdapter;
  std::unique_ptr<TMarkEditor> FMarkEditor;
  std::unique_ptr<TDiagramController> FController;
  int FCursorKey = -1;
  bool FRebuildingHeaders = false;
  // The columns the captions were laid out for: the left edge of the first, each width, names.
  struct THeaderColumns {
    int Left = 0;
    std::vector<int> Widths;
    QStringList Names;
    bool operator==(const THeaderColumns&) const = default;
  };
  THeaderColumns HeaderColumns();
  void CheckHeaders();
  THeaderColumns FHeaderShown;
  bool FHeaderCheckQueued = false;
  bool FSettingScroll = false;
};

}  // namespace zt
