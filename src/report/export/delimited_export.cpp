/*
 * Writes the report's sheet as separated fields, gathering the text in UTF-8 and converting it to
 * the code page in one step at the end. WriteDelimited has the converted text complete before it
 * starts on the file, so a failed conversion leaves the file untouched.
 */
#include "report/export/delimited_export.h"

#include <vector>

#include "base/files/replacing_file.h"
#include "base/text/codepage.h"
#include "report/export/sheet.h"
#include "report/report_value.h"

namespace report {
namespace {

// Quotes inside a quoted field are doubled: a"b becomes "a""b".
std::string Field(const std::string& text, std::string_view separator) {
  if (text.find_first_of(std::string(separator) + "\"\r\n") == std::string::npos) {
    return text;
  }
  std::string quoted = "\"";
  for (char c : text) {
    quoted += c;
    if (c == '"') {
      quoted += '"';
    }
  }
  return quoted + '"';
}

}  // namespace

std::string DelimitedText(const PreparedReport& report, std::string_view separator,
                          std::string_view code_page) {
  const Sheet sheet = ReadAsSheet(report);
  std::string utf8;
  for (const SheetRow& row : sheet.rows) {
    // The last cell sets the row's width, so cells must be in column order. Columns without a cell
    // stay empty: cells in columns 0 and 3 give "a;;;d", and a row without cells gives an empty
    // line.
    std::vector<std::string> fields(row.cells.empty() ? 0 : row.cells.back().column + 1);
    for (const SheetCell& cell : row.cells) {
      fields[cell.column] = Field(cell.text, separator);
    }
    for (std::size_t i = 0; i < fields.size(); ++i) {
      if (i > 0) {
        utf8 += separator;
      }
      utf8 += fields[i];
    }
    utf8 += "\r\n";
  }
  try {
    return base::FromUtf8(utf8, code_page);
  } catch (const base::CodePageError&) {
    throw ReportError("the report holds characters that code page " + std::string(code_page) +
                      " cannot show");
  }
}

void WriteDelimited(const PreparedReport& report, const std::filesystem::path& file,
                    std::string_view separator, std::string_view code_page) {
  base::WriteFileWhole(file, DelimitedText(report, separator, code_page));
}

}  // namespace report
