/*
 * Helpers that cut, quote, search and rebuild SQL text held as UTF-8. They keep no state between
 * calls: text comes in as a view, and results go back as new strings or into the string or list
 * the caller passes. DequoteAny and NormalizeObjectName rest on DequotedStr, while StrReplace and
 * ExtractGeneratorNames share MatchIgnoringCase. Looking for ASCII delimiters byte by byte works
 * because no byte of a multi-byte UTF-8 character falls in the ASCII range.
 */
#include "sql/sql_text.h"

#include <unicode/uchar.h>

#include <algorithm>

#include "base/text/ascii_case.h"
#include "base/text/sql_chars.h"
#include "base/text/utf8.h"
#include "base/text/xml_text.h"
#include "sql/utf8_text.h"

namespace qvs {
namespace {

bool IsLineBreak(char c) {
  return c == '\r' || c == '\n';
}

bool IsPlainIdentifierChar(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '$' || c == '%';
}

// Decodes the character at i and moves i past it. i must be below text.size(); DecodeUTF8Char
// returns at least 1, so loops built on this make progress.
char32_t NextCodePoint(std::string_view text, std::size_t& i) {
  char32_t code = 0;
  i += DecodeUTF8Char(text, i, code);
  return code;
}

// Byte length of a case-insensitive match of pattern at position, or npos.
std::size_t MatchIgnoringCase(std::string_view text, std::size_t position, std::string_view pattern) {
  // Text and pattern advance separately because characters that fold alike can differ in byte
  // length: the Kelvin sign takes three bytes and matches a one-byte k. The result therefore
  // counts bytes of text, not of pattern.
  std::size_t i = position;
  std::size_t k = 0;
  while (k < pattern.size()) {
    if (i >= text.size()) {
      return std::string_view::npos;
    }
    const char32_t a = NextCodePoint(text, i);
    const char32_t b = NextCodePoint(pattern, k);
    if (a != b && u_foldCase(static_cast<UChar32>(a), U_FOLD_CASE_DEFAULT) !=
                      u_foldCase(static_cast<UChar32>(b), U_FOLD_CASE_DEFAULT)) {
      return std::string_view::npos;
    }
  }
  return i - position;
}

std::vector<std::string> SplitLines(std::string_view text) {
  base::StringList lines;
  lines.SetText(text);
  std::vector<std::string> result;
  for (int i = 0; i < lines.Count(); ++i) {
    result.push_back(lines[i]);
  }
  return result;
}

bool HasExactly(const base::StringList& list, const std::string& name) {
  for (int i = 0; i < list.Count(); ++i) {
    if (list[i] == name) {
      return true;
    }
  }
  return false;
}

}  // namespace

// Reads the text once. A literal is copied whole before comment marks are looked for, so -- inside
// quotes survives, and a comment is consumed whole, so a quote inside it opens nothing. A literal
// or block comment that is never closed runs to the end of the text.
std::string StripSQLComments(std::string_view text, bool strip_line_comments, bool blank_out) {
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (c == '\'' || c == '"') {
      // A doubled quote closes and reopens, so it stays inside the literal.
      const std::size_t close = text.find(c, i + 1);
      const std::size_t end = close == std::string_view::npos ? text.size() : close + 1;
      out.append(text.substr(i, end - i));
      i = end;
    } else if (c == '/' && i + 1 < text.size() && text[i + 1] == '*') {
      const std::size_t close = text.find("*/", i + 2);
      const std::size_t inner_end = close == std::string_view::npos ? text.size() : close;
      if (blank_out) {
        out += "  ";
        for (std::size_t k = i + 2; k < inner_end; ++k) {
          out += IsLineBreak(text[k]) ? text[k] : ' ';
        }
        if (close != std::string_view::npos) {
          out += "  ";
        }
      }
      i = close == std::string_view::npos ? text.size() : close + 2;
    } else if (strip_line_comments && c == '-' && i + 1 < text.size() && text[i + 1] == '-') {
      std::size_t end = i;
      while (end < text.size() && !IsLineBreak(text[end])) {
        ++end;
      }
      if (blank_out) {
        out.append(end - i, ' ');
      }
      i = end;  // the line break is copied as ordinary text
    } else {
      out += c;
      ++i;
    }
  }
  return out;
}

std::string DequotedStr(std::string_view text, char quote) {
  if (text.empty() || text[0] != quote) {
    return std::string(text);
  }
  std::size_t position = 0;
  return base::ExtractQuotedStr(text, position, quote);
}

std::string DequoteAny(std::string_view text) {
  if (!text.empty() && (text[0] == '\'' || text[0] == '"')) {
    return DequotedStr(text, text[0]);
  }
  return std::string(text);
}

// After this step names can be compared as plain strings: abc becomes ABC, while "Abc" loses its
// quotes and keeps its case.
std::string NormalizeObjectName(std::string_view name) {
  if (!name.empty() && name[0] == '"') {
    return DequotedStr(name, '"');
  }
  return base::Utf8UpperCase(name);
}

std::string QuoteIdentIfNeeded(std::string_view name) {
  if (name.empty()) {
    return std::string();
  }
  const char first = name[0];
  // Digits, _, $ and % may stand inside a plain name but not at its start: T_1 is returned as it
  // is, while _T, 1T and t1 come back quoted.
  const bool needs_quotes = first == '$' || first == '%' || first == '_' || (first >= '0' && first <= '9') ||
                            !std::all_of(name.begin(), name.end(), IsPlainIdentifierChar);
  return needs_quotes ? base::QuotedStr(name, '"') : std::string(name);
}

std::string StrReplace(std::string_view text, std::string_view pattern, std::string_view replacement,
                       int flags) {
  // An empty pattern would match with length 0 and the loop below would never advance.
  if (pattern.empty()) {
    return std::string(text);
  }
  const bool all = (flags & kReplaceAll) != 0;
  const bool ignore_case = (flags & kIgnoreCase) != 0;
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  bool replaced = false;
  while (i < text.size()) {
    // Matching resumes behind the matched bytes and never looks into the replacement, so replacing
    // aa by b in aaa gives ba, and a replacement that contains the pattern cannot loop.
    if (!replaced || all) {
      const std::size_t length =
          ignore_case
              ? MatchIgnoringCase(text, i, pattern)
              : (text.compare(i, pattern.size(), pattern) == 0 ? pattern.size() : std::string_view::npos);
      if (length != std::string_view::npos) {
        out.append(replacement);
        i += length;
        replaced = true;
        continue;
      }
    }
    // Step whole characters so that a case-insensitive match never starts inside one.
    std::size_t next = i;
    NextCodePoint(text, next);
    out.append(text.substr(i, next - i));
    i = next;
  }
  return out;
}

std::size_t PosFrom(std::string_view sub, std::string_view text, std::size_t start) {
  if (sub.empty() || text.empty()) {
    return 0;
  }
  // A start of 0 counts as 1. Looking for b in abcb from 3 searches from offset 2, finds offset 3
  // and returns 4; a start beyond the end gives 0.
  const std::size_t from = start == 0 ? 0 : start - 1;
  const std::size_t found = text.find(sub, from);
  return found == std::string_view::npos ? 0 : found + 1;
}

std::string StrToHex(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (const char c : bytes) {
    // Where char is signed, a byte such as 0xAF would otherwise give a negative index into
    // kDigits. Here it yields A, then F.
    const auto byte = static_cast<unsigned char>(c);
    out += kDigits[byte >> 4];
    out += kDigits[byte & 0xF];
  }
  return out;
}

std::string JoinStrings(const std::vector<std::string>& items, std::string_view separator) {
  std::string out;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0) {
      out += separator;
    }
    out += items[i];
  }
  return out;
}

std::string XMLEscape(std::string_view text) {
  return base::XmlEscape(text);
}

void RemoveLeadingEmptyLines(std::string& text) {
  std::vector<std::string> lines = SplitLines(text);
  const auto first = std::find_if(lines.begin(), lines.end(),
                                  [](const std::string& line) { return !base::Trim(line).empty(); });
  // When no line has text, first is the end and the result is an empty string.
  lines.erase(lines.begin(), first);
  text = JoinStrings(lines, "\r\n");
}

std::string MakeCommentBanner(std::string_view message) {
  constexpr std::size_t kWidth = 76;
  const std::string rule = "/*" + std::string(kWidth, '*') + "*/";
  const std::size_t length = UTF8Length(message);
  // An odd remainder goes to the right: nine characters leave 67 blanks, 33 before and 34 after.
  // From 76 characters on both sides are 0, which also keeps the unsigned subtraction from
  // wrapping.
  const std::size_t left = length < kWidth ? (kWidth - length) / 2 : 0;
  const std::size_t right = length < kWidth ? kWidth - length - left : 0;
  return rule + "\r\n/*" + std::string(left, ' ') + std::string(message) + std::string(right, ' ') +
         "*/\r\n" + rule;
}

void ExtractGeneratorNames(std::string_view text, base::StringList& list, bool clear_first,
                           bool keep_quotes) {
  if (clear_first) {
    list.Clear();
  }
  constexpr std::string_view kCall = "GEN_ID(";
  for (std::size_t i = 0; i + kCall.size() <= text.size(); ++i) {
    // The character before the match must not belong to a name, so MY_GEN_ID( is passed over.
    if (MatchIgnoringCase(text, i, kCall) != kCall.size() || (i > 0 && base::IsSqlNameChar(text[i - 1]))) {
      continue;
    }
    std::size_t position = i + kCall.size();
    while (position < text.size() && static_cast<unsigned char>(text[position]) <= ' ') {
      ++position;
    }
    std::string name;
    if (position < text.size() && text[position] == '"') {
      const std::size_t start = position;
      const std::string inner = base::ExtractQuotedStr(text, position, '"');
      name = keep_quotes ? std::string(text.substr(start, position - start)) : inner;
    } else {
      // An unquoted name ends at the first other character: gen_id(my_gen, 1) adds MY_GEN. Bytes
      // from 0x80 up are accepted because they belong to non-ASCII characters.
      const std::size_t start = position;
      while (position < text.size() &&
             (base::IsSqlNameChar(text[position]) || static_cast<unsigned char>(text[position]) >= 0x80)) {
        ++position;
      }
      name = base::Utf8UpperCase(text.substr(start, position - start));
    }
    if (!name.empty() && !HasExactly(list, name)) {
      list.Add(name);
    }
    // The loop's own ++i then lands on the first character behind the name.
    i = position - 1;
  }
}

void SplitDelimitedLine(std::string_view line, char quote, base::StringList& list, bool mark_empty,
                        std::string_view separators) {
  list.Clear();
  std::vector<std::string> raw_items;
  std::string current;
  bool in_quotes = false;
  for (const char c : line) {
    // Quote characters stay in the item, so the second pass can tell quoted items from plain ones.
    // A doubled quote flips in_quotes twice and leaves it as it was.
    if (quote != '\0' && c == quote) {
      in_quotes = !in_quotes;
    } else if (!in_quotes && separators.find(c) != std::string_view::npos) {
      raw_items.push_back(std::move(current));
      current.clear();
      continue;
    }
    current += c;
  }
  raw_items.push_back(std::move(current));

  for (std::size_t i = 0; i < raw_items.size(); ++i) {
    const std::string trimmed = base::Trim(raw_items[i]);
    if (quote != '\0' && !trimmed.empty() && trimmed[0] == quote) {
      list.Add(DequotedStr(trimmed, quote));
      continue;
    }
    const bool last = i + 1 == raw_items.size();
    // Plain items go in untrimmed. With mark_empty and a comma as separator, the middle item of
    // "a,,b" carries 1, while the empty item that ends "a," is the last one and carries 0.
    list.AddObject(raw_items[i], mark_empty && !last && raw_items[i].empty() ? 1 : 0);
  }
}

}  // namespace qvs
