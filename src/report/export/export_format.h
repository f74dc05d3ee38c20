#pragma once

#include <array>
#include <filesystem>
#include <string>

#include "report/prepared.h"

namespace report {

// The formats a report exports to, in the order of the save dialog's filter.
enum class ExportFormat { kRtf, kPdf, kSpreadsheet, kHtml, kOds, kOdt, kCsv, kText };

struct ExportFormatInfo {
  ExportFormat format;
  const char* filter;     // "description|*.ext" as the save dialog shows it
  const char* extension;  // what the written file's name ends with
};

inline constexpr std::array<ExportFormatInfo, 8> kExportFormats{{
    {ExportFormat::kRtf, "Розширений текстовий формат (RTF)|*.rtf", ".rtf"},
    {ExportFormat::kPdf, "Міжплатформний формат документів (PDF)|*.pdf", ".pdf"},
    // Spreadsheets are written as Office Open XML; every current spreadsheet program reads it.
    {ExportFormat::kSpreadsheet, "Електронна таблиця XLSX|*.xlsx", ".xlsx"},
    {ExportFormat::kHtml, "Веб-сторінка HTML|*.html", ".html"},
    {ExportFormat::kOds, "Електронна таблиця ODS|*.ods", ".ods"},
    {ExportFormat::kOdt, "Документ ODT|*.odt", ".odt"},
    {ExportFormat::kCsv, "Текстовий файл з розділювачами|*.csv", ".csv"},
    {ExportFormat::kText, "Простий текстовий файл|*.txt", ".txt"},
}};

// The whole filter text of the save dialog: the eight entries joined by "|".
std::string ExportFilterText();

// The entry of a one-based filter index as the save dialog reports it; the spreadsheet for an index
// out of range.
const ExportFormatInfo& ExportFormatAt(int filter_index);

// The format a file name's extension names (".xls" counts as the spreadsheet); `fallback` otherwise.
ExportFormat ExportFormatOfFile(const std::filesystem::path& file, ExportFormat fallback);

// `file` with its extension replaced by the format's, unless it already names the format.
std::filesystem::path WithExportExtension(std::filesystem::path file, ExportFormat format);

// Writes the report in the format, whole or not at all. CSV is ";"-separated, plain text
// TAB-separated, both in the ANSI code page. PDF needs a QGuiApplication.
void ExportReport(const PreparedReport& report, ExportFormat format, const std::filesystem::path& file,
                  const std::string& title);

// Every page, one under the other, as one black-and-white bitmap (BMP).
void WriteMonochromeBitmap(const PreparedReport& report, const std::filesystem::path& file, int dpi = 150);

}  // namespace report
