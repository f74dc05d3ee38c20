#pragma once

#include <QSortFilterProxyModel>
#include <functional>
#include <vector>

#include "gui/grid/grid_column.h"

namespace gui {

struct GridSortKey {
  int column;  // model column
  bool ascending = true;
  bool operator==(const GridSortKey&) const = default;
};

// Between the data model and the grid: the filter row, the search panel, multi-column local sort,
// pick-list texts, check boxes and cell colours.
class GridProxyModel : public QSortFilterProxyModel {
  Q_OBJECT
 public:
  using CellStyler = std::function<CellStyle(int source_row, int column)>;

  explicit GridProxyModel(QObject* parent = nullptr);

  std::vector<GridColumn>& columns() { return columns_; }
  const std::vector<GridColumn>& columns() const { return columns_; }
  void ResetColumns(std::vector<GridColumn> columns);

  // Filter row: per column, applied at once. An empty text drops the condition.
  void SetColumnFilter(int column, const QString& text);
  QString ColumnFilter(int column) const;
  void ClearFilters();
  // Search panel: rows holding the text in any visible column.
  void SetSearchText(const QString& text);
  const QString& search_text() const { return search_; }
  void SetColumnHidden(int column, bool hidden);

  // Sort keys in priority order; empty restores the model's order.
  void SetSortKeys(std::vector<GridSortKey> keys);
  const std::vector<GridSortKey>& sort_keys() const { return sort_keys_; }

  void SetCellStyler(CellStyler styler) { styler_ = std::move(styler); }
  // The row the indicator column marks (a row of this model, -1 for none).
  void SetMarkedRow(int row);
  // The role that gives a cell's raw value (numbers as numbers) for sorting, sums and check boxes.
  void SetValueRole(int role) { value_role_ = role; }
  QVariant Value(int source_row, int column) const;

  // Text a cell shows (pick lists translated, check boxes empty).
  QString DisplayText(int proxy_row, int column) const;
  // Sum of a column over the rows shown.
  double ColumnSum(int column) const;

  QVariant data(const QModelIndex& index, int role) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

 protected:
  bool filterAcceptsRow(int source_row, const QModelIndex& source_parent) const override;
  bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;

 private:
  QString SourceText(int source_row, int column) const;
  void Refilter();

  std::vector<GridColumn> columns_;
  std::vector<QString> filters_;
  std::vector<bool> hidden_;
  QString search_;
  std::vector<GridSortKey> sort_keys_;
  CellStyler styler_;
  int value_role_ = Qt::EditRole;
  int marked_row_ = -1;
};

// True when a cell passes the filter-row condition: "=x", "<>x", ">x", ">=x", "<x", "<=x" compare
// (as numbers when the cell holds a number and x reads as one), anything else is a case-insensitive
// "contains" on the text the cell shows.
bool MatchesFilter(const QVariant& value, const QString& text, const QString& condition);

}  // namespace gui
