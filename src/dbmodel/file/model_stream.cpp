/*
 * Turns values into tagged little-endian chunks and back. A chunk is a 6-byte header, holding a
 * 16-bit tag and a 32-bit payload length, and then the payload; a record's payload is more chunks,
 * closed by one with tag 0 and length 0. The writer appends to one string and fills in a record's
 * length on closing. The reader keeps no position: callers take a chunk from it and hand it back
 * to a typed getter. It only views the bytes, which must outlive it.
 */
#include "dbmodel/file/model_stream.h"

#include <bit>
#include <cstring>

#include "sql/utf8_text.h"

namespace dbm {
namespace {

template <typename T>
void AppendLittleEndian(std::string& out, T value) {
  using U = std::make_unsigned_t<T>;
  // Unsigned bits make the right shift bring in zeros for negative values too. A 32-bit 258 is
  // written as the bytes 2, 1, 0, 0.
  auto bits = static_cast<U>(value);
  for (std::size_t i = 0; i < sizeof(T); ++i) {
    out += static_cast<char>(bits & 0xFF);
    bits = static_cast<U>(bits >> 8);
  }
}

template <typename T>
T LittleEndianAt(std::string_view bytes) {
  using U = std::make_unsigned_t<T>;
  U bits = 0;
  for (std::size_t i = sizeof(T); i-- > 0;) {
    // Starts at the last byte, the highest one, so 2, 1, 0, 0 gives 258 again. Without the
    // unsigned char cast a byte above 127 could be sign-extended and overwrite the higher bits.
    bits = static_cast<U>((bits << 8) | static_cast<unsigned char>(bytes[i]));
  }
  return static_cast<T>(bits);
}

constexpr std::size_t kHeaderSize = 6;

}  // namespace

// The reason is also kept apart from the message, so a caller that knows the file's name can build
// the error anew with it.
ModelFileError::ModelFileError(std::size_t offset, const std::string& reason, const std::string& source)
    : std::runtime_error((source.empty() ? std::string("The model data") : "The model file " + source) +
                         " is damaged at offset " + std::to_string(offset) + ": " + reason + "."),
      offset_(offset),
      reason_(reason) {}

void AppendInt32(std::string& out, std::int32_t value) {
  AppendLittleEndian(out, value);
}

void AppendDouble(std::string& out, double value) {
  // The 64-bit pattern is stored, so a double comes back bit for bit.
  AppendLittleEndian(out, std::bit_cast<std::int64_t>(value));
}

void AppendRect(std::string& out, const TModelRect& rect) {
  AppendDouble(out, rect.Left);
  AppendDouble(out, rect.Top);
  AppendDouble(out, rect.Right);
  AppendDouble(out, rect.Bottom);
}

void AppendPoint(std::string& out, const TModelPoint& point) {
  AppendDouble(out, point.X);
  AppendDouble(out, point.Y);
}

void ModelWriter::Header(std::int16_t tag, std::size_t length) {
  AppendLittleEndian(data_, tag);
  AppendLittleEndian(data_, static_cast<std::int32_t>(length));
}

// Writes a length of 0 for now and returns where the payload starts. The mark stays valid while
// nested records are written, as closing one replaces 4 bytes by 4.
std::size_t ModelWriter::BeginRecord(std::int16_t tag) {
  Header(tag, 0);
  return data_.size();
}

void ModelWriter::EndRecord(std::size_t mark) {
  Header(0, 0);
  std::string length;
  // The end marker counts too: a record with one Int32 member has 10 bytes for it and 6 for the
  // marker, so 16. The length field is the 4 bytes just before the mark.
  AppendLittleEndian(length, static_cast<std::int32_t>(data_.size() - mark));
  data_.replace(mark - 4, 4, length);
}

void ModelWriter::Int32(std::int16_t tag, std::int32_t value) {
  Header(tag, 4);
  AppendLittleEndian(data_, value);
}

void ModelWriter::Int32Pair(std::int16_t tag, std::int32_t first, std::int32_t second) {
  Header(tag, 8);
  AppendLittleEndian(data_, first);
  AppendLittleEndian(data_, second);
}

void ModelWriter::Int16(std::int16_t tag, std::int16_t value) {
  Header(tag, 2);
  AppendLittleEndian(data_, value);
}

void ModelWriter::Byte(std::int16_t tag, std::uint8_t value) {
  Header(tag, 1);
  data_ += static_cast<char>(value);
}

void ModelWriter::Double(std::int16_t tag, double value) {
  Header(tag, 8);
  AppendDouble(data_, value);
}

void ModelWriter::Bytes(std::int16_t tag, std::string_view payload) {
  Header(tag, payload.size());
  data_ += payload;
}

void ModelReader::Fail(std::size_t offset, const std::string& what) {
  throw ModelFileError(offset, what);
}

Chunk ModelReader::ChunkAt(std::size_t offset, std::size_t limit) const {
  // The comparisons come before the subtraction, which would wrap round to a huge size if offset
  // were past limit.
  if (limit > bytes_.size() || offset > limit || limit - offset < kHeaderSize) {
    Fail(offset, "a chunk header runs past its record");
  }
  Chunk chunk;
  chunk.offset = offset;
  chunk.tag = LittleEndianAt<std::int16_t>(bytes_.substr(offset, 2));
  const std::int32_t length = LittleEndianAt<std::int32_t>(bytes_.substr(offset + 2, 4));
  chunk.start = offset + kHeaderSize;
  // Must come before the conversion to size_t, which would turn -1 into a huge length.
  if (length < 0) {
    Fail(offset, "chunk " + std::to_string(chunk.tag) + " has a negative length");
  }
  chunk.length = static_cast<std::size_t>(length);
  // Subtracting avoids the overflow that start + length could have; the header check has made sure
  // that limit is not below start.
  if (chunk.length > limit - chunk.start) {
    Fail(offset, "chunk " + std::to_string(chunk.tag) + " runs past its record");
  }
  if (chunk.tag == 0 && chunk.length != 0) {
    Fail(offset, "an end marker has a length");
  }
  return chunk;
}

std::string_view ModelReader::Value(const Chunk& chunk, std::size_t at, std::size_t size) const {
  // For 4 bytes at position 4, a chunk of 8 passes, while one of 6 has only 2 left and fails.
  if (at > chunk.length || chunk.length - at < size) {
    Fail(chunk.offset, "chunk " + std::to_string(chunk.tag) + " is too short for its value");
  }
  return bytes_.substr(chunk.start + at, size);
}

std::int32_t ModelReader::Int32(const Chunk& chunk, std::size_t at) const {
  return LittleEndianAt<std::int32_t>(Value(chunk, at, 4));
}

std::int16_t ModelReader::Int16(const Chunk& chunk) const {
  return LittleEndianAt<std::int16_t>(Value(chunk, 0, 2));
}

std::uint8_t ModelReader::Byte(const Chunk& chunk) const {
  return static_cast<std::uint8_t>(Value(chunk, 0, 1)[0]);
}

double ModelReader::Double(const Chunk& chunk, std::size_t at) const {
  return std::bit_cast<double>(LittleEndianAt<std::int64_t>(Value(chunk, at, 8)));
}

TModelRect ModelReader::Rect(const Chunk& chunk, std::size_t index) const {
  // A rectangle is four doubles of 8 bytes, so index 1 starts at byte 32.
  const std::size_t at = index * 32;
  return {Double(chunk, at), Double(chunk, at + 8), Double(chunk, at + 16), Double(chunk, at + 24)};
}

TModelPoint ModelReader::Point(const Chunk& chunk, std::size_t index) const {
  const std::size_t at = index * 16;
  return {Double(chunk, at), Double(chunk, at + 8)};
}

std::string ModelReader::Text(const Chunk& chunk) const {
  const std::string_view bytes = Payload(chunk);
  // The encoding is judged for each text by itself, so one file may hold both kinds.
  return qvs::AnsiToUTF8Str(bytes, qvs::IsUTF8Str(bytes));
}

}  // namespace dbm
