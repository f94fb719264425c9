// The Qt side of the annotations: painting marks, pictures, connectors and electrons on a chart's
// canvas, the codec that keeps a mark's rendered text (a QPicture) in undo mementos, the display
// bitmaps of pictures, and the adapter through which the rich-text editors edit and render marks.
//
// The windows decide what to draw when (hover and selection states, tools, exports); these
// functions draw one object as it stands.
#pragma once

#include <QImage>

#include <memory>
#include <unordered_map>

#include "app/chart/chartcanvas.h"
#include "app/richtext/richeditors.h"
#include "document/connectors.h"
#include "document/images.h"
#include "document/marks.h"
#include "present/colors.h"

namespace zt {

class TDocument;
class TElectronOptions;

// Installs the codec that writes a mark's TRichTextPicture (its QPicture data) into mementos and
// makes TRichTextPicture objects when they are read back.  Idempotent; the window layer calls it
// once at start-up.
void InstallMarkPictureCodec();

// A decoded picture as a QImage (ARGB32, not premultiplied); a null image for an empty one.
QImage ToQImage(const TRgbaImage& image);

// The display bitmaps of pictures, made once per picture and remade when its bytes change.
class TPictureBitmapCache {
 public:
  const QImage& Get(const TMoImage& image);
  void Clear() { FItems.clear(); }
  int Count() const { return static_cast<int>(FItems.size()); }

 private:
  struct TItem {
    std::weak_ptr<const void> Alive;
    uint64_t Serial = 0;
    QImage Bitmap;
  };
  std::unordered_map<const TMoImage*, TItem> FItems;
};

// The drawing angle of a mark in degrees (clockwise on the screen): 0 for an angle of 0 or within
// 1e-4 of a full turn; 0.05 degree more within 0.05 of a half turn.
double MarkDrawAngle(double radians);

// A mark: its rendered text with the origin at its pivot (screen left, screen middle row), turned
// by its angle; with `hoverColor` not clNone, the hover frame (pen 3) around it in its turned frame.
void DrawMoMark(TChartCanvas& canvas, const TMoMark& mark, TColor hoverColor = clNone);
// The dashed selection frame of a mark (pen 1, not turned).
void DrawMoMarkSelection(TChartCanvas& canvas, const TMoMark& mark, TColor color);

// A picture: its display bitmap at its pivot, turned by its angle plus 0.1 degree.
void DrawMoImage(TChartCanvas& canvas, const TMoImage& image, TPictureBitmapCache& cache, TColor hoverColor = clNone);

// A connector between its two prepared screen points: pen PenSize in its colour (or `color` when
// given), dashed by LineStyle, with the arrow caps of its two styles.
void DrawMoConnector(TChartCanvas& canvas, const TMoConnector& connector, TColor color = clNone);

// An electron object on its level bar, in arrow style (0) or as dots (1), in the up and down
// colours of the options.
void DrawMoElectr(TChartCanvas& canvas, const TMoElectr& electron, const TElectronOptions& options);

// Every drawable annotation of the MO diagram in the diagram's order: electrons, connectors (made
// ready first), marks, pictures.
void DrawMoAnnotations(TChartCanvas& canvas, TDocument& document, const TElectronOptions& options,
                       TPictureBitmapCache& cache);

// A mark seen by the rich-text editors: they load and store its RTF, render its picture and move
// it.  The mark must outlive the target.
class TMoMarkTarget : public IRichTextTarget {
 public:
  explicit TMoMarkTarget(TMoMark* mark) : Mark(mark) {}
  int ScreenLeft() const override { return Mark->ScreenLeft(); }
  int ScreenTop() const override { return Mark->ScreenTop(); }
  TMemoryStream& RichTextData() override { return Mark->TextData; }
  void SetPlainText(const std::u16string& text) override {}
  void SetPicture(std::unique_ptr<TChartPicture> picture) override { Mark->SetMetaFile(std::move(picture)); }
  void MoveTo(int left, int top) override { Mark->SetScreenPos(left, top); }
  void SetVisibleAfterEdit() override { Mark->SetVisible(true); }
  void UpdateGeometry() override { Mark->Update(); }

  TMoMark* Mark;
};

}  // namespace zt
