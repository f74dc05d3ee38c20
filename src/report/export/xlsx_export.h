#pragma once

#include <filesystem>

#include "report/prepared.h"

namespace report {

// What the spreadsheet exports carry besides the texts.
struct SpreadsheetSettings {
  bool styles = true;        // bold, italic, underline and alignment as printed
  bool page_breaks = false;  // a page break where each page of the report starts
};

// The report's sheet (ReadAsSheet) as one worksheet of an Office Open XML workbook (.xlsx): texts as
// printed, columns as wide as on the page.
void WriteXlsx(const PreparedReport& report, const std::filesystem::path& file,
               const SpreadsheetSettings& settings = {});

}  // namespace report
