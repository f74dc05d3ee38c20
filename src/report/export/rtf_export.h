#pragma once

#include <filesystem>
#include <string>

#include "report/prepared.h"

namespace report {

// The pages as one flowing RTF document without page breaks: every printed row of text a paragraph
// whose cells sit on tab stops where they were printed (right and centred texts on right and centre
// stops), pictures as PNG or JPEG pictures between the rows. Text is written as Unicode escapes.
std::string RtfDocument(const PreparedReport& report);

void WriteRtf(const PreparedReport& report, const std::filesystem::path& file);

}  // namespace report
