// What kind of file a user opened: file-type codes, detection from the content, and the small
// file helpers every reader shares (text over a byte stream, companion files).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/linereader.h"
#include "core/streams.h"
#include "import/dialogs.h"

namespace zt {

// ---- file-type codes (shared by the open dialog, detection and the import) -------------------
inline constexpr int kFileTypeUnknown = -1;
inline constexpr int kFileTypeGamess = 1;
inline constexpr int kFileTypeGaussian = 2;
inline constexpr int kFileTypeDocument = 3;          // the program's own document
inline constexpr int kFileTypeClosedShellScf = 4;    // prints " CLOSED SHELL SCF PROGRAM: "
inline constexpr int kFileTypeSymmetrySpecies = 5;   // MO listing by symmetry species
inline constexpr int kFileTypeAnyFile = 6;           // the open dialog's "Any file" row
inline constexpr int kFileTypeQchem = 7;
inline constexpr int kFileTypeCFOUR = 8;             // CFOUR Molden file
inline constexpr int kFileTypeNWChem = 9;
inline constexpr int kFileTypeSpartan = 10;
inline constexpr int kFileTypeMolpro = 12;           // Molden file written by Molpro
inline constexpr int kFileTypeORCA = 13;             // Molden file written by ORCA
inline constexpr int kFileTypeTurbomole = 14;        // Molden file written by Turbomole
inline constexpr int kFileTypeDirac = 15;
inline constexpr int kFileTypeCFOURLS = 19;          // the second CFOUR reader kind

// A short English name of the code's program ("GAMESS", "Molpro Molden file", ...); "unknown"
// for a code without one.
std::string FileTypeName(int fileType);

// ---- detection ----------------------------------------------------------------------------
// Key texts, tested case-sensitively in the first kDetectionWindow bytes of the file.
inline constexpr const char* kDocumentSignature = "Orbs";  // the first four bytes of a document
inline constexpr const char* kQchemKey = "Q-Chem";
inline constexpr const char* kGamessKey = "GAMESS";
inline constexpr const char* kGaussianKey = "Gaussian, Inc";
inline constexpr const char* kSpartanKey = "SPARTAN";
inline constexpr const char* kMoldenKey = "Molden";
inline constexpr const char* kNWChemKey = "Northwest Computational Chemistry Package";
inline constexpr const char* kClosedShellScfKey = " CLOSED SHELL SCF PROGRAM: ";
inline constexpr const char* kDiracKey = "Direct Iterative Relativistic All-electron Calculations";
// Searched case-insensitively in the whole of a Molden file: Molpro names itself there.
inline constexpr const char* kMolproKey = "Molpro";
inline constexpr int64_t kDetectionWindow = 1048576;

// The file-type code of a file, from its content:
//   * a file of more than four bytes that starts with "Orbs" is a document (3);
//   * otherwise the first min(size, 1 MiB) bytes are searched, case-sensitively, for
//     "Q-Chem" 7, "GAMESS" 1, "Gaussian, Inc" 2, "SPARTAN" 10, "Molden" 12, in this order;
//   * a Molden file that also holds the NWChem banner is an NWChem output (9) that mentions a
//     Molden file; a Molden file with "Molpro" on some line (any letter case) is Molpro's (12);
//     any other Molden file makes `selector` ask for its writer: OK with item 0 Molpro 12,
//     1 Turbomole 14, 2 ORCA 13, 3 CFOUR 8 (never 19); a close without OK, or no selector,
//     goes on as if the file were not a Molden file;
//   * then the NWChem banner 9 and " CLOSED SHELL SCF PROGRAM: " 4;
//   * last, a DIRAC banner makes the file DIRAC's (15) whatever was found before.
// -1 when nothing fits.  The document signature and the bounded read make one read of at most
// 1 MiB; only an undecided Molden file costs a search of the whole file.  A file that cannot be
// opened, or that is not a regular file, raises EInOutError naming it.
int GetFileType(const std::string& fileName, IMoldenSelector* selector);
// The same with the selector installed by SetMoldenSelector.
int GetFileType(const std::string& fileName);
// The same, also telling whether the user was asked for a Molden file's writer and closed the
// question without OK: a -1 then is the user's choice, not a file the program failed to know.
int GetFileType(const std::string& fileName, IMoldenSelector* selector, bool& declined);

// The name proposed to the Molden selector for ORCA's main output: the folder of fileName (with
// its trailing separator) followed by "output".
std::string ProposedOrcaOutputName(const std::string& fileName);

// ---- text over a byte stream ------------------------------------------------------------------
// Binds a line-reader text file to an open stream: Reset puts the stream at 0 and the lines are
// read through a 128-byte buffer, so that ResetAndReadLine, ReadLine, FindLine and the rest read
// from the stream.  The stream is not owned; closing the text file leaves it open and usable.
void AssignTextToStream(TTextFile& textFile, TStream& stream);

// Writes text into an open stream through a 128-byte buffer.  Rewrite puts the stream at 0,
// Append at its end; Flush (and Close, and the destructor) write the buffered bytes.  The stream
// is not owned.  Lines end with CR LF.
class TStreamTextWriter {
 public:
  static constexpr size_t kBufferSize = 128;
  explicit TStreamTextWriter(TStream& stream) : stream_(stream) {}
  ~TStreamTextWriter();
  TStreamTextWriter(const TStreamTextWriter&) = delete;
  TStreamTextWriter& operator=(const TStreamTextWriter&) = delete;

  void Rewrite();
  void Append();
  void Write(std::string_view text);
  void WriteLn(std::string_view text = {});
  void Flush();
  void Close() { Flush(); }

 private:
  TStream& stream_;
  char buf_[kBufferSize];
  size_t used_ = 0;
};

// ---- companion files ------------------------------------------------------------------------
// The path of the file named companionName in the folder of outputFileName: the exact name when
// it exists, else the first (in name order) file of that folder whose name equals companionName
// without regard to letter case; empty when there is none.
std::string FindCompanionFile(const std::string& outputFileName, const std::string& companionName);

}  // namespace zt
