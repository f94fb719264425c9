// The "NTOs view" page of the spectrum window: the natural-transition-orbital pairs of the
// active excited state, and for the selected pair the hole orbital ("From NTO") and the
// particle orbital ("To NTO") side by side as isosurfaces with the molecule.
//
// The surfaces live in the document's isosurface cache; the page only references them in its
// two view lists and scenes.  It listens to the cache, so that a cache that is about to free its
// views (the batch, the density window) first empties the page's lists and scenes.  Nothing is
// computed while the page is not shown.
#pragma once

#include <QDoubleSpinBox>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "density3d/cubedata.h"
#include "density3d/isocache.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QListWidget;
class QMenu;
class QPushButton;
class QSpinBox;
class QSplitter;

namespace zt {

class TDocument;
class TGLPanel1;
class TGLScene;
class TMoUnit;
class TNTOPair;
class TSceneFitter;
class TfrOptions3D;
class TfrToolSpectr;

// The isovalue field: its arrows step logarithmically, each step rounded to the field's decimals.
class TNtoIsoValueSpinBox : public QDoubleSpinBox {
  Q_OBJECT
 public:
  explicit TNtoIsoValueSpinBox(QWidget* parent = nullptr);
  void stepBy(int steps) override;
};

class TNtoPage : public QWidget, public IViewsListener {
  Q_OBJECT
 public:
  static constexpr int kListWidth = 130;
  static constexpr int kOptionsWidth = 107;

  TNtoPage(TfrToolSpectr& window, QWidget* parent = nullptr);
  ~TNtoPage() override;

  // Whether the panels are OpenGL panels (the default) or bare scenes (tests; the offscreen
  // platform always gets bare scenes).  Read when a page is made.
  static void SetUseGLPanel(bool use);

  // ---- the page's operations ----
  // Refreshes the page for the active state (only while it shows on the "Advanced" tab).
  void UpdateNTOs();
  // Shows the cached surfaces of the selected pair, or offers "Calculate 3D-surface".
  void Update3D();
  // Both scenes take the document's 3D options.
  void Update3DOptions();
  // The selected pair; nullptr without state, selection or NTOs.
  TNTOPair* GetActiveNTOPair() const;
  // "Estimate NTOs" and "Calculate 3D-surface".
  void EstimateNTOs();
  void Calculate3D();
  // "Synchronize" was (un)checked.
  void SynchronizeChanged();
  // A wheel turn (angle delta) over panel 0 (hole) or 1 (particle) that is not focused.
  void WheelOverPanel(int panel, int delta);
  // The splitter between the panels moved.
  void SplitterMoved();
  // The window lets go of its document (before the document is freed).
  void DocumentGoing(TDocument& document);

  // ---- IViewsListener ----
  void DensityViewsFreeing(TDensityViews& cache) override;
  void DensityViewsDestroyed(TDensityViews& cache) override;
  void MoleculeViewFreeing(TMoleculeView& view) override;

  // ---- state ----
  double FromToRelation = 0.5;
  TBasicViews NTOFrom{false}, NTOTo{false};
  // Memory still available, MB; empty: GetAvailableMemoryMB.
  std::function<int64_t()> AvailableMemoryMB;
  // Threads and progress of the sampling (tests); empty progress: the program's protocol.
  TGridSampling Sampling;
  // Of the last "Calculate 3D-surface": grids sampled, and whether it stopped for memory.
  int LastGridsStarted = 0;
  bool LastOutOfMemory = false;

  // ---- parts ----
  TGLScene& HoleScene() const;
  TGLScene& ParticleScene() const;
  TGLPanel1* HolePanel() const { return glPanel1_; }
  TGLPanel1* ParticlePanel() const { return glPanel2_; }
  // The widget that shows scene 0 (hole) or 1 (particle): its OpenGL panel or bare stand-in.
  QWidget* PanelWidget(int panel) const;
  QWidget* pNTOsList() const { return pList_; }
  QWidget* pNTO3D() const { return p3D_; }
  QWidget* pGLPanel1() const { return pGL1_; }
  QWidget* pGLPanel2() const { return pGL2_; }
  QWidget* p3DOptions() const { return pOptions_; }
  QListWidget* lbNTOs() const { return list_; }
  // The width of the pair list's panel: kListWidth, or wider so that its longest line shows
  // whole ("alpha->alpha" pairs).
  int ListWidth() const { return listWidth_; }
  QPushButton* btnCalcNTOs() const { return btnCalcNTOs_; }
  QPushButton* btnCalculate3D() const { return btnCalc3D_; }
  QLabel* sbNTO() const { return status_; }
  TNtoIsoValueSpinBox* seIsovalue3D() const { return seIso_; }
  QCheckBox* cbShow3DText() const { return cbText_; }
  QComboBox* cbGridSize() const { return cbGrid_; }
  QSpinBox* seGrid3DStep() const { return seStep_; }
  QCheckBox* cbSynchronize() const { return cbSync_; }
  QSplitter* Splitter() const { return splitter_; }
  QMenu* PanelMenu() const { return panelMenu_; }
  int PointsPerAng() const;
  // Exports or copies the picture of panel 0 or 1 ("Export...", "Copy to clipboard").
  void ExportPanel(int panel);
  void CopyPanel(int panel);
  // Whether the panels wait to be fitted to new surfaces at their next paint (tests).
  bool FitPending() const;
  // Makes a fit that waits now, at the panels' sizes (an export that comes before a paint).
  void FitPanelsIfPending();

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool PageActive() const;
  TDocument* Doc() const;
  TMoUnit* Unit() const;
  TDensityViews* Cache() const;
  void Listen(TDensityViews* cache);
  void ClearScenes();
  void RefreshScenes();
  void ShowStatus(const QString& text);
  void HideStatus();
  void ShowCalculateButton(bool show);
  void IsoValueChanged();
  void GridSizeChanged();
  void ShowTextChanged();
  void ShowOptions();
  void ToggleAxes();
  void ZoomPanel(int panel, double factor, bool in);
  void CopyRotation(int fromPanel);
  void LayoutPage();
  // The list panel's width for the lines the list holds.
  void FitListWidth();
  QWidget* MakePanelBox(const QString& caption, int index, QWidget* parent);
  // The shown surfaces are gone: the next surfaces shown are new ones.
  void ForgetShownSurfaces();
  // Fits both panels when a fit waits; `painting` (0, 1 or -1) is the panel being painted now.
  void FitPanels(int painting);

  TfrToolSpectr& window_;
  TDensityViews* cache_ = nullptr;
  TDocument* cacheDoc_ = nullptr;
  bool layingOut_ = false;
  int listWidth_ = kListWidth;
  int wantedListWidth_ = kListWidth;
  bool updating_ = false;

  QWidget* pList_ = nullptr;
  QWidget* p3D_ = nullptr;
  QWidget* pGL1_ = nullptr;
  QWidget* pGL2_ = nullptr;
  QWidget* pOptions_ = nullptr;
  QSplitter* splitter_ = nullptr;
  TGLPanel1* glPanel1_ = nullptr;
  TGLPanel1* glPanel2_ = nullptr;
  QWidget* bare1_ = nullptr;
  QWidget* bare2_ = nullptr;
  std::unique_ptr<TGLScene> ownScene1_, ownScene2_;
  QListWidget* list_ = nullptr;
  QPushButton* btnCalcNTOs_ = nullptr;
  QPushButton* btnCalc3D_ = nullptr;
  QLabel* status_ = nullptr;
  TNtoIsoValueSpinBox* seIso_ = nullptr;
  QCheckBox* cbText_ = nullptr;
  QComboBox* cbGrid_ = nullptr;
  QLabel* lStep_ = nullptr;
  QSpinBox* seStep_ = nullptr;
  QCheckBox* cbSync_ = nullptr;
  QMenu* panelMenu_ = nullptr;
  TfrOptions3D* options3D_ = nullptr;

  // New surfaces are brought into view once, at the first paint of either panel: the hole's and
  // the particle's contents together are fitted in a scene of their own, and both panels take
  // that camera, so that the molecule stands at the same place and scale in both and
  // "Synchronize" keeps them equal.  The zoom each panel was given since the last fit stays.
  std::unique_ptr<TGLScene> fitScene_;
  std::unique_ptr<TSceneFitter> fitter_;
  // The surfaces the panels show (compared only, never used: reset when the cache frees views).
  const void* shownHole_ = nullptr;
  const void* shownParticle_ = nullptr;
};

}  // namespace zt
