#pragma once

#include <string>
#include <string_view>

#include "report/prepared.h"

namespace report {

// A prepared report as bytes and back, so that a caller can keep it and export it later. The form
// is described in docs/report-templates.md ("Prepared reports"). Loading checks every length and
// number: bytes that are not a whole prepared report fail with a ReportError and nothing else.
std::string SavePreparedReport(const PreparedReport& report);
PreparedReport LoadPreparedReport(std::string_view bytes);

}  // namespace report
