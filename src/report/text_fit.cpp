#include "report/text_fit.h"

#include <algorithm>
#include <optional>

namespace report {
namespace {

constexpr double kStep = 0.5;
constexpr double kSmallestShare = 0.5;
constexpr double kSmallestSize = 4;

bool Fits(const TextMeasurer& measurer, const Font& font, const WrappedText& wrapped, double height,
          bool stretch) {
  if (wrapped.too_wide) {
    return false;
  }
  if (stretch) {
    return true;
  }
  const double needed = measurer.LineHeight(font) * static_cast<double>(wrapped.lines.size());
  return !wrapped.broken_word && needed <= height + 1e-6;
}

}  // namespace

FittedText FitText(const TextMeasurer& measurer, const Font& font, const std::string& text, double width,
                   double height, bool word_wrap, bool stretch) {
  WrappedText wrapped = Wrap(measurer, font, text, width, word_wrap);
  if (Fits(measurer, font, wrapped, height, stretch)) {
    return {font, std::move(wrapped.lines)};
  }
  const double smallest = std::min(font.size, std::max(kSmallestSize, font.size * kSmallestShare));
  // The largest size at which no number is too wide: where the box grows when nothing fits.
  std::optional<FittedText> fallback;
  if (!wrapped.too_wide) {
    fallback = FittedText{font, wrapped.lines};
  }
  for (double size = font.size - kStep; size >= smallest - 1e-9; size -= kStep) {
    Font smaller = font;
    smaller.size = size;
    wrapped = Wrap(measurer, smaller, text, width, word_wrap);
    if (Fits(measurer, smaller, wrapped, height, stretch)) {
      return {smaller, std::move(wrapped.lines)};
    }
    if (!fallback && !wrapped.too_wide) {
      fallback = FittedText{smaller, wrapped.lines};
    }
  }
  if (fallback) {
    return std::move(*fallback);
  }
  Font smallest_font = font;
  smallest_font.size = smallest;
  // A number too wide even now would run over the next cells, read as theirs: it shrinks on until it
  // fits, small but whole and in its own cell.
  for (const std::string& line : wrapped.lines) {
    const double line_width = measurer.TextWidth(smallest_font, line);
    if (line_width > width + 1e-6 && line_width > 0) {
      smallest_font.size = std::min(smallest_font.size, smallest * width / line_width);
    }
  }
  return {smallest_font, std::move(wrapped.lines)};
}

}  // namespace report
