/*
 * Turns the grid as shown into CSV or HTML text and writes that text to disk. ForEachLine is the
 * single walk over the grid: it hands titles, rows and footer to a formatter as lists of cell
 * texts, with flags marking the head and foot lines. Both formatters build the whole text in
 * memory, so the grid has been read completely before WriteFile opens the target.
 */
#include "gui/grid/grid_export.h"

#include <QSaveFile>
#include <stdexcept>

#include "gui/grid/data_grid.h"

namespace gui {

namespace {

// Quotes a field only when it holds the separator, a quote or a line break. With ";" as separator,
// a;b becomes "a;b" and 5" pipe becomes "5"" pipe". Inner quotes are doubled before the outer pair
// is added, or the outer pair would be doubled too.
QString CsvField(const QString& text, QChar separator) {
  if (!text.contains(separator) && !text.contains(QLatin1Char('"')) && !text.contains(QLatin1Char('\n')) &&
      !text.contains(QLatin1Char('\r'))) {
    return text;
  }
  QString quoted = text;
  quoted.replace(QLatin1String("\""), QLatin1String("\"\""));
  return QLatin1Char('"') + quoted + QLatin1Char('"');
}

template <typename Cell>
void ForEachLine(const DataGrid& grid, const Cell& cell) {
  const std::vector<int> columns = grid.ShownColumns();
  // One buffer is refilled for every line, so a callback must use or copy the texts before it
  // returns.
  std::vector<QString> line;
  line.reserve(columns.size());
  for (const int c : columns) {
    line.push_back(grid.ColumnTitle(c));
  }
  cell(line, true, false);
  for (int row = 0; row < grid.RowCount(); ++row) {
    line.clear();
    for (const int c : columns) {
      line.push_back(grid.CellText(row, c));
    }
    cell(line, false, false);
  }
  if (grid.FooterVisible()) {
    line.clear();
    for (const int c : columns) {
      line.push_back(grid.FooterText(c));
    }
    cell(line, false, true);
  }
}

void WriteFile(const QString& path, const QString& text) {
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) {
    throw std::runtime_error("Cannot write " + path.toStdString() + ": " + file.errorString().toStdString());
  }
  // The byte-order mark lets spreadsheet programs recognise UTF-8.
  file.write("\xEF\xBB\xBF");
  file.write(text.toUtf8());
  // A write that failed earlier, for instance on a full disk, makes commit() fail as well, so this
  // one check covers both writes. Leaving without a commit drops the temporary file and keeps the
  // old target.
  if (!file.commit()) {
    throw std::runtime_error("Cannot write " + path.toStdString() + ": " + file.errorString().toStdString());
  }
}

}  // namespace

QString GridToCsv(const DataGrid& grid, QChar separator) {
  QString out;
  ForEachLine(grid, [&](const std::vector<QString>& cells, bool, bool) {
    QStringList fields;
    for (const QString& c : cells) {
      fields << CsvField(c, separator);
    }
    out += fields.join(separator) + QStringLiteral("\r\n");
  });
  return out;
}

QString GridToHtml(const DataGrid& grid, const QString& title) {
  QString out = QStringLiteral(
                    "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>%1</title>\n"
                    "<style>table{border-collapse:collapse}td,th{border:1px solid #999;padding:2px 4px}"
                    "th,tfoot td{background:#eee}</style>\n</head>\n<body>\n<table>\n")
                    .arg(title.toHtmlEscaped());
  ForEachLine(grid, [&](const std::vector<QString>& cells, bool head, bool foot) {
    const QString tag = head ? QStringLiteral("th") : QStringLiteral("td");
    out += foot ? QStringLiteral("<tfoot><tr>") : QStringLiteral("<tr>");
    for (const QString& c : cells) {
      // Both values go into a single arg() call, so a cell text that itself contains %1 or %2 is
      // not substituted again.
      out += QStringLiteral("<%1>%2</%1>").arg(tag, c.toHtmlEscaped());
    }
    out += foot ? QStringLiteral("</tr></tfoot>\n") : QStringLiteral("</tr>\n");
  });
  out += QStringLiteral("</table>\n</body>\n</html>\n");
  return out;
}

void ExportGridCsv(const DataGrid& grid, const QString& path, QChar separator) {
  WriteFile(path, GridToCsv(grid, separator));
}

void ExportGridHtml(const DataGrid& grid, const QString& path, const QString& title) {
  WriteFile(path, GridToHtml(grid, title));
}

}  // namespace gui
