/*
 * Keeps the colour templates and turns a set of colours into style sheet lines. An option name
 * leads through TemplateByOptionName to a template value, TemplateColors looks up its fixed
 * record, and ApplyTemplate copies that into the changeable THTMLColors. StyleSheetLines works
 * from that copy alone, so colours set by hand and colours from a template are written the same
 * way. The class names in its rules must match those the table writer puts on its cells.
 */
#include "scriptrunner/export/html_template.h"

#include <array>
#include <cstdio>
#include <utility>

namespace qvs {
namespace {

using T = THTMLTemplate;

// background, link, visited, active, text, font, header background, header text, table background,
// table text, odd row.
constexpr std::array<std::pair<T, RHTMLTemplate>, 9> kTemplates = {{
    {T::htBW,
     {0xFFFFFF, 0xFF0000, 0x800080, 0x0000FF, 0x000000, "Arial", 0x000000, 0xFFFFFF, 0xFFFFFF, 0x000000,
      0xF3F3F3}},
    {T::htClassic,
     {0x333399, 0x69EF7D, 0xFF00FF, 0x00FF00, 0xFFFFFF, "Arial", 0xFF0000, 0xFFFFFF, 0x007AEC, 0xFFFFFF,
      0x006BCE}},
    {T::htColorFul,
     {0x339966, 0x0066CC, 0x923FC1, 0x0000FF, 0xFFFFFF, "Arial", 0xCC0033, 0xFFFFFF, 0xFFFFFF, 0x000000,
      0xFAF100}},
    {T::htGray,
     {0xFFFFFF, 0xFF0000, 0x800080, 0x0000FF, 0x000000, "Arial", 0x808080, 0xFFFFFF, 0xFFFFFF, 0x000000,
      0xEEEEEE}},
    {T::htMS_Money,
     {0xFFFFFF, 0xFF0000, 0x800080, 0x0000FF, 0x000000, "Arial", 0xCEC6B5, 0x000000, 0xDEE7DE, 0x000000,
      0xFFFBF0}},
    {T::htMurky,
     {0x317676, 0xFFE760, 0xCCCC39, 0xFFFF00, 0xFFFFFF, "Arial", 0x3A9393, 0xFFFFFF, 0x276262, 0xFFE760,
      0x367800}},
    {T::htOlive,
     {0xFFFFFF, 0xFF0000, 0x800080, 0x0000FF, 0x5F605F, "Arial", 0xCFC890, 0x000000, 0xFFFFFF, 0x5F605F,
      0xFFFFCF}},
    {T::htPlain,
     {0xFFFFFF, 0xFF0000, 0x800080, 0x0000FF, 0x000000, "Arial", 0x068FE6, 0xFFFFFF, 0xFFFFFF, 0x000000,
      0xFFFCD9}},
    {T::htSimple,
     {0xFFFFFF, 0xFF0000, 0x800080, 0x0000FF, 0x004080, "Arial", 0x336699, 0xFFFFFF, 0xFFFFFF, 0x000000,
      0xFFFFCF}},
}};

// These texts are option values and differ in places from the enumerator names: "ColorFull"
// selects htColorFul and "MSMoney" selects htMS_Money. htCustom has no text and cannot be chosen
// by name.
constexpr std::array<std::pair<std::string_view, T>, 9> kOptionNames = {{
    {"BW", T::htBW},
    {"Classic", T::htClassic},
    {"ColorFull", T::htColorFul},
    {"Gray", T::htGray},
    {"MSMoney", T::htMS_Money},
    {"Murky", T::htMurky},
    {"Olive", T::htOlive},
    {"Plain", T::htPlain},
    {"Simple", T::htSimple},
}};

// Option texts end up inside the style element: characters that could close the declaration, the
// rule or the element are left out.
std::string CssValue(std::string_view text) {
  // Control characters are dropped too. The cast to unsigned keeps the bytes of non-ASCII UTF-8
  // letters, which would be negative and fail the comparison where char is signed. Blanks and
  // commas stay, so "Times New Roman" passes unchanged, while "Arial;}" becomes "Arial".
  std::string out;
  for (const char c : text) {
    if (std::string_view("<>{};\"\\()").find(c) == std::string_view::npos &&
        static_cast<unsigned char>(c) >= 32) {
      out += c;
    }
  }
  return out;
}

}  // namespace

// Returns a copy of the record; its font name is a view of a string literal and so stays valid.
std::optional<RHTMLTemplate> TemplateColors(THTMLTemplate which) {
  for (const auto& [name, colors] : kTemplates) {
    if (name == which) {
      return colors;
    }
  }
  return std::nullopt;
}

// The comparison is exact, so "classic" finds nothing and the caller gets nullopt.
std::optional<THTMLTemplate> TemplateByOptionName(std::string_view name) {
  for (const auto& [text, which] : kOptionNames) {
    if (text == name) {
      return which;
    }
  }
  return std::nullopt;
}

// Overwrites every colour and the font. background_file_name is left as it was, since a template
// record has no such value.
void ApplyTemplate(const RHTMLTemplate& colors, THTMLColors& target) {
  target.background = colors.background;
  target.link = colors.link;
  target.visited_link = colors.visited_link;
  target.active_link = colors.active_link;
  target.text = colors.text;
  target.font_name = std::string(colors.font_name);
  target.header_background = colors.header_background;
  target.header_text = colors.header_text;
  target.table_background = colors.table_background;
  target.table_text = colors.table_text;
  target.odd_row_background = colors.odd_row_background;
}

std::string ColorText(std::uint32_t color) {
  // Room for the hash sign, six digits and the terminating zero. The mask keeps the number at six
  // digits, and smaller values are filled up with zeros: 0x006BCE gives "#006BCE".
  char text[8];
  std::snprintf(text, sizeof text, "#%06X", static_cast<unsigned>(color & 0xFFFFFF));
  return text;
}

std::vector<std::string> StyleSheetLines(const THTMLColors& c) {
  // The BODY rule stays open after the font so that the optional background image can join it; the
  // first line inserted below closes it.
  std::vector<std::string> lines = {
      "  BODY { background: " + ColorText(c.background) + "; color: " + ColorText(c.text) + ";",
      "         font-family: " + CssValue(c.font_name) + ";",
  };
  if (!c.background_file_name.empty()) {
    lines.push_back("background-image: url(" + CssValue(c.background_file_name) + ")");
  }
  // Odd and other rows differ in background only and share table_text. The header cells get their
  // own pair of colours, bold type and centred text.
  lines.insert(lines.end(), {
                                "  }",
                                "  A:link { color: " + ColorText(c.link) + " }",
                                "  A:visited { color: " + ColorText(c.visited_link) + " }",
                                "  A:active { color: " + ColorText(c.active_link) + " }",
                                "  .ThRows { background-color: " + ColorText(c.header_background) +
                                    ";  color: " + ColorText(c.header_text) + ";",
                                "            font-weight: bold; text-align: center }",
                                "  .TrRows { background-color: " + ColorText(c.table_background) +
                                    ";  color: " + ColorText(c.table_text) + " }",
                                "  .TrOdd  { background-color: " + ColorText(c.odd_row_background) +
                                    ";  color: " + ColorText(c.table_text) + " }",
                            });
  return lines;
}

}  // namespace qvs
