/*
 * Turns bytes into Base64 text and back, three bytes to four characters, by shifting 6-bit values
 * through a 24-bit group. Decoding collects sextets across skipped blanks, and whatever is left
 * after the last full group must be completed by padding. Bad input ends in Invalid, which throws.
 */
#include "base/crypto/base64.h"

#include <cstdint>

#include "base/numbers/string_convert.h"

namespace base {
namespace {

constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int Sextet(char c) {
  if (c >= 'A' && c <= 'Z') {
    return c - 'A';
  }
  if (c >= 'a' && c <= 'z') {
    return c - 'a' + 26;
  }
  if (c >= '0' && c <= '9') {
    return c - '0' + 52;
  }
  if (c == '+') {
    return 62;
  }
  if (c == '/') {
    return 63;
  }
  return -1;
}

[[noreturn]] void Invalid() {
  throw ConvertError("invalid Base64 text");
}

}  // namespace

std::string Base64Encode(std::string_view bytes) {
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    // "Man" is 0x4D616E, which splits into 19, 22, 5 and 46, giving "TWFu".
    const uint32_t group = (static_cast<unsigned char>(bytes[i]) << 16) |
                           (static_cast<unsigned char>(bytes[i + 1]) << 8) |
                           static_cast<unsigned char>(bytes[i + 2]);
    out += kAlphabet[group >> 18];
    out += kAlphabet[(group >> 12) & 63];
    out += kAlphabet[(group >> 6) & 63];
    out += kAlphabet[group & 63];
  }
  const size_t rest = bytes.size() - i;
  if (rest > 0) {
    // The missing bytes count as zero bits: "M" alone gives 19 and 16, hence "TQ==".
    uint32_t group = static_cast<unsigned char>(bytes[i]) << 16;
    if (rest == 2) {
      group |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    }
    out += kAlphabet[group >> 18];
    out += kAlphabet[(group >> 12) & 63];
    out += rest == 2 ? kAlphabet[(group >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

std::string Base64Decode(std::string_view text) {
  std::string out;
  uint32_t group = 0;
  int count = 0;    // sextets in the current group
  int padding = 0;  // "=" seen
  for (const char c : text) {
    if (c == '\r' || c == '\n' || c == ' ' || c == '\t') {
      continue;
    }
    if (c == '=') {
      // Padding needs at least two sextets before it and may only fill the group up to four, so
      // the third "=" of "TQ===" is refused.
      if (count < 2 || count + padding >= 4) {
        Invalid();
      }
      ++padding;
      continue;
    }
    const int value = Sextet(c);
    // Data after padding is refused as well.
    if (value < 0 || padding > 0) {
      Invalid();
    }
    group = (group << 6) | static_cast<uint32_t>(value);
    if (++count == 4) {
      out += static_cast<char>(group >> 16);
      out += static_cast<char>((group >> 8) & 0xFF);
      out += static_cast<char>(group & 0xFF);
      group = 0;
      count = 0;
    }
  }
  if (count == 0 && padding == 0) {
    return out;
  }
  // Padding is required: "TQ" without it stops here.
  if (count + padding != 4) {
    Invalid();
  }
  // Two sextets hold 12 bits, of which the low 4 are filler: for "TQ", 1232 >> 4 = 77, which is
  // "M". Three hold 18 bits with 2 of filler.
  if (count == 2) {
    out += static_cast<char>(group >> 4);
  } else if (count == 3) {
    out += static_cast<char>(group >> 10);
    out += static_cast<char>((group >> 2) & 0xFF);
  }
  return out;
}

}  // namespace base
