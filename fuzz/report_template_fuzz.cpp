// Loads arbitrary text as a report template; a template that loads must save as XML that loads to
// the same template, and saving that gives the same text. The same text goes through the rich text
// markup parser, which only ever refuses with a ReportError.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "report/report_value.h"
#include "report/rich_text.h"
#include "report/template_xml.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 8192) {
    return 0;
  }
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  try {
    for (const report::RichRun& run : report::ParseRichText(text)) {
      FUZZ_CHECK(!run.text.empty());
    }
  } catch (const report::ReportError&) {
  }
  report::Template loaded;
  try {
    loaded = report::LoadTemplate(text);
  } catch (const report::ReportError&) {
    return 0;
  }
  const std::string saved = report::SaveTemplate(loaded);
  const report::Template again = report::LoadTemplate(saved);
  FUZZ_CHECK(again == loaded);
  FUZZ_CHECK(report::SaveTemplate(again) == saved);
  return 0;
}
