#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qvs {

// The value of an integer literal (decimal, or hexadecimal after "0x"). The decimal text
// 9223372036854775808 is the smallest 64-bit integer with `negate` set: the byte code negates it
// once more, so that a unary minus in front gives the smallest integer again.
struct IntegerLiteral {
  std::int64_t value = 0;
  bool negate = false;
};

// None when no 64-bit integer holds the literal. A hexadecimal literal of up to 16 digits is read
// as the 64 bits it spells.
std::optional<IntegerLiteral> ConvertIntegerLiteral(std::string_view text);

// The message for a literal that ConvertIntegerLiteral refuses.
std::string InvalidIntegerLiteralMessage(std::string_view text);

// The value of a numeric literal with "." as decimal separator; none for text such as "1e" that
// the scanner takes as a number but that holds none, or beyond the range of a double.
std::optional<double> ConvertNumericLiteral(std::string_view text);
std::string InvalidNumericLiteralMessage(std::string_view text);

// Text of a string literal: single quotes removed and doubled ones made single; a q-string loses
// its q, quotes and delimiters. Other texts stay as they are.
std::string DequoteLiteral(std::string_view text);

// The character that closes a q-literal opened with `open`: brackets pair up, any other
// character closes itself.
char QLiteralCloser(char open);

}  // namespace qvs
