// The windows the main window drives, seen through small interfaces.  Each window registers
// itself with the main window when start-up creates it; until a window exists its slot is empty:
// the refresh steps that need it are skipped and the commands that show it are disabled.
#pragma once

#include <string>

#include "app/docwindow/modiagrampainter.h"

class QWidget;

namespace zt {

class TDocument;
class TMoUnit;

// The windows the main window knows by role.
enum class ToolWindowId {
  Structure,        // "Structure"
  Contributions,    // "Fragments contributions"
  Decomposition,    // "Eigenvectors"
  AOContributions,  // "MO composition"
  MOData,           // "Set MO text"
  Spectrum,         // "Analyze spectrum"
  DrawTools,        // the draw tools palette
  Symbols,          // "Symbols"
  Zoom,             // "Zoom"
  About,            // "About Zentoralis"
  Properties,       // "Calculations summary"
  DocumentProperties,  // "Document properties"
  EnergyRange,      // "Select energy range"
  ChartOptions,     // "Options" of the MO diagram
  ConfContr,        // "Configure fragmentation"
  Populations,      // "Calculate populations and valences"
  AnalyzeBonds,     // "Analyze bonds"
  Density,          // "Analyze electronic density"
  AOPopulationsInEachMO,  // "Analyze MO compositions" (made and freed per use: a factory)
  Count
};

// A window as the main window sees it.  Widget() is what visibility toggles show and hide;
// Refresh is the window's part of the refresh hub (the document may be nullptr: the window then
// shows its empty state).  The remaining calls are the window's commands; each has a do-nothing
// default for windows that do not have it.
class IToolWindow {
 public:
  virtual ~IToolWindow() = default;
  virtual QWidget* Widget() = 0;
  virtual void Refresh(TDocument* document, bool structureChanged) {}
  // Shows the window for a document ("Calculate populations and valences", "Options"...).
  // The default shows the widget.
  virtual void ShowFor(TDocument* document);
  // Modal windows ("Select energy range", "About..."): shows and waits.  The default runs ShowFor.
  virtual void ExecFor(TDocument* document) { ShowFor(document); }
  // `document` is about to be freed: a window that holds anything of it lets go now, whether it
  // is shown or not (a hidden window is not refreshed, and may be shown again before it is).
  virtual void DocumentGoing(TDocument& document) {}
};

// The spectrum window's share of the drawing-tool mode (its chart is edited like the diagram).
class ISpectrumToolTarget {
 public:
  virtual ~ISpectrumToolTarget() = default;
  virtual void StopEditSpectrChartText() {}
  virtual void StopAddingSpectrMark() {}
  virtual void StopAddingMoConnector() {}
  // Clears the selection of the chart when it shows a document, then repaints.
  virtual void ClearSelectionAndRepaint() {}
};

// The draw tools palette: the button pressed for the mode.
class IDrawToolsPalette {
 public:
  virtual ~IDrawToolsPalette() = default;
  virtual void SetPressedTool(TSetOfAct act) = 0;
};

// The symbols palette: the symbol chosen for DRAW_SPEC_TEXT (UTF-16).
class ISymbolsPalette {
 public:
  virtual ~ISymbolsPalette() = default;
  virtual std::u16string ChosenSymbol() const = 0;
};

}  // namespace zt
