// Annotations: the objects a user places on the MO diagram or the spectrum chart besides the
// calculated data (rich-text marks, pictures, connectors, electron arrows, the cursor point).
// This header holds what all of them share: the base TToolComponent, the lists that hold them,
// the selection, the two tool sets of a document and the kind codes of chart items.
//
// Ownership: an annotation is held by std::shared_ptr, by its list and by every undo action that
// names it; it is destroyed when the last of them lets go.  References to items owned elsewhere
// (level bars, spectrum bands, other annotations) are weak: TItemRef keeps the item's liveness
// handle and reads as missing once the item is gone.
#pragma once

#include <memory>
#include <unordered_map>
#include <vector>

#include "document/undoredo.h"
#include "present/chartitems.h"
#include "present/geometry.h"

namespace zt {

class TWorkMo;
class TMoUnit;
class TWholeAllGraphicTools;
class TToolComponents;

// Kind codes of chart items (stored by connectors): 0 MO mark, 1 electron, 2 level bar,
// 3 connector, 1000 spectrum mark, 1001 spectrum band, -1 anything else (pictures and the cursor
// point included).  The more specific classes are tested first.
enum : int {
  kKindMoMark = 0,
  kKindElectron = 1,
  kKindLevelBar = 2,
  kKindConnector = 3,
  kKindSpectrMark = 1000,
  kKindSpectrBand = 1001,
  kKindOther = -1
};
int GraphicMoComponentTypeOf(const TGraphicMoComponent* item);

// A weak reference to a chart item owned by someone else.
class TItemRef {
 public:
  TItemRef() = default;
  explicit TItemRef(TGraphicMoComponent* item);
  // The item, or nullptr when none was set or it has been destroyed.
  TGraphicMoComponent* Get() const { return FItem && !FAlive.expired() ? FItem : nullptr; }
  // The pointer as set, alive or not (identity comparisons only).
  const TGraphicMoComponent* Raw() const { return FItem; }
  bool operator==(const TItemRef& other) const { return Get() == other.Get() && FItem == other.FItem; }

 private:
  TGraphicMoComponent* FItem = nullptr;
  std::weak_ptr<const void> FAlive;
};

// The references of an annotation's memento: its calculation and the items it names.
class TAnnotationRefs : public TURReferences {
 public:
  TMoUnit* MoUnit = nullptr;
  std::vector<TItemRef> Items;
  bool SameAs(const TURReferences& other) const override;
};

// The span (|maximum - minimum|) of a chart's bottom or left axis when the chart tells it (the
// chart kit's geometry and the linear test axes do); +infinity otherwise.
double ChartAxisSpan(const IChartAxes* chart, bool bottomAxis);

class TToolComponent : public TGraphicMoComponent,
                       public IObjWithSaveLoadToURStream,
                       public std::enable_shared_from_this<TToolComponent> {
 public:
  ~TToolComponent() override;

  TWorkMo* WorkMo = nullptr;                         // the document's calculations; not owned
  TWholeAllGraphicTools* AllGraphicTools = nullptr;  // the tool set it belongs to; not owned

  // ---- visibility and deletion: an attached object follows its calculation ----
  bool GetVisible() const override;
  void SetVisible(bool value) override { FVisible = value; }
  bool GetDeleted() const override;
  void SetDeleted(bool value) override { FDeleted = value; }
  bool OwnVisible() const { return FVisible; }
  bool OwnDeleted() const { return FDeleted; }

  // ---- axes: positions on the spectrum chart are in eV whatever unit the chart shows ----
  static constexpr int DefEnergyUnit() { return 1; }
  bool IsOnSpectrumChart() const;
  // The unit code the spectrum chart shows (eV without document options).
  int SpectrEnergyUnit() const;
  double XScreenToValue(int screenX) const override;
  // Pixel positions are kept within +-kPixelLimit (as the chart kit's geometry does), so that
  // sums of a position and a size never overflow whatever chart the object is on.
  static constexpr int kPixelLimit = 1000000;
  int ValueToXScreen(double x) const override;
  int ValueToYScreen(double y) const override;

  // Whether the object's screen anchor lies in the rectangle (edges included, corners in any
  // order).
  virtual bool IsInScreenRect(const TRect& rect) const = 0;

  // ---- the calculation column it is attached to ----
  TMoUnit* AttachedMoUnit() const;
  // Detaches from the old calculation's attached list and appends to the new one's (nullptr:
  // detached).  A calculation outlives the annotations attached to it: the document frees its
  // annotations before its calculations (deleting a calculation is soft).
  void AttachToMoUnit(TMoUnit* unit);

  // ---- undo ----
  TSavingObj* GetObject() override { return this; }
  // The payload at the stream's position.
  void SaveToURStream(TMemoryStream& stream) const override;
  // The payload from the stream's first byte, then a repaint.
  void LoadFromURStream(TMemoryStream& stream) override;
  std::unique_ptr<TURMemento> TakeMemento() const override;
  void RestoreMemento(TURMemento& memento) override;

  // Set by ReadParams when the stored object cannot be used (a list that reads it drops it).
  bool DroppedOnRead() const { return FDropOnRead; }

  // The list that holds it, as a tool list.
  TToolComponents* OwnerList() const;

 protected:
  TToolComponent() = default;
  // Binds to the calculations, the tool set and the chart; visible, not selected.
  void Bind(TWorkMo* workMo, TWholeAllGraphicTools* tools, IChartAxes* chart);

  // The calculation index stored with marks and pictures: the attached calculation among those
  // not deleted, -1 when not attached.
  int32_t AttachmentIndex() const;
  // Attaches to the stored index (not while a memento is replayed: the memento's reference is
  // restored instead).
  void ReadAttachment(int32_t index);

  // References of the memento beyond the attached calculation (connector ends, an electron's
  // level bar).
  virtual void CaptureItems(std::vector<TItemRef>& items) const {}
  virtual void ApplyItems(const std::vector<TItemRef>& items) {}

  // True while RestoreMemento reads a payload: references stay unresolved.
  bool FReplaying = false;
  bool FDropOnRead = false;
};

using TToolComponentPtr = std::shared_ptr<TToolComponent>;

// The lists that hold annotations (stored form: versions 1.4 / 1.4, Int32 count of the objects
// not deleted, then each as a nested blob).
class TToolComponents : public TGraphicMoComponents {
 public:
  TToolComponents(TWorkMo* workMo, TWholeAllGraphicTools* tools, IChartAxes* chart);
  ~TToolComponents() override;

  TWorkMo* WorkMo;
  TWholeAllGraphicTools* AllGraphicTools;
  IChartAxes* ParentMoChart;

  // Appends an object not in the list yet and shares its ownership; an object that no
  // std::shared_ptr owns yet is adopted.  Other kinds of items are refused (-1).
  int Add(TSavingObj* item) override;
  int Add(const TToolComponentPtr& item);
  // Drops the list's share (the object lives on while an action holds it).
  int Remove(const TSavingObj* item) override;
  TToolComponent* Get(int i) const;
  TToolComponent* operator[](int i) const { return Get(i); }
  // The list's share of an object, nullptr when the list does not hold it.
  TToolComponentPtr Shared(const TToolComponent* item) const;
  // Drops every object.
  void ClearItems();
  // Removes and releases every object associated with the item.
  void RemoveItemAssociatedWithGrComp(const TGraphicMoComponent* grComp);

  // Deleted objects are not stored.
  bool IsNeedToSave(const TSavingObj* item) const override;
  // A new empty object of the list's kind, bound to the list's calculations, tool set and chart.
  virtual TToolComponentPtr NewItem() const = 0;
  std::unique_ptr<TSavingObj> CreateChild() const override;
  // Reads the stored objects; one its reader drops is left out.
  void ReadParams(TMemoryStream& stream, TIOStream& sw) override;

  // Spectrum lists convert eV into the chart's unit first.
  int ValueToXScreen(const IChartAxes* chart, double x) const override;

 private:
  std::unordered_map<const TToolComponent*, TToolComponentPtr> FHolders;
};

class TMoMark;
class TSpectrMark;
class TMoConnector;
class TMoElectr;
class TMoImage;
class TMoMarks;
class TSpectrMarks;
class TMoConnectors;
class TMoElectrs;
class TMoImages;

// The selected annotations of a chart: refers to them, never owns them.  An object leaves the
// selection when it is destroyed.
class TSelectedToolComponents {
 public:
  bool IsEmpty() const { return FItems.empty(); }
  int Count() const { return static_cast<int>(FItems.size()); }
  TToolComponent* Get(int i) const;
  // Appends unless already selected; the index.
  int Add(TToolComponent* item);
  int IndexOf(const TToolComponent* item) const;
  void Remove(const TToolComponent* item);
  void Clear() { FItems.clear(); }
  const std::vector<TToolComponent*>& Items() const { return FItems; }

  template <class T>
  bool IsHaveObjClass() const {
    return GetFirstObjOfClass<T>() != nullptr;
  }
  template <class T>
  T* GetFirstObjOfClass() const {
    for (auto* p : FItems)
      if (auto* t = dynamic_cast<T*>(p)) return t;
    return nullptr;
  }
  // Keeps only the objects of the kind code.
  void RemoveAllExceptClass(int graphicMoComponentType);
  // The screen box of the selected marks (MO and spectrum) that can be drawn, their corners
  // turned like their screen images; (0, 0, 0, 0) without any.
  TRect GetMoMarksRect() const;
  // The same over the selected spectrum marks only.
  TRect GetSpectrMarksRect() const;

 private:
  std::vector<TToolComponent*> FItems;
};

// A tool set: the annotations of one chart of a document.  The document owns the lists; the set
// refers to them.
class TWholeAllGraphicTools {
 public:
  virtual ~TWholeAllGraphicTools() = default;
  TSelectedToolComponents SelectedToolComponents;

  virtual bool IsSpectrum() const = 0;
  // Rubber-band selection: empties the selection first when removeOld, then adds every object
  // that can be drawn and lies in the rectangle.
  virtual void SelAllGraphicToolsInRect(const TRect& rect, bool removeOld) = 0;
  // Takes the object out of its list (and out of the selection); nil does nothing.
  virtual void RemoveObject(TToolComponent* item) = 0;
  virtual TToolComponent* GetMoComponentUnderMouse(int x, int y) const = 0;
  // The list's share of one of the set's objects.
  virtual TToolComponentPtr Shared(const TToolComponent* item) const = 0;
};

class TAllGraphicTools : public TWholeAllGraphicTools {
 public:
  TMoMarks* MoMarks = nullptr;
  TMoConnectors* MoConnectors = nullptr;
  TMoElectrs* MoElectrs = nullptr;
  TMoImages* MoImages = nullptr;

  bool IsSpectrum() const override { return false; }
  void SelAllGraphicToolsInRect(const TRect& rect, bool removeOld) override;
  // A mark or a picture takes the connectors attached to it along.
  void RemoveObject(TToolComponent* item) override;
  // The mark under the mouse, else the picture, else the electron, else the connector.
  TToolComponent* GetMoComponentUnderMouse(int x, int y) const override;
  TToolComponentPtr Shared(const TToolComponent* item) const override;
};

class TAllSpectrGraphicTools : public TWholeAllGraphicTools {
 public:
  TSpectrMarks* SpectrMarks = nullptr;
  TMoConnectors* SpectrConnectors = nullptr;

  bool IsSpectrum() const override { return true; }
  void SelAllGraphicToolsInRect(const TRect& rect, bool removeOld) override;
  // Connectors attached to a removed spectrum mark stay.
  void RemoveObject(TToolComponent* item) override;
  // The spectrum mark under the mouse, else the connector.
  TToolComponent* GetMoComponentUnderMouse(int x, int y) const override;
  TToolComponentPtr Shared(const TToolComponent* item) const override;
};

}  // namespace zt
