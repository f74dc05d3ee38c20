#pragma once

#include <string>

namespace dbc::tok {

// Kinds made by the character dispatch; words carry the kind stored for them in the word list.
inline constexpr int kEnd = 0;
inline constexpr int kIdent = 1;
inline constexpr int kFloat = 2;
inline constexpr int kString = 3;
inline constexpr int kInteger = 4;
inline constexpr int kOpenParen = 5;
inline constexpr int kCloseParen = 6;
inline constexpr int kComma = 7;
inline constexpr int kMinus = 8;
inline constexpr int kPlus = 9;
inline constexpr int kStar = 10;
inline constexpr int kSlash = 11;
inline constexpr int kTerminator = 12;
inline constexpr int kSemicolon = 13;  // ";" while another terminator is set
inline constexpr int kEquals = 14;
inline constexpr int kDot = 15;
inline constexpr int kColon = 16;
inline constexpr int kConcat = 17;
inline constexpr int kLess = 18;
inline constexpr int kGreater = 19;
inline constexpr int kLessEqual = 20;
inline constexpr int kGreaterEqual = 21;
inline constexpr int kNotEqual = 22;
inline constexpr int kDoubleEqual = 23;
inline constexpr int kOpenBracket = 24;
inline constexpr int kCloseBracket = 25;
inline constexpr int kAt = 26;
inline constexpr int kBackslash = 27;
inline constexpr int kPercent = 28;
inline constexpr int kAmpersand = 29;
inline constexpr int kAssign = 30;
inline constexpr int kIntroducer = 44;  // _UTF8 before a string

// The name messages show for a kind: the display name of kinds 0-30, else the word of that kind.
std::string KindName(int kind);

}  // namespace dbc::tok
