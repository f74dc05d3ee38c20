/*
 * Exports a dataset to a file in a format given by name, with settings read from an options text.
 * XLS, XLSX and XML go straight to their own writing code; for the other names a TVExport object
 * is built and configured, then given the common value patterns, the file name and the dataset,
 * and executed. An unknown name ends in an exception before any writer exists.
 */
#include "scriptrunner/export/dataset_export.h"

#include <cstdlib>
#include <memory>
#include <stdexcept>

#include "base/text/ascii_case.h"
#include "data/dataset.h"
#include "data/field.h"
#include "scriptrunner/export/ascii_export.h"
#include "scriptrunner/export/dbf_export.h"
#include "scriptrunner/export/excel_xml_export.h"
#include "scriptrunner/export/html_table_export.h"
#include "scriptrunner/export/xlsx_dataset_export.h"
#include "scriptrunner/export/xml_data_packet.h"
#include "scriptrunner/toolbox/option_lists.h"

namespace qvs {
namespace {

// A word option counts only as a whole line.
bool HasWord(const TMyStringList& options, std::string_view word) {
  return options.IndexOf(word) >= 0;
}

// A few words may also be given as "word=1" (and only 1).
bool HasWordOrOne(const TMyStringList& options, std::string_view word) {
  return HasWord(options, word) || options.GetStrValue(word, "") == "1";
}

std::string TrimmedValue(const TMyStringList& options, std::string_view name) {
  return base::Trim(options.GetStrValue(name, ""));
}

void ApplyCommonOptions(const TMyStringList& options, TVExport& writer) {
  // An option that is missing or empty leaves the writer's own pattern in place, so defaults set
  // in its constructor survive.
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
  // Unlike the patterns, this flag is assigned in every case: without the word it becomes false,
  // whatever the writer had before.
  writer.export_text_blobs = HasWord(options, "ExportTextBlobs");
}

std::unique_ptr<TVExport> AsciiWriter(TASCIIExportType type, const TMyStringList& options) {
  auto writer = std::make_unique<TVASCIIExport>();
  writer->export_type = type;
  // The class default is true, so the flag must be assigned here for JSON to come out compact
  // unless Readable is given.
  writer->readable = type == TASCIIExportType::etJSON && HasWord(options, "Readable");
  writer->write_bom = HasWord(options, "WriteBOM");
  writer->omit_captions = HasWord(options, "OmitCaptions");
  writer->quote_strings = HasWord(options, "QuoteStrings");
  const std::string delimiter = options.GetStrValue("Delimiter", "");
  if (!delimiter.empty()) {
    // Only the first character counts: "||" gives '|'. With no delimiter given, the writer's ';'
    // stays.
    writer->csv_comma = delimiter.front();
  }
  // Measuring the column widths from the data is the class default and is turned off for exports
  // started here.
  writer->txt_options.auto_calc = false;
  return writer;
}

std::unique_ptr<TVExport> HtmlWriter(const TMyStringList& options, bool unicode_connection) {
  auto writer = std::make_unique<TVHTMLExport>();
  // An unknown or missing scheme name yields no template, and the writer keeps its initial colors.
  if (const auto chosen = TemplateByOptionName(options.GetStrValue("ColorShema", ""))) {
    writer->SetHTMLTemplate(*chosen);
  }
  if (const std::string font = options.GetStrValue("FontFace", ""); !font.empty()) {
    // Assigned after the template, so an explicit font has the last word.
    writer->colors.font_name = font;
  }
  if (unicode_connection || HasWordOrOne(options, "ConvertToUTF8")) {
    writer->charset = "utf-8";
    // Conversion is requested only for a connection that is not Unicode; on a Unicode connection
    // the charset is just declared.
    writer->convert_to_utf8 = !unicode_connection;
  }
  // Comes last, so a given Encoding replaces the utf-8 name set above.
  if (const std::string encoding = TrimmedValue(options, "Encoding"); !encoding.empty()) {
    writer->charset = encoding;
  }
  return writer;
}

std::unique_ptr<TVExport> SpreadsheetWriter(const TMyStringList& options) {
  auto writer = std::make_unique<TVExcelExport>();
  writer->omit_captions = HasWord(options, "OmitCaptions");
  writer->convert_to_utf8 = HasWordOrOne(options, "ConvertToUTF8");
  return writer;
}

// Decimal counts from the columns' scales; a float has none, so it gets 4.
std::unique_ptr<TVExport> DbfWriter(const TMyStringList& options, const data::DataSet& dataset) {
  auto writer = std::make_unique<TVDBFExport>();
  for (int i = 0; i < dataset.FieldCount(); ++i) {
    const data::Field& field = dataset.GetField(i);
    // One entry is added per field, in field order. Scales may be negative, so the absolute value
    // is used: -2 means 2 decimals.
    writer->AddFieldDecimals(
        field.kind() == data::FieldKind::kFloat && field.scale() == 0 ? 4 : std::abs(field.scale()));
  }
  writer->convert_to_dos = HasWord(options, "ConvertToDOS");
  writer->long_strings_to_memo = HasWord(options, "LongStringsToMemo");
  writer->date_time_as_date = HasWord(options, "DateTimeAsDate");
  return writer;
}

void SaveDataPacket(data::DataSet& dataset, const std::string& file_name, const TMyStringList& options) {
  TXMLDataset packet;
  packet.encoding = TrimmedValue(options, "Encoding");
  const std::pair<const char*, TXMLOption> kWords[] = {
      {"StringAsText", TXMLOption::xmloStringFieldsAsText},
      {"MemoAsText", TXMLOption::xmloMemoFieldsAsText},
      {"DateTimeAsText", TXMLOption::xmloDateTimeFieldsAsText},
  };
  for (const auto& [word, option] : kWords) {
    if (HasWordOrOne(options, word)) {
      // Each option is a bit of its own in the mask, so the words can be combined freely.
      packet.options |= static_cast<int>(option);
    }
  }
  packet.convert_to_utf8 = HasWordOrOne(options, "ConvertToUTF8");
  packet.dataset = &dataset;
  packet.SaveToFile(file_name);
}

// The writer for a format name (upper case), configured from the options; null for an unknown name.
std::unique_ptr<TVExport> WriterFor(const std::string& kind, const TMyStringList& options,
                                    const data::DataSet& dataset, bool unicode_connection) {
  // Names are compared exactly, which works because the caller passes them trimmed and in upper
  // case.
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
  if (kind == "HTML") {
    return HtmlWriter(options, unicode_connection);
  }
  if (kind == "XMLTABLE" || kind == "XMLSPREADSHEET") {
    return SpreadsheetWriter(options);
  }
  if (kind == "DBF") {
    return DbfWriter(options, dataset);
  }
  return nullptr;
}

}  // namespace

void ExportDatasetToFile(data::DataSet& dataset, const std::string& file_name, const std::string& format,
                         bool unicode_connection, const std::string& options_text) {
  TMyStringList options;
  options.SetOptionsText(options_text);
  // Makes the format name tolerant of case and surrounding blanks: " csv " becomes "CSV".
  const std::string kind = base::AsciiUpper(base::Trim(format));
  // Both names lead to the same XLSX writing code, and OmitCaptions is the only option that
  // reaches it. Value patterns such as DateFormat are applied further down, for TVExport writers
  // only.
  if (kind == "XLS" || kind == "XLSX") {
    WriteDatasetXlsx(dataset, file_name, HasWord(options, "OmitCaptions"));
    return;
  }
  if (kind == "XML") {
    SaveDataPacket(dataset, file_name, options);
    return;
  }
  const std::unique_ptr<TVExport> writer = WriterFor(kind, options, dataset, unicode_connection);
  if (writer == nullptr) {
    throw std::runtime_error("Unsupported export format: " + kind);
  }
  // Must run after WriterFor and before Execute: the patterns overwrite constructor defaults and
  // have to be in place when the values are turned into text.
  ApplyCommonOptions(options, *writer);
  writer->file_name = file_name;
  writer->dataset = &dataset;
  writer->Execute();
}

}  // namespace qvs
