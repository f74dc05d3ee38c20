/*
 * Scans a statement once for the word PASSWORD followed by a single-quoted string, and rebuilds
 * the text with a fixed mask in place of each such pair. Everything between matches is copied
 * unchanged, and text without a match comes back as it was.
 */
#include "scriptrunner/engine/mask_passwords.h"

#include <strings.h>

#include "base/ascii_case.h"
#include "base/sql_chars.h"

namespace qvs {
namespace {

constexpr std::string_view kWord = "PASSWORD";
constexpr std::string_view kMasked = "PASSWORD '********'";

using base::IsBlank;
using base::IsSqlNameChar;

std::size_t SkipBlanks(std::string_view text, std::size_t at) {
  while (at < text.size() && IsBlank(text[at])) {
    ++at;
  }
  return at;
}

// End of the single-quoted string starting at `at` (one past its closing quote); npos when open.
std::size_t QuotedEnd(std::string_view text, std::size_t at) {
  for (std::size_t i = at + 1; i < text.size(); ++i) {
    if (text[i] == '\'') {
      // A doubled quote is part of the string: for 'a''b' starting at 0, the quotes at 2 and 3 are
      // stepped over and the result is 6.
      if (i + 1 < text.size() && text[i + 1] == '\'') {
        ++i;
        continue;
      }
      return i + 1;
    }
  }
  return std::string_view::npos;
}

}  // namespace

std::string MaskPasswords(std::string_view text) {
  std::string result;
  std::size_t copied = 0;
  for (std::size_t i = 0; i + kWord.size() <= text.size(); ++i) {
    // A name character on either side means the word is only part of a longer name.
    if (strncasecmp(text.data() + i, kWord.data(), kWord.size()) != 0 ||
        (i > 0 && IsSqlNameChar(text[i - 1])) ||
        (i + kWord.size() < text.size() && IsSqlNameChar(text[i + kWord.size()]))) {
      continue;
    }
    std::size_t at = SkipBlanks(text, i + kWord.size());
    if (at < text.size() && text[at] == '=') {
      at = SkipBlanks(text, at + 1);
    }
    if (at >= text.size() || text[at] != '\'') {
      continue;
    }
    const std::size_t end = QuotedEnd(text, at);
    // An unterminated secret runs to the end of the text; it is hidden all the same.
    const std::size_t stop = end == std::string_view::npos ? text.size() : end;
    std::size_t start = i;
    // Blanks before the word shrink to one space, but never back into text already copied or
    // masked.
    while (start > copied && IsBlank(text[start - 1])) {
      --start;
    }
    result.append(text.substr(copied, start - copied));
    result += start < i ? " " : "";
    result += kMasked;
    copied = stop;
    // The loop's own increment then resumes at stop, so a PASSWORD inside the hidden string is not
    // matched.
    i = stop - 1;
  }
  result.append(text.substr(copied));
  return result;
}

}  // namespace qvs
