#pragma once

#include <QString>
#include <functional>

namespace gui {

class DataGrid;

// Fills the grid's title menu with the standard items: column chooser, filter row, search panel,
// odd-row colour, footer sums, CSV and HTML export (file names asked through the prompter).
void SetupGridMenu(DataGrid& grid, std::function<void()> column_chooser);

// Asks for a file name through the prompter and exports the grid; false when cancelled.
bool ExportGridWithDialog(DataGrid& grid, bool html);

// `path` with its last extension replaced by `extension` (".csv").
QString ChangeFileExt(const QString& path, const QString& extension);

}  // namespace gui
