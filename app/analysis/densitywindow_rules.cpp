/*
 * Turns the density window's state into plain values: where the chart goes, which actions are
 * enabled, the export filters and what each row writes, number fields, job titles and selection,
 * the list of density choices and the atom and point texts. The choice list has one layout: row 0
 * is the electronic density, row 1 the spin density when shells are open, then either every MO of
 * the MO set or, when custom sets exist, the MO set's name and each custom set's name, with the
 * orbital taken from a second list. AddDensityChoices writes that layout, GetChoiceOrbitalsSet and
 * DensObjFromChoice read a row of it, and ChoiceRowsOfTerm maps a term back to its rows, so the
 * four must change together.
 */
#include "app/analysis/densitywindow_rules.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "basis/basis.h"
#include "chem/atoms.h"
#include "core/format.h"
#include "core/textutil.h"
#include "density3d/densjob.h"
#include "orbitals/calculation.h"
#include "orbitals/orbital.h"
#include "orbitals/orbitalsets.h"

namespace zt {

double AtomicUnit(TDrawingMode mode, int xyzUnitRow) {
  // Only the NullD mode with unit row 1 leaves values unscaled; every other case gives
  // kBohrInAngstrom.
  return (mode == TDrawingMode::NullD_Mode && xyzUnitRow == 1) ? 1.0 : kBohrInAngstrom;
}

TChartPlacement PlaceChart(int sheetWidth, int sheetHeight, int jobInfoHeight, int horizontalNeed, int verticalNeed) {
  horizontalNeed = std::max(0, horizontalNeed);
  verticalNeed = std::max(0, verticalNeed);
  // The square side is the smaller room left after the axis needs, a margin of 3 and the job info
  // band. Example: sheet 800x600, info 40, needs 60 and 50 give byWidth 737, byHeight 507, side
  // 507, size 567x557, Left 116, Top 1.
  const int byWidth = sheetWidth - horizontalNeed - 3;
  const int byHeight = sheetHeight - jobInfoHeight - verticalNeed - 3;
  TChartPlacement p;
  p.Side = std::min(byWidth, byHeight);
  // The floor of 20 keeps a usable size when the sheet is too small and Side comes out zero or
  // negative.
  p.Width = std::max(20, p.Side + horizontalNeed);
  p.Height = std::max(20, p.Side + verticalNeed);
  // Integer halves truncate toward zero, as the layout does everywhere.
  p.Left = (sheetWidth - p.Width) / 2;
  p.Top = (sheetHeight - jobInfoHeight - p.Height) / 2;
  return p;
}

TChartMargins DensityChartMargins(bool bottomAxisVisible, bool leftAxisVisible) {
  TChartMargins m;
  // The sides are crossed: the bottom axis sets the left and right margins, the left axis the top
  // and bottom ones.
  m.Left = m.Right = bottomAxisVisible ? 5 : 0;
  m.Top = m.Bottom = leftAxisVisible ? 5 : 0;
  return m;
}

// Example: 3 digits give "#,##0.000"; zero or negative digits give "#,##0." with nothing after the
// point.
std::string ContourValueFormat(int digits) { return "#,##0." + std::string(std::max(0, digits), '0'); }

TDensityActionStates DensityActionStates(const TDensityActionInput& in) {
  TDensityActionStates s;
  // While a job is working every state keeps the default of TDensityActionStates.
  if (in.Working) return s;
  const bool oneD = in.Mode == TDrawingMode::OneD_Mode;
  const bool twoD = in.Mode == TDrawingMode::TwoD_Mode;
  const bool threeD = in.Mode == TDrawingMode::ThreeD_Mode;
  const bool built = (oneD && in.Built1D) || (twoD && in.Built2D);
  const bool hasJobs = in.JobCount > 0;
  s.RemoveJob = s.ChangeJob = hasJobs;
  // Example with 3 jobs: MoveDown for selections 0 and 1, MoveUp for 1 and 2; an index outside the
  // list enables neither.
  s.MoveDown = hasJobs && in.SelectedJob >= 0 && in.SelectedJob < in.JobCount - 1;
  s.MoveUp = hasJobs && in.SelectedJob > 0 && in.SelectedJob < in.JobCount;
  s.AddJob = true;
  // In 2D, zooming is also allowed on the plane selection tab before anything is built.
  s.ZoomIn = s.ZoomOut = built || (twoD && in.PlaneSelectionTab) || threeD;
  s.Export = s.Copy = built || threeD;
  s.ShowAll = built;
  s.EditChartOptions = oneD || twoD || threeD;
  s.Clear = s.Presets = oneD || twoD;
  return s;
}

std::vector<std::string> ExportFilterRows(TDrawingMode mode) {
  // PNG first: a plot is a few kilobytes there and megabytes as a bitmap.
  if (mode == TDrawingMode::ThreeD_Mode)
    return {"Png files (*.png)", "Bmp files (*.bmp)", "High resolution Bmp files (*.bmp)"};
  // ExportOutputForRow reads these rows by their 1-based position, so the order here fixes what
  // each row exports.
  return {"PNG image (*.png)",
          "Bitmap (*.bmp)",
          "High resolution image 4x (*.bmp)",
          "High resolution image 9x (*.bmp)",
          "High resolution image 16x (*.bmp)",
          "High resolution image 25x (*.bmp)",
          "High resolution image 49x (*.bmp)",
          "Svg files (*.svg)"};
}

std::string ExportFilter(TDrawingMode mode) {
  std::string s;
  for (const std::string& row : ExportFilterRows(mode)) {
    const size_t open = row.rfind('(');
    // The mask is the text between the last "(" and the final character, so "Svg files (*.svg)"
    // adds "Svg files (*.svg)|*.svg"; the pairs are joined by "|".
    const std::string mask = row.substr(open + 1, row.size() - open - 2);
    if (!s.empty()) s += "|";
    s += row + "|" + mask;
  }
  return s;
}

TExportOutput ExportOutputForRow(TDrawingMode mode, int row) {
  TExportOutput out;
  if (mode == TDrawingMode::ThreeD_Mode) {
    if (row >= 1 && row <= 3) {
      out.kind = row == 3 ? TExportOutput::Kind::PanelHighResolution : TExportOutput::Kind::PanelBitmap;
      out.Extension = row == 1 ? ".png" : ".bmp";
      out.Format = row == 1 ? "PNG" : "BMP";
    }
    return out;
  }
  // NullD has no export: the default output is returned for every row.
  if (mode == TDrawingMode::NullD_Mode) return out;
  // Rows 1 to 7 pick a scale; a label's factor is the scale squared, so row 5 ("16x") gives scale
  // 4.
  static constexpr int kScales[] = {1, 1, 2, 3, 4, 5, 7};
  if (row >= 1 && row <= 7) {
    out.kind = TExportOutput::Kind::ChartBitmap;
    out.Scale = kScales[row - 1];
    out.Extension = row == 1 ? ".png" : ".bmp";
    out.Format = row == 1 ? "PNG" : "BMP";
  } else if (row == 8) {
    out.kind = TExportOutput::Kind::ChartSvg;
    out.Extension = ".svg";
  }
  return out;
}

std::string WithExportExtension(const std::string& name, const std::string& extension) {
  // A name that already ends with the extension is kept: "a.png" stays, "a" becomes "a.png".
  if (name.size() >= extension.size() && SameText(name.substr(name.size() - extension.size()), extension)) return name;
  return name + extension;
}

TWheelTarget DensityWheelTarget(bool controlUnderMouse, bool controlFocused, bool controlIsGLPanel) {
  // The window takes the wheel unless the mouse is over a control that lacks focus; then only a GL
  // panel gets it, any other control none.
  if (!controlUnderMouse || controlFocused) return TWheelTarget::Window;
  return controlIsGLPanel ? TWheelTarget::PanelOnly : TWheelTarget::Nothing;
}

void ZoomSpan(double& minimum, double& maximum, double factor) {
  // A zero, negative or NaN factor leaves the span unchanged. Example: [0, 10] with factor 2
  // becomes [2.5, 7.5].
  if (!(factor > 0)) return;
  const double centre = (minimum + maximum) / 2;
  const double half = (maximum - minimum) / 2 / factor;
  minimum = centre - half;
  maximum = centre + half;
}

bool ParsePlainNumber(std::string_view text, double& value) {
  // from_chars takes no leading "+", so one is stripped here; a text like "1-2" passes the
  // character filter but fails the check that the whole text was read.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return false;
  // Only digits, one point, a sign and an exponent: from_chars alone would take "nan" and "inf".
  for (char c : text)
    if (!((c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+' || c == 'e' || c == 'E')) return false;
  double d = 0;
  const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), d);
  if (ec != std::errc() || ptr != text.data() + text.size() || !std::isfinite(d)) return false;
  value = d;
  return true;
}

bool IsNumberFieldText(const std::string& text, int maxLength) {
  // The length limit counts the raw text, a leading "+" included.
  if (text.empty() || static_cast<int>(text.size()) > maxLength) return false;
  double value = 0;
  return ParsePlainNumber(text, value);
}

double ClampTermFactor(double value) {
  // NaN becomes 0; infinities clamp to the nearest bound.
  if (std::isnan(value)) return 0;
  return std::clamp(value, -kMaxTermFactor, kMaxTermFactor);
}

int SelectionAfterRemove(int removed, int remaining) {
  if (remaining <= 0) return -1;
  // The selection moves to the row before the removed one. Example: removing row 0 or row 1 of
  // four leaves 3 and selects 0; nothing left gives -1.
  return std::clamp(removed - 1, 0, remaining - 1);
}

std::string RemoveJobQuestion(const std::string& title) {
  return "Are you sure you want to remove \"" + title + "\" job?";
}

// The number is one past the count: two jobs give "NewJob3".
std::string NewJobTitle(int jobCount) { return "NewJob" + std::to_string(jobCount + 1); }

// ---- choices --------------------------------------------------------------------------------

namespace {

bool HasCustomSets(TMoUnit& unit) { return unit.CustomOrbitalsSets() && !unit.CustomOrbitalsSets()->IsEmpty(); }

// NumToOrb without its range error: nullptr past the end.
TCustomOrbital* OrbitalAt(const TCustomOrbitalsSet* set, int n) {
  if (!set || n < 0) return nullptr;
  try {
    // Any std::exception NumToOrb throws becomes nullptr, so callers test for null.
    return set->NumToOrb(n);
  } catch (const std::exception&) {
    return nullptr;
  }
}

}  // namespace

void AddDensityChoices(TMoUnit& unit, std::vector<std::string>& lines) {
  lines.emplace_back("Electronic density");
  if (unit.IsOpenedShells()) lines.emplace_back("Spin density");
  TCustomOrbitalsSet* mos = unit.MOsSet();
  if (!HasCustomSets(unit)) {
    if (mos) mos->GetAsStringList(lines);
    return;
  }
  // With custom sets the MO set is a single row, its name or an empty string when there is no MO
  // set.
  lines.push_back(mos ? mos->Name : std::string());
  TCustomOrbitalsSets* sets = unit.CustomOrbitalsSets();
  for (int i = 0; i < sets->Count(); ++i) lines.push_back(sets->Get(i)->Name);
}

std::vector<std::string> DensityChoices(TMoUnit& unit) {
  std::vector<std::string> lines;
  AddDensityChoices(unit, lines);
  return lines;
}

TCustomOrbitalsSet* GetChoiceOrbitalsSet(TMoUnit& unit, int row) {
  if (!HasCustomSets(unit)) return nullptr;
  // first is the row of the MO set, just after the density rows.
  const int first = unit.IsOpenedShells() ? 2 : 1;
  if (row < first) return nullptr;
  if (row == first) return unit.MOsSet();
  const int index = row - first - 1;
  TCustomOrbitalsSets* sets = unit.CustomOrbitalsSets();
  return index < sets->Count() ? sets->Get(index) : nullptr;
}

bool DensObjFromChoice(TMoUnit& unit, int choiceRow, int orbRow, TDensObj& term, double factor, bool square) {
  const bool open = unit.IsOpenedShells();
  // Row 1 without open shells is not spin density; it falls through as the first orbital row (e =
  // 0).
  if (choiceRow == 0 || (choiceRow == 1 && open)) {
    term.ParentMoUnit = &unit;
    term.KindOfDens = choiceRow == 0 ? TDensObj::kTotalDensity : TDensObj::kSpinDensity;
    term.Factor = factor;
    return true;
  }
  if (choiceRow < 0) return false;
  // e counts rows after the density rows. Example: open shells and row 5 give e = 3, the fourth MO
  // when there are no custom sets.
  const int e = choiceRow - (open ? 2 : 1);
  if (!HasCustomSets(unit)) {
    TCustomOrbital* orb = OrbitalAt(unit.MOsSet(), e);
    if (!orb) return false;
    term.ParentMoUnit = &unit;
    term.KindOfDens = TDensObj::kMolecularOrbitals;
    term.ParentMOs->Clear();
    term.ParentMOs->Add(orb);
  } else if (e == 0) {
    TCustomOrbital* orb = OrbitalAt(unit.MOsSet(), orbRow);
    if (!orb) return false;
    term.ParentMoUnit = &unit;
    term.KindOfDens = TDensObj::kMolecularOrbitals;
    term.ParentMOs->Clear();
    term.ParentMOs->Add(orb);
  } else {
    TCustomOrbitalsSets* sets = unit.CustomOrbitalsSets();
    if (e - 1 >= sets->Count()) return false;
    TCustomOrbitalsSet* set = sets->Get(e - 1);
    TCustomOrbital* orb = OrbitalAt(set, orbRow);
    if (!orb) return false;
    term.ParentMoUnit = &unit;
    term.KindOfDens = TDensObj::kCustomOrbital;
    term.SetCustomOrbital(set, orb);
  }
  // Factor is set for every kind, SquareOrbs only for orbital terms, since the density rows return
  // earlier.
  term.Factor = factor;
  term.SquareOrbs = square;
  return true;
}

std::unique_ptr<TDensObj> NewDensObjFromChoice(TWorkMo* workMo, TMoUnit& unit, int choiceRow, int orbRow,
                                               double factor, bool square) {
  auto term = std::make_unique<TDensObj>(workMo);
  if (!DensObjFromChoice(unit, choiceRow, orbRow, *term, factor, square)) return nullptr;
  return term;
}

TChoiceRows ChoiceRowsOfTerm(const TDensObj& term) {
  TChoiceRows rows;
  TMoUnit* unit = term.ParentMoUnit;
  if (!unit) return rows;
  const bool open = unit->IsOpenedShells();
  const int shift = open ? 1 : 0;
  switch (term.KindOfDens) {
    case TDensObj::kTotalDensity:
      rows.Choice = 0;
      break;
    case TDensObj::kSpinDensity:
      rows.Choice = 1;
      break;
    case TDensObj::kMolecularOrbitals: {
      const TCustomOrbital* first = term.ParentMOs && term.ParentMOs->Count() > 0 ? term.ParentMOs->Get(0) : nullptr;
      // An orbital missing from the MO set gives -1, clamped to 0 below, so the term shows as the
      // first orbital.
      const int num = first && unit->MOsSet() ? unit->MOsSet()->OrbToNum(first) : -1;
      if (!HasCustomSets(*unit)) {
        rows.Choice = 1 + std::max(0, num) + shift;
      } else {
        rows.Choice = 1 + shift;
        rows.Orbital = std::max(0, num);
      }
      break;
    }
    case TDensObj::kCustomOrbital: {
      TCustomOrbitalsSet* set = term.ParentCustomOrbitalsSet();
      const int index = set ? unit->CustomOrbitalsSets()->IndexOf(set) : -1;
      // Plus 2 skips the electronic density row and the MO set row; a set not found counts as the
      // first custom set.
      rows.Choice = std::max(0, index) + 2 + shift;
      rows.Orbital = set && term.CustomOrbital() ? std::max(0, set->OrbToNum(term.CustomOrbital())) : 0;
      break;
    }
    default:
      break;
  }
  return rows;
}

// ---- atoms and points -----------------------------------------------------------------------

std::vector<std::string> JobAtomLines(const TDensJob& job) {
  std::vector<std::string> lines;
  TDensObjs* terms = job.DensObjs();
  for (int t = 0; t < terms->Count(); ++t) {
    const TDensObj* term = terms->Get(t);
    // The atoms are owned here and freed each pass; each term's numbering starts again at 1.
    const std::unique_ptr<TAtoms> atoms = term->GetAtoms();
    if (!atoms) continue;
    const std::string source = term->GetAtomsName();
    for (int i = 0; i < atoms->Count(); ++i)
      lines.push_back(std::to_string(i + 1) + "  " + atoms->Get(i)->Name + " from \"" + source + "\"");
  }
  return lines;
}

namespace {
const TAtoms* BasisAtoms(const TMoUnit& unit) {
  const TBasis* basis = unit.Basis();
  return basis ? basis->ParentAtoms : nullptr;
}
}  // namespace

std::vector<std::string> BasisAtomLines(const TMoUnit& unit) {
  std::vector<std::string> lines;
  if (const TAtoms* atoms = BasisAtoms(unit))
    for (int i = 0; i < atoms->Count(); ++i) lines.push_back(std::to_string(i + 1) + "  " + atoms->Get(i)->Name);
  return lines;
}

std::array<int, 3> AtomListPreselection(int lineCount) {
  // PointPresets picks its atoms the same way.
  if (lineCount > 2) return {0, 1, 2};
  if (lineCount == 2) return {0, 1, 1};
  return {-1, -1, -1};
}

std::string SignificantFixedText(double value, int significant, int decimals) {
  if (!std::isfinite(value)) return "0";
  char buf[64];
  // Rounds to `significant` digits by writing and reading back scientific text, then fixes the
  // decimals. Example: 1.23456789 with 8 and 6 gives "1.2345679e+00", then "1.234568". Non-finite
  // values give "0".
  const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific, significant - 1);
  double rounded = value;
  std::from_chars(buf, res.ptr, rounded);
  std::string s = FloatToStrFixed(rounded, decimals);
  // A minus sign followed only by zeros and a point is dropped, so a tiny negative shows as zero.
  if (s.front() == '-' && s.find_first_not_of("0.", 1) == std::string::npos) s.erase(0, 1);
  return s;
}

std::string CoordinateText(double value) { return SignificantFixedText(value, 11, 7); }

std::array<std::string, 3> AtomCoordinateTexts(const TAtoms& atoms, int index, double atomicUnit) {
  // An index outside the atoms gives the origin.
  if (index < 0 || index >= atoms.Count()) return {"0", "0", "0"};
  const TAtom* a = atoms.Get(index);
  return {CoordinateText(a->X * atomicUnit), CoordinateText(a->Y * atomicUnit), CoordinateText(a->Z * atomicUnit)};
}

TPointPresets PointPresets(const TMoUnit& unit) {
  TPointPresets p;
  for (auto& point : p.Points) point = {"0", "0", "0"};
  const TAtoms* atoms = BasisAtoms(unit);
  const int n = atoms ? atoms->Count() : 0;
  // With fewer than two atoms all three points stay "0" and Selection keeps its default.
  if (n < 2) return p;
  const std::array<int, 3> pick = n > 2 ? std::array<int, 3>{0, 1, 2} : std::array<int, 3>{0, 1, 1};
  for (int k = 0; k < 3; ++k) p.Points[k] = AtomCoordinateTexts(*atoms, pick[k], kBohrInAngstrom);
  p.Selection = pick;
  return p;
}

}  // namespace zt
