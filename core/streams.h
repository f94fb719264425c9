// Byte streams: an abstract base with memory and file streams.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace zt {

class TStream {
 public:
  virtual ~TStream() = default;
  // Reads up to n bytes; returns how many were read (fewer at the end of the stream).
  virtual int64_t Read(void* buffer, int64_t n) = 0;
  // Writes n bytes or raises EWriteError.
  virtual void Write(const void* buffer, int64_t n) = 0;
  virtual int64_t Position() const = 0;
  virtual void SetPosition(int64_t pos) = 0;
  virtual int64_t Size() const = 0;

  int64_t Remaining() const { return Size() - Position(); }
  // Reads exactly n bytes or raises EReadError.
  void ReadBuffer(void* buffer, int64_t n);
  // Copies n bytes from src (at its position) in chunks of at most 1 MiB; raises EReadError
  // when src holds fewer.
  void CopyFrom(TStream& src, int64_t n);
};

class TMemoryStream : public TStream {
 public:
  TMemoryStream() = default;
  explicit TMemoryStream(std::vector<uint8_t> bytes) : data_(std::move(bytes)) {}

  int64_t Read(void* buffer, int64_t n) override;
  void Write(const void* buffer, int64_t n) override;
  int64_t Position() const override { return pos_; }
  void SetPosition(int64_t pos) override;
  int64_t Size() const override { return static_cast<int64_t>(data_.size()); }

  void SetSize(int64_t n);
  void Clear() {
    data_.clear();
    pos_ = 0;
  }
  const std::vector<uint8_t>& Bytes() const { return data_; }
  std::vector<uint8_t>& Bytes() { return data_; }
  const uint8_t* Memory() const { return data_.data(); }

  void LoadFromFile(const std::string& fileName);
  void SaveToFile(const std::string& fileName) const;

 private:
  std::vector<uint8_t> data_;
  int64_t pos_ = 0;
};

class TFileStream : public TStream {
 public:
  enum class Mode { Read, Create, ReadWrite };
  // Raises EInOutError naming the file when it cannot be opened.
  TFileStream(const std::string& fileName, Mode mode);
  ~TFileStream() override;
  TFileStream(const TFileStream&) = delete;
  TFileStream& operator=(const TFileStream&) = delete;

  int64_t Read(void* buffer, int64_t n) override;
  void Write(const void* buffer, int64_t n) override;
  int64_t Position() const override;
  void SetPosition(int64_t pos) override;
  int64_t Size() const override;

 private:
  std::FILE* f_ = nullptr;
  std::string name_;
};

}  // namespace zt
