/*
 * Small, independent text helpers without shared state. Most of them work byte by byte on the
 * UTF-8 text; GetInitials decodes it first, because it has to judge and cut whole letters.
 */
#include "common/core/text/string_utils.h"

#include "base/text/ascii_case.h"
#include "base/text/utf8.h"

namespace common {

// The number of fields is one more than that of delimiters: "a;;b" gives "a", "" and "b", and a
// final delimiter adds an empty field.
std::vector<std::string> SplitString(char delimiter, std::string_view text) {
  std::vector<std::string> fields;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = text.find(delimiter, start);
    if (end == std::string_view::npos) {
      fields.emplace_back(text.substr(start));
      return fields;
    }
    fields.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
}

std::string CollapseSpaces(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  bool in_run = false;
  for (const char c : text) {
    const bool blank = c == ' ' || c == '\t';
    // The first blank of a run is kept as it is, so a tab followed by blanks stays a tab.
    if (!blank || !in_run)
      out.push_back(c);
    in_run = blank;
  }
  return out;
}

std::u16string InvertChars(std::u16string_view text) {
  std::u16string out(text);
  for (char16_t& c : out)
    c = static_cast<char16_t>(c ^ 0xFFFF);
  return out;
}

std::string TrimTrailingCRLF(std::string_view text) {
  if (text.size() >= 2 && text.substr(text.size() - 2) == "\r\n")
    text.remove_suffix(2);
  return std::string(text);
}

std::string StripNonPrintable(std::string_view text) {
  std::string out;
  for (const char c : text) {
    // Plain char may be signed. As unsigned, the bytes of non-ASCII characters are 128 or more, so
    // such characters vanish whole.
    const auto code = static_cast<unsigned char>(c);
    if (code >= 32 && code <= 127)
      out.push_back(c);
  }
  return out;
}

bool IsDigitsOnly(std::string_view text) {
  return base::AllAsciiDigits(text);
}

std::string Dequote(std::string_view text) {
  // The length test keeps a lone quote character from being taken as its own closing mate.
  if (text.size() >= 2 && (text.front() == '"' || text.front() == '\'') && text.back() == text.front()) {
    return std::string(text.substr(1, text.size() - 2));
  }
  return std::string(text);
}

// "Surname Name Patronymic" is cut after its last capital and given a point, "Surname Name P.".
// The search then goes back to the N, "ame" is erased, and a second point goes in before the last
// three characters: "Surname N. P.".
std::string GetInitials(std::string_view full_name) {
  const std::u32string s = base::DecodeUtf8(full_name);
  const auto is_capital = [](char32_t c) { return base::UpperChar(c) == c; };
  // Positions below are 1-based, as the rule is stated that way.
  std::size_t i = s.size();
  while (i > 0 && !is_capital(s[i - 1]))
    --i;
  std::u32string t(s.begin(), s.begin() + static_cast<std::ptrdiff_t>(i));
  t.push_back(U'.');
  std::size_t j = i;
  if (t.size() >= 3) {
    j = t.size() - 3;
    while (j > 0 && !is_capital(t[j - 1]))
      --j;
  }
  // Erases what lies between the name's initial and the last three characters (blank, initial,
  // point).
  if (t.size() >= 3 + j)
    t.erase(j, t.size() - 3 - j);
  // The point goes after the name's initial, i.e. before the last three characters ("Т Ш." ->
  // "Т. Ш."); a shorter text gets it in front.
  const std::size_t point = t.size() >= 3 ? t.size() - 3 : 0;
  t.insert(t.begin() + static_cast<std::ptrdiff_t>(point), U'.');
  return base::EncodeUtf8(t);
}

}  // namespace common
