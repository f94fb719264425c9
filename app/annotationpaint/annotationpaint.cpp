/*
 * Paints a document's level-diagram annotations (electrons, connectors, text marks and pictures)
 * onto a TChartCanvas, and moves mark pictures between the document's byte form and Qt pictures.
 * Each drawing function moves the origin to the object's left edge at its vertical middle, so
 * rotation turns about that pivot, and then restores the canvas state or the antialias flag.
 * Picture bitmaps go through TPictureBitmapCache, which converts an image again only when its
 * picture serial changes. DrawMoAnnotations sets the stacking: electrons are drawn first and
 * images last, on top.
 */
#include "app/annotationpaint/annotationpaint.h"

#include <QByteArray>
#include <QFont>
#include <QPainter>
#include <QPen>

#include <cmath>
#include <cstring>
#include <numbers>

#include "app/richtext/richdocument.h"
#include "document/document.h"
#include "orbitals/calculation.h"
#include "orbitals/levelbars.h"
#include "present/colors.h"
#include "present/linetype.h"
#include "present/options.h"

namespace zt {

// ---- the mark picture codec -------------------------------------------------------------------

namespace {
// Rich-text pictures yield their Qt picture data and stored pictures their saved bytes; any other
// picture kind yields an empty vector.
class TQtMarkPictureCodec : public IMarkPictureCodec {
 public:
  std::vector<uint8_t> PictureData(const TChartPicture& picture) const override {
    if (auto* p = dynamic_cast<const TRichTextPicture*>(&picture)) {
      const auto* d = reinterpret_cast<const uint8_t*>(p->Picture.data());
      return std::vector<uint8_t>(d, d + p->Picture.size());
    }
    if (auto* p = dynamic_cast<const TStoredChartPicture*>(&picture)) return p->Data;
    return {};
  }
  std::unique_ptr<TChartPicture> MakePicture(int width, int height, std::vector<uint8_t> data) const override {
    auto p = std::make_unique<TRichTextPicture>();
    // Empty data leaves the picture blank, but the size is set either way.
    if (!data.empty()) p->Picture.setData(reinterpret_cast<const char*>(data.data()), static_cast<uint>(data.size()));
    p->Size = QSize(width, height);
    return p;
  }
};
}  // namespace

void InstallMarkPictureCodec() {
  // Static, so the pointer handed to SetMarkPictureCodec stays valid for the whole program.
  static TQtMarkPictureCodec codec;
  SetMarkPictureCodec(&codec);
}

// ---- picture bitmaps --------------------------------------------------------------------------

QImage ToQImage(const TRgbaImage& image) {
  // A null image comes back when the source is empty or holds fewer than Width*Height pixels. Row
  // y starts at element y*Width and is copied as Width*4 bytes straight into the ARGB32 scan line.
  if (image.IsEmpty() || image.Pixels.size() < size_t(image.Width) * image.Height) return QImage();
  QImage img(image.Width, image.Height, QImage::Format_ARGB32);
  if (img.isNull()) return img;
  for (int y = 0; y < image.Height; ++y)
    std::memcpy(img.scanLine(y), image.Pixels.data() + size_t(y) * image.Width, size_t(image.Width) * 4);
  return img;
}

// A hit needs three things: an entry for this address, an image that is still alive, and an
// unchanged picture serial. Otherwise the entry is rebuilt from GraphicOri.
const QImage& TPictureBitmapCache::Get(const TMoImage& image) {
  auto it = FItems.find(&image);
  if (it != FItems.end() && !it->second.Alive.expired() && it->second.Serial == image.PictureSerial())
    return it->second.Bitmap;
  // Entries of destroyed images are dropped first, because a new image can take a freed address
  // and would otherwise match a stale entry.
  std::erase_if(FItems, [](const auto& kv) { return kv.second.Alive.expired(); });
  TItem& item = FItems[&image];
  item.Alive = image.LivenessHandle();
  item.Serial = image.PictureSerial();
  item.Bitmap = ToQImage(image.GraphicOri());
  return item.Bitmap;
}

// ---- drawing ----------------------------------------------------------------------------------

double MarkDrawAngle(double radians) {
  // A non-finite angle, zero, or a full turn within 1e-4 rad means no rotation at all. Near pi the
  // result gets the offset: pi gives 180.05 degrees.
  if (!std::isfinite(radians) || radians == 0 || std::fabs(radians - 2 * std::numbers::pi) <= 1e-4) return 0;
  double deg = radians * 180 / std::numbers::pi;
  // GDI-era drawing of a text turned by exactly half a turn showed nothing; the offset is kept
  // so that pictures of old documents look the same.
  if (std::fabs(radians - std::numbers::pi) <= 0.05) deg += 0.05;
  return deg;
}

namespace {
// The frame (-3, -h/2 - 3) .. (w + 3, h - h/2 + 3) around an object drawn from its pivot.
void PivotFrame(TChartCanvas& canvas, int w, int h, TColor color, double width, int dash) {
  canvas.SetPen(color, width, dash);
  canvas.SetNoBrush();
  canvas.Rectangle(-3, -h / 2 - 3, w + 3, -h / 2 + h + 3);
}
}  // namespace

void DrawMoMark(TChartCanvas& canvas, const TMoMark& mark, TColor hoverColor) {
  // The picture's top is drawn at -h/2, so the mark is centred on ScreenMiddleY.
  if (!mark.IsCanBeDrawn()) return;
  const int w = mark.Width(), h = mark.Height();
  canvas.Save();
  canvas.Translate(mark.ScreenLeft(), mark.ScreenMiddleY());
  const double deg = MarkDrawAngle(mark.RotationAngle);
  if (deg != 0) canvas.Rotate(deg);
  if (auto* pic = dynamic_cast<const TRichTextPicture*>(mark.MetaFile.get())) {
    // A picture plays back over the painter's current state: text recorded with the default pen
    // would take the colour of whatever was drawn before (a connector, say).
    QPainter& painter = canvas.Painter();
    painter.setPen(QPen(Qt::black));
    painter.setBrush(Qt::NoBrush);
    painter.setFont(QFont());
    canvas.DrawPicture(pic->Picture, QPointF(0, -h / 2));
  }
  // The hover frame is 3 wide and solid, and it is left out of exported drawings.
  if (hoverColor != clNone && !canvas.ForExport()) PivotFrame(canvas, w, h, hoverColor, 3, 0);
  canvas.Restore();
}

void DrawMoMarkSelection(TChartCanvas& canvas, const TMoMark& mark, TColor color) {
  if (!mark.IsCanBeDrawn() || canvas.ForExport()) return;
  canvas.Save();
  canvas.Translate(mark.ScreenLeft(), mark.ScreenMiddleY());
  // The selection frame is thinner (1) and dashed, and, like the hover frame, it is never
  // exported.
  PivotFrame(canvas, mark.Width(), mark.Height(), color, 1, 1);
  canvas.Restore();
}

void DrawMoImage(TChartCanvas& canvas, const TMoImage& image, TPictureBitmapCache& cache, TColor hoverColor) {
  if (!image.IsCanBeDrawn() || image.Width() <= 0 || image.Height() <= 0) return;
  const QImage& bitmap = cache.Get(image);
  const int w = image.Width(), h = image.Height();
  canvas.Save();
  canvas.Translate(image.ScreenLeft(), image.ScreenMiddleY());
  // Unlike marks, images are always rotated, by the angle in degrees plus 0.1.
  canvas.Rotate(image.RotationAngle * 180 / std::numbers::pi + 0.1);
  canvas.DrawImage(bitmap, QPointF(0, -h / 2), w, h);
  if (hoverColor != clNone && !canvas.ForExport()) PivotFrame(canvas, w, h, hoverColor, 3, 0);
  canvas.Restore();
}

void DrawMoConnector(TChartCanvas& canvas, const TMoConnector& connector, TColor color) {
  if (!connector.HasBothEnds()) return;
  // Only the antialias flag is put back afterwards; the pen set here stays on the canvas.
  const bool aa = canvas.Antialias();
  canvas.SetAntialias(true);
  // clNone means the connector's own colour, and a pen size of zero or less is drawn as 1.
  canvas.SetPen(color == clNone ? connector.Color : color, connector.PenSize > 0 ? connector.PenSize : 1,
                connector.LineStyle);
  const TPoint a = connector.FirstScreenPoint(), b = connector.SecondScreenPoint();
  canvas.DrawLine(QPointF(a.X, a.Y), QPointF(b.X, b.Y), TArrow::GetArrow(connector.ArrowStartStyle),
                  TArrow::GetArrow(connector.ArrowEndStyle));
  canvas.SetAntialias(aa);
}

void DrawMoElectr(TChartCanvas& canvas, const TMoElectr& electron, const TElectronOptions& options) {
  const TMoSeries* bar = electron.ParentMoSeries();
  if (!bar || !electron.IsCanBeDrawn()) return;
  // Electrons sit on a bar, and they are hidden when that bar's calculation cannot be drawn.
  if (bar->ParentMoUnit && !bar->ParentMoUnit->IsCanBeDrawn()) return;
  const TPoint m = electron.GetScreenPoint();
  const double x = m.X, y = m.Y;
  const bool aa = canvas.Antialias();
  canvas.SetAntialias(true);
  // Style 1 draws 6-pixel dots centred on y. ElectronType 0 is a single up electron, 1 a single
  // down one, and any other value a pair: dots spanning x-9..x-3 and x+3..x+9.
  if (options.Style == 1) {
    auto dot = [&](double left, TColor c) {
      canvas.SetNoPen();
      canvas.SetBrush(c);
      canvas.DrawEllipse(left, y - 3, 6, 6);
    };
    switch (electron.ElectronType) {
      case 0: dot(x - 3, options.UpColor); break;
      case 1: dot(x - 3, options.DownColor); break;
      default:
        dot(x - 9, options.UpColor);
        dot(x + 3, options.DownColor);
        break;
    }
  } else {
    const TArrowCap head{true, 4, 3, true};
    const TArrowCap none{};
    auto arrow = [&](double x1, double y1, double x2, double y2, TColor c) {
      canvas.SetPen(c, 1.2, 0);
      canvas.DrawLine(QPointF(x1, y1), QPointF(x2, y2), none, head, 1);
    };
    switch (electron.ElectronType) {
      // An up arrow runs from 9 below the level to 12 above it, with the head at its upper end.
      case 0: arrow(x, y + 9, x, y - 12, options.UpColor); break;
      case 1: arrow(x, y - 9, x, y + 12, options.DownColor); break;
      default:
        // The left arrow points down and the right one up.
        arrow(x - 3, y - 9, x - 3, y + 12, options.UpColor);
        arrow(x + 3, y + 9, x + 3, y - 12, options.DownColor);
        break;
    }
  }
  canvas.SetAntialias(aa);
}

void DrawMoAnnotations(TChartCanvas& canvas, TDocument& document, const TElectronOptions& options,
                       TPictureBitmapCache& cache) {
  for (int i = 0; i < document.MoElectrs->Count(); ++i) DrawMoElectr(canvas, *document.MoElectrs->Get(i), options);
  // Connector positions are refreshed before any is drawn. Drawing without a colour makes each
  // connector use its own.
  document.MoConnectors->UpdateMoConnectors();
  for (int i = 0; i < document.MoConnectors->Count(); ++i) {
    const TMoConnector& c = *document.MoConnectors->Get(i);
    if (c.IsCanBeDrawn()) DrawMoConnector(canvas, c);
  }
  for (int i = 0; i < document.MoMarks->Count(); ++i) DrawMoMark(canvas, *document.MoMarks->Get(i));
  for (int i = 0; i < document.MoImages->Count(); ++i) DrawMoImage(canvas, *document.MoImages->Get(i), cache);
}

}  // namespace zt
