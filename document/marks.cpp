/*
 * Stores and places rich-text marks. A replaceable codec turns a mark's rendered picture into
 * bytes and back for undo mementos, and the plain codec is used when none is installed. TMoMark
 * works out its screen box and turn once per question in TScreenPlacement; hit tests, selection
 * and connection points all go through it. TSpectrMark keeps its middle instead of its left end
 * and derives Left and Right through the screen. The mark lists gather the horizontal and vertical
 * extents of the marks that fit within the chart's axis spans.
 */
#include "document/marks.h"

#include <algorithm>
#include <cmath>

#include "core/energy.h"
#include "core/errors.h"
#include "core/format.h"
#include "numerics/vector3d.h"

namespace zt {

// ---- pictures of marks ------------------------------------------------------------------------

namespace {
// Only TStoredChartPicture carries bytes it can hand out; any other picture gives an empty byte
// list but still keeps its size.
class TPlainPictureCodec : public IMarkPictureCodec {
 public:
  std::vector<uint8_t> PictureData(const TChartPicture& picture) const override {
    if (auto* p = dynamic_cast<const TStoredChartPicture*>(&picture)) return p->Data;
    return {};
  }
  std::unique_ptr<TChartPicture> MakePicture(int width, int height, std::vector<uint8_t> data) const override {
    return std::make_unique<TStoredChartPicture>(width, height, std::move(data));
  }
};

TPlainPictureCodec& PlainCodec() {
  // Created on first use and shared by every caller.
  static TPlainPictureCodec codec;
  return codec;
}

// nullptr selects the plain codec.
IMarkPictureCodec* g_markPictureCodec = nullptr;

IMarkPictureCodec& Codec() { return g_markPictureCodec ? *g_markPictureCodec : PlainCodec(); }
}  // namespace

// Returns the previous codec so that a caller can put it back.
IMarkPictureCodec* SetMarkPictureCodec(IMarkPictureCodec* codec) {
  IMarkPictureCodec* old = g_markPictureCodec;
  g_markPictureCodec = codec;
  return old;
}

void WriteMarkPicture(TIOStream& sw, const TChartPicture* picture) {
  // A null picture is written as 0 x 0 with no bytes.
  const int32_t w = picture ? picture->Width() : 0;
  const int32_t h = picture ? picture->Height() : 0;
  const std::vector<uint8_t> data = picture ? Codec().PictureData(*picture) : std::vector<uint8_t>{};
  sw.Write(w);
  sw.Write(h);
  sw.WriteInt64(static_cast<int64_t>(data.size()));
  if (!data.empty()) sw.WriteRaw(data.data(), static_cast<int64_t>(data.size()));
}

std::unique_ptr<TChartPicture> ReadMarkPicture(TIOStream& sw) {
  TStream& s = sw.Stream();
  // The header is 16 bytes: two Int32 sizes and one Int64 length.
  if (s.Remaining() < 16) throw EReadError();
  int32_t w = 0, h = 0;
  int64_t n = 0;
  sw.Read(w);
  sw.Read(h);
  sw.ReadInt64(n);
  // A negative length, or one longer than what is left, raises instead of allocating.
  if (n < 0 || n > s.Remaining()) throw EReadError();
  std::vector<uint8_t> data(static_cast<size_t>(n));
  if (n > 0) s.ReadBuffer(data.data(), n);
  // Negative sizes are clamped, so a width of -3 becomes 0.
  return Codec().MakePicture(std::max(w, 0), std::max(h, 0), std::move(data));
}

// ---- TMoMark ----------------------------------------------------------------------------------

namespace {
void WriteRtf(TIOStream& sw, const TMemoryStream& rtf) {
  // The whole stream is written whatever its current position.
  sw.WriteInt64(rtf.Size());
  if (rtf.Size() > 0) sw.WriteRaw(rtf.Memory(), rtf.Size());
}

void ReadRtf(TIOStream& sw, TMemoryStream& rtf) {
  sw.ReadMemoryStreamInStream(rtf);
  // Rewound so that later readers of TextData start at the first RTF byte.
  rtf.SetPosition(0);
}

void ReadAlignment(TIOStream& sw, TAlignment& a) {
  uint8_t b = 0;
  // When the byte cannot be read, the alignment keeps its earlier value.
  if (sw.ReadRaw(&b, 1) == 1) a = static_cast<TAlignment>(b);  // kept as read, so it is written back
}
}  // namespace

TMoMark::TMoMark() {
  FVersion = 1.4;
  FMinCompatableVersion = 1.4;
  FVisible = true;
  // A placeholder picture, so MetaFile is never nullptr before any text is rendered.
  MetaFile = std::make_unique<TStoredChartPicture>(10, 10);
  FListOfTGraphMoCompPoints = std::make_unique<TListOfTGraphMoCompPoints>();
  for (int i = 0; i < 8; ++i) FListOfTGraphMoCompPoints->Add(0, 0);
}

void TMoMark::InitMark(TWorkMo* workMo, TWholeAllGraphicTools* tools, IChartAxes* chart) {
  Bind(workMo, tools, chart);
  if (auto* t = dynamic_cast<TAllGraphicTools*>(tools)) FParentList = t->MoMarks;
  // Checked after the MO set, so a tool set that is a TAllSpectrGraphicTools takes SpectrMarks; a
  // tool set of neither kind leaves FParentList unchanged.
  if (auto* t = dynamic_cast<TAllSpectrGraphicTools*>(tools)) FParentList = t->SpectrMarks;
}

std::shared_ptr<TMoMark> TMoMark::CreateForLoad(TWorkMo* workMo, TWholeAllGraphicTools* tools, IChartAxes* chart) {
  auto m = std::make_shared<TMoMark>();
  m->InitMark(workMo, tools, chart);
  return m;
}

void TMoMark::SetMetaFile(std::unique_ptr<TChartPicture> picture) {
  // A null picture is replaced by an empty 0 x 0 one, which keeps MetaFile non-null.
  MetaFile = picture ? std::move(picture) : std::make_unique<TStoredChartPicture>(0, 0);
}

int TMoMark::Width() const { return MetaFile ? std::max(MetaFile->Width(), 0) : 0; }

int TMoMark::Height() const {
  int h = MetaFile ? std::max(MetaFile->Height(), 0) : 0;
  // An odd height is raised to even so that Height() / 2 is exact in Top, Bottom and SetScreenPos.
  // For example, 15 becomes 16 and splits 8 above and 8 below.
  if (h % 2 != 0) ++h;
  return h;
}

double TMoMark::PixelsToAxis(int pixels) const { return XScreenToValue(100) - XScreenToValue(100 - pixels); }

// Ten pixels measured between screen x 90 and 100.
double TMoMark::MinVisWidth() const { return XScreenToValue(100) - XScreenToValue(90); }

double TMoMark::Right() const { return Left() + PixelsToAxis(Width()); }

// Worked out through the screen so the box is whole pixels on any axis: with the centre at screen
// y 200 and a height of 16, the top is at screen y 192.
double TMoMark::Top() const { return YScreenToValue(ValueToYScreen(FCenterY) - Height() / 2); }

double TMoMark::Bottom() const { return YScreenToValue(ValueToYScreen(FCenterY) + Height() / 2); }

double TMoMark::MiddleX() const {
  const double l = Left();
  double x = 0, y = 0;
  // Turns the unrotated midpoint about the left-middle pivot; at angle 0 it is Left plus half the
  // width.
  RotatePoint(l + PixelsToAxis(Width()) / 2, FCenterY, l, FCenterY, -RotationAngle, x, y);
  return x;
}

TMoMark::TScreenPlacement TMoMark::Placement() const {
  TScreenPlacement p;
  p.Left = ScreenLeft();
  p.MiddleY = ValueToYScreen(FCenterY);
  p.Width = Width();
  p.Height = Height();
  // ScreenTop = sy(Top) = sy(Y(sy(FCenterY) - Height div 2))
  p.Top = ValueToYScreen(YScreenToValue(static_cast<int>(p.MiddleY) - Height() / 2));
  // Cosine and sine are computed once here and shared by every turn made for this question.
  p.Cos = std::cos(RotationAngle);
  p.Sin = std::sin(RotationAngle);
  return p;
}

// RotatePoint about the pivot: by -a (sin -> -sin) for the image, by +a to go back.
TRealPoint TMoMark::TScreenPlacement::ToImage(double x, double y) const {
  // With an angle of 90 degrees (Cos 0, Sin 1), a point 10 pixels right of the pivot lands at
  // (Left, MiddleY + 10).
  const double dx = x - Left, dy = y - MiddleY;
  return TRealPoint{Left + Cos * dx - Sin * dy, MiddleY + Sin * dx + Cos * dy};
}

TRealPoint TMoMark::TScreenPlacement::FromImage(double x, double y) const {
  const double dx = x - Left, dy = y - MiddleY;
  // Exactly undoes ToImage, so FromImage(ToImage(p)) gives back p.
  return TRealPoint{Left + Cos * dx + Sin * dy, MiddleY - Sin * dx + Cos * dy};
}

TRect TMoMark::ScreenRect() const {
  const int l = ScreenLeft(), t = ScreenTop();
  return TRect{l, t, l + Width(), t + Height()};
}

TRealPoint TMoMark::ToScreenImage(double x, double y) const { return Placement().ToImage(x, y); }

TRealPoint TMoMark::FromScreenImage(double x, double y) const { return Placement().FromImage(x, y); }

bool TMoMark::HasFinitePlacement() const {
  // Checks AnchorX, so a spectrum mark tests FMiddleX rather than FLeft.
  return std::isfinite(AnchorX()) && std::isfinite(FCenterY) && std::isfinite(RotationAngle);
}

void TMoMark::SetScreenPos(int x, int y) {
  // The centre is placed Height / 2 below the wanted top-left y.
  FCenterY = YScreenToValue(y + Height() / 2);
  FLeft = XScreenToValue(x);
}

// The pixel count is turned into an axis length near screen x 100.
void TMoMark::MoveByScreenX(int value) { FLeft += PixelsToAxis(value); }

void TMoMark::MoveByX(double value) { FLeft += value; }

// Stores Left as a fraction of the column width from its left edge. For example, a column from 2
// to 6 with Left at 3 gives 0.25.
void TMoMark::SavePercentOfMoUnitParentWidth(const TRealRect& rect) {
  const double w = rect.Right - rect.Left;
  // A column without width keeps the mark at its left end instead of a position of NaN.
  PercentOfMoUnitParentWidth = w != 0 ? (Left() - rect.Left) / w : 0;
}

void TMoMark::LoadPositionFromPercentOfMoUnitParentWidth(const TRealRect& rect) {
  // The reverse of the save: with 0.25 and a column from 10 to 14, FLeft becomes 11.
  FLeft = rect.Left + (rect.Right - rect.Left) * PercentOfMoUnitParentWidth;
}

bool TMoMark::IsCanBeDrawn() const { return TToolComponent::IsCanBeDrawn() && HasFinitePlacement(); }

double TMoMark::RoToScreenPoint(int x, int y) const {
  const TScreenPlacement p = Placement();
  // The mouse point is taken back into the unrotated box, and its distance to that box is measured
  // there.
  const TRealPoint q = p.FromImage(x, y);
  return DistanceToRectF(TRealRect{p.Left, p.Top, p.Left + p.Width, p.Top + p.Height}, q.X, q.Y);
}

// Any distance of 0.1 pixel or less counts as a hit.
bool TMoMark::IsMouseOn(int screenX, int screenY) const { return RoToScreenPoint(screenX, screenY) <= 0.1; }

bool TMoMark::IsInScreenRect(const TRect& rect) const {
  if (!HasFinitePlacement()) return false;
  const TScreenPlacement p = Placement();
  // Only the turned centre of the box has to be inside the selection rectangle.
  const TRealPoint c = p.ToImage(p.Left + Width() / 2, p.MiddleY);
  return IsPointInRectF(TRealRect{double(rect.Left), double(rect.Top), double(rect.Right), double(rect.Bottom)}, c.X,
                        c.Y);
}

TListOfTGraphMoCompPoints* TMoMark::GetListOfPoints() {
  const TScreenPlacement p = Placement();
  const double sl = p.Left, st = p.Top, smy = p.MiddleY, w = p.Width, h = p.Height;
  // The points are built in screen pixels and turned like the screen image. Each is then rounded
  // to a whole pixel and converted to axis values, so they match what is drawn.
  const double pts[8][2] = {{sl, smy},         {sl + w / 2, st + h}, {sl + w, smy},     {sl + w / 2, st},
                            {sl, st},          {sl + w, st},         {sl + w, st + h},  {sl, st + h}};
  for (int i = 0; i < 8; ++i) {
    const TRealPoint r = p.ToImage(pts[i][0], pts[i][1]);
    TGraphMoCompPoint* q = FListOfTGraphMoCompPoints->Get(i);
    q->X = XScreenToValue(RoundToInt(r.X));
    q->Y = YScreenToValue(RoundToInt(r.Y));
  }
  return FListOfTGraphMoCompPoints.get();
}

void TMoMark::WriteParams(TMemoryStream& stream, TIOStream& sw) const {
  TToolComponent::WriteParams(stream, sw);
  sw.Write(FLeft);
  sw.Write(FCenterY);
  sw.Write(FVisible);
  const uint8_t a = static_cast<uint8_t>(Alignment);
  // The alignment is one raw byte; ReadAlignment reads it back the same way.
  sw.WriteRaw(&a, 1);
  sw.Write(RotationAngle);
  WriteRtf(sw, TextData);
  sw.Write(AttachmentIndex());
  sw.Write(PercentOfMoUnitParentWidth);
}

void TMoMark::ReadParams(TMemoryStream& stream, TIOStream& sw) {
  TToolComponent::ReadParams(stream, sw);
  sw.Read(FLeft);
  sw.Read(FCenterY);
  sw.Read(FVisible);
  ReadAlignment(sw, Alignment);
  sw.Read(RotationAngle);
  ReadRtf(sw, TextData);
  // Fewer than 4 bytes left for the calculation index means damaged data.
  if (stream.Remaining() < 4) throw EReadError();
  int32_t index = -1;
  sw.Read(index);
  ReadAttachment(index);
  sw.Read(PercentOfMoUnitParentWidth);
}

void TMoMark::SaveToURStream(TMemoryStream& stream) const {
  // The picture is appended after the payload, so the memento can restore the rendered text
  // without rendering the RTF again.
  WritePayload(stream);
  TIOStream sw(stream);
  WriteMarkPicture(sw, MetaFile.get());
}

void TMoMark::LoadFromURStream(TMemoryStream& stream) {
  // The deleted and visible flags are saved so that undo never changes them; they are restored
  // below even when reading fails.
  const bool deleted = FDeleted, visible = FVisible;
  try {
    stream.SetPosition(0);
    TIOStream sw(stream);
    ReadParams(stream, sw);
    auto picture = ReadMarkPicture(sw);
    // A codec that returns no picture leaves the current one in place.
    if (picture) MetaFile = std::move(picture);
  } catch (...) {
    // what was read stays
  }
  FDeleted = deleted;
  FVisible = visible;
  Update();
}

// ---- TSpectrMark ------------------------------------------------------------------------------

TSpectrMark::TSpectrMark() {
  FVersion = 1.2;
  FMinCompatableVersion = 1.2;
}

std::shared_ptr<TSpectrMark> TSpectrMark::CreateForLoad(TWorkMo* workMo, TWholeAllGraphicTools* tools, IChartAxes* chart) {
  auto m = std::make_shared<TSpectrMark>();
  m->InitMark(workMo, tools, chart);
  return m;
}

// Derived from the middle through the screen: with the middle at screen x 300 and a width of 40,
// Left is at screen x 280.
double TSpectrMark::Left() const { return XScreenToValue(ValueToXScreen(FMiddleX) - Width() / 2); }

// Goes through the screen again, so Right is exactly Width pixels right of Left.
double TSpectrMark::Right() const { return XScreenToValue(ValueToXScreen(Left()) + Width()); }

void TSpectrMark::SetScreenPos(int x, int y) {
  FCenterY = YScreenToValue(y + Height() / 2);
  // Stores the middle as the wanted left x plus half the width.
  FMiddleX = XScreenToValue(x + Width() / 2);
}

void TSpectrMark::MoveByScreenX(int value) {
  FLeft += PixelsToAxis(value);
  // The position follows the mouse; on an axis that is not linear in eV (nm) a difference of eV
  // taken elsewhere on the axis would not.
  FMiddleX = XScreenToValue(ValueToXScreen(FMiddleX) + value);
}

void TSpectrMark::MoveByX(double value) {
  FLeft += value;
  const int unit = SpectrEnergyUnit();
  // FMiddleX is converted from the default unit into the chart's unit, value is added there, and
  // the result is converted back.
  FMiddleX = ConvertEnergy(unit, DefEnergyUnit(), ConvertEnergy(DefEnergyUnit(), unit, FMiddleX) + value);
}

void TSpectrMark::WriteParams(TMemoryStream& stream, TIOStream& sw) const {
  TToolComponent::WriteParams(stream, sw);
  // FMiddleX is stored where TMoMark stores FLeft, and no calculation index is written.
  sw.Write(FMiddleX);
  sw.Write(FCenterY);
  sw.Write(FVisible);
  const uint8_t a = static_cast<uint8_t>(Alignment);
  sw.WriteRaw(&a, 1);
  sw.Write(RotationAngle);
  WriteRtf(sw, TextData);
  sw.Write(PercentOfMoUnitParentWidth);
}

void TSpectrMark::ReadParams(TMemoryStream& stream, TIOStream& sw) {
  TToolComponent::ReadParams(stream, sw);
  // Mirrors WriteParams field for field, with no calculation index.
  sw.Read(FMiddleX);
  sw.Read(FCenterY);
  sw.Read(FVisible);
  ReadAlignment(sw, Alignment);
  sw.Read(RotationAngle);
  ReadRtf(sw, TextData);
  sw.Read(PercentOfMoUnitParentWidth);
}

// ---- lists ------------------------------------------------------------------------------------

TMoMarks::TMoMarks(TWorkMo* workMo, TWholeAllGraphicTools* tools, IChartAxes* chart)
    : TToolComponents(workMo, tools, chart) {}

// Used by the list when loading, so each new item is bound to the list's work, tool set and chart.
TToolComponentPtr TMoMarks::NewItem() const { return TMoMark::CreateForLoad(WorkMo, AllGraphicTools, ParentMoChart); }

TToolComponentPtr TSpectrMarks::NewItem() const {
  return TSpectrMark::CreateForLoad(WorkMo, AllGraphicTools, ParentMoChart);
}

TMoMark* TMoMarks::GetMoMarkUnderMouse(int x, int y) const { return dynamic_cast<TMoMark*>(GetUnderMouse(x, y)); }

TSpectrMark* TSpectrMarks::GetSpectrMarkUnderMouse(int x, int y) const {
  return dynamic_cast<TSpectrMark*>(GetUnderMouse(x, y));
}

bool TMoMarks::TakesPartInWidth(const TMoMark& mark) const {
  if (!mark.IsCanBeDrawn()) return false;
  const IChartAxes* chart = ParentMoChart ? ParentMoChart : mark.ParentMoChart;
  // A mark wider than the bottom axis' span is left out. The negated comparison lets a NaN width
  // or span count as fitting. The list's chart is preferred, and the mark's own chart is used
  // otherwise.
  return !(mark.Right() - mark.Left() > ChartAxisSpan(chart, true));
}

double TMoMarks::GetMinVisibleLeft() const {
  bool any = false;
  double r = 1e7;
  for (int i = 0; i < Count(); ++i) {
    const TMoMark& m = *Get(i);
    if (!TakesPartInWidth(m)) continue;
    const double l = m.Left();
    // The first mark that fits replaces the starting value, so a single mark with Left 2e7 gives
    // 2e7, not 1e7.
    r = any ? std::min(r, l) : l;
    any = true;
  }
  return r;
}

double TMoMarks::GetMaxVisibleRight() const {
  bool any = false;
  double r = -1e11;
  for (int i = 0; i < Count(); ++i) {
    const TMoMark& m = *Get(i);
    if (!TakesPartInWidth(m)) continue;
    // Uses Left plus ten pixels rather than Right, so a wide mark counts only by its left end.
    const double x = m.Left() + m.MinVisWidth();
    r = any ? std::max(r, x) : x;
    any = true;
  }
  return r;
}

bool TMoMarks::VerticalSpan(const TMoMark& mark, double& y1, double& y2) const {
  if (!mark.IsCanBeDrawn()) return false;
  const IChartAxes* chart = ParentMoChart ? ParentMoChart : mark.ParentMoChart;
  double den = ValueToYScreen(chart, 100) - ValueToYScreen(chart, 0);
  if (std::fabs(den) < 1e-12) den = 0.001;
  // The same screen-ratio factor as the picture's connection points, with a zero y span replaced
  // by 0.001.
  const double k = (ValueToXScreen(chart, 100) - ValueToXScreen(chart, 0)) / den;
  const double l = mark.Left(), c = mark.MiddleY();
  double xa = 0, ya = 0, xb = 0, yb = 0;
  // Turned like the mark's screen image (with k < 0 on an axis that grows upwards, the angle
  // -RotationAngle in axis units is the turn the screen shows).
  RotatePointScaled(l, mark.Top(), l, c, -mark.RotationAngle, k, xa, ya);
  RotatePointScaled(mark.Right(), mark.Bottom(), l, c, -mark.RotationAngle, k, xb, yb);
  // Only the top-left and bottom-right corners are turned, and their smaller and larger y give the
  // span.
  y1 = std::min(ya, yb);
  y2 = std::max(ya, yb);
  // A span taller than the left axis' span leaves the mark out.
  return !(y2 - y1 > ChartAxisSpan(chart, false));
}

double TMoMarks::GetMaxVisibleTop() const {
  bool any = false;
  double r = -1e11;
  for (int i = 0; i < Count(); ++i) {
    double y1 = 0, y2 = 0;
    if (!VerticalSpan(*Get(i), y1, y2)) continue;
    // Takes the largest lower bound y1 among the marks that fit.
    r = any ? std::max(r, y1) : y1;
    any = true;
  }
  return r;
}

double TMoMarks::GetMinVisibleBottom() const {
  bool any = false;
  double r = 1e11;
  for (int i = 0; i < Count(); ++i) {
    double y1 = 0, y2 = 0;
    if (!VerticalSpan(*Get(i), y1, y2)) continue;
    // Takes the smallest upper bound y2 among the marks that fit.
    r = any ? std::min(r, y2) : y2;
    any = true;
  }
  return r;
}

bool TMoMarks::IsHaveRatatedMarks() const {
  for (int i = 0; i < Count(); ++i) {
    const TMoMark& m = *Get(i);
    // Deleted marks are skipped, but drawability is not checked.
    if (!m.GetDeleted() && std::fabs(m.RotationAngle) >= 1e-12) return true;
  }
  return false;
}

}  // namespace zt
