// A decompression bomb in the shape of a document file: the tag, then a zlib stream whose body
// states `stated` bytes and holds a head of versions followed by `zeros` zero bytes.  The stream
// is deflated as it goes, so the body is never whole in memory.  Shared by the document tests and
// the load benchmark.
#pragma once

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace zt_test {

inline std::vector<uint8_t> OrbsBombFile(int64_t stated, double version, int64_t zeros) {
  z_stream z{};
  deflateInit(&z, 9);
  std::vector<uint8_t> out = {'O', 'r', 'b', 's'};
  std::vector<uint8_t> buf(1 << 16);
  const auto pump = [&](const void* p, size_t n, int flush) {
    z.next_in = static_cast<Bytef*>(const_cast<void*>(p));
    z.avail_in = static_cast<uInt>(n);
    do {
      z.next_out = buf.data();
      z.avail_out = static_cast<uInt>(buf.size());
      deflate(&z, flush);
      out.insert(out.end(), buf.data(), buf.data() + (buf.size() - z.avail_out));
    } while (z.avail_out == 0 || (flush == Z_FINISH && z.avail_in > 0));
  };
  pump(&stated, 8, Z_NO_FLUSH);
  const double head[2] = {version, 1.4};
  pump(head, 16, Z_NO_FLUSH);
  const std::vector<uint8_t> chunk(1 << 20, 0);
  for (int64_t left = zeros; left > 0; left -= static_cast<int64_t>(chunk.size()))
    pump(chunk.data(), static_cast<size_t>(std::min<int64_t>(left, static_cast<int64_t>(chunk.size()))), Z_NO_FLUSH);
  pump(nullptr, 0, Z_FINISH);
  deflateEnd(&z);
  return out;
}

}  // namespace zt_test
