// The rules of the density window's points table and line profile that need no widgets: what a
// cell holds as a number, the lines of the point files, the clipboard text a paste is read from,
// the automatic step of a profile and its samples, the profile file and the axis cuts.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "numerics/vector3d.h"

namespace zt {

// A new or cleared points table: the header row and ten empty data rows.
inline constexpr int kPointsTableRows = 11;
// "Del" never leaves fewer rows than this (the header and one empty row).
inline constexpr int kPointsTableMinRows = 2;

// ---- numbers in cells -------------------------------------------------------------------------

// A cell's text as a finite number written with "." (blanks around it and a leading "+" allowed).
// With `fortranD` the text is upper-cased and every "D" read as "E" first (the full recompute);
// without it "1d-3" is not a number.  "NAN", "INF" and numbers beyond the double range are not
// numbers.
bool CellNumber(std::string_view text, bool fortranD, double& value);
bool IsCellNumber(std::string_view text, bool fortranD);

// The value column: "%17.10f".
std::string PointValueText(double value);
// One point of a ".xyz" file or of the clipboard: " %14.7f %14.7f %14.7f  %17.10f".
std::string PointFileLine(double x, double y, double z, double value);
// The quick point's value: 8 significant digits, shown with 6 decimals.
std::string QuickPointValueText(double value);

// ---- paste and load ---------------------------------------------------------------------------

// The rows a pasted text gives (three coordinate texts each, upper-cased, "D" as "E"): the line
// separator is LF when LFs outnumber CRs, else CR (a LF after a CR separator is dropped); blank
// runs separate the fields; lines whose three fields are not all numbers give no row.
std::vector<std::array<std::string, 3>> PastedPoints(const std::string& clipboardText);
// The points of a points file, and the lines that gave none.
struct TPointsFile {
  std::vector<std::array<std::string, 3>> Points;
  // 1-based numbers of the lines that hold text but no point (blank lines, the comment line of
  // an XYZ file and the "Function:" heading of a saved points file are not counted).
  std::vector<int> Skipped;
};
// Reads a points file in either form:
// - standard XYZ: a first line with the atom count alone, a comment line, then one line per atom
//   "El x y z" (element symbol or atomic number first; further tokens ignored); lines after the
//   first frame are skipped;
// - plain: every line "x y z" (further tokens ignored) or "El x y z", as the program saves them.
// Numbers take "." only; a line of other text is skipped.
TPointsFile ReadPointsFile(const std::string& fileText);
// The points of a points file (ReadPointsFile without the skipped lines).
std::vector<std::array<std::string, 3>> LoadedPoints(const std::string& fileText);
// Line numbers as ranges: "3, 7-9, 12".
std::string LineRangesText(const std::vector<int>& lines);
// The text holds a NUL byte (not a text file).
bool LooksBinary(const std::string& fileText);

// ---- line profile -----------------------------------------------------------------------------

// The step field: Å, three decimals, 0.001 to 10.
inline constexpr double kMinStepField = 0.001;
inline constexpr double kMaxStepField = 10.0;
inline constexpr int kStepFieldDecimals = 3;
// The value the step field shows after being given `step` (rounded to 3 decimals, clamped).
double StepFieldValue(double step);

// Evaluations possible in one second, estimated from 50 evaluations that took `elapsedMs`
// (0 and 1 count as 1), at least 500 (a count of 500 or less becomes 500).
double AutomaticSampleCount(int64_t elapsedMs);
inline constexpr int kTimingEvaluations = 50;
inline constexpr int kMinAutomaticSamples = 500;

// Below this length two points are one.
inline constexpr double kCoincidentLength = 1e-12;

// The line of a profile in bohr, extended at both ends.
struct TProfileLine {
  TCoords First, Last;  // the extended ends
  TCoords Direction;    // unit vector from First to Last
  double Leng = 0;      // |Last - First|
};
// false when the two points coincide (tested before the extension).
bool BuildProfileLine(const TCoords& first, const TCoords& last, double extensionBohr, TProfileLine& line);
// The point of sample i (t = i h): the one expression for the evaluation and the file.
inline TCoords ProfilePoint(const TProfileLine& line, int64_t i, double h) {
  const double t = static_cast<double>(i) * h;
  return TCoords{line.First.X + t * line.Direction.X, line.First.Y + t * line.Direction.Y,
                 line.First.Z + t * line.Direction.Z};
}

// The samples t = i h (i = 0 .. count-1) that satisfy t < leng + h: ceil(leng / h) + 1.  h must be
// positive.
int64_t ProfileSampleCount(double leng, double h);
// Bytes kept per sample (the chart point and the line of the file).
inline constexpr int64_t kBytesPerSample = 128;
// Whether `count` samples fit into `availableMB` (need < available, as the grids decide).
bool ProfileFitsMemory(int64_t count, int64_t availableMB);
// Round((t + h) / leng x 100), at most 100.
int ProfileProgress(double t, double h, double leng);

// "Too many points (<n>)." + line break + "Please, increase the step."
std::string TooManyPointsMessage(int64_t count);
inline constexpr const char* kCoincidentPointsMessage =
    "Points are coincide and can not define a line!\nPlease check coordinates of the points.";

// The header of "OneDdata.txt" (each line ended by a line feed).
std::string ProfileFileHeader(const std::string& jobText, const TProfileLine& line, double h);
// One sample: P's coordinates, R and the value (bohr).
std::string ProfileFileLine(const TCoords& p, double r, double value);
// The same line appended to `text` without building a string of its own (the profile's loop).
void AppendProfileFileLine(std::string& text, const TCoords& p, double r, double value);

// Appends what Format("%<width>.<decimals>f", {v}) gives, byte for byte, without allocating
// (beyond `text` growing).  Widths above 400 are taken as 400.
void AppendFixed(std::string& text, double v, int decimals, int width);
inline constexpr const char* kProfileFileName = "OneDdata.txt";

// ---- axis cuts --------------------------------------------------------------------------------

// The left axis of a profile with cuts: [max(autoMin, lower), min(autoMax, upper)], where a cut
// that is not checked takes the automatic end.
std::array<double, 2> CutAxisRange(double autoMin, double autoMax, bool minCut, double lower, bool maxCut,
                                   double upper);

}  // namespace zt
