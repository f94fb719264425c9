// TIOStream: the one little-endian writer and reader of typed values that every saved class
// uses.  The byte forms below are the document file format and bind exactly:
//   Int32 (4), flag (1; any non-zero byte reads true), double (8), single (4), Int64 (8),
//   colour (signed 32-bit, unchanged), text (Int32 byte count + Windows-1252 bytes),
//   wide text (Int32 code-unit count + UTF-16LE), real array (Int32 N + N doubles),
//   TSingle4 (16 bytes), font (52-byte record), nested block (Int64 N + N bytes).
// The wrapped stream is not owned.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "core/records.h"
#include "core/streams.h"

namespace zt {

class TIOStream {
 public:
  explicit TIOStream(TStream& stream) : stream_(&stream) {}
  TStream& Stream() const { return *stream_; }

  // ---- writing ----
  void Write(int32_t v);
  void Write(bool v);
  void Write(double v);
  void WriteSingle(float v);
  void WriteInt64(int64_t v);
  void WriteCol(TColor v);
  // UTF-8 in memory, Windows-1252 on disk.
  void Write(const std::string& v);
  void Write(const char* v) { Write(std::string(v)); }
  void Write(const std::u16string& v);
  void Write(const TRealArray& v);
  void Write(const TSingle4& v);
  void Write(const TFont& font);
  void WriteRaw(const void* buffer, int64_t count);
  // Int64 size, then the whole content from its first byte; leaves `ms` at position 0.
  void WriteMemoryStream(TMemoryStream& ms);
  void WriteAndFreeMemoryStream(std::unique_ptr<TMemoryStream> ms);

  // ---- reading ----
  // A fixed-size read at the end of the stream copies only the bytes that are there; a read
  // that finds no bytes leaves its target unchanged.
  void Read(int32_t& v);
  void Read(bool& v);
  void Read(double& v);
  void ReadSingle(float& v);
  void ReadInt64(int64_t& v);
  void ReadCol(TColor& v);
  int32_t ReadInt();
  // Length-prefixed forms raise EReadError when the length is negative or runs past the end.
  void Read(std::string& v);
  void Read(std::u16string& v);
  void Read(TRealArray& v);
  void Read(TSingle4& v);
  // Applies name, height, colour, size, style, pitch, charset in that order: the size, applied
  // after the height, decides the final height.
  void Read(TFont& font);
  int64_t ReadRaw(void* buffer, int64_t count);
  // Int64 N, then N bytes into a new stream left positioned at its end.
  std::unique_ptr<TMemoryStream> ReadMemoryStream();
  void ReadMemoryStreamInStream(TMemoryStream& tmp);
  // Int64 N, then N bytes as a stream positioned at 0 that shares them with the wrapped memory
  // stream instead of copying them (TMemoryStream::ShareFrom).  For a child object's block that is
  // read and dropped at once: a block kept for long (a text, a picture) is read with
  // ReadMemoryStream, so it does not keep the whole buffer it came from alive.
  std::unique_ptr<TMemoryStream> ReadChildBlock();

  // ---- zlib container ----
  // Packs the whole wrapped stream (Int64 size + its bytes) at level 9, window 15; returns the
  // container positioned at 0 and leaves the wrapped stream at its end.
  std::unique_ptr<TMemoryStream> GetZippedStream();
  // Unpacks a container from its first byte; the result is positioned at 0.  Damaged data
  // raises EZlibError, a body shorter than its stated size EReadError.
  static std::unique_ptr<TMemoryStream> DecompressStream(TMemoryStream& packed);
  // The same with limits checked before the body is inflated: a stated size above MaxSize is
  // refused with EStreamRefused naming both sizes, and the first HeadSize bytes of the body
  // (fewer when the body is shorter) are inflated first and handed to CheckHead, which raises to
  // refuse them.  The body is inflated in bounded steps, never more than the stated size.
  struct TInflateLimits {
    int64_t MaxSize = INT64_MAX;
    int64_t HeadSize = 0;
    std::function<void(const uint8_t* head, int64_t size)> CheckHead;
  };
  static std::unique_ptr<TMemoryStream> DecompressStream(TMemoryStream& packed, const TInflateLimits& limits);

 private:
  TStream* stream_;
};

}  // namespace zt
