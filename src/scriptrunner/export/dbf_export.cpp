/*
 * Turns the rows of a dataset into fixed-width table records. Execute derives a column plan from
 * the visible fields with BuildStructure, gives it to a TDBF that creates the file, and then has
 * ValueText shape the current row's values by that same plan. Field texts are converted from UTF-8
 * to a single-byte code page before they are cut, so a column width counts bytes and characters
 * alike. Both switches over the field kind must stay in step: a kind planned as one column type
 * needs a text of that type.
 */
#include "scriptrunner/export/dbf_export.h"

#include <cstdio>
#include <filesystem>
#include <set>

#include "base/text/ascii_case.h"
#include "base/text/codepage.h"
#include "base/text/utf8.h"
#include "base/time/date_serial.h"
#include "data/dataset.h"
#include "data/field.h"
#include "scriptrunner/export/value_text.h"

namespace qvs {
namespace {

// Header byte 29 names the code page so that readers decode the texts right.
constexpr std::uint8_t kLanguageDriverAnsi = 0xC9;  // Russian Windows (CP1251)
constexpr std::uint8_t kLanguageDriverOem = 0x65;   // Russian DOS (CP866)

// The size is compared first because width minus size is unsigned: for a longer text it would wrap
// to a huge count. Longer texts come back unchanged, so a caller that needs the exact width must
// check it, as NumberText does.
std::string RightAligned(const std::string& text, int width) {
  return text.size() < static_cast<std::size_t>(width) ? std::string(width - text.size(), ' ') + text : text;
}

// Resizing works both ways: a shorter text gains blanks at its end, a longer one loses its tail.
std::string Padded(std::string text, int width) {
  text.resize(static_cast<std::size_t>(width), ' ');
  return text;
}

// A number wider than its column would read back as another number: the column is filled with
// asterisks instead, as dBASE itself does.
std::string NumberText(const std::string& text, int width) {
  // A width of 6 just holds "-32768", and a width of 20 just holds "-9223372036854775808", the
  // longest 64-bit integer.
  return text.size() > static_cast<std::size_t>(width) ? std::string(width, '*') : RightAligned(text, width);
}

std::string YyyyMmDd(const data::Field& field) {
  if (field.IsNull()) {
    // A null date is eight blanks, the full width of a D column, so the columns after it keep
    // their place in the record.
    return std::string(8, ' ');
  }
  const base::DateParts date = base::DecodeDate(field.AsDateTime());
  char text[16];
  std::snprintf(text, sizeof text, "%04d%02d%02d", date.year, date.month, date.day);
  return text;
}

// Names upper-cased and cut to 10 bytes on a character boundary, made unique with a number.
std::vector<std::string> ColumnNames(const std::vector<const data::Field*>& fields) {
  std::vector<std::string> names;
  std::set<std::string> taken;
  for (const data::Field* field : fields) {
    const std::string ansi = base::ConvertText(base::Utf8UpperCase(base::Trim(field->display_label())),
                                               "UTF-8", std::string(base::kAnsiCodePage) + "//TRANSLIT");
    std::string name = ansi.substr(0, 10);
    // The base is shortened by the length of the suffix, so the result never exceeds 10 bytes. Two
    // fields labelled "Customer_Name" become CUSTOMER_N and CUSTOMER_1; a third becomes
    // CUSTOMER_2. The count goes on until the name is free, which also covers a clash with a real
    // label.
    for (int n = 1; taken.count(name) > 0; ++n) {
      const std::string suffix = "_" + std::to_string(n);
      name = ansi.substr(0, 10 - suffix.size()) + suffix;
    }
    taken.insert(name);
    names.push_back(name);
  }
  return names;
}

}  // namespace

int TVDBFExport::GetFieldDecimals(int field_index) const {
  // An index without a stored count, negative or past the end, gets 4 decimals, so the list may be
  // empty or shorter than the dataset.
  return field_index >= 0 && field_index < static_cast<int>(decimals_.size())
             ? decimals_[static_cast<std::size_t>(field_index)]
             : 4;
}

std::string TVDBFExport::TableFileName() const {
  std::filesystem::path path(file_name);
  if (!base::AsciiSameText(path.extension().string(), ".dbf")) {
    // Replaces another extension or adds a missing one: "report.txt" and "report" both give
    // "report.DBF".
    path.replace_extension(".DBF");
  }
  return path.string();
}

std::string TVDBFExport::CodePage() const {
  // The suffix asks the converter to approximate characters the target code page lacks.
  return std::string(convert_to_dos ? base::kOemCodePage : base::kAnsiCodePage) + "//TRANSLIT";
}

std::vector<TBaseElem> TVDBFExport::BuildStructure(const std::vector<const data::Field*>& fields) const {
  const std::vector<std::string> names = ColumnNames(fields);
  std::vector<TBaseElem> columns;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const data::Field& field = *fields[i];
    // The plan starts as a C column of length 0. Cases that stay C, such as strings and times,
    // only set the length; the others replace the whole element.
    TBaseElem column{names[i], 'C', 0, 0};
    switch (field.kind()) {
      case data::FieldKind::kString:
        // A string of exactly 254 still fits a C column. A longer one goes to the memo file if the
        // option allows it, and is otherwise cut to 254.
        if (field.size() > 254 && long_strings_to_memo) {
          column = {names[i], 'M', 10, 0};
        } else {
          column.length = std::min(field.size(), 254);
        }
        break;
      case data::FieldKind::kSmallInt:
        column = {names[i], 'N', 6, 0};
        break;
      case data::FieldKind::kInteger:
      case data::FieldKind::kLargeInt:
        column = {names[i], 'N', 20, 0};
        break;
      case data::FieldKind::kFloat:
      case data::FieldKind::kBcd:
        // The count is looked up by the field's index in the dataset, not by its position among
        // the visible fields, so hidden fields do not shift the decimals of later ones. With the
        // default of 4, a width of 15 leaves 10 characters before the point, sign included.
        column = {names[i], 'N', 15, GetFieldDecimals(field.index())};
        break;
      case data::FieldKind::kDate:
        column = {names[i], 'D', 8, 0};
        break;
      case data::FieldKind::kTime:
        column.length = 15;
        break;
      case data::FieldKind::kTimestamp:
        column = date_time_as_date ? TBaseElem{names[i], 'D', 8, 0} : TBaseElem{names[i], 'C', 25, 0};
        break;
      case data::FieldKind::kBoolean:
        column = {names[i], 'L', 1, 0};
        break;
      case data::FieldKind::kMemo:
      case data::FieldKind::kBlob:
      case data::FieldKind::kGraphic:
        column = {names[i], 'M', 10, 0};
        break;
    }
    columns.push_back(column);
  }
  return columns;
}

std::string TVDBFExport::ValueText(const data::Field& field, const TBaseElem& column) const {
  const base::FormatSettings point = PointSettings(Settings());
  const auto coded = [&](const std::string& text) { return base::ConvertText(text, "UTF-8", CodePage()); };
  switch (field.kind()) {
    case data::FieldKind::kString:
      // The planned type decides here, not the field size. A memo text is returned at full length,
      // because AppendRecord stores it elsewhere and puts a block number into the record.
      if (column.type == 'M') {
        return coded(PlainText(field, point));
      }
      // A cut text loses its trailing blanks before it is padded again.
      return Padded(base::TrimRight(coded(PlainText(field, point)).substr(0, column.length)), column.length);
    case data::FieldKind::kSmallInt:
    case data::FieldKind::kInteger:
    case data::FieldKind::kLargeInt:
      return NumberText(PlainText(field, point), column.length);
    case data::FieldKind::kFloat:
    case data::FieldKind::kBcd:
      // With four decimals the pattern is "0.####". The point settings are used here, while times
      // and timestamps below use the dataset's own settings.
      return field.IsNull()
                 ? std::string(column.length, ' ')
                 : NumberText(PatternedText(field, "0." + std::string(column.decimals, '#'), point),
                              column.length);
    case data::FieldKind::kDate:
      return YyyyMmDd(field);
    case data::FieldKind::kTime:
      return Padded(coded(PatternedText(field, formats.time_format, Settings())), column.length);
    case data::FieldKind::kTimestamp:
      // Follows the choice made in BuildStructure: a D column takes the eight digits of the date
      // and drops the time of day.
      return column.type == 'D'
                 ? YyyyMmDd(field)
                 : Padded(coded(PatternedText(field, formats.date_time_format, Settings())), column.length);
    case data::FieldKind::kBoolean:
      return field.IsNull() ? " " : field.AsBoolean() ? "T" : "F";
    case data::FieldKind::kMemo:
      return coded(PlainText(field, point));
    case data::FieldKind::kBlob:
    case data::FieldKind::kGraphic:
      return PlainText(field, point);  // bytes as they are
  }
  return {};
}

bool TVDBFExport::Execute() {
  TVExport::Execute();
  BeginExport();
  std::vector<const data::Field*> fields;
  for (int i = 0; i < dataset->FieldCount(); ++i) {
    // The pointers refer to the dataset's own field objects, which show the values of the current
    // row. They can therefore be collected once and read again after each Next.
    if (dataset->GetField(i).visible()) {
      fields.push_back(&dataset->GetField(i));
    }
  }
  const std::vector<TBaseElem> structure = BuildStructure(fields);
  TDBF table(TableFileName(), structure, convert_to_dos ? kLanguageDriverOem : kLanguageDriverAnsi);
  std::vector<std::string> values(fields.size());
  int rec_no = 0;
  for (data::DataSet& source = *dataset; !source.Eof(); source.Next()) {
    for (std::size_t i = 0; i < fields.size(); ++i) {
      values[i] = ValueText(*fields[i], structure[i]);
    }
    table.AppendRecord(values);
    if (RowDone(++rec_no)) {
      // The record that ended the run is already written. Closing here stores the final record
      // count and reports a failed write, which the destructor would swallow.
      table.Close();
      return true;
    }
  }
  table.Close();
  EndExport();
  return true;
}

}  // namespace qvs
