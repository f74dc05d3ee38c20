#pragma once

#include <filesystem>
#include <string>

#include "report/export/xlsx_export.h"
#include "report/prepared.h"

namespace report {

// The report's sheet (ReadAsSheet) as an XML spreadsheet (the single-file XML workbook of older
// spreadsheet programs): one worksheet, texts as printed, columns as wide as on the page.
std::string XmlSpreadsheetDocument(const PreparedReport& report, const SpreadsheetSettings& settings = {});

void WriteXmlSpreadsheet(const PreparedReport& report, const std::filesystem::path& file,
                         const SpreadsheetSettings& settings = {});

}  // namespace report
