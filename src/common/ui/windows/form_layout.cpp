/*
 * Carries a grid's column setup and the sizes of docked panels between the widgets and a window's
 * settings node. Saving walks the header by visual position and writes each column's state under
 * its field name. Loading reads those nodes back by column index, gathers the stored positions and
 * applies them together at the end. Both directions use the same test of which columns count, so a
 * column of a hidden field is neither read nor written.
 */
#include "common/ui/windows/form_layout.h"

#include <QHeaderView>
#include <QObject>
#include <QVariant>
#include <algorithm>
#include <utility>
#include <vector>

#include "common/core/shop/shop_codes.h"
#include "data/sql_dataset.h"
#include "gui/widgets/align_container.h"
#include "gui/grid/data_grid.h"
#include "gui/grid/dataset_model.h"
#include "gui/grid/grid_view.h"

namespace common {
namespace {

// The limit is exclusive: a visible column of 14 pixels is stored hidden with width 50, one of 15
// is stored as it is.
constexpr int kNarrowColumn = 15;
constexpr int kNarrowColumnStoredWidth = 50;

std::string S(const QString& text) {
  return text.toStdString();
}

// Columns the user handles: those of visible fields (a grid over another model: all of them).
bool IsLayoutColumn(const gui::DataGrid& grid, int column) {
  const data::SqlDataSet* dataset = GridDataSet(grid);
  if (dataset == nullptr) {
    return true;
  }
  // A column whose field the dataset does not have counts as not handled, just like one whose
  // field is invisible.
  const data::Field* field = dataset->FindField(S(grid.Column(column).field_name));
  return field != nullptr && field->visible();
}

bool IsVertical(gui::Align align) {
  return align == gui::Align::kTop || align == gui::Align::kBottom;
}

// Columns with an order take that position; the others keep their sequence in the free positions.
void PlaceColumns(gui::DataGrid& grid, std::vector<std::pair<int, int>> orders) {
  // Pairs compare by order first and then by column index, so equal orders are settled by index:
  // (0, 4) and (0, 2) put column 2 before column 4.
  std::stable_sort(orders.begin(), orders.end());
  QHeaderView* header = grid.view()->horizontalHeader();
  std::vector<int> others;
  // Collected in visual sequence, not by logical index, so columns without an order keep the
  // arrangement they have on screen now.
  for (int position = 0; position < header->count(); ++position) {
    const int column = header->logicalIndex(position);
    if (std::none_of(orders.begin(), orders.end(), [column](const auto& o) { return o.second == column; })) {
      others.push_back(column);
    }
  }
  std::size_t next_ordered = 0;
  std::size_t next_other = 0;
  // Filling the positions from the left moves only columns that are not placed yet.
  for (int position = 0; position < header->count(); ++position) {
    // With columns 0 to 3 and the single order (2, 0), positions 0 and 1 take columns 1 and 2,
    // position 2 takes column 0 and position 3 takes column 3. The second test lets an order
    // beyond the last position, such as 9 in a four-column grid, be used once the others run out,
    // and keeps others[] from being read past its end.
    const bool take_ordered = next_ordered < orders.size() &&
                              (orders[next_ordered].first <= position || next_other >= others.size());
    const int column = take_ordered ? orders[next_ordered++].second : others[next_other++];
    header->moveSection(header->visualIndex(column), position);
  }
}

}  // namespace

int ComponentTag(const QObject& component) {
  // A missing property gives an invalid QVariant, and its toInt() is 0, as it is for text that is
  // not a number.
  return component.property("tag").toInt();
}

data::SqlDataSet* GridDataSet(const gui::DataGrid& grid) {
  const auto* model = qobject_cast<const gui::DataSetModel*>(grid.source_model());
  return model != nullptr ? dynamic_cast<data::SqlDataSet*>(model->dataset()) : nullptr;
}

// A column without a node still gets the fallbacks: empty title, width 0, hidden. It gets no
// order, so it fills a position the ordered columns leave free.
void LoadGridLayout(const TSettingsNode& form_settings, gui::DataGrid& grid) {
  const TSettingsNode grid_node = form_settings.Node(S(grid.objectName()));
  grid.SetFilterRowVisible(grid_node.GetBool("VisibleFilter", false));
  grid.SetSearchPanelVisible(grid_node.GetBool("VisibleSearch", false));
  std::vector<std::pair<int, int>> orders;  // order, column
  for (int column = 0; column < grid.ColumnCount(); ++column) {
    if (!IsLayoutColumn(grid, column)) {
      continue;
    }
    const TSettingsNode node = grid_node.Node(S(grid.Column(column).field_name));
    grid.SetColumnTitle(column, QString::fromStdString(node.GetStr("Title", "")));
    grid.SetColumnWidth(column, node.GetInt("Width", 0));
    grid.SetColumnVisible(column, node.GetBool("Visible", false));
    // A node that exists but has no "Order" counts as order 0 and moves towards the left edge.
    if (!node.IsNil()) {
      orders.emplace_back(node.GetInt("Order", 0), column);
    }
  }
  // Placing waits until all orders are known, because each position depends on the whole set.
  PlaceColumns(grid, std::move(orders));
}

void SetDefaultColumns(gui::DataGrid& grid, std::span<const TFieldLabel> labels) {
  for (const TFieldLabel& label : labels) {
    const int column = grid.ColumnIndex(QString::fromLatin1(label.name));
    // A label whose field has no column in this grid is skipped, so one list of labels may name
    // more fields than the grid shows.
    if (column >= 0) {
      grid.SetColumnTitle(column, QString::fromUtf8(label.label));
      grid.SetColumnVisible(column, label.shown);
      grid.SetDefaultColumnWidth(column, label.width);
    }
  }
}

void SaveGridLayout(const TSettingsNode& form_settings, const gui::DataGrid& grid, const TLayoutLogFn& log) {
  const TSettingsNode grid_node = form_settings.AddOrSetMapping(S(grid.objectName()));
  grid_node.SetValue("VisibleFilter", grid.FilterRowVisible());
  grid_node.SetValue("VisibleSearch", grid.SearchPanelVisible());
  const QHeaderView* header = grid.view()->horizontalHeader();
  // The stored order is the visual position among all header sections, skipped ones included, so
  // the numbers may have gaps; PlaceColumns copes with them.
  for (int position = 0; position < header->count(); ++position) {
    const int column = header->logicalIndex(position);
    if (!IsLayoutColumn(grid, column)) {
      continue;
    }
    // The try block stands inside the loop so that a column that fails does not stop the ones
    // after it.
    try {
      const TSettingsNode node = grid_node.AddOrSetMapping(S(grid.Column(column).field_name));
      const bool visible = grid.ColumnVisible(column);
      const int width = grid.ColumnWidth(column);
      // Only visible columns are tested: a hidden one keeps its real width, even below the limit.
      const bool narrow = visible && width < kNarrowColumn;
      node.SetValue("Visible", visible && !narrow);
      node.SetValue("Width", narrow ? kNarrowColumnStoredWidth : width);
      node.SetValue("Order", position);
      node.SetValue("Title", S(grid.ColumnTitle(column)));
    } catch (const std::exception&) {
      // Calling an empty std::function throws, and from here that would end the loop, so a caller
      // may pass no log.
      if (log) {
        log(S(QStringLiteral("Помилка при зберіганні налаштувань для стовпчика %1 - \"%2\"")
                  .arg(column)
                  .arg(grid.ColumnTitle(column))),
            CodeOf(LogLevel::kNormal));
      }
    }
  }
}

void LoadAligns(const TSettingsNode& form_settings, gui::AlignContainer& panel) {
  const TSettingsNode aligns = form_settings.Node("Aligns");
  if (aligns.IsNil()) {
    return;
  }
  for (QWidget* child : panel.DockedChildren()) {
    panel.SetDockedSize(child, aligns.GetInt(IsVertical(panel.AlignOf(child)) ? "Height" : "Width", 0));
  }
}

void SaveAligns(const TSettingsNode& form_settings, const gui::AlignContainer& panel) {
  const TSettingsNode aligns = form_settings.Node("Aligns");
  if (aligns.IsNil()) {
    return;
  }
  for (QWidget* child : panel.DockedChildren()) {
    aligns.SetValue(IsVertical(panel.AlignOf(child)) ? "Height" : "Width", panel.DockedSize(child));
  }
}

}  // namespace common
