#include "scriptrunner/export/dataset_export.h"

#include <memory>
#include <stdexcept>

#include "base/ascii_case.h"
#include "scriptrunner/export/ascii_export.h"
#include "scriptrunner/toolbox/option_lists.h"

namespace qvs {
namespace {

// A word option counts only as a whole line.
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

std::unique_ptr<TVExport> AsciiWriter(TASCIIExportType type, const TMyStringList& options) {
  auto writer = std::make_unique<TVASCIIExport>();
  writer->export_type = type;
  writer->readable = type == TASCIIExportType::etJSON && HasWord(options, "Readable");
  writer->write_bom = HasWord(options, "WriteBOM");
  writer->omit_captions = HasWord(options, "OmitCaptions");
  writer->quote_strings = HasWord(options, "QuoteStrings");
  const std::string delimiter = options.GetStrValue("Delimiter", "");
  if (!delimiter.empty()) {
    writer->csv_comma = delimiter.front();
  }
  writer->txt_options.auto_calc = false;
  return writer;
}

// The writer for a format name (upper case), configured from the options; null for an unknown name.
std::unique_ptr<TVExport> WriterFor(const std::string& kind, const TMyStringList& options) {
  static const std::pair<const char*, TASCIIExportType> kAsciiForms[] = {
      {"TXT", TASCIIExportType::etTxt},   {"CSV", TASCIIExportType::etCSV},
      {"DIF", TASCIIExportType::etDIF},   {"SYLK", TASCIIExportType::etSYLK},
      {"JSON", TASCIIExportType::etJSON},
  };
  for (const auto& [name, type] : kAsciiForms) {
    if (kind == name) {
      return AsciiWriter(type, options);
    }
  }
  return nullptr;
}

}  // namespace

void ExportDatasetToFile(data::DataSet& dataset, const std::string& file_name, const std::string& format,
                         bool /*unicode_connection*/, const std::string& options_text) {
  TMyStringList options;
  options.SetOptionsText(options_text);
  const std::string kind = base::AsciiUpper(base::Trim(format));
  const std::unique_ptr<TVExport> writer = WriterFor(kind, options);
  if (writer == nullptr) {
    throw std::runtime_error("Unsupported export format: " + kind);
  }
  ApplyCommonOptions(options, *writer);
  writer->file_name = file_name;
  writer->dataset = &dataset;
  writer->Execute();
}

}  // namespace qvs
