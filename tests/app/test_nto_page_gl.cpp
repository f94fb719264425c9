// The NTO page with real OpenGL panels: run under an X server (xvfb-run -a, platform xcb) with
// --gtest_filter=GL*; on the offscreen platform these tests skip.  State 1 of the GAMESS TD-DFT
// output of divinylbenzene at "Coarse": each panel shows red and blue lobes over the molecule,
// and "Export..." writes an opaque picture of the panel's size.  Pictures go into the build tree.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

#include <filesystem>
#include <memory>

#include "app/bridge/dialogservice.h"
#include "app/scene3d/glpanel.h"
#include "app/spectrumwindow/ntopage.h"
#include "app/spectrumwindow/spectrumwindow.h"
#include "chart_test_util.h"
#include "density3d/document3d.h"
#include "document/document.h"
#include "orbitals/calculation.h"
#include "orbitals/spectra.h"
#ifdef ZT_SPECTRUM_HAVE_IMPORT
#include "import/filetype.h"
#include "import/gamessload.h"
#include "import/moUnitRead.h"
#endif

using namespace zt;

namespace {

struct TLobes {
  int Red = 0, Blue = 0;
};

TLobes CountLobes(const QImage& image) {
  TLobes n;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const QColor c = image.pixelColor(x, y);
      if (c.red() > 120 && c.red() > 2 * c.green() && c.red() > 2 * c.blue()) ++n.Red;
      if (c.blue() > 120 && c.blue() > 2 * c.green() && c.blue() > 2 * c.red()) ++n.Blue;
    }
  return n;
}

}  // namespace

#ifdef ZT_SPECTRUM_HAVE_IMPORT
TEST(GLNtoPage, DvbStateOneLobesInBothPanelsAndExport) {
  if (QGuiApplication::platformName() == QLatin1String("offscreen")) GTEST_SKIP() << "no OpenGL offscreen";
  const std::string path = std::string(ZT_FIXTURES_DIR) + "/gamess/dvb_td.out";
  if (!std::filesystem::exists(path)) GTEST_SKIP() << "fixture missing";
  TNtoPage::SetUseGLPanel(true);
  TfrToolSpectr win;
  win.SleepHook = [](int) {};
  win.RunDialog = [](QDialog&) { return 0; };
  win.resize(1000, 760);
  win.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&win));
  auto doc = std::make_unique<TDocument>(nullptr, win.ChartAxes());
  win.AttachDocument(*doc);
  RegisterGamessLoaders();
  auto unit = TMoUnit::CreateEmpty();
  ASSERT_TRUE(ReadFile(Loaders(), *unit, path, nullptr, kFileTypeGamess));
  doc->AddCalculation(std::move(unit));
  win.SetDocument(doc.get(), doc->ActiveMoUnit(), true);
  win.pgSpectr()->setCurrentIndex(1);
  win.LowerTabs()->setCurrentIndex(1);
  TNtoPage& p = *win.NtoPage();
  ASSERT_NE(p.HolePanel(), nullptr);
  p.cbGridSize()->setCurrentIndex(1);  // "Coarse"
  win.GetActiveCalculatedSpectr()->SetActiveExcitedStateIndex(0);
  win.UpdateExcitedStateDetails();
  ASSERT_NE(p.GetActiveNTOPair(), nullptr);
  p.AvailableMemoryMB = [] { return int64_t(400); };
  p.Calculate3D();
  ASSERT_FALSE(p.pNTO3D()->isHidden());
  QTest::qWait(100);
  QApplication::processEvents();
  const QImage hole = p.HolePanel()->Picture();
  const QImage particle = p.ParticlePanel()->Picture();
  hole.save(zt_test::OutputDir() + "/nto_page_hole.png");
  particle.save(zt_test::OutputDir() + "/nto_page_particle.png");
  win.grab().save(zt_test::OutputDir() + "/nto_page_window.png");
  ASSERT_FALSE(hole.isNull());
  const TLobes h = CountLobes(hole), q = CountLobes(particle);
  EXPECT_GT(h.Red, 50);
  EXPECT_GT(h.Blue, 50);
  EXPECT_GT(q.Red, 50);
  EXPECT_GT(q.Blue, 50);
  // "Export...": ".bmp" appended, an opaque picture of the panel's size.
  ScriptedDialogService dialogs;
  const QString file = zt_test::OutputDir() + "/nto_page_export_hole";
  QFile::remove(file + ".bmp");
  dialogs.PushSaveAnswer(file);
  p.ExportPanel(0);
  QImage saved(file + ".bmp");
  ASSERT_FALSE(saved.isNull());
  EXPECT_EQ(saved.size(), p.HolePanel()->size() * p.HolePanel()->devicePixelRatio());
  EXPECT_FALSE(saved.hasAlphaChannel());
  win.DetachDocument(*doc);
  doc.reset();
}
#endif
