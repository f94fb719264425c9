// Shared set-up of the NTO page tests: the spectrum window on a document of its own, and the
// GAMESS TD-DFT output of divinylbenzene read into it with the "NTOs view" page shown.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QSize>
#include <QTabBar>
#include <QTabWidget>

#include <filesystem>
#include <memory>
#include <string>

#include "app/spectrumwindow/ntopage.h"
#include "app/spectrumwindow/spectrumwindow.h"
#include "density3d/document3d.h"
#include "density3d/isocache.h"
#include "document/document.h"
#include "orbitals/calculation.h"
#include "orbitals/spectra.h"
#ifdef ZT_SPECTRUM_HAVE_IMPORT
#include "import/filetype.h"
#include "import/gamessload.h"
#include "import/moUnitRead.h"
#endif

namespace zt_test {

// The spectrum window, shown, on a document of its own.  The page's panels are bare scenes unless
// `glPanels` asks for OpenGL ones (which need a display: offscreen they are bare in any case).
struct TNtoWin {
  explicit TNtoWin(bool glPanels = false, QSize size = QSize(900, 700)) : panels_(glPanels) {
    win.SleepHook = [](int) {};
    win.RunDialog = [](QDialog&) { return 0; };
    win.resize(size);
    win.show();
    QApplication::processEvents();
    doc = std::make_unique<zt::TDocument>(nullptr, win.ChartAxes());
    win.AttachDocument(*doc);
  }
  ~TNtoWin() {
    win.DetachDocument(*doc);
    doc.reset();
  }
  TNtoWin(const TNtoWin&) = delete;
  TNtoWin& operator=(const TNtoWin&) = delete;

  zt::TNtoPage& Page() { return *win.NtoPage(); }
  zt::TDensityViews& Cache() { return *doc->Document3D().DocumentView->DensityViews; }
  zt::TCalculatedSpectr* Spectrum() { return win.GetActiveCalculatedSpectr(); }
  // Binds the calculation and shows the NTO page on the "Advanced" tab at the grid "Preview".
  void ShowPage(zt::TMoUnit* u) {
    win.SetDocument(doc.get(), u, true);
    win.pgSpectr()->setCurrentIndex(1);
    win.LowerTabs()->setCurrentIndex(1);
    Page().cbGridSize()->setCurrentIndex(0);
    QApplication::processEvents();
  }
  void ChooseState(int index) {
    Spectrum()->SetActiveExcitedStateIndex(index);
    win.UpdateExcitedStateDetails();
  }

#ifdef ZT_SPECTRUM_HAVE_IMPORT
  // Divinylbenzene, GAMESS TD-DFT, bound to the window with the page shown; nullptr when the
  // fixture is missing, or (a failure of the test) when it cannot be read.
  zt::TMoUnit* LoadDvb() {
    const std::string path = std::string(ZT_FIXTURES_DIR) + "/gamess/dvb_td.out";
    if (!std::filesystem::exists(path)) return nullptr;
    zt::RegisterGamessLoaders();
    auto unit = zt::TMoUnit::CreateEmpty();
    if (!zt::ReadFile(zt::Loaders(), *unit, path, nullptr, zt::kFileTypeGamess)) {
      ADD_FAILURE() << path << " not read";
      return nullptr;
    }
    zt::TMoUnit* u = doc->AddCalculation(std::move(unit));
    ShowPage(doc->ActiveMoUnit());
    return u;
  }
#endif

 private:
  // Chosen before the window builds its page; the next window gets OpenGL panels again.
  struct TPanelChoice {
    explicit TPanelChoice(bool gl) { zt::TNtoPage::SetUseGLPanel(gl); }
    ~TPanelChoice() { zt::TNtoPage::SetUseGLPanel(true); }
  } panels_;

 public:
  zt::TfrToolSpectr win;
  std::unique_ptr<zt::TDocument> doc;
};

}  // namespace zt_test
