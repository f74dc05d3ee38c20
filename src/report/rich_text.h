#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "report/template.h"

namespace report {

// A piece of rich text in one style.
struct RichRun {
  std::string text;  // "\n" alone is a line break
  bool bold = false;
  bool italic = false;
  bool underline = false;
  std::optional<std::uint32_t> color;
  std::optional<double> size;
  friend bool operator==(const RichRun&, const RichRun&) = default;
};

// Parses the markup of a rich text: <b>, <i>, <u> and <font color="#RRGGBB" size="N"> with their
// closing tags, <br/>, line feeds, and the entities &lt; &gt; &amp; &quot; &apos;. Anything else is a
// ReportError naming it.
std::vector<RichRun> ParseRichText(std::string_view markup);

// The text with &, < and > written as entities, so a value put into markup stays plain text.
std::string EscapeRichText(std::string_view text);

// The font of a run over the object's base font.
Font RunFont(const Font& base, const RichRun& run);

}  // namespace report
