// "Fragments contributions": a tool window with a pie of how much each atom group of the active
// calculation contributes to the active orbital, and the choice between simple and Mulliken
// contributions.  The main window refreshes it (UpdateContributions) from its refresh hub; the
// "create" link and the toolbar button ask the main window to configure the fragmentation.
//
// The eigenvector window ("Eigenvectors") is filled by UpdateDecomposition below; both follow the
// active orbital of the active document.
#pragma once

#include <QString>

#include <functional>
#include <memory>

#include "app/toolwnd/toolwindow.h"

class QComboBox;
class QLabel;
class QToolButton;

namespace zt {

class TChartWidget;
class TDocument;
class TMoUnit;
class TCustomOrbital;
class TPieSeries;
class TfrDecomposition;

class TfrContributions : public TfrTToolWnd {
  Q_OBJECT

 public:
  static constexpr int kHelpContext = 120;
  static constexpr int kClientWidth = 247;
  static constexpr int kClientHeight = 200;

  // `mainFrame`: the main window; when given the window places itself against its right edge.
  explicit TfrContributions(QWidget* mainFrame = nullptr, QWidget* parent = nullptr);
  ~TfrContributions() override;

  // The refresh of the main window's hub (the document may be nullptr).
  void UpdateContributions(TDocument* document);
  void SetDocument(TDocument* document) { UpdateContributions(document); }
  TDocument* Document() const { return FDocument; }

  // Left = main window's left + its width - own width - 30.
  void PlaceAtMainWindow(QWidget* mainWindow);

  // Runs "Configure molecule fragmentation" (the "create" link and the toolbar button).  The
  // main window installs it; without it the signal ConfigureFragmentation is all that happens.
  std::function<void()> OnConfigureFragmentation;

  // ---- parts (tests)
  TChartWidget* Chart() const { return FChart; }
  QLabel* InfoLabel() const { return FInfo; }
  QLabel* CreateLink() const { return FLink; }
  QComboBox* ContributionTypeList() const { return FType; }
  QLabel* ContributionTypeLabel() const { return FTypeLabel; }
  QToolButton* ConfigureButton() const { return FConfigure; }
  // The pie of the last refresh; nullptr when the window shows its information text.
  const TPieSeries* Pie() const { return FPie.get(); }

 signals:
  void ConfigureFragmentation();

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void ShowInfo(const QString& text, bool link);
  void CentreInfo();
  // Sizes the pie to the chart it is drawn on.
  void FitPie();
  void TypeChosen(int index);
  void RunConfigure();

  TDocument* FDocument = nullptr;
  TChartWidget* FChart = nullptr;
  QLabel* FInfo = nullptr;
  QLabel* FLink = nullptr;
  QToolButton* FConfigure = nullptr;
  QLabel* FTypeLabel = nullptr;
  QComboBox* FType = nullptr;
  std::unique_ptr<TPieSeries> FPie;
  bool FUpdating = false;
};

// The orbital the windows follow: the document's active level's orbital and its calculation
// (the level's own, else the document's active calculation); false when there is none.
bool ActiveOrbitalOf(TDocument* document, TMoUnit*& calc, TCustomOrbital*& orbital);

// Fills the eigenvector window for the document (nullptr: caption "Eigenvector", empty text).
// While the window is hidden, a document leaves it unchanged.
void UpdateDecomposition(TfrDecomposition& window, TDocument* document);

}  // namespace zt
