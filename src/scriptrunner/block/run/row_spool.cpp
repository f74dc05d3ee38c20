/*
 * Serialises rows into one byte stream and reads them back in the same order. A row is its column
 * count as 32 bits, then for each value one byte with the index of its variant alternative and
 * that alternative's payload. Add appends through Write, which spills a full buffer to the
 * temporary file; Rewind switches from writing to reading; Next decodes through Read, which
 * refills the same buffer. Because buffer_ serves both directions, all Add calls must come before
 * Rewind, and Rewind before the first Next.
 */
#include "scriptrunner/block/run/row_spool.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>

namespace qvs {
namespace {

// Large enough that the rows of a usual loop never leave memory.
constexpr std::size_t kBufferBytes = 1 << 20;

// Turns the stored index into a type by recursion: for index 2 it tries I = 0, then 1, and decodes
// at I = 2. Each branch must consume exactly the bytes Add wrote for that alternative, or every
// later value is read from the wrong place.
template <std::size_t I = 0>
fb::Value ReadAlternative(std::size_t index, auto&& read) {
  using Storage = fb::Value::Storage;
  if constexpr (I < std::variant_size_v<Storage>) {
    if (index == I) {
      using T = std::variant_alternative_t<I, Storage>;
      if constexpr (std::is_same_v<T, std::monostate>) {
        return fb::Value();
      } else if constexpr (std::is_same_v<T, std::string>) {
        return fb::Value(read.Text());
      } else if constexpr (std::is_same_v<T, fb::Bytes>) {
        return fb::Value(fb::Bytes{read.Text()});
      } else {
        T value{};
        read.Raw(&value, sizeof value);
        return fb::Value(value);
      }
    }
    return ReadAlternative<I + 1>(index, read);
  } else {
    // Reached when the index is not below the number of alternatives, so the stream no longer
    // lines up.
    throw std::runtime_error("The loop's row store is damaged");
  }
}

}  // namespace

// A spill can cut a row, or even a number, in two: with 1,048,570 bytes held, 20 more make
// 1,048,590 and all of them go out. Read joins such pieces again.
void RowSpool::Write(const void* data, std::size_t size) {
  buffer_.append(static_cast<const char*>(data), size);
  if (buffer_.size() >= kBufferBytes) {
    Spill();
  }
}

void RowSpool::Spill() {
  if (!file_) {
    file_.reset(std::tmpfile());
    if (!file_) {
      throw std::runtime_error("No temporary file for the rows of the loop");
    }
  }
  if (!buffer_.empty() && std::fwrite(buffer_.data(), 1, buffer_.size(), file_.get()) != buffer_.size()) {
    throw std::runtime_error("The rows of the loop could not be written to a temporary file");
  }
  buffer_.clear();
}

void RowSpool::Read(void* data, std::size_t size) {
  auto* out = static_cast<char*>(data);
  while (size != 0) {
    // The buffer is used up, so the next part of the file replaces it. Without a file nothing can
    // follow, got stays 0 and the read fails.
    if (at_ == buffer_.size()) {
      std::size_t got = 0;
      if (file_) {
        buffer_.resize(kBufferBytes);
        got = std::fread(buffer_.data(), 1, buffer_.size(), file_.get());
        buffer_.resize(got);
        at_ = 0;
      }
      if (got == 0) {
        throw std::runtime_error("The rows of the loop could not be read back from their temporary file");
      }
    }
    // An 8-byte number with 3 bytes left in the buffer is copied as 3 bytes, then 5 after the
    // refill.
    const std::size_t piece = std::min(size, buffer_.size() - at_);
    std::memcpy(out, buffer_.data() + at_, piece);
    at_ += piece;
    out += piece;
    size -= piece;
  }
}

void RowSpool::Add(const std::vector<fb::Value>& row) {
  const auto columns = static_cast<std::uint32_t>(row.size());
  Write(&columns, sizeof columns);
  for (const fb::Value& value : row) {
    const auto index = static_cast<std::uint8_t>(value.storage().index());
    Write(&index, sizeof index);
    std::visit(
        [this](const auto& v) {
          using T = std::decay_t<decltype(v)>;
          // A null has no payload; its index byte says everything.
          if constexpr (std::is_same_v<T, std::monostate>) {
          } else if constexpr (std::is_same_v<T, std::string> || std::is_same_v<T, fb::Bytes>) {
            const std::string& text = [&]() -> const std::string& {
              if constexpr (std::is_same_v<T, fb::Bytes>) {
                return v.data;
              } else {
                return v;
              }
            }();
            const auto size = static_cast<std::uint64_t>(text.size());
            Write(&size, sizeof size);
            Write(text.data(), text.size());
          } else {
            // Raw copying holds only for types without pointers to data of their own; a new
            // alternative that is not trivially copyable stops the build here.
            static_assert(std::is_trivially_copyable_v<T>);
            Write(&v, sizeof v);
          }
        },
        value.storage());
  }
  ++count_;
}

void RowSpool::Rewind() {
  // Once a file exists, the rows still in the buffer must follow the others into it. Rows that
  // never spilled stay in the buffer and are read from there.
  if (file_) {
    Spill();
    std::fflush(file_.get());
    std::rewind(file_.get());
  }
  at_ = file_ ? buffer_.size() : 0;
  read_ = 0;
}

bool RowSpool::Next(std::vector<fb::Value>& row) {
  // The end is known from the count, not from the end of the file, so running out of bytes earlier
  // is an error.
  if (read_ >= count_) {
    return false;
  }
  struct Reader {
    RowSpool& spool;
    void Raw(void* data, std::size_t size) { spool.Read(data, size); }
    std::string Text() {
      std::uint64_t size = 0;
      spool.Read(&size, sizeof size);
      std::string text(static_cast<std::size_t>(size), '\0');
      spool.Read(text.data(), text.size());
      return text;
    }
  } reader{*this};
  std::uint32_t columns = 0;
  Read(&columns, sizeof columns);
  row.clear();
  row.reserve(columns);
  for (std::uint32_t i = 0; i < columns; ++i) {
    std::uint8_t index = 0;
    Read(&index, sizeof index);
    row.push_back(ReadAlternative(index, reader));
  }
  ++read_;
  return true;
}

}  // namespace qvs
