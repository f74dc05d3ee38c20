#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace dbm::testing {

// Model file bytes written by hand, independent of the model's own writer.
inline std::string Le(std::int64_t value, int size) {
  std::string out;
  for (int i = 0; i < size; ++i) {
    out += static_cast<char>((value >> (8 * i)) & 0xFF);
  }
  return out;
}

// A chunk whose length field says `declared` whatever the payload holds.
inline std::string RawChunk(std::int16_t tag, std::int32_t declared, std::string_view payload) {
  return Le(tag, 2) + Le(declared, 4) + std::string(payload);
}
inline std::string ValueChunk(std::int16_t tag, std::string_view payload) {
  return RawChunk(tag, static_cast<std::int32_t>(payload.size()), payload);
}
inline std::string I32(std::int16_t tag, std::int32_t value) {
  return ValueChunk(tag, Le(value, 4));
}
inline std::string Text(std::int16_t tag, std::string_view text) {
  return ValueChunk(tag, text);
}
inline std::string EndMarker() {
  return Le(0, 2) + Le(0, 4);
}
// A record chunk: its members and the end marker.
inline std::string Record(std::int16_t tag, std::initializer_list<std::string> members) {
  std::string payload;
  for (const std::string& member : members) {
    payload += member;
  }
  return ValueChunk(tag, payload + EndMarker());
}
inline std::string Doubles(std::initializer_list<double> values) {
  std::string out;
  for (const double value : values) {
    std::int64_t bits = 0;
    static_assert(sizeof bits == sizeof value);
    __builtin_memcpy(&bits, &value, sizeof bits);
    out += Le(bits, 8);
  }
  return out;
}

}  // namespace dbm::testing
