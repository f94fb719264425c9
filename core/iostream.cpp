#include "core/iostream.h"

#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/bigbuffer.h"
#include "core/codepage.h"
#include "core/errors.h"

static_assert(sizeof(double) == 8 && sizeof(float) == 4, "IEEE types expected");
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ != __ORDER_LITTLE_ENDIAN__
#error "The stored forms are little-endian; a big-endian port needs byte swaps here."
#endif

namespace zt {

namespace {
constexpr int64_t kChunk = 1 << 20;  // copies and (de)compression work in 1 MiB pieces

template <class T>
void ReadFixed(TStream& s, T& v) {
  // Copy only the bytes that are there; keep the rest of the target.
  unsigned char buf[sizeof(T)];
  std::memcpy(buf, &v, sizeof(T));
  s.Read(buf, sizeof(T));
  std::memcpy(&v, buf, sizeof(T));
}

int32_t ReadLength(TStream& s, int64_t unitSize) {
  int32_t n = 0;
  if (s.Read(&n, 4) != 4) throw EReadError();
  if (n < 0 || static_cast<int64_t>(n) * unitSize > s.Remaining()) throw EReadError();
  return n;
}

std::string ZMessage(const z_stream& z, int rc) {
  return std::string("zlib error: ") + (z.msg ? z.msg : zError(rc));
}
}  // namespace

void TIOStream::Write(int32_t v) { stream_->Write(&v, 4); }
void TIOStream::Write(bool v) {
  const uint8_t b = v ? 1 : 0;
  stream_->Write(&b, 1);
}
void TIOStream::Write(double v) { stream_->Write(&v, 8); }
void TIOStream::WriteSingle(float v) { stream_->Write(&v, 4); }
void TIOStream::WriteInt64(int64_t v) { stream_->Write(&v, 8); }
void TIOStream::WriteCol(TColor v) { stream_->Write(&v, 4); }

void TIOStream::Write(const std::string& v) {
  const std::string bytes = Utf8ToCp1252(v);
  Write(static_cast<int32_t>(bytes.size()));
  stream_->Write(bytes.data(), static_cast<int64_t>(bytes.size()));
}

void TIOStream::Write(const std::u16string& v) {
  Write(static_cast<int32_t>(v.size()));
  std::vector<uint8_t> bytes(v.size() * 2);
  for (size_t i = 0; i < v.size(); ++i) {
    bytes[2 * i] = static_cast<uint8_t>(v[i] & 0xFF);
    bytes[2 * i + 1] = static_cast<uint8_t>(v[i] >> 8);
  }
  stream_->Write(bytes.data(), static_cast<int64_t>(bytes.size()));
}

void TIOStream::Write(const TRealArray& v) {
  Write(static_cast<int32_t>(v.size()));
  stream_->Write(v.data(), static_cast<int64_t>(v.size()) * 8);
}

void TIOStream::Write(const TSingle4& v) { stream_->Write(v.data(), 16); }

void TIOStream::Write(const TFont& font) {
  uint8_t rec[52] = {};
  const std::string name = Utf8ToCp1252(font.Name);
  const size_t len = std::min<size_t>(name.size(), 32);
  rec[0] = static_cast<uint8_t>(len);
  std::memcpy(rec + 1, name.data(), len);
  const int32_t height = font.Height, size = font.Size();
  const TColor color = font.Color;
  std::memcpy(rec + 36, &height, 4);
  std::memcpy(rec + 40, &color, 4);
  std::memcpy(rec + 44, &size, 4);
  rec[48] = font.Style & 0x0F;
  rec[49] = font.Pitch;
  rec[50] = font.Charset;
  stream_->Write(rec, 52);
}

void TIOStream::WriteRaw(const void* buffer, int64_t count) { stream_->Write(buffer, count); }

void TIOStream::WriteMemoryStream(TMemoryStream& ms) {
  WriteInt64(ms.Size());
  stream_->Write(ms.Memory(), ms.Size());
  ms.SetPosition(0);
}

void TIOStream::WriteAndFreeMemoryStream(std::unique_ptr<TMemoryStream> ms) {
  if (ms) WriteMemoryStream(*ms);
}

void TIOStream::Read(int32_t& v) { ReadFixed(*stream_, v); }
void TIOStream::Read(bool& v) {
  uint8_t b = 0;
  if (stream_->Read(&b, 1) == 1) v = b != 0;
}
void TIOStream::Read(double& v) { ReadFixed(*stream_, v); }
void TIOStream::ReadSingle(float& v) { ReadFixed(*stream_, v); }
void TIOStream::ReadInt64(int64_t& v) { ReadFixed(*stream_, v); }
void TIOStream::ReadCol(TColor& v) { ReadFixed(*stream_, v); }
int32_t TIOStream::ReadInt() {
  int32_t v = 0;
  Read(v);
  return v;
}

void TIOStream::Read(std::string& v) {
  const int32_t n = ReadLength(*stream_, 1);
  std::string bytes(static_cast<size_t>(n), '\0');
  stream_->ReadBuffer(bytes.data(), n);
  v = Cp1252ToUtf8(bytes);
}

void TIOStream::Read(std::u16string& v) {
  const int32_t n = ReadLength(*stream_, 2);
  std::vector<uint8_t> bytes(static_cast<size_t>(n) * 2);
  stream_->ReadBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
  std::u16string out(static_cast<size_t>(n), u'\0');
  for (int32_t i = 0; i < n; ++i)
    out[i] = static_cast<char16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
  v = std::move(out);
}

void TIOStream::Read(TRealArray& v) {
  const int32_t n = ReadLength(*stream_, 8);
  v.assign(static_cast<size_t>(n), 0.0);
  stream_->ReadBuffer(v.data(), static_cast<int64_t>(n) * 8);
}

void TIOStream::Read(TSingle4& v) {
  for (auto& f : v) ReadFixed(*stream_, f);
}

void TIOStream::Read(TFont& font) {
  uint8_t rec[52];
  stream_->ReadBuffer(rec, 52);
  const size_t len = std::min<size_t>(rec[0], 32);
  font.Name = Cp1252ToUtf8(std::string(reinterpret_cast<const char*>(rec + 1), len));
  int32_t height, size;
  TColor color;
  std::memcpy(&height, rec + 36, 4);
  std::memcpy(&color, rec + 40, 4);
  std::memcpy(&size, rec + 44, 4);
  font.SetHeight(height);
  font.Color = color;
  font.SetSize(size);
  font.Style = rec[48] & 0x0F;
  font.Pitch = rec[49];
  font.Charset = rec[50];
}

int64_t TIOStream::ReadRaw(void* buffer, int64_t count) { return stream_->Read(buffer, count); }

std::unique_ptr<TMemoryStream> TIOStream::ReadMemoryStream() {
  auto ms = std::make_unique<TMemoryStream>();
  ReadMemoryStreamInStream(*ms);
  return ms;
}

void TIOStream::ReadMemoryStreamInStream(TMemoryStream& tmp) {
  tmp.Clear();
  int64_t n = 0;
  if (stream_->Read(&n, 8) != 8) throw EReadError();
  if (n < 0 || n > stream_->Remaining()) throw EReadError();
  tmp.CopyFrom(*stream_, n);
}

std::unique_ptr<TMemoryStream> TIOStream::ReadChildBlock() {
  int64_t n = 0;
  if (stream_->Read(&n, 8) != 8) throw EReadError();
  if (n < 0 || n > stream_->Remaining()) throw EReadError();
  auto block = std::make_unique<TMemoryStream>();
  block->ShareFrom(*stream_, n);
  return block;
}

std::unique_ptr<TMemoryStream> TIOStream::GetZippedStream() {
  z_stream z{};
  int rc = deflateInit2(&z, 9, Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY);
  if (rc != Z_OK) throw EZlibError(ZMessage(z, rc));
  // Released on every path: a failing source read or allocation must not leak the compressor.
  struct Guard {
    z_stream* z;
    ~Guard() { deflateEnd(z); }
  } guard{&z};

  const int64_t size = stream_->Size();
  auto out = std::make_unique<TMemoryStream>();
  auto& obuf = out->Bytes();
  // Room for the worst case is only reserved: deflate writes into a small buffer whose contents
  // are appended, so only the pages the packed bytes need are ever touched (a buffer of the
  // bound made by resize would be zero-filled in full, as large as the unpacked data).
  ReserveLarge(obuf, static_cast<size_t>(deflateBound(&z, static_cast<uLong>(size + 8)) + 64));
  std::vector<uint8_t> piece(static_cast<size_t>(kChunk / 4));

  auto pump = [&](const uint8_t* data, int64_t n, int flush) {
    z.next_in = const_cast<Bytef*>(data);
    z.avail_in = static_cast<uInt>(n);
    do {
      z.next_out = piece.data();
      z.avail_out = static_cast<uInt>(piece.size());
      rc = deflate(&z, flush);
      if (rc == Z_STREAM_ERROR) throw EZlibError(ZMessage(z, rc));
      obuf.insert(obuf.end(), piece.data(), z.next_out);
    } while (rc != Z_STREAM_END && (z.avail_in > 0 || z.avail_out == 0 || flush == Z_FINISH));
  };

  pump(reinterpret_cast<const uint8_t*>(&size), 8, Z_NO_FLUSH);
  stream_->SetPosition(0);
  std::vector<uint8_t> chunk;
  auto* mem = dynamic_cast<TMemoryStream*>(stream_);
  int64_t left = size;
  while (left > 0) {
    const int64_t k = std::min(left, kChunk);
    const uint8_t* p;
    if (mem) {
      p = mem->Memory() + mem->Position();
      mem->SetPosition(mem->Position() + k);
    } else {
      chunk.resize(static_cast<size_t>(k));
      stream_->ReadBuffer(chunk.data(), k);
      p = chunk.data();
    }
    pump(p, k, Z_NO_FLUSH);
    left -= k;
  }
  pump(nullptr, 0, Z_FINISH);
  out->SetPosition(0);
  return out;
}

std::unique_ptr<TMemoryStream> TIOStream::DecompressStream(TMemoryStream& packed) {
  return DecompressStream(packed, TInflateLimits{});
}

std::unique_ptr<TMemoryStream> TIOStream::DecompressStream(TMemoryStream& packed, const TInflateLimits& limits) {
  packed.SetPosition(0);
  z_stream z{};
  int rc = inflateInit2(&z, 15);
  if (rc != Z_OK) throw EZlibError(ZMessage(z, rc));
  struct Guard {
    z_stream* z;
    ~Guard() { inflateEnd(z); }
  } guard{&z};

  const uint8_t* in = packed.Memory();
  int64_t inLeft = packed.Size();
  bool ended = false;
  // Inflates into dst[0..n); returns the number of bytes produced.
  auto inflateInto = [&](uint8_t* dst, int64_t n) -> int64_t {
    int64_t produced = 0;
    while (produced < n && !ended) {
      if (z.avail_in == 0) {
        if (inLeft == 0) break;
        const int64_t k = std::min(inLeft, kChunk);
        z.next_in = const_cast<Bytef*>(in);
        z.avail_in = static_cast<uInt>(k);
        in += k;
        inLeft -= k;
      }
      const int64_t want = std::min(n - produced, kChunk);
      z.next_out = dst + produced;
      z.avail_out = static_cast<uInt>(want);
      rc = inflate(&z, Z_NO_FLUSH);
      produced += want - z.avail_out;
      if (rc == Z_STREAM_END) {
        ended = true;
      } else if (rc == Z_BUF_ERROR) {
        if (z.avail_in == 0 && inLeft == 0) break;  // input exhausted
      } else if (rc != Z_OK) {
        throw EZlibError(ZMessage(z, rc));
      }
    }
    return produced;
  };

  int64_t n = 0;
  if (inflateInto(reinterpret_cast<uint8_t*>(&n), 8) != 8) throw EReadError();
  if (n < 0) throw EReadError();
  if (n > limits.MaxSize)
    throw EStreamRefused("the compressed data states " + std::to_string(n) + " bytes, more than the " +
                         std::to_string(limits.MaxSize) + " bytes it may hold");
  std::unique_ptr<TMemoryStream> out;
  int64_t have = 0;
  std::vector<uint8_t> head;
  if (limits.CheckHead && limits.HeadSize > 0) {
    // The head (a document's versions) is checked before the body costs time or memory.
    head.resize(static_cast<size_t>(std::min(n, limits.HeadSize)));
    have = static_cast<int64_t>(head.size());
    if (inflateInto(head.data(), have) != have) throw EReadError();
    limits.CheckHead(head.data(), have);
  }
  // Documents pack a few times smaller, so a body of up to 16 times the packed size is taken in
  // one allocation, inflated straight into it (never zero-filled first, never re-copied); the
  // stream reads it in place.  Beyond that the buffer grows as data arrives, so that a damaged
  // size cannot force a huge allocation.
  const int64_t firstStep = std::min<int64_t>(n - have, std::max<int64_t>(kChunk, 16 * packed.Size()));
  if (have + firstStep == n) {
    // The whole stream (the 8-byte size, then the body) is inflated in one call by libdeflate,
    // which is much faster than zlib's streaming inflate but needs the exact output size; the
    // stream view skips the size.  Anything but a stream of exactly 8 + N bytes with a sound
    // checksum is left to zlib below, which names the fault as it always has, except a stream
    // that runs on past its stated size in a bounded read, which is refused here.
    constexpr int64_t kSizeBytes = 8;
    const size_t total = static_cast<size_t>(kSizeBytes + n);
    std::shared_ptr<uint8_t[]> body(new uint8_t[total]);
    AdviseHugePages(body.get(), total);
    uint8_t* bytes = body.get() + kSizeBytes;
    libdeflate_result res = LIBDEFLATE_BAD_DATA;
    size_t produced = 0;
    if (libdeflate_decompressor* d = libdeflate_alloc_decompressor()) {
      res = libdeflate_zlib_decompress(d, packed.Memory(), static_cast<size_t>(packed.Size()), body.get(), total,
                                       &produced);
      libdeflate_free_decompressor(d);
    }
    if (res == LIBDEFLATE_SUCCESS && produced == total) {
      ended = true;  // libdeflate has checked the checksum and the end of the stream
    } else {
      if (res == LIBDEFLATE_INSUFFICIENT_SPACE && limits.MaxSize != INT64_MAX)
        throw EStreamRefused("the compressed data holds more than the " + std::to_string(n) + " bytes it states");
      if (have > 0) std::memcpy(bytes, head.data(), static_cast<size_t>(have));
      if (inflateInto(bytes + have, n - have) != n - have) throw EReadError();
    }
    out = TMemoryStream::View(std::move(body), bytes, n);
  } else {
    out = std::make_unique<TMemoryStream>();
    auto& obuf = out->Bytes();
    ReserveLarge(obuf, static_cast<size_t>(have + firstStep));
    obuf.assign(head.begin(), head.end());
    for (bool first = true; have < n; first = false) {
      const int64_t step = first ? firstStep : std::min<int64_t>(n - have, std::max<int64_t>(kChunk, have));
      obuf.resize(static_cast<size_t>(have + step));
      const int64_t got = inflateInto(obuf.data() + have, step);
      have += got;
      if (got < step) throw EReadError();
    }
  }
  // Run on to the end of the zlib stream so that its checksum is checked: damaged data that
  // still happens to inflate (a flipped bit can even turn the trailer into more deflate data)
  // must not pass for a document.  Inflated bytes after the N are discarded in an unbounded read.
  if (!ended) {
    std::vector<uint8_t> scratch(64 * 1024);
    int64_t extra = 0;
    while (!ended) {
      const int64_t got = inflateInto(scratch.data(), static_cast<int64_t>(scratch.size()));
      if (got == 0 && !ended) throw EZlibError("zlib error: unexpected end of the compressed data");
      // A stream that goes on beyond its stated size is no container of ours (ours always end
      // with the body): in a bounded read it is refused at the first extra byte.
      extra += got;
      if (limits.MaxSize != INT64_MAX && extra > 0)
        throw EStreamRefused("the compressed data holds more than the " + std::to_string(n) + " bytes it states");
    }
  }
  out->SetPosition(0);
  return out;
}

}  // namespace zt
