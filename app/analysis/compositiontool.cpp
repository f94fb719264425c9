/*
 * Holds the window-free helpers of the MO-composition tool: the column header, one orbital's
 * composition lines, isovalue arrow steps, grid densities, the picture box, the neighbouring
 * orbitals that get surfaces, and a memory plan. compositionToolLines combines several of them. It
 * orders the items, applies the AO filter, drops values not above compositionHideZerosThreshold,
 * and formats each remaining value with compositionToolValueText. No function keeps state between
 * calls.
 */
#include "app/analysis/compositiontool.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "chem/atoms.h"
#include "core/format.h"
#include "core/numlists.h"
#include "core/textutil.h"
#include "core/units.h"
#include "orbitals/aofilter.h"

namespace zt {

namespace {
}

std::string compositionToolHeader(int grouping, bool groupingChosen) {
  // Before any grouping is picked, the coefficient header is returned whatever the grouping value
  // is.
  if (!groupingChosen) return "At #  \"n\"  m      coefficient";
  switch (grouping) {
    case 1:
    case 2:
      return "At #  \"n\"  l      value";
    case 3:
      return "At #   value";
    case 4:
      return "Frag. name  value";
    default:
      return "At #  \"n\"  m      value";
  }
}

double compositionHideZerosThreshold(int digits) {
  // The threshold is a single-precision number: at 2 decimals exactly 0.01 is above it.
  const float t = static_cast<float>(std::pow(10.0, -static_cast<double>(digits)));
  return static_cast<double>(t);
}

std::string compositionToolValueText(double value, int digits) {
  if (digits < 0) digits = 0;
  std::string s = FloatToStrFixed(value, digits);
  // Example: 0.4 at 2 decimals is "0.40", padded to 7 characters as "   0.40". Longer text is
  // never cut.
  const size_t width = static_cast<size_t>(digits + 5);
  if (s.size() < width) s.insert(0, width - s.size(), ' ');
  return s;
}

std::vector<std::string> compositionToolLines(const TRealPlusNameList& items, int digits, bool sortByAbs,
                                              bool hideZeros, const TAOFilter& filter, bool atomsMode) {
  std::vector<int> order(static_cast<size_t>(items.Count()));
  std::iota(order.begin(), order.end(), 0);
  if (sortByAbs)
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
      return std::fabs(items.Get(a)->Contribution) > std::fabs(items.Get(b)->Contribution);
    });
  const double threshold = compositionHideZerosThreshold(digits);
  std::vector<std::string> lines;
  lines.reserve(order.size());
  for (int i : order) {
    const TRealPlusNameItem& it = *items.Get(i);
    if (!filter.FilterExec(it, atomsMode)) continue;
    // The negated comparison also hides NaN contributions, since any comparison with NaN is false.
    if (hideZeros && !(std::fabs(it.Contribution) > threshold)) continue;
    lines.push_back(it.Name + compositionToolValueText(it.Contribution, digits));
  }
  return lines;
}

std::string compositionSourceItemName(int number, const std::string& label) {
  std::string s = Format("%4d", {number});
  if (!label.empty()) s += " \"" + label + "\"";
  return s;
}

std::string compositionOccupationText(double value) { return Trim(Format("%7.4f", {value})); }

double compositionIsoValueStep(double value, int step) {
  const double e = value > 0 ? 1e-10 : (value < 0 ? -1e-10 : 0.0);
  const double lg = std::log10(value + e);
  // A value of 0 or less has no decade: stay where the field's minimum puts it.
  if (!std::isfinite(lg)) return value;
  // The decade uses trunc, not floor. For 35, m is 1, so the step is 1 and the floor 0.9. For
  // 0.05, log10 is about -1.3 and m is -1, so the step is 0.01 and 0.05 steps down to 0.04.
  const int m = static_cast<int>(std::trunc(lg));
  const double stepSize = static_cast<double>(std::pow(10.0f, static_cast<float>(m - 1)));
  const double floor = 0.09 * static_cast<double>(std::pow(10.0f, static_cast<float>(m)));
  // A negative step goes down, and 0 or a positive step goes up. Example: 0.1 has m 0, so stepping
  // down gives 0 and the floor returns 0.09.
  return std::max(value + (step >= 0 ? 1 : -1) * stepSize, floor);
}

int compositionPointsPerAng(int gridIndex, int customStep) {
  switch (gridIndex) {
    case 0:
      return 1;
    case 1:
      return 3;
    case 2:
      return 6;
    case 3:
      return 10;
    default:
      // Any index outside 0..3 counts as the custom choice.
      return customStep <= 0 ? 1 : customStep;
  }
}

bool compositionPictureBox(const TAtoms& atoms, double expansion, double box[6]) {
  // Without atoms, box is left untouched.
  if (atoms.Count() <= 0) return false;
  double x0, y0, z0, x1, y1, z1;
  atoms.CalcVDWBox(x0, y0, z0, x1, y1, z1);
  box[0] = x0 * kBohrToAngstrom - expansion;
  box[1] = y0 * kBohrToAngstrom - expansion;
  box[2] = z0 * kBohrToAngstrom - expansion;
  box[3] = x1 * kBohrToAngstrom + expansion;
  box[4] = y1 * kBohrToAngstrom + expansion;
  box[5] = z1 * kBohrToAngstrom + expansion;
  return true;
}

std::vector<int> compositionNeighbours(int r, int count, const std::function<bool(int)>& cached) {
  std::vector<int> out;
  // Forward positions come first in the result, and r itself is never included. An empty cached
  // function skips nothing.
  for (int k = r + 1; k <= r + 6 && k < count; ++k)
    if (!cached || !cached(k)) out.push_back(k);
  for (int k = r - 1; k >= r - 6 && k >= 0; --k)
    if (k < count && (!cached || !cached(k))) out.push_back(k);
  return out;
}

TCompositionMemoryPlan compositionMemoryPlan(int64_t needMB, int64_t availableMB) {
  TCompositionMemoryPlan plan;
  // NeedMB is at least 1, so the division never uses zero. Example: need 100 and available 1300
  // give Fits 13, Build and WithNeighbours. With 1250 available, 12.5 rounds to 12, so there are
  // no neighbours.
  plan.NeedMB = std::max<int64_t>(1, needMB);
  plan.AvailableMB = availableMB;
  plan.Fits = RoundHalfEven(static_cast<double>(availableMB) / static_cast<double>(plan.NeedMB));
  plan.Build = availableMB > plan.NeedMB;
  plan.WithNeighbours = plan.Build && plan.Fits > 12;
  return plan;
}

}  // namespace zt
