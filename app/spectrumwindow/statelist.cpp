/*
 * Turns spectrum data into the text and choices of the spectrum window: one line per excited
 * state, amplitude details per state, state picks by energy, pasted experimental points, wizard
 * texts, experiment colors and scale factors, energy-shift conversions and the clamping of dragged
 * marks. ExcitedStateLines builds each line with ExcitedStateLine. ExcitedStateDetails builds its
 * lines with AmplitudesHeading and AmplitudeLine, using a factor the caller takes from
 * AmplitudeFactor. Only PickStatesAtEnergy changes objects: it sets the active states and active
 * spectra of the units it is given, and the active unit itself.
 */
#include "app/spectrumwindow/statelist.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "core/codepage.h"
#include "core/energy.h"
#include "core/format.h"
#include "core/textutil.h"
#include "orbitals/amplitudes.h"
#include "orbitals/calculation.h"
#include "orbitals/spectra.h"

namespace zt {

// ---- the excited-state list ----------------------------------------------------------------------

std::string ExcitedStateLine(int number, double shiftedEnergyEV, double oscillForce, int unit,
                             const std::u16string& description) {
  // A unit outside euNm..euHartree is written as nm, and the energy, kept in eV, is converted to
  // that unit.
  const int u = (unit >= euNm && unit <= euHartree) ? unit : euNm;
  const double e = ConvertEnergy(euEV, u, shiftedEnergyEV);
  // cm-1 values get no decimals and the other units get three, so state 3 at 350.1234 nm with
  // strength 0.12 reads " 3    350.123   0.120  " followed by the description.
  const char* fmt = u == euCm ? "%2d  %7.0f %7.3f  " : "%2d  %7.3f %7.3f  ";
  return Format(fmt, {number, e, oscillForce}) + Utf16ToUtf8(description);
}

std::string StateListEnergyCaption(int unit) {
  static const char* const kUnits[] = {"nm", "eV", "cm-1", "a.u."};
  return std::string("Energy, ") + kUnits[(unit >= euNm && unit <= euHartree) ? unit : euNm];
}

std::vector<std::string> ExcitedStateLines(const TCalculatedSpectr& spectrum, int unit) {
  std::vector<std::string> lines;
  const TExcitedStates* states = spectrum.ExcitedStates();
  lines.reserve(states->Count());
  for (int i = 0; i < states->Count(); ++i) {
    const TExcitedState* s = states->Get(i);
    // States are numbered from 1, and each energy includes the spectrum's EnergyShift before it is
    // converted.
    lines.push_back(ExcitedStateLine(i + 1, s->Energy() + spectrum.EnergyShift(), s->OscillForce, unit, s->Description));
  }
  return lines;
}

// ---- the details of a state ----------------------------------------------------------------------

double AmplitudeFactor(const TCalculatedSpectr& spectrum) {
  const double norm = spectrum.AmplitudeNorm;
  // A norm that is zero, negative or not finite leaves the amplitudes unscaled (factor 1); a norm
  // of 0.5 gives a factor of 2.
  if (!std::isfinite(norm) || norm <= 0) return 1;
  const double f = 1 / norm;
  return std::isfinite(f) ? f : 1;
}

std::string AmplitudesHeading(const std::string& title) {
  // "CC", "XX" and an empty title share the plain heading, and any title not listed here is shown
  // as it is.
  if (title == "CC" || title == "XX" || title.empty()) return "amplitudes:";
  if (title == "AA") return "alpha-alpha amplitudes:";
  if (title == "BB") return "beta-beta amplitudes:";
  if (title == "AB") return "alpha-beta amplitudes:";
  if (title == "BA") return "beta-alpha amplitudes:";
  return title;
}

std::string AmplitudeLine(const TExAmplitude& amplitude, const TCustomOrbitalsSet* set, bool contributionView,
                          bool replaceMONumByName, double factor) {
  // The orbital part as the amplitude names it; its own value (factor 1) is cut off and the
  // weighted one written in its place, so a factor that is not a whole number is shown exactly.
  std::string text = amplitude.AsString(set, 0, replaceMONumByName, 1);
  // With Coef -0.7 this is "-0.70"; the cut happens only when the text really ends with it.
  const std::string own = Format("%5.2f", {amplitude.Coef});
  if (text.size() >= own.size() && std::string_view(text).substr(text.size() - own.size()) == own)
    text.resize(text.size() - own.size());
  // The coefficient is scaled by the square root of the factor, while the percentage uses the full
  // factor: factor 2 and Coef 0.5 give "0.71 (50%)".
  const double value = std::sqrt(factor) * amplitude.Coef;
  if (contributionView)
    text += Format("%5.2f (%2.0f%%)", {value, amplitude.Coef * amplitude.Coef * factor * 100});
  else
    text += Format("%5.2f", {value});
  return text;
}

std::vector<std::string> ExcitedStateDetails(const TExcitedState& state, const TCustomOrbitalsSet* set,
                                             bool contributionView, bool replaceMONumByName, double factor) {
  std::vector<std::string> lines;
  const TExAmplitudesVectors* vectors = state.ExAmplitudesVectors();
  for (int v = 0; vectors && v < vectors->Count(); ++v) {
    const TExAmplitudesVector* vec = vectors->Get(v);
    if (vec->Count() > 0) {
      lines.push_back(AmplitudesHeading(vec->Title));
      for (int i = 0; i < vec->Count(); ++i) {
        const TExAmplitude* a = vec->Get(i);
        // The cut-off compares |Coef|·factor, not the shown value, with 0.05. A vector whose
        // amplitudes are all cut still gets its heading.
        if (std::fabs(a->Coef) * factor > 0.05)
          lines.push_back(AmplitudeLine(*a, set, contributionView, replaceMONumByName, factor));
      }
    }
    // Each vector, including an empty one, is followed by a blank line.
    lines.emplace_back();
  }
  return lines;
}

std::string TotalEnergyText(double refEnergyEV, double stateEnergyEV) {
  // Both energies are in eV; their sum is written in Hartree with 15 significant digits.
  return FloatToStr((refEnergyEV + stateEnergyEV) / kEVPerHartree, 15);
}

// ---- choosing states -----------------------------------------------------------------------------

void PickStatesAtEnergy(const std::vector<TMoUnit*>& units, TMoUnit*& active, double energyEV) {
  auto activeSpectrum = [&]() -> TCalculatedSpectr* {
    return active && active->WorkExS() ? active->WorkExS()->ActiveCalculatedSpectr() : nullptr;
  };
  // The active unit's active spectrum moves to its nearest state first, so it is the first
  // reference.
  if (TCalculatedSpectr* s = activeSpectrum())
    if (TExcitedState* st = s->GetNearestExcitedState(energyEV)) s->SetActiveExcitedState(st);

  TMoUnit* winner = nullptr;
  for (TMoUnit* u : units) {
    TWorkExS* w = u ? u->WorkExS() : nullptr;
    if (!w) continue;
    bool won = false;
    for (int k = 0; k < w->CalculatedSpectrs->Count(); ++k) {
      TCalculatedSpectr* s = w->CalculatedSpectrs->Get(k);
      if (!s->Visible) continue;
      TExcitedState* st = s->GetNearestExcitedState(energyEV);
      if (!st) continue;
      s->SetActiveExcitedState(st);
      // The distance uses the shifted energy, as the state list does.
      const double d = std::fabs(st->Energy() + s->EnergyShift() - energyEV);
      // The reference is read afresh: a spectrum that won before becomes the one to beat.
      TCalculatedSpectr* ref = activeSpectrum();
      TExcitedState* refState = ref ? ref->ActiveExcitedState() : nullptr;
      // Without a reference state the first candidate always wins. The reference is always the
      // active spectrum of the unit named by `active`, which changes only at the end, so spectra
      // of other units are each compared with that reference.
      const bool closer =
          !refState || d < std::fabs(refState->Energy() + ref->EnergyShift() - energyEV);
      if (closer) {
        w->SetActiveCalculatedSpectr(s);
        won = true;
      }
    }
    // When several units win, the last one in `units` becomes the active unit.
    if (won) winner = u;
  }
  // If no spectrum came closer, `active` stays as it was.
  if (winner) active = winner;
}

TExcitedState* StateForKey(const TCalculatedSpectr& spectrum, const TExcitedState* current, StateKey key,
                           bool inverted) {
  // Left and Down go to the next state and Right and Up to the previous one; `inverted` swaps the
  // two.
  bool next = key == StateKey::Left || key == StateKey::Down;
  if (inverted) next = !next;
  return next ? spectrum.GetNextExcitedState(current) : spectrum.GetPrevExcitedState(current);
}

// ---- experiments -----------------------------------------------------------------------------------

namespace {
// A token of a pasted line as a finite number with "." as separator.
bool FiniteNumber(const std::string& token, double& value) {
  const std::string t = Trim(token);
  // Only "." is taken as the decimal separator, so "1,5" rejects the line.
  if (!IsPointFloat(t)) return false;
  value = ParseFloatDef(t, NAN);
  return std::isfinite(value);
}
}  // namespace

std::unique_ptr<TExperimentalSpectr> ParseExperimentalPoints(const std::string& text, int unit) {
  auto spectrum = NewObj<TExperimentalSpectr>();
  size_t start = 0;
  // `<=` also reads a last line that has no newline; empty text gives one empty line, which is
  // skipped.
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    start = end + 1;
    // Lines with fewer than two tokens are skipped, and tokens after the second are ignored.
    if (CountTokens(line) < 2) continue;
    int pos = 1;
    std::string first, second;
    ReadToken(line, pos, first);
    ReadToken(line, pos, second);
    double x = 0, y = 0;
    if (!FiniteNumber(first, x) || !FiniteNumber(second, y)) continue;
    // Only the position is converted, from the chosen unit to eV; the intensity is kept as it is,
    // and a position that does not convert to a finite value is dropped.
    const double e = ConvertEnergy(unit, euEV, x);
    if (!std::isfinite(e)) continue;
    spectrum->ExperimentalPoints->Add(new TExperimentalPoint(e, y));
  }
  // The result may have no points, and AddExperimentalSpectrum then discards it.
  return spectrum;
}

std::string WizardNumberText(double value) {
  // Rounded to 5 significant digits first, then written with 3 decimals (1234.5678 reads
  // "1234.600").
  if (!std::isfinite(value)) return FloatToStr(value);
  // If the 5-digit text does not parse, the unrounded value is used.
  const double rounded = ParseFloatDef(FloatToStr(value, 5), value);
  return FloatToStrFixed(rounded, 3);
}

std::string WizardPositionHeader(int unit) {
  switch (unit) {
    case euEV: return "AbsobtionWave[eV]";
    case euCm: return "AbsobtionWave[cm-1]";
    case euHartree: return "AbsobtionWave[a.u.]";
    default: return "AbsobtionWave[nm]";
  }
}

// With no experiments yet the title is "Expr1".
std::string NewExperimentTitle(int experimentCount) { return "Expr" + IntToStr(experimentCount + 1); }

uint32_t NewExperimentColor(uint32_t calculated, const std::vector<uint32_t>& taken) {
  static constexpr uint32_t kColors[] = {0x00000000, 0x00008000, 0x00800080, 0x000080FF, 0x00808000};
  auto far = [](uint32_t a, uint32_t b) {
    int d2 = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
      const int d = int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF);
      d2 += d * d;
    }
    // The colors are compared on their three low bytes; black and 0x008000 differ by 128 on one
    // channel, 16384 ≥ 9216, so they count as far apart.
    return d2 >= 96 * 96;  // told apart at a glance on a white chart
  };
  for (uint32_t c : kColors)
    if (far(c, calculated & 0x00FFFFFF) && std::find(taken.begin(), taken.end(), c) == taken.end()) return c;
  // If no palette color is both far from the calculated color and untaken, black is reused.
  return kColors[0];
}

std::string RemoveExperimentQuestion(const std::u16string& title) {
  return "Are you sure you want to remove experimental spectrum \"" + Utf16ToUtf8(title) + "\" ?";
}

double ExperimentDefaultFactor(TMoUnit& unit, const TExperimentalSpectr& spectrum) {
  TWorkExS* w = unit.WorkExS();
  if (!w || !w->IsHaveVisibleCalcSpectrum()) return 1;
  const double r = w->GetMaxOscillForce(false);
  const double m = spectrum.GetMaxOscillForce();
  // Maxima near zero or not finite give 1; otherwise a unit maximum of 0.8 and an experimental
  // maximum of 40 give a factor of 0.02.
  if (std::fabs(r) < 1e-12 || std::fabs(m) < 1e-12 || !std::isfinite(r) || !std::isfinite(m)) return 1;
  return r / m;
}

// ---- the calculated-spectrum options ----------------------------------------------------------------

double EnergyShiftFromHartreeText(const std::string& text) {
  std::string t = UpperCase(Trim(text));
  // Fortran-style exponents are accepted: "-1.5d-3" is read as "-1.5E-3".
  for (char& c : t)
    if (c == 'D') c = 'E';
  // Text that does not parse, or that gives a non-finite value, means no shift (0 eV).
  if (!IsPointFloat(t)) return 0;
  const double h = ParseFloatDef(t, 0);
  if (!std::isfinite(h)) return 0;
  const double ev = ConvertEnergy(euHartree, euEV, h);
  return std::isfinite(ev) ? ev : 0;
}

std::string EnergyShiftHartreeText(double shiftEV) { return FloatToStr(ConvertEnergy(euEV, euHartree, shiftEV), 15); }

// ---- dragging marks ----------------------------------------------------------------------------------

int ClampDraggedLeft(int newLeft, int width, int axisMinColumn, int axisMaxColumn) {
  const int l0 = axisMinColumn;
  // r0 is the largest left edge that keeps the whole mark inside the axis columns.
  const int r0 = axisMaxColumn - width;
  const bool below = newLeft < l0;
  const bool above = newLeft > r0;
  // For axis columns 100..500 and width 50, a left edge of 80 becomes 100, 470 becomes 450 and 200
  // stays. When the span is narrower than the mark, nothing is clamped.
  if (below != above && axisMaxColumn - axisMinColumn >= width) return below ? l0 : r0;
  return newLeft;
}

}  // namespace zt
