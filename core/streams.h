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

// Bytes in memory.  Besides its own buffer a memory stream can read bytes held elsewhere without
// copying them (a view: the child blocks of a loaded document, an inflated body); the first change
// of a view, or a mutable look at its buffer, copies the bytes into the stream's own buffer first.
class TMemoryStream : public TStream {
 public:
  TMemoryStream() = default;
  explicit TMemoryStream(std::vector<uint8_t> bytes) : data_(std::move(bytes)) {}
  TMemoryStream(const TMemoryStream&) = default;
  TMemoryStream& operator=(const TMemoryStream&) = default;
  // A stream moved from is left empty (never with a view of bytes it no longer keeps).
  TMemoryStream(TMemoryStream&& other) noexcept { *this = std::move(other); }
  TMemoryStream& operator=(TMemoryStream&& other) noexcept;

  // A stream reading bytes[0..n) in place.  `keep` owns them and is shared by every view made of
  // them; an empty `keep` leaves their lifetime to the caller (the view must go first).
  static std::unique_ptr<TMemoryStream> View(std::shared_ptr<const void> keep, const uint8_t* bytes, int64_t n);

  int64_t Read(void* buffer, int64_t n) override;
  void Write(const void* buffer, int64_t n) override;
  int64_t Position() const override { return pos_; }
  void SetPosition(int64_t pos) override;
  int64_t Size() const override { return view_ ? viewSize_ : static_cast<int64_t>(data_.size()); }

  void SetSize(int64_t n);
  void Clear() {
    DropView();
    data_.clear();
    pos_ = 0;
  }
  // The stream's own buffer (a view's bytes are copied into it first).
  const std::vector<uint8_t>& Bytes() const {
    Own();
    return data_;
  }
  std::vector<uint8_t>& Bytes() {
    Own();
    return data_;
  }
  const uint8_t* Memory() const { return view_ ? view_ : data_.data(); }
  bool IsView() const { return view_ != nullptr; }

  // Makes this stream hold the next n bytes of src (from its position, which moves past them),
  // positioned at 0.  From a memory stream the bytes are shared, not copied: src's own buffer
  // turns into a shared one that both read (a later change of either copies its bytes first),
  // and this stream keeps them alive however long it lives.  From any other stream they are
  // copied.  Raises EReadError when src holds fewer than n bytes.
  void ShareFrom(TStream& src, int64_t n);

  void LoadFromFile(const std::string& fileName);
  void SaveToFile(const std::string& fileName) const;

 private:
  // Copies a view's bytes into the own buffer and forgets the view.
  void Own() const;
  void DropView() const {
    view_ = nullptr;
    viewSize_ = 0;
    keep_.reset();
  }
  // Mutable: a const look at Bytes() of a view must copy the bytes in.
  mutable std::vector<uint8_t> data_;
  mutable std::shared_ptr<const void> keep_;
  mutable const uint8_t* view_ = nullptr;
  mutable int64_t viewSize_ = 0;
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
