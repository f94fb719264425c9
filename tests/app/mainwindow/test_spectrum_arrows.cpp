// The excitation arrows of the MO diagram under the main window: a document window's diagram
// draws them while the spectrum window is shown (it reads the window through ISpectrumViewState),
// and showing or hiding the spectrum window repaints every document's diagram.
#include <QApplication>
#include <QEvent>
#include <QImage>
#include <QRect>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "app/spectrumwindow/spectrumwindow.h"
#include "mainwindow_test_util.h"
#include "open_save_test_util.h"
#include "orbitals/amplitudes.h"
#include "orbitals/calculation.h"
#include "orbitals/levelbars.h"
#include "orbitals/orbital.h"
#include "orbitals/spectra.h"
#include "orbitals/workmo.h"

using namespace zt;
using namespace zt::mwtest;

namespace {

// The outputs with excited states, in the order they are tried.
const std::vector<std::pair<std::string, int>> kTdOutputs = {{"gamess/dvb_td.out", kFileTypeGamess},
                                                             {"gaussian/dvb_td.out", kFileTypeGaussian},
                                                             {"qchem/dvb_td.out", kFileTypeQchem},
                                                             {"nwchem/dvb_td.out", kFileTypeNWChem}};

// Where the arrows of the active excited state of the document's calculations may lie: per
// single excitation of weight |c| >= 0.1 between two visible level bars, the box spanning both
// bars (grown by the pen's width).
std::vector<QRect> ArrowBoxes(TDocument& d) {
  std::vector<QRect> boxes;
  const TListOfMoUnit& list = *d.WorkMo->ListOfMoUnit();
  for (int i = 0; i < list.Count(); ++i) {
    TMoUnit* u = list.Get(i);
    if (!u->IsCanBeDrawn() || !u->WorkExS()) continue;
    TExcitedState* st = u->WorkExS()->ActiveExcitedState();
    if (!st || !st->WaveFunction || !st->ExAmplitudesVectors()) continue;
    const TExAmplitudesVectors& vectors = *st->ExAmplitudesVectors();
    auto barOf = [&](const TOrbRec* rec) -> const TMoSeries* {
      const TCustomOrbital* mo = rec ? rec->GetParentMO(u->MOsSet()) : nullptr;
      const TMoUnit* owner = rec && rec->Spin == 2 ? u->BetaMoUnit() : u->AlphaMoUnit();
      if (!mo || !owner || !owner->ListOfMoSeries()) return nullptr;
      const TMoSeries* bar = owner->ListOfMoSeries()->GetFromMO(mo);
      return bar && bar->GetVisible() ? bar : nullptr;
    };
    for (int v = 0; v < vectors.Count(); ++v) {
      const TExAmplitudesVector* vec = vectors.Get(v);
      if (!vec || vec->CommonExLevel != 1) continue;
      for (int j = 0; j < vec->Count(); ++j) {
        const TExAmplitude* a = vec->Get(j);
        if (!(std::fabs(a->Coef) >= 0.1) || !a->FromOrbs || !a->ToOrbs || a->FromOrbs->Count() == 0 ||
            a->ToOrbs->Count() == 0)
          continue;
        const TMoSeries* from = barOf(a->FromOrbs->Get(0));
        const TMoSeries* to = barOf(a->ToOrbs->Get(0));
        if (!from || !to) continue;
        const int x1 = std::min(from->GetFirstScreenPoint().X, to->GetFirstScreenPoint().X);
        const int x2 = std::max(from->GetLastScreenPoint().X, to->GetLastScreenPoint().X);
        const int y1 = std::min(from->GetFirstScreenPoint().Y, to->GetFirstScreenPoint().Y);
        const int y2 = std::max(from->GetFirstScreenPoint().Y, to->GetFirstScreenPoint().Y);
        if (y2 - y1 < 6) continue;  // too close to tell from the bars
        boxes.push_back(QRect(QPoint(x1, y1), QPoint(x2, y2)).adjusted(-2, -2, 2, 2));
      }
    }
  }
  return boxes;
}

// The pixels two pictures of the same size differ in.
std::vector<QPoint> Differences(const QImage& a, const QImage& b) {
  std::vector<QPoint> out;
  if (a.size() != b.size()) return out;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x)
      if (a.pixel(x, y) != b.pixel(x, y)) out.emplace_back(x, y);
  return out;
}

// Counts the paints of a widget.
class PaintCounter : public QObject {
 public:
  explicit PaintCounter(QWidget* w) { w->installEventFilter(this); }
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Paint) ++Count;
    return false;
  }
  int Count = 0;
};

struct TViewState : ISpectrumViewState {
  bool visible;
  int index;
  TViewState(bool v, int i) : visible(v), index(i) {}
  bool Visible() const override { return visible; }
  int BasisIndex() const override { return index; }
};

}  // namespace

TEST(SpectrumArrows, DiagramDrawsThemWhileTheSpectrumWindowIsShown) {
  AppSession app;
  TfrMain& m = app.Main();
  auto* spectrum = dynamic_cast<TfrToolSpectr*>(m.ToolWidget(ToolWindowId::Spectrum));
  ASSERT_NE(spectrum, nullptr);
  // The first output whose active excited state has arrows between bars far enough apart.
  TfrChild* c = nullptr;
  std::vector<QRect> boxes;
  for (const auto& [rel, code] : kTdOutputs) {
    if (!HaveFixture(rel) || !m.OpenCalculation(Fixture(rel), code, false)) continue;
    c = m.ActiveChild();
    // A readable picture: a larger window on the frontier levels.
    if (QMdiSubWindow* sub = m.SubWindowOf(c)) sub->resize(640, 560);
    QApplication::processEvents();
    c->Document()->MoGeometry().SetMinMax(TAxisSide::Left, -12, 4);
    c->Document()->ReCalcSeriesPositions();
    c->Painter().RenderImage(1, true);  // places the bars on the screen
    boxes = ArrowBoxes(*c->Document());
    if (!boxes.empty()) break;
    CloseAllWindows(m);
    c = nullptr;
  }
  if (!c) GTEST_SKIP() << "no output with excitations";
  MoDiagramPainter& painter = c->Painter();
  EXPECT_EQ(painter.SpectrumView, static_cast<ISpectrumViewState*>(spectrum));
  // A calculation with spectra shows the window; it offers no decomposition basis.
  ASSERT_TRUE(spectrum->isVisible());
  EXPECT_TRUE(spectrum->Visible());
  EXPECT_EQ(spectrum->BasisIndex(), -1);

  const QImage shown = painter.RenderImage(1, true);
  shown.save(QString::fromStdString(OutputDir() + "/spectrum_arrows_shown.png"));
  spectrum->hide();
  EXPECT_FALSE(spectrum->Visible());
  const QImage hidden = painter.RenderImage(1, true);
  hidden.save(QString::fromStdString(OutputDir() + "/spectrum_arrows_hidden.png"));

  // What the shown window adds is grey lines inside the arrows' boxes, some in every box.
  const std::vector<QPoint> diff = Differences(shown, hidden);
  ASSERT_GT(diff.size(), 20u);
  std::vector<int> perBox(boxes.size(), 0);
  for (const QPoint& p : diff) {
    const QColor px = shown.pixelColor(p);
    EXPECT_TRUE(px.red() == px.green() && px.green() == px.blue() && px.red() < 255)
        << p.x() << "," << p.y() << " " << px.name().toStdString();
    bool inside = false;
    for (size_t b = 0; b < boxes.size(); ++b)
      if (boxes[b].contains(p)) {
        inside = true;
        ++perBox[b];
      }
    EXPECT_TRUE(inside) << p.x() << "," << p.y();
    if (::testing::Test::HasFailure()) break;
  }
  for (size_t b = 0; b < boxes.size(); ++b) EXPECT_GT(perBox[b], 0) << "arrow " << b;

  // Shown again: the same arrows.  The active state's choice in the window moves them.
  spectrum->show();
  EXPECT_EQ(painter.RenderImage(1, true), shown);
  TCalculatedSpectr* s = spectrum->GetActiveCalculatedSpectr();
  ASSERT_NE(s, nullptr);
  if (s->CountPeaks() > 1) {
    spectrum->ChooseState(1);
    EXPECT_NE(painter.RenderImage(1, true), shown);
    spectrum->ChooseState(0);
    EXPECT_EQ(painter.RenderImage(1, true), shown);
  }

  // Only the first basis entry, or none, shows them.
  ISpectrumViewState* window = painter.SpectrumView;
  const struct {
    bool visible;
    int index;
    bool arrows;
  } cases[] = {{true, -1, true}, {true, 0, true}, {true, 1, false}, {true, 2, false}, {false, 0, false}};
  for (const auto& k : cases) {
    TViewState view(k.visible, k.index);
    painter.SpectrumView = &view;
    EXPECT_EQ(painter.RenderImage(1, true), k.arrows ? shown : hidden) << k.visible << " " << k.index;
  }
  painter.SpectrumView = window;
  for (TfrChild* w : m.Children()) w->Document()->FileSaved = true;
}

// Showing and hiding the spectrum window repaints the diagrams of all documents, not only the
// one the window is bound to.
TEST(SpectrumArrows, ShowingAndHidingRepaintsEveryDiagram) {
  AppSession app;
  TfrMain& m = app.Main();
  QWidget* spectrum = m.ToolWidget(ToolWindowId::Spectrum);
  ASSERT_NE(spectrum, nullptr);
  std::vector<TfrChild*> docs;
  for (const auto& [rel, code] : kTdOutputs) {
    if (docs.size() == 2) break;
    if (HaveFixture(rel) && m.OpenCalculation(Fixture(rel), code, false)) docs.push_back(m.ActiveChild());
  }
  if (docs.size() < 2) GTEST_SKIP() << "fewer than two outputs with excitations";
  m.TileVertically();
  ASSERT_TRUE(spectrum->isVisible());
  Settle();
  PaintCounter first(docs[0]->MoChart()), second(docs[1]->MoChart());
  for (bool show : {false, true}) {
    SCOPED_TRACE(show);
    first.Count = second.Count = 0;
    spectrum->setVisible(show);
    Settle();
    EXPECT_GT(first.Count, 0);
    EXPECT_GT(second.Count, 0);
  }
  for (TfrChild* w : m.Children()) w->Document()->FileSaved = true;
}
