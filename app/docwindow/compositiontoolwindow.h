// "MO composition": the floating tool window that follows the orbital selected on the active
// document's MO diagram.  Its "Text" page lists what the orbital is made of (AOs, shells, angular
// momenta, atoms or fragments, or the source orbitals of a decomposition basis); its "3D" page
// shows the orbital's isosurface with the molecule, computed on request and kept in the
// document's isosurface cache, together with up to 12 neighbouring orbitals when memory allows.
//
// The main window creates it once, toggles it with "MO Composition" (Ctrl+G) and passes the
// current document through SetDocument after every change (nullptr before a document is freed:
// the window keeps a registration with the document's cache until then).  The MO diagram reads
// its visibility, decomposition basis and correlation box through ICompositionViewState.
#pragma once

#include <QDoubleSpinBox>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/docwindow/modiagrampainter.h"
#include "app/toolwnd/toolwindow.h"
#include "density3d/cubedata.h"
#include "density3d/isocache.h"

class QAction;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QStackedWidget;
class QTabBar;
class QToolBar;
class QToolButton;

namespace zt {

class TAOFilter;
class TBasisTransformerSemiSimp;
class TCustomOrbital;
class TCustomOrbitalsSet;
class TDocument;
class TGLPanel1;
class TGLScene;
class TMoUnit;
class TSceneFitter;
class TfrmAOFilter;

// The isovalue field: its arrows step by a tenth of the value's decade.
class TIsoValueSpinBox : public QDoubleSpinBox {
  Q_OBJECT
 public:
  explicit TIsoValueSpinBox(QWidget* parent = nullptr);
  void stepBy(int steps) override;
};

class TfrAOContributions : public TfrTToolWnd, public ICompositionViewState, public IViewsListener {
  Q_OBJECT

 public:
  // Whether new windows get an OpenGL panel (false: a plain placeholder and a scene of the
  // window's own, for tests without a display).
  static void SetUseGLPanel(bool use);
  static bool UseGLPanel();

  explicit TfrAOContributions(QWidget* mainFrame = nullptr, QWidget* parent = nullptr);
  ~TfrAOContributions() override;

  // ---- ICompositionViewState (read by the MO diagram)
  bool Visible() const override { return isVisible(); }
  int BasisIndex() const override;
  bool ShowCorrelations() const override;

  // ---- IViewsListener
  void DensityViewsFreeing(TDensityViews& cache) override;
  void DensityViewsDestroyed(TDensityViews& cache) override;
  void MoleculeViewFreeing(TMoleculeView& view) override;

  // ---- state
  TDocument* FDocument = nullptr;
  int ContributionType = 0;
  std::vector<TBasisTransformerSemiSimp*> BasisTransformers;  // not owned
  bool FullStyle = false;
  bool FullStyleOptions = false;
  int RootHeight = 0;
  int Width3D = 500, Height3D = 500;
  bool ResizingSelf = false;
  bool DontUpdate = false;
  bool GroupingChosen = false;  // the user picked a grouping once

  // ---- seams (tests and the program)
  // Memory still available, MB; empty: GetAvailableMemoryMB.
  std::function<int64_t()> AvailableMemoryMB;
  // The sampling's threads and progress; an empty progress uses the progress window.
  TGridSampling Sampling;
  // The decomposition bases of a calculation; empty: the document's (identities left out).
  std::function<std::vector<TBasisTransformerSemiSimp*>(TDocument*, TMoUnit*)> BasisTransformersSource;
  // Runs while a decomposition basis is built (after DontUpdate was set).
  std::function<void()> OnTransformerBuilding;
  // "Configure molecule fragmentation": empty: the fragmentation dialog of the program.
  std::function<void(TDocument*, TMoUnit*, QWidget*)> ConfigureFragmentation;
  // The main window (popup parent of the fragmentation dialog; left edge at creation).
  QWidget* MainWindow = nullptr;

  // Counters for tests: lattice sweeps, and diagram repaints asked for.
  int SamplingCount = 0;
  int DiagramRepaints = 0;
  // The last error message shown (empty: none).
  QString LastError;

  // ---- operations
  void SetDocument(TDocument* document);
  // `document` is about to be freed: the window shows none if it showed that one.
  void ForgetDocument(TDocument& document);
  void FillBasisList();
  void UpdateBasisControls();
  void UpdateComposition();
  void UpdateLayout();
  void rgContributionTypeClick();
  void rbGroupByClick();
  void cbDisplayAsPureClick();
  void cbBasisesChange();
  void cbShowCorrelationDiagramClick();
  void cbGridSizeItemClick();
  void seIsovalue3DValueChange();
  void btnCalculate3DClick();
  void btnMoreLessClick();
  void btnShowOptionsClick();
  void btnInfoClick();
  void Button1Click();
  void TabBarTabSelected(int index);
  void RollUpClick();
  // "Export...": the picture written to `fileName` (PNG or BMP by its extension; ".png" appended
  // when it has neither); false when it could not be written.
  bool ExportImageTo(const QString& fileName);
  void ActExportImageExecute();
  void ActCopytoClipboardExecute();
  void ActZoomInExecute();
  void ActZoomOutExecute();

  // The selected orbital and its calculation (nullptr when none).
  TCustomOrbital* SelectedOrbital() const;
  TMoUnit* SelectedMoUnit() const;
  int PointsPerAng() const;
  int Grouping() const;
  // The width of the text area for the digits shown.
  int TextWidth() const;
  int FrameHeight() const { return frameHeight_; }
  // The file name an export writes.
  static QString ExportFileName(const QString& chosen);
  // Whether the 3D view waits to be fitted to a new surface at the panel's next paint (tests).
  bool FitPending() const;

  // ---- controls
  QTabBar* TabBar() const { return tabBar_; }
  QLabel* lb1() const { return lb1_; }
  QPlainTextEdit* Memo1() const { return memo_; }
  QWidget* pOcc() const { return pOcc_; }
  QLineEdit* eOcc() const { return eOcc_; }
  QToolButton* btnMoreLess() const { return btnMoreLess_; }
  QToolButton* btnShowOptions() const { return btnShowOptions_; }
  TfrmAOFilter* frmfltr1() const { return frame_; }
  QWidget* pOptions() const { return pOptions_; }
  QSpinBox* seDigits() const { return seDigits_; }
  QGroupBox* rgContributionType() const { return typeBox_; }
  QRadioButton* TypeButton(int i) const { return type_[i]; }
  QGroupBox* rbGroupBy() const { return groupBox_; }
  QRadioButton* GroupButton(int i) const { return group_[i]; }
  QWidget* tbSetFagmentation() const { return fragBar_; }
  QAction* ActConfigureFragmentation() const { return actFrag_; }
  QCheckBox* cbSort() const { return cbSort_; }
  QCheckBox* cbDisplayAsPure() const { return cbPure_; }
  QCheckBox* cbHideZeros() const { return cbHideZeros_; }
  QComboBox* cbBasises() const { return cbBasises_; }
  QCheckBox* cbShowCorrelationDiagram() const { return cbCorr_; }
  TGLPanel1* GLPanel() const { return glPanel_; }
  QWidget* PanelWidget() const { return panelWidget_; }
  TGLScene& Scene() const;
  QLabel* lInfo() const { return lInfo_; }
  QPushButton* btnCalculate3D() const { return btnCalc_; }
  QWidget* p3DOptions() const { return p3DOptions_; }
  TIsoValueSpinBox* seIsovalue3D() const { return seIso_; }
  QCheckBox* cbShow3DText() const { return cbShow3DText_; }
  QComboBox* cbGridSize() const { return cbGridSize_; }
  QSpinBox* seGrid3DStep() const { return seGridStep_; }
  QLabel* lbStep() const { return lbStep_; }
  QPushButton* Button1() const { return button1_; }
  QAction* ActExportImage() const { return actExport_; }
  QAction* ActCopytoClipboard() const { return actCopy_; }
  QAction* ActZoomIn() const { return actZoomIn_; }
  QAction* ActZoomOut() const { return actZoomOut_; }
  TAOFilter* Filter() const { return filter_.get(); }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QString exportError_;  // why the last picture export failed (empty when it gave no reason)
  void BuildControls();
  void ShowError(const QString& text);
  void RepaintDiagram();
  void SetCache(TDensityViews* cache);
  void ReloadScene();
  void ClearScene();
  void ShowInfo(const QString& text);
  bool PictureBox(TMoUnit* unit, double box[6]) const;
  // The pure-AO orbitals "Display as pure" offers for `unit`: only for a shown window with an
  // orbital selected and the LCAO-MO type; nullptr when not offered.
  TCustomOrbitalsSet* OfferedPureSet(TMoUnit* unit) const;
  // The items of the text page for the orbital; false when nothing is to be listed.
  std::vector<std::string> TextLines(TMoUnit* unit, TCustomOrbital* mo, bool& noData);

  std::unique_ptr<TAOFilter> filter_;
  std::unique_ptr<TGLScene> ownScene_;
  // A new surface shown (another orbital, grid or document) is brought into view once, at the
  // panel's next paint; the user's zoom and turn stay after that.
  std::unique_ptr<TSceneFitter> fitter_;
  const void* shownView_ = nullptr;  // the surface shown (compared only; reset when the scene is emptied)
  TDensityViews* cache_ = nullptr;  // the cache this window listens to
  int frameHeight_ = 0;

  QTabBar* tabBar_ = nullptr;
  QStackedWidget* pages_ = nullptr;
  QLabel* lb1_ = nullptr;
  QPlainTextEdit* memo_ = nullptr;
  QWidget* pOcc_ = nullptr;
  QLineEdit* eOcc_ = nullptr;
  QToolButton* btnMoreLess_ = nullptr;
  QToolButton* btnShowOptions_ = nullptr;
  TfrmAOFilter* frame_ = nullptr;
  QWidget* pOptions_ = nullptr;
  QSpinBox* seDigits_ = nullptr;
  QGroupBox* typeBox_ = nullptr;
  QRadioButton* type_[3] = {};
  QButtonGroup* typeGroup_ = nullptr;
  QGroupBox* groupBox_ = nullptr;
  QRadioButton* group_[5] = {};
  QButtonGroup* groupGroup_ = nullptr;
  QWidget* fragBar_ = nullptr;
  QAction* actFrag_ = nullptr;
  QCheckBox* cbSort_ = nullptr;
  QCheckBox* cbPure_ = nullptr;
  QCheckBox* cbHideZeros_ = nullptr;
  QComboBox* cbBasises_ = nullptr;
  QCheckBox* cbCorr_ = nullptr;
  TGLPanel1* glPanel_ = nullptr;
  QWidget* panelWidget_ = nullptr;
  QLabel* lInfo_ = nullptr;
  QPushButton* btnCalc_ = nullptr;
  QWidget* p3DOptions_ = nullptr;
  TIsoValueSpinBox* seIso_ = nullptr;
  QCheckBox* cbShow3DText_ = nullptr;
  QComboBox* cbGridSize_ = nullptr;
  QSpinBox* seGridStep_ = nullptr;
  QLabel* lbStep_ = nullptr;
  QPushButton* button1_ = nullptr;
  QAction* actExport_ = nullptr;
  QAction* actCopy_ = nullptr;
  QAction* actZoomIn_ = nullptr;
  QAction* actZoomOut_ = nullptr;
};

}  // namespace zt
