// Pieces shared by the Gaussian reader's source files; not for other readers.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>

#include "chem/atoms.h"
#include "core/errors.h"
#include "core/linereader.h"

namespace zt {
class TBasis;
struct TListingFacts;
class TMOsSet;
class TCISCalculatedSpectr;
class TEOMCalculatedSpectr;
}  // namespace zt

namespace zt::gaussian_internal {

// The texts the reader looks for over a whole file.
enum class TMark { Oniom, Orientation, Stationary, StepsExceeded, ScfDone, Excitation, EomTitle, CcConverged, Count };
const char* MarkText(TMark mark);

// What searches of a file's bytes tell before its lines are read: for each mark, the number of
// the last line that holds it (letter case ignored).  The file is mapped once; each mark is
// searched on its first request and remembered, so that a loader that hands one object to all
// its reads searches the file once per mark.
class TGaussFacts {
 public:
  explicit TGaussFacts(std::string fileName);
  ~TGaussFacts();
  TGaussFacts(const TGaussFacts&) = delete;
  TGaussFacts& operator=(const TGaussFacts&) = delete;

  // 0 when no line holds the mark; -1 when the file cannot be mapped (then nothing is known and
  // the caller reads the lines).
  int LastLine(TMark mark) const;

 private:
  void Map() const;
  std::string fileName_;
  mutable bool mapped_ = false;
  mutable const char* data_ = nullptr;
  mutable size_t size_ = 0;
  mutable std::string run_;  // the text of one run of a file of several (TFileRunView), held here
  mutable int lines_[static_cast<int>(TMark::Count)];
};

// One open output with the reading state of one operation: the line reader, the current line,
// the caller's line counter and whether the ONIOM rule applies.  Closing is the destructor's.
class TGaussFile {
 public:
  // `facts`, when given, is shared with the other reads of the same file (not owned).
  TGaussFile(const std::string& fileName, int& lineNum, const TGaussFacts* facts = nullptr);
  ~TGaussFile();

  // The byte facts of the file: the shared ones, or made on first use.
  const TGaussFacts& Facts();
  int LastLine(TMark mark) { return Facts().LastLine(mark); }
  // Whether the file holds the mark anywhere (letter case ignored).
  bool Anywhere(TMark mark);
  // FindLast for a mark.
  bool FindLast(TMark mark);

  // Asks once whether the file holds the ONIOM mark.
  void ApplyOniomRule();
  bool Oniom() const { return oniom_; }

  // To the first line (counter 1); EFileEnded for an empty file.
  void Rewind();
  // Rewind, then, in an ONIOM output, on to the first line holding the ONIOM mark.
  void RewindOniom();
  // The next line; EFileEnded at the end of the file.
  void Next();
  void Skip(int n) {
    for (int i = 0; i < n; ++i) Next();
  }
  bool Eof() { return f_.Eof(); }

  bool Find(std::string_view text) { return FindLine(lineNum_, f_, s_, text); }
  // FindLastLine: the last line of the file holding the text (letter case ignored), or false
  // and the first line.
  bool FindLast(std::string_view text) { return FindLastLine(lineNum_, f_, s_, text); }

  const std::string& FileName() const { return fileName_; }
  // The size of the file in bytes (0 when it cannot be told).
  int64_t FileSize() const { return fileSize_; }

  TTextFile& F() { return f_; }
  std::string& S() { return s_; }
  int& LineNum() { return lineNum_; }

 private:
  std::string fileName_;
  int& lineNum_;
  TTextFile f_;
  std::string s_;
  bool oniom_ = false;
  int64_t fileSize_ = 0;
  const TGaussFacts* facts_;
  std::unique_ptr<TGaussFacts> ownFacts_;
  // To the given line after a byte search named it; false when the line does not hold the text.
  bool GoToMarkLine(int line, std::string_view text);
};

// The text path of ParseNumberField (exponents, signs, tabs); the inline path below takes the
// fixed notation that fills most of an output.
bool ParseNumberFieldSlow(std::string_view field, double& value);

inline constexpr double kPow10[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                    1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// A number field of a fixed-column layout: blanks around it are allowed, a Fortran "D" exponent
// is accepted.  False for an empty field or text that is not a finite number.  Allocates nothing.
// Blanks, an optional minus, at most 15 digits with an optional point, blanks: the digits as an
// exact integer divided by an exact power of ten, which is the correctly rounded value (the one
// from_chars gives).  Anything else goes the text path.
inline bool ParseNumberField(std::string_view field, double& value) {
  const char* p = field.data();
  const char* e = p + field.size();
  while (p < e && *p == ' ') ++p;
  const bool negative = p < e && *p == '-';
  if (negative) ++p;
  uint64_t m = 0;
  const char* d0 = p;
  while (p < e && static_cast<unsigned>(*p - '0') < 10u) m = m * 10 + static_cast<unsigned>(*p++ - '0');
  int count = static_cast<int>(p - d0);
  int decimals = 0;
  if (p < e && *p == '.') {
    const char* f0 = ++p;
    while (p < e && static_cast<unsigned>(*p - '0') < 10u) m = m * 10 + static_cast<unsigned>(*p++ - '0');
    decimals = static_cast<int>(p - f0);
    count += decimals;
  }
  while (p < e && *p == ' ') ++p;
  if (p == e && count > 0 && count <= 15) {
    const double v = static_cast<double>(m) / kPow10[decimals];
    value = v * static_cast<double>(1 - 2 * static_cast<int>(negative));  // exact; no jump on the sign
    return true;
  }
  return ParseNumberFieldSlow(field, value);
}
// The same, raising EConvertError for text that is not a number.
double NumberField(std::string_view field);
// Characters from..from+count-1 (1-based) of s, clamped to s; empty past its end.
std::string_view Columns(std::string_view s, int from, int count);
// The rest of s from 1-based position `from`.
std::string_view ColumnsFrom(std::string_view s, int from);
// Whether every character is a blank or a decimal digit (true for an empty text).
bool DigitsAndBlanksOnly(std::string_view s);
// Blank- or tab-separated tokens.
int TokenCount(std::string_view s);

// Reads one orientation table from its title line (the current line): the rows give the atoms
// at positions 0, 1, ... their charges and coordinates (Angstrom -> bohr); rows beyond the atom
// list append atoms.  The table ends at its dashed line.
void ReadOrientationTable(TGaussFile& g, TAtoms& atoms);

// "Line <n>: <cause>" as the second line of a message.
std::string LineCause(int lineNum, const std::string& cause);

// How reading the MO set ended: read; no basis-size line (nothing said); or the user has been
// told in the "Cannot read file" box (no block, or the file ends inside it).
enum class TReadMOsOutcome { Read, NoBasisSize, Reported };
// ReadMOs with its outcome; `result` holds the set when it was read.  `scfEnergy`, when given,
// receives the energy of the last "SCF Done" line (hartree; 0 without one); `listing`, when
// given, the electron counts the output states and the line where the coefficients ended.
TReadMOsOutcome ReadMOsEx(const std::string& fileName, TAtoms* atoms, TBasis* basis, int& lineNum,
                          std::unique_ptr<TMOsSet>& result, double* scfEnergy = nullptr,
                          const TGaussFacts* facts = nullptr, TListingFacts* listing = nullptr);
// The reads of TGaussianReader with byte facts shared between them (nullptr: their own).
bool ReadAtomsEx(const std::string& fileName, TAtoms& atoms, int& lineNum, const TGaussFacts* facts);
// `geometryNote`, when given, receives what the load says of the geometry it took where the file
// prints several (GeometryNote of import/runs.h).
std::unique_ptr<TBasis> ReadBasisEx(const std::string& fileName, TAtoms& atoms, int& lineNum, const TGaussFacts* facts,
                                    std::string* geometryNote = nullptr);
// `listing`, when given, receives where a listing of states stopped early (a line among the
// amplitudes that cannot be read ends it like its end): StatesEndLine that line, ReadStates the
// states read through, AnnouncedStates the last state the listing prints; or, when only amplitudes
// of its last state were lost, a note in ReadNotes.  Left as they are otherwise.
std::unique_ptr<TCISCalculatedSpectr> ReadCISSpectrumEx(const std::string& fileName, int& lineNum,
                                                        const TGaussFacts* facts, TListingFacts* listing = nullptr);
std::unique_ptr<TEOMCalculatedSpectr> ReadEOMSpectrumEx(const std::string& fileName, const TGaussFacts* facts);
// The energy after the first "=" of an "SCF Done" line; 0 when none can be read.
double ScfEnergyOfLine(const std::string& line);

// Raises the reader's error (EGaussianReadError).
[[noreturn]] void RaiseGaussianReadError(const std::string& fileName, int lineNum, const std::string& cause);

}  // namespace zt::gaussian_internal
