#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qvs {

enum class THTMLTemplate {
  htBW,
  htClassic,
  htColorFul,
  htGray,
  htMS_Money,
  htMurky,
  htOlive,
  htPlain,
  htSimple,
  htCustom
};

// Colours as 0xRRGGBB.
struct RHTMLTemplate {
  std::uint32_t background;
  std::uint32_t link;
  std::uint32_t visited_link;
  std::uint32_t active_link;
  std::uint32_t text;
  std::string_view font_name;
  std::uint32_t header_background;
  std::uint32_t header_text;
  std::uint32_t table_background;
  std::uint32_t table_text;
  std::uint32_t odd_row_background;
};

// The colours and font of a page, as the style sheet uses them.
struct THTMLColors {
  std::uint32_t background = 0;
  std::string background_file_name;
  std::uint32_t link = 0;
  std::uint32_t visited_link = 0;
  std::uint32_t active_link = 0;
  std::uint32_t text = 0;
  std::string font_name;
  std::uint32_t header_background = 0;
  std::uint32_t header_text = 0;
  std::uint32_t table_background = 0;
  std::uint32_t table_text = 0;
  std::uint32_t odd_row_background = 0;
};

// The record of one of the nine templates; nullopt for htCustom.
std::optional<RHTMLTemplate> TemplateColors(THTMLTemplate which);
// The template named by the export option ("BW", "Classic", "ColorFull", ... exact case).
std::optional<THTMLTemplate> TemplateByOptionName(std::string_view name);
void ApplyTemplate(const RHTMLTemplate& colors, THTMLColors& target);
// "#RRGGBB".
std::string ColorText(std::uint32_t color);
// The style sheet lines of a page.
std::vector<std::string> StyleSheetLines(const THTMLColors& colors);

}  // namespace qvs
