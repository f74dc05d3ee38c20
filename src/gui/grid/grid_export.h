#pragma once

#include <QString>

namespace gui {

class DataGrid;

// The whole grid as shown (filtered rows, visible columns in their order, titles first, the footer
// last when it is on), written as UTF-8. Throws std::runtime_error when the file cannot be written;
// an existing file is replaced only once the new one is complete.
void ExportGridCsv(const DataGrid& grid, const QString& path, QChar separator = QLatin1Char(';'));
void ExportGridHtml(const DataGrid& grid, const QString& path, const QString& title = {});

QString GridToCsv(const DataGrid& grid, QChar separator = QLatin1Char(';'));
QString GridToHtml(const DataGrid& grid, const QString& title = {});

}  // namespace gui
