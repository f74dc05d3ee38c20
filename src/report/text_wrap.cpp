/*
 * Breaks text into lines no wider than a box, measuring through a TextMeasurer. Wrap cuts the text
 * at line feeds and, when wrapping is on, hands each paragraph to WrapParagraph, which fills lines
 * greedily with the pieces from Words. A word too wide by itself is either split by BreakWord or,
 * if it is a number, left whole, and the flags in WrappedText tell which happened. FitText reads
 * these flags to decide whether to shrink the font.
 */
#include <cctype>
#include <cstddef>
#include <string_view>

#include "base/text/utf8.h"
#include "report/prepared.h"

namespace report {
namespace {

// An inch is 25.4 mm or 72 points, so a 10 point size is about 3.53 mm.
constexpr double kMmPerPoint = 25.4 / 72.0;

std::size_t Utf8Length(const std::string& text) {
  return base::Utf8CharCount(text);
}

std::size_t CharBytes(const std::string& text, std::size_t i) {
  return base::Utf8CharBytes(text, i);
}

// A word of digits and the signs written inside numbers ("1 050 790,62" with its no-break spaces,
// "-12.5", "2000000032025"): a number is never broken, whatever its width.
bool IsNumber(const std::string& word) {
  bool digit = false;
  for (std::size_t i = 0; i < word.size();) {
    const std::size_t n = CharBytes(word, i);
    // Compared as a whole UTF-8 character, because the no-break spaces take more than one byte.
    const std::string_view c(word.data() + i, n);
    if (n == 1 && std::isdigit(static_cast<unsigned char>(c[0]))) {
      digit = true;
    } else if (!(c == "," || c == "." || c == "-" || c == "+" || c == " " || c == "\u00A0" ||
                 c == "\u202F")) {
      return false;
    }
    i += n;
  }
  // Signs alone, such as "-", are not a number, nor is an empty word.
  return digit;
}

bool EndsWithDigit(const std::string& word) {
  return !word.empty() && std::isdigit(static_cast<unsigned char>(word.back()));
}

bool StartsWithDigit(const std::string& word) {
  return !word.empty() && std::isdigit(static_cast<unsigned char>(word.front()));
}

// The paragraph's words; a plain space between the digit groups of a number does not part them.
std::vector<std::string> Words(const std::string& paragraph) {
  std::vector<std::string> words;
  std::size_t start = 0;
  // With <= an empty paragraph still yields one empty word, which becomes a blank line.
  while (start <= paragraph.size()) {
    std::size_t end = paragraph.find(' ', start);
    if (end == std::string::npos) {
      end = paragraph.size();
    }
    std::string word = paragraph.substr(start, end - start);
    // "1 050 790,62" arrives as "1", "050" and "790,62" and grows back into one word. In "item1
    // 20" the first word is no number, so the two stay apart.
    if (!words.empty() && EndsWithDigit(words.back()) && StartsWithDigit(word) && IsNumber(words.back()) &&
        IsNumber(word)) {
      words.back() += " " + word;
    } else {
      words.push_back(std::move(word));
    }
    start = end + 1;
  }
  return words;
}

// Splits a word that alone is wider than `width` into pieces that fit (at least one character each).
void BreakWord(const TextMeasurer& measurer, const Font& font, const std::string& word, double width,
               std::vector<std::string>& lines) {
  std::string piece;
  for (std::size_t i = 0; i < word.size();) {
    const std::size_t n = CharBytes(word, i);
    const std::string next = piece + word.substr(i, n);
    // The first character of a piece is taken whatever its width; otherwise a very narrow box
    // would produce empty pieces.
    if (!piece.empty() && measurer.TextWidth(font, next) > width) {
      lines.push_back(piece);
      piece = word.substr(i, n);
    } else {
      piece = next;
    }
    i += n;
  }
  lines.push_back(piece);
}

void WrapParagraph(const TextMeasurer& measurer, const Font& font, const std::string& paragraph, double width,
                   WrappedText& out) {
  std::vector<std::string>& lines = out.lines;
  std::string line;
  // Tells a line not yet begun from one holding an empty word, so that leading spaces survive: "
  // a" gives "" and "a", joined again with a space.
  bool first = true;
  for (const std::string& word : Words(paragraph)) {
    const std::string candidate = first ? word : line + " " + word;
    if (measurer.TextWidth(font, candidate) <= width) {
      line = candidate;
      first = false;
      continue;
    }
    if (!first) {
      lines.push_back(line);
    }
    first = false;
    if (measurer.TextWidth(font, word) <= width) {
      line = word;
      continue;
    }
    if (IsNumber(word)) {
      // The number stays whole and becomes the open line; the flag makes FitText try a smaller
      // font.
      out.too_wide = true;
      line = word;
      continue;
    }
    out.broken_word = true;
    BreakWord(measurer, font, word, width, lines);
    // The last piece is reopened as the current line, so the next word can follow it if there is
    // room.
    line = lines.back();
    lines.pop_back();
  }
  lines.push_back(line);
}

}  // namespace

double FixedPitchMeasurer::TextWidth(const Font& font, const std::string& text) const {
  // Each character counts as 0.6 of the font size: five characters at 10 points are 30 points,
  // about 10.6 mm.
  return static_cast<double>(Utf8Length(text)) * font.size * 0.6 * kMmPerPoint;
}

double FixedPitchMeasurer::LineHeight(const Font& font) const {
  return font.size * 1.2 * kMmPerPoint;
}

WrappedText Wrap(const TextMeasurer& measurer, const Font& font, const std::string& text, double width,
                 bool word_wrap) {
  WrappedText out;
  std::size_t start = 0;
  // Text ending in a line feed gets a last empty line: "a\n" gives "a" and "".
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) {
      end = text.size();
    }
    std::string paragraph = text.substr(start, end - start);
    if (!paragraph.empty() && paragraph.back() == '\r') {
      paragraph.pop_back();
    }
    if (word_wrap) {
      WrapParagraph(measurer, font, paragraph, width, out);
    } else {
      // Without wrapping nothing is broken, so a line of any content, not just a number, sets the
      // flag when it is too wide.
      out.too_wide = out.too_wide || measurer.TextWidth(font, paragraph) > width;
      out.lines.push_back(paragraph);
    }
    start = end + 1;
  }
  return out;
}

std::vector<std::string> WrapText(const TextMeasurer& measurer, const Font& font, const std::string& text,
                                  double width, bool word_wrap) {
  return Wrap(measurer, font, text, width, word_wrap).lines;
}

}  // namespace report
