// A spectrum host for tests: a document of real calculations (TWorkMo) with its options, the
// document's span and minimum width as the document computes them, and counters for everything
// the window would do (repaints, pauses, recorded range changes).  Used by the headless tests and
// by the rendering tests of the window layer.
#pragma once

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/energy.h"
#include "document/spectrumhost.h"
#include "orbitals/calculation.h"
#include "orbitals/spectra.h"
#include "orbitals/workmo.h"
#include "present/documentoptions.h"
#include "present/spectrumoptions.h"

namespace zt_test {

struct TRangeRecord {
  double OldMin, OldMax, NewMin, NewMax;
};

class TSpectrumTestHost : public zt::SpectrumHost {
 public:
  TSpectrumTestHost() : options(std::make_unique<zt::TDocumentOptions>()), workMo(std::make_unique<zt::TWorkMo>()) {
    workMo->SetParentDocOption(options.get());
  }

  // ---- building the document
  // A new calculation with an empty spectrum container; the host owns it through the TWorkMo.
  zt::TMoUnit* AddUnit(const std::string& name = "calc") {
    auto u = zt::TMoUnit::CreateEmpty();
    u->SetName(name);
    zt::TMoUnit* p = u.get();
    workMo->ListOfMoUnit()->Add(std::move(u));
    workMo->SetParentDocOption(options.get());
    return p;
  }
  // A visible calculated spectrum of the given states (eV, f), Gauss, w 0.33, on the unit.
  static zt::TCalculatedSpectr* AddSpectrum(zt::TMoUnit* unit, const std::vector<std::pair<double, double>>& states,
                                            int shape = 0, double w = 0.33) {
    auto s = zt::NewObj<zt::TCISCalculatedSpectr>();
    int n = 1;
    for (const auto& [e, f] : states) {
      auto st = zt::NewObj<zt::TCISExcitedState>();
      st->SetEnergy(e);
      st->OscillForce = f;
      st->Number = n++;
      s->ExcitedStates()->Add(st.release());
    }
    s->Visible = true;
    s->SpectrShape->ShapeType = shape;
    s->SpectrShape->HalfWidth = w;
    zt::TCalculatedSpectr* p = s.get();
    unit->WorkExS()->CalculatedSpectrs->Add(s.release());
    return p;
  }
  static zt::TExperimentalSpectr* AddExperiment(zt::TMoUnit* unit, const std::vector<std::pair<double, double>>& points) {
    auto s = zt::NewObj<zt::TExperimentalSpectr>();
    for (const auto& [e, v] : points) s->ExperimentalPoints->Add(new zt::TExperimentalPoint(e, v));
    s->Visible = true;
    zt::TExperimentalSpectr* p = s.get();
    unit->WorkExS()->ExperimentalSpectrs->Add(s.release());
    return p;
  }

  zt::TSpectrumDiagramOptions& Opt() const { return *options->SpectrumDiagramOption; }
  // The unit and the energy axis' title, as the window's unit command sets them.
  void SetUnit(int unit) {
    static const char* const titles[] = {"Wavelength, nm", "Wavelength, eV", "Wavelength, cm-1", "Wavelength, a.u."};
    Opt().SpectrEnergyUnit = unit;
    if (unit >= 0 && unit <= 3) Opt().BottomAxis->TitleText = titles[unit];
  }
  int Unit() const { return Opt().SpectrEnergyUnit; }

  // ---- SpectrumHost
  bool HasDocument() const override { return hasDocument; }
  bool IsLoading() const override { return loading; }
  zt::TWorkMo* WorkMo() const override { return hasDocument ? workMo.get() : nullptr; }
  std::vector<zt::TMoUnit*> AvailableCalculations() const override {
    std::vector<zt::TMoUnit*> list;
    if (!hasDocument) return list;
    auto view = workMo->ListOfMoUnit()->GetNotDeletedListWithSpectr();
    for (int i = 0; i < view->Count(); ++i) list.push_back(view->Get(i));
    return list;
  }
  zt::TSpectrumDiagramOptions* SpectrumOptions() const override {
    return hasDocument ? options->SpectrumDiagramOption.get() : nullptr;
  }
  // The span of the visible spectra widened by 80 % on each side, clamped per unit.
  double DocumentMinWaveLength() const override {
    const int u = Unit();
    return Clamp(u, workMo->GlobalMinWaveLength(u) - 0.8 * workMo->GlobalDeltaWaveLength(u));
  }
  double DocumentMaxWaveLength() const override {
    const int u = Unit();
    return Clamp(u, workMo->GlobalMaxWaveLength(u) + 0.8 * workMo->GlobalDeltaWaveLength(u));
  }
  double MinVisibleWidth() const override {
    return Unit() == zt::euNm ? 1.0 : zt::ConvertEnergy(zt::euEV, Unit(), 0.1);
  }
  bool ZoomAnimate() const override { return zoomAnimate; }
  int ZoomCountAnimSteps() const override { return zoomSteps; }
  int OptimAnimSteps() const override { return optimSteps; }
  zt::TMoUnit* ActiveMoUnit() const override { return active; }
  bool IsHaveRatatedMarks() const override { return rotatedMarks; }
  const zt::TSimpleChartText* SpectrumTitle() const override { return title; }
  const zt::TSimpleChartText* SpectrumFoot() const override { return foot; }
  void RecordRangeChange(double oldMin, double oldMax, double newMin, double newMax) override {
    records.push_back({oldMin, oldMax, newMin, newMax});
  }
  void Repaint() override {
    ++repaints;
    if (onRepaint) onRepaint();
  }
  void InvalidateChart() override { ++invalidates; }
  void Sleep(int ms) override {
    ++sleeps;
    sleptMs += ms;
  }
  void ActiveStateShown() override { ++stateShown; }

  static double Clamp(int unit, double v) {
    switch (unit) {
      case zt::euNm: return std::clamp(v, 0.0, 1e9);
      case zt::euEV: return std::clamp(v, -80.0, 50.0);
      case zt::euCm: return std::clamp(v, -645243.576, 403277.235);
      case zt::euHartree: return std::clamp(v, -2.9399457740523992, 1.8374661087827495);
      default: return v;
    }
  }

  std::unique_ptr<zt::TDocumentOptions> options;
  std::unique_ptr<zt::TWorkMo> workMo;
  bool hasDocument = true;
  bool loading = false;
  bool zoomAnimate = true;
  int zoomSteps = 8;
  int optimSteps = 8;
  bool rotatedMarks = false;
  zt::TMoUnit* active = nullptr;
  const zt::TSimpleChartText* title = nullptr;
  const zt::TSimpleChartText* foot = nullptr;
  std::function<void()> onRepaint;

  std::vector<TRangeRecord> records;
  int repaints = 0, invalidates = 0, sleeps = 0, sleptMs = 0, stateShown = 0;
  void ResetCounters() {
    records.clear();
    repaints = invalidates = sleeps = sleptMs = stateShown = 0;
  }
};

}  // namespace zt_test
