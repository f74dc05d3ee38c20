// Loads arbitrary bytes as a prepared report, as qvsc_ExportReport does with what block code hands
// it. Bytes that load must save to bytes that load to the same report, and the exports that need no
// display must write them or refuse with a ReportError.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "report/export/text_layout_export.h"
#include "report/export/xml_spreadsheet_export.h"
#include "report/prepared_io.h"
#include "report/report_value.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 4096) {
    return 0;
  }
  report::PreparedReport loaded;
  try {
    loaded = report::LoadPreparedReport(std::string_view(reinterpret_cast<const char*>(data), size));
  } catch (const report::ReportError&) {
    return 0;
  }
  const std::string saved = report::SavePreparedReport(loaded);
  FUZZ_CHECK(report::SavePreparedReport(report::LoadPreparedReport(saved)) == saved);
  try {
    report::TextLayout(loaded);
  } catch (const report::ReportError&) {
  }
  report::XmlSpreadsheetDocument(loaded);
  return 0;
}
