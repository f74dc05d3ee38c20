#pragma once

#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <vector>

#include "gui/grid/grid_column.h"
#include "gui/grid/grid_proxy.h"

namespace data {
class Field;
}

namespace gui {

class DataSetModel;
class GridDelegate;
class GridFooter;
class GridView;

// A data grid over any table model: stored layout per field, local multi-column sort, a filter row
// under the titles, a hidden search panel, a footer row with sums, odd-row colour, pick-list,
// ellipsis and check-box columns, a colour callback per cell and a title menu.
class DataGrid : public QWidget {
  Q_OBJECT
 public:
  explicit DataGrid(QWidget* parent = nullptr);
  ~DataGrid() override;

  // Columns follow the model's columns; without descriptions they are taken from its titles.
  void SetModel(QAbstractItemModel* model, std::vector<GridColumn> columns = {});
  // Columns from the dataset's fields (title, visibility, kind, read-only); the grid's current row
  // and the dataset's cursor move together.
  void SetModel(DataSetModel* model);
  QAbstractItemModel* source_model() const { return source_; }
  GridProxyModel* proxy() const { return proxy_; }
  GridView* view() const { return view_; }

  int ColumnCount() const { return static_cast<int>(proxy_->columns().size()); }
  const GridColumn& Column(int column) const {
    return proxy_->columns().at(static_cast<std::size_t>(column));
  }
  // -1 when no column has the field.
  int ColumnIndex(const QString& field_name) const;
  // Changes a column's editing (pick list, ellipsis, check box, read-only, tooltip, numeric kind).
  void UpdateColumn(int column, const std::function<void(GridColumn&)>& change);

  // Layout.
  QString ColumnTitle(int column) const;
  void SetColumnTitle(int column, const QString& title);
  // No colour: the style's title colour.
  void SetColumnTitleColour(int column, std::optional<QColor> colour);
  int ColumnWidth(int column) const;
  // A width that stays: the grid no longer fits the column to its values.
  void SetColumnWidth(int column, int width);
  // A starting width: never narrower than the title, and widened to the values as rows come.
  void SetDefaultColumnWidth(int column, int width);
  // Widens the column, whatever width it was given, so that a value like the sample is drawn whole:
  // for values of no use cut, such as goods codes.
  void FitColumnTo(int column, const QString& sample);
  // The width a title needs at the title font, or at a title font of that size.
  int TitleWidth(const QString& title) const;
  int TitleWidthAt(const QString& title, int points) const;
  bool ColumnVisible(int column) const;
  void SetColumnVisible(int column, bool visible);
  // Position among the columns as shown, 0 = leftmost.
  int ColumnOrder(int column) const;
  void SetColumnOrder(int column, int order);
  GridLayout Layout() const;
  // Columns the layout does not name keep their state.
  void ApplyLayout(const GridLayout& layout);

  // Filter row and search panel.
  void SetFilterRowVisible(bool visible);
  bool FilterRowVisible() const;
  // Sets the text of the column's filter editor; the rows are filtered at once.
  void SetColumnFilter(int column, const QString& text);
  QString ColumnFilter(int column) const;
  void SetSearchPanelVisible(bool visible);
  bool SearchPanelVisible() const;
  QLineEdit* search_editor() const { return search_; }

  // Sorting: a click on a title sorts by that column (again: the other way); with Ctrl it adds
  // the column to the sort keys.
  void ClickTitle(int column, bool add);
  void SetSortKeys(std::vector<GridSortKey> keys);
  const std::vector<GridSortKey>& SortKeys() const { return proxy_->sort_keys(); }

  // Footer with sums of the numeric columns not excluded by field name.
  void SetFooterVisible(bool visible);
  bool FooterVisible() const;
  void SetSumExclusions(const QStringList& field_names);
  // Text of a column's footer cell; empty when it has none.
  QString FooterText(int column) const;
  // The footer cell as shown: its text whole, or visibly cut when the user narrowed the column.
  QString FooterShownText(int column) const;

  // Look.
  void SetOddRowColour(bool on);
  bool OddRowColour() const;
  void SetFontSize(int points);
  void SetTitleFontSize(int points);
  void SetCellStyler(GridProxyModel::CellStyler styler);
  // The drop-down menu of the indicator title; its items are named by the grid name + "_" + index.
  QMenu* TitleMenu() const { return title_menu_; }
  QAction* AddTitleMenuItem(const QString& caption);

  // Editing and selection.
  void SetReadOnly(bool read_only);
  bool ReadOnly() const { return read_only_; }
  void SetMultiSelect(bool on);
  // Rows are positions in the source model.
  int CurrentRow() const;
  void SetCurrentRow(int source_row);
  std::vector<int> SelectedRows() const;

  // Position among the rows as shown, -1 without a current row; setting it keeps it within them.
  int CurrentShownRow() const;
  void SetCurrentShownRow(int shown_row);

  // Rows as shown (filtered and sorted) and their texts, for exports.
  int RowCount() const;
  // "Записів: 17 з 18" while conditions hide rows, else "Записів: 18".
  QString RecordCountText() const;
  QString CellText(int shown_row, int column) const;
  // Model columns in the order shown, hidden ones left out.
  std::vector<int> ShownColumns() const;

 Q_SIGNALS:
  void DoubleClicked(int source_row);
  void EllipsisClicked(int source_row, int column);
  void CurrentRowChanged(int source_row);
  // Rows were shown or hidden: filtered, added, removed or read again.
  void ShownRowsChanged();

 private:
  void ApplyColumnsToView();
  void RefreshFooter();
  // Says why the typed text was refused and opens the cell again with it.
  void ReopenRefusedCell(const QPersistentModelIndex& cell, const QString& typed, const QString& message);
  // Widths set by the grid itself, which are not the user's sizing; never narrower than the column's
  // total (a layout's width, a default one or one kept while it was hidden may be older than it).
  void ResizeColumn(int column, int width);
  int WidthForTotal(int column, int width) const;
  // The shown columns narrower than their totals (at the footer's font) widen to them.
  void WidenToTotals();
  int CharsWidth(int chars) const;
  int StartWidth(const data::Field& field, const QString& title) const;
  // Widens the columns nobody has sized to their widest value among the first rows shown.
  void FitColumnsToValues();
  void FitColumnToValues(int column);

  QPointer<QAbstractItemModel> source_;
  GridProxyModel* proxy_;
  GridView* view_;
  GridDelegate* delegate_;
  GridFooter* footer_;
  QLineEdit* search_;
  QMenu* title_menu_;
  QStringList sum_exclusions_;
  bool read_only_ = false;
  bool footer_visible_ = false;
  bool resizing_ = false;
  std::vector<QString> footer_cache_;
  QMetaObject::Connection current_connection_;
};

// The field names that never get a footer sum (codes stored as numbers).
QStringList DefaultSumExclusions();

}  // namespace gui
