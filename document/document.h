// One open document: its calculations, the annotations of its MO diagram and of the spectrum
// chart with their tool sets and selections, and the two undo stacks (one per chart; the one in
// use follows the chart being edited).
//
// The windows are reached through small host interfaces; a document without hosts (tests, batch
// code) simply does not repaint.
#pragma once

#include <memory>

#include "document/connectors.h"
#include "document/images.h"
#include "document/marks.h"
#include "document/toolcomponent.h"
#include "document/undoredo.h"

namespace zt {

class TWorkMo;
class TDocument;

// What the document asks of its windows after undo and redo.
class IDocumentHost {
 public:
  virtual ~IDocumentHost() = default;
  // The main window refreshes its tool windows and its status bar.
  virtual void UpdateToolWinds(TDocument& document, bool all) {}
  virtual void UpdateStatusBarPanels(TDocument& document) {}
};

class TDocument {
 public:
  // Empty calculations and annotation lists bound to the two charts (either may be nullptr).
  TDocument(IChartAxes* moChart = nullptr, IChartAxes* spectrChart = nullptr);
  // Finishes both undo stacks, frees the annotations, then the calculations.
  ~TDocument();
  TDocument(const TDocument&) = delete;
  TDocument& operator=(const TDocument&) = delete;

  // Declared first: freed last, after every annotation that refers to a calculation.
  std::unique_ptr<TWorkMo> WorkMo;

  IChartAxes* MoChart = nullptr;
  IChartAxes* SpectrChart = nullptr;
  IDocumentHost* Host = nullptr;             // not owned
  IChartRangeHost* MoRangeHost = nullptr;      // the document window's chart, left axis
  IChartRangeHost* SpectrRangeHost = nullptr;  // the spectrum window's chart, bottom axis

  std::unique_ptr<TAllGraphicTools> AllGraphicTools;
  std::unique_ptr<TAllSpectrGraphicTools> AllSpectrGraphicTools;
  std::unique_ptr<TMoMarks> MoMarks;
  std::unique_ptr<TMoImages> MoImages;
  std::unique_ptr<TMoConnectors> MoConnectors;
  std::unique_ptr<TMoElectrs> MoElectrs;
  std::unique_ptr<TSpectrMarks> SpectrMarks;
  std::unique_ptr<TMoConnectors> SpectrConnectors;

  std::unique_ptr<TUndoRedoActionList> UndoRedoActionListMO;
  std::unique_ptr<TUndoRedoActionList> UndoRedoActionListSpectr;

  // 0: the MO diagram is being edited, 1: the spectrum chart.
  int FActiveEditingAction = 0;
  bool FileSaved = true;

  TUndoRedoActionList& GetActiveUndoRedoActionList() const;
  TWholeAllGraphicTools& ActiveAllGraphicsTools() const;

  // Pushes an action on the active stack: the redo tail is discarded first (an annotation whose
  // creation is discarded leaves its list and is destroyed); a non-nil action is appended and
  // the document counts as changed.
  void AddUndoRedoAction(TUndoRedoActionPtr action);
  bool CanUndo() const;
  bool CanRedo() const;
  void Undo();
  void Redo();
  // Deletes the selected drawable annotations of the active chart as one undoable step.
  void DelSelectedGraphicToolsWithUndoRedo();

  // Shortcuts for the editors: a new annotation added to its list and pushed as a creation.
  void AddCreated(TToolComponents& list, const TToolComponentPtr& item);

 private:
  void AfterUndoRedo();
};

}  // namespace zt
