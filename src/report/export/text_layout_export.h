#pragma once

#include <filesystem>
#include <string>

#include "base/text/codepage.h"
#include "report/prepared.h"

namespace report {

struct TextLayoutSettings {
  bool page_breaks = true;   // a form feed between pages
  bool empty_lines = false;  // the blank lines between printed rows stay
  bool frames = false;       // lines and frames drawn with - | +
  std::string code_page = std::string(base::kAnsiCodePage);
};

// The pages as plain text laid out as printed, on a grid of 10 characters and 6 lines per inch:
// each text on the line and at the column nearest to where it was printed, aligned as printed.
// Lines end with CR LF. A character the code page lacks fails the export.
std::string TextLayout(const PreparedReport& report, const TextLayoutSettings& settings = {});

void WriteTextLayout(const PreparedReport& report, const std::filesystem::path& file,
                     const TextLayoutSettings& settings = {});

}  // namespace report
