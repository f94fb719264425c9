// The rules of the density window and its two dialogs that need no widgets: display units, the
// square plot area, which commands are enabled, what an export row writes, the choices of a
// calculation and the term built from one, the atom-list lines and the point presets, and the
// checks of the typed fields.  The windows only show what these give.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/units.h"
namespace zt {

class TAtoms;
class TCustomOrbitalsSet;
class TDensJob;
class TDensObj;
class TMoUnit;
class TWorkMo;

// The output modes, in the order of the output tabs.
enum class TDrawingMode { NullD_Mode = 0, OneD_Mode = 1, TwoD_Mode = 2, ThreeD_Mode = 3 };

constexpr double kBohrInAngstrom = kBohrToAngstrom;

// Factor from bohr to the unit shown: 1 only for the points table showing "a.u." (unit row 1),
// else Å.  Line and plane fields therefore always hold Å.
double AtomicUnit(TDrawingMode mode, int xyzUnitRow);

// ---- chart size -----------------------------------------------------------------------------

struct TChartPlacement {
  int Side = 0;    // side of the square plot area
  int Width = 0;   // chart size (side plus the chart's own needs, at least 20 each way)
  int Height = 0;
  int Left = 0;    // position in the tab sheet
  int Top = 0;
};
// The plot area is square: the smaller of (sheet width - horizontal need - 3) and (sheet height -
// job info height - vertical need - 3); the chart is centred horizontally in the sheet and
// vertically in the sheet less the job info.
TChartPlacement PlaceChart(int sheetWidth, int sheetHeight, int jobInfoHeight, int horizontalNeed, int verticalNeed);

// Chart margins: left/right follow the bottom axis, top/bottom follow the left axis.
struct TChartMargins {
  int Left = 0, Top = 0, Right = 0, Bottom = 0;
};
TChartMargins DensityChartMargins(bool bottomAxisVisible, bool leftAxisVisible);

// "#,##0." followed by one "0" per digit (at least none).
std::string ContourValueFormat(int digits);
inline constexpr const char* kDensityAxisLabelFormat = "#,##0.##########";

// ---- actions --------------------------------------------------------------------------------

struct TDensityActionInput {
  TDrawingMode Mode = TDrawingMode::OneD_Mode;
  bool Working = false;
  bool Built1D = false;
  bool Built2D = false;
  bool PlaneSelectionTab = false;  // TwoD: the "3D Plane selection" tab shows
  int JobCount = 0;                // lines of the job list
  int SelectedJob = -1;
};
struct TDensityActionStates {
  bool RemoveJob = false, ChangeJob = false, MoveDown = false, MoveUp = false, AddJob = false;
  bool ZoomIn = false, ZoomOut = false, ShowAll = false;
  bool Export = false, Copy = false, EditChartOptions = false, Clear = false, Presets = false;
};
TDensityActionStates DensityActionStates(const TDensityActionInput& in);

// ---- export ---------------------------------------------------------------------------------

// The export dialog's filter of a mode, as "Description (*.ext)|*.ext|..." and as the rows a
// file dialog shows.
std::string ExportFilter(TDrawingMode mode);
std::vector<std::string> ExportFilterRows(TDrawingMode mode);

struct TExportOutput {
  enum class Kind { None, ChartBitmap, ChartSvg, PanelBitmap, PanelHighResolution };
  Kind kind = Kind::None;
  int Scale = 1;          // chart bitmaps: painted k times larger
  std::string Extension;  // ".png", ".bmp" or ".svg"
  std::string Format;     // bitmaps: "PNG" or "BMP"
};
// What a filter row (1-based) writes in a mode; Kind::None for rows the mode does not have.
TExportOutput ExportOutputForRow(TDrawingMode mode, int row);
// `name` with the extension appended unless it already ends with it (any letter case).
std::string WithExportExtension(const std::string& name, const std::string& extension);

// ---- wheel and zoom -------------------------------------------------------------------------

enum class TWheelTarget { Window, PanelOnly, Nothing };
// Where a wheel turn goes: no control under the mouse, or the focused one: the window's zoom;
// an unfocused OpenGL panel: only its scene; any other unfocused control: nothing.
TWheelTarget DensityWheelTarget(bool controlUnderMouse, bool controlFocused, bool controlIsGLPanel);
inline constexpr double kSceneWheelZoom = 1.02;
// The percent zoom of a chart axis: the span about its centre divided by `factor` (1.05 in,
// 0.95 out).
void ZoomSpan(double& minimum, double& maximum, double factor);

// ---- field checks ---------------------------------------------------------------------------

// A finite number written with "." and nothing else: one leading "+" allowed, no blanks, no
// thousands separator, no "nan"/"inf", nothing beyond the double range.  The rule under every
// typed number of the window, its points table and its dialogs.
bool ParsePlainNumber(std::string_view text, double& value);

inline constexpr int kCoordinateFieldLength = 16;
inline constexpr int kCutFieldLength = 8;
// A finite number written with "." (no thousands separator, no "nan"/"inf"), at most maxLength
// characters.
bool IsNumberFieldText(const std::string& text, int maxLength);
inline constexpr double kMaxTermFactor = 10000000.0;
double ClampTermFactor(double value);

// "Behind atoms (slow!)" and the stored transparency: checked exactly when above 1; writing
// gives 20 or 1.
inline bool BehindAtomsFromTransparency(int transparency) { return transparency > 1; }
inline int TransparencyFromBehindAtoms(bool checked) { return checked ? 20 : 1; }

// ---- job list -------------------------------------------------------------------------------

// The entry selected after removing entry `removed` when `remaining` entries stay: the one
// before it, or the first; -1 when none remain.
int SelectionAfterRemove(int removed, int remaining);
// "Are you sure you want to remove "<title>" job?"
std::string RemoveJobQuestion(const std::string& title);
// "NewJob" + (jobCount + 1).
std::string NewJobTitle(int jobCount);

// ---- choices and terms ----------------------------------------------------------------------

// The rows of "Orbital/eldensity:": "Electronic density", "Spin density" (open shells), then the
// MO set's orbitals, or (with custom sets) the MO set's name and the custom sets' names.
std::vector<std::string> DensityChoices(TMoUnit& unit);
void AddDensityChoices(TMoUnit& unit, std::vector<std::string>& lines);
// The orbital set behind a row, nullptr for density rows and without custom sets.
TCustomOrbitalsSet* GetChoiceOrbitalsSet(TMoUnit& unit, int row);
// Updates `term` from a choice (see the window); false when the row names no term (an orbital
// or set that does not exist), and the term is then left as it was.
bool DensObjFromChoice(TMoUnit& unit, int choiceRow, int orbRow, TDensObj& term, double factor, bool square);
// A new term on `workMo` built from a choice; nullptr when the row names no term.
std::unique_ptr<TDensObj> NewDensObjFromChoice(TWorkMo* workMo, TMoUnit& unit, int choiceRow, int orbRow,
                                               double factor, bool square);
// The choice row and orbital row that show a term (for the dialog's controls).
struct TChoiceRows {
  int Choice = 0;
  int Orbital = -1;  // -1: the orbital list is hidden
};
TChoiceRows ChoiceRowsOfTerm(const TDensObj& term);

// ---- atom lists and point presets -----------------------------------------------------------

// "<n>  <name> from "<source>"" for every atom of every term, numbered from 1 within the term.
std::vector<std::string> JobAtomLines(const TDensJob& job);
// "<n>  <name>" for every atom of a calculation's basis.
std::vector<std::string> BasisAtomLines(const TMoUnit& unit);
// Lines selected in the origin, A and B lists: 0/1/2 with more than two lines, 0/1/1 with two,
// none (-1) otherwise.
std::array<int, 3> AtomListPreselection(int lineCount);
// `value` rounded to `significant` significant digits, then in fixed notation with `decimals`
// decimals; "0" when not finite, and a zero is never shown with a minus sign.
std::string SignificantFixedText(double value, int significant, int decimals);
// A coordinate in fixed notation with 11 significant digits and 7 decimals.
std::string CoordinateText(double value);

struct TPointPresets {
  // x, y, z texts of the origin, A and B (Å); "0" when the calculation has too few atoms.
  std::array<std::array<std::string, 3>, 3> Points;
  std::array<int, 3> Selection{-1, -1, -1};
};
TPointPresets PointPresets(const TMoUnit& unit);
// The texts of one atom's coordinates (bohr) times the display factor.
std::array<std::string, 3> AtomCoordinateTexts(const TAtoms& atoms, int index, double atomicUnit);

}  // namespace zt
