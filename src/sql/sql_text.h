#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/text/string_list.h"

namespace qvs {

// Removes /* */ comments and, when asked, -- comments; quoted literals and identifiers stay whole.
// With blank_out every comment byte becomes a blank (line breaks kept) so offsets and lines stay put.
std::string StripSQLComments(std::string_view text, bool strip_line_comments, bool blank_out);

// When text starts with quote: the text up to the closing quote, doubled quotes made single, the rest
// dropped; otherwise text unchanged.
std::string DequotedStr(std::string_view text, char quote);
// DequotedStr with the quote taken from a leading ' or ".
std::string DequoteAny(std::string_view text);
// A double-quoted name dequoted as it is, any other name upper-cased.
std::string NormalizeObjectName(std::string_view name);
// Double-quotes a name that is not a plain upper-case identifier.
std::string QuoteIdentIfNeeded(std::string_view name);

inline constexpr int kReplaceAll = 1;
inline constexpr int kIgnoreCase = 2;
std::string StrReplace(std::string_view text, std::string_view pattern, std::string_view replacement,
                       int flags);
// 1-based position of sub at or after start; 0 when absent or either text is empty.
std::size_t PosFrom(std::string_view sub, std::string_view text, std::size_t start);
std::string StrToHex(std::string_view bytes);
std::string JoinStrings(const std::vector<std::string>& items, std::string_view separator);
inline std::string IfThenStr(bool flag, std::string_view when_true, std::string_view when_false) {
  return std::string(flag ? when_true : when_false);
}
std::string XMLEscape(std::string_view text);
// Drops blank lines at the top; the rest joined by CR LF without a final one.
void RemoveLeadingEmptyLines(std::string& text);
// Three CR LF separated lines: a row of asterisks, the message centred, the row again.
std::string MakeCommentBanner(std::string_view message);
// Adds the name of every generator used as GEN_ID(name, ...) that the list does not hold exactly.
void ExtractGeneratorNames(std::string_view text, base::StringList& list, bool clear_first, bool keep_quotes);
// Splits at separator characters outside quotes; an item whose trimmed text starts with the quote is
// dequoted. With mark_empty an empty item other than the last carries the object value 1.
void SplitDelimitedLine(std::string_view line, char quote, base::StringList& list, bool mark_empty,
                        std::string_view separators);

}  // namespace qvs
