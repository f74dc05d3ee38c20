#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

#include "dbmodel/core/geometry.h"
#include "dbmodel/core/log_font.h"

namespace dbm {

// A model file or snapshot that cannot be read: the message names the byte offset of the fault.
class ModelFileError : public std::runtime_error {
 public:
  // `source` names the file, or is empty for data held in memory.
  ModelFileError(std::size_t offset, const std::string& reason, const std::string& source = {});
  std::size_t Offset() const { return offset_; }
  const std::string& Reason() const { return reason_; }

 private:
  std::size_t offset_;
  std::string reason_;
};

// Writes the tagged chunks of model files and undo snapshots (little-endian). A record chunk is
// opened with BeginRecord and closed with EndRecord, which writes the end marker and fills in the
// record's length.
class ModelWriter {
 public:
  explicit ModelWriter(bool snapshot = false) : snapshot_(snapshot) {}

  // Snapshots carry the undo state code and list position of each member.
  bool IsSnapshot() const { return snapshot_; }

  std::size_t BeginRecord(std::int16_t tag);
  void EndRecord(std::size_t mark);

  void Int32(std::int16_t tag, std::int32_t value);
  void Int32Pair(std::int16_t tag, std::int32_t first, std::int32_t second);
  void Int16(std::int16_t tag, std::int16_t value);
  void Byte(std::int16_t tag, std::uint8_t value);
  void Flag(std::int16_t tag, bool value) { Byte(tag, value ? 1 : 0); }
  void Double(std::int16_t tag, double value);
  void Text(std::int16_t tag, std::string_view text) { Bytes(tag, text); }
  // A chunk whose payload is the given bytes (fonts, rectangle and point arrays).
  void Bytes(std::int16_t tag, std::string_view payload);

  const std::string& Data() const { return data_; }
  std::string Take() { return std::move(data_); }

 private:
  void Header(std::int16_t tag, std::size_t length);

  std::string data_;
  bool snapshot_;
};

// Little-endian payload builders for array chunks.
void AppendInt32(std::string& out, std::int32_t value);
void AppendDouble(std::string& out, double value);
void AppendRect(std::string& out, const TModelRect& rect);
void AppendPoint(std::string& out, const TModelPoint& point);

// One chunk met while reading: its tag and where its payload lies.
struct Chunk {
  std::int16_t tag = 0;
  std::size_t offset = 0;  // of the chunk's header
  std::size_t start = 0;   // of the payload
  std::size_t length = 0;
  std::size_t End() const { return start + length; }
};

// Reads model bytes that nobody vouches for: every chunk must lie inside its record, every value
// inside its chunk, and any fault raises ModelFileError with its offset.
class ModelReader {
 public:
  explicit ModelReader(std::string_view bytes) : bytes_(bytes) {}

  // The chunk whose header starts at `offset` and must end by `limit`.
  Chunk ChunkAt(std::size_t offset, std::size_t limit) const;

  // Calls handle(chunk) for every member chunk of the record up to its end marker. What a handler
  // leaves unread of a chunk (an unknown tag, a longer value) is skipped.
  template <typename Handler>
  void ReadRecord(const Chunk& record, Handler&& handle) const {
    std::size_t offset = record.start;
    while (true) {
      if (offset == record.End()) {
        Fail(record.offset, "the record has no end marker");
      }
      const Chunk member = ChunkAt(offset, record.End());
      if (member.tag == 0) {
        return;
      }
      handle(member);
      offset = member.End();
    }
  }

  std::int32_t Int32(const Chunk& chunk, std::size_t at = 0) const;
  std::int16_t Int16(const Chunk& chunk) const;
  std::uint8_t Byte(const Chunk& chunk) const;
  bool Flag(const Chunk& chunk) const { return Byte(chunk) != 0; }
  double Double(const Chunk& chunk, std::size_t at = 0) const;
  TModelRect Rect(const Chunk& chunk, std::size_t index = 0) const;
  TModelPoint Point(const Chunk& chunk, std::size_t index = 0) const;
  TLogFont Font(const Chunk& chunk) const { return TLogFont::FromBytes(Value(chunk, 0, TLogFont::kSize)); }
  // Text by the model's encoding rule: UTF-8 kept, anything else taken as ANSI and converted.
  std::string Text(const Chunk& chunk) const;
  // The bytes as they stand (exception messages).
  std::string RawText(const Chunk& chunk) const { return std::string(Payload(chunk)); }
  std::string_view Payload(const Chunk& chunk) const { return bytes_.substr(chunk.start, chunk.length); }
  // Whole elements of `size` bytes in the chunk.
  std::size_t Count(const Chunk& chunk, std::size_t size) const { return chunk.length / size; }

  std::size_t Size() const { return bytes_.size(); }
  [[noreturn]] static void Fail(std::size_t offset, const std::string& what);

 private:
  // The payload bytes [at, at + size) of the chunk; fails when the chunk is shorter.
  std::string_view Value(const Chunk& chunk, std::size_t at, std::size_t size) const;

  std::string_view bytes_;
};

}  // namespace dbm
