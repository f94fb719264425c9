// The MO diagram of a real calculation (Gaussian dvb_sp.out through the readers), painted
// offscreen at 1x, 4x and into SVG, written into the build tree: bars on the rows the geometry
// gives their energies, degenerate levels side by side, electron pairs, marks, the screen-only
// overlays and the purity of exports, fragment pieces of the bars, excitation arrows and
// correlation lines, the angles marks and pictures are drawn at (recorded from the paint), the
// overlays kept inside the plot, failing steps; and documents that give the painter nothing
// sensible.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QFontMetricsF>
#include <QPaintEngine>
#include <QPainter>
#include <QPicture>
#include <QSvgRenderer>
#include <QTextDocument>

#include <unistd.h>

#include <climits>
#include <cmath>
#include <filesystem>
#include <limits>
#include <numbers>
#include <stdexcept>

#include "app/docwindow/modiagrampainter.h"
#include "app/richtext/richdocument.h"
#include "chart_test_util.h"
#include "core/format.h"
#include "doc_test_util.h"
#include "document/moviewport.h"
#include "orbitals/atomgroups.h"
#include "orbitals/levelbars.h"
#include "orbitals/transformers.h"
#include "orbitals/spectra.h"
#include "present/colors.h"
#include "present/documentoptions.h"
#include "present/options.h"

#ifdef ZT_MO_DIAGRAM_HAVE_IMPORT
#include "import/dirac.h"
#include "import/gaussian.h"
#include "import/gaussianloader.h"
#include "import/moUnitRead.h"
#endif

using namespace zt;
using namespace zt::doctest;
using zt_test::OutputDir;

namespace {

constexpr TColor kOcc = 0x007AE988;   // RGB 136, 233, 122
constexpr TColor kVirt = 0x00FF00FF;  // RGB 255, 0, 255
constexpr TColor kUp = 0x000000FF;    // red
constexpr TColor kDown = 0x00FF0000;  // blue

std::string Fixture(const std::string& rel) { return std::string(ZT_FIXTURES_DIR) + "/" + rel; }

QColor Rgb(TColor c) { return ToQColor(c); }

std::unique_ptr<TRichTextPicture> TextPicture(const std::string& plain) {
  const std::string rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}\\f0\\fs24 " + plain + "\\par}";
  QTextDocument doc;
  LoadRtf(doc, rtf);
  return RenderRichText(doc, MeasureRichText(doc));
}

struct TSpectrumOn : ISpectrumViewState {
  bool visible = true;
  bool Visible() const override { return visible; }
  int BasisIndex() const override { return 0; }
};

// A document on an 800 x 600 chart, with the diagram painter.
struct TDiagram {
  TChartGeometry geometry;
  TChartStyle style;
  std::unique_ptr<TDocument> doc;
  std::unique_ptr<MoDiagramPainter> painter;
  ToolState tools;
  TDiagram() {
    SetupMoChart(geometry, style);
    geometry.SetClientSize(800, 600);
    doc = std::make_unique<TDocument>(&geometry);
    TDocumentOptions& o = *doc->Options();
    o.GeneralOptions->Widt = 800;
    o.GeneralOptions->Heigh = 600;
    o.MoOptions->OccOrbsColor = kOcc;
    o.MoOptions->VirtOrbsColor = kVirt;
    o.MoOptions->ElectronOptions->UpColor = kUp;
    o.MoOptions->ElectronOptions->DownColor = kDown;
    o.MoOptions->ElectronOptions->Style = 0;
    painter = std::make_unique<MoDiagramPainter>(doc.get(), geometry, style);
    painter->Tools = &tools;
  }
  void Apply() {
    doc->ApplyOptions();
    geometry.SetClientSize(800, 600);
  }
  void Window(double lo, double hi) {
    geometry.SetMinMax(TAxisSide::Left, lo, hi);
    doc->ReCalcSeriesPositions();
  }
  QImage Screen() { return painter->RenderImage(1, false); }
  QImage Export(int k = 1) { return painter->RenderImage(k, true); }
  int Row(double e) const { return geometry.ValueToPixel(TAxisSide::Left, e); }
};

#ifdef ZT_MO_DIAGRAM_HAVE_IMPORT
TMoUnit* LoadDvb(TDiagram& d) {
  if (!std::filesystem::exists(Fixture("gaussian/dvb_sp.out"))) return nullptr;
  RegisterGaussianLoader();
  auto unit = TMoUnit::CreateEmpty();
  if (!ReadFile(Loaders(), *unit, Fixture("gaussian/dvb_sp.out"), nullptr, 2)) return nullptr;
  TMoUnit* u = d.doc->AddCalculation(std::move(unit));
  d.Apply();
  return u;
}
#endif

TMoSeries* Bar(TMoUnit* u, int moNumber) { return u->ListOfMoSeries()->Get(moNumber - 1); }

void Save(const QImage& img, const char* name) { img.save(OutputDir() + "/" + name); }


// A paint device that shows nothing and records, for every text item and image painted on it,
// the world transform in force and where it was put.
class TRecordingEngine : public QPaintEngine {
 public:
  struct TItem {
    bool Image = false;
    QString Text;
    QTransform Transform;
    QPointF At;  // local position of the item
    double Width = 0;  // advance of a text
    // Degrees clockwise on the screen, in [0, 360).
    double Angle() const {
      double a = std::atan2(Transform.m12(), Transform.m11()) * 180 / std::numbers::pi;
      return a < 0 ? a + 360 : a;
    }
    QPointF Device() const { return Transform.map(At); }
    QPointF DeviceEnd() const { return Transform.map(At + QPointF(Width, 0)); }
  };
  std::vector<TItem> Items;

  TRecordingEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}
  bool begin(QPaintDevice*) override { return true; }
  bool end() override { return true; }
  Type type() const override { return QPaintEngine::User; }
  void updateState(const QPaintEngineState& state) override {
    if (state.state() & QPaintEngine::DirtyTransform) transform_ = state.transform();
  }
  void drawPixmap(const QRectF& r, const QPixmap&, const QRectF&) override { Items.push_back({true, {}, transform_, r.topLeft()}); }
  void drawImage(const QRectF& r, const QImage&, const QRectF&, Qt::ImageConversionFlags) override {
    Items.push_back({true, {}, transform_, r.topLeft()});
  }
  void drawTextItem(const QPointF& p, const QTextItem& item) override {
    Items.push_back({false, item.text(), transform_, p, QFontMetricsF(item.font()).horizontalAdvance(item.text())});
  }
  void drawPath(const QPainterPath&) override {}
  void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}

 private:
  QTransform transform_;
};

class TRecordingDevice : public QPaintDevice {
 public:
  explicit TRecordingDevice(QSize size) : size_(size) {}
  ~TRecordingDevice() override = default;
  QPaintEngine* paintEngine() const override { return &engine_; }
  TRecordingEngine& Engine() { return engine_; }

 protected:
  int metric(PaintDeviceMetric m) const override {
    switch (m) {
      case PdmWidth: return size_.width();
      case PdmHeight: return size_.height();
      case PdmWidthMM: return size_.width() * 254 / 960;
      case PdmHeightMM: return size_.height() * 254 / 960;
      case PdmDpiX:
      case PdmDpiY:
      case PdmPhysicalDpiX:
      case PdmPhysicalDpiY: return 96;
      case PdmDepth: return 32;
      case PdmNumColors: return INT_MAX;
      case PdmDevicePixelRatio: return 1;
      case PdmDevicePixelRatioScaled: return static_cast<int>(QPaintDevice::devicePixelRatioFScale());
      default: return 0;
    }
  }

 private:
  QSize size_;
  mutable TRecordingEngine engine_;
};

// A transformer with a matrix given by hand: item (i, j) is the weight of source orbital j in
// target orbital i.
class THandTransformer : public TBasisTransformerSemiSimp {
 public:
  THandTransformer(TCustomOrbitals* source, TCustomOrbitals* target, std::unique_ptr<TQMatrix> m) : m_(std::move(m)) {
    SourceOrbsUnite.Add(source);
    TargetOrbsUnite.Add(target);
  }
  void Build() override { FMatrix = std::move(m_); }

 private:
  std::unique_ptr<TQMatrix> m_;
};

struct TCompositionOn : ICompositionViewState {
  bool visible = true, show = true;
  int basis = 1;
  bool Visible() const override { return visible; }
  int BasisIndex() const override { return basis; }
  bool ShowCorrelations() const override { return show; }
};

// The grey of white darkened by p percent.
int Grey(int percent) { return static_cast<int>(std::nearbyint(255.0 * (100 - percent) / 100)); }

}  // namespace

#ifdef ZT_MO_DIAGRAM_HAVE_IMPORT

TEST(MoDiagram, DivinylbenzeneBarsElectronsMarksAndExports) {
  TDiagram d;
  TMoUnit* u = LoadDvb(d);
  if (!u) GTEST_SKIP() << "fixture or importer missing";
  ASSERT_GE(u->ListOfMoSeries()->Count(), 37);
  d.Window(-12, 6);
  TMoSeries* homo = Bar(u, 35);
  TMoSeries* lumo = Bar(u, 36);
  EXPECT_NEAR(homo->ParentMo->Energy, -4.17, 0.01);
  EXPECT_NEAR(lumo->ParentMo->Energy, 1.02, 0.01);
  // Electron pairs on MOs 31 to 35.
  for (int mo = 31; mo <= 35; ++mo) {
    auto e = TMoElectr::Create(d.doc->MoChart, Bar(u, mo), d.doc->WorkMo.get(), d.doc->AllGraphicTools.get());
    e->ElectronType = 2;
    d.doc->MoElectrs->Add(e);
  }
  // "HOMO" and "LUMO" right of their bars.
  for (auto [bar, text] : {std::pair{homo, "HOMO"}, std::pair{lumo, "LUMO"}}) {
    auto m = TMoMark::CreateForLoad(d.doc->WorkMo.get(), d.doc->AllGraphicTools.get(), d.doc->MoChart);
    m->SetMetaFile(TextPicture(text));
    m->FLeft = bar->LastPoint().X + 40;
    m->FCenterY = bar->ParentMo->Energy;
    d.doc->MoMarks->Add(m);
  }

  const QImage img = d.Export(1);
  Save(img, "mo_dvb_1x.png");
  ASSERT_EQ(img.size(), QSize(800, 600));
  const TRect plot = d.geometry.PlotRect();
  int checked = 0;
  for (int k = 0; k < u->ListOfMoSeries()->Count(); ++k) {
    TMoSeries* bar = u->ListOfMoSeries()->Get(k);
    const double e = bar->ParentMo->Energy;
    if (e < -12 || e > 6 || !bar->GetVisible()) continue;
    const int y = d.Row(e);
    if (y - 1 <= plot.Top || y + 1 >= plot.Bottom) continue;
    const TPoint a = bar->GetFirstScreenPoint(), b = bar->GetLastScreenPoint();
    ASSERT_EQ(a.Y, y);
    const int x = (a.X + b.X) / 2 + 20;  // clear of the electrons in the middle
    const QColor want = Rgb(bar->IsOccupied() ? kOcc : kVirt);
    EXPECT_EQ(img.pixelColor(x, y), want) << "MO " << k + 1;
    ++checked;
  }
  EXPECT_GT(checked, 10);
  // Background one row above and below an isolated bar (the LUMO).
  const int xl = (lumo->GetFirstScreenPoint().X + lumo->GetLastScreenPoint().X) / 2 + 20;
  EXPECT_EQ(img.pixelColor(xl, d.Row(lumo->ParentMo->Energy) - 1), QColor(Qt::white));
  EXPECT_EQ(img.pixelColor(xl, d.Row(lumo->ParentMo->Energy) + 1), QColor(Qt::white));
  EXPECT_EQ(img.pixelColor(xl, d.Row(lumo->ParentMo->Energy)), Rgb(kVirt));
  // The pair on the HOMO: red on the left with its head low, blue on the right with its head high.
  const TPoint mid = homo->GetMiddleScreenPoint();
  auto reddish = [&](int x, int y) {
    const QColor c = img.pixelColor(x, y);
    return c.red() > 150 && c.blue() < 120 && c.green() < 120;
  };
  auto bluish = [&](int x, int y) {
    const QColor c = img.pixelColor(x, y);
    return c.blue() > 150 && c.red() < 120 && c.green() < 120;
  };
  EXPECT_TRUE(reddish(mid.X - 3, mid.Y - 6));
  EXPECT_TRUE(bluish(mid.X + 3, mid.Y + 6));
  // The head is wider than the shaft: at the lower end for red, the upper for blue.
  int redWideLow = 0, redWideHigh = 0, blueWideLow = 0, blueWideHigh = 0;
  for (int dy = 6; dy <= 12; ++dy) {
    redWideLow += reddish(mid.X - 4, mid.Y + dy) && reddish(mid.X - 2, mid.Y + dy);
    redWideHigh += reddish(mid.X - 4, mid.Y - dy) && reddish(mid.X - 2, mid.Y - dy);
    blueWideLow += bluish(mid.X + 2, mid.Y + dy) && bluish(mid.X + 4, mid.Y + dy);
    blueWideHigh += bluish(mid.X + 2, mid.Y - dy) && bluish(mid.X + 4, mid.Y - dy);
  }
  EXPECT_GT(redWideLow, redWideHigh);
  EXPECT_GT(blueWideHigh, blueWideLow);
  // No electrons on MO 36.
  const TPoint mid36 = lumo->GetMiddleScreenPoint();
  for (int dy = -12; dy <= 12; ++dy) EXPECT_FALSE(reddish(mid36.X - 3, mid36.Y + dy) || bluish(mid36.X + 3, mid36.Y + dy));
  // Marks: ink on the rows of their bars, right of the bars.
  for (TMoSeries* bar : {homo, lumo}) {
    const int y = d.Row(bar->ParentMo->Energy);
    const int x0 = d.geometry.XValueToPixel(bar->LastPoint().X + 40);
    int ink = 0;
    for (int x = x0; x < x0 + 50 && x < 800; ++x)
      for (int dy = -3; dy <= 3; ++dy) ink += qGray(img.pixel(x, y + dy)) < 100;
    EXPECT_GT(ink, 5);
  }

  // 4x: exactly four times the size.
  const QImage img4 = d.Export(4);
  Save(img4, "mo_dvb_4x.png");
  EXPECT_EQ(img4.size(), QSize(3200, 2400));
  // SVG: parses, has the chart's size, marks as vectors; rendered back at 1x puts the bars on the
  // same rows.
  const QByteArray svg = d.painter->RenderSvg();
  {
    QFile f(OutputDir() + "/mo_dvb.svg");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(svg);
  }
  EXPECT_FALSE(svg.contains("<image"));
  QSvgRenderer renderer(svg);
  ASSERT_TRUE(renderer.isValid());
  EXPECT_EQ(renderer.defaultSize(), QSize(800, 600));
  QImage back(800, 600, QImage::Format_ARGB32);
  back.fill(Qt::white);
  {
    QPainter p(&back);
    renderer.render(&p);
  }
  Save(back, "mo_dvb_svg_back.png");
  for (TMoSeries* bar : {homo, lumo}) {
    const int y = d.Row(bar->ParentMo->Energy);
    const int x = (bar->GetFirstScreenPoint().X + bar->GetLastScreenPoint().X) / 2 + 20;
    const QColor want = Rgb(bar->IsOccupied() ? kOcc : kVirt);
    bool found = false;
    for (int dy = -1; dy <= 1; ++dy) {
      const QColor c = back.pixelColor(x, y + dy);
      found |= std::abs(c.red() - want.red()) < 40 && std::abs(c.green() - want.green()) < 40 &&
               std::abs(c.blue() - want.blue()) < 40;
    }
    EXPECT_TRUE(found) << "MO " << bar->ParentMo->GetOrbitalID();
  }
}

#ifdef ZT_MO_DIAGRAM_HAVE_IMPORT
// DIRAC N2 with gerade and ungerade blocks: the 14 electrons fill 3 gerade and 4 ungerade
// spinors, and the diagram draws those 7 levels occupied (the ungerade ones between -16 and
// -0.6 Eh among them), the rest virtual.
TEST(MoDiagram, DiracGeradeAndUngeradeOccupiedLevels) {
  const std::string output = Fixture("dirac/dirac23_scheme6_N2.out");
  const std::string basis = std::string(ZT_TEST_DATA_DIR) + "/import/dirac/N_sto3g_uncontracted.basis.L";
  if (!std::filesystem::exists(output)) GTEST_SKIP() << "fixture missing";
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("zt_mo_dirac_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  struct Remove {
    std::filesystem::path p;
    ~Remove() { std::filesystem::remove_all(p); }
  } remove{dir};
  std::filesystem::copy_file(output, dir / "n2.out");
  std::filesystem::copy_file(basis, dir / "basis.L");
  TDiagram d;
  RegisterDiracLoader();
  auto unit = TMoUnit::CreateEmpty();
  ASSERT_TRUE(ReadFile(Loaders(), *unit, (dir / "n2.out").string(), nullptr, 15));
  TMoUnit* u = d.doc->AddCalculation(std::move(unit));
  d.Apply();
  EXPECT_EQ(u->MoList()->TotalNumberOfElectrons, 14);
  EXPECT_EQ(u->HOMONumber(), 7);
  // Energies in eV: the core pair near -421, the valence levels between -43 and -16, virtuals up.
  d.Window(-45, 30);
  const QImage img = d.Export(1);
  Save(img, "mo_dirac_n2.png");
  const TRect plot = d.geometry.PlotRect();
  int occupied = 0, virtuals = 0;
  for (int k = 0; k < u->ListOfMoSeries()->Count(); ++k) {
    TMoSeries* bar = u->ListOfMoSeries()->Get(k);
    const double e = bar->ParentMo->Energy;
    if (e < -45 || e > 30 || !bar->GetVisible()) continue;
    const int y = d.Row(e);
    if (y - 1 <= plot.Top || y + 1 >= plot.Bottom) continue;
    const TPoint a = bar->GetFirstScreenPoint(), b = bar->GetLastScreenPoint();
    const int x = (a.X + b.X) / 2 + 20;
    const bool occ = e < 0;  // every spinor below zero holds electrons here
    EXPECT_EQ(bar->IsOccupied(), occ) << "level " << k + 1 << " at " << e << " eV";
    EXPECT_EQ(img.pixelColor(x, y), Rgb(occ ? kOcc : kVirt)) << "level " << k + 1;
    (occ ? occupied : virtuals) += 1;
  }
  EXPECT_EQ(occupied, 5);  // the two core levels lie below the window
  EXPECT_GT(virtuals, 3);
}
#endif

TEST(MoDiagram, DegenerateLevelsSideBySide) {
  TDiagram d;
  TMoUnit* u = LoadDvb(d);
  if (!u) GTEST_SKIP() << "fixture or importer missing";
  // MOs 3 and 4 share one energy: one row, two bars with background between them.
  for (int appear : {0, 1}) {
    SCOPED_TRACE(appear);
    d.doc->Options()->MoOptions->MOAppearence = appear;
    d.Apply();
    d.Window(-272.5, -272.2);
    TMoSeries* a = Bar(u, 3);
    TMoSeries* b = Bar(u, 4);
    ASSERT_DOUBLE_EQ(a->ParentMo->Energy, b->ParentMo->Energy);
    const QImage img = d.Export();
    Save(img, appear == 0 ? "mo_dvb_degenerate_0.png" : "mo_dvb_degenerate_1.png");
    const int y = a->GetFirstScreenPoint().Y;
    EXPECT_EQ(b->GetFirstScreenPoint().Y, y);
    const TMoSeries* left = a->GetFirstScreenPoint().X < b->GetFirstScreenPoint().X ? a : b;
    const TMoSeries* right = left == a ? b : a;
    ASSERT_LT(left->GetLastScreenPoint().X, right->GetFirstScreenPoint().X);
    EXPECT_EQ(img.pixelColor(left->GetMiddleScreenPoint().X, y), Rgb(kOcc));
    EXPECT_EQ(img.pixelColor(right->GetMiddleScreenPoint().X, y), Rgb(kOcc));
    EXPECT_EQ(img.pixelColor((left->GetLastScreenPoint().X + right->GetFirstScreenPoint().X) / 2, y),
              QColor(Qt::white));
  }
  // Degeneracy within 0.06 eV puts MOs 23 and 24 (0.051 eV apart) on the row of their mean.
  d.doc->Options()->MoOptions->MOAppearence = 0;
  d.doc->Options()->MoOptions->UseAccuracy = true;
  d.doc->Options()->MoOptions->Accuracy = 0.06;
  d.Apply();
  d.Window(-12, 6);
  const double e23 = Bar(u, 23)->ParentMo->Energy, e24 = Bar(u, 24)->ParentMo->Energy;
  ASSERT_NEAR(std::fabs(e23 - e24), 0.051, 0.002);
  EXPECT_EQ(Bar(u, 23)->GetFirstScreenPoint().Y, Bar(u, 24)->GetFirstScreenPoint().Y);
  EXPECT_NEAR(Bar(u, 23)->FirstPoint().Y, (e23 + e24) / 2, 1e-9);
  d.doc->Options()->MoOptions->Accuracy = 0.05;
  d.Apply();
  d.Window(-12, 6);
  EXPECT_NE(Bar(u, 23)->FirstPoint().Y, Bar(u, 24)->FirstPoint().Y);
}

TEST(MoDiagram, ScreenOverlaysAndExportPurity) {
  TDiagram d;
  TMoUnit* u = LoadDvb(d);
  if (!u) GTEST_SKIP() << "fixture or importer missing";
  d.Window(-12, 6);
  TMoSeries* homo = Bar(u, 35);
  auto m = TMoMark::CreateForLoad(d.doc->WorkMo.get(), d.doc->AllGraphicTools.get(), d.doc->MoChart);
  m->SetMetaFile(TextPicture("HOMO"));
  m->FLeft = homo->LastPoint().X + 40;
  m->FCenterY = homo->ParentMo->Energy;
  d.doc->MoMarks->Add(m);
  const QImage clean = d.Export();

  // Hover, active level, selection, rubber band, interval drag and a half-made connector.
  d.doc->Options()->MoOptions->Width = 3;
  d.Apply();
  d.Window(-12, 6);
  const QImage cleanWide = d.Export();
  d.tools.SetAct(DRAW_CONNECTOR);
  d.doc->ActiveSer = homo;
  MoViewport vp(*d.doc);
  vp.SetActiveSer(homo);
  homo->Selected = true;
  m->Selected = true;
  d.doc->AllGraphicTools->SelectedToolComponents.Add(m.get());
  d.painter->Gesture.CreatingNewSel = true;
  d.painter->Gesture.FirstSelPoint = QPoint(100, 100);
  d.painter->Gesture.SecondSelPoint = QPoint(300, 200);
  d.painter->Gesture.CreatingNewEnergyRange = true;
  d.painter->Gesture.FirstEnergyRange = -2;
  d.painter->Gesture.SecondEnergyRange = -1;
  auto point = TMoPoint::Create(d.doc->MoChart, d.doc->AllGraphicTools.get(), d.doc->WorkMo.get());
  point->SetScreenPos(600, 300);
  d.painter->Gesture.FirstGraphicMoComp = Bar(u, 36);
  d.painter->Gesture.SecondGrMoCompTmp = point.get();
  d.painter->Gesture.MoPointCurrent = point.get();

  // Apart from the active level's colour (not an overlay) the export is the clean picture.
  vp.UnSetActiveSer(homo);
  d.doc->ActiveSer = nullptr;
  EXPECT_EQ(d.Export(), cleanWide);
  vp.SetActiveSer(homo);
  d.doc->ActiveSer = homo;
  homo->Selected = true;
  const QImage screen = d.Screen();
  Save(screen, "mo_dvb_screen_overlays.png");
  EXPECT_NE(screen, d.Export());
  // The hover frame ($F0CAA6, 3 px) and the label box of the hovered level.
  const TPoint a = homo->GetFirstScreenPoint(), b = homo->GetLastScreenPoint();
  EXPECT_EQ(screen.pixelColor(a.X + 10, a.Y - 6), Rgb(0x00F0CAA6));
  EXPECT_EQ(screen.pixelColor(b.X + 4, a.Y - 5), QColor(255, 251, 240));
  // Width 3 rows beside the black marker are the darkened occupied colour.
  EXPECT_EQ(screen.pixelColor(a.X + 30, a.Y), QColor(Qt::black));
  EXPECT_EQ(screen.pixelColor(a.X + 30, a.Y - 1), QColor(82, 140, 73));
  EXPECT_EQ(screen.pixelColor(a.X + 30, a.Y + 1), QColor(82, 140, 73));
  // No black marker in an export.
  EXPECT_EQ(d.Export().pixelColor(a.X + 30, a.Y), QColor(82, 140, 73));
  // The hover flag of the level is cleared by the screen paint.
  EXPECT_FALSE(homo->Selected);
  (void)clean;
}

TEST(MoDiagram, ExcitationArrowsOfTheActiveState) {
  TDiagram d;
  TMoUnit* u = LoadDvb(d);
  if (!u || !std::filesystem::exists(Fixture("gaussian/dvb_td.out"))) GTEST_SKIP() << "fixture or importer missing";
  int line = 0;
  std::unique_ptr<TCISCalculatedSpectr> s = TGaussianReader::ReadCISSpectrum(Fixture("gaussian/dvb_td.out"), line);
  ASSERT_TRUE(s);
  s->Visible = true;
  TCalculatedSpectr* sp = s.get();
  u->WorkExS()->CalculatedSpectrs->Add(s.release());
  u->WorkExS()->SetActiveCalculatedSpectr(sp);
  sp->SetActiveExcitedStateIndex(0);
  ASSERT_TRUE(u->WorkExS()->ActiveExcitedState());
  d.Window(-12, 6);
  TSpectrumOn spectrum;
  d.painter->SpectrumView = &spectrum;
  const QImage img = d.Export();
  Save(img, "mo_dvb_excitations.png");
  TMoSeries* b34 = Bar(u, 34);
  TMoSeries* b35 = Bar(u, 35);
  TMoSeries* b36 = Bar(u, 36);
  const int x1 = b35->GetFirstScreenPoint().X, x2 = b35->GetLastScreenPoint().X;
  ASSERT_EQ(b34->GetFirstScreenPoint().X, x1);
  ASSERT_EQ(b36->GetFirstScreenPoint().X, x1);
  const int w = x2 - x1;
  struct TArrow {
    int k;
    TMoSeries* from;
    TMoSeries* to;
    int grey;
  };
  const TArrow arrows[] = {{1, b34, b36, 166}, {2, b35, Bar(u, 37), 181}, {3, b35, b36, 196}};
  for (const TArrow& a : arrows) {
    SCOPED_TRACE(a.k);
    const int x = x1 + RoundToInt(w * 0.8 / 3 * a.k) + RoundToInt(w * 0.1);
    const int ymid = (a.from->GetFirstScreenPoint().Y + a.to->GetFirstScreenPoint().Y) / 2;
    const QColor c = img.pixelColor(x, ymid);
    EXPECT_NEAR(c.red(), a.grey, 2);
    EXPECT_EQ(c.red(), c.green());
    EXPECT_EQ(c.red(), c.blue());
    // vertical: the same column just inside both ends (the to-level lies above the from-level)
    for (int y : {a.from->GetFirstScreenPoint().Y - 4, a.to->GetFirstScreenPoint().Y + 4})
      EXPECT_NEAR(img.pixelColor(x, y).red(), a.grey, 2) << y;
    EXPECT_EQ(img.pixelColor(x - 3, ymid), QColor(Qt::white));
    EXPECT_EQ(img.pixelColor(x + 3, ymid), QColor(Qt::white));
  }
  spectrum.visible = false;
  const QImage none = d.Export();
  const int x = x1 + RoundToInt(w * 0.8 / 3) + RoundToInt(w * 0.1);
  EXPECT_EQ(none.pixelColor(x, (b34->GetFirstScreenPoint().Y + b36->GetFirstScreenPoint().Y) / 2), QColor(Qt::white));
}

// MOApp 1: every bar is at least 3 px thick and split into its fragments' pieces, left to right in
// group order with the rest group last, each round(W c) wide with c recomputed per orbital; a
// group added later is drawn at once (the table is not kept past a change of its groups).
TEST(MoDiagram, FragmentContributionsOnTheBars) {
  TDiagram d;
  TMoUnit* u = LoadDvb(d);
  if (!u) GTEST_SKIP() << "fixture or importer missing";
  TListOfAtomsGroups* groups = u->AtomsGroups();
  ASSERT_TRUE(groups);
  const TColor kRing = 0x000000FF, kVinyl = 0x0000C000, kOther = 0x00FF0000;
  ASSERT_TRUE(groups->AddNewGroupFromString("1-5,19", "ring", kRing).KindOfRep.Contains(kAllGood));
  ASSERT_TRUE(groups->AddNewGroupFromString("9-10", "vinyl", kVinyl).KindOfRep.Contains(kAllGood));
  d.doc->MOApp = 1;
  d.doc->SetContributionType(0);
  d.Window(-12, 6);

  auto check = [&](const std::vector<TColor>& colors, const char* picture) {
    const QImage img = d.Export();
    Save(img, picture);
    const TRect plot = d.geometry.PlotRect();
    std::vector<TGroupOfAtoms*> parts;
    for (int g = 0; g < groups->Count(); ++g) parts.push_back(groups->Get(g));
    parts.push_back(groups->RestGroupOfAtoms());
    ASSERT_EQ(parts.size(), colors.size());
    int checked = 0;
    for (int k = 0; k < u->ListOfMoSeries()->Count(); ++k) {
      SCOPED_TRACE(k + 1);
      TMoSeries* bar = u->ListOfMoSeries()->Get(k);
      EXPECT_GE(bar->Size(), 3);
      const TPoint a = bar->GetFirstScreenPoint(), b = bar->GetLastScreenPoint();
      if (!bar->GetVisible() || a.Y - 3 <= plot.Top || a.Y + 3 >= plot.Bottom) continue;
      // levels a few rows apart overlap: only bars with their three rows to themselves
      bool crowded = false;
      for (int j = 0; j < u->ListOfMoSeries()->Count(); ++j) {
        const TMoSeries* other = u->ListOfMoSeries()->Get(j);
        if (j == k || !other->GetVisible()) continue;
        const TPoint oa = other->GetFirstScreenPoint(), ob = other->GetLastScreenPoint();
        crowded |= std::abs(oa.Y - a.Y) <= 3 && oa.X < b.X && ob.X > a.X;
      }
      if (crowded) continue;
      const int w = b.X - a.X;
      int sum = 0, x = a.X;
      for (size_t g = 0; g < parts.size(); ++g) {
        const double c = parts[g]->GetGroupContribution(bar->ParentMo->OccList, nullptr, 0);
        const int dx = RoundToInt(w * c);
        ASSERT_GE(dx, 0);
        // the piece covers its columns on all three rows
        for (int px = x; px < x + dx; ++px)
          for (int dy = -1; dy <= 1; ++dy) ASSERT_EQ(img.pixelColor(px, a.Y + dy), Rgb(colors[g])) << px << "," << dy;
        sum += dx;
        x += dx;
      }
      EXPECT_LE(std::abs(sum - w), static_cast<int>(parts.size()));
      EXPECT_NE(img.pixelColor((a.X + b.X) / 2, a.Y - 2), Rgb(colors[0]));
      ++checked;
    }
    EXPECT_GT(checked, 10);
  };
  check({kRing, kVinyl, kRestGroupColor}, "mo_dvb_fragments.png");
  // The table the bars were drawn from holds the recomputed numbers.
  ASSERT_TRUE(groups->FContrSimple);
  for (int k = 0; k < u->ListOfMoSeries()->Count(); ++k)
    EXPECT_NEAR(groups->FContrSimple->GetItem(k, 0),
                groups->Get(0)->GetGroupContribution(u->ListOfMoSeries()->Get(k)->ParentMo->OccList, nullptr, 0), 1e-12);

  ASSERT_TRUE(groups->AddNewGroupFromString("14,16", "other vinyl", kOther).KindOfRep.Contains(kAllGood));
  check({kRing, kVinyl, kOther, kRestGroupColor}, "mo_dvb_fragments_3.png");
}

#endif  // ZT_MO_DIAGRAM_HAVE_IMPORT

// The three marks: a half turn is drawn at 180.05 degrees, a turn short of 2 pi by 5e-5 and an
// unturned one are drawn unturned, a picture at angle 0 at 0.1 degree; the quarter turn puts its
// text below its pivot, where the hit test finds it.
TEST(MoDiagram, RotationOfMarksAndPicturesAsDrawn) {
  TDiagram d;
  TMoUnit* u = d.doc->AddCalculation(SmallUnit(6, -10, 1));
  d.Apply();
  d.Window(-12, 0);
  const double left = Bar(u, 1)->LastPoint().X + 60;  // right of the bars, clear of the axis
  auto mark = [&](const char* text, double angle, double y) {
    auto m = TMoMark::CreateForLoad(d.doc->WorkMo.get(), d.doc->AllGraphicTools.get(), d.doc->MoChart);
    m->SetMetaFile(TextPicture(text));
    m->FLeft = left;
    m->FCenterY = y;
    m->RotationAngle = angle;
    d.doc->MoMarks->Add(m);
    return m;
  };
  auto half = mark("Half", std::numbers::pi, -2);
  auto full = mark("Full", 2 * std::numbers::pi - 5e-5, -4.5);
  auto plain = mark("Plain", 0, -7);
  auto quarter = mark("Quarter", std::numbers::pi / 2, -10);
  auto picture = NewImage(*d.doc, 20, 10, 700, -6);
  picture->RotationAngle = 0;

  for (bool exporting : {true, false}) {
    SCOPED_TRACE(exporting);
    TRecordingDevice device(d.painter->ChartSize());
    d.painter->RenderDiagram(device, 1, exporting);
    const auto& items = device.Engine().Items;
    const TRect plot = d.geometry.PlotRect();
    // Each text item belongs to the mark whose pivot is nearest.
    std::vector<std::shared_ptr<TMoMark>> marks{half, full, plain, quarter};
    std::vector<std::vector<const TRecordingEngine::TItem*>> of(marks.size());
    int images = 0;
    for (const auto& item : items) {
      if (item.Image) {
        ++images;
        EXPECT_NEAR(item.Angle(), 0.1, 1e-9);
        EXPECT_NEAR(item.Transform.dx(), picture->ScreenLeft(), 1e-9);
        continue;
      }
      const QPointF at = item.Device();
      if (at.x() <= plot.Left) continue;  // the energy axis' labels and title
      size_t best = 0;
      double bestD = 1e300;
      for (size_t i = 0; i < marks.size(); ++i) {
        const double dd = std::hypot(at.x() - marks[i]->ScreenLeft(), at.y() - marks[i]->ScreenMiddleY());
        if (dd < bestD) bestD = dd, best = i;
      }
      of[best].push_back(&item);
    }
    EXPECT_EQ(images, 1);
    for (size_t i = 0; i < marks.size(); ++i) ASSERT_FALSE(of[i].empty()) << i;
    for (const auto* it : of[0]) EXPECT_NEAR(it->Angle(), 180.05, 1e-9);
    for (size_t i : {1, 2}) {
      for (const auto* it : of[i]) {
        EXPECT_NEAR(it->Transform.m12(), 0, 1e-12);
        EXPECT_GT(it->Transform.m11(), 0);
        EXPECT_GT(it->Device().x(), marks[i]->ScreenLeft() - 1);  // text to the right of the pivot
        EXPECT_GT(it->DeviceEnd().x(), it->Device().x());
      }
    }
    for (const auto* it : of[3]) {
      EXPECT_NEAR(it->Angle(), 90, 1e-9);
      EXPECT_GE(it->Device().y(), quarter->ScreenMiddleY());  // below the pivot
      EXPECT_GT(it->DeviceEnd().y(), it->Device().y() + 10);
      EXPECT_LE(std::fabs(it->Device().x() - quarter->ScreenLeft()), quarter->Height());
    }
  }
  // The hit test agrees: the quarter turn below its pivot, the half turn left of it.
  const int qx = quarter->ScreenLeft(), qy = quarter->ScreenMiddleY();
  EXPECT_TRUE(quarter->IsMouseOn(qx, qy + quarter->Width() / 2));
  EXPECT_FALSE(quarter->IsMouseOn(qx, qy - quarter->Width() / 2));
  const int hx = half->ScreenLeft(), hy = half->ScreenMiddleY();
  EXPECT_TRUE(half->IsMouseOn(hx - half->Width() / 2, hy));
  EXPECT_FALSE(half->IsMouseOn(hx + half->Width() / 2, hy));
}

// Correlation lines from the active level to the orbitals it is made of (c^2 > 0.1), pen 2 in
// white darkened by 15 + round(85 c^2) percent, in screen and export alike; none unless the
// composition window is visible, past its first basis and asked to show them, and a level is
// active.
TEST(MoDiagram, CorrelationLinesOfTheActiveLevel) {
  TDiagram d;
  TMoUnit* src = d.doc->AddCalculation(SmallUnit(6, -11, 1.5));
  TMoUnit* dst = d.doc->AddCalculation(SmallUnit(6, -10, 1));
  d.Apply();
  d.Window(-12, 0);
  // Target orbital 3 of the second calculation = 0.85 (1) - 0.5 (4) + 0.166 (5) of the first.
  auto m = std::make_unique<TQMatrix>(6);
  m->SetItem(2, 0, 0.85);
  m->SetItem(2, 3, -0.5);
  m->SetItem(2, 4, 0.166);
  m->SetItem(0, 1, 0.99);  // another target orbital: not drawn
  auto* all = dynamic_cast<TBasisTransformersGeneral*>(d.doc->WorkMo->AllBasisTransformers());
  ASSERT_TRUE(all);
  all->Append(std::make_unique<THandTransformer>(src->MoList()->ActiveOrbitals(), dst->MoList()->ActiveOrbitals(),
                                                 std::move(m)));
  TMoSeries* active = Bar(dst, 3);
  MoViewport vp(*d.doc);
  d.doc->ActiveSer = active;
  TCompositionOn view;
  d.painter->CompositionView = &view;

  // The middle of the line to a source bar: the two bars' facing ends.
  auto middle = [&](TMoSeries* from) {
    const TPoint a = from->GetLastScreenPoint(), b = active->GetFirstScreenPoint();
    return QPoint((a.X + b.X) / 2, (a.Y + b.Y) / 2);
  };
  // The darkest grey near a point (the line is anti-aliased).
  auto darkest = [](const QImage& img, QPoint p) {
    int best = 255;
    for (int dy = -2; dy <= 2; ++dy)
      for (int dx = -2; dx <= 2; ++dx) {
        const QColor c = img.pixelColor(p.x() + dx, p.y() + dy);
        if (c.red() == c.green() && c.green() == c.blue()) best = std::min(best, c.red());
      }
    return best;
  };
  ASSERT_LT(Bar(src, 6)->GetLastScreenPoint().X, active->GetFirstScreenPoint().X);
  for (bool exporting : {true, false}) {
    SCOPED_TRACE(exporting);
    const QImage img = d.painter->RenderImage(1, exporting);
    Save(img, exporting ? "mo_correlations.png" : "mo_correlations_screen.png");
    EXPECT_NEAR(darkest(img, middle(Bar(src, 1))), Grey(15 + 61), 3);  // c^2 0.7225
    EXPECT_NEAR(darkest(img, middle(Bar(src, 4))), Grey(15 + 21), 3);  // c^2 0.25
    EXPECT_EQ(darkest(img, middle(Bar(src, 5))), 255);                 // c^2 0.028: none
    EXPECT_EQ(darkest(img, middle(Bar(src, 2))), 255);
  }
  const QImage with = d.Export();
  const QPoint probe = middle(Bar(src, 1));
  auto none = [&](const char* why) {
    SCOPED_TRACE(why);
    EXPECT_EQ(darkest(d.Export(), probe), 255);
  };
  view.show = false;
  none("not asked for");
  view.show = true;
  view.basis = 0;
  none("first basis entry");
  view.basis = 2;
  none("no such transformer");
  view.basis = 1;
  view.visible = false;
  none("window hidden");
  view.visible = true;
  d.doc->ActiveSer = nullptr;
  none("no active level");
  d.doc->ActiveSer = active;
  d.doc->SetVisible(src, false, false);
  d.Apply();
  d.Window(-12, 0);
  EXPECT_EQ(darkest(d.Export(), middle(Bar(src, 1))), 255);
  (void)with;
  (void)vp;
}

// The energy interval being dragged reaches past the plot on the right and is cut at the plot's
// last column; so are the rubber band and the hover label of a level at the plot's edge.
TEST(MoDiagram, IntervalBandIsCutAtThePlot) {
  TDiagram d;
  d.doc->AddCalculation(SmallUnit(6, -10, 1));
  d.Apply();
  d.Window(-12, 0);
  auto m = TMoMark::CreateForLoad(d.doc->WorkMo.get(), d.doc->AllGraphicTools.get(), d.doc->MoChart);
  m->SetMetaFile(TextPicture("Mark"));
  m->FLeft = 100;
  m->FCenterY = -2;
  m->RotationAngle = 0.7;
  d.doc->MoMarks->Add(m);
  d.painter->Gesture.CreatingNewEnergyRange = true;
  d.painter->Gesture.FirstEnergyRange = -6;
  d.painter->Gesture.SecondEnergyRange = -4;
  d.Screen();  // the layout of the axis decides the plot
  const TRect plot = d.geometry.PlotRect();
  ASSERT_LT(plot.Right, 800 - 5);
  d.painter->Gesture.CreatingNewSel = true;
  d.painter->Gesture.FirstSelPoint = QPoint(plot.Right - 40, d.Row(-6) + 20);
  d.painter->Gesture.SecondSelPoint = QPoint(799, 599);
  const QImage img = d.Screen();
  Save(img, "mo_interval_band.png");
  const QColor band = Rgb(MoDiagramPainter::kHoverColor);
  const int top = d.Row(-4), bottom = d.Row(-6);
  // the band's top and bottom edges run up to the plot's last column ...
  EXPECT_EQ(img.pixelColor(plot.Right - 50, top), band);
  EXPECT_EQ(img.pixelColor(plot.Right, top), band);
  EXPECT_EQ(img.pixelColor(plot.Right, bottom - 1), band);
  // ... and nothing of it, nor of the rubber band, lies right of the plot or below it
  for (int x = plot.Right + 1; x < 800; ++x)
    for (int y = 0; y < 600; ++y) ASSERT_EQ(img.pixelColor(x, y), QColor(Qt::white)) << x << "," << y;
  for (int y = plot.Bottom + 1; y < 600; ++y) ASSERT_EQ(img.pixelColor(plot.Right - 10, y), QColor(Qt::white)) << y;
  // Left, the band starts 4 px into the plot.
  EXPECT_EQ(img.pixelColor(plot.Left + 4, (top + bottom) / 2), band);
  EXPECT_EQ(img.pixelColor(plot.Left + 2, (top + bottom) / 2), QColor(Qt::white));
}

// A step that fails is skipped for that paint and reported once however often it fails again; the
// steps after it still draw, in the painter's state as it was before the failing step.
TEST(MoDiagram, AFailingStepIsSkippedAndLoggedOnce) {
  TDiagram d;
  TMoUnit* u = d.doc->AddCalculation(SmallUnit(6, -10, 1));
  d.Apply();
  d.Window(-12, 0);
  auto m = TMoMark::CreateForLoad(d.doc->WorkMo.get(), d.doc->AllGraphicTools.get(), d.doc->MoChart);
  m->SetMetaFile(TextPicture("Mark"));
  m->FLeft = Bar(u, 1)->LastPoint().X + 40;
  m->FCenterY = -3;
  d.doc->MoMarks->Add(m);
  std::vector<std::string> errors;
  d.painter->OnStepError = [&](const std::string& e) { errors.push_back(e); };
  // The provisional connector takes its format from the main window, which fails here.
  d.tools.SetAct(DRAW_CONNECTOR);
  auto point = TMoPoint::Create(d.doc->MoChart, d.doc->AllGraphicTools.get(), d.doc->WorkMo.get());
  point->SetScreenPos(500, 300);
  d.painter->Gesture.FirstGraphicMoComp = Bar(u, 2);
  d.painter->Gesture.SecondGrMoCompTmp = point.get();
  d.painter->Gesture.MoPointCurrent = point.get();
  d.painter->ConnectorFormat = [](TMoConnector&) { throw std::runtime_error("no connector format"); };
  d.painter->Gesture.CreatingNewEnergyRange = true;
  d.painter->Gesture.FirstEnergyRange = -6;
  d.painter->Gesture.SecondEnergyRange = -4;
  QImage img;
  for (int i = 0; i < 3; ++i) EXPECT_NO_THROW(img = d.Screen());
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("connectors"), std::string::npos);
  EXPECT_NE(errors[0].find("no connector format"), std::string::npos);
  // The mark (a later step) is drawn, and the band is still cut at the plot.
  const int y = m->ScreenMiddleY(), x0 = m->ScreenLeft();
  int ink = 0;
  for (int x = x0; x < x0 + 40; ++x)
    for (int dy = -4; dy <= 4; ++dy) ink += qGray(img.pixel(x, y + dy)) < 100;
  EXPECT_GT(ink, 5);
  const TRect plot = d.geometry.PlotRect();
  EXPECT_EQ(img.pixelColor(plot.Right, d.Row(-4)), Rgb(MoDiagramPainter::kHoverColor));
  for (int x = plot.Right + 1; x < 800; ++x) EXPECT_EQ(img.pixelColor(x, d.Row(-4)), QColor(Qt::white)) << x;
}

TEST(MoDiagram, RotatedMarks) {
  TDiagram d;
  d.doc->AddCalculation(SmallUnit(6, -10, 1));
  d.Apply();
  d.Window(-12, 0);
  auto mark = [&](double angle, double y) {
    auto m = TMoMark::CreateForLoad(d.doc->WorkMo.get(), d.doc->AllGraphicTools.get(), d.doc->MoChart);
    m->SetMetaFile(TextPicture("Mark"));
    m->FLeft = 100;
    m->FCenterY = y;
    m->RotationAngle = angle;
    d.doc->MoMarks->Add(m);
    return m;
  };
  auto half = mark(std::numbers::pi, -2);
  auto full = mark(2 * std::numbers::pi - 5e-5, -5);
  auto quarter = mark(std::numbers::pi / 2, -8);
  EXPECT_DOUBLE_EQ(MarkDrawAngle(half->RotationAngle), 180.05);
  EXPECT_EQ(MarkDrawAngle(full->RotationAngle), 0);
  const QImage img = d.Export();
  Save(img, "mo_rotated_marks.png");
  // The quarter turn has its ink below its pivot, where the hit test agrees.
  const int px = quarter->ScreenLeft(), py = quarter->ScreenMiddleY();
  int below = 0, above = 0;
  for (int dy = 2; dy < 30; ++dy)
    for (int dx = -8; dx <= 8; ++dx) {
      below += qGray(img.pixel(px + dx, py + dy)) < 128;
      above += qGray(img.pixel(px + dx, py - dy)) < 128;
    }
  EXPECT_GT(below, 10);
  EXPECT_EQ(above, 0);
  EXPECT_TRUE(quarter->IsMouseOn(px, py + 15));
  // The 4x export of a turned mark over a light-yellow panel has no white pixel near it.
  d.doc->MoChartLook.Color = 0x00E0FFFF;
  const QImage img4 = d.Export(4);
  Save(img4, "mo_rotated_marks_4x.png");
  int white = 0;
  for (int y = (py - 40) * 4; y < (py + 40) * 4; ++y)
    for (int x = (px - 20) * 4; x < (px + 20) * 4; ++x) white += img4.pixelColor(x, y) == QColor(Qt::white);
  EXPECT_EQ(white, 0);
}

TEST(MoDiagram, BadInputPaintsFrameAndAxisOnly) {
  {
    TChartGeometry g;
    TChartStyle st;
    SetupMoChart(g, st);
    g.SetClientSize(400, 300);
    g.SetMinMax(TAxisSide::Left, -1, 1);
    MoDiagramPainter p(nullptr, g, st);
    EXPECT_EQ(p.RenderImage(1).size(), QSize(400, 300));
    g.SetClientSize(0, 0);
    EXPECT_NO_THROW(p.RenderImage(1));
    EXPECT_NO_THROW(p.RenderSvg());
  }
  TDiagram d;
  d.doc->Loading = true;
  d.doc->AddCalculation(SmallUnit(4, -10, 1));
  d.Apply();
  d.Window(-12, 0);
  {
    auto m = TMoMark::CreateForLoad(d.doc->WorkMo.get(), d.doc->AllGraphicTools.get(), d.doc->MoChart);
    m->SetMetaFile(TextPicture("Mark"));
    m->FLeft = 100;
    m->FCenterY = -5;
    d.doc->MoMarks->Add(m);
  }
  const QImage loading = d.Export();
  // Frame and axis only: nothing of the calculation or the mark inside the plot.
  {
    const TRect plot = d.geometry.PlotRect();
    int drawn = 0;
    for (int y = plot.Top + 1; y < plot.Bottom; ++y)
      for (int x = plot.Left + 2; x < plot.Right; ++x) drawn += loading.pixelColor(x, y) != QColor(Qt::white);
    EXPECT_EQ(drawn, 0);
  }
  d.doc->Loading = false;
  d.doc->AddCalculation(TMoUnit::CreateEmpty());  // an empty calculation
  d.Apply();
  d.Window(-12, 0);
  const QImage full = d.Export();
  EXPECT_NE(loading, full);
  // A zero-span window and non-finite energies.
  d.Window(-3, -3);
  EXPECT_NO_THROW(d.Export());
  TMoUnit* u = d.doc->WorkMo->ListOfMoUnit()->Get(0);
  u->MoList()->Get(0)->Energy = std::numeric_limits<double>::quiet_NaN();
  u->MoList()->Get(1)->Energy = std::numeric_limits<double>::infinity();
  d.Apply();
  d.Window(-12, 0);
  EXPECT_NO_THROW(d.Export());
  EXPECT_NO_THROW(d.Screen());
}

