// Builders of the annotation tests: the fixed chart of the hit-testing table, small calculations
// with level bars, marks of a given picture size, recording hosts and logging actions.
#pragma once

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "calc_test_util.h"
#include "core/streams.h"
#include "document/document.h"
#include "orbitals/calculation.h"
#include "orbitals/levelbars.h"
#include "orbitals/orbital.h"
#include "orbitals/workmo.h"

namespace zt::doctest {

// sx(v) = 60 + v / 2 (0..1000 over 60..560), sy(E) = 550 - 20 (E + 20) (-20..0 eV over 550..150).
struct TFixedAxes : TLinearChartAxes {
  TFixedAxes() {
    XMin = 0;
    XMax = 1000;
    PixelLeft = 60;
    PixelRight = 560;
    YMin = -20;
    YMax = 0;
    PixelBottom = 550;
    PixelTop = 150;
  }
};

inline std::vector<uint8_t> ReadFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

inline std::string DataPath(const std::string& name) { return std::string(ZT_TEST_DATA_DIR) + "/document/" + name; }

inline std::vector<uint8_t> Blob(const TSavingObj& obj) { return obj.GetInStream()->Bytes(); }

inline void ReadBlob(TSavingObj& obj, const std::vector<uint8_t>& bytes) {
  TMemoryStream s(bytes);
  obj.GetFromStream(s);
}

// A restricted calculation of n orbitals at energies e0, e0 + step, ...
inline std::unique_ptr<TMoUnit> SmallUnit(int n, double e0 = -15, double step = 1) {
  auto u = TMoUnit::CreateEmpty();
  calctest::AddWater(*u->LstOfAtoms());
  auto mos = std::make_unique<TMOs>();
  for (int k = 0; k < n; ++k) {
    auto mo = std::make_unique<TMO>();
    mo->Energy = e0 + step * k;
    mos->AddOrb(std::move(mo));
  }
  u->MoList()->SetAlphaOrbitals(std::move(mos));
  u->MoList()->NumberOfAlphaOccOrbitals = n / 2;
  u->MoList()->NumberOfBetaOccOrbitals = n / 2;
  u->MoList()->TotalNumberOfElectrons = 2 * (n / 2);
  u->SetKindActiveOrb(0);
  return u;
}

// One bar per orbital from x1 to x2 at the orbital's energy (what the layout does).
inline void AddBars(TMoUnit& u, IChartAxes* chart, double x1, double x2) {
  u.ListOfMoSeries()->ClearAndFreeItems();
  for (int k = 0; k < u.MoList()->Count(); ++k) {
    auto bar = std::make_unique<TMoSeries>(u.ListOfMoSeries(), &u);
    bar->ParentMo = u.MoList()->Get(k);
    const double e = u.MoList()->Get(k)->Energy;
    bar->SetAbsoluteFirstPoint(x1, e);
    bar->SetAbsoluteLastPoint(x2, e);
    bar->SetParentChart(chart);
    u.ListOfMoSeries()->Add(std::move(bar));
  }
}

inline TMoUnit* AddUnit(TDocument& doc, int n, double e0, double x1, double x2) {
  auto u = SmallUnit(n, e0);
  TMoUnit* p = u.get();
  doc.WorkMo->ListOfMoUnit()->Add(std::move(u));
  AddBars(*p, doc.MoChart, x1, x2);
  return p;
}

// A mark of the MO set whose picture is w x h, its left end and centre at the values given.
inline std::shared_ptr<TMoMark> NewMark(TDocument& doc, int w, int h, double left, double centerY, bool add = true) {
  auto m = TMoMark::CreateForLoad(doc.WorkMo.get(), doc.AllGraphicTools.get(), doc.MoChart);
  m->SetMetaFile(std::make_unique<TStoredChartPicture>(w, h));
  m->FLeft = left;
  m->FCenterY = centerY;
  if (add) doc.MoMarks->Add(m);
  return m;
}

// A picture of w x h opaque pixels of one colour.
inline std::vector<uint8_t> SolidTga(int w, int h, uint32_t argb = 0xFF336699) {
  TRgbaImage img;
  img.Width = w;
  img.Height = h;
  img.Pixels.assign(size_t(w) * h, argb);
  return TTgaCodec::Encode(img);
}

inline std::shared_ptr<TMoImage> NewImage(TDocument& doc, int w, int h, double left, double centerY) {
  auto p = TMoImage::CreateForLoad(doc.WorkMo.get(), doc.AllGraphicTools.get(), doc.MoChart);
  p->SetPictureBytes(SolidTga(w, h));
  p->FLeft = left;
  p->FCenterY = centerY;
  doc.MoImages->Add(p);
  return p;
}

// Counts what the document asks of its windows.
struct TRecordingHost : IDocumentHost {
  int toolWinds = 0, statusBar = 0;
  void UpdateToolWinds(TDocument&, bool) override { ++toolWinds; }
  void UpdateStatusBarPanels(TDocument&) override { ++statusBar; }
};

struct TRecordingRange : IChartRangeHost {
  double min = 0, max = 0;
  struct TCall {
    double min1, max1, min2, max2;
    int steps;
    bool repaint;
  };
  std::vector<TCall> calls;
  double AxisMinimum() const override { return min; }
  double AxisMaximum() const override { return max; }
  void SetMinMaxAnim(double min1, double max1, double min2, double max2, int steps, bool repaint) override {
    calls.push_back({min1, max1, min2, max2, steps, repaint});
    min = min2;
    max = max2;
  }
};

// An action that writes what happens to it into a log.
struct TLoggingAction : TUndoRedoAction {
  TLoggingAction(std::string name, std::vector<std::string>* log) : name(std::move(name)), log(log) {}
  void Undo() override { log->push_back("undo " + name); }
  void Redo() override { log->push_back("redo " + name); }
  void Finish() override { log->push_back("finish " + name); }
  std::string name;
  std::vector<std::string>* log;
};

}  // namespace zt::doctest
