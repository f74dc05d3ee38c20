/*
 * Writes the current look of one window into the settings tree as its default layout.
 * AddWindowDefaults makes the window's node, fills it grid by grid and ends with the docked
 * panels. For each grid AddGridDefaults must run before WidenToTitles, which reads back the titles
 * and widths just written.
 */
#include "common/ui/windows/window_defaults.h"

#include "common/core/settings/app_settings.h"
#include "common/ui/windows/form_layout.h"
#include "common/ui/windows/window_base.h"
#include "data/sql_dataset.h"
#include "gui/grid/data_grid.h"
#include "gui/widgets/align_container.h"

namespace common {
namespace {

void AddGridDefaults(const TSettingsNode& form_node, const gui::DataGrid& grid) {
  data::SqlDataSet* dataset = GridDataSet(grid);
  if (dataset == nullptr) {
    return;
  }
  if (!dataset->Active() && !dataset->select_sql().empty()) {
    dataset->Open();
  }
  // A dataset that has no query or stays closed offers no fields to describe, so its grid gets no
  // node.
  if (!dataset->Active()) {
    return;
  }
  const TSettingsNode grid_node = form_node.AddOrSetMapping(grid.objectName().toStdString());
  grid_node.SetValue("VisibleFilter", false);
  grid_node.SetValue("VisibleSearch", false);
  for (int i = 0; i < dataset->FieldCount(); ++i) {
    const data::Field& field = dataset->GetField(i);
    if (!field.visible()) {
      continue;
    }
    const int column = grid.ColumnIndex(QString::fromStdString(field.name()));
    const TSettingsNode node = grid_node.AddOrSetMapping(field.name());
    node.SetValue("Title", field.display_label());
    // A visible field without a grid column starts at width 0.
    node.SetValue("Width", column >= 0 ? grid.ColumnWidth(column) : 0);
    node.SetValue("Order", i);
    node.SetValue("Visible", field.tag() == 1);
  }
}

void AddAlignDefaults(const TSettingsNode& form_node, const gui::AlignContainer& panel) {
  for (const QWidget* child : panel.DockedChildren()) {
    const gui::Align align = panel.AlignOf(child);
    const TSettingsNode aligns = form_node.AddOrSetMapping("Aligns");
    // A panel docked at the top or bottom is sized by its height, any other by its width.
    if (align == gui::Align::kTop || align == gui::Align::kBottom) {
      aligns.SetValue("Height", panel.DockedSize(child));
    } else {
      aligns.SetValue("Width", panel.DockedSize(child));
    }
  }
}

void WidenToTitles(const TSettingsNode& form_node, const gui::DataGrid& grid, int title_points) {
  const TSettingsNode grid_node = form_node.Node(grid.objectName().toStdString());
  if (!grid_node.IsMapping()) {
    return;
  }
  for (int i = 0; i < grid_node.Count(); ++i) {
    const TSettingsNode node = grid_node.ValueAt(i);
    // Skips the plain values VisibleFilter and VisibleSearch, which sit beside the column nodes,
    // and columns that are not shown.
    if (!node.IsMapping() || !node.GetBool("Visible", false)) {
      continue;
    }
    const int title = grid.TitleWidthAt(QString::fromStdString(node.GetStr("Title", "")), title_points);
    // Widths only grow: 40 under a title 55 wide becomes 55, while 80 stays.
    if (node.GetInt("Width", 0) < title) {
      node.SetValue("Width", title);
    }
  }
}

}  // namespace

void AddWindowDefaults(TAppSettings& settings, const TfrmParentBase& window, int title_points) {
  const TSettingsNode form_node = settings.Root().AddOrSetMapping(window.ClassName().toStdString());
  form_node.SetValue("Title", window.windowTitle().toStdString());
  form_node.SetValue("Readonly", false);
  window.AddOwnDefaults(form_node);
  for (const gui::DataGrid* grid : window.findChildren<gui::DataGrid*>()) {
    AddGridDefaults(form_node, *grid);
    WidenToTitles(form_node, *grid, title_points);
  }
  if (const auto* panel = window.findChild<gui::AlignContainer*>(QStringLiteral("pnlMain"))) {
    AddAlignDefaults(form_node, *panel);
  }
}

}  // namespace common
