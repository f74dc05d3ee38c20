#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace report {
struct PreparedReport;
}

namespace qvs {

// The export filters of prepared reports by the numbers block code gives them (erPDF 0 .. erGIF 10).
inline constexpr std::uint32_t kReportFilterCount = 11;

// Writes the report with filter `type` (below kReportFilterCount), tuned by the filter's options in
// `options` ("Separator=,; OEMCodePage"); options of other filters and unknown ones are ignored.
void ExportReportWithFilter(const report::PreparedReport& report, const std::filesystem::path& file,
                            std::uint32_t type, const std::string& options);

}  // namespace qvs
