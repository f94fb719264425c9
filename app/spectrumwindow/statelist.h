// The texts and choices of the spectrum window that need no widget: the lines of the excited-state
// list, the amplitude details of a state, the total energy of a state, picking states from the
// chart and the keyboard, reading pasted experimental points, the energy shift typed in hartree,
// and the small rules of the experiment commands.  The window only shows what these return, so
// tests check the texts here without a screen.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace zt {

class TCalculatedSpectr;
class TCustomOrbitalsSet;
class TExAmplitude;
class TExcitedState;
class TExperimentalSpectr;
class TMoUnit;

// ---- the excited-state list --------------------------------------------------------------------

// One line of the list: "%2d  %7.3f %7.3f  " (cm-1: "%7.0f" for the energy) with the number, the
// energy plus the spectrum's shift in the display unit and the oscillator strength, then the
// state's title (UTF-8).
std::string ExcitedStateLine(int number, double shiftedEnergyEV, double oscillForce, int unit,
                             const std::u16string& description);
// The lines of every state of the spectrum, numbered from 1.
std::vector<std::string> ExcitedStateLines(const TCalculatedSpectr& spectrum, int unit);

// ---- the details of a state --------------------------------------------------------------------

// The factor the amplitudes are weighted with: 1 / the spectrum's AmplitudeNorm, so that one
// normalised state reads a total weight of 100 % whatever the program printed (Gaussian's
// restricted amplitudes sum to 1/2, every other program's to 1).  1 when the norm is not a
// positive finite number.
double AmplitudeFactor(const TCalculatedSpectr& spectrum);
// The heading of an amplitude vector by its spin-case title.
std::string AmplitudesHeading(const std::string& title);
// One amplitude: "<from> -> <to>  " and the amplitude times sqrt(factor) as "%5.2f", in
// contribution view followed by " (%2.0f%)" of factor * amplitude^2 * 100.
std::string AmplitudeLine(const TExAmplitude& amplitude, const TCustomOrbitalsSet* set, bool contributionView,
                          bool replaceMONumByName, double factor);
// The memo of a state: per vector with amplitudes, its heading and the amplitudes whose magnitude
// times the factor exceeds 0.05, then an empty line; an empty vector gives the empty line alone.
std::vector<std::string> ExcitedStateDetails(const TExcitedState& state, const TCustomOrbitalsSet* set,
                                             bool contributionView, bool replaceMONumByName, double factor);

// (refEnergy + state energy) in hartree, in the general number format (15 significant digits).
std::string TotalEnergyText(double refEnergyEV, double stateEnergyEV);

// ---- choosing states ---------------------------------------------------------------------------

// A click on the chart at energy e (eV): the window's active spectrum takes its nearest state;
// then every visible calculated spectrum of the listed calculations takes its nearest state, and
// each whose state lies strictly closer to e than the window's active state becomes the active
// spectrum of its calculation; the last calculation in list order that got one becomes the
// window's active calculation (`active` is updated).  The active spectrum is read afresh for each
// comparison.
void PickStatesAtEnergy(const std::vector<TMoUnit*>& units, TMoUnit*& active, double energyEV);

// The state the arrow keys lead to: Left and Down the next, Right and Up the previous, the other
// way round on an inverted axis; wrapping.  `key`: 0 Left, 1 Right, 2 Up, 3 Down.
enum class StateKey { Left, Right, Up, Down };
TExcitedState* StateForKey(const TCalculatedSpectr& spectrum, const TExcitedState* current, StateKey key,
                           bool inverted);

// ---- experiments -------------------------------------------------------------------------------

// The points of a pasted text: every line whose first two blank- or tab-separated tokens are both
// finite numbers with "." as decimal separator gives a point (position converted from `unit` to
// eV, value); other lines and further tokens are ignored; the points keep the lines' order.
std::unique_ptr<TExperimentalSpectr> ParseExperimentalPoints(const std::string& text, int unit);
// A number of the wizard's last page: fixed-point with 3 decimals, at most 5 significant digits.
std::string WizardNumberText(double value);
// The heading of the position column by unit: "AbsobtionWave[nm]" and so on.
std::string WizardPositionHeader(int unit);
// The title a new experiment without one gets: "Expr" + (the calculation's count + 1).
std::string NewExperimentTitle(int experimentCount);
// The caption of the state list's energy column, naming the unit: "Energy, nm", "Energy, eV",
// "Energy, cm-1", "Energy, a.u." (others as nm, as the lines are written).
std::string StateListEnergyCaption(int unit);
// The colour a new experiment is drawn in: the first of a few dark, distinct colours (black,
// dark green, purple, orange, teal) that is far from the calculated spectrum's colour
// `calculated` and that none of `taken` (the calculation's other experiments) has; black when all
// are used.  Colours are 0x00BBGGRR.
uint32_t NewExperimentColor(uint32_t calculated, const std::vector<uint32_t>& taken);
// The question before removing an experiment.
std::string RemoveExperimentQuestion(const std::u16string& title);
// The factor "Draw options" offers for an experiment of a calculation: the calculation's tallest
// stick (without scaling) / the experiment's tallest value; 1 when the calculation shows no
// calculated spectrum or either is below 1e-12 in magnitude.
double ExperimentDefaultFactor(TMoUnit& unit, const TExperimentalSpectr& spectrum);

// ---- the calculated-spectrum options -------------------------------------------------------------

// The energy shift typed in hartree ("D" exponents accepted): its value in eV; 0 for a text that
// is not a finite number.
double EnergyShiftFromHartreeText(const std::string& text);
// The shift shown in hartree, in the general number format.
std::string EnergyShiftHartreeText(double shiftEV);

// ---- dragging marks ------------------------------------------------------------------------------

// The new left edge of a dragged group of marks `width` pixels wide: when exactly one of
// (left < l0) and (left > r0) holds, with l0 the column of the axis minimum and r0 the column of
// the axis maximum minus the width, and the axis is at least `width` pixels wide, the left edge
// stops at l0 or r0.
int ClampDraggedLeft(int newLeft, int width, int axisMinColumn, int axisMaxColumn);

}  // namespace zt
