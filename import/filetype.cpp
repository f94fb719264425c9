#include "import/filetype.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <vector>

#include "core/errors.h"
#include "core/textutil.h"

namespace zt {

namespace {

[[noreturn]] void RaiseOpen(const std::string& fileName, const std::string& why) {
  throw EInOutError("Cannot open file '" + fileName + "': " + why);
}

// Closes a descriptor on every path.
struct TFd {
  int fd = -1;
  ~TFd() {
    if (fd >= 0) ::close(fd);
  }
};

// Reads up to n bytes from the current offset; fewer only at the end of the file.
size_t ReadFully(int fd, uint8_t* buf, size_t n, const std::string& fileName) {
  size_t done = 0;
  while (done < n) {
    const ssize_t r = ::read(fd, buf + done, n - done);
    if (r < 0) {
      if (errno == EINTR) continue;
      throw EInOutError("Cannot read file '" + fileName + "': " + std::strerror(errno));
    }
    if (r == 0) break;
    done += static_cast<size_t>(r);
  }
  return done;
}

bool Holds(const std::vector<uint8_t>& window, std::string_view key) {
  TBaseSearch search;
  search.SetPattern(key);
  search.SetCaseSensitive(true);
  search.SetSearchRange(window.data(), static_cast<int64_t>(window.size()));
  return search.FindFirst() >= 0;
}

// Whether some line of the file contains the text, letter case ignored.  A line never holds a
// line end, so the byte search answers the same as a line-by-line search; files too large for it
// are read line by line.
bool FileHoldsTextOnALine(const std::string& fileName, int64_t size, std::string_view text) {
  constexpr int64_t kTwoGiB = int64_t{1} << 31;
  if (size < kTwoGiB) return FileContainsText(fileName, text);
  TTextFile f(fileName);
  std::string s;
  int lineNo = 0;
  ResetAndReadLine(lineNo, f, s);
  return FindLine(lineNo, f, s, text);
}

}  // namespace

std::string FileTypeName(int fileType) {
  switch (fileType) {
    case kFileTypeGamess: return "GAMESS";
    case kFileTypeGaussian: return "Gaussian";
    case kFileTypeDocument: return "Zentoralis document";
    case kFileTypeClosedShellScf: return "Closed-shell SCF listing";
    case kFileTypeSymmetrySpecies: return "MO listing by symmetry species";
    case kFileTypeQchem: return "Q-Chem";
    case kFileTypeCFOUR: return "CFOUR Molden file";
    case kFileTypeNWChem: return "NWChem";
    case kFileTypeSpartan: return "Spartan";
    case kFileTypeMolpro: return "Molpro Molden file";
    case kFileTypeORCA: return "ORCA Molden file";
    case kFileTypeTurbomole: return "Turbomole Molden file";
    case kFileTypeDirac: return "DIRAC";
    case kFileTypeCFOURLS: return "CFOUR Molden file (LS ordering)";
    default: return "unknown";
  }
}

std::string ProposedOrcaOutputName(const std::string& fileName) {
  const size_t slash = fileName.find_last_of('/');
  const std::string folder = slash == std::string::npos ? std::string() : fileName.substr(0, slash + 1);
  return folder + "output";
}

int GetFileType(const std::string& fileName) { return GetFileType(fileName, GetMoldenSelector()); }

int GetFileType(const std::string& fileName, IMoldenSelector* selector) {
  bool declined = false;
  return GetFileType(fileName, selector, declined);
}

int GetFileType(const std::string& fileName, IMoldenSelector* selector, bool& declined) {
  declined = false;
  // 1. Open; only a regular file is read (a FIFO or a device would block or never end).
  TFd fd;
  fd.fd = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd.fd < 0) RaiseOpen(fileName, std::strerror(errno));
  struct stat st {};
  if (::fstat(fd.fd, &st) != 0) RaiseOpen(fileName, std::strerror(errno));
  if (!S_ISREG(st.st_mode)) RaiseOpen(fileName, "not a regular file");
  const int64_t size = st.st_size;

  // 2.-3. Nothing is read from a file of four bytes or less.
  int result = kFileTypeUnknown;
  std::vector<uint8_t> window;
  if (size > 4) {
    uint8_t head[4];
    const size_t got = ReadFully(fd.fd, head, 4, fileName);
    if (got == 4 && std::memcmp(head, kDocumentSignature, 4) == 0) {
      result = kFileTypeDocument;
      window.assign(head, head + 4);
    } else {
      window.resize(static_cast<size_t>(std::min(size, kDetectionWindow)));
      std::memcpy(window.data(), head, got);
      // The file may have shrunk since fstat: keep what is there.
      const size_t rest = got == 4 ? ReadFully(fd.fd, window.data() + 4, window.size() - 4, fileName) : 0;
      window.resize(got + rest);
    }
  }
  ::close(fd.fd);
  fd.fd = -1;

  // 5. The key texts, first found wins.
  if (result == kFileTypeUnknown) {
    static constexpr struct {
      const char* key;
      int code;
    } kKeys[] = {{kQchemKey, kFileTypeQchem},
                 {kGamessKey, kFileTypeGamess},
                 {kGaussianKey, kFileTypeGaussian},
                 {kSpartanKey, kFileTypeSpartan},
                 {kMoldenKey, kFileTypeMolpro}};
    for (const auto& k : kKeys) {
      if (Holds(window, k.key)) {
        result = k.code;
        break;
      }
    }
  }

  // 6. A Molden file.  An NWChem output that names a Molden file is NWChem's; otherwise the
  // writer is Molpro when the file says so anywhere, else the user is asked.
  if (result == kFileTypeMolpro) {
    if (Holds(window, kNWChemKey)) {
      result = kFileTypeNWChem;
    } else if (!FileHoldsTextOnALine(fileName, size, kMolproKey)) {
      result = kFileTypeUnknown;
      if (selector && selector->Show(ProposedOrcaOutputName(fileName)) == kModalOk) {
        switch (selector->ItemIndex()) {
          case kMoldenMolpro: result = kFileTypeMolpro; break;
          case kMoldenTurbomole: result = kFileTypeTurbomole; break;
          case kMoldenORCA: result = kFileTypeORCA; break;
          default: result = kFileTypeCFOUR; break;
        }
      } else if (selector) {
        declined = true;
      }
    }
  }

  // 7. The keys that come after the Molden question.
  if (result == kFileTypeUnknown) {
    if (Holds(window, kNWChemKey))
      result = kFileTypeNWChem;
    else if (Holds(window, kClosedShellScfKey))
      result = kFileTypeClosedShellScf;
  }

  // 8. DIRAC prints the names of other programs in its banner; its own name decides.
  if (Holds(window, kDiracKey)) result = kFileTypeDirac;
  return result;
}

// ---- text over a byte stream --------------------------------------------------------------

void AssignTextToStream(TTextFile& textFile, TStream& stream) { textFile.AssignStream(stream, 128); }

TStreamTextWriter::~TStreamTextWriter() {
  try {
    Flush();
  } catch (...) {
    // A destructor cannot report; Close() is the place to see write errors.
  }
}

void TStreamTextWriter::Rewrite() {
  used_ = 0;
  stream_.SetPosition(0);
}

void TStreamTextWriter::Append() {
  Rewrite();
  stream_.SetPosition(stream_.Size());
}

void TStreamTextWriter::Write(std::string_view text) {
  while (!text.empty()) {
    if (used_ == kBufferSize) Flush();
    const size_t n = std::min(kBufferSize - used_, text.size());
    std::memcpy(buf_ + used_, text.data(), n);
    used_ += n;
    text.remove_prefix(n);
  }
}

void TStreamTextWriter::WriteLn(std::string_view text) {
  Write(text);
  Write("\r\n");
}

void TStreamTextWriter::Flush() {
  if (used_ == 0) return;
  const size_t n = used_;
  used_ = 0;
  stream_.Write(buf_, static_cast<int64_t>(n));
}

// ---- companion files ----------------------------------------------------------------------

std::string FindCompanionFile(const std::string& outputFileName, const std::string& companionName) {
  namespace fs = std::filesystem;
  if (companionName.empty()) return {};
  std::error_code ec;
  fs::path folder = fs::path(outputFileName).parent_path();
  const fs::path exact = folder / companionName;
  if (fs::is_regular_file(exact, ec)) return exact.string();
  std::vector<std::string> matches;
  const fs::path where = folder.empty() ? fs::path(".") : folder;
  for (fs::directory_iterator it(where, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (SameText(name, companionName) && it->is_regular_file(ec)) matches.push_back((folder / name).string());
  }
  if (matches.empty()) return {};
  std::sort(matches.begin(), matches.end());
  return matches.front();
}

}  // namespace zt
