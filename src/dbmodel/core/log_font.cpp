/*
 * Reads and writes font settings directly in the record's bytes, so no decoded copy has to be kept
 * in step. Numbers pass through Int32At and SetInt32At, which use little-endian order on every
 * host, and point sizes are derived from the height.
 */
#include "dbmodel/core/log_font.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace dbm {
namespace {

constexpr std::size_t kFaceOffset = 28;
constexpr std::size_t kFaceSize = 32;
constexpr int kDotsPerInch = 96;
constexpr int kPointsPerInch = 72;

}  // namespace

TLogFont::TLogFont() {
  SetPointSize(8);
  SetWeight(400);
  SetCharSet(1);  // the default character set
  SetFaceName("Tahoma");
}

TLogFont TLogFont::FromBytes(std::string_view bytes) {
  TLogFont font;
  // Shorter input leaves the default font's bytes in the tail; longer input is cut at kSize.
  std::copy_n(bytes.begin(), std::min(bytes.size(), kSize), font.bytes_.begin());
  return font;
}

std::int32_t TLogFont::Int32At(std::size_t at) const {
  std::uint32_t bits = 0;
  for (std::size_t i = 4; i-- > 0;) {
    // The unsigned cast stops a byte such as 0xF5 from sign-extending over the bits already
    // gathered.
    bits = (bits << 8) | static_cast<unsigned char>(bytes_[at + i]);
  }
  return static_cast<std::int32_t>(bits);
}

void TLogFont::SetInt32At(std::size_t at, std::int32_t value) {
  auto bits = static_cast<std::uint32_t>(value);
  for (std::size_t i = 0; i < 4; ++i) {
    bytes_[at + i] = static_cast<char>(bits & 0xFF);
    bits >>= 8;
  }
}

void TLogFont::SetStyle(bool italic, bool underline, bool strike_out) {
  bytes_[20] = italic ? 1 : 0;
  bytes_[21] = underline ? 1 : 0;
  bytes_[22] = strike_out ? 1 : 0;
}

std::string TLogFont::FaceName() const {
  const auto begin = bytes_.begin() + kFaceOffset;
  // A name that fills the field without a terminator ends at the field's end.
  return {begin, std::find(begin, begin + kFaceSize, '\0')};
}

void TLogFont::SetFaceName(std::string_view name) {
  const auto begin = bytes_.begin() + kFaceOffset;
  std::fill(begin, begin + kFaceSize, '\0');
  std::copy_n(name.begin(), std::min(name.size(), kFaceSize - 1), begin);
}

int TLogFont::PointSize() const {
  // A negative height is the character height, a positive one the cell height; both scale alike here.
  return static_cast<int>(
      std::lround(std::abs(Height()) * static_cast<double>(kPointsPerInch) / kDotsPerInch));
}

void TLogFont::SetPointSize(int points) {
  // For 8 points, 8 * 96 / 72 = 10.67 rounds to 11 and is stored as -11; PointSize turns that into
  // 8.25 and returns 8.
  SetHeight(
      -static_cast<std::int32_t>(std::lround(points * static_cast<double>(kDotsPerInch) / kPointsPerInch)));
}

}  // namespace dbm
