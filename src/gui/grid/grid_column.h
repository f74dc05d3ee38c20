#pragma once

#include <QColor>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

namespace gui {

// How one column of a data grid looks and edits. Columns follow the model's columns one to one;
// the field name is the stable key that layouts are stored under.
struct GridColumn {
  QString field_name;
  QString title;
  int width = 80;
  // A width given by a stored layout, a window or the user: the grid no longer widens the column
  // to fit its values.
  bool sized = false;
  bool visible = true;
  // Floating, currency and fixed-point columns: the footer can sum them.
  bool numeric = false;
  // Integer columns: the decimal key is still replaced there.
  bool integral = false;
  int decimals = 2;  // of the footer sum
  // The footer text for the source rows shown; without it the column's values are added up and
  // written with `decimals` in the locale's form.
  std::function<QString(const std::vector<int>& source_rows)> footer_sum;
  bool read_only = false;
  bool check_box = false;
  bool ellipsis = false;  // the editor carries a "..." button
  // Pick list: the cell stores a key and shows the matching display text.
  QStringList pick_keys;
  QStringList pick_items;
  QString tooltip;
  // Colour of the title text (a window marks the column its quick filter applies to); none: the style's.
  std::optional<QColor> title_colour;
};

// The saved look of a grid.
struct GridColumnLayout {
  QString field_name;
  QString title;
  int width = 0;
  bool visible = false;
  int order = 0;
  bool operator==(const GridColumnLayout&) const = default;
};

struct GridLayout {
  std::vector<GridColumnLayout> columns;  // in model column order
  bool filter_visible = false;
  bool search_visible = false;
  bool operator==(const GridLayout&) const = default;
};

// Colours of one cell chosen by the window, and the state of a check box that the window keeps
// itself rather than in the cell's value.
struct CellStyle {
  std::optional<QColor> background;
  std::optional<QColor> foreground;
  bool bold = false;
  std::optional<bool> checked;
};

}  // namespace gui
