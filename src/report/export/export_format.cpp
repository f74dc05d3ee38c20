/*
 * Links the save dialog, file names and writers through the kExportFormats table. A filter index
 * or an extension is turned into a format, a file name is made to fit it, and ExportReport hands
 * the report to that format's writer. Extensions are compared in lower case, so "REPORT.XLSX" is
 * recognised too.
 */
#include "report/export/export_format.h"

#include "base/files/replacing_file.h"
#include "base/text/codepage.h"
#include "report/export/delimited_export.h"
#include "report/export/html_export.h"
#include "report/export/image_export.h"
#include "report/export/odf_export.h"
#include "report/export/rtf_export.h"
#include "report/export/xlsx_export.h"
#include "report/render.h"
#include "report/report_value.h"

namespace report {

std::string ExportFilterText() {
  std::string filter;
  for (const ExportFormatInfo& info : kExportFormats) {
    // Each entry already holds a description and a pattern split by "|", so the same sign between
    // entries yields one flat list of pairs.
    filter += filter.empty() ? "" : "|";
    filter += info.filter;
  }
  return filter;
}

const ExportFormatInfo& ExportFormatAt(int filter_index) {
  if (filter_index < 1 || filter_index > static_cast<int>(kExportFormats.size())) {
    // Position 2 is the spreadsheet's row in the table; reordering the table would change this
    // default.
    return kExportFormats[2];
  }
  // The dialog counts from one: index 1 is the first row, RTF.
  return kExportFormats[static_cast<std::size_t>(filter_index - 1)];
}

ExportFormat ExportFormatOfFile(const std::filesystem::path& file, ExportFormat fallback) {
  std::string extension = file.extension().string();
  for (char& c : extension) {
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  // Tested apart because the table lists only ".xlsx".
  if (extension == ".xls") {
    return ExportFormat::kSpreadsheet;
  }
  if (extension == ".html") {
    return ExportFormat::kHtml;
  }
  for (const ExportFormatInfo& info : kExportFormats) {
    if (extension == info.extension) {
      return info.format;
    }
  }
  return fallback;
}

std::filesystem::path WithExportExtension(std::filesystem::path file, ExportFormat format) {
  std::string extension = file.extension().string();
  for (char& c : extension) {
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  // A name typed with the format's own extension is kept as typed (".htm" as well as ".html").
  for (const ExportFormatInfo& info : kExportFormats) {
    if (info.format == format &&
        (extension == info.extension || (format == ExportFormat::kHtml && extension == ".htm"))) {
      return file;
    }
  }
  for (const ExportFormatInfo& info : kExportFormats) {
    if (info.format == format) {
      // Replaces whatever follows the last dot, or adds the extension where there is none.
      // "sum.xls" becomes "sum.xlsx" for the spreadsheet, since the check above accepts only the
      // table's extension.
      file.replace_extension(info.extension);
    }
  }
  return file;
}

void ExportReport(const PreparedReport& report, ExportFormat format, const std::filesystem::path& file,
                  const std::string& title) {
  // There is no default branch, so a new ExportFormat needs its own case here or nothing is
  // written for it.
  switch (format) {
    case ExportFormat::kRtf:
      return WriteRtf(report, file);
    case ExportFormat::kPdf: {
      // WritePdf writes to the path it is given, so it gets the temporary one. If it throws,
      // Commit is not reached and the target keeps its old content.
      base::ReplacingFile output(file);
      WritePdf(report, output.TemporaryPath(), title);
      return output.Commit();
    }
    case ExportFormat::kSpreadsheet:
      return WriteXlsx(report, file);
    case ExportFormat::kHtml:
      return WriteHtml(report, file, title);
    case ExportFormat::kOds:
      return WriteOds(report, file);
    case ExportFormat::kOdt:
      return WriteOdt(report, file);
    case ExportFormat::kCsv:
      return WriteDelimited(report, file, ";", base::kAnsiCodePage);
    case ExportFormat::kText:
      return WriteDelimited(report, file, "\t", base::kAnsiCodePage);
  }
}

void WriteMonochromeBitmap(const PreparedReport& report, const std::filesystem::path& file, int dpi) {
  // Settings other than colour and resolution keep the defaults of ImageSettings.
  ImageSettings settings;
  settings.monochrome = true;
  settings.dpi = dpi;
  WriteReportImage(report, file, ImageFormat::kBmp, settings);
}

}  // namespace report
