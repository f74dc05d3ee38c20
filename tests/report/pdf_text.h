#pragma once

#include <QGuiApplication>
#include <QProcess>
#include <QStringList>
#include <filesystem>
#include <string>
#include <vector>

namespace report::testing {

// QPdfWriter and font lookups need an application object; one for the whole test program.
inline void EnsureGuiApplication() {
  if (QGuiApplication::instance() == nullptr) {
    // Tests never need a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
      qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    static int argc = 1;
    static char name[] = "report_tests";
    static char* argv[] = {name, nullptr};
    static QGuiApplication app(argc, argv);
  }
}

// Output of a poppler tool run on a file.
inline std::string RunTool(const QString& tool, const QStringList& args) {
  QProcess process;
  process.start(tool, args);
  if (!process.waitForFinished(60000) || process.exitCode() != 0) {
    return "<" + tool.toStdString() + " failed: " + process.readAllStandardError().toStdString() + ">";
  }
  return process.readAllStandardOutput().toStdString();
}

// Lines of each page as pdftotext -layout sees them, with runs of spaces squeezed to one.
inline std::vector<std::vector<std::string>> PdfPages(const std::filesystem::path& pdf) {
  const std::string text =
      RunTool("pdftotext", {"-layout", "-enc", "UTF-8", QString::fromStdString(pdf.string()), "-"});
  std::vector<std::vector<std::string>> pages(1);
  std::string line;
  const auto flush = [&] {
    std::string squeezed;
    for (const char c : line) {
      if (c == ' ' && (squeezed.empty() || squeezed.back() == ' ')) {
        continue;
      }
      squeezed += c;
    }
    while (!squeezed.empty() && squeezed.back() == ' ') {
      squeezed.pop_back();
    }
    if (!squeezed.empty()) {
      pages.back().push_back(squeezed);
    }
    line.clear();
  };
  // No-break spaces (thousands) read as plain ones.
  std::string plain;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text.compare(i, 2, "\xC2\xA0") == 0) {
      plain += ' ';
      ++i;
    } else {
      plain += text[i];
    }
  }
  for (const char c : plain) {
    if (c == '\f') {
      flush();
      pages.emplace_back();
    } else if (c == '\n') {
      flush();
    } else {
      line += c;
    }
  }
  flush();
  if (pages.back().empty()) {
    pages.pop_back();
  }
  return pages;
}

}  // namespace report::testing
