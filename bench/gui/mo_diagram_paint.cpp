// Paint speed of the MO diagram: one repaint of five calculations of 300 levels each, 50 marks (10
// of them turned) and 20 dashed connectors with arrow heads into a 1200 x 800 image, at 1x as the
// screen paints it (the goal is one frame, 16 ms), at 4x as an export, and at 1x with the bars
// split into the fragment contributions of two atom groups.  Beside each, in the same run, the
// same shapes drawn as a flat list of QPainter calls prepared beforehand (the chart's ground and
// energy axis drawn by the chart kit in both), and the ground and axis alone.
//
// The calculations are Gaussian's divinylbenzene (gaussian/dvb_sp.out of the shared fixtures,
// read by the importer), each with its 60 orbitals repeated to 300 levels spread over the window,
// so that the fragment contributions come from real coefficients.  Set ZT_FIXTURES_DIR when the
// fixtures are not beside the source tree.
//
// Run (from the source folder, Release build with ZT_BUILD_BENCH=ON; the minimum time is plain
// seconds, as Debian's Google Benchmark 1.7 wants it):
//   QT_QPA_PLATFORM=offscreen build-rel/app/bench_mo_diagram_paint --benchmark_min_time=0.5 --benchmark_repetitions=5
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPicture>
#include <QTextDocument>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "app/bridge/qtmap.h"
#include "app/chart/chartpainter.h"
#include "app/annotationpaint/annotationpaint.h"
#include "app/docwindow/modiagrampainter.h"
#include "app/richtext/richdocument.h"
#include "document/document.h"
#include "document/moviewport.h"
#include "import/gaussianloader.h"
#include "import/moUnitRead.h"
#include "orbitals/atomgroups.h"
#include "orbitals/calculation.h"
#include "orbitals/levelbars.h"
#include "orbitals/orbital.h"
#include "orbitals/workmo.h"
#include "present/documentoptions.h"
#include "present/linetype.h"
#include "present/options.h"

namespace {

namespace fs = std::filesystem;
using namespace zt;

constexpr int kWidth = 1200, kHeight = 800;
constexpr int kCalculations = 5, kLevels = 300, kMarks = 50, kTurned = 10, kConnectors = 20;
constexpr double kLow = -25, kHigh = 10;  // the energy window, eV

std::string FixturePath() {
  const fs::path rel = fs::path("gaussian") / "dvb_sp.out";
  if (const char* env = std::getenv("ZT_FIXTURES_DIR")) return (fs::path(env) / rel).string();
  // The fixtures lie beside the source tree (../shared/fixtures); look from the program's folder
  // upwards, then from the current one.
  std::vector<fs::path> starts{fs::path(QCoreApplication::applicationDirPath().toStdString()), fs::current_path()};
  for (fs::path dir : starts) {
    for (int up = 0; up < 5 && !dir.empty(); ++up, dir = dir.parent_path()) {
      const fs::path candidate = dir / "shared" / "fixtures" / rel;
      std::error_code ec;
      if (fs::exists(candidate, ec)) return candidate.string();
      if (dir == dir.parent_path()) break;
    }
  }
  return (fs::path("..") / "shared" / "fixtures" / rel).string();
}

std::unique_ptr<TRichTextPicture> TextPicture(const std::string& plain) {
  const std::string rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}\\f0\\fs24 " + plain + "\\par}";
  QTextDocument doc;
  LoadRtf(doc, rtf);
  return RenderRichText(doc, MeasureRichText(doc));
}

// The document, its chart and the diagram painter, built once per benchmark.
struct TScene {
  TChartGeometry geometry;
  TChartStyle style;
  std::unique_ptr<TDocument> doc;
  std::unique_ptr<MoDiagramPainter> painter;
  ToolState tools;
  std::string error;

  explicit TScene(bool fragments) {
    SetupMoChart(geometry, style);
    geometry.SetClientSize(kWidth, kHeight);
    doc = std::make_unique<TDocument>(&geometry);
    TDocumentOptions& o = *doc->Options();
    o.GeneralOptions->Widt = kWidth;
    o.GeneralOptions->Heigh = kHeight;
    o.MoOptions->Width = 2;
    RegisterGaussianLoader();
    std::vector<TMoUnit*> units;
    for (int c = 0; c < kCalculations; ++c) {
      auto unit = TMoUnit::CreateEmpty();
      if (!ReadFile(Loaders(), *unit, FixturePath(), nullptr, 2)) {
        error = "cannot read " + FixturePath() + " (set ZT_FIXTURES_DIR)";
        return;
      }
      Spread(*unit, c);
      if (fragments) {
        unit->AtomsGroups()->AddNewGroupFromString("1-5,19", "ring", 0x000000FF);
        unit->AtomsGroups()->AddNewGroupFromString("9-10,14,16", "vinyl", 0x0000C000);
      }
      units.push_back(doc->AddCalculation(std::move(unit)));
    }
    doc->ApplyOptions();
    geometry.SetClientSize(kWidth, kHeight);
    geometry.SetMinMax(TAxisSide::Left, kLow, kHigh);
    doc->ReCalcSeriesPositions();
    if (fragments) doc->MOApp = 1;
    painter = std::make_unique<MoDiagramPainter>(doc.get(), geometry, style);
    painter->Tools = &tools;

    // Marks beside the bars, every fifth one turned.
    for (int i = 0; i < kMarks; ++i) {
      TMoUnit* u = units[static_cast<size_t>(i % kCalculations)];
      TMoSeries* bar = u->ListOfMoSeries()->Get((i * 37) % kLevels);
      auto m = TMoMark::CreateForLoad(doc->WorkMo.get(), doc->AllGraphicTools.get(), doc->MoChart);
      m->SetMetaFile(TextPicture("MO " + std::to_string(bar->ParentMo->GetOrbitalID())));
      m->FLeft = bar->LastPoint().X + 5;
      m->FCenterY = bar->ParentMo->Energy;
      if (i % (kMarks / kTurned) == 0) m->RotationAngle = 0.3 + 2.8 * i / kMarks;
      doc->MoMarks->Add(m);
    }
    // Dashed connectors with arrow heads between levels of neighbouring calculations.
    for (int i = 0; i < kConnectors; ++i) {
      TMoSeries* a = units[static_cast<size_t>(i % (kCalculations - 1))]->ListOfMoSeries()->Get((i * 13) % kLevels);
      TMoSeries* b = units[static_cast<size_t>(i % (kCalculations - 1) + 1)]->ListOfMoSeries()->Get((i * 13 + 7) % kLevels);
      auto c = TMoConnector::Create(a, b, doc->MoChart, doc->WorkMo.get(), doc->AllGraphicTools.get());
      c->LineStyle = 1 + i % 3;
      c->ArrowStartStyle = i % 2;
      c->ArrowEndStyle = 1 + i % 4;
      c->PenSize = 1.5;
      c->Color = 0x00404080;
      doc->MoConnectors->Add(c);
    }
    // One paint settles the layout (axis space, screen points, contributions).
    QImage warm(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
    painter->RenderDiagram(warm, 1, false);
  }

  // The calculation's 60 orbitals repeated to 300 levels evenly over the window (the lower half
  // occupied); coefficients stay those of the file.
  static void Spread(TMoUnit& unit, int c) {
    TCustomOrbitals* list = unit.MoList()->ActiveOrbitals();
    const int n = list->Count();
    for (int k = n; k < kLevels; ++k) {
      auto mo = std::make_unique<TMO>();
      mo->OccList = list->Get(k % n)->OccList;
      list->AddOrb(std::move(mo));
    }
    for (int k = 0; k < kLevels; ++k) {
      TCustomOrbital* mo = list->Get(k);
      mo->Energy = kLow + 0.5 + (kHigh - kLow - 1) * (k + 0.2 * c) / kLevels;
      mo->OccupationNum = k < kLevels / 2 ? 2 : 0;
      mo->SetOrbitalID(k + 1);
    }
    unit.MoList()->NumberOfAlphaOccOrbitals = kLevels / 2;
    unit.MoList()->NumberOfBetaOccOrbitals = kLevels / 2;
  }

  int VisibleBars() const {
    int n = 0;
    const TListOfMoUnit& list = *doc->WorkMo->ListOfMoUnit();
    for (int i = 0; i < list.Count(); ++i)
      for (int k = 0; k < list.Get(i)->ListOfMoSeries()->Count(); ++k) n += list.Get(i)->ListOfMoSeries()->Get(k)->GetVisible();
    return n;
  }
};

// The same shapes as plain QPainter calls: rectangles of the bars (or their pieces), dashed lines
// with filled heads, turned pictures.
struct TFlatList {
  struct TRectItem {
    QRect rect;
    QColor color;
  };
  struct TLineItem {
    QPointF a, b;
    QPen pen;
    std::vector<QPainterPath> heads;
  };
  struct TPictureItem {
    QPointF pivot;
    double angle;
    double top;
    const QPicture* picture;
  };
  std::vector<TRectItem> rects;
  std::vector<TLineItem> lines;
  std::vector<TPictureItem> pictures;
  QRect clip;

  explicit TFlatList(TScene& s) {
    const TRect p = s.geometry.PlotRect();
    clip = QRect(p.Left, p.Top, p.Right - p.Left + 1, p.Bottom - p.Top + 1);
    const TListOfMoUnit& list = *s.doc->WorkMo->ListOfMoUnit();
    for (int i = 0; i < list.Count(); ++i) {
      TMoUnit* u = list.Get(i);
      TListOfAtomsGroups* groups = u->AtomsGroups();
      const TRecMatrix* contr = s.doc->MOApp == 1 && groups ? groups->FContrSimple.get() : nullptr;
      for (int k = 0; k < u->ListOfMoSeries()->Count(); ++k) {
        const TMoSeries* bar = u->ListOfMoSeries()->Get(k);
        if (!bar->GetVisible()) continue;
        const TPoint a = bar->GetFirstScreenPoint(), b = bar->GetLastScreenPoint();
        const int t = std::max(1, bar->Size());
        if (!contr) {
          rects.push_back({QRect(a.X, a.Y - t / 2, b.X - a.X, t), ToQColor(bar->Color())});
          continue;
        }
        int x = a.X;
        for (int g = 0; g < contr->ColsN(); ++g) {
          const int dx = static_cast<int>(std::nearbyint((b.X - a.X) * contr->GetItem(k, g)));
          const TColor color = g < groups->Count() ? groups->Get(g)->Color : groups->RestGroupOfAtoms()->Color;
          if (dx > 0) rects.push_back({QRect(x, a.Y - t / 2, dx, t), ToQColor(color)});
          x += dx;
        }
      }
    }
    s.doc->MoConnectors->UpdateMoConnectors();
    for (int i = 0; i < s.doc->MoConnectors->Count(); ++i) {
      const TMoConnector& c = *s.doc->MoConnectors->Get(i);
      const TPoint a = c.FirstScreenPoint(), b = c.SecondScreenPoint();
      TLineItem line{QPointF(a.X + 0.5, a.Y + 0.5), QPointF(b.X + 0.5, b.Y + 0.5), MakePen(c.Color, c.PenSize, c.LineStyle), {}};
      const TArrowCap start = TArrow::GetArrow(c.ArrowStartStyle), end = TArrow::GetArrow(c.ArrowEndStyle);
      if (start.HasHead) line.heads.push_back(ArrowHeadPath(start, line.a, line.b, c.PenSize));
      if (end.HasHead) line.heads.push_back(ArrowHeadPath(end, line.b, line.a, c.PenSize));
      lines.push_back(std::move(line));
    }
    for (int i = 0; i < s.doc->MoMarks->Count(); ++i) {
      const TMoMark& m = *s.doc->MoMarks->Get(i);
      const auto* pic = dynamic_cast<const TRichTextPicture*>(m.MetaFile.get());
      if (!pic || !m.IsCanBeDrawn()) continue;
      pictures.push_back({QPointF(m.ScreenLeft(), m.ScreenMiddleY()), MarkDrawAngle(m.RotationAngle),
                          -m.Height() / 2.0, &pic->Picture});
    }
  }

  void Draw(QPainter& painter, bool smooth) const {
    painter.setClipRect(clip);
    painter.setRenderHint(QPainter::Antialiasing, smooth);
    for (const TRectItem& r : rects) painter.fillRect(r.rect, r.color);
    painter.setRenderHint(QPainter::Antialiasing, true);
    for (const TLineItem& l : lines) {
      painter.setPen(l.pen);
      painter.drawLine(l.a, l.b);
      for (const QPainterPath& h : l.heads) painter.fillPath(h, l.pen.color());
    }
    painter.setPen(Qt::black);  // what the pictures' text takes
    painter.setBrush(Qt::NoBrush);
    for (const TPictureItem& p : pictures) {
      painter.save();
      painter.translate(p.pivot);
      if (p.angle != 0) painter.rotate(p.angle);
      painter.drawPicture(QPointF(0, p.top), *p.picture);
      painter.restore();
    }
  }
};

// Built on first use, freed before the application object goes.
std::unique_ptr<TScene> gPlain, gSplit;
TScene& Scene(bool fragments) {
  std::unique_ptr<TScene>& s = fragments ? gSplit : gPlain;
  if (!s) s = std::make_unique<TScene>(fragments);
  return *s;
}

void Counters(benchmark::State& state, TScene& s) {
  state.counters["bars"] = s.VisibleBars();
  state.counters["marks"] = s.doc->MoMarks->Count();
  state.counters["connectors"] = s.doc->MoConnectors->Count();
}

// The diagram painter: the screen's paint (1x, overlays considered) or an export at k x.
void Diagram(benchmark::State& state, bool fragments, int k) {
  TScene& s = Scene(fragments);
  if (!s.error.empty()) {
    state.SkipWithError(s.error.c_str());
    return;
  }
  QImage image(kWidth * k, kHeight * k, QImage::Format_ARGB32_Premultiplied);
  for (auto _ : state) {
    s.painter->RenderDiagram(image, k, k > 1);
    benchmark::DoNotOptimize(image.constBits());
  }
  Counters(state, s);
}

// The reference: ground and axis by the chart kit, then the flat list.
void Flat(benchmark::State& state, bool fragments, int k) {
  TScene& s = Scene(fragments);
  if (!s.error.empty()) {
    state.SkipWithError(s.error.c_str());
    return;
  }
  const TFlatList flat(s);
  QImage image(kWidth * k, kHeight * k, QImage::Format_ARGB32_Premultiplied);
  for (auto _ : state) {
    QPainter painter(&image);
    if (k > 1) painter.scale(k, k);
    PaintChart(painter, s.geometry, s.style, TChartHooks{}, k > 1, k);
    flat.Draw(painter, k > 1);
    painter.end();
    benchmark::DoNotOptimize(image.constBits());
  }
  Counters(state, s);
  state.counters["rects"] = static_cast<double>(flat.rects.size());
}

void BM_MoDiagram_1x(benchmark::State& s) { Diagram(s, false, 1); }
void BM_MoDiagram_1x_FlatReference(benchmark::State& s) { Flat(s, false, 1); }
void BM_MoDiagram_4x(benchmark::State& s) { Diagram(s, false, 4); }
void BM_MoDiagram_4x_FlatReference(benchmark::State& s) { Flat(s, false, 4); }
void BM_MoDiagram_1x_Fragments(benchmark::State& s) { Diagram(s, true, 1); }
void BM_MoDiagram_1x_Fragments_FlatReference(benchmark::State& s) { Flat(s, true, 1); }

// The chart kit's ground and energy axis alone (what both sides above include).
void BM_MoChart_GroundAndAxisOnly(benchmark::State& state) {
  TScene& s = Scene(false);
  if (!s.error.empty()) {
    state.SkipWithError(s.error.c_str());
    return;
  }
  QImage image(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
  for (auto _ : state) {
    QPainter painter(&image);
    PaintChart(painter, s.geometry, s.style, TChartHooks{}, false, 1);
    painter.end();
    benchmark::DoNotOptimize(image.constBits());
  }
}

BENCHMARK(BM_MoDiagram_1x)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MoDiagram_1x_FlatReference)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MoDiagram_4x)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MoDiagram_4x_FlatReference)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MoDiagram_1x_Fragments)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MoDiagram_1x_Fragments_FlatReference)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MoChart_GroundAndAxisOnly)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (!std::getenv("QT_QPA_PLATFORM") && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  gPlain.reset();
  gSplit.reset();
  return 0;
}
