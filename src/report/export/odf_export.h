#pragma once

#include <filesystem>

#include "report/prepared.h"

namespace report {

// The report's sheet (ReadAsSheet) as an OpenDocument spreadsheet (.ods), styles kept.
void WriteOds(const PreparedReport& report, const std::filesystem::path& file);

// The pages as an OpenDocument text (.odt) laid out as printed: texts, lines, frames and pictures in
// frames anchored to their page at their printed place.
void WriteOdt(const PreparedReport& report, const std::filesystem::path& file);

}  // namespace report
