#pragma once

#include <string>
#include <vector>

#include "report/prepared.h"

namespace report {

// A text fitted into its box: the font it is printed in and its lines.
struct FittedText {
  Font font;
  std::vector<std::string> lines;
};

// Fits `text` into a box `width` wide and `height` tall without cutting it: a box that does not stretch
// shrinks the font (by half points, to half its size at most) until every line and word fits; a number
// is never broken and shrinks the font even in a stretching box. What does not fit even then keeps the
// largest size at which its numbers fit, and the caller grows the box to the lines' height; a number
// too wide even at the smallest size shrinks on until it fits.
FittedText FitText(const TextMeasurer& measurer, const Font& font, const std::string& text, double width,
                   double height, bool word_wrap, bool stretch);

}  // namespace report
