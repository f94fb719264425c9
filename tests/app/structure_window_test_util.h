// Shared helpers of the structure-window and small-window tests: fixture paths, a document on a
// test chart, loading real outputs into it, and quiet message and progress hooks.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/messages.h"
#include "core/progress.h"
#include "document/document.h"
#include "document/moviewport.h"
#include "import/gamessload.h"
#include "import/gaussianloader.h"
#include "import/moUnitRead.h"
#include "import/readfile.h"
#include "orbitals/calculation.h"
#include "orbitals/workmo.h"
#include "present/chartgeometry.h"

namespace zt_test {

inline std::string Fixture(const std::string& rel) { return std::string(ZT_FIXTURES_DIR) + "/" + rel; }
inline bool HaveFixture(const std::string& rel) { return std::filesystem::exists(Fixture(rel)); }

// Where the tests leave their pictures and files (in the build tree); created on first use.
inline std::string OutputDirPath() {
#ifdef ZT_TEST_OUTPUT_DIR
  const std::string dir = ZT_TEST_OUTPUT_DIR;
#else
  const std::string dir = (std::filesystem::temp_directory_path() / "zt_structure_tests").string();
#endif
  std::filesystem::create_directories(dir);
  return dir;
}

// Message boxes of the lower libraries are recorded, not shown.
class QuietMessages : public zt::IMessageHook {
 public:
  QuietMessages() { previous_ = zt::SetMessageHook(this); }
  ~QuietMessages() override { zt::SetMessageHook(previous_); }
  void ShowMessageBox(const std::string& text, const std::string&, zt::TMessageKind) override { texts.push_back(text); }
  std::vector<std::string> texts;

 private:
  zt::IMessageHook* previous_ = nullptr;
};

// Records what the progress window is asked to do.
class ProgressRecorder : public zt::IProgressHook {
 public:
  ProgressRecorder() { previous_ = zt::SetProgressHook(this); }
  ~ProgressRecorder() override { zt::SetProgressHook(previous_); }
  void ShowWindow(const std::string& text, bool canCancel) override {
    shown.push_back(text);
    cancelButtons.push_back(canCancel);
    ++open;
  }
  void HideWindow() override { --open; }
  std::vector<std::string> shown;
  std::vector<bool> cancelButtons;
  int open = 0;

 private:
  zt::IProgressHook* previous_ = nullptr;
};

// A document on a chart geometry of its own size, as a document window would give it.
struct DocHarness {
  zt::TChartGeometry geometry;
  zt::TChartStyle style;
  std::unique_ptr<zt::TDocument> doc;
  DocHarness() {
    zt::SetupMoChart(geometry, style);
    geometry.SetClientSize(600, 400);
    doc = std::make_unique<zt::TDocument>(&geometry);
  }
  // Reads an output (file-type code 1 GAMESS, 2 Gaussian) into the document; the first unit
  // added, nullptr when the file cannot be read.
  zt::TMoUnit* Load(const std::string& rel, int fileType) {
    zt::RegisterGamessLoaders();
    zt::RegisterGaussianLoader();
    return Read(Fixture(rel), fileType);
  }
  // Reads the file at `path` through the loaders registered so far into the document; the first
  // unit added, nullptr when the file cannot be read.
  zt::TMoUnit* Read(const std::string& path, int fileType) {
    auto unit = zt::TMoUnit::CreateEmpty();
    if (!zt::ReadFile(zt::Loaders(), *unit, path, nullptr, fileType)) {
      zt::TMoUnit::ClearAndFree(std::move(unit));
      return nullptr;
    }
    zt::TMoUnit* u = doc->AddCalculation(std::move(unit));
    doc->ApplyOptions();
    return u;
  }
  zt::TListOfMoUnit& List() const { return *doc->WorkMo->ListOfMoUnit(); }
};

}  // namespace zt_test
