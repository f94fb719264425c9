// The ".orbs" document file as bytes: the four-byte tag "Orbs", then one zlib stream (level 9)
// that runs to the end of the file and holds Int64 payload length + payload.  The payload is a
// fixed sequence of 19 rows (little-endian):
//    1 document version (Double 1.5)          2 minimum compatible version (Double 1.4)
//    3 calculations                            4 marks of the MO diagram
//    5 pictures                                6 electron arrows
//    7 connectors of the MO diagram            8 presentation options
//    9 lower end of the energy axis (Double)  10 upper end (Double)
//   11 description (Int32 n + n Windows-1252 bytes)
//   12 MO title      13 MO footer   14 spectrum marks   15 spectrum connectors
//   16 spectrum title 17 spectrum footer   18 density jobs   19 3D display options
// Rows 3 to 8 and 12 to 19 are blobs (Int64 n + n bytes of a stored object).  Row 19 belongs to
// documents whose version is above 1.49.
//
// TDocument writes and reads the rows; this header holds what does not need a document: the
// container, the default texts of the chart titles and a scanner of the row layout (for tools
// and tests).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/streams.h"

namespace zt {

inline constexpr char kOrbsTag[4] = {'O', 'r', 'b', 's'};
inline constexpr double kOrbsVersion = 1.5;
inline constexpr double kOrbsMinCompatibleVersion = 1.4;
// Row 19 is read only from documents whose version is above this one.
inline constexpr double kOrbsScene3DFromVersion = 1.49;
inline constexpr int kOrbsRowCount = 19;

// The rich texts a new document puts into its chart titles and footers (RTF bytes, exactly these;
// 275, 265 and 171 bytes).
extern const std::string_view kDefaultMoTitleRtf;
extern const std::string_view kDefaultSpectrTitleRtf;
extern const std::string_view kDefaultFootRtf;

// "Orbs" + the packed payload.
std::vector<uint8_t> PackOrbs(TMemoryStream& payload);
// The payload of a document file's bytes, positioned at 0.  The tag is not compared: a file of
// another kind fails when its body does not unpack (EZlibError / EReadError).  Before the body is
// inflated, its stated size is held to OrbsInflateBound and its version to a plausible number no
// older than minCompatibleVersion (EStreamRefused with the reason).
std::unique_ptr<TMemoryStream> UnpackOrbs(const std::vector<uint8_t>& fileBytes,
                                          double minCompatibleVersion = -1e300);
// The largest body a document of `packedSize` packed bytes may state: kOrbsMaxInflateRatio times
// the packed size, at least kOrbsMinInflateBound, and at most half the memory available
// (`availableBytes`; 0 or less: unknown).
inline constexpr int64_t kOrbsMaxInflateRatio = 64;
inline constexpr int64_t kOrbsMinInflateBound = int64_t{256} << 20;
inline constexpr double kOrbsMaxPlausibleVersion = 1000;
int64_t OrbsInflateBound(int64_t packedSize, int64_t availableBytes);
// The whole file; EInOutError naming the file when it cannot be read.
std::vector<uint8_t> ReadWholeFile(const std::string& path);

// Where the rows lie in a payload.
struct TOrbsRow {
  int Number = 0;      // 1..19
  int64_t Offset = 0;  // first byte of the row (its length prefix for blobs and the text)
  int64_t Size = 0;    // bytes the row takes, prefix included
};
struct TOrbsLayout {
  double Version = 0;
  double MinCompatibleVersion = 0;
  std::vector<TOrbsRow> Rows;  // in order; fewer than 19 when the payload ends early
  bool Complete = false;       // every row the version calls for is there
  int64_t TrailingBytes = 0;   // bytes after the last row
};
// Walks the rows without reading the objects; stops at the first row that does not fit.
TOrbsLayout ScanOrbsPayload(const TMemoryStream& payload);

}  // namespace zt
