#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>

namespace base {

class StreamError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};
class StreamReadError : public StreamError {
 public:
  StreamReadError() : StreamError("Stream read error") {}
};
class StreamWriteError : public StreamError {
 public:
  StreamWriteError() : StreamError("Stream write error") {}
};
class StreamRangeError : public StreamError {
 public:
  StreamRangeError() : StreamError("Range check error") {}
};
// Opening or creating a file failed; os_error() is the errno value.
class FileOpenError : public StreamError {
 public:
  FileOpenError(const std::string& message, int os_error) : StreamError(message), os_error_(os_error) {}
  int os_error() const { return os_error_; }

 private:
  int os_error_;
};

// Seek origins.
enum class SeekOrigin { kBeginning = 0, kCurrent = 1, kEnd = 2 };

// A byte stream with 64-bit sizes and positions.
class TStream64 {
 public:
  TStream64() = default;
  TStream64(const TStream64&) = delete;
  TStream64& operator=(const TStream64&) = delete;
  virtual ~TStream64() = default;

  // Reads or writes up to count bytes; returns how many were moved (0 on failure or a negative count).
  virtual std::int64_t Read(void* buffer, std::int64_t count) = 0;
  virtual std::int64_t Write(const void* buffer, std::int64_t count) = 0;
  // Returns the new position, or -1 when the stream cannot move there.
  virtual std::int64_t Seek(std::int64_t offset, SeekOrigin origin) = 0;

  virtual std::int64_t GetSize();
  // Streams without 64-bit sizing accept only the 32-bit range (StreamRangeError beyond it).
  virtual void SetSize(std::int64_t size);

  std::int64_t Position() { return Seek(0, SeekOrigin::kCurrent); }
  void SetPosition(std::int64_t position) { Seek(position, SeekOrigin::kBeginning); }

  // The whole count or StreamReadError / StreamWriteError.
  void ReadBuffer(void* buffer, std::int64_t count);
  void WriteBuffer(const void* buffer, std::int64_t count);
  // Copies count bytes from the source's position; count 0 copies the whole source from its start.
  std::int64_t CopyFrom(TStream64& source, std::int64_t count);

 protected:
  virtual void SetSize32(std::int32_t /*size*/) {}
};

// A stream over an open file descriptor, which it does not own.
class THandleStream64 : public TStream64 {
 public:
  explicit THandleStream64(int handle) : handle_(handle) {}

  std::int64_t Read(void* buffer, std::int64_t count) override;
  std::int64_t Write(const void* buffer, std::int64_t count) override;
  std::int64_t Seek(std::int64_t offset, SeekOrigin origin) override;
  // Truncates or extends (sparse) the file there and moves the position to the new end.
  void SetSize(std::int64_t size) override;

  int Handle() const { return handle_; }

 protected:
  void SetHandle(int handle) { handle_ = handle; }

 private:
  int handle_;
};

// Open modes: access in the low bits; sharing bits are accepted for compatibility (Linux has no
// mandatory file sharing modes).
inline constexpr unsigned kFmCreate = 0xFFFF;
inline constexpr unsigned kFmOpenRead = 0x0;
inline constexpr unsigned kFmOpenWrite = 0x1;
inline constexpr unsigned kFmOpenReadWrite = 0x2;
inline constexpr unsigned kFmShareExclusive = 0x10;
inline constexpr unsigned kFmShareDenyWrite = 0x20;
inline constexpr unsigned kFmShareDenyRead = 0x30;
inline constexpr unsigned kFmShareDenyNone = 0x40;

// A file opened by name (UTF-8); closes it on destruction.
class TFileStream64 : public THandleStream64 {
 public:
  // kFmCreate creates or truncates; any other mode opens an existing file.
  TFileStream64(const std::string& file_name, unsigned mode);
  ~TFileStream64() override;

  const std::string& FileName() const { return file_name_; }

 private:
  std::string file_name_;
};

// Reads a memory block set by a descendant; positions may lie anywhere, reads stop at the end.
class TCustomMemoryStream64 : public TStream64 {
 public:
  std::int64_t Read(void* buffer, std::int64_t count) override;
  std::int64_t Seek(std::int64_t offset, SeekOrigin origin) override;

  const std::byte* Memory() const { return memory_; }
  std::int64_t Size() const { return size_; }

 protected:
  void SetPointer(std::byte* memory, std::int64_t size) {
    memory_ = memory;
    size_ = size;
  }
  std::byte* MutableMemory() { return memory_; }
  std::int64_t CurrentPosition() const { return position_; }
  void SetCurrentPosition(std::int64_t position) { position_ = position; }

 private:
  std::byte* memory_ = nullptr;
  std::int64_t size_ = 0;
  std::int64_t position_ = 0;
};

// A growable memory stream; capacity grows in steps of 8192 bytes.
class TMemoryStream64 : public TCustomMemoryStream64 {
 public:
  static constexpr std::int64_t kMemoryDelta = 8192;

  TMemoryStream64() = default;
  ~TMemoryStream64() override = default;

  std::int64_t Write(const void* buffer, std::int64_t count) override;
  // The position moves to the new end when it lay beyond it.
  void SetSize(std::int64_t size) override;
  void Clear();

  std::int64_t Capacity() const { return capacity_; }
  // A capacity below the size shrinks the size with it.
  void SetCapacity(std::int64_t capacity);

 private:
  struct FreeDeleter {
    void operator()(std::byte* block) const;
  };

  // Rounds a non-zero capacity up to the memory delta and resizes the block.
  void Realloc(std::int64_t& capacity);

  std::unique_ptr<std::byte, FreeDeleter> block_;
  std::int64_t capacity_ = 0;
};

}  // namespace base
