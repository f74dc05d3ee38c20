// The export filters of qvsc_ExportReport and their options. An option of a filter that has no
// counterpart in this system's writers (PDF Outline, HTML Navigator, ...) is read and has no effect.
#include "scriptrunner/block/run/tools/report_filters.h"

#include <array>

#include "base/text/codepage.h"
#include "report/export/delimited_export.h"
#include "report/export/html_export.h"
#include "report/export/image_export.h"
#include "report/export/rtf_export.h"
#include "report/export/text_layout_export.h"
#include "report/export/xlsx_export.h"
#include "report/export/xml_spreadsheet_export.h"
#include "report/render.h"
#include "scriptrunner/toolbox/option_lists.h"

namespace qvs {
namespace {

using Options = TMyStringList;
using Path = std::filesystem::path;
using Report = report::PreparedReport;

// The OEM code page lacks letters of the ANSI one (the Ukrainian і): they are transliterated.
std::string CodePage(const Options& options) {
  return options.GetBoolValue("OEMCodePage", false) ? std::string(base::kOemCodePage) + "//TRANSLIT"
                                                    : std::string(base::kAnsiCodePage);
}

void Pdf(const Report& r, const Path& file, const Options& options) {
  report::WritePdf(r, file, r.name, options.GetStrValue("Subject", ""));
}

void Text(const Report& r, const Path& file, const Options& options) {
  report::TextLayoutSettings settings;
  settings.empty_lines = options.GetBoolValue("EmptyLines", false);
  settings.frames = options.GetBoolValue("Frames", false);
  settings.page_breaks = options.GetBoolValue("PageBreaks", true);
  settings.code_page = CodePage(options);
  report::WriteTextLayout(r, file, settings);
}

void Csv(const Report& r, const Path& file, const Options& options) {
  report::WriteDelimited(r, file, options.GetStrValue("Separator", ";"), CodePage(options));
}

void Html(const Report& r, const Path& file, const Options& options) {
  report::HtmlSettings settings;
  settings.fills = options.GetBoolValue("Background", false);
  settings.pictures = options.GetBoolValue("ExportPictures", true);
  settings.styles = options.GetBoolValue("ExportStyles", true);
  report::WriteHtml(r, file, r.name, settings);
}

report::SpreadsheetSettings Spreadsheet(const Options& options) {
  report::SpreadsheetSettings settings;
  settings.styles = options.GetBoolValue("ExportStyles", true);
  settings.page_breaks = options.GetBoolValue("PageBreaks", true);
  return settings;
}

// The workbook is written in the Office Open XML form, which every current spreadsheet program
// reads, under the name given.
void Xls(const Report& r, const Path& file, const Options& options) {
  report::WriteXlsx(r, file, Spreadsheet(options));
}

void XmlXls(const Report& r, const Path& file, const Options& options) {
  report::WriteXmlSpreadsheet(r, file, Spreadsheet(options));
}

void Rtf(const Report& r, const Path& file, const Options& options) {
  report::RtfSettings settings;
  settings.page_breaks = options.GetBoolValue("PageBreaks", true);
  settings.pictures = options.GetBoolValue("ExportPictures", true);
  report::WriteRtf(r, file, settings);
}

report::ImageSettings Image(const Options& options) {
  report::ImageSettings settings;
  settings.crop = options.GetBoolValue("CropImages", false);
  settings.monochrome = options.GetBoolValue("Monochrome", false);
  return settings;
}

template <report::ImageFormat kFormat>
void Picture(const Report& r, const Path& file, const Options& options) {
  report::ImageSettings settings = Image(options);
  if constexpr (kFormat == report::ImageFormat::kJpeg) {
    // Quality, when given, wins over JPEGQuality.
    settings.jpeg_quality = options.GetIntValue("Quality", options.GetIntValue("JPEGQuality", 90));
  }
  report::WriteReportImage(r, file, kFormat, settings);
}

using FilterWriter = void (*)(const Report&, const Path&, const Options&);

constexpr std::array<FilterWriter, kReportFilterCount> kFilters = {
    Pdf,                                  // erPDF
    Text,                                 // erTXT
    Csv,                                  // erCSV
    Html,                                 // erHTML
    Xls,                                  // erXLS
    XmlXls,                               // erXML_XLS
    Rtf,                                  // erRTF
    Picture<report::ImageFormat::kBmp>,   // erBMP
    Picture<report::ImageFormat::kJpeg>,  // erJPEG
    Picture<report::ImageFormat::kTiff>,  // erTIFF
    Picture<report::ImageFormat::kGif>,   // erGIF
};

}  // namespace

void ExportReportWithFilter(const report::PreparedReport& report, const std::filesystem::path& file,
                            std::uint32_t type, const std::string& options_text) {
  Options options;
  options.SetOptionsText(options_text);
  kFilters.at(type)(report, file, options);
}

}  // namespace qvs
