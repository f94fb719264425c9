/*
 * Holds the Qt-free rules of the NTO pairs page and the NTO surface batch: list and status texts,
 * isovalue stepping, grid and memory numbers, splitter arithmetic, and a pair's hole and particle
 * surfaces. NtoEnsureNTOs computes a state's NTOs once and registers the set through NtoShowSet.
 * NtoPairJob turns a pair into a density job. NtoFindPairSurfaces only looks the jobs up in the
 * cache, while NtoObtainPairSurfaces builds missing grids and reports cancels and memory refusals
 * as flags.
 */
#include "app/spectrumwindow/ntorules.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include "basis/basis.h"
#include "chem/atoms.h"
#include "chem/molecule3d.h"
#include "core/energy.h"
#include "core/format.h"
#include "core/progress.h"
#include "density3d/densjob.h"
#include "orbitals/amplitudes.h"
#include "orbitals/calculation.h"
#include "orbitals/ntos.h"
#include "orbitals/spectra.h"

namespace zt {

// ---- texts ----------------------------------------------------------------------------------

std::string NtoPairLine(double amplitude, const std::string& text) {
  return Format("%3.0f%%  %s", {amplitude * 100.0, text});
}

std::vector<int> NtoListedPairs(const TNTOPairs& pairs) {
  std::vector<int> out;
  for (int i = 0; i < pairs.Count(); ++i)
    if (pairs.Get(i)->Amplitude >= kNtoListedWeight) out.push_back(i);
  return out;
}

std::string NtoDeexcitationWarning(double m) {
  // Written as a negated comparison, so a NaN maximum also gives no warning; m = -0.3 warns, m =
  // 0.2 does not.
  if (!(std::fabs(m) > kNtoDeexcitationLimit)) return {};
  return "Warning! Large de-excitation amplitudes (max = " + FloatToStr(m) + ")";
}

std::string NtoSetName(int statePosition) { return "NTOs for state " + std::to_string(statePosition); }

std::string NtoBatchStateLine(int number, double energyEV, double shiftEV, double oscillForce,
                              const std::string& description, int unit) {
  const double e = ConvertEnergy(euEV, unit, energyEV + shiftEV);
  // cm-1 values are shown without decimals; every other unit keeps three.
  const char* fmt = unit == euCm ? "%3d  %7.0f %7.3f  " : "%3d  %7.3f %7.3f  ";
  return Format(fmt, {number, e, oscillForce}) + description;
}

std::string NtoBatchProgressText(int j, int m, int k, int kk) {
  return "Calculating NTO pair surfaces " + std::to_string(j) + " out of " + std::to_string(m) +
         "\r\n for exctited state #" + std::to_string(k) + " out of " + std::to_string(kk) + ", please wait...";
}

std::vector<int> NtoBatchPairs(const TNTOPairs& pairs, double threshold) {
  std::vector<int> out;
  for (int i = 0; i < pairs.Count(); ++i)
    if (pairs.Get(i)->Amplitude > threshold) out.push_back(i);
  return out;
}

// ---- numbers --------------------------------------------------------------------------------

double NtoIsoValueStep(double value, int n) {
  // Worked: value 0.02 with n = 1 gives k = trunc(-1.699) = -1, step 0.01 and floor 0.009, so
  // 0.03. Value 0.01 with n = -1: the 1e-10 nudge puts log10 just above -2, so k = -1 and the sum
  // 0.0 is raised to the floor 0.009.
  const double sign = value > 0 ? 1.0 : (value < 0 ? -1.0 : 0.0);
  const int k = static_cast<int>(std::trunc(std::log10(value + sign * 1e-10)));
  const double step = static_cast<double>(std::pow(10.0f, static_cast<float>(k - 1)));
  const double floor = 0.09 * static_cast<double>(std::pow(10.0f, static_cast<float>(k)));
  return std::max(value + n * step, floor);
}

int NtoGridResolution(int index, int customStep) {
  switch (index) {
    case 0: return 1;
    case 1: return 3;
    case 2: return 6;
    case 3: return 10;
    case kNtoCustomIndex: return std::max(1, customStep);
    default: return 3;
  }
}

int64_t NtoMemoryNeedMB(int64_t points) {
  const double mb = double(points) * TDensityView::PointMemorySize / 1024.0 / 1024.0;
  // nearbyint rounds under the current rounding mode, to nearest by default, and even a grid of a
  // few points is charged 1 MB.
  return std::max<int64_t>(1, static_cast<int64_t>(std::nearbyint(mb)));
}

// ---- layout ---------------------------------------------------------------------------------

int NtoCalcButtonLeft(int clientWidth, int optionsWidth, int listWidth, int buttonWidth) {
  // Example: client 800, options 200, list 100, button 80 gives (800 + 200 - 100 - 80) / 2 = 410.
  return (clientWidth + optionsWidth - listWidth - buttonWidth) / 2;
}

int NtoHolePanelWidth(int clientWidth, int listWidth, int optionsWidth, double relation) {
  return static_cast<int>(std::nearbyint((clientWidth - listWidth - optionsWidth) * relation));
}

double NtoFromToRelation(int holeWidth, int clientWidth, int listWidth, int optionsWidth) {
  const int rest = clientWidth - listWidth - optionsWidth;
  // With no room left for the panels, the relation falls back to an even split instead of dividing
  // by zero or a negative width.
  if (rest <= 0) return 0.5;
  return double(holeWidth) / rest;
}

// ---- NTOs and surfaces ----------------------------------------------------------------------

bool NtoPictureBox(const TMoUnit& unit, double expansion, double box[6]) {
  const TAtoms* atoms = unit.LstOfAtoms();
  if (!atoms || atoms->Count() == 0) return false;
  double b[6] = {0, 0, 0, 0, 0, 0};
  atoms->CalcVDWBox(b[0], b[1], b[2], b[3], b[4], b[5]);
  // Entries 0..2 are treated as minima and 3..5 as maxima, the order NtoObtainPairSurfaces maps to
  // XMin..ZMax. After conversion to Angstrom, the first three move down and the last three move up
  // by expansion.
  for (int i = 0; i < 6; ++i) box[i] = b[i] * kBohrToAngstrom + (i < 3 ? -expansion : expansion);
  return true;
}

void NtoShowSet(TMoUnit& unit, TNTOs& ntos, int statePosition) {
  if (!ntos.NTOSet) return;
  TCustomOrbitalsSets* sets = unit.CustomOrbitalsSets();
  if (!sets) return;
  // Matched by pointer, so a set that is already shown is neither renamed nor added twice.
  for (int i = 0; i < sets->Count(); ++i)
    if (sets->Get(i) == ntos.NTOSet.get()) return;
  ntos.NTOSet->Name = NtoSetName(statePosition);
  // The state keeps owning the set; the calculation takes NTO sets out before freeing its sets.
  sets->Add(ntos.NTOSet.get());
}

TNTOs* NtoEnsureNTOs(TMoUnit& unit, const TCalculatedSpectr& spectrum, TExcitedState& state, int statePosition,
                     std::string* error) {
  TCorrelatedWaveFunction& wf = *state.WaveFunction;
  // Computation runs only while there are no NTOs and no failed attempt. If CalcNTOs returns
  // without throwing and without NTOs, the flag stays clear and the next call tries again.
  if (!wf.NTOs() && !wf.TriedToCalcNTOs) {
    TMOsSet* set = unit.MOsSet();
    if (!set) {
      wf.TriedToCalcNTOs = true;  // nothing to compute from: not tried again
      return nullptr;
    }
    try {
      wf.CalcNTOs(*set, spectrum.AmplitudeNorm);
    } catch (const std::exception& e) {
      wf.TriedToCalcNTOs = true;
      if (error) *error = e.what();
      return nullptr;
    }
    if (wf.NTOs()) NtoShowSet(unit, *wf.NTOs(), statePosition);
  }
  return wf.NTOs();
}

std::unique_ptr<TDensJob> NtoPairJob(TWorkMo* workMo, TMoUnit* unit, const TNTOPair& pair, bool hole) {
  TCustomOrbital* orb = hole ? static_cast<TCustomOrbital*>(pair.FromOrb) : static_cast<TCustomOrbital*>(pair.ToOrb);
  if (!pair.ParentNTOSet || !orb) return nullptr;
  return TDensJob::CreateCustOrbJob(workMo, unit, orb, pair.ParentNTOSet);
}

TNtoPairSurfaces NtoFindPairSurfaces(const TDensityViews& cache, TWorkMo* workMo, TMoUnit* unit,
                                     const TNTOPair& pair, const double box[6], int pointsPerAng) {
  TNtoPairSurfaces out;
  for (int h = 0; h < 2; ++h) {
    auto job = NtoPairJob(workMo, unit, pair, h == 0);
    // A missing job is skipped, so a pair without its hole orbital can still report a cached
    // particle view.
    if (!job) continue;
    TDensityView* v = cache.GetWithParams(box[0], box[1], box[2], box[3], box[4], box[5], pointsPerAng, job.get());
    (h == 0 ? out.Hole : out.Particle) = v;
  }
  return out;
}

TNtoPairSurfaces NtoObtainPairSurfaces(TDensityViews& cache, TWorkMo* workMo, TMoUnit* unit, const TNTOPair& pair,
                                       const TNtoSurfaceRequest& request) {
  TNtoPairSurfaces out;
  TIsoSurfaceRequest r;
  r.XMin = request.Box[0];
  r.YMin = request.Box[1];
  r.ZMin = request.Box[2];
  r.XMax = request.Box[3];
  r.YMax = request.Box[4];
  r.ZMax = request.Box[5];
  r.PointsPerAng = request.PointsPerAng;
  r.IsoValue = request.IsoValue;
  r.Visible = false;
  r.MemoryRule = request.MemoryRule;
  r.AvailableMemoryMB = request.AvailableMemoryMB;
  r.Sampling = request.Sampling;
  for (int h = 0; h < 2; ++h) {
    auto job = NtoPairJob(workMo, unit, pair, h == 0);
    // Unlike the lookup, a missing hole job stops the pair, so the particle is never built alone.
    if (!job) break;
    if (h == 0)
      SetProgressRange(0.0, 0.5);
    else
      SetProgressRange(0.5, 1.0);
    const TIsoSurfaceOutcome o = GetIsoSurface(cache, std::move(job), r);
    // A cancelled grid counts as started too, since its sampling ran.
    if (o.Result == TIsoSurfaceResult::Built) ++out.GridsStarted;
    if (o.Result == TIsoSurfaceResult::Cancelled) {
      ++out.GridsStarted;
      out.Cancelled = true;
      break;
    }
    // Either memory outcome leaves the views found so far, so after a refused particle grid the
    // hole view is still returned.
    if (o.Result == TIsoSurfaceResult::RefusedForMemory || o.Result == TIsoSurfaceResult::OutOfMemory) {
      out.OutOfMemory = true;
      break;
    }
    (h == 0 ? out.Hole : out.Particle) = o.View;
    // A cancel that came with the last report of a complete grid still stops the command.
    if (!request.Sampling.Progress && IsProgressCancelled()) {
      out.Cancelled = true;
      break;
    }
  }
  SetProgressRange(0.0, 1.0);
  return out;
}

}  // namespace zt
