/*
 * Recognises an INSERT whose VALUES are all plain literals and cuts it into the text around them
 * and the typed values. SplitLiteralInsert first has the Scanner check the whole text for comments
 * and stray bytes, then walks the grammar token by token with one shared position. The first token
 * that does not fit ends the attempt with nullopt, and no partial result gets out. The split loses
 * nothing: the pieces keep the source text exactly, so a caller can put markers between them.
 */
#include "scriptrunner/engine/state/literal_insert.h"

#include <cstdint>
#include <limits>

#include "base/text/ascii_case.h"

namespace qvs {
namespace {

using base::IsAsciiDigit;
using base::IsAsciiLetter;

bool IsWordByte(char c) {
  return IsAsciiLetter(c) || IsAsciiDigit(c) || c == '_' || c == '$';
}

// Reads the statement left to right; every Take* leaves the position alone when it fails.
class Scanner {
 public:
  explicit Scanner(std::string_view sql) : sql_(sql) {}

  std::size_t position() const { return at_; }
  bool AtEnd() {
    SkipBlanks();
    return at_ == sql_.size();
  }

  bool TakeChar(char c) {
    SkipBlanks();
    if (at_ < sql_.size() && sql_[at_] == c) {
      ++at_;
      return true;
    }
    return false;
  }

  // An unquoted word, whole.
  bool TakeKeyword(std::string_view keyword) {
    SkipBlanks();
    // Measures the whole word before comparing, so INTO does not match the start of INTOX.
    const std::size_t end = WordEnd(at_);
    if (end - at_ != keyword.size() || !base::AsciiSameText(sql_.substr(at_, end - at_), keyword)) {
      return false;
    }
    at_ = end;
    return true;
  }

  // A table or column name, unquoted or quoted.
  bool TakeName() {
    SkipBlanks();
    if (at_ < sql_.size() && sql_[at_] == '"') {
      for (std::size_t i = at_ + 1; i < sql_.size(); ++i) {
        if (sql_[i] == '"') {
          // A doubled quote belongs to the name: "a""b" is one name, and the scan goes on after
          // the pair.
          if (i + 1 < sql_.size() && sql_[i + 1] == '"') {
            ++i;
            continue;
          }
          at_ = i + 1;
          return true;
        }
      }
      return false;
    }
    if (at_ >= sql_.size() || !IsAsciiLetter(sql_[at_])) {
      return false;
    }
    at_ = WordEnd(at_);
    return true;
  }

  // One value of the VALUES list; its span is [begin, position()).
  std::optional<fb::Value> TakeLiteral(std::size_t& begin) {
    SkipBlanks();
    begin = at_;
    if (at_ >= sql_.size()) {
      return std::nullopt;
    }
    const char c = sql_[at_];
    if (c == '\'') {
      return TakeText();
    }
    // A lone sign or point comes here too; TakeNumber refuses it for want of a digit.
    if (IsAsciiDigit(c) || c == '.' || c == '-' || c == '+') {
      return TakeNumber();
    }
    if (TakeKeyword("NULL")) {
      return fb::Value();
    }
    return std::nullopt;
  }

  // Comments and anything outside ASCII between the tokens make the statement one to run as it is.
  bool Clean() const {
    // Quoted stretches are skipped whole, so a text may hold "--" or bytes outside ASCII. A quote
    // left open fails the check.
    for (std::size_t i = 0; i < sql_.size(); ++i) {
      const char c = sql_[i];
      if (c == '\'' || c == '"') {
        const std::size_t close = sql_.find(c, i + 1);
        if (close == std::string_view::npos) {
          return false;
        }
        i = close;  // a doubled quote reads as two quoted stretches back to back
      } else if (static_cast<unsigned char>(c) >= 0x80 ||
                 (c == '-' && i + 1 < sql_.size() && sql_[i + 1] == '-') ||
                 (c == '/' && i + 1 < sql_.size() && sql_[i + 1] == '*')) {
        return false;
      }
    }
    return true;
  }

 private:
  void SkipBlanks() {
    while (at_ < sql_.size() && base::IsBlank(sql_[at_])) {
      ++at_;
    }
  }

  std::size_t WordEnd(std::size_t from) const {
    while (from < sql_.size() && IsWordByte(sql_[from])) {
      ++from;
    }
    return from;
  }

  std::optional<fb::Value> TakeText() {
    std::string text;
    for (std::size_t i = at_ + 1; i < sql_.size(); ++i) {
      const char c = sql_[i];
      if (c == '\'') {
        if (i + 1 < sql_.size() && sql_[i + 1] == '\'') {
          text += '\'';
          ++i;
          continue;
        }
        // The position moves only once the closing quote is found, and 'it''s' is returned as
        // it's.
        at_ = i + 1;
        return fb::Value(std::move(text));
      }
      text += c;
    }
    return std::nullopt;
  }

  // [sign] digits [. digits], or [sign] . digits. An exponent, a hexadecimal form or a number the
  // server would not hold exactly is left to the server.
  std::optional<fb::Value> TakeNumber() {
    std::size_t i = at_;
    const bool negative = sql_[i] == '-';
    if (sql_[i] == '-' || sql_[i] == '+') {
      ++i;
    }
    std::uint64_t magnitude = 0;
    int digits = 0;  // significant ones
    int scale = 0;
    bool any_digit = false;
    bool point = false;
    for (; i < sql_.size(); ++i) {
      const char c = sql_[i];
      if (c == '.' && !point) {
        point = true;
        continue;
      }
      if (!IsAsciiDigit(c)) {
        break;
      }
      any_digit = true;
      if (point) {
        --scale;
      }
      // Leading zeros are not counted as significant, but those after the point still lower the
      // scale: 0.050 ends with magnitude 50, two digits and scale -3. Stopping at 19 digits keeps
      // the magnitude within 64 unsigned bits.
      if (magnitude != 0 || c != '0') {
        if (++digits > 19) {
          return std::nullopt;
        }
        magnitude = magnitude * 10 + static_cast<std::uint64_t>(c - '0');
      }
    }
    // "5." and "1e3" are numbers too, of other types.
    const bool ends_clean =
        i == sql_.size() || (!IsWordByte(sql_[i]) && sql_[i] != '.' && sql_[i] != '\'' && sql_[i] != '"');
    // For "5." the last character read is the point; "1e3" stops at a word byte and "1.2.3" at a
    // second point, so all three are refused. Numbers with a point may have 18 significant digits
    // at most, whole ones anything up to the int64 maximum.
    if (!any_digit || !ends_clean || (point && sql_[i - 1] == '.') || scale < -18 ||
        magnitude > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) ||
        (point && digits > 18)) {
      return std::nullopt;
    }
    at_ = i;
    const auto value = static_cast<std::int64_t>(magnitude);
    // Cannot overflow, as the magnitude is capped at the int64 maximum.
    const std::int64_t signed_value = negative ? -value : value;
    if (point) {
      return fb::Value(fb::Numeric{signed_value, scale});
    }
    // The size is chosen before the sign counts: -2147483648 has a magnitude above the int32
    // maximum and goes as a 64-bit value.
    if (magnitude <= static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())) {
      return fb::Value(static_cast<std::int32_t>(signed_value));
    }
    return fb::Value(signed_value);
  }

  std::string_view sql_;
  std::size_t at_ = 0;
};

}  // namespace

std::optional<LiteralInsert> SplitLiteralInsert(std::string_view sql) {
  Scanner scanner(sql);
  if (!scanner.Clean() || !scanner.TakeKeyword("INSERT") || !scanner.TakeKeyword("INTO") ||
      !scanner.TakeName()) {
    return std::nullopt;
  }
  if (scanner.TakeChar('(')) {
    do {
      if (!scanner.TakeName()) {
        return std::nullopt;
      }
    } while (scanner.TakeChar(','));
    if (!scanner.TakeChar(')')) {
      return std::nullopt;
    }
  }
  if (!scanner.TakeKeyword("VALUES") || !scanner.TakeChar('(')) {
    return std::nullopt;
  }
  LiteralInsert insert;
  std::size_t copied = 0;
  do {
    std::size_t begin = 0;
    std::optional<fb::Value> value = scanner.TakeLiteral(begin);
    if (!value) {
      return std::nullopt;
    }
    // The piece runs from the end of the previous literal to the start of this one. VALUES (1,
    // 'a') gives pieces ending in "(", then ", ", and finally ")", around the values 1 and a.
    insert.pieces.emplace_back(sql.substr(copied, begin - copied));
    copied = scanner.position();
    insert.values.push_back(std::move(*value));
  } while (scanner.TakeChar(','));
  // Only blanks may follow the closing parenthesis; a semicolon or RETURNING makes the split fail.
  if (!scanner.TakeChar(')') || !scanner.AtEnd()) {
    return std::nullopt;
  }
  // The tail is added even when short, which keeps pieces one longer than values.
  insert.pieces.emplace_back(sql.substr(copied));
  return insert;
}

}  // namespace qvs
