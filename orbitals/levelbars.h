// Level bars: the chart item of one orbital on the MO diagram, a short horizontal bar at the
// height of the orbital's energy, and the list of a calculation's bars.
//
// A bar knows its calculation and orbital (neither owned), holds its two ends in chart
// coordinates (X the diagram's horizontal coordinate, Y the energy in eV), converts them to
// pixels through the chart's axes and measures the distance from a mouse position.  Bars are
// never stored: the document recreates them.  Versions 1.4 / 1.4; no fields are written.
#pragma once

#include <memory>

#include "core/records.h"
#include "present/chartitems.h"
#include "present/geometry.h"

namespace zt {

class TMoUnit;
class TCustomOrbital;
class TMoSerieses;

class TMoSeries : public TGraphicMoComponent {
 public:
  // A bar of no calculation (the framework's factory).
  TMoSeries();
  // A visible bar of `moUnit` held by `parentLst`, width 1, three points at (0, 0).  The
  // creator then sets ParentMo.
  TMoSeries(TMoSerieses* parentLst, TMoUnit* moUnit);
  ZT_SAVING_CLASS(TMoSeries)

  TMoUnit* ParentMoUnit = nullptr;     // not owned
  TCustomOrbital* ParentMo = nullptr;  // not owned
  bool SelFirstPoint = false;          // the mouse is on the left end (SelMoFromPoint)
  bool SelSecondPoint = false;         // the mouse is on the right end

  TColor Color() const { return FColor; }
  void SetColor(TColor c) { FColor = c; }
  int Size() const { return FSize; }
  void SetSize(int s) { FSize = s; }

  IChartAxes* ParentChart() const { return ParentMoChart; }
  void SetParentChart(IChartAxes* chart) { ParentMoChart = chart; }

  // The ends in chart coordinates.
  void SetAbsoluteFirstPoint(double x, double y);
  void SetAbsoluteLastPoint(double x, double y);
  const TGraphMoCompPoint& FirstPoint() const { return *FPFirst; }
  const TGraphMoCompPoint& LastPoint() const { return *FPLast; }

  // Sets the middle point to the midpoint of the ends and returns the points first, middle,
  // last (owned by the bar).
  TListOfTGraphMoCompPoints* GetListOfPoints() override;

  // Screen pixels through the chart's bottom (x) and left (y) axes.
  TPoint GetFirstScreenPoint() const;
  TPoint GetLastScreenPoint() const;
  // x of the mean of the ends' X, y of the right end's Y.
  TPoint GetMiddleScreenPoint() const;
  int GetScreenWidth() const;

  // Vertical distance |Y - y1| when x1 <= X <= x2, else the distance to the nearer end.
  double RoToScreenPoint(int x, int y) const override;
  double RoToFirstVertex(int scrX, int scrY) const;
  double RoToSecondVertex(int scrX, int scrY) const;
  double MinRoToVertex(int scrX, int scrY) const;
  // Within 6 pixels.
  bool IsMouseOn(int screenX, int screenY) const override;
  // Selected := IsMouseOn; returns it.
  bool SelIfMouseOn(int screenX, int screenY);
  // The orbital is occupied (false without an orbital).
  bool IsOccupied() const;

  // The bar's own flag and its calculation's Visible.
  bool GetVisible() const override;
  void SetVisible(bool value) override { FVisible = value; }

 private:
  TGraphMoCompPoint* FPFirst = nullptr;   // owned by the point list
  TGraphMoCompPoint* FPMiddle = nullptr;  // owned by the point list
  TGraphMoCompPoint* FPLast = nullptr;    // owned by the point list
  TColor FColor = 0;
  int FSize = 1;
};

// The bars of one calculation, one per orbital of its active list; owns them.  Never read from
// a file (CreateChild gives nothing).
class TMoSerieses : public TGraphicMoComponents {
 public:
  TMoSerieses();
  ZT_SAVING_CLASS(TMoSerieses)
  std::unique_ptr<TSavingObj> CreateChild() const override { return nullptr; }

  TMoSeries* Get(int i) const;
  TMoSeries* operator[](int i) const { return Get(i); }
  // The first bar of the orbital; nullptr when none.
  TMoSeries* GetFromMO(const TCustomOrbital* mo) const;
  TMoSeries* GetWithParentMO(const TCustomOrbital* mo) const { return GetFromMO(mo); }
  void AssignToChart(IChartAxes* chart);
  // The nearest visible bar among bars fromMo..toMo (clipped to the list); a later bar wins
  // ties; nullptr when toMo < fromMo or no bar in the range is visible.
  TMoSeries* GetNearestMoSeriesToPoint(int screenX, int screenY, int fromMo, int toMo) const;
  // Clears every bar's end flags, picks the bar whose nearer end is nearest (an earlier bar wins
  // ties) and marks the end the mouse is within 6 pixels of; true when an end was marked.
  bool SelMoFromPoint(int scrX, int scrY);
};

}  // namespace zt
