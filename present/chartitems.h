// Chart items: everything drawn on the MO diagram and on the spectrum chart (level bars, bands,
// marks, connectors, electron arrows, pictures, texts).  An item knows its chart, can be hidden
// or softly deleted (so that undo can bring it back), converts between axis values and screen
// pixels and answers how far it lies from a mouse position.
//
// Items are owned by their TGraphicMoComponents list (no reference counting).  The chart itself
// lives in the window layer; the items reach it only through IChartAxes.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/records.h"
#include "core/saving.h"
#include "present/geometry.h"

namespace zt {

// The chart an item is drawn on: its bottom (x) and left (y) axes convert between axis values and
// pixel positions in both directions; it can be visible or not and repaints on request.
class IChartAxes {
 public:
  virtual ~IChartAxes() = default;
  virtual int XValueToPixel(double value) const = 0;
  virtual int YValueToPixel(double value) const = 0;
  virtual double XPixelToValue(int pixel) const = 0;
  virtual double YPixelToValue(int pixel) const = 0;
  virtual bool IsVisible() const = 0;
  virtual void Repaint() = 0;
};

// Linear axes over a pixel rectangle, for headless use and tests: the x range maps onto
// [PixelLeft, PixelRight], the y range onto [PixelBottom, PixelTop] (screen y grows downwards).
// Pixel positions are rounded half to even.
class TLinearChartAxes : public IChartAxes {
 public:
  double XMin = 0, XMax = 1, YMin = 0, YMax = 1;
  int PixelLeft = 0, PixelRight = 100, PixelTop = 0, PixelBottom = 100;
  bool XInverted = false, YInverted = false;
  bool Visible = true;
  int RepaintCount = 0;

  int XValueToPixel(double value) const override;
  int YValueToPixel(double value) const override;
  double XPixelToValue(int pixel) const override;
  double YPixelToValue(int pixel) const override;
  bool IsVisible() const override { return Visible; }
  void Repaint() override { ++RepaintCount; }
};

// A rendered picture (the formatted text of a chart text); opaque here, never stored.
class TChartPicture {
 public:
  virtual ~TChartPicture() = default;
  virtual int Width() const = 0;
  virtual int Height() const = 0;
};

// A connection point of a chart item, in axis units.
class TGraphMoCompPoint {
 public:
  TGraphMoCompPoint() = default;
  TGraphMoCompPoint(double x, double y) : X(x), Y(y) {}
  double X = 0, Y = 0;
  void CopySelfParamsToOth(TGraphMoCompPoint& other) const {
    other.X = X;
    other.Y = Y;
  }
};

// Owning list of points.
class TListOfTGraphMoCompPoints {
 public:
  int Count() const { return static_cast<int>(items_.size()); }
  // Raises EListError for an index out of range.
  TGraphMoCompPoint* Get(int i) const;
  TGraphMoCompPoint* operator[](int i) const { return Get(i); }
  // Takes the point and returns it (still usable by the caller, owned by the list).
  TGraphMoCompPoint* Add(std::unique_ptr<TGraphMoCompPoint> point);
  TGraphMoCompPoint* Add(double x, double y) { return Add(std::make_unique<TGraphMoCompPoint>(x, y)); }
  void Clear() { items_.clear(); }

 private:
  std::vector<std::unique_ptr<TGraphMoCompPoint>> items_;
};

class TGraphicContainer;
class TGraphicMoComponents;

// Base of chart items.  Stores nothing of its own.
class TGraphicMoComponent : public TSavingObj {
 public:
  TGraphicMoComponent() = default;

  TGraphicContainer* ParentGraphicContainer = nullptr;  // the calculation the item belongs to
  IChartAxes* ParentMoChart = nullptr;                  // the chart it is drawn on (not owned)
  bool Selected = false;
  TGraphicMoComponents* FParentList = nullptr;  // the list that holds it (set by its creator)
  double PercentOfMoUnitParentWidth = 0;       // kept by descendants

  bool Visible() const { return GetVisible(); }
  bool Deleted() const { return GetDeleted(); }

  virtual bool GetVisible() const { return FVisible; }
  virtual void SetVisible(bool value) { FVisible = value; }
  virtual bool GetDeleted() const { return FDeleted; }
  virtual void SetDeleted(bool value) { FDeleted = value; }
  // Distance in pixels from the screen point to the item.
  virtual double RoToScreenPoint(int x, int y) const = 0;
  // Axis conversions through the chart's bottom (x) and left (y) axes.  Without a chart the
  // results are 0.
  virtual double XScreenToValue(int screenX) const;
  virtual double YScreenToValue(int screenY) const;
  virtual int ValueToXScreen(double x) const;
  virtual int ValueToYScreen(double y) const;
  // Visible, not deleted, and on a visible chart.
  virtual bool IsCanBeDrawn() const;
  // Repaints the chart.
  virtual void Update();
  virtual void SavePercentOfMoUnitParentWidth(const TRealRect& rect) {}
  virtual void LoadPositionFromPercentOfMoUnitParentWidth(const TRealRect& rect) {}
  // Whether this item depends on the given one (marks, connectors, electrons attached to it).
  virtual bool IsAssociatedWith(const TGraphicMoComponent* item) const { return false; }
  // Within 6 pixels.
  virtual bool IsMouseOn(int screenX, int screenY) const;
  // The item's connection points (nullptr when it has none); owned by the item.
  virtual TListOfTGraphMoCompPoints* GetListOfPoints() { return FListOfTGraphMoCompPoints.get(); }

  // The item's index among the items of its list that are not deleted; -1 when it is deleted
  // or has no list.
  int GetSelfIndexInParentList() const;

  // A handle that expires when the item is destroyed.  Objects that refer to an item owned by
  // someone else (a connector's ends, an electron's level bar) keep it beside the pointer and
  // treat an expired handle as a missing item.
  std::weak_ptr<const void> LivenessHandle() const;

  static constexpr double kMouseDistance = 6;

 protected:
  bool FVisible = false;
  bool FDeleted = false;
  std::unique_ptr<TListOfTGraphMoCompPoints> FListOfTGraphMoCompPoints;

 private:
  mutable std::shared_ptr<const void> FAlive;  // made on the first LivenessHandle request
};

// Owning, stored list of chart items (versions 1.4 / 1.4).  Descendants give CreateChild.
class TGraphicMoComponents : public TSavingObjs {
 public:
  explicit TGraphicMoComponents(bool ownsItems = true);

  // Appends the item only when it is not in the list yet; returns its index, or -1 (and leaves
  // the list unchanged) when it was already there.  Reading and CopyList append new items only,
  // so they get the plain behaviour.
  int Add(TSavingObj* item) override;
  using TSavingObjs::Add;

  // Item i as a chart item; EListError out of range, EConvertError for an item of another kind.
  TGraphicMoComponent* Get(int i) const;
  TGraphicMoComponent* operator[](int i) const { return Get(i); }
  TGraphicMoComponent* GetGraphicMoComponent(int i) const { return Get(i); }

  int GetCanBeDrawnCount() const;
  // -1 when the item is deleted or not in the list; else its index in the view without the
  // deleted items.
  int GetNotDeletedIndex(const TGraphicMoComponent* item) const;
  // Among the items that can be drawn, the first nearest one (start bound 1e8); nullptr if none.
  TGraphicMoComponent* GetNearest(int x, int y) const;
  // The nearest item when it is visible and within 6 pixels; else nullptr.
  TGraphicMoComponent* GetUnderMouse(int x, int y) const;
  // Removes every item associated with grComp and frees it (when the list owns its items).
  void RemoveItemAssociatedWithGrComp(const TGraphicMoComponent* grComp);

  virtual int ValueToXScreen(const IChartAxes* chart, double x) const;
  virtual int ValueToYScreen(const IChartAxes* chart, double y) const;
};

// A list of chart items that does not own them (the marks attached to a calculation, say).
class TListOfGraphicMoComponents {
 public:
  int Count() const { return static_cast<int>(items_.size()); }
  // EListError out of range.
  TGraphicMoComponent* Get(int i) const;
  TGraphicMoComponent* operator[](int i) const { return Get(i); }
  TGraphicMoComponent* GetGraphicMoComponent(int i) const { return Get(i); }
  int Add(TGraphicMoComponent* item);
  int IndexOf(const TGraphicMoComponent* item) const;
  int Remove(const TGraphicMoComponent* item);
  void Delete(int i);
  void Clear() { items_.clear(); }
  const std::vector<TGraphicMoComponent*>& Items() const { return items_; }

  // As in TGraphicMoComponents, with the start bound 1e15.
  TGraphicMoComponent* GetNearest(int x, int y) const;
  TGraphicMoComponent* GetUnderMouse(int x, int y) const;
  // Removes (never frees: the items belong to their owning lists) every item associated with
  // grComp.
  void RemoveItemAssociatedWithGrComp(const TGraphicMoComponent* grComp);

 private:
  std::vector<TGraphicMoComponent*> items_;
};

// Base of the containers shown on the MO diagram (one per calculation).  Stores nothing of its
// own.
class TGraphicContainer : public TSavingObj {
 public:
  bool Deleted() const { return GetDeleted(); }
  bool Visible() const { return GetVisible(); }

  virtual int GetSavingNum() const = 0;
  virtual void SetDeleted(bool value) { FDeleted = value; }
  virtual bool GetDeleted() const { return FDeleted; }
  virtual void SaveToURStream(TMemoryStream& stream) const {}
  virtual void LoadFromURStream(TMemoryStream& stream) {}
  virtual bool GetVisible() const = 0;
  virtual void SetVisible(bool value) = 0;

  TGraphicContainer* GetObject() { return this; }

 protected:
  bool FDeleted = false;
  bool FVisible = false;
};

// A text block on a chart.  Its rendered picture and formatted text are not stored here.
class TSimpleChartText : public TGraphicMoComponent {
 public:
  bool UpToDown = false;  // true: the text hangs down from its top (a title); false: a footer
  std::u16string Text;
  std::unique_ptr<TChartPicture> MetaFile;  // the rendered text; owned
  TMemoryStream TextData;                   // the formatted text

  // Screen pixels.
  virtual int Top() const = 0;
  virtual int Bottom() const = 0;
  virtual int Left() const = 0;
  virtual int Width() const = 0;
  virtual int Height() const = 0;

  // 0 inside the text's rectangle, else the distance to its border.
  double RoToScreenPoint(int x, int y) const override;
};

}  // namespace zt
