/*
 * Writes the visible fields of a dataset to an .xlsx workbook through libxlsxwriter.
 * WriteDatasetXlsx checks its input, opens the workbook at a temporary path, and lets DatasetSheet
 * set widths, captions and cells row by row. Any failure is thrown as an exception, and the target
 * is committed after the workbook has closed without error.
 */
#include "scriptrunner/export/xlsx_dataset_export.h"

#include <xlsxwriter.h>

#include <cmath>
#include <memory>
#include <stdexcept>
#include <vector>

#include "base/files/replacing_file.h"
#include "data/dataset.h"
#include "data/field.h"
#include "scriptrunner/export/excel_xml_export.h"
#include "scriptrunner/export/markup_escape.h"
#include "scriptrunner/export/value_text.h"
#include "sql/utf8_text.h"

namespace qvs {
namespace {

// Digits past this a double cannot hold.
constexpr double kExactDoubleLimit = 9007199254740992.0;  // 2^53

// An exact number whose digits a double holds.
bool FitsDouble(const data::Field& field) {
  // The test is on the unscaled digits, not on the value: 90071992547409.91 passes as
  // 9007199254740991, while 9007199254740993 is refused. Converting before taking the absolute
  // value avoids overflow on the most negative integer, which has no positive counterpart.
  const fb::Numeric n = field.AsNumeric();
  return std::abs(static_cast<double>(n.value)) < kExactDoubleLimit;
}

// Closes and frees the workbook when an exception leaves the export early. The error code is
// dropped here, since Commit is not reached on that path.
struct WorkbookCloser {
  void operator()(lxw_workbook* workbook) const { workbook_close(workbook); }
};

// Maps fields to typed cells of one worksheet. It owns neither the workbook nor the file name, so
// both must outlive it. Rows must be written in ascending order, because constant-memory mode
// flushes a row once a later one begins.
class DatasetSheet {
 public:
  DatasetSheet(lxw_workbook* workbook, const std::string& file_name)
      : workbook_(workbook), file_name_(file_name) {
    sheet_ = workbook_add_worksheet(workbook, nullptr);
    bold_ = Format(nullptr, true);
    date_ = Format("dd.mm.yyyy", false);
    time_ = Format("hh:mm:ss", false);
    stamp_ = Format("dd.mm.yyyy hh:mm:ss", false);
  }

  void Caption(lxw_col_t column, const data::Field& field) {
    Check(worksheet_write_string(sheet_, 0, column, EnsureUTF8(field.name()).c_str(), bold_));
  }

  void Width(lxw_col_t column, const data::Field& field) {
    Check(worksheet_set_column(sheet_, column, column, DisplayWidth(field) + 1, nullptr));
  }

  void Write(lxw_row_t row, lxw_col_t column, const data::Field& field) {
    // Null writes no cell at all, so it does not turn into a zero or a text.
    if (field.IsNull()) {
      return;
    }
    switch (field.kind()) {
      case data::FieldKind::kBlob:
      case data::FieldKind::kGraphic:
        return;
      case data::FieldKind::kBoolean:
        Check(worksheet_write_boolean(sheet_, row, column, field.AsBoolean(), nullptr));
        return;
      case data::FieldKind::kDate:
        // Dates and times are stored as serial numbers, and the format is what makes them read as
        // such: 0.5 with time_ shows 12:00:00. Without it the cell would show a bare number.
        return Number(row, column, field.AsDateTime(), date_);
      case data::FieldKind::kTime:
        return Number(row, column, field.AsDateTime(), time_);
      case data::FieldKind::kTimestamp:
        return Number(row, column, field.AsDateTime(), stamp_);
      default:
        break;
    }
    // The kind is checked before FitsDouble, so AsNumeric is not called on texts. Floats skip the
    // digit test because they are doubles already.
    if (field.kind() == data::FieldKind::kFloat || (IsNumberKind(field.kind()) && FitsDouble(field))) {
      return Number(row, column, field.AsFloat(), nullptr);
    }
    // Exact numbers a double would change keep their digits as text.
    std::string text = IsNumberKind(field.kind())
                           ? PlainText(field, PointSettings(field.dataset().format_settings()))
                           : EnsureUTF8(field.AsString());
    // Tab, line feed and carriage return survive this; the other control bytes cannot stand in the
    // sheet's XML.
    std::erase_if(text, IsXmlForbiddenControl);
    Check(worksheet_write_string(sheet_, row, column, text.c_str(), nullptr));
  }

 private:
  // A null pattern keeps the library's general number format.
  lxw_format* Format(const char* pattern, bool bold) {
    lxw_format* format = workbook_add_format(workbook_);
    if (pattern != nullptr) {
      format_set_num_format(format, pattern);
    }
    if (bold) {
      format_set_bold(format);
    }
    return format;
  }

  void Number(lxw_row_t row, lxw_col_t column, double value, lxw_format* format) {
    Check(worksheet_write_number(sheet_, row, column, value, format));
  }

  // Library calls report failure by return code; passing them through here stops the export at the
  // first failed cell instead of leaving a gap.
  void Check(lxw_error error) const {
    if (error != LXW_NO_ERROR) {
      throw std::runtime_error("Cannot write the workbook " + file_name_ + ": " + lxw_strerror(error));
    }
  }

  lxw_workbook* workbook_;
  const std::string& file_name_;
  lxw_worksheet* sheet_ = nullptr;
  lxw_format* bold_ = nullptr;  // formats are owned by the workbook
  lxw_format* date_ = nullptr;
  lxw_format* time_ = nullptr;
  lxw_format* stamp_ = nullptr;
};

}  // namespace

void WriteDatasetXlsx(data::DataSet& dataset, const std::string& file_name, bool omit_captions) {
  if (file_name.empty()) {
    throw std::runtime_error("Invalid file name!");
  }
  if (!dataset.Active()) {
    throw std::runtime_error("Dataset not active!");
  }
  // A field's index in this list is its worksheet column, so hidden fields leave no empty columns.
  std::vector<const data::Field*> fields;
  for (int i = 0; i < dataset.FieldCount(); ++i) {
    if (dataset.GetField(i).visible()) {
      fields.push_back(&dataset.GetField(i));
    }
  }
  if (fields.size() > LXW_COL_MAX) {
    throw std::runtime_error("The dataset has more columns than a worksheet holds");
  }
  // Declared before the workbook, so that on an exception the workbook is closed first and the
  // temporary file is no longer in use when this object is destroyed.
  base::ReplacingFile output(file_name);
  // Rows are written in order and leave memory as they are: the library keeps one row, with its
  // texts in the row rather than in a shared table, and the rest in a file beside the target.
  std::string folder = output.TemporaryPath().parent_path().string();
  // A bare file name has no parent path; "." stands for the current directory.
  if (folder.empty()) {
    folder = ".";
  }
  lxw_workbook_options options{};
  options.constant_memory = LXW_TRUE;
  // Only a pointer into `folder` is stored, so the string must stay unchanged and alive while the
  // options are used.
  options.tmpdir = folder.data();
  std::unique_ptr<lxw_workbook, WorkbookCloser> workbook(
      workbook_new_opt(output.TemporaryPath().c_str(), &options));
  if (!workbook) {
    throw std::runtime_error("Cannot create the workbook " + file_name);
  }
  DatasetSheet sheet(workbook.get(), file_name);
  for (std::size_t c = 0; c < fields.size(); ++c) {
    sheet.Width(static_cast<lxw_col_t>(c), *fields[c]);
    if (!omit_captions) {
      sheet.Caption(static_cast<lxw_col_t>(c), *fields[c]);
    }
  }
  // Row 0 belongs to the captions when they are written.
  lxw_row_t row = omit_captions ? 0 : 1;
  for (dataset.First(); !dataset.Eof(); dataset.Next(), ++row) {
    // The caption row counts towards the limit: a sheet of 1048576 rows takes 1048575 records
    // under captions.
    if (row >= LXW_ROW_MAX) {
      throw std::runtime_error("The dataset has more rows than a worksheet holds");
    }
    for (std::size_t c = 0; c < fields.size(); ++c) {
      sheet.Write(row, static_cast<lxw_col_t>(c), *fields[c]);
    }
  }
  // release() comes first so that WorkbookCloser cannot close the workbook a second time. The
  // library assembles the file during this call, so its result has to be checked before the
  // commit.
  const lxw_error closed = workbook_close(workbook.release());
  if (closed != LXW_NO_ERROR) {
    throw std::runtime_error("Cannot write the workbook " + file_name + ": " + lxw_strerror(closed));
  }
  output.Commit();
}

}  // namespace qvs
