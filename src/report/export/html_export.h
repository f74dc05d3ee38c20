#pragma once

#include <filesystem>
#include <string>

#include "report/prepared.h"

namespace report {

struct HtmlSettings {
  bool pictures = true;
  bool styles = true;  // fonts and colours of texts
  bool fills = true;   // background colours of frames
};

// The pages as HTML, laid out as printed: every page a block of the paper's size, every text, line,
// frame and picture placed in millimetres with its own style; pictures embedded as data URIs so the
// file stands alone.
std::string HtmlDocument(const PreparedReport& report, const std::string& title,
                         const HtmlSettings& settings = {});

void WriteHtml(const PreparedReport& report, const std::filesystem::path& file, const std::string& title,
               const HtmlSettings& settings = {});

}  // namespace report
