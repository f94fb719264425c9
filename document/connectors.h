// Connectors (straight lines, optionally dashed and with arrow heads, between two chart items),
// the cursor point (the loose end of a connector being drawn) and electron arrows on level bars.
//
// A connector's ends are items, not coordinates: the line is recomputed from their connection
// points each time the connectors are prepared.  Ends and an electron's level bar are weak
// references: an end whose item is gone counts as missing, and the next UpdateMoConnectors drops
// the connector.
//
// Stored forms (after the blob header):
//   TMoConnector 1.4/1.4  Int32 kind of end 1, kind of end 2, number of end 1, number of end 2,
//                         PenSize (double), Color, LineStyle, ArrowStartStyle, ArrowEndStyle
//                         (Int32 each).  Numbers: level bars and spectrum bands by their running
//                         number over the calculations not deleted, marks by their index among
//                         the marks not deleted; -1 for a missing end.
//   TMoElectr 1.4/1.4     Int32 ElectronType, Int32 running number of its level bar.
// Reading drops a connector with an end of a kind no editor makes (electrons, connectors, codes
// outside the six) and an electron whose level bar does not exist.
#pragma once

#include <memory>

#include "document/toolcomponent.h"

namespace zt {

class TMoSeries;

class TMoConnector : public TToolComponent {
 public:
  ZT_SAVING_CLASS(TMoConnector)
  TMoConnector();
  // Versions 1.4/1.4, pen 1.0, black, solid, no arrows, visible, with the two ends.
  static std::shared_ptr<TMoConnector> Create(TGraphicMoComponent* first, TGraphicMoComponent* second, IChartAxes* chart,
                                              TWorkMo* workMo, TWholeAllGraphicTools* tools);
  static std::shared_ptr<TMoConnector> CreateForLoad(TWorkMo* workMo, TWholeAllGraphicTools* tools, IChartAxes* chart);

  int32_t LineStyle = 0;
  int32_t ArrowStartStyle = 0;
  int32_t ArrowEndStyle = 0;
  double PenSize = 1.0;
  TColor Color = 0;

  TGraphicMoComponent* FirstGrMoComp() const { return FFirst.Get(); }
  TGraphicMoComponent* SecondGrMoComp() const { return FSecond.Get(); }
  void SetFirstGrMoComp(TGraphicMoComponent* item) { FFirst = TItemRef(item); }
  void SetSecondGrMoComp(TGraphicMoComponent* item) { FSecond = TItemRef(item); }
  bool HasBothEnds() const { return FirstGrMoComp() && SecondGrMoComp(); }
  TPoint FirstScreenPoint() const { return FFirstScreenPoint; }
  TPoint SecondScreenPoint() const { return FSecondScreenPoint; }

  // Finds the nearest pair of connection points of the two ends (the first end's points outer,
  // the second's inner; a later pair wins only when strictly nearer; bound 1e7 pixels).
  void Prepare();

  // Two level bars in one column share a horizontal stretch, and the nearest-point rule would put
  // every connector between them on the column's left edge, on top of each other.  Such a
  // connector is a vertical line at a place across the shared stretch instead: place 0 the
  // middle, then the quarters, the eighths...  The cursor point above or below a bar counts as in
  // the bar's column, so the line being drawn already runs where it will stay.  False (and
  // nothing set) for other ends.
  bool InOneColumn(int& left, int& right, int& top, int& bottom) const;
  void PrepareInColumn(int place);

  // Own flag, or an end deleted (a level bar's calculation, a band's, an annotation's own).
  bool GetDeleted() const override;
  bool IsCanBeDrawn() const override;
  bool IsAssociatedWith(const TGraphicMoComponent* item) const override;
  double RoToScreenPoint(int x, int y) const override;
  bool IsInScreenRect(const TRect& rect) const override;
  // Connectors have no connection points.
  TListOfTGraphMoCompPoints* GetListOfPoints() override { return nullptr; }

  void WriteParams(TMemoryStream& stream, TIOStream& sw) const override;
  void ReadParams(TMemoryStream& stream, TIOStream& sw) override;

 protected:
  void CaptureItems(std::vector<TItemRef>& items) const override;
  void ApplyItems(const std::vector<TItemRef>& items) override;

 private:
  // Kind code and number of an end as stored.
  void EndCode(const TGraphicMoComponent* item, int32_t& kind, int32_t& number) const;
  // The item of a stored end in this connector's document; nullptr when none.  `usable` is false
  // for kinds no editor makes.
  TGraphicMoComponent* ResolveEnd(int32_t kind, int32_t number, bool& usable) const;

  TItemRef FFirst, FSecond;
  TPoint FFirstScreenPoint, FSecondScreenPoint;
};

class TMoConnectors : public TToolComponents {
 public:
  ZT_SAVING_CLASS(TMoConnectors)
  TMoConnectors(TWorkMo* workMo = nullptr, TWholeAllGraphicTools* tools = nullptr, IChartAxes* chart = nullptr)
      : TToolComponents(workMo, tools, chart) {}
  TToolComponentPtr NewItem() const override;
  TMoConnector* Get(int i) const { return static_cast<TMoConnector*>(TToolComponents::Get(i)); }
  TMoConnector* operator[](int i) const { return Get(i); }
  TMoConnector* GetMoConnectorUnderMouse(int x, int y) const;
  // Drops every connector that lacks an end; prepares the others.  Connectors inside one column
  // take, in list order, the first place not taken by an earlier one there whose stretch and
  // height overlap its own, so distinct connectors stay apart and adding one moves none.
  void UpdateMoConnectors();
  // Prepares a connector not in the list (the one being drawn) as the list's next one would be.
  void PrepareAsNext(TMoConnector& extra) const;
};

// The cursor point: one connection point that follows the mouse.
class TMoPoint : public TToolComponent {
 public:
  ZT_SAVING_CLASS(TMoPoint)
  TMoPoint();
  static std::shared_ptr<TMoPoint> Create(IChartAxes* chart, TWholeAllGraphicTools* tools, TWorkMo* workMo = nullptr);

  double FX = 0, FY = 0;  // axis values
  int ScreenPosX() const { return ValueToXScreen(FX); }
  int ScreenPosY() const { return ValueToYScreen(FY); }
  void SetScreenPos(int x, int y);

  TListOfTGraphMoCompPoints* GetListOfPoints() override;
  double RoToScreenPoint(int x, int y) const override;
  // Closer than 6 pixels.
  bool IsMouseOn(int screenX, int screenY) const override;
  bool IsInScreenRect(const TRect& rect) const override;

 private:
  TGraphMoCompPoint* FP = nullptr;  // owned by the point list
};

class TMoElectr : public TToolComponent {
 public:
  ZT_SAVING_CLASS(TMoElectr)
  TMoElectr();
  // Versions 1.4/1.4, on the level bar, visible; the creator sets ElectronType.
  static std::shared_ptr<TMoElectr> Create(IChartAxes* chart, TMoSeries* bar, TWorkMo* workMo, TWholeAllGraphicTools* tools);
  static std::shared_ptr<TMoElectr> CreateForLoad(TWorkMo* workMo, TWholeAllGraphicTools* tools, IChartAxes* chart);

  int32_t ElectronType = 0;  // 0 up (alpha), 1 down (beta), 2 pair

  TMoSeries* ParentMoSeries() const;
  void SetParentMoSeries(TMoSeries* bar);

  // Own flag and the level bar's visibility.
  bool GetVisible() const override;
  // Own flag, or the level bar's calculation is deleted.
  bool GetDeleted() const override;
  bool IsCanBeDrawn() const override;
  // The middle of its level bar.
  TPoint GetScreenPoint() const;
  // +-2 pixels (+-4 for a pair) by +-12 around the middle.
  TRect ScreenRect() const;
  double RoToScreenPoint(int x, int y) const override;
  bool IsMouseOn(int screenX, int screenY) const override;
  bool IsInScreenRect(const TRect& rect) const override;
  bool IsAssociatedWith(const TGraphicMoComponent* item) const override;
  TListOfTGraphMoCompPoints* GetListOfPoints() override { return nullptr; }

  void WriteParams(TMemoryStream& stream, TIOStream& sw) const override;
  void ReadParams(TMemoryStream& stream, TIOStream& sw) override;

 protected:
  void CaptureItems(std::vector<TItemRef>& items) const override;
  void ApplyItems(const std::vector<TItemRef>& items) override;

 private:
  TItemRef FBar;
};

class TMoElectrs : public TToolComponents {
 public:
  ZT_SAVING_CLASS(TMoElectrs)
  TMoElectrs(TWorkMo* workMo = nullptr, TWholeAllGraphicTools* tools = nullptr, IChartAxes* chart = nullptr)
      : TToolComponents(workMo, tools, chart) {}
  TToolComponentPtr NewItem() const override;
  TMoElectr* Get(int i) const { return static_cast<TMoElectr*>(TToolComponents::Get(i)); }
  TMoElectr* operator[](int i) const { return Get(i); }
  TMoElectr* GetMoElectrUnderMouse(int x, int y) const;
  // The first drawable electron object on the level bar, or nullptr.
  TMoElectr* GetElAssocWhtMo(const TMoSeries* bar) const;
};

}  // namespace zt
