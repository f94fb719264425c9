// "Estimate NTOs and calculate NTO surfaces": picks excited states of a calculated spectrum and,
// for each, computes its natural transition orbitals once and the hole and particle surfaces of
// every pair above a weight threshold, hidden, into the document's isosurface cache, so that the
// spectrum window's NTO page later shows them at once.
#pragma once

#include <QDialog>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "density3d/cubedata.h"

class QComboBox;
class QLabel;
class QPushButton;
class QSpinBox;
class QTreeWidget;

namespace zt {

class TCalculatedSpectr;
class TDocument;
class TMoUnit;

class TfrEstimateNTOs : public QDialog {
  Q_OBJECT
 public:
  explicit TfrEstimateNTOs(QWidget* parent = nullptr);
  ~TfrEstimateNTOs() override;

  // Fills the list and shows the dialog modally; its result.
  int ShowFromSpectr(TCalculatedSpectr* spectrum, TDocument* document, TMoUnit* unit);
  // Fills the list (one line per state of the spectrum; empty without spectrum or document).
  void Fill(TCalculatedSpectr* spectrum, TDocument* document, TMoUnit* unit);
  // "Calculate": the batch over the ticked states, then the dialog closes with OK.
  void Calculate();
  void SelectAll(bool tick);
  // Ticks line i (0-based).
  void Tick(int line, bool tick);

  // Runs the modal dialog; tests replace it.  Empty: exec().
  std::function<int(QDialog&)> RunDialog;
  // Memory still available, MB; empty: GetAvailableMemoryMB.
  std::function<int64_t()> AvailableMemoryMB;
  // Threads and progress of the sampling (tests); empty progress: the program's protocol.
  TGridSampling Sampling;
  // Of the last batch: grids sampled, and whether it stopped for memory or a cancel.
  int LastGridsStarted = 0;
  bool LastOutOfMemory = false;
  bool LastCancelled = false;

  QTreeWidget* tvListOfExcitedStates() const { return list_; }
  QSpinBox* seMinNTOWeight() const { return seWeight_; }
  QComboBox* cbGridSize() const { return cbGrid_; }
  QSpinBox* seGrid3DStep() const { return seStep_; }
  QPushButton* btnCalculate() const { return btnCalc_; }
  QPushButton* btnClose() const { return btnClose_; }
  std::vector<std::string> Lines() const;

 private:
  void GridSizeChanged();

  TCalculatedSpectr* FCalculatedSpectr = nullptr;
  TMoUnit* FMoUnit = nullptr;
  TDocument* FDocument = nullptr;

  QTreeWidget* list_ = nullptr;
  QSpinBox* seWeight_ = nullptr;
  QComboBox* cbGrid_ = nullptr;
  QSpinBox* seStep_ = nullptr;
  QPushButton* btnCalc_ = nullptr;
  QPushButton* btnClose_ = nullptr;
};

}  // namespace zt
