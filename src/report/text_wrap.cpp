#include <cstddef>

#include "base/utf8.h"
#include "report/prepared.h"

namespace report {
namespace {

constexpr double kMmPerPoint = 25.4 / 72.0;

std::size_t Utf8Length(const std::string& text) {
  return base::Utf8CharCount(text);
}

std::size_t CharBytes(const std::string& text, std::size_t i) {
  return base::Utf8CharBytes(text, i);
}

// Splits a word that alone is wider than `width` into pieces that fit (at least one character each).
void BreakWord(const TextMeasurer& measurer, const Font& font, const std::string& word, double width,
               std::vector<std::string>& lines) {
  std::string piece;
  for (std::size_t i = 0; i < word.size();) {
    const std::size_t n = CharBytes(word, i);
    const std::string next = piece + word.substr(i, n);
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
                   std::vector<std::string>& lines) {
  std::string line;
  bool first = true;
  std::size_t start = 0;
  while (start <= paragraph.size()) {
    std::size_t end = paragraph.find(' ', start);
    if (end == std::string::npos) {
      end = paragraph.size();
    }
    const std::string word = paragraph.substr(start, end - start);
    start = end + 1;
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
    BreakWord(measurer, font, word, width, lines);
    line = lines.back();
    lines.pop_back();
  }
  lines.push_back(line);
}

}  // namespace

double FixedPitchMeasurer::TextWidth(const Font& font, const std::string& text) const {
  return static_cast<double>(Utf8Length(text)) * font.size * 0.6 * kMmPerPoint;
}

double FixedPitchMeasurer::LineHeight(const Font& font) const {
  return font.size * 1.2 * kMmPerPoint;
}

std::vector<std::string> WrapText(const TextMeasurer& measurer, const Font& font, const std::string& text,
                                  double width, bool word_wrap) {
  std::vector<std::string> lines;
  std::size_t start = 0;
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
      WrapParagraph(measurer, font, paragraph, width, lines);
    } else {
      lines.push_back(paragraph);
    }
    start = end + 1;
  }
  return lines;
}

}  // namespace report
