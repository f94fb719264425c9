// Dragging a mark across the MO diagram of divinylbenzene (Gaussian dvb_sp.out, ZT_FIXTURES_DIR
// or /work/shared/fixtures) in a shown document window on the offscreen platform: each iteration
// is one mouse-move event through the window's event handling followed by the chart's repaint,
// 1000 of them back and forth over the plot.  Beside it, in the same run, a bare repaint of the
// same diagram.  The target is one frame, 16 ms per event.
//
// Run (from the source folder, Release build with ZT_BUILD_BENCH=ON; the minimum time is plain
// seconds, as Debian's Google Benchmark 1.7 wants it):
//   QT_QPA_PLATFORM=offscreen build-rel/app/bench_mark_drag --benchmark_min_time=0.5 --benchmark_repetitions=5
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTextEdit>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "app/docwindow/frchild.h"
#include "document/marks.h"
#include "import/gaussianloader.h"
#include "import/moUnitRead.h"
#include "orbitals/calculation.h"
#include "orbitals/levelbars.h"
#include "bench/gui/offscreen_main.h"

namespace {

using namespace zt;

struct TNoSleep : ISleeper {};

std::string FixturePath() {
  const char* dir = std::getenv("ZT_FIXTURES_DIR");
  return std::string(dir && *dir ? dir : "/work/shared/fixtures") + "/gaussian/dvb_sp.out";
}

// The window with the diagram and three marks, shown at 840 x 660.
struct TDragWindow {
  TNoSleep sleeper;
  ToolState tools;
  std::unique_ptr<TfrChild> w;
  TMoMark* mark = nullptr;

  bool Make() {
    if (!std::filesystem::exists(FixturePath())) return false;
    RegisterGaussianLoader();
    auto u = TMoUnit::CreateEmpty();
    if (!ReadFile(Loaders(), *u, FixturePath(), nullptr, 2)) return false;
    w = std::make_unique<TfrChild>(nullptr, &tools, &sleeper);
    w->resize(840, 660);
    w->show();
    QCoreApplication::processEvents();
    TMoUnit* unit = w->Document()->AddCalculation(std::move(u));
    w->Document()->ApplyOptions();
    w->SetScroll(*w->Document(), w->Viewport().AxisMinimum(), w->Viewport().AxisMaximum(), -12, 6, false, 1, false);
    w->MoChart()->repaint();
    // Marks typed as a user would: the text tool, the editor, three words.
    tools.SetAct(DRAW_TEXT);
    const char* words[] = {"HOMO", "LUMO", "pi*"};
    int k = 0;
    for (int mo : {35, 36, 34}) {
      const TPoint p = unit->ListOfMoSeries()->Get(mo - 1)->GetLastScreenPoint();
      Send(QEvent::MouseButtonPress, QPoint(p.X + 10, p.Y - 10), Qt::LeftButton, Qt::LeftButton);
      Send(QEvent::MouseButtonRelease, QPoint(p.X + 10, p.Y - 10), Qt::LeftButton, Qt::NoButton);
      QKeyEvent typed(QEvent::KeyPress, 0, Qt::NoModifier, QString::fromLatin1(words[k++]));
      QApplication::sendEvent(w->MoMarkEditControl()->Editor(), &typed);
      w->StopAddingMoMark();
    }
    mark = w->Document()->MoMarks->Get(0);
    tools.SetAct(MOVE_TEXT);
    w->MoChart()->repaint();
    return mark != nullptr;
  }
  ~TDragWindow() {
    if (w) w->Document()->FileSaved = true;
  }
  void Send(QEvent::Type type, QPoint p, Qt::MouseButton button, Qt::MouseButtons buttons) {
    QMouseEvent e(type, QPointF(p), w->MoChart()->mapToGlobal(QPointF(p)), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(w->MoChart(), &e);
  }
};

TDragWindow* Window() {
  static TDragWindow* made = [] {
    auto* t = new TDragWindow;
    if (!t->Make()) {
      delete t;
      return static_cast<TDragWindow*>(nullptr);
    }
    return t;
  }();
  return made;
}

void BM_BareRepaint(benchmark::State& state) {
  TDragWindow* t = Window();
  if (!t) {
    state.SkipWithError("fixture or importer missing");
    return;
  }
  for (auto _ : state) t->w->MoChart()->repaint();
}

void BM_MarkDragMoveAndRepaint(benchmark::State& state) {
  TDragWindow* t = Window();
  if (!t) {
    state.SkipWithError("fixture or importer missing");
    return;
  }
  const TRect plot = t->w->MoChart()->Geometry().PlotRect();
  const QPoint start(t->mark->ScreenLeft() + t->mark->Width() / 2, t->mark->ScreenMiddleY());
  t->Send(QEvent::MouseButtonPress, start, Qt::LeftButton, Qt::LeftButton);
  const int span = std::max(1, plot.Right - plot.Left - 60);
  int i = 0;
  for (auto _ : state) {
    // Back and forth across the plot, drifting up and down.
    const int step = i % (2 * span);
    const int x = plot.Left + 30 + (step < span ? step : 2 * span - step);
    const int y = plot.Top + 40 + (i * 7) % std::max(1, plot.Bottom - plot.Top - 80);
    t->Send(QEvent::MouseMove, QPoint(x, y), Qt::NoButton, Qt::LeftButton);
    t->w->MoChart()->repaint();
    ++i;
  }
  t->Send(QEvent::MouseButtonRelease, start, Qt::LeftButton, Qt::NoButton);
  state.counters["undo steps"] = t->w->Document()->UndoRedoActionListMO->StateNumber;
}

BENCHMARK(BM_BareRepaint)->Unit(benchmark::kMillisecond)->Iterations(1000);
BENCHMARK(BM_MarkDragMoveAndRepaint)->Unit(benchmark::kMillisecond)->Iterations(1000);

}  // namespace

int main(int argc, char** argv) { return bench::RunOffscreenBenchmarks(argc, argv); }
