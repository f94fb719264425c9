/*
 * Places a decoded raster picture on the MO diagram. It keeps the raw picture bytes and decodes
 * them for size and display, and it positions the picture by its left edge and vertical centre in
 * axis units, turned about its left-middle point. Pixel sizes become axis lengths through
 * PixelsToAxisX/Y, and Right, Top, Bottom and the eight connection points are built from those
 * lengths. Hit tests work in screen pixels by turning the mouse point back into the unrotated box.
 * WriteParams and ReadParams must keep the same field order, and the list class builds bound items
 * for loading.
 */
#include "document/images.h"

#include <cmath>

#include "core/errors.h"
#include "numerics/vector3d.h"

namespace zt {

TMoImage::TMoImage() {
  FVersion = 1.16;
  FMinCompatableVersion = 1.1;
  FVisible = true;
  FListOfTGraphMoCompPoints = std::make_unique<TListOfTGraphMoCompPoints>();
  // Eight zero placeholders; GetListOfPoints overwrites entries 0 to 7 in place, so it relies on
  // this count.
  for (int i = 0; i < 8; ++i) FListOfTGraphMoCompPoints->Add(0, 0);
}

std::shared_ptr<TMoImage> TMoImage::CreateForLoad(TWorkMo* workMo, TWholeAllGraphicTools* tools, IChartAxes* chart) {
  auto p = std::make_shared<TMoImage>();
  p->Bind(workMo, tools, chart);
  // The owner list is set only when the tool set is a TAllGraphicTools; otherwise FParentList
  // stays as Bind left it.
  if (auto* t = dynamic_cast<TAllGraphicTools*>(tools)) p->FParentList = t->MoImages;
  return p;
}

void TMoImage::SetPictureBytes(std::vector<uint8_t> bytes) {
  FPictureBytes = std::move(bytes);
  // The raw bytes are kept even when they fail to decode, so they are still written back; only the
  // decoded picture falls to 0 x 0, which makes Width and Height 0.
  if (!TTgaCodec::Decode(FPictureBytes, FGraphicOri)) FGraphicOri = TRgbaImage{};
  // Bumped on every call, even when the same bytes are set again.
  ++FSerial;
}

// The length is measured between screen x 100 and 100 - pixels. For example, at 0.5 units per
// pixel, 10 pixels give 5 units.
double TMoImage::PixelsToAxisX(int pixels) const { return XScreenToValue(100) - XScreenToValue(100 - pixels); }
double TMoImage::PixelsToAxisY(int pixels) const { return YScreenToValue(100) - YScreenToValue(100 - pixels); }

double TMoImage::Right() const { return Left() + PixelsToAxisX(Width()); }

// Y(100) - Y(100 - Height) is negative on an axis that grows upwards, so Top lies above the centre.
double TMoImage::Top() const { return FCenterY - PixelsToAxisY(Height()) / 2; }
// Mirrors Top, so the picture's axis height is split evenly about FCenterY.
double TMoImage::Bottom() const { return FCenterY + PixelsToAxisY(Height()) / 2; }

double TMoImage::MiddleX() const {
  const double l = Left();
  double x = 0, y = 0;
  // Turns the unrotated horizontal midpoint about the left-middle pivot; at angle 0 the result is
  // simply Left plus half the width.
  RotatePoint(l + PixelsToAxisX(Width()) / 2, FCenterY, l, FCenterY, -RotationAngle, x, y);
  return x;
}

TRect TMoImage::ScreenRect() const {
  const int l = ScreenLeft(), t = ScreenTop();
  return TRect{l, t, l + Width(), t + Height()};
}

bool TMoImage::HasFinitePlacement() const {
  return std::isfinite(FLeft) && std::isfinite(FCenterY) && std::isfinite(RotationAngle);
}

void TMoImage::SetScreenPos(int x, int y) {
  // (x, y) is the top-left corner on screen, and the centre lies Height / 2 pixels below it in
  // integer division. For example, a height of 7 gives y + 3.
  FCenterY = YScreenToValue(y + Height() / 2);
  FLeft = XScreenToValue(x);
}

bool TMoImage::IsCanBeDrawn() const { return TToolComponent::IsCanBeDrawn() && HasFinitePlacement(); }

double TMoImage::RoToScreenPoint(int x, int y) const {
  double px = 0, py = 0;
  // Turns the mouse point by +RotationAngle about the screen left-middle, which undoes the
  // -RotationAngle turn of the image, so it can be measured against the unrotated box.
  RotatePoint(x, y, ScreenLeft(), ScreenMiddleY(), RotationAngle, px, py);
  const TRect r = ScreenRect();
  return DistanceToRectF(TRealRect{double(r.Left), double(r.Top), double(r.Right), double(r.Bottom)}, px, py);
}

// Any distance of 0.1 pixel or less counts as a hit.
bool TMoImage::IsMouseOn(int screenX, int screenY) const { return RoToScreenPoint(screenX, screenY) <= 0.1; }

bool TMoImage::IsInScreenRect(const TRect& rect) const {
  if (!HasFinitePlacement()) return false;
  double cx = 0, cy = 0;
  // Only the turned centre has to lie inside the rectangle, so a picture that is partly covered is
  // selected when its centre is inside.
  RotatePoint(ScreenMiddleX(), ScreenMiddleY(), ScreenLeft(), ScreenMiddleY(), -RotationAngle, cx, cy);
  return IsPointInRectF(TRealRect{double(rect.Left), double(rect.Top), double(rect.Right), double(rect.Bottom)}, cx, cy);
}

TListOfTGraphMoCompPoints* TMoImage::GetListOfPoints() {
  double den = ValueToYScreen(100) - ValueToYScreen(0);
  if (std::fabs(den) < 1e-12) den = 0.001;
  // k is the ratio of screen pixels per 100 x units to pixels per 100 y units, so the rotation in
  // axis units matches the turn seen on screen. A zero y span is replaced by 0.001 to avoid
  // dividing by zero.
  const double k = (ValueToXScreen(100) - ValueToXScreen(0)) / den;
  const double l = Left(), r = Right(), m = (l + r) / 2, c = FCenterY, t = Top(), b = Bottom();
  // The order is left-middle (2 pixels outside the left edge), bottom-middle, right-middle,
  // top-middle, then the corners top-left, top-right, bottom-right and bottom-left.
  const double pts[8][2] = {{l - PixelsToAxisX(2), c}, {m, b}, {r, c}, {m, t}, {l, t}, {r, t}, {r, b}, {l, b}};
  for (int i = 0; i < 8; ++i) {
    TGraphMoCompPoint* p = FListOfTGraphMoCompPoints->Get(i);
    RotatePointScaled(pts[i][0], pts[i][1], l, c, -RotationAngle, k, p->X, p->Y);
  }
  return FListOfTGraphMoCompPoints.get();
}

void TMoImage::WriteParams(TMemoryStream& stream, TIOStream& sw) const {
  TToolComponent::WriteParams(stream, sw);
  sw.Write(FLeft);
  sw.Write(FCenterY);
  sw.Write(FVisible);
  sw.Write(RotationAngle);
  // The length comes first, and an empty picture writes only the count of 0.
  sw.WriteInt64(static_cast<int64_t>(FPictureBytes.size()));
  if (!FPictureBytes.empty()) sw.WriteRaw(FPictureBytes.data(), static_cast<int64_t>(FPictureBytes.size()));
  sw.Write(FScaleX);
  sw.Write(FScaleY);
  sw.Write(AttachmentIndex());
  sw.Write(PercentOfMoUnitParentWidth);
}

void TMoImage::ReadParams(TMemoryStream& stream, TIOStream& sw) {
  TToolComponent::ReadParams(stream, sw);
  sw.Read(FLeft);
  sw.Read(FCenterY);
  sw.Read(FVisible);
  sw.Read(RotationAngle);
  auto picture = sw.ReadMemoryStream();
  // Decodes the bytes and bumps the picture serial, just as a user change would.
  SetPictureBytes(std::move(picture->Bytes()));
  sw.Read(FScaleX);
  sw.Read(FScaleY);
  // Fewer than 4 bytes left for the calculation index means damaged data, and reading stops with
  // EReadError.
  if (stream.Remaining() < 4) throw EReadError();
  int32_t index = -1;
  sw.Read(index);
  ReadAttachment(index);
  sw.Read(PercentOfMoUnitParentWidth);
}

// Used by the list when loading, so each new item is bound to the list's work, tool set and chart.
TToolComponentPtr TMoImages::NewItem() const { return TMoImage::CreateForLoad(WorkMo, AllGraphicTools, ParentMoChart); }

// Gives nullptr when nothing is hit or the item that is hit is not a TMoImage.
TMoImage* TMoImages::GetMoImageUnderMouse(int x, int y) const { return dynamic_cast<TMoImage*>(GetUnderMouse(x, y)); }

}  // namespace zt
