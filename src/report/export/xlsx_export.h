#pragma once

#include <filesystem>

#include "report/prepared.h"

namespace report {

// The report's sheet (ReadAsSheet) as one worksheet of an Office Open XML workbook (.xlsx): texts as
// printed, bold, italic and underlined where printed so, columns as wide as on the page.
void WriteXlsx(const PreparedReport& report, const std::filesystem::path& file);

}  // namespace report
