#pragma once

#include <string>
#include <string_view>

#include "report/template.h"

namespace report {

// What a new template starts from: an A4 portrait page with 10 mm margins and no bands.
inline constexpr const char* kNewTemplateXml =
    "<report version=\"1\"><page width=\"210\" height=\"297\" orientation=\"portrait\" margins=\"10\"/></report>";

// Reads a template from its XML text. Unknown elements or attributes, bad numbers and a version newer
// than this engine knows are errors naming the line; DTDs and entities are refused.
Template LoadTemplate(std::string_view xml);

// Writes a template as XML text (UTF-8); LoadTemplate reads it back unchanged.
std::string SaveTemplate(const Template& report_template);

}  // namespace report
