/*
 * Moves bytes to and from descriptors and memory behind one stream interface. The base class
 * builds sizing, exact-count transfers and copying out of the virtual Read, Write and Seek that
 * its descendants supply. Handle streams repeat system calls and leave the position to the kernel;
 * memory streams keep their own, which may lie past the end until a write fills the gap. Read and
 * Write show a shortfall only in their count, and ReadBuffer and WriteBuffer turn it into an
 * exception.
 */
#include "base/files/stream64.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <system_error>
#include <vector>

namespace base {
namespace {

constexpr std::int64_t kCopyBufferSize = 61440;

bool FitsInt32(std::int64_t value) {
  return value >= std::numeric_limits<std::int32_t>::min() &&
         value <= std::numeric_limits<std::int32_t>::max();
}

int ToWhence(SeekOrigin origin) {
  switch (origin) {
    case SeekOrigin::kBeginning:
      return SEEK_SET;
    case SeekOrigin::kCurrent:
      return SEEK_CUR;
    case SeekOrigin::kEnd:
      return SEEK_END;
  }
  return SEEK_SET;
}

int OpenFlags(unsigned mode) {
  // Only the low two bits choose the access: kFmOpenReadWrite with kFmShareDenyWrite is 0x22, and
  // 0x22 & 0x3 is 2, so O_RDWR.
  switch (mode & 0x3) {
    case kFmOpenWrite:
      return O_WRONLY;
    case kFmOpenReadWrite:
      return O_RDWR;
    default:
      return O_RDONLY;
  }
}

}  // namespace

std::int64_t TStream64::GetSize() {
  // The size is found by moving to the end, so the old position is noted first and restored
  // afterwards.
  const std::int64_t position = Seek(0, SeekOrigin::kCurrent);
  const std::int64_t size = Seek(0, SeekOrigin::kEnd);
  Seek(position, SeekOrigin::kBeginning);
  return size;
}

void TStream64::SetSize(std::int64_t size) {
  // Checked before the cast, which would otherwise change a larger value silently.
  if (!FitsInt32(size)) {
    throw StreamRangeError();
  }
  SetSize32(static_cast<std::int32_t>(size));
}

void TStream64::ReadBuffer(void* buffer, std::int64_t count) {
  // A count of 0 succeeds without calling Read; a negative one raises, because the Read methods
  // here return 0 for it.
  if (count != 0 && Read(buffer, count) != count) {
    throw StreamReadError();
  }
}

void TStream64::WriteBuffer(const void* buffer, std::int64_t count) {
  if (count != 0 && Write(buffer, count) != count) {
    throw StreamWriteError();
  }
}

std::int64_t TStream64::CopyFrom(TStream64& source, std::int64_t count) {
  if (count < 0) {
    throw StreamRangeError();
  }
  if (count == 0) {
    source.SetPosition(0);
    count = source.GetSize();
  }
  // The buffer is never larger than the copy: 100000 bytes move as 61440 and then 38560. If a
  // later chunk raises, the earlier ones are already in the target.
  std::vector<std::byte> buffer(static_cast<std::size_t>(std::min(count, kCopyBufferSize)));
  for (std::int64_t left = count; left > 0;) {
    const std::int64_t chunk = std::min<std::int64_t>(left, static_cast<std::int64_t>(buffer.size()));
    source.ReadBuffer(buffer.data(), chunk);
    WriteBuffer(buffer.data(), chunk);
    left -= chunk;
  }
  return count;
}

std::int64_t THandleStream64::Read(void* buffer, std::int64_t count) {
  if (count <= 0) {
    return 0;
  }
  // A short read from a pipe or terminal is not the end: keep reading until the count or the end.
  auto* out = static_cast<char*>(buffer);
  std::int64_t done = 0;
  while (done < count) {
    const ssize_t got = ::read(handle_, out + done, static_cast<std::size_t>(count - done));
    if (got < 0 && errno == EINTR) {
      continue;
    }
    // The end and an error both stop the loop; bytes read before either still count.
    if (got <= 0) {
      break;
    }
    done += got;
  }
  return done;
}

std::int64_t THandleStream64::Write(const void* buffer, std::int64_t count) {
  if (count <= 0) {
    return 0;
  }
  const auto* in = static_cast<const char*>(buffer);
  std::int64_t done = 0;
  while (done < count) {
    const ssize_t put = ::write(handle_, in + done, static_cast<std::size_t>(count - done));
    if (put < 0 && errno == EINTR) {
      continue;
    }
    if (put <= 0) {
      break;
    }
    done += put;
  }
  return done;
}

std::int64_t THandleStream64::Seek(std::int64_t offset, SeekOrigin origin) {
  return ::lseek(handle_, static_cast<off_t>(offset), ToWhence(origin));
}

void THandleStream64::SetSize(std::int64_t size) {
  if (size < 0 || ::ftruncate(handle_, static_cast<off_t>(size)) != 0) {
    // A negative size never reaches ftruncate, so errno would say nothing about it and EINVAL is
    // given instead.
    throw std::system_error(size < 0 ? EINVAL : errno, std::generic_category(), "cannot set the file size");
  }
  Seek(size, SeekOrigin::kBeginning);
}

TFileStream64::TFileStream64(const std::string& file_name, unsigned mode)
    : THandleStream64(-1), file_name_(file_name) {
  // The whole mode is compared, because the low bits of kFmCreate are 0x3, which OpenFlags would
  // take for read-only.
  const bool create = mode == kFmCreate;
  const int flags = create ? (O_RDWR | O_CREAT | O_TRUNC) : OpenFlags(mode);
  const int handle = ::open(file_name.c_str(), flags | O_CLOEXEC, 0666);
  if (handle < 0) {
    // Saved at once, since building the message may change errno.
    const int error = errno;
    throw FileOpenError((create ? "Cannot create file " : "Cannot open file ") + file_name, error);
  }
  SetHandle(handle);
}

TFileStream64::~TFileStream64() {
  if (Handle() >= 0) {
    ::close(Handle());
  }
}

std::int64_t TCustomMemoryStream64::Read(void* buffer, std::int64_t count) {
  if (count <= 0 || position_ < 0 || position_ >= size_) {
    return 0;
  }
  // With size 10 and position 7, a request for 5 bytes gets 3.
  const std::int64_t available = std::min(count, size_ - position_);
  std::memcpy(buffer, memory_ + position_, static_cast<std::size_t>(available));
  position_ += available;
  return available;
}

std::int64_t TCustomMemoryStream64::Seek(std::int64_t offset, SeekOrigin origin) {
  switch (origin) {
    case SeekOrigin::kBeginning:
      position_ = offset;
      break;
    case SeekOrigin::kCurrent:
      position_ += offset;
      break;
    case SeekOrigin::kEnd:
      position_ = size_ + offset;
      break;
  }
  return position_;
}

void TMemoryStream64::FreeDeleter::operator()(std::byte* block) const {
  std::free(block);
}

std::int64_t TMemoryStream64::Write(const void* buffer, std::int64_t count) {
  const std::int64_t position = CurrentPosition();
  // Subtracting from the maximum tests for overflow without causing it; position + count is
  // computed only after this.
  if (position < 0 || count < 0 || count > std::numeric_limits<std::int64_t>::max() - position) {
    return 0;
  }
  const std::int64_t end = position + count;
  if (end == 0) {
    return 0;
  }
  const std::int64_t old_size = Size();
  // With size 10 and position 15, writing 4 bytes zeroes bytes 10 to 14 and makes the size 19.
  // SetCapacity may move the block, so MutableMemory is asked again after it.
  if (end > old_size) {
    if (end > capacity_) {
      SetCapacity(end);
    }
    // A write past the end leaves no uninitialised gap.
    if (position > old_size) {
      std::memset(MutableMemory() + old_size, 0, static_cast<std::size_t>(position - old_size));
    }
    SetPointer(MutableMemory(), end);
  }
  std::memcpy(MutableMemory() + position, buffer, static_cast<std::size_t>(count));
  SetCurrentPosition(end);
  return count;
}

void TMemoryStream64::SetSize(std::int64_t size) {
  if (size < 0) {
    throw StreamRangeError();
  }
  const std::int64_t old_position = CurrentPosition();
  const std::int64_t old_size = Size();
  SetCapacity(size);
  if (size > old_size) {
    std::memset(MutableMemory() + old_size, 0, static_cast<std::size_t>(size - old_size));
  }
  SetPointer(MutableMemory(), size);
  // A position still inside the new size stays where it was.
  if (old_position > size) {
    Seek(0, SeekOrigin::kEnd);
  }
}

void TMemoryStream64::Clear() {
  std::int64_t none = 0;
  Realloc(none);
  capacity_ = 0;
  SetPointer(nullptr, 0);
  SetCurrentPosition(0);
}

void TMemoryStream64::SetCapacity(std::int64_t capacity) {
  if (capacity < 0) {
    throw StreamRangeError();
  }
  // Realloc rounds `capacity` in place and compares it with the old capacity_, so the field is set
  // only afterwards. If it throws, the stream keeps its old block and size.
  Realloc(capacity);
  capacity_ = capacity;
  // The base class holds a plain pointer into the block, which must be renewed whenever the block
  // may have moved.
  SetPointer(block_.get(), std::min(Size(), capacity));
}

void TMemoryStream64::Realloc(std::int64_t& capacity) {
  if (capacity > 0) {
    if (capacity > std::numeric_limits<std::int64_t>::max() - (kMemoryDelta - 1)) {
      throw StreamError("Out of memory while expanding memory stream");
    }
    // Rounds up to a multiple of the delta: 1 becomes 8192, and 8193 becomes 16384. The check
    // above keeps the addition from overflowing.
    capacity = (capacity + kMemoryDelta - 1) / kMemoryDelta * kMemoryDelta;
  }
  if (capacity == capacity_ && (capacity == 0 || block_)) {
    return;
  }
  if (capacity == 0) {
    block_.reset();
    return;
  }
  void* grown = std::realloc(block_.get(), static_cast<std::size_t>(capacity));
  // After a failed realloc the old block is still valid and still owned by block_.
  if (grown == nullptr) {
    throw StreamError("Out of memory while expanding memory stream");
  }
  // realloc has already taken over the old block, so the old pointer is dropped without freeing
  // it; a plain reset would free it a second time.
  static_cast<void>(block_.release());
  block_.reset(static_cast<std::byte*>(grown));
}

}  // namespace base
