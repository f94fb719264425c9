// The rules behind the NTO pairs page of the spectrum window and the batch of NTO surfaces,
// kept free of Qt so that they run headless: the texts of the pair and state lists, the warning
// about de-excitations, the logarithmic isovalue step, grid resolutions, memory estimates, the
// page's layout arithmetic, and the computation of one pair's two surfaces through the
// document's isosurface cache.
//
// Surfaces: a pair gives two density jobs (hole and particle orbital of the pair's NTO set).
// The hole grid maps onto the first half of the progress bar, the particle grid onto the second
// half and is only started when the hole gave a view.  A cancelled grid never reaches the cache
// (the cache helper drops it), so nothing partial is ever shown.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "density3d/isocache.h"

namespace zt {

class TCalculatedSpectr;
class TDensJob;
class TExcitedState;
class TMoUnit;
class TNTOPair;
class TNTOPairs;
class TNTOs;
class TWorkMo;

// ---- texts ----------------------------------------------------------------------------------

// Pairs below this weight are not listed on the page.
inline constexpr double kNtoListedWeight = 0.05;
// De-excitation amplitudes above this magnitude are warned about.
inline constexpr double kNtoDeexcitationLimit = 0.2;
// The isovalue the batch gives its new surfaces.
inline constexpr double kNtoBatchIsoValue = 0.02;
inline constexpr const char* kNtoOutOfMemory = "Out of memory.\r Please use fewer points per \u00c5 (a coarser grid).";
inline constexpr const char* kNtoNoBasis = "Basis set infomation is not available.";

// " 91%  alpha->alpha": the weight in percent, no decimals, right-aligned in three characters.
std::string NtoPairLine(double amplitude, const std::string& text);
// The pair indices the page lists (weight at least 0.05), in pair order; line i is pair i.
std::vector<int> NtoListedPairs(const TNTOPairs& pairs);
// The status text for the largest de-excitation amplitude m: empty unless |m| > 0.2.
std::string NtoDeexcitationWarning(double m);
// "NTOs for state 3" for the state at 1-based position 3 of its spectrum.
std::string NtoSetName(int statePosition);

// A line of the batch's state list: number, energy (state + shift, converted from eV to `unit`)
// and oscillator strength, then the description; energies in cm-1 without decimals.
std::string NtoBatchStateLine(int number, double energyEV, double shiftEV, double oscillForce,
                              const std::string& description, int unit);
// "Calculating NTO pair surfaces j out of m\r\n for exctited state #k out of kk, please wait...".
std::string NtoBatchProgressText(int j, int m, int k, int kk);
// The pair indices whose weight is greater than `threshold` (a fraction), in pair order.
std::vector<int> NtoBatchPairs(const TNTOPairs& pairs, double threshold);

// ---- numbers --------------------------------------------------------------------------------

// One step of an isovalue field: with k = trunc(log10(v + sign(v) 1e-10)), v + n 10^(k-1), but
// not below 0.09 10^k (powers of ten in single precision).  The field then rounds the result to
// its decimals (a field's own setValue).
double NtoIsoValueStep(double value, int n);
// Points per Angstrom of the grid list: Preview 1, Coarse 3, Medium 6, Fine 10, Custom the step
// field (at least 1); any other index 3.
int NtoGridResolution(int index, int customStep);
// The index of "Custom" in the grid list: the only item that leaves the step field editable.
inline constexpr int kNtoCustomIndex = 4;
// Memory a grid of `points` needs as surfaces: max(1, round(points x 60 / 2^20)) MB.
int64_t NtoMemoryNeedMB(int64_t points);

// ---- layout ---------------------------------------------------------------------------------

// Left of "Calculate 3D-surface": (client + options - list - button) / 2, truncated.
int NtoCalcButtonLeft(int clientWidth, int optionsWidth, int listWidth, int buttonWidth);
// Width of the hole panel: round((client - list - options) x relation), half to even.
int NtoHolePanelWidth(int clientWidth, int listWidth, int optionsWidth, double relation);
// The relation a moved splitter leaves: hole width / (client - list - options).
double NtoFromToRelation(int holeWidth, int clientWidth, int listWidth, int optionsWidth);

// ---- NTOs and surfaces ----------------------------------------------------------------------

// The picture box of a calculation, Angstrom: the box of its atom centres (bohr) in Angstrom,
// widened on every side by `expansion`.  False without atoms.
bool NtoPictureBox(const TMoUnit& unit, double expansion, double box[6]);

// The NTOs of a state, computed on the first request only (also when that fails).  A new set is
// named after the state's 1-based position and shown among the calculation's custom orbital sets
// (once; the state keeps owning it).  nullptr when there are none; `error` gets the message of a
// computation that failed.
TNTOs* NtoEnsureNTOs(TMoUnit& unit, const TCalculatedSpectr& spectrum, TExcitedState& state, int statePosition,
                     std::string* error = nullptr);
// Adds the set of `ntos` to the calculation's custom sets unless it is there already.
void NtoShowSet(TMoUnit& unit, TNTOs& ntos, int statePosition);

// The density job of a pair's hole (hole = true) or particle orbital; nullptr when the pair has
// no set or no such orbital.
std::unique_ptr<TDensJob> NtoPairJob(TWorkMo* workMo, TMoUnit* unit, const TNTOPair& pair, bool hole);

struct TNtoSurfaceRequest {
  double Box[6] = {0, 0, 0, 0, 0, 0};
  int PointsPerAng = 3;
  double IsoValue = 0.02;
  TIsoMemoryRule MemoryRule = TIsoMemoryRule::NewGrid;
  std::function<int64_t()> AvailableMemoryMB;  // empty: GetAvailableMemoryMB
  TGridSampling Sampling;                      // empty progress: the program's protocol
};

struct TNtoPairSurfaces {
  TDensityView* Hole = nullptr;
  TDensityView* Particle = nullptr;
  bool OutOfMemory = false;  // refused or ran out: the caller says so and stops
  bool Cancelled = false;    // the user cancelled a grid: nothing of it was kept
  int GridsStarted = 0;      // grids that were sampled (found views are not counted)
};

// The two views of a pair, found in the cache or computed (new views are invisible).  The hole
// maps onto the progress range 0..0.5, the particle onto 0.5..1.0 and is only tried when the
// hole gave a view.  Errors other than a lack of memory or a cancel propagate.
TNtoPairSurfaces NtoObtainPairSurfaces(TDensityViews& cache, TWorkMo* workMo, TMoUnit* unit, const TNTOPair& pair,
                                       const TNtoSurfaceRequest& request);
// Looks both views up without computing anything.
TNtoPairSurfaces NtoFindPairSurfaces(const TDensityViews& cache, TWorkMo* workMo, TMoUnit* unit,
                                     const TNTOPair& pair, const double box[6], int pointsPerAng);

}  // namespace zt
