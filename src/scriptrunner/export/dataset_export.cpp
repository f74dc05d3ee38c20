#include "scriptrunner/export/dataset_export.h"

#include <stdexcept>

#include "base/ascii_case.h"
#include "scriptrunner/export/delimited_export.h"
#include "scriptrunner/toolbox/option_lists.h"

namespace qvs {
namespace {

// A word option counts only as a whole line; a few words may also be given as "word=1".
bool HasWord(const TMyStringList& options, std::string_view word) {
  return options.IndexOf(word) >= 0;
}

void ApplyCommonOptions(const TMyStringList& options, TVExport& writer) {
  const auto set_if_given = [&](std::string_view name, std::string& pattern) {
    const std::string value = options.GetStrValue(name, "");
    if (!value.empty()) {
      pattern = value;
    }
  };
  set_if_given("CurrencyFormat", writer.formats.currency_format);
  set_if_given("DateFormat", writer.formats.date_format);
  set_if_given("DateTimeFormat", writer.formats.date_time_format);
  set_if_given("TimeFormat", writer.formats.time_format);
  set_if_given("FloatFormat", writer.formats.float_format);
  set_if_given("IntegerFormat", writer.formats.integer_format);
  writer.export_text_blobs = HasWord(options, "ExportTextBlobs");
}

}  // namespace

void ExportDatasetToFile(data::DataSet& dataset, const std::string& file_name, const std::string& format,
                         bool /*unicode_connection*/, const std::string& options_text) {
  TMyStringList options;
  options.SetOptionsText(options_text);
  const std::string kind = base::AsciiUpper(base::Trim(format));
  if (kind != "CSV") {
    throw std::runtime_error("Cannot export to the format " + kind);
  }
  TVDelimitedExport writer;
  writer.omit_captions = HasWord(options, "OmitCaptions");
  writer.write_bom = HasWord(options, "WriteBOM");
  writer.quote_strings = HasWord(options, "QuoteStrings");
  const std::string delimiter = options.GetStrValue("Delimiter", "");
  if (!delimiter.empty()) {
    writer.delimiter = delimiter.front();
  }
  ApplyCommonOptions(options, writer);
  writer.file_name = file_name;
  writer.dataset = &dataset;
  writer.Execute();
}

}  // namespace qvs
