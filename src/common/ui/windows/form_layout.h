#pragma once

#include <functional>
#include <span>
#include <string>

#include "common/core/shop/field_labels.h"
#include "common/core/settings/settings_node.h"

class QObject;

namespace data {
class SqlDataSet;
}
namespace gui {
class AlignContainer;
class DataGrid;
}  // namespace gui

namespace common {

// The Tag of a component: a window marks grids (and their datasets) it manages itself with a
// non-zero "tag" property; 0 when it has none.
int ComponentTag(const QObject& component);

// The SQL dataset a grid shows, or null (another model, or none).
data::SqlDataSet* GridDataSet(const gui::DataGrid& grid);

// The layout of a grid under the window's layout node, keyed by the grid's name and then by field
// name. Columns of visible fields whose node is missing are hidden; the others take title, width,
// visibility and position from their node.
void LoadGridLayout(const TSettingsNode& form_settings, gui::DataGrid& grid);

// The window's own columns for a grid the layout does not describe: title, visibility and a starting
// width that the grid widens to the title and values.
void SetDefaultColumns(gui::DataGrid& grid, std::span<const TFieldLabel> labels);

using TLayoutLogFn = std::function<void(const std::string& text, int level)>;
// Replaces the grid's node. A visible column narrower than 15 pixels is stored hidden with width 50
// (it could not be found again otherwise); a column that cannot be stored is logged and skipped.
void SaveGridLayout(const TSettingsNode& form_settings, const gui::DataGrid& grid, const TLayoutLogFn& log);

// Sizes of the docked panels of pnlMain from "Aligns" (Height for top and bottom, Width for left and
// right); only when the layout has that node.
void LoadAligns(const TSettingsNode& form_settings, gui::AlignContainer& panel);
void SaveAligns(const TSettingsNode& form_settings, const gui::AlignContainer& panel);

}  // namespace common
