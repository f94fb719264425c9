// Builders of the document tests: calculations with chosen levels, unrestricted pairs, recording
// windows, temporary folders and payload surgery on ".orbs" files.
#pragma once

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "calc_test_util.h"
#include "core/iostream.h"
#include "document/document.h"
#include "document/orbsfile.h"
#include "orbitals/calculation.h"
#include "orbitals/orbital.h"
#include "orbitals/spectra.h"
#include "orbitals/workmo.h"
#include "present/documentoptions.h"

namespace zt::doctest {

// A restricted calculation whose orbitals have these energies (eV), half of them occupied.
inline std::unique_ptr<TMoUnit> UnitWithLevels(const std::vector<double>& energies, const std::string& file = "calc.out") {
  // Orbitals keep the order of the energies given, and each spin gets n / 2 occupied orbitals, so
  // five energies give 2 alpha and 2 beta occupied, 4 electrons, and the odd fifth level stays
  // empty.
  auto u = TMoUnit::CreateEmpty();
  calctest::AddWater(*u->LstOfAtoms());
  auto mos = std::make_unique<TMOs>();
  for (double e : energies) {
    auto mo = std::make_unique<TMO>();
    mo->Energy = e;
    mos->AddOrb(std::move(mo));
  }
  const int n = static_cast<int>(energies.size());
  u->MoList()->SetAlphaOrbitals(std::move(mos));
  u->MoList()->NumberOfAlphaOccOrbitals = n / 2;
  u->MoList()->NumberOfBetaOccOrbitals = n / 2;
  u->MoList()->TotalNumberOfElectrons = 2 * (n / 2);
  // The kind is set before BuildAfterKindSet runs, the same order UhfUnit keeps.
  u->SetKindActiveOrb(0);
  u->FileName = "/data/" + file;
  u->BuildAfterKindSet();
  return u;
}

// An unrestricted calculation (alpha unit holding its beta twin) with these alpha and beta levels.
inline std::unique_ptr<TMoUnit> UhfUnit(const std::vector<double>& alpha, const std::vector<double>& beta,
                                        const std::string& file = "uhf.out") {
  auto u = TMoUnit::CreateEmpty();
  calctest::AddWater(*u->LstOfAtoms());
  auto make = [](const std::vector<double>& es) {
    auto mos = std::make_unique<TMOs>();
    for (double e : es) {
      auto mo = std::make_unique<TMO>();
      mo->Energy = e;
      mos->AddOrb(std::move(mo));
    }
    return mos;
  };
  u->MoList()->SetAlphaOrbitals(make(alpha));
  u->MoList()->SetBetaOrbitals(make(beta));
  // Alpha gets one more occupied orbital than half its levels; with four alpha and four beta
  // levels that is 3 alpha and 2 beta occupied, so the total on the next line is 5 electrons.
  u->MoList()->NumberOfAlphaOccOrbitals = static_cast<int>(alpha.size()) / 2 + 1;
  u->MoList()->NumberOfBetaOccOrbitals = static_cast<int>(beta.size()) / 2;
  u->MoList()->TotalNumberOfElectrons = u->MoList()->NumberOfAlphaOccOrbitals + u->MoList()->NumberOfBetaOccOrbitals;
  u->IsUHF = true;
  u->FileName = "/data/" + file;
  // Kind 1, then MakeBetaTwin, then BuildAfterKindSet, so the twin exists before the build.
  u->SetKindActiveOrb(1);
  u->MakeBetaTwin();
  u->BuildAfterKindSet();
  return u;
}

// A visible calculated spectrum with states at these energies (eV), f = 0.1 each.
inline TCalculatedSpectr* AddSpectrum(TMoUnit& unit, const std::vector<double>& energies) {
  // States are numbered from 1 in the order given, each with oscillator strength 0.1.
  auto s = NewObj<TCISCalculatedSpectr>();
  int n = 1;
  for (double e : energies) {
    auto st = NewObj<TCISExcitedState>();
    st->SetEnergy(e);
    st->OscillForce = 0.1;
    st->Number = n++;
    // After release the unique_ptr no longer frees the state; the raw pointer lives on only in the
    // spectrum's list.
    s->ExcitedStates()->Add(st.release());
  }
  s->Visible = true;
  // The pointer is taken before release, because s holds null afterwards.
  TCalculatedSpectr* p = s.get();
  unit.WorkExS()->CalculatedSpectrs->Add(s.release());
  return p;
}

// A picture of w x h pixels (the size is all that layout uses).
inline std::unique_ptr<TChartPicture> Picture(int w, int h) { return std::make_unique<TStoredChartPicture>(w, h); }

// A document window that writes every call into a log and renders every rich text into a picture
// of a fixed size; the rest as without a window.
struct TLogWindow : IDocumentWindow {
  // With no log set, L drops every entry, so the window still answers calls but records nothing.
  std::vector<std::string>* log = nullptr;
  int markW = 40, markH = 20;
  int textH = -1;  // >= 0: titles render to this height; < 0: they keep their picture
  void L(const std::string& s) {
    if (log) log->push_back(s);
  }
  void SetCaption(TDocument& d, const std::string& c) override { L("caption " + c); }
  // Logs first, then hands on to the base class so the default sizing still happens.
  void SetClientSize(TDocument& d, int w, int h, bool headers) override {
    L("size");
    IDocumentWindow::SetClientSize(d, w, h, headers);
  }
  void StopEditing(TDocument&) override { L("stop editing"); }
  void RepaintChart(TDocument& d) override { L("repaint"); }
  void RecalcScroll(TDocument&) override { L("recalc scroll"); }
  void UpdateSer(TDocument&) override { L("update ser"); }
  void SetScroll(TDocument& d, double a, double b, double c, double e, bool anim, int n, bool u) override {
    L("set scroll");
    IDocumentWindow::SetScroll(d, a, b, c, e, anim, n, u);
  }
  void ShowAll(TDocument& d, bool anim, bool u) override {
    L("show all");
    IDocumentWindow::ShowAll(d, anim, u);
  }
  void UpdateHeaders(TDocument&) override { L("headers"); }
  void ShowDescription(TDocument&, const std::string&) override { L("description"); }
  void UpdateMarkEditorPosition(TDocument&) override {}
  // Every mark renders to markW x markH whatever the stream holds, so a test fixes a mark's size
  // by setting these two fields.
  std::unique_ptr<TChartPicture> RenderMarkText(TDocument&, const TMemoryStream&) override {
    L("render mark");
    return Picture(markW, markH);
  }
  std::unique_ptr<TChartPicture> RenderChartText(TDocument&, const TMemoryStream&) override {
    L("render text");
    // Returns null while textH is negative.
    return textH >= 0 ? Picture(300, textH) : nullptr;
  }
};

// Spectrum window that keeps each range change in moves and logs the other calls; advanced and
// shows set what its two queries answer.
struct TLogSpectrumWindow : ISpectrumWindow {
  std::vector<std::string>* log = nullptr;
  bool advanced = false;
  bool shows = true;
  struct TMove {
    double min1, max1, min2, max2;
    int steps;
    bool repaint;
  };
  std::vector<TMove> moves;
  void L(const std::string& s) {
    if (log) log->push_back(s);
  }
  void MakeChartVisible(TDocument&) override { L("spectrum visible"); }
  bool IsAdvancedPageActive() const override { return advanced; }
  bool ShowsDocument(const TDocument&) const override { return shows; }
  void StopEditing(TDocument&) override { L("spectrum stop editing"); }
  void RepaintChart(TDocument&) override { L("spectrum repaint"); }
  // Each move is stored with all its arguments before it is logged, so a test can check the
  // animation's old and new range and its step count.
  void SetMinMaxAnim(TDocument&, double a, double b, double c, double d, int n, bool r) override {
    moves.push_back({a, b, c, d, n, r});
    L("spectrum move");
  }
  void RecalcScroll(TDocument&) override { L("spectrum recalc scroll"); }
  std::unique_ptr<TChartPicture> RenderChartText(TDocument&, const TMemoryStream&) override {
    L("spectrum render text");
    // Returns null for every text.
    return nullptr;
  }
};

// Only tool-window updates reach the log; connector-bar updates are just counted.
struct TLogHost : IDocumentHost {
  std::vector<std::string>* log = nullptr;
  int connectorsBar = 0;
  void UpdateToolWinds(TDocument&, bool) override {
    if (log) log->push_back("tool windows");
  }
  void UpdateConnectorsBar(TDocument&) override { ++connectorsBar; }
};

// A document whose MO chart is 1000 x 600 pixels with the given gap share and appearance.
inline void SetLayoutOptions(TDocument& doc, double gapShare, int appearance, int width = 1000, int height = 600) {
  // Sets only these four options; width and height default to a 1000 x 600 chart.
  doc.Options()->PanelOptions->SumDistanceBetweenMoUnits = gapShare;
  doc.Options()->MoOptions->MOAppearence = appearance;
  doc.Options()->GeneralOptions->Widt = width;
  doc.Options()->GeneralOptions->Heigh = height;
}

// A folder of its own, removed with everything in it.
class TTempDir {
 public:
  TTempDir() {
    // mkdtemp needs a writable, null-terminated buffer ending in XXXXXX, hence the copy into buf.
    std::string t = ::testing::TempDir() + "zt_doc_XXXXXX";
    std::vector<char> buf(t.begin(), t.end());
    buf.push_back(0);
    char* p = mkdtemp(buf.data());
    // If mkdtemp fails, path_ stays empty and the destructor removes nothing.
    path_ = p ? p : "";
  }
  ~TTempDir() {
    if (!path_.empty()) Remove(path_);
  }
  const std::string& Path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }
  // Names in the folder (without "." and "..").
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    if (DIR* d = opendir(path_.c_str())) {
      while (dirent* e = readdir(d))
        if (std::strcmp(e->d_name, ".") && std::strcmp(e->d_name, "..")) names.push_back(e->d_name);
      closedir(d);
    }
    return names;
  }

 private:
  static void Remove(const std::string& p) {
    // lstat does not follow links, so a symbolic link is unlinked itself and its target is left
    // alone.
    struct stat st{};
    if (lstat(p.c_str(), &st) != 0) return;
    if (S_ISDIR(st.st_mode)) {
      // The mode is set to 0700 first, so a folder whose permissions a test dropped can still be
      // read and emptied.
      chmod(p.c_str(), 0700);
      if (DIR* d = opendir(p.c_str())) {
        while (dirent* e = readdir(d))
          if (std::strcmp(e->d_name, ".") && std::strcmp(e->d_name, "..")) Remove(p + "/" + e->d_name);
        closedir(d);
      }
      // rmdir comes last, since it only removes a folder once its entries are gone.
      rmdir(p.c_str());
    } else {
      unlink(p.c_str());
    }
  }
  std::string path_;
};

inline void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  // trunc replaces any older contents; write failures are not reported.
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The inflated payload of a file's bytes.
inline std::vector<uint8_t> Payload(const std::vector<uint8_t>& fileBytes) { return UnpackOrbs(fileBytes)->Bytes(); }

// A file's bytes from a payload.
inline std::vector<uint8_t> Repack(const std::vector<uint8_t>& payload) {
  TMemoryStream s(payload);
  return PackOrbs(s);
}

// The bytes of row `row` (prefix included).
inline std::vector<uint8_t> RowBytes(const std::vector<uint8_t>& payload, int row) {
  // ScanOrbsPayload gives each row's Number, Offset and Size; the first row with the wanted number
  // wins, and an unknown number gives an empty vector.
  TMemoryStream s(payload);
  const TOrbsLayout l = ScanOrbsPayload(s);
  for (const TOrbsRow& r : l.Rows)
    if (r.Number == row) return std::vector<uint8_t>(payload.begin() + r.Offset, payload.begin() + r.Offset + r.Size);
  return {};
}

// Same scan as RowBytes, returning -1 when no row has that number.
inline int64_t RowOffset(const std::vector<uint8_t>& payload, int row) {
  TMemoryStream s(payload);
  const TOrbsLayout l = ScanOrbsPayload(s);
  for (const TOrbsRow& r : l.Rows)
    if (r.Number == row) return r.Offset;
  return -1;
}

inline std::string DataPath(const std::string& name) { return std::string(ZT_TEST_DATA_DIR) + "/document/" + name; }

// Copies the 8 bytes of v in host byte order; offset + 8 must lie within bytes.
inline void PutDouble(std::vector<uint8_t>& bytes, int64_t offset, double v) { std::memcpy(bytes.data() + offset, &v, 8); }

}  // namespace zt::doctest
