#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace dbm {

// A font as model files store it: the 60-byte Windows LOGFONTA record, kept byte for byte so that
// a model reads and writes back unchanged (bytes after the face name's terminator included).
class TLogFont {
 public:
  static constexpr std::size_t kSize = 60;

  // The font of objects whose font was never chosen: 8 points at 96 dots per inch, Tahoma.
  TLogFont();
  static TLogFont FromBytes(std::string_view bytes);  // exactly kSize bytes

  std::string_view Bytes() const { return {bytes_.data(), bytes_.size()}; }

  std::int32_t Height() const { return Int32At(0); }
  void SetHeight(std::int32_t value) { SetInt32At(0, value); }
  std::int32_t Weight() const { return Int32At(16); }
  void SetWeight(std::int32_t value) { SetInt32At(16, value); }
  bool Italic() const { return bytes_[20] != 0; }
  bool Underline() const { return bytes_[21] != 0; }
  bool StrikeOut() const { return bytes_[22] != 0; }
  void SetStyle(bool italic, bool underline, bool strike_out);
  std::uint8_t CharSet() const { return static_cast<std::uint8_t>(bytes_[23]); }
  void SetCharSet(std::uint8_t value) { bytes_[23] = static_cast<char>(value); }
  // The face name up to its terminator, as stored (ANSI).
  std::string FaceName() const;
  // Stores at most 31 bytes and the terminator; the rest of the field is cleared.
  void SetFaceName(std::string_view name);

  // Points at 96 dots per inch, the resolution model files were drawn at.
  int PointSize() const;
  void SetPointSize(int points);

  bool operator==(const TLogFont& other) const = default;

 private:
  std::int32_t Int32At(std::size_t at) const;
  void SetInt32At(std::size_t at, std::int32_t value);

  std::array<char, kSize> bytes_{};
};

}  // namespace dbm
