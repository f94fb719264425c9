#include "document/orbsfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>

#include "core/errors.h"
#include "core/iostream.h"
#include "core/progress.h"

namespace zt {

// Raw string literals: in an ordinary literal "\r" and "\f" of "\rtf1" and "\fs32" would become
// control characters.
const std::string_view kDefaultMoTitleRtf =
    R"({\rtf1\ansi\ansicpg1251\deff0\deflang1049{\fonttbl{\f0\fswiss\fprq2\fcharset0 Tahoma;}{\f1\fswiss\fprq2\fcharset204 Tahoma;}}{\colortbl ;\red0\green0\blue128;}{\*\generator Msftedit 5.41.15.1515;}\viewkind4\uc1\pard\qc\cf1\lang1033\f0\fs32 Molecular Orbitals\lang1049\f1\par})";
const std::string_view kDefaultSpectrTitleRtf =
    R"({\rtf1\ansi\ansicpg1251\deff0\deflang1049{\fonttbl{\f0\fswiss\fprq2\fcharset0 Tahoma;}{\f1\fswiss\fprq2\fcharset204 Tahoma;}}{\colortbl ;\red0\green0\blue128;}{\*\generator Msftedit 5.41.15.1515;}\viewkind4\uc1\pard\qc\cf1\lang1033\f0\fs32 Spectrum\lang1049\f1\par})";
const std::string_view kDefaultFootRtf =
    R"({\rtf1\ansi\ansicpg1251\deff0\deflang1049{\fonttbl{\f0\fswiss\fcharset204{\*\fname Arial;}Arial CYR;}}{\*\generator Msftedit 5.41.15.1515;}\viewkind4\uc1\pard\f0\fs20\par})";

std::vector<uint8_t> PackOrbs(TMemoryStream& payload) {
  TIOStream sw(payload);
  std::unique_ptr<TMemoryStream> packed = sw.GetZippedStream();
  std::vector<uint8_t> out;
  out.reserve(4 + packed->Bytes().size());
  out.insert(out.end(), kOrbsTag, kOrbsTag + 4);
  out.insert(out.end(), packed->Bytes().begin(), packed->Bytes().end());
  return out;
}

int64_t OrbsInflateBound(int64_t packedSize, int64_t availableBytes) {
  // Documents pack a few times smaller (coefficients and pictures); a stated size this far
  // beyond the packed one is a decompression bomb or damage, as is one the memory cannot hold.
  const int64_t byRatio = std::max<int64_t>(kOrbsMinInflateBound, packedSize * kOrbsMaxInflateRatio);
  if (availableBytes <= 0) return byRatio;
  return std::min(byRatio, availableBytes / 2);
}

std::unique_ptr<TMemoryStream> UnpackOrbs(const std::vector<uint8_t>& fileBytes, double minCompatibleVersion) {
  if (fileBytes.size() < 4) throw EReadError();
  // Read in place: the file's bytes outlive this call.
  const std::unique_ptr<TMemoryStream> packedView =
      TMemoryStream::View(nullptr, fileBytes.data() + 4, static_cast<int64_t>(fileBytes.size()) - 4);
  TMemoryStream& packed = *packedView;
  TIOStream::TInflateLimits limits;
  const int64_t availableMB = GetAvailableMemoryMB();
  limits.MaxSize = OrbsInflateBound(packed.Size(), availableMB > 0 ? availableMB * 1024 * 1024 : 0);
  // The versions lead the body: a document this program cannot read is refused before the body
  // is inflated.
  limits.HeadSize = 16;
  limits.CheckHead = [minCompatibleVersion](const uint8_t* head, int64_t size) {
    if (size < 16) throw EReadError();
    double version = 0;
    std::memcpy(&version, head, 8);
    if (!std::isfinite(version) || version <= 0 || version > kOrbsMaxPlausibleVersion)
      throw EStreamRefused("the file holds no document version this program knows");
    if (version < minCompatibleVersion) throw EStreamRefused("Could not read document because of old version");
  };
  return TIOStream::DecompressStream(packed, limits);
}

std::vector<uint8_t> ReadWholeFile(const std::string& path) {
  auto fail = [&](int err) -> std::vector<uint8_t> {
    throw EInOutError("Cannot open file '" + path + "': " + std::strerror(err));
  };
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return fail(errno);
  struct Closer {
    int fd;
    ~Closer() { close(fd); }
  } closer{fd};
  struct stat st{};
  if (fstat(fd, &st) != 0) return fail(errno);
  if (!S_ISREG(st.st_mode)) return fail(S_ISDIR(st.st_mode) ? EISDIR : EINVAL);
  // The size only guides the first allocation; the read goes by what is really there (read
  // straight into the buffer, which grows while the file gives more).
  std::vector<uint8_t> bytes(static_cast<size_t>(st.st_size > 0 ? st.st_size : 0) + 1);
  size_t have = 0;
  for (;;) {
    if (have == bytes.size()) bytes.resize(2 * bytes.size() + 64 * 1024);
    const ssize_t k = read(fd, bytes.data() + have, bytes.size() - have);
    if (k < 0) {
      if (errno == EINTR) continue;
      return fail(errno);
    }
    if (k == 0) break;
    have += static_cast<size_t>(k);
  }
  bytes.resize(have);
  return bytes;
}

TOrbsLayout ScanOrbsPayload(const TMemoryStream& payload) {
  TOrbsLayout l;
  const uint8_t* p = payload.Memory();
  const int64_t size = payload.Size();
  int64_t pos = 0;
  auto fixed = [&](int row, int64_t n) {
    if (size - pos < n) return false;
    l.Rows.push_back({row, pos, n});
    pos += n;
    return true;
  };
  auto prefixed = [&](int row, int prefix) {
    if (size - pos < prefix) return false;
    int64_t n = 0;
    if (prefix == 8) {
      std::memcpy(&n, p + pos, 8);
    } else {
      int32_t k = 0;
      std::memcpy(&k, p + pos, 4);
      n = k;
    }
    if (n < 0 || n > size - pos - prefix) return false;
    l.Rows.push_back({row, pos, prefix + n});
    pos += prefix + n;
    return true;
  };
  auto finish = [&](bool complete) {
    l.Complete = complete;
    l.TrailingBytes = size - pos;
    return l;
  };
  if (!fixed(1, 8)) return finish(false);
  std::memcpy(&l.Version, p, 8);
  if (!fixed(2, 8)) return finish(false);
  std::memcpy(&l.MinCompatibleVersion, p + 8, 8);
  for (int row = 3; row <= 8; ++row)
    if (!prefixed(row, 8)) return finish(false);
  if (!fixed(9, 8) || !fixed(10, 8) || !prefixed(11, 4)) return finish(false);
  for (int row = 12; row <= 18; ++row)
    if (!prefixed(row, 8)) return finish(false);
  if (l.Version > kOrbsScene3DFromVersion && !prefixed(19, 8)) return finish(false);
  return finish(true);
}

}  // namespace zt
