// Rich-text marks: labels, formulas and notes placed on the MO diagram (TMoMark, anchored by its
// left end, attachable to a calculation's column) and on the spectrum chart (TSpectrMark,
// anchored by its horizontal middle in eV so that it stays over the same energy whatever unit the
// chart shows).  The text is kept as RTF and rendered by the window layer into a picture whose
// pixel size is the mark's size; a mark turns about its left-middle point.
//
// Stored forms (after the blob header):
//   TMoMark 1.4/1.4      Left, CenterY (doubles), visible (byte), alignment (byte),
//                        RotationAngle (double), Int64 n + RTF bytes, Int32 calculation index
//                        (among those not deleted, -1 none), PercentOfMoUnitParentWidth (double)
//   TSpectrMark 1.2/1.2  MiddleX (eV), CenterY, visible, alignment, RotationAngle, RTF,
//                        PercentOfMoUnitParentWidth
// Undo mementos: the payload, then the rendered picture (Int32 width, Int32 height, Int64 n and
// the picture's own bytes).
#pragma once

#include <memory>
#include <vector>

#include "document/toolcomponent.h"
#include "present/options.h"

namespace zt {

// ---- the rendered text of a mark ----------------------------------------------------------------

// A picture known by its size and opaque bytes (what marks hold headless, and what a memento
// restores when the window layer has installed no codec).
class TStoredChartPicture : public TChartPicture {
 public:
  TStoredChartPicture(int width, int height, std::vector<uint8_t> data = {})
      : Data(std::move(data)), FWidth(width), FHeight(height) {}
  int Width() const override { return FWidth; }
  int Height() const override { return FHeight; }
  std::vector<uint8_t> Data;

 private:
  int FWidth, FHeight;
};

// Turns a mark's picture into bytes and back; the window layer installs one for its pictures.
class IMarkPictureCodec {
 public:
  virtual ~IMarkPictureCodec() = default;
  virtual std::vector<uint8_t> PictureData(const TChartPicture& picture) const = 0;
  virtual std::unique_ptr<TChartPicture> MakePicture(int width, int height, std::vector<uint8_t> data) const = 0;
};
// Installs a codec (nullptr: the plain one) and returns the previous one.
IMarkPictureCodec* SetMarkPictureCodec(IMarkPictureCodec* codec);
void WriteMarkPicture(TIOStream& sw, const TChartPicture* picture);
// Reads a picture written by WriteMarkPicture; raises on damaged data.
std::unique_ptr<TChartPicture> ReadMarkPicture(TIOStream& sw);

// ---- marks -------------------------------------------------------------------------------------

class TMoMark : public TToolComponent {
 public:
  ZT_SAVING_CLASS(TMoMark)
  // An unbound mark (the framework's factory); use CreateForLoad.
  TMoMark();
  // Versions 1.4/1.4, rotation 0, an empty 10 x 10 picture, empty RTF, owner list the tool set's
  // MoMarks, eight connection points, left aligned, visible.
  static std::shared_ptr<TMoMark> CreateForLoad(TWorkMo* workMo, TWholeAllGraphicTools* tools, IChartAxes* chart);

  double FLeft = 0;
  double FCenterY = 0;
  double RotationAngle = 0;  // radians
  TAlignment Alignment = taLeftJustify;
  std::unique_ptr<TChartPicture> MetaFile;  // the rendered text; never nullptr
  TMemoryStream TextData;                   // the RTF bytes

  void SetMetaFile(std::unique_ptr<TChartPicture> picture);

  // ---- geometry ----
  // The picture's pixel width; its height made even.
  int Width() const;
  int Height() const;
  virtual double MinVisWidth() const;  // ten pixels in axis units
  virtual double MiddleX() const;
  virtual double Left() const { return FLeft; }
  virtual double Right() const;
  double MiddleY() const { return FCenterY; }
  double Top() const;
  double Bottom() const;
  int ScreenLeft() const { return ValueToXScreen(Left()); }
  int ScreenTop() const { return ValueToYScreen(Top()); }
  int ScreenMiddleX() const { return ScreenLeft() + Width() / 2; }
  int ScreenMiddleY() const { return ValueToYScreen(FCenterY); }
  // The unrotated box.
  TRect ScreenRect() const;
  // The screen image of an unrotated screen point (turned about the left-middle pivot by
  // -RotationAngle), and a screen point taken back into the unrotated box.
  TRealPoint ToScreenImage(double x, double y) const;
  TRealPoint FromScreenImage(double x, double y) const;
  // Position and angle are finite (anything else is kept but never drawn or hit).
  bool HasFinitePlacement() const;
  // The stored horizontal anchor: FLeft here, the middle on the spectrum chart.
  virtual double AnchorX() const { return FLeft; }

  // ---- placing ----
  // (x, y): the wanted screen position of the top-left corner.
  virtual void SetScreenPos(int x, int y);
  virtual void MoveByScreenX(int value);
  virtual void MoveByX(double value);
  void SavePercentOfMoUnitParentWidth(const TRealRect& rect) override;
  void LoadPositionFromPercentOfMoUnitParentWidth(const TRealRect& rect) override;

  // ---- chart item ----
  bool IsCanBeDrawn() const override;
  double RoToScreenPoint(int x, int y) const override;
  bool IsMouseOn(int screenX, int screenY) const override;
  bool IsInScreenRect(const TRect& rect) const override;
  // Left-middle, bottom-middle, right-middle, top-middle, top-left, top-right, bottom-right,
  // bottom-left, turned like the screen image.
  TListOfTGraphMoCompPoints* GetListOfPoints() override;

  // ---- stored form and undo ----
  void WriteParams(TMemoryStream& stream, TIOStream& sw) const override;
  void ReadParams(TMemoryStream& stream, TIOStream& sw) override;
  // The payload, then the picture.
  void SaveToURStream(TMemoryStream& stream) const override;
  // The payload and the picture; its own deleted and visible flags stay as they are.
  void LoadFromURStream(TMemoryStream& stream) override;

 protected:
  // The screen box and the turn, worked out once per question.
  struct TScreenPlacement {
    double Left, Top, MiddleY, Width, Height, Cos, Sin;
    // Turned about the pivot by -angle (the screen image) or +angle (back into the box).
    TRealPoint ToImage(double x, double y) const;
    TRealPoint FromImage(double x, double y) const;
  };
  TScreenPlacement Placement() const;
  void InitMark(TWorkMo* workMo, TWholeAllGraphicTools* tools, IChartAxes* chart);
  // X(100) - X(100 - pixels): a pixel length in axis units.
  double PixelsToAxis(int pixels) const;
};

class TSpectrMark : public TMoMark {
 public:
  ZT_SAVING_CLASS(TSpectrMark)
  TSpectrMark();
  // Versions 1.2/1.2, owner list the spectrum set's SpectrMarks; otherwise as TMoMark.
  static std::shared_ptr<TSpectrMark> CreateForLoad(TWorkMo* workMo, TWholeAllGraphicTools* tools, IChartAxes* chart);

  double FMiddleX = 0;  // eV

  double MiddleX() const override { return FMiddleX; }
  double AnchorX() const override { return FMiddleX; }
  double Left() const override;
  double Right() const override;
  void SetScreenPos(int x, int y) override;
  // The middle follows the mouse: FMiddleX := X(sx(FMiddleX) + value).
  void MoveByScreenX(int value) override;
  // value in the chart's unit: the position moves by value in that unit.
  void MoveByX(double value) override;

  void WriteParams(TMemoryStream& stream, TIOStream& sw) const override;
  void ReadParams(TMemoryStream& stream, TIOStream& sw) override;
};

class TMoMarks : public TToolComponents {
 public:
  ZT_SAVING_CLASS(TMoMarks)
  TMoMarks(TWorkMo* workMo = nullptr, TWholeAllGraphicTools* tools = nullptr, IChartAxes* chart = nullptr);
  TToolComponentPtr NewItem() const override;
  TMoMark* Get(int i) const { return static_cast<TMoMark*>(TToolComponents::Get(i)); }
  TMoMark* operator[](int i) const { return Get(i); }
  TMoMark* GetMoMarkUnderMouse(int x, int y) const;

  // Horizontal extents of the drawable marks not wider than the bottom axis' span.
  double GetMinVisibleLeft() const;   // 1e7 without any
  double GetMaxVisibleRight() const;  // greatest Left + MinVisWidth; -1e11 without any
  // Vertical extents of the drawable marks not taller than the left axis' span.
  double GetMaxVisibleTop() const;     // -1e11 without any
  double GetMinVisibleBottom() const;  // 1e11 without any
  // A mark that is not deleted is rotated by 1e-12 or more.
  bool IsHaveRatatedMarks() const;

 private:
  bool TakesPartInWidth(const TMoMark& mark) const;
  // The vertical span (y1 lower, y2 upper) of a drawable mark; false when it takes no part.
  bool VerticalSpan(const TMoMark& mark, double& y1, double& y2) const;
};

class TSpectrMarks : public TMoMarks {
 public:
  ZT_SAVING_CLASS(TSpectrMarks)
  TSpectrMarks(TWorkMo* workMo = nullptr, TWholeAllGraphicTools* tools = nullptr, IChartAxes* chart = nullptr)
      : TMoMarks(workMo, tools, chart) {}
  TToolComponentPtr NewItem() const override;
  TSpectrMark* Get(int i) const { return static_cast<TSpectrMark*>(TToolComponents::Get(i)); }
  TSpectrMark* GetSpectrMarkUnderMouse(int x, int y) const;
};

}  // namespace zt
