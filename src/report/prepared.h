#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "report/template.h"

namespace report {

// A prepared report: pages of positioned primitives, in millimetres from the paper's top-left corner.

// The one number or date a text shows and nothing else, kept for the spreadsheet exports; `pattern` is
// the report's display format of it (empty: as the value reads).
struct TypedValue {
  enum class Kind : std::uint8_t { kNumber, kDate };
  Kind kind = Kind::kNumber;
  double value = 0;  // a date as its serial
  std::string pattern;
  friend bool operator==(const TypedValue&, const TypedValue&) = default;
};

// Which band printed a text: the page header and footer repeat on every page, and a data export
// keeps them once.
enum class BandRole : std::uint8_t { kBody, kPageHeader, kPageFooter };

// One line of text; `width` is the box the line is aligned in.
struct TextItem {
  double left = 0;
  double top = 0;
  double width = 0;
  double height = 0;  // the line height
  std::string text;
  Font font;
  HAlign align = HAlign::kLeft;
  std::uint32_t color = 0;
  std::optional<TypedValue> typed = std::nullopt;
  BandRole role = BandRole::kBody;
  // A later line of the text box the item before it began: a wrapped text is one value of its cell.
  bool continued = false;
};

struct LineItem {
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  double thickness = 0.2;
  std::uint32_t color = 0;
};

struct RectItem {
  Rect bounds;
  double thickness = 0;  // 0: no outline
  std::uint32_t color = 0;
  std::optional<std::uint32_t> fill;
};

// Encoded picture bytes (PNG, JPEG, BMP, ...), decoded when drawn.
struct ImageItem {
  Rect bounds;
  std::string data;
  bool keep_aspect = true;
};

using PageItem = std::variant<TextItem, LineItem, RectItem, ImageItem>;

struct PreparedPage {
  double width = 210;
  double height = 297;
  std::vector<PageItem> items;
};

struct PreparedReport {
  std::string name;  // the template's
  std::vector<PreparedPage> pages;
  // What the data bands printed, as the engine prepared it (not kept in saved reports): a template
  // with data bands that got no row prints its paper alone.
  std::size_t data_bands = 0;
  std::size_t data_rows = 0;
};

// Measures text for word wrap and band stretching.
class TextMeasurer {
 public:
  virtual ~TextMeasurer() = default;
  virtual double TextWidth(const Font& font, const std::string& text) const = 0;  // mm
  virtual double LineHeight(const Font& font) const = 0;                          // mm
};

// Every character as wide as 0.6 of the font size: for layout without a font engine.
class FixedPitchMeasurer : public TextMeasurer {
 public:
  double TextWidth(const Font& font, const std::string& text) const override;
  double LineHeight(const Font& font) const override;
};

// Text broken into lines, and what did not fit: a word broken inside, or a line wider than the width
// (a number, which is never broken, or a line of a text without word wrap).
struct WrappedText {
  std::vector<std::string> lines;
  bool broken_word = false;
  bool too_wide = false;
};

// Breaks text into lines that fit `width`: at spaces (not those between the digit groups of a number),
// inside a word only when it alone is too wide and is not a number; line feeds always break.
WrappedText Wrap(const TextMeasurer& measurer, const Font& font, const std::string& text, double width,
                 bool word_wrap);
std::vector<std::string> WrapText(const TextMeasurer& measurer, const Font& font, const std::string& text,
                                  double width, bool word_wrap);

}  // namespace report
