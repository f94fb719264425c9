// The numbers behind the spectrum chart: broadened band envelopes on the drawing grid, scale
// factors of experimental overlays, the vertical range, the legend entries and the two text
// exports (peaks and shapes).  Nothing here draws; the painter of the window layer and the
// viewport read these numbers.
//
// Energies are stored in eV; the chart shows them in the display unit of the document (0 nm,
// 1 eV, 2 cm-1, 3 a.u.; any other code shows nm).  A band or an experimental point whose energy
// or value is not a finite number is left out of every sum, path and maximum, so one damaged
// value cannot blank or stretch the chart.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "document/spectrumhost.h"

namespace zt {

class TCalculatedSpectr;
class TCustomSpectr;
class TExcitedState;
class TExperimentalSpectr;
class TSpectrumDiagramOptions;

// Points of the envelope grid per spectrum and repaint.
constexpr int kSpectrumGridPoints = 800;

// The display unit of the options: the stored code when it is one of 0..3, else nm.
int SpectrumDisplayUnit(const TSpectrumDiagramOptions* options);

// The 800 grid values x(i) = lo + (hi - lo) * i / 800, i = 0..799, in the display unit, with lo
// and hi the smaller and the larger end: even steps, the last one step short of hi.
std::vector<double> SpectrumGrid(double lo, double hi);

// The broadened sum of one calculated spectrum.  The bands are taken once from the states
// (energy plus the spectrum's shift, oscillator strength); the value at energy e (eV) is
//   Gauss:   S(e) = sum f exp(-(E - e)^2 / (2 sigma^2)),  sigma = w / sqrt(2 ln 2)
//   Lorentz: S(e) = sum f w^2 / ((e - E)^2 + w^2)
// times CurveScale, with the same arithmetic as TCalculatedSpectr::CurveValue (so the two agree
// bit for bit on finite data).  Gaussian terms whose exponent lies below -746 are zero in double
// precision and are skipped without changing the sum.
class SpectrumBandSum {
 public:
  explicit SpectrumBandSum(const TCalculatedSpectr& spectrum);
  // A Gauss or Lorentz shape with a finite half-width of at least 1e-12 in magnitude.
  bool HasEnvelope() const { return hasEnvelope_; }
  double Value(double energyEV) const;
  // Values on the grid (display unit `unit`, converted to eV point by point).
  std::vector<double> Values(const std::vector<double>& grid, int unit) const;
  int BandCount() const { return static_cast<int>(energies_.size()); }

 private:
  bool hasEnvelope_ = false;
  bool gauss_ = true;
  double w_ = 0;
  double twoSigma2_ = 0;
  double scale_ = 1;
  std::vector<double> energies_, strengths_;
};

// One finite band of a calculated spectrum: shifted energy (eV) and oscillator strength.
struct SpectrumStick {
  double Energy = 0;
  double Strength = 0;
  const TExcitedState* State = nullptr;
};
// The sticks of a spectrum in state order, without the ones whose energy or strength is not
// finite.
std::vector<SpectrumStick> SpectrumSticks(const TCalculatedSpectr& spectrum);

// An experimental point with finite position (eV) and value.
struct SpectrumPoint {
  double Energy = 0;
  double Value = 0;
};
std::vector<SpectrumPoint> SpectrumFinitePoints(const TExperimentalSpectr& spectrum);
// The largest finite value, never below 0 (0 without points).
double SpectrumFiniteMaxValue(const TExperimentalSpectr& spectrum);

// An entry of the legend.
struct SpectrumLegendEntry {
  TCustomSpectr* Spectrum = nullptr;
  bool Calculated = true;
  std::u16string Text;  // the title cut to 100 characters
};

// The vertical range of the chart.
struct SpectrumVerticalRange {
  int VisibleCalculated = 0;  // n: visible calculated spectra of the listed calculations
  double CurveMax = 1e-6;     // the tallest envelope over the document span (at least 1e-6)
  double ExpMax = 0;          // the tallest scaled experimental spectrum
  double StickMax = -1;       // the tallest stick of the visible spectra (-1 without any)
  double MaxShift = 0;        // M: the largest vertical offset of the spectra shown
  double LeftMax() const;     // (M + 1) * the largest of the three
};

// Width of a legend text in pixels, in the legend font ("Times New Roman", 10 px, regular).
using SpectrumTextMeasure = std::function<double(const std::u16string& text)>;

class SpectrumModel {
 public:
  explicit SpectrumModel(SpectrumHost& host) : host_(host) {}

  SpectrumHost& Host() const { return host_; }
  // The display unit of the bound document's options (nm without a document).
  int DisplayUnit() const;
  // Energy in eV to the display unit and back.
  double EnergyToDisplayUnit(double energyEV) const;
  double DisplayUnitToEnergy(double value) const;

  // The visible calculated spectra of the listed calculations, calculation by calculation.
  std::vector<TCalculatedSpectr*> VisibleCalculatedSpectra() const;

  // The envelope on the grid of [lo, hi) (display unit): the values S * CurveScale, without the
  // vertical offset; empty when the spectrum has no envelope.
  std::vector<double> Envelope(const TCalculatedSpectr& spectrum, const std::vector<double>& grid) const;

  // The reference of a calculation's experimental overlays: the tallest stick of its visible
  // calculated spectra times their CurveScale; -1 when it shows none.
  static double ExperimentReference(TMoUnit& unit);
  // The factor an experimental spectrum is drawn with: with AutoScale reference / its tallest
  // value, but 1 when the calculation shows no calculated spectrum or either is below 1e-12 in
  // magnitude; without AutoScale its ScaleFactor (1 when that is not finite).
  static double ExperimentFactor(const TExperimentalSpectr& spectrum, double reference);
  // Whether an experimental spectrum is drawn (and listed in the legend): visible, with at least
  // two finite points.
  static bool IsExperimentDrawn(const TExperimentalSpectr& spectrum);

  // M: the largest vertical offset of any spectrum, shown or not, of the calculations that show
  // a spectrum (0 when none).
  double MaxOscillShift() const;
  // The vertical range over the document span [docLo, docHi] (display unit).
  SpectrumVerticalRange VerticalRange(double docLo, double docHi) const;

  // The vertical offset of an envelope in pixels: Round(shift * (T - B) / (M + 1)), with T and B
  // the rows of the left axis' maximum and minimum.
  static int EnvelopeOffset(double oscillShift, int topRow, int bottomRow, double maxShift);

  // The legend's entries in drawing order, and the pixels reserved for it right of the plot:
  // 10 when the legend is hidden, else 41 plus the widest Round(width + 0.5) of the texts.
  std::vector<SpectrumLegendEntry> LegendEntries() const;
  int LegendWidth(const SpectrumTextMeasure& measure) const;

  // ---- text exports (each line without its line end)
  // "    Energy[nm]       Value" and so on by unit.
  static std::string ExportHeader(int unit);
  // The header; then per listed calculation and per calculated spectrum, visible or not, an
  // empty line, followed for a visible spectrum by " %15.10f  %15.10f " per band (energy in the
  // display unit, oscillator strength).
  std::vector<std::string> PeaksLines() const;
  // The header; then for each visible spectrum with an envelope the 800 lines " %15.10f %15.10f "
  // of the grid of [lo, hi) (display unit) and the envelope without offset.
  std::vector<std::string> ShapesLines(double lo, double hi) const;

 private:
  SpectrumHost& host_;
};

}  // namespace zt
