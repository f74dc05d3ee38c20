#pragma once

#include <filesystem>
#include <string>

#include "report/prepared.h"

namespace report {

struct RtfSettings {
  bool page_breaks = false;  // each page starts a new page of the document
  bool pictures = true;
};

// The pages as one flowing RTF document: every printed row of text a paragraph whose cells sit on
// tab stops where they were printed (right and centred texts on right and centre stops), pictures as
// PNG or JPEG pictures between the rows. Text is written as Unicode escapes.
std::string RtfDocument(const PreparedReport& report, const RtfSettings& settings = {});

void WriteRtf(const PreparedReport& report, const std::filesystem::path& file,
              const RtfSettings& settings = {});

}  // namespace report
