// The MO diagram of a real calculation (Gaussian dvb_sp.out through the readers), painted
// offscreen at 1x, 4x and into SVG, written into the build tree: bars on the rows the geometry
// gives their energies, degenerate levels side by side, electron pairs, marks, the screen-only
// overlays and the purity of exports; and documents that give the painter nothing sensible.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QPainter>
#include <QPicture>
#include <QSvgRenderer>
#include <QTextDocument>

#include <cmath>
#include <filesystem>
#include <limits>
#include <numbers>

#include "app/docwindow/modiagrampainter.h"
#include "app/richtext/richdocument.h"
#include "chart_test_util.h"
#include "core/format.h"
#include "doc_test_util.h"
#include "document/moviewport.h"
#include "orbitals/levelbars.h"
#include "orbitals/spectra.h"
#include "present/colors.h"
#include "present/documentoptions.h"
#include "present/options.h"

#ifdef ZT_MO_DIAGRAM_HAVE_IMPORT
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
  }
  spectrum.visible = false;
  const QImage none = d.Export();
  const int x = x1 + RoundToInt(w * 0.8 / 3) + RoundToInt(w * 0.1);
  EXPECT_EQ(none.pixelColor(x, (b34->GetFirstScreenPoint().Y + b36->GetFirstScreenPoint().Y) / 2), QColor(Qt::white));
}

#endif  // ZT_MO_DIAGRAM_HAVE_IMPORT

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
  const QImage loading = d.Export();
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
