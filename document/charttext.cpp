// Titles and footers of the two charts of a document.
#include <algorithm>
#include <climits>
#include <cmath>

#include "core/format.h"
#include "document/document.h"
#include "present/documentoptions.h"
#include "present/spectrumoptions.h"

namespace zt {

namespace {

// Margins are kept within the pixel range the chart geometry works in, so that their sums with
// sizes never overflow whatever a file says.
constexpr long long kMarginLimit = TChartGeometry::kPixelLimit;

// A real layout value to pixels: half to even, saturating; a value that is not finite gives 0.
long long LayoutRound(double v) { return std::isfinite(v) ? RoundHalfEven(v) : 0; }

// The value is clamped before it is narrowed to int. A margin pushed far out by a huge percentage
// from a file therefore ends at the limit, negative or positive, and does not wrap.
int ClampPixels(long long v) { return static_cast<int>(std::clamp(v, -kMarginLimit, kMarginLimit)); }

// Round(base * percent / 100).
long long PercentOf(long long base, double percent) {
  // Example: base 600 at 12.5 percent gives 75; base 50 at 5 percent gives 2.5, which rounds to
  // the even 2. A percent that is NaN or infinite gives 0.
  return LayoutRound(static_cast<double>(base) * percent / 100.0);
}

}  // namespace

// The chart pointer is copied from the document once, here. Without a document it stays unset, and
// the layout methods that need the document return 0 or do nothing.
TDocumentChartText::TDocumentChartText(TDocument* document) : ParentDocument(document) {
  FVersion = 1.4;
  FMinCompatableVersion = 1.4;
  FVisible = true;
  if (document) ParentMoChart = document->MoChart;
}

std::string TDocumentChartText::Rtf() const {
  const auto& b = TextData.Bytes();
  return std::string(b.begin(), b.end());
}

// The stream is rewound after the write so the next reader starts at the first byte. An empty
// string leaves the stream empty.
void TDocumentChartText::SetRtf(std::string_view rtf) {
  TextData.Clear();
  if (!rtf.empty()) TextData.Write(rtf.data(), static_cast<int64_t>(rtf.size()));
  TextData.SetPosition(0);
}

TChartGeometry* TDocumentChartText::Geometry() const { return ParentDocument ? &ParentDocument->MoGeometry() : nullptr; }

// The height comes from the last rendered picture, so it stays 0 until Render has succeeded; a
// negative picture height also counts as 0.
int TDocumentChartText::Height() const { return MetaFile ? std::max(MetaFile->Height(), 0) : 0; }

int TDocumentChartText::Left() const {
  const TChartGeometry* g = Geometry();
  return g ? g->MarginLeft : 0;
}

int TDocumentChartText::Width() const {
  const TChartGeometry* g = Geometry();
  if (!g) return 0;
  // The sum is taken in 64 bits so large margins cannot overflow. Example: a client width of 800
  // with margins of 80 and 40 gives 680.
  return ClampPixels(static_cast<long long>(g->ClientWidth) - g->MarginLeft - g->MarginRight);
}

// A text that is absent or hidden contributes 0, so its space goes to the plot.
void TDocumentChartText::TitleFootHeights(int& title, int& foot) const {
  title = foot = 0;
  if (!ParentDocument) return;
  if (ParentDocument->Title && ParentDocument->Title->GetVisible()) title = ParentDocument->Title->Height();
  if (ParentDocument->Foot && ParentDocument->Foot->GetVisible()) foot = ParentDocument->Foot->Height();
}

int TDocumentChartText::Top() const {
  const TChartGeometry* g = Geometry();
  if (!g || !ParentDocument || !ParentDocument->Options()) return 0;
  const TGeneralOptions& o = *ParentDocument->Options()->GeneralOptions;
  int ht, hf;
  TitleFootHeights(ht, hf);
  // Worked example: a client height of 500 with a title of 30 and a foot of 20 leaves 450 free. A
  // top percent of 10 puts the title at 45; a bottom percent of 10 puts the foot at 500 - 45 - 20
  // = 435.
  const long long free = static_cast<long long>(g->ClientHeight) - ht - hf;
  if (UpToDown) return ClampPixels(PercentOf(free, o.MarginTop));
  return ClampPixels(static_cast<long long>(g->ClientHeight) - PercentOf(free, o.MarginBottom) - hf);
}

// The title's height is added to the top margin and the foot's to the bottom margin. With the
// numbers traced in Top, the plot runs from 75 to 435, and both texts sit right against it. The
// heights come from the rendered pictures, so Render must run first.
void TDocumentChartText::Update() {
  if (!ParentDocument || !ParentDocument->Options()) return;
  TChartGeometry& g = ParentDocument->MoGeometry();
  const TGeneralOptions& o = *ParentDocument->Options()->GeneralOptions;
  int ht, hf;
  TitleFootHeights(ht, hf);
  const long long w = g.ClientWidth;
  const long long free = static_cast<long long>(g.ClientHeight) - ht - hf;
  g.MarginLeft = ClampPixels(PercentOf(w, o.MarginLeft));
  g.MarginTop = ClampPixels(PercentOf(free, o.MarginTop) + ht);
  g.MarginRight = ClampPixels(PercentOf(w, o.MarginRight));
  g.MarginBottom = ClampPixels(PercentOf(free, o.MarginBottom) + hf);
}

void TDocumentChartText::Render() {
  if (!ParentDocument) return;
  // A render that yields no picture keeps the previous picture, and with it the previous height.
  if (auto picture = ParentDocument->Win().RenderChartText(*ParentDocument, TextData)) MetaFile = std::move(picture);
}

void TDocumentChartText::LoadFromURStream(TMemoryStream& stream) {
  try {
    ReadPayload(stream);
  } catch (...) {
    // A damaged memento keeps what was read.
  }
  // Rendering and then updating make the margins follow the restored text, even after a partial
  // read.
  Render();
  Update();
}

void TDocumentChartText::WriteParams(TMemoryStream& stream, TIOStream& sw) const {
  TSimpleChartText::WriteParams(stream, sw);
  sw.Write(FVisible);
  sw.Write(BackVisible);
  sw.Write(BackAdjustFrame);
  sw.Write(DoNotUseBackColor);
  sw.WriteCol(BackColor);
  // The size is written even when it is 0, so the reader always finds a length before the bytes.
  // ReadParams reads the fields in this same order.
  sw.WriteInt64(TextData.Size());
  if (TextData.Size() > 0) sw.WriteRaw(TextData.Memory(), TextData.Size());
}

void TDocumentChartText::ReadParams(TMemoryStream& stream, TIOStream& sw) {
  TSimpleChartText::ReadParams(stream, sw);
  sw.Read(FVisible);
  sw.Read(BackVisible);
  sw.Read(BackAdjustFrame);
  sw.Read(DoNotUseBackColor);
  sw.ReadCol(BackColor);
  sw.ReadMemoryStreamInStream(TextData);
  TextData.SetPosition(0);
}

// ---- spectrum texts ---------------------------------------------------------------------------

TChartGeometry* TDocumentSpectrChartText::Geometry() const {
  return ParentDocument ? ParentDocument->SpectrGeometry() : nullptr;
}

void TDocumentSpectrChartText::TitleFootHeights(int& title, int& foot) const {
  title = foot = 0;
  if (!ParentDocument) return;
  if (ParentDocument->TitleSpectr && ParentDocument->TitleSpectr->GetVisible())
    title = ParentDocument->TitleSpectr->Height();
  if (ParentDocument->FootSpectr && ParentDocument->FootSpectr->GetVisible())
    foot = ParentDocument->FootSpectr->Height();
}

int TDocumentSpectrChartText::Top() const {
  const TChartGeometry* g = Geometry();
  if (!g || !ParentDocument || !ParentDocument->Options()) return 0;
  const TSpectrumDiagramOptions& o = *ParentDocument->Options()->SpectrumDiagramOption;
  int ht, hf;
  TitleFootHeights(ht, hf);
  const long long free = static_cast<long long>(g->ClientHeight) - ht - hf;
  if (UpToDown) return ClampPixels(PercentOf(free, o.MarginTop));
  return ClampPixels(static_cast<long long>(g->ClientHeight) - PercentOf(free, o.MarginBottom) - hf);
}

void TDocumentSpectrChartText::Update() {
  TChartGeometry* g = Geometry();
  if (!g || !ParentDocument || !ParentDocument->Options()) return;
  const TSpectrumDiagramOptions& o = *ParentDocument->Options()->SpectrumDiagramOption;
  int ht, hf;
  TitleFootHeights(ht, hf);
  const long long free = static_cast<long long>(g->ClientHeight) - ht - hf;
  // Only the top and bottom margins are set here; the spectrum's left and right margins stay as
  // they are, and AdditionFreeSpace adds extra room above the plot.
  g->MarginTop = ClampPixels(PercentOf(free, o.MarginTop) + o.AdditionFreeSpace + ht);
  g->MarginBottom = ClampPixels(PercentOf(free, o.MarginBottom) + hf);
}

void TDocumentSpectrChartText::Render() {
  // Without the spectrum window nothing is rendered, and the old picture stays.
  if (!ParentDocument || !ParentDocument->SpectrWindow) return;
  if (auto picture = ParentDocument->SpectrWindow->RenderChartText(*ParentDocument, TextData))
    MetaFile = std::move(picture);
}

}  // namespace zt
