// A shown document window on divinylbenzene (Gaussian dvb_sp.out) for the tests of the window's
// titles and of its pictures; the energy window is [-12, 6] eV.
#pragma once

#include <QTest>

#include <filesystem>
#include <memory>
#include <string>

#include "app/docwindow/frchild.h"
#include "orbitals/levelbars.h"
#include "orbitals/workmo.h"

#ifdef ZT_MO_DIAGRAM_HAVE_IMPORT
#include "import/gaussianloader.h"
#include "import/moUnitRead.h"
#endif

namespace zt_test {

struct TNoSleepDvb : zt::ISleeper {};

inline std::string DvbFixture(const std::string& rel) { return std::string(ZT_FIXTURES_DIR) + "/" + rel; }

struct TDvbWindow {
  TNoSleepDvb sleeper;
  zt::TChildAppHooks hooks;
  zt::ToolState tools;
  std::unique_ptr<zt::TfrChild> w;
  zt::TMoUnit* unit = nullptr;

  // A window of the size given, shown and exposed, without a calculation.
  bool Show(int width = 840, int height = 660) {
    w = std::make_unique<zt::TfrChild>(&hooks, &tools, &sleeper);
    w->resize(width, height);
    w->show();
    return QTest::qWaitForWindowExposed(w.get());
  }
  // The same with dvb_sp.out read into it, the options applied and the window [-12, 6] eV.
  bool Load(int width = 840, int height = 660) {
#ifdef ZT_MO_DIAGRAM_HAVE_IMPORT
    if (!std::filesystem::exists(DvbFixture("gaussian/dvb_sp.out"))) return false;
    zt::RegisterGaussianLoader();
    auto u = zt::TMoUnit::CreateEmpty();
    if (!zt::ReadFile(zt::Loaders(), *u, DvbFixture("gaussian/dvb_sp.out"), nullptr, 2)) return false;
    if (!Show(width, height)) return false;
    unit = w->Document()->AddCalculation(std::move(u));
    w->Document()->ApplyOptions();
    w->SetScroll(*w->Document(), w->Viewport().AxisMinimum(), w->Viewport().AxisMaximum(), -12, 6, false, 1, false);
    w->MoChart()->repaint();
    return true;
#else
    (void)width;
    (void)height;
    return false;
#endif
  }
  ~TDvbWindow() {
    if (w && w->Document()) w->Document()->FileSaved = true;
  }
  zt::TDocument& Doc() const { return *w->Document(); }
  zt::TChartGeometry& G() const { return w->MoChart()->Geometry(); }
  zt::TMoSeries* Bar(int mo) const { return unit->ListOfMoSeries()->Get(mo - 1); }
  QPoint Mid(int mo) const {
    const zt::TPoint p = Bar(mo)->GetMiddleScreenPoint();
    return QPoint(p.X, p.Y);
  }
  // The screen picture at the chart's size (with the on-screen marks).
  QImage Screen() const {
    QImage img(w->MoChart()->size(), QImage::Format_RGB32);
    img.fill(Qt::white);
    w->renderDiagram(img, 1, false);
    return img;
  }
};

}  // namespace zt_test
