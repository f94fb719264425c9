// "Analyze electronic density": the window in which a density function of a document (a density
// job, or one term chosen on the "Simple" page) is evaluated on points, along a line, on a plane
// and on a 3D grid.  This is its frame: the Go/Stop protocol, the output modes, the square chart,
// the commands (zoom, clear, export, copy, chart options and styles), the job list and the atom
// lists.  The evaluations of the modes hang on `Evaluate`.
#pragma once

#include <QDialog>
#include <QImage>
#include <QPointF>

#include <functional>
#include <memory>
#include <vector>

#include "app/analysis/densitywindow_rules.h"
#include "app/docwindow/densitypoints.h"

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QSlider;
class QSpinBox;
class QDoubleSpinBox;
class QStatusBar;
class QTabWidget;
class QTableWidget;
class QProgressBar;
class QMouseEvent;
class QRubberBand;

namespace zt {

class TChartWidget;
class TDensJob;
class TDocument;
class TListOfMoUnit;
class TMoUnit;
class TfrToolDensityAddObj;
class TfrToolDensityOptions;
class TDensityPoints;
class TDensityGrids;
class TDensityPlane;
class TPlanePreview;

// A 3D view inside the window (the 3D tab and the plane preview).  The program installs a factory
// that makes OpenGL panels; without one a plain stand-in keeps the zoom factor and draws nothing.
class IDensityScenePanel {
 public:
  virtual ~IDensityScenePanel() = default;
  virtual QWidget* Widget() = 0;
  // The scene's zoom (the view angle divided by `factor`).
  virtual void ZoomScene(double factor) = 0;
  // The panel's own zoom commands (ZoomIn(1) / ZoomOut(1)).
  virtual void ZoomIn() = 0;
  virtual void ZoomOut() = 0;
  // The panel's picture, opaque, at its size (k times larger for high resolution).
  virtual QImage Picture(int k) = 0;
  virtual void CopyToClipboard() = 0;
  // The current view angle (tests).
  virtual double ViewAngle() const = 0;
};
using TDensityScenePanelFactory = std::function<std::unique_ptr<IDensityScenePanel>(QWidget* parent)>;
void SetDensityScenePanelFactory(TDensityScenePanelFactory factory);

class TfrToolDensity : public QDialog, public IDensityPointsHost {
  Q_OBJECT

 public:
  static constexpr int kHelpContext = 220;
  static constexpr int kAdvancedHelpContext = 221;

  explicit TfrToolDensity(QWidget* parent = nullptr);
  ~TfrToolDensity() override;

  // Opens modally for a document; returns when the window is closed.
  void Show(TDocument* document);
  // The same preparation, shown without the modal loop (tests).
  bool Open(TDocument* document);
  // The help context F1 opens: that of the nearest part holding the keyboard that has one (the
  // Advanced page), else the window's.
  int HelpContextHere() const;

  // ---- the evaluation of the modes ----
  // Runs the current mode's evaluation of `job`; may raise, may process events and must look at
  // NewTask() between points/rows.  The per-mode evaluations install themselves here.
  std::function<void(TfrToolDensity&, TDensJob&)> Evaluate;
  // Installs `evaluation` for `mode` on Evaluate; the other modes keep what was installed.
  void AddModeEvaluation(TDrawingMode mode, std::function<void(TDensJob&)> evaluation) override;
  // The application's error box for an evaluation that failed (default: the dialog service).
  std::function<void(const QString&)> ShowError;
  // The high-resolution picture of the 3D panel for export row 2; may raise (no file is written
  // then).  Empty: the panel's picture scaled four times.
  std::function<QImage()> HighResolutionPicture;

  // ---- state ----
  TDrawingMode DrawingMode() const override { return mode_; }
  void SetDrawingMode(TDrawingMode mode);
  double AtomicUnit() const override;
  bool Working() const { return working_; }
  bool NewTask() const override { return newTask_; }
  bool Is1DImageBuilded() const { return built1D_; }
  bool Is2DImageBuilded() const { return built2D_; }
  void SetIs1DImageBuilded(bool value) override;
  void SetIs2DImageBuilded(bool value);
  TDocument* Document() const { return document_; }
  // `document` is about to be freed: when the calculation list and the plots kept since the window
  // closed (or shown now) are of it, they go.
  void DocumentGoing(TDocument& document);
  TMoUnit* MoUnit() const override { return moUnit_; }

  // A new job the caller frees, or nullptr (see the "Simple" and "Advanced " pages).
  std::unique_ptr<TDensJob> GetDensJob(bool showHint) override;

  // ---- commands ----
  void Go();
  void ZoomIn();
  void ZoomOut();
  void ShowAll() override;
  void Clear();
  // Export through the dialog service (filter for the mode, row 1 first).
  void ExportPlot();
  // Writes the picture of a filter row (1-based) to a file; raises on failure (nothing left).
  void ExportTo(const QString& fileName, int row);
  void CopyToClipboard();
  void EditChartOptions();
  void ApplyStyle(bool deformationBW);
  void ApplyDocumentOptions();
  void AddJob();
  void ChangeJob();
  void RemoveJob();
  void MoveJob(int delta);
  void SelectJob(int row);
  void SetMoUnit(TMoUnit* unit);
  // Choosing a line of an atom list: 0 origin, 1 A, 2 B, 3 the quick point.
  void PickAtom(int list, int line);
  void RefreshActions();
  // The wheel as the window routes it: `under` is the control under the mouse (nullptr: none).
  void RouteWheel(QWidget* under, int delta);
  // Re-sizes the chart in its tab sheet.
  void ResizeChart();
  // Fills the window in for a document without showing it; false when there is nothing to show.
  bool Prepare(TDocument* document);

  // ---- a line profile on the chart (the 1D evaluation fills it; tests may too) ----
  void SetProfile(std::vector<QPointF> points) override;
  const std::vector<QPointF>& Profile() const { return profile_; }

  // Non-blocking access to the two dialogs (tests script them).
  TfrToolDensityAddObj* JobDialog();
  TfrToolDensityOptions* OptionsDialog();
  // Non-modal runs of the dialogs for tests: when set, AddJob/ChangeJob/EditChartOptions open the
  // dialog with Open and call this instead of the modal loop; it returns the dialog's result.
  std::function<int(QDialog&)> RunDialog;

  // The controls the points part works with (IDensityPointsHost).
  const TDensityPointsControls& PointsControls() const override { return pointsControls_; }
  // The points table, the quick point and the line profile.
  TDensityPoints* Points() const { return points_; }
  // The grids and isosurfaces of the 3D tab.
  TDensityGrids* Grids() const { return grids_; }
  // The plane map of the contour tab.
  TDensityPlane* Plane() const { return plane_; }
  // The "3D Plane selection" preview of the plane.
  TPlanePreview* PlanePreview() const { return planePreview_; }

  TChartWidget* Chart() const { return chart_; }
  IDensityScenePanel* GLPanel() const { return glPanel_.get(); }
  IDensityScenePanel* PlaneSelection() const { return planePanel_.get(); }

  // Controls (names as the users' guide calls them).
  QPushButton* btnGo = nullptr;
  QTabWidget* pcObject = nullptr;
  QTabWidget* pcOutput = nullptr;
  QTabWidget* pc2D = nullptr;
  QComboBox* lbListOfMoUnits = nullptr;
  QComboBox* cbOrbitals = nullptr;
  QComboBox* cbOrb = nullptr;
  QListWidget* lbDensJobs = nullptr;
  QLabel* lConstrParams = nullptr;
  QWidget* linePlanePanel = nullptr;
  QWidget* gridPanel = nullptr;
  QLineEdit* eElem[3][3] = {};  // origin, A, B x y z
  QComboBox* Elem[3] = {};
  QLabel* lPoint[3] = {};
  QComboBox* ElemX = nullptr;
  QLineEdit* ePoint[3] = {};
  QLineEdit* ePointValue = nullptr;
  QComboBox* cbXYZUnits = nullptr;
  QCheckBox* cbAutomaticPlane = nullptr;
  QCheckBox* cbCustomSteps = nullptr;
  QDoubleSpinBox* seSteps = nullptr;
  QDoubleSpinBox* seAdditionalSpace = nullptr;
  QComboBox* cbGridSize = nullptr;
  QDoubleSpinBox* seGrid3DStep = nullptr;
  QWidget* quickOptions = nullptr;
  QWidget* quickOptions3D = nullptr;
  QWidget* quickValue = nullptr;
  QSpinBox* seIsoLines = nullptr;
  QCheckBox* cbMinValueCut = nullptr;
  QCheckBox* cbMaxValueCut = nullptr;
  QLineEdit* eMinValueCut = nullptr;
  QLineEdit* eMaxValueCut = nullptr;
  QCheckBox* cbShowAtoms = nullptr;
  QCheckBox* cbFillIsolines = nullptr;
  QCheckBox* cbShowBehindAtoms = nullptr;
  QSlider* tbDistToPlane = nullptr;
  QDoubleSpinBox* seIsovalue3D = nullptr;
  QCheckBox* cbShow3DText = nullptr;
  QPlainTextEdit* mJobInfo = nullptr;
  QTableWidget* pointsTable = nullptr;
  QStatusBar* statusBar = nullptr;
  QLabel* statusValue = nullptr;
  QLabel* statusPoint = nullptr;
  // After each line profile: the full path of its text file, or that it could not be written.
  QLabel* statusFile = nullptr;
  QProgressBar* ProgressBar1 = nullptr;

  QAction* ActGo = nullptr;
  QAction* ActZoomIn = nullptr;
  QAction* ActZoomOut = nullptr;
  QAction* ActZoomOriginalSize = nullptr;
  QAction* actClear = nullptr;
  QAction* ActPlotExport = nullptr;
  QAction* ActCopytoClipboard = nullptr;
  QAction* actEditChartOptions = nullptr;
  QAction* miDefaultStyle = nullptr;
  QAction* miBWDeforationDensity = nullptr;
  QAction* actAddJob = nullptr;
  QAction* actChangeJob = nullptr;
  QAction* actRemoveJob = nullptr;
  QAction* actMoveUp = nullptr;
  QAction* actMoveDown = nullptr;
  QAction* actHelp = nullptr;
  QAction* actContextHelp = nullptr;  // F1

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void done(int result) override;

 private:
  void BuildControls();
  void RenderMoUnitList();
  void RenderDensJobs();
  void RenderAtomLists(const TDensJob* job);
  void RenderOrbs(int choiceRow);
  void ResetCoordinates();
  // Lets go of the document and of everything shown of its calculations.
  void ForgetDocument();
  void EnableControls(bool on);
  void ApplyDependentEnablings();
  void OutputTabChanged();
  void ZoomToData();
  void PaintSeries(class TChartCanvas& canvas);
  // Chart gestures: 0 press, 1 move, 2 release.
  void ChartMouse(int phase, QMouseEvent* event);
  bool IsBuilt() const;
  QWidget* SheetOfChart() const;
  // The zoom commands of the mode: the 3D panel, the plane preview or the chart's axes.
  void Zoom(bool in);

  TDocument* document_ = nullptr;
  // The document whose calculations the list holds: kept after a close, while document_ is not.
  TDocument* listedDocument_ = nullptr;
  std::unique_ptr<TListOfMoUnit> units_;
  TMoUnit* moUnit_ = nullptr;
  TDrawingMode mode_ = TDrawingMode::OneD_Mode;
  bool working_ = false;
  int chartPlacements_ = 0;  // how often the chart was measured and placed
  bool newTask_ = false;
  bool built1D_ = false;
  bool built2D_ = false;
  bool loading_ = false;
  std::vector<QPointF> profile_;
  std::vector<QWidget*> twoDOnly_;
  QRubberBand* rubberBand_ = nullptr;
  Qt::MouseButton dragButton_ = Qt::NoButton;
  QPoint dragStart_, dragLast_;  // quick options of the plane only
  TChartWidget* chart_ = nullptr;
  QWidget* sheet1D_ = nullptr;
  QWidget* sheetContour_ = nullptr;
  std::unique_ptr<IDensityScenePanel> glPanel_;
  std::unique_ptr<IDensityScenePanel> planePanel_;
  TfrToolDensityAddObj* jobDialog_ = nullptr;
  TfrToolDensityOptions* optionsDialog_ = nullptr;
  TDensityPointsControls pointsControls_;
  TDensityPoints* points_ = nullptr;
  TDensityGrids* grids_ = nullptr;
  TDensityPlane* plane_ = nullptr;
  TPlanePreview* planePreview_ = nullptr;
};

// The window's one instance for the main window: made on first use over `mainWindow`.
TfrToolDensity& DensityWindow(QWidget* mainWindow = nullptr);
// The main window's command "Analyze electronic density" for the active document.
void ShowDensityWindow(QWidget* mainWindow, TDocument* document);

}  // namespace zt
