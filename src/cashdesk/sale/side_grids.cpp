/*
 * Creates named grids and gives their fields captions, adding default columns where no layout is
 * stored.
 */
#include "cashdesk/sale/side_grids.h"

#include <algorithm>

#include "data/dataset.h"
#include "gui/grid/data_grid.h"

namespace cashdesk {

std::unique_ptr<gui::DataGrid> NamedGrid(const char* name) {
  auto grid = std::make_unique<gui::DataGrid>();
  grid->setObjectName(QString::fromLatin1(name));
  return grid;
}

void ApplyGridLabels(gui::DataGrid& grid, data::DataSet& dataset, std::span<const common::TFieldLabel> labels,
                     const common::TSettingsNode& form_settings) {
  common::ApplyFieldLabels(dataset, labels);
  // The grid's object name is the key of its stored layout, so the name must be set before this
  // call. A stored layout keeps its own columns.
  if (!form_settings.Node(grid.objectName().toStdString()).IsNil()) {
    return;
  }
  for (const common::TFieldLabel& label : labels) {
    const int column = grid.ColumnIndex(QString::fromLatin1(label.name));
    // A label without a column in this grid is passed over.
    if (column >= 0) {
      grid.SetColumnTitle(column, QString::fromUtf8(label.label));
      grid.SetColumnVisible(column, label.shown);
      // A caption is never cut at the desk's font.
      grid.SetColumnWidth(column, std::max(label.width, grid.TitleWidth(QString::fromUtf8(label.label))));
    }
  }
}

}  // namespace cashdesk
