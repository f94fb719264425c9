// Pictures on the MO diagram: a raster image with a position, a rotation about its left-middle
// point and an optional attachment to a calculation (for visibility).  Documents bring their
// pictures along; no command makes new ones.  The picture keeps the bytes it was read from and
// writes them back unchanged.
//
// Stored form (after the blob header), versions 1.16 / minimum 1.1:
//   Left, CenterY (doubles), visible (byte), RotationAngle (double), Int64 n + n bytes of TGA,
//   ScaleX, ScaleY (doubles, kept but not used), Int32 calculation index (among those not
//   deleted, -1 none), PercentOfMoUnitParentWidth (double)
#pragma once

#include <memory>
#include <vector>

#include "document/tga.h"
#include "document/toolcomponent.h"

namespace zt {

class TMoImage : public TToolComponent {
 public:
  ZT_SAVING_CLASS(TMoImage)
  TMoImage();
  // Versions 1.16/1.1, rotation 0, an empty picture, owner list the tool set's MoImages, eight
  // connection points, visible.
  static std::shared_ptr<TMoImage> CreateForLoad(TWorkMo* workMo, TWholeAllGraphicTools* tools, IChartAxes* chart);

  double FLeft = 0;
  double FCenterY = 0;
  double FScaleX = 0, FScaleY = 0;
  double RotationAngle = 0;

  // The stored bytes (what is written back) and the decoded picture (0 x 0 when they do not
  // decode).
  const std::vector<uint8_t>& PictureBytes() const { return FPictureBytes; }
  const TRgbaImage& GraphicOri() const { return FGraphicOri; }
  // Replaces the picture by these bytes and decodes them.
  void SetPictureBytes(std::vector<uint8_t> bytes);
  // Bumped whenever the picture changes (the window layer caches its display bitmap by it).
  uint64_t PictureSerial() const { return FSerial; }

  // ---- geometry ----
  int Width() const { return FGraphicOri.Width; }
  int Height() const { return FGraphicOri.Height; }
  virtual double Left() const { return FLeft; }
  virtual double MiddleX() const;
  double Right() const;
  double Top() const;
  double Bottom() const;
  int ScreenLeft() const { return ValueToXScreen(Left()); }
  int ScreenTop() const { return ValueToYScreen(Top()); }
  int ScreenMiddleX() const { return ScreenLeft() + Width() / 2; }
  int ScreenMiddleY() const { return ValueToYScreen(FCenterY); }
  TRect ScreenRect() const;
  bool HasFinitePlacement() const;
  virtual void SetScreenPos(int x, int y);

  // ---- chart item ----
  bool IsCanBeDrawn() const override;
  double RoToScreenPoint(int x, int y) const override;
  bool IsMouseOn(int screenX, int screenY) const override;
  bool IsInScreenRect(const TRect& rect) const override;
  TListOfTGraphMoCompPoints* GetListOfPoints() override;

  void WriteParams(TMemoryStream& stream, TIOStream& sw) const override;
  void ReadParams(TMemoryStream& stream, TIOStream& sw) override;

 private:
  double PixelsToAxisX(int pixels) const;
  double PixelsToAxisY(int pixels) const;

  std::vector<uint8_t> FPictureBytes;
  TRgbaImage FGraphicOri;
  uint64_t FSerial = 0;
};

class TMoImages : public TToolComponents {
 public:
  ZT_SAVING_CLASS(TMoImages)
  TMoImages(TWorkMo* workMo = nullptr, TWholeAllGraphicTools* tools = nullptr, IChartAxes* chart = nullptr)
      : TToolComponents(workMo, tools, chart) {}
  TToolComponentPtr NewItem() const override;
  TMoImage* Get(int i) const { return static_cast<TMoImage*>(TToolComponents::Get(i)); }
  TMoImage* operator[](int i) const { return Get(i); }
  TMoImage* GetMoImageUnderMouse(int x, int y) const;
};

}  // namespace zt
