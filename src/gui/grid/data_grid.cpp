/*
 * Shows a table model with sorting, filtering, search, editing and totals by joining a proxy
 * model, a table view, a delegate and a footer. Two row numberings meet here: the view and
 * CellText count shown rows, while CurrentRow, SelectedRows and the signals that carry a row use
 * source rows, so mapToSource or mapFromSource stands between them. Column descriptions live in
 * the proxy, and ApplyColumnsToView copies their width and visibility to the view. Changes in the
 * proxy refresh footer_cache_, which may widen columns. While resizing_ is set, a width change
 * does not count as the user's.
 */
#include "gui/grid/data_grid.h"

#include <QApplication>
#include <QHeaderView>
#include <QLocale>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

#include "gui/app/prompter.h"
#include "gui/grid/dataset_model.h"
#include "gui/grid/grid_delegate.h"
#include "gui/grid/grid_footer.h"
#include "gui/grid/grid_header.h"
#include "gui/grid/grid_view.h"

namespace gui {

namespace {
constexpr int kMinimumShownWidth = 1;
constexpr int kMinimumStartWidth = 40;
// Wider columns are the user's to size: a long name would push every other column out of sight.
constexpr int kMaximumStartWidth = 300;
constexpr int kCellPadding = 12;   // margins and the grid line
constexpr int kTitlePadding = 24;  // margins and the sort marker
constexpr int kFittedRows = 200;   // rows measured for a column's widest value

// Characters a value of the field usually takes.
int TypicalChars(const data::Field& field) {
  switch (field.kind()) {
    case data::FieldKind::kString:
      return field.size() > 0 ? field.size() : 10;
    case data::FieldKind::kSmallInt:
      return 6;
    case data::FieldKind::kInteger:
      return 8;
    case data::FieldKind::kLargeInt:
    case data::FieldKind::kFloat:
    case data::FieldKind::kBcd:
      return 12;
    case data::FieldKind::kDate:
      return 10;
    case data::FieldKind::kTime:
      return 8;
    case data::FieldKind::kTimestamp:
      return 19;
    case data::FieldKind::kBoolean:
      return 3;
    case data::FieldKind::kMemo:
      return 30;
    case data::FieldKind::kBlob:
    case data::FieldKind::kGraphic:
      return 10;
  }
  // Reached only by a value outside the listed kinds; the switch has no default, so a compiler can
  // warn about a kind that was added and forgotten.
  return 10;
}
}  // namespace

namespace {

// Sum of a field over dataset rows in the field's display format; scaled numbers are added exactly.
std::string FieldSum(const data::DataSet& dataset, int field_index, const std::vector<int>& rows) {
  // The index was stored when the columns were built, and the dataset may have been reopened with
  // fewer fields since.
  if (field_index >= dataset.FieldCount()) {
    return {};
  }
  const data::Field& field = dataset.GetField(field_index);
  if (field.kind() == data::FieldKind::kBcd) {
    // Each value is brought to the field's scale and added as an integer: at scale 2, 12.50 and
    // 0.75 add up as 1250 + 75 = 1325, shown as 13.25. The 128-bit sum leaves room beyond the 64
    // bits of a Numeric. NULLs are skipped.
    __int128 sum = 0;
    for (const int row : rows) {
      const fb::Value& v = dataset.ValueAt(row, field_index);
      if (!v.IsNull()) {
        sum += field.Convert(v).Get<fb::Numeric>().Rescaled(-field.scale()).value;
      }
    }
    // A total beyond 64 bits gives up decimals; at that size it shows as a float anyway.
    int scale = -field.scale();
    while (sum > INT64_MAX || sum < INT64_MIN) {
      // Drops one decimal digit per turn, rounding halves away from zero: 9223372036854775808 at
      // scale -2 becomes 922337203685477581 at scale -1, which fits. Raising the scale together
      // with the division keeps the magnitude right.
      sum = (sum + (sum < 0 ? -5 : 5)) / 10;
      ++scale;
    }
    return field.FormatDisplay(fb::Value(fb::Numeric{static_cast<std::int64_t>(sum), scale}));
  }
  double total = 0;
  for (const int row : rows) {
    const fb::Value& v = dataset.ValueAt(row, field_index);
    if (!v.IsNull()) {
      total += v.AsDouble();
    }
  }
  return field.FormatDisplay(fb::Value(total));
}

}  // namespace

QStringList DefaultSumExclusions() {
  return {QStringLiteral("INT_EAN13"), QStringLiteral("EXT_EAN13"), QStringLiteral("TOVAR_CODE")};
}

// delegate_ and footer_ are built from proxy_ and view_. Members are initialised in the order the
// class declares them, so these two have to be declared first.
DataGrid::DataGrid(QWidget* parent)
    : QWidget(parent),
      proxy_(new GridProxyModel(this)),
      view_(new GridView(this)),
      delegate_(new GridDelegate(proxy_, this)),
      footer_(new GridFooter(view_, this)),
      search_(new QLineEdit(this)),
      title_menu_(new QMenu(this)),
      sum_exclusions_(DefaultSumExclusions()) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  search_->setObjectName(QStringLiteral("searchPanel"));
  search_->setPlaceholderText(QStringLiteral("Пошук"));
  search_->setClearButtonEnabled(true);
  search_->hide();
  layout->addWidget(search_);
  layout->addWidget(view_, 1);
  layout->addWidget(footer_);
  footer_->hide();
  // Focusing the grid focuses its table: typed text then searches the rows instead of going nowhere.
  setFocusProxy(view_);

  view_->setModel(proxy_);
  view_->setItemDelegate(delegate_);
  view_->grid_header()->SetProxy(proxy_);
  view_->setSelectionBehavior(QAbstractItemView::SelectItems);
  view_->setSelectionMode(QAbstractItemView::SingleSelection);
  view_->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                         QAbstractItemView::AnyKeyPressed);
  view_->setWordWrap(false);
  view_->menu_button()->setMenu(title_menu_);
  footer_->SetTextSource([this](int column) { return FooterText(column); });
  // The result tells the view whether the key was used up. Esc cancels the record only when it is
  // being edited and has changes.
  view_->SetEscapeHandler([this] {
    auto* model = qobject_cast<DataSetModel*>(source_.data());
    data::DataSet* dataset = model != nullptr ? model->dataset() : nullptr;
    // Without changes the key is the window's: Esc closes a dialog.
    if (dataset == nullptr || !dataset->IsEditing() || !dataset->Modified()) {
      return false;
    }
    dataset->Cancel();
    return true;
  });

  connect(view_->grid_header(), &GridHeader::FilterEdited, proxy_, &GridProxyModel::SetColumnFilter);
  connect(view_->grid_header(), &QHeaderView::sectionClicked, this, [this](int column) {
    ClickTitle(column, QApplication::keyboardModifiers() & Qt::ControlModifier);
  });
  connect(search_, &QLineEdit::textChanged, proxy_, &GridProxyModel::SetSearchText);
  // The view reports positions in the proxy; listeners get the row of the source model.
  connect(view_, &QAbstractItemView::doubleClicked, this,
          [this](const QModelIndex& index) { Q_EMIT DoubleClicked(proxy_->mapToSource(index).row()); });
  connect(delegate_, &GridDelegate::EllipsisClicked, this, [this](int proxy_row, int column) {
    Q_EMIT EllipsisClicked(proxy_->mapToSource(proxy_->index(proxy_row, column)).row(), column);
  });
  connect(delegate_, &GridDelegate::ValueRefused, this,
          [this](const QPersistentModelIndex& cell, const QString& typed, const QString& message) {
            ReopenRefusedCell(cell, typed, message);
          });
  // Shared by the proxy's signals below, so the mark, the totals and the listeners follow each
  // change of the shown rows. The totals are recomputed before ShownRowsChanged goes out.
  const auto refresh = [this] {
    // Sorting and filtering move the current record to another row.
    proxy_->SetMarkedRow(view_->currentIndex().row());
    RefreshFooter();
    Q_EMIT ShownRowsChanged();
  };
  connect(proxy_, &QAbstractItemModel::modelReset, this, refresh);
  connect(proxy_, &QAbstractItemModel::rowsInserted, this, refresh);
  // Connected after refresh, so the columns are measured once the footer is up to date.
  connect(proxy_, &QAbstractItemModel::modelReset, this, [this] { FitColumnsToValues(); });
  connect(proxy_, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex&, int first) {
    // Rows that arrive beyond the measured range cannot change a fitted width, so loading a long
    // table in portions does not measure it again each time.
    if (first < kFittedRows) {
      FitColumnsToValues();
    }
  });
  // A column the user drags to a width keeps it.
  connect(view_->horizontalHeader(), &QHeaderView::sectionResized, this, [this](int column, int, int) {
    // Width changes made by the grid itself run with resizing_ set. What remains is the user's,
    // and marking it `sized` keeps FitColumnToValues away from the column.
    if (!resizing_ && column < ColumnCount() && ColumnVisible(column)) {
      proxy_->columns().at(static_cast<std::size_t>(column)).sized = true;
    }
  });
  connect(proxy_, &QAbstractItemModel::rowsRemoved, this, refresh);
  connect(proxy_, &QAbstractItemModel::dataChanged, this, refresh);
  connect(proxy_, &QAbstractItemModel::layoutChanged, this, refresh);
  SetOddRowColour(false);
}

DataGrid::~DataGrid() = default;

void DataGrid::SetModel(QAbstractItemModel* model, std::vector<GridColumn> columns) {
  if (!source_.isNull()) {
    // Cuts the links in both directions: signals of the former model to this grid, and row changes
    // of this grid to that model. Otherwise a second SetModel would leave the old model following
    // the grid.
    disconnect(source_, nullptr, this, nullptr);
    disconnect(this, &DataGrid::CurrentRowChanged, source_, nullptr);
  }
  // The overload for a DataSetModel has chosen kValueRole before it calls this one; any other
  // model, or none, is read through Qt::EditRole.
  if (qobject_cast<DataSetModel*>(model) == nullptr) {
    proxy_->SetValueRole(Qt::EditRole);
  }
  source_ = model;
  // Without descriptions each column takes its header text both as title and as field name, so
  // ColumnIndex finds it by its title.
  if (columns.empty() && model != nullptr) {
    for (int i = 0; i < model->columnCount(); ++i) {
      GridColumn c;
      c.title = model->headerData(i, Qt::Horizontal, Qt::DisplayRole).toString();
      c.field_name = c.title;
      columns.push_back(c);
    }
  }
  proxy_->setSourceModel(model);
  // The descriptions must be in place before the filter editors are rebuilt and the widths
  // applied, since both steps work from them.
  proxy_->ResetColumns(std::move(columns));
  view_->grid_header()->RebuildEditors();
  ApplyColumnsToView();
  FitColumnsToValues();
  // This connection starts at the view's selection model, not at the source model, so the
  // disconnects above do not reach it. Without dropping it, each SetModel would add another and
  // CurrentRowChanged would be emitted several times.
  disconnect(current_connection_);
  current_connection_ =
      connect(view_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
              [this](const QModelIndex& current) {
                proxy_->SetMarkedRow(current.row());
                // -1 tells listeners that no row is current.
                Q_EMIT CurrentRowChanged(current.isValid() ? proxy_->mapToSource(current).row() : -1);
              });
  RefreshFooter();
}

// Describes the columns from the dataset's fields, lets the general overload install them and then
// ties the current row of the grid to that of the model in both directions. A null model leaves a
// grid without columns and without these ties.
void DataGrid::SetModel(DataSetModel* model) {
  std::vector<GridColumn> columns;
  const data::DataSet* dataset = model != nullptr ? model->dataset() : nullptr;
  for (int i = 0; dataset != nullptr && i < dataset->FieldCount(); ++i) {
    const data::Field& f = dataset->GetField(i);
    GridColumn c;
    c.field_name = QString::fromStdString(f.name());
    c.title = QString::fromStdString(f.display_label());
    c.visible = f.visible();
    c.read_only = f.read_only();
    c.numeric = f.kind() == data::FieldKind::kFloat || f.kind() == data::FieldKind::kBcd;
    c.integral = f.kind() == data::FieldKind::kSmallInt || f.kind() == data::FieldKind::kInteger ||
                 f.kind() == data::FieldKind::kLargeInt;
    // Scaled numbers keep the decimals of their field, other columns get 2.
    c.decimals = f.kind() == data::FieldKind::kBcd ? f.scale() : 2;
    c.check_box = f.kind() == data::FieldKind::kBoolean;
    c.width = StartWidth(f, c.title);
    if (c.numeric) {
      // The closure keeps a bare pointer, so the dataset has to outlive the column descriptions.
      // It gets source rows, which are the dataset's own.
      c.footer_sum = [dataset, index = f.index()](const std::vector<int>& rows) {
        return QString::fromStdString(FieldSum(*dataset, index, rows));
      };
    }
    columns.push_back(c);
  }
  // Must come before the call below, which leaves the role as it is for a DataSetModel.
  proxy_->SetValueRole(kValueRole);
  SetModel(static_cast<QAbstractItemModel*>(model), std::move(columns));
  if (model == nullptr) {
    return;
  }
  connect(this, &DataGrid::CurrentRowChanged, model, [this, model](int row) {
    // Grid and model report row changes to each other. This comparison and the one in the opposite
    // handler end the exchange as soon as both agree.
    if (row < 0 || row == model->currentRow()) {
      return;
    }
    try {
      model->setCurrentRow(row);
    } catch (...) {
      // The record being edited could not be posted and stays current: the grid goes back to it once
      // the click or key that moved it is done, and the error goes on to be reported.
      QMetaObject::invokeMethod(
          this, [this, model] { SetCurrentRow(model->currentRow()); }, Qt::QueuedConnection);
      throw;
    }
  });
  connect(model, &DataSetModel::currentRowChanged, this, [this](int row) {
    if (row != CurrentRow()) {
      SetCurrentRow(row);
    }
  });
  // A dataset reopened with other fields needs other columns; the layout is kept where it fits.
  connect(model, &QAbstractItemModel::modelReset, this, [this, model] {
    if (model->columnCount() != ColumnCount()) {
      // Taken before SetModel replaces the columns. ApplyLayout then matches by field name and
      // skips fields that are gone.
      const GridLayout layout = Layout();
      SetModel(model);
      ApplyLayout(layout);
    }
  });
  // Installing the model does not carry over its position, so the grid moves to the row that is
  // already current there.
  SetCurrentRow(model->currentRow());
}

void DataGrid::ApplyColumnsToView() {
  // The former value is put back instead of false because these calls nest: ResizeColumn, called
  // in the loop, must not clear the mark while this method is still at work.
  const bool was_resizing = std::exchange(resizing_, true);
  const auto& columns = proxy_->columns();
  for (int i = 0; i < static_cast<int>(columns.size()); ++i) {
    view_->setColumnHidden(i, !columns[i].visible);
    // A hidden column keeps its width in the description only, ready for when it is shown.
    if (columns[i].visible) {
      ResizeColumn(i, columns[i].width);
    }
  }
  resizing_ = was_resizing;
}

void DataGrid::ResizeColumn(int column, int width) {
  const bool was_resizing = std::exchange(resizing_, true);
  // The column gets at least the width its visible total needs. The lower bound of one pixel keeps
  // a stored width of 0 from making a shown column vanish.
  view_->setColumnWidth(column, std::max(kMinimumShownWidth, WidthForTotal(column, width)));
  resizing_ = was_resizing;
}

int DataGrid::TitleWidth(const QString& title) const {
  return view_->horizontalHeader()->fontMetrics().horizontalAdvance(title) + kTitlePadding;
}

int DataGrid::TitleWidthAt(const QString& title, int points) const {
  // Measures with a copy of the header's font, so a title can be sized for a font that has not
  // been set.
  QFont font = view_->horizontalHeader()->font();
  font.setPointSize(points);
  return QFontMetrics(font).horizontalAdvance(title) + kTitlePadding;
}

int DataGrid::CharsWidth(int chars) const {
  const QFontMetrics metrics = view_->fontMetrics();
  // Digits are often wider than the average character, so the larger of the two counts. With 7
  // pixels a character, 8 characters take 8 * 7 + 12 = 68.
  return std::max(metrics.averageCharWidth(), metrics.horizontalAdvance(QLatin1Char('0'))) * chars +
         kCellPadding;
}

int DataGrid::StartWidth(const data::Field& field, const QString& title) const {
  // The wider of values and title wins, within 40 to 300 pixels: a text field of 60 characters at
  // 7 pixels each would need 432 and starts at 300.
  return std::clamp(std::max(CharsWidth(TypicalChars(field)), TitleWidth(title)), kMinimumStartWidth,
                    kMaximumStartWidth);
}

void DataGrid::FitColumnsToValues() {
  for (int column = 0; column < static_cast<int>(proxy_->columns().size()); ++column) {
    FitColumnToValues(column);
  }
}

// Only ever widens. A column sized by the user, a hidden one or a check box is left alone.
void DataGrid::FitColumnToValues(int column) {
  GridColumn& c = proxy_->columns().at(static_cast<std::size_t>(column));
  if (c.sized || !c.visible || c.check_box) {
    return;
  }
  const QFontMetrics metrics = view_->fontMetrics();
  const int rows = std::min(proxy_->rowCount(), kFittedRows);
  int widest = 0;
  for (int row = 0; row < rows; ++row) {
    widest = std::max(widest, metrics.horizontalAdvance(CellText(row, column)));
  }
  // If the widest of the first 200 rows takes 150 pixels, 162 are wanted: a width of 120 grows to
  // 162, while 180 stays. A value of 400 pixels stops at 300.
  const int wanted = std::min(widest + kCellPadding, kMaximumStartWidth);
  if (wanted > c.width) {
    c.width = wanted;
    ResizeColumn(column, wanted);
  }
}

int DataGrid::ColumnIndex(const QString& field_name) const {
  const auto& columns = proxy_->columns();
  for (int i = 0; i < static_cast<int>(columns.size()); ++i) {
    // Case does not matter, and the first match wins. Callers have to handle -1, because the
    // methods that take a column index do not accept it.
    if (columns[i].field_name.compare(field_name, Qt::CaseInsensitive) == 0) {
      return i;
    }
  }
  return -1;
}

// The callback edits the live description in the proxy. An index out of range throws from at()
// before anything has changed.
void DataGrid::UpdateColumn(int column, const std::function<void(GridColumn&)>& change) {
  change(proxy_->columns().at(static_cast<std::size_t>(column)));
  // Texts, check boxes and editors depend on the column description.
  proxy_->invalidate();
  ApplyColumnsToView();
  RefreshFooter();
}

QString DataGrid::ColumnTitle(int column) const {
  return Column(column).title;
}

void DataGrid::SetColumnTitle(int column, const QString& title) {
  proxy_->columns().at(static_cast<std::size_t>(column)).title = title;
  // The description was changed directly in the proxy, so the header has to be told; without the
  // signal it would go on showing the old title.
  Q_EMIT proxy_->headerDataChanged(Qt::Horizontal, column, column);
}

void DataGrid::SetColumnTitleColour(int column, std::optional<QColor> colour) {
  proxy_->columns().at(static_cast<std::size_t>(column)).title_colour = colour;
  Q_EMIT proxy_->headerDataChanged(Qt::Horizontal, column, column);
}

int DataGrid::ColumnWidth(int column) const {
  // The view reports 0 for a hidden column, hence the stored width.
  return ColumnVisible(column) ? view_->columnWidth(column) : Column(column).width;
}

void DataGrid::SetColumnWidth(int column, int width) {
  GridColumn& c = proxy_->columns().at(static_cast<std::size_t>(column));
  c.width = width;
  // A width set from code counts like one dragged by the user: later values do not widen the
  // column, though a visible total still may.
  c.sized = true;
  if (ColumnVisible(column)) {
    ResizeColumn(column, width);
  }
}

// Returns the given width unless a visible footer has a total for the column that needs more; a
// width of 0 therefore asks for the total's need alone.
int DataGrid::WidthForTotal(int column, int width) const {
  const QString total = FooterText(column);
  return footer_visible_ && !total.isEmpty() ? std::max(width, footer_->WidthFor(total)) : width;
}

void DataGrid::SetDefaultColumnWidth(int column, int width) {
  GridColumn& c = proxy_->columns().at(static_cast<std::size_t>(column));
  c.width = std::max(width, TitleWidth(c.title));
  // Unlike SetColumnWidth, this leaves the column open to fitting, so the call at the end may
  // widen it to the values already loaded.
  c.sized = false;
  if (ColumnVisible(column)) {
    ResizeColumn(column, c.width);
  }
  FitColumnToValues(column);
}

void DataGrid::FitColumnTo(int column, const QString& sample) {
  GridColumn& c = proxy_->columns().at(static_cast<std::size_t>(column));
  const int needed = view_->fontMetrics().horizontalAdvance(sample) + kCellPadding;
  // Both the stored and the displayed width are checked, since a total may have widened the view
  // beyond the description. A hidden column shows 0, so it goes on and has its stored width set.
  if (c.width >= needed && view_->columnWidth(column) >= needed) {
    return;
  }
  c.width = needed;
  if (ColumnVisible(column)) {
    ResizeColumn(column, c.width);
  }
}

bool DataGrid::ColumnVisible(int column) const {
  return !view_->isColumnHidden(column);
}

void DataGrid::SetColumnVisible(int column, bool visible) {
  GridColumn& c = proxy_->columns().at(static_cast<std::size_t>(column));
  if (!visible && ColumnVisible(column)) {
    // Has to happen before hiding, as the view forgets to report the width of a hidden column;
    // showing it again restores this value.
    c.width = view_->columnWidth(column);
  }
  c.visible = visible;
  // Hiding and showing also make the header report a new size, which must not pass for a drag by
  // the user.
  const bool was_resizing = std::exchange(resizing_, true);
  view_->setColumnHidden(column, !visible);
  resizing_ = was_resizing;
  if (visible) {
    ResizeColumn(column, c.width);
  }
  proxy_->SetColumnHidden(column, !visible);
  view_->grid_header()->UpdateEditors();
  footer_->update();
}

int DataGrid::ColumnOrder(int column) const {
  return view_->horizontalHeader()->visualIndex(column);
}

void DataGrid::SetColumnOrder(int column, int order) {
  QHeaderView* header = view_->horizontalHeader();
  // An order from a layout saved with more columns would lie past the end; it is brought to the
  // last position.
  order = std::clamp(order, 0, header->count() - 1);
  header->moveSection(header->visualIndex(column), order);
}

GridLayout DataGrid::Layout() const {
  GridLayout layout;
  layout.filter_visible = FilterRowVisible();
  layout.search_visible = SearchPanelVisible();
  for (int i = 0; i < ColumnCount(); ++i) {
    // Widths come through ColumnWidth, so hidden columns are stored with the width they will have
    // when shown.
    layout.columns.push_back(
        {Column(i).field_name, ColumnTitle(i), ColumnWidth(i), ColumnVisible(i), ColumnOrder(i)});
  }
  return layout;
}

// Fields are matched by name: those the grid no longer has are skipped, and columns the layout
// does not mention keep their title, width and visibility.
void DataGrid::ApplyLayout(const GridLayout& layout) {
  SetFilterRowVisible(layout.filter_visible);
  SetSearchPanelVisible(layout.search_visible);
  std::vector<std::pair<int, int>> orders;  // order, column
  for (const GridColumnLayout& c : layout.columns) {
    const int column = ColumnIndex(c.field_name);
    if (column < 0) {
      continue;
    }
    SetColumnTitle(column, c.title);
    // Setting the width also marks the column as sized, so a restored layout is not widened to its
    // values.
    SetColumnWidth(column, c.width);
    SetColumnVisible(column, c.visible);
    orders.emplace_back(c.order, column);
  }
  // Placing the columns from the lowest order up leaves every one where its order says.
  std::stable_sort(orders.begin(), orders.end());
  for (const auto& [order, column] : orders) {
    // A column moved here comes from its order or further right, so those placed before it stay
    // put. To turn A, B, C into C, A, B, moving C to 0 does it all and the other two moves change
    // nothing.
    SetColumnOrder(column, order);
  }
}

void DataGrid::SetFilterRowVisible(bool visible) {
  view_->grid_header()->SetFilterRowVisible(visible);
  if (!visible) {
    // Hidden conditions would filter without the user seeing why.
    for (int i = 0; i < ColumnCount(); ++i) {
      SetColumnFilter(i, QString());
    }
  }
}

bool DataGrid::FilterRowVisible() const {
  return view_->grid_header()->filter_row_visible();
}

void DataGrid::SetColumnFilter(int column, const QString& text) {
  if (QLineEdit* editor = view_->grid_header()->FilterEditor(column)) {
    editor->setText(text);
  }
  // The proxy gets the text directly as well, so the filter also takes effect for a column without
  // an editor.
  proxy_->SetColumnFilter(column, text);
}

QString DataGrid::ColumnFilter(int column) const {
  return proxy_->ColumnFilter(column);
}

void DataGrid::SetSearchPanelVisible(bool visible) {
  search_->setVisible(visible);
  if (!visible) {
    // Clearing emits textChanged, which takes the search out of the proxy; a hidden panel thus
    // leaves no rows filtered out.
    search_->clear();
  }
}

bool DataGrid::SearchPanelVisible() const {
  // isVisible would be false for as long as the window itself is not shown; isHidden tells only
  // what was asked of the panel.
  return !search_->isHidden();
}

void DataGrid::ClickTitle(int column, bool add) {
  std::vector<GridSortKey> keys = proxy_->sort_keys();
  const auto it =
      std::find_if(keys.begin(), keys.end(), [column](const GridSortKey& k) { return k.column == column; });
  // With Ctrl the title joins the existing keys, or flips its direction if it is one of them, and
  // keeps its place in the order.
  if (add) {
    if (it != keys.end()) {
      it->ascending = !it->ascending;
    } else {
      keys.push_back({column, true});
    }
  } else {
    // A plain click flips the direction only when this column is the sole key. With A ascending
    // alone, a click on A makes it descending; with A and B as keys, it leaves A alone, ascending.
    const bool ascending = it != keys.end() && keys.size() == 1 ? !it->ascending : true;
    keys = {{column, ascending}};
  }
  SetSortKeys(std::move(keys));
}

void DataGrid::SetSortKeys(std::vector<GridSortKey> keys) {
  proxy_->SetSortKeys(std::move(keys));
  // The sort marker is part of the header, which is repainted here to match the new keys.
  view_->horizontalHeader()->viewport()->update();
}

void DataGrid::SetFooterVisible(bool visible) {
  // The flag is set first because RefreshFooter and WidthForTotal read it. It is kept apart from
  // the widget, whose isVisible also depends on the window.
  footer_visible_ = visible;
  footer_->setVisible(visible);
  RefreshFooter();
}

bool DataGrid::FooterVisible() const {
  return footer_visible_;
}

void DataGrid::SetSumExclusions(const QStringList& field_names) {
  sum_exclusions_ = field_names;
  RefreshFooter();
}

void DataGrid::RefreshFooter() {
  // One entry for each column, blank where no total belongs; FooterText relies on this size for
  // its range check. With a hidden footer or no model all entries stay blank.
  footer_cache_.assign(static_cast<std::size_t>(ColumnCount()), QString());
  if (!footer_visible_ || source_.isNull()) {
    footer_->update();
    return;
  }
  const QLocale locale;
  std::vector<int> rows;
  for (int i = 0; i < ColumnCount(); ++i) {
    const GridColumn& c = Column(i);
    if (!c.numeric || sum_exclusions_.contains(c.field_name, Qt::CaseInsensitive)) {
      continue;
    }
    if (c.footer_sum) {
      // The source rows behind the shown ones are collected once, for the first column that needs
      // them, and reused by the rest. Rows filtered out are not part of any total.
      if (rows.empty() && RowCount() > 0) {
        for (int row = 0; row < RowCount(); ++row) {
          rows.push_back(proxy_->mapToSource(proxy_->index(row, 0)).row());
        }
      }
      footer_cache_[static_cast<std::size_t>(i)] = c.footer_sum(rows);
    } else {
      // Columns without a function of their own are added up by the proxy and written in the
      // user's locale with the column's decimals.
      footer_cache_[static_cast<std::size_t>(i)] = locale.toString(proxy_->ColumnSum(i), 'f', c.decimals);
    }
  }
  WidenToTotals();
  footer_->update();
}

void DataGrid::WidenToTotals() {
  // A total is shown whole: its column widens to it.
  QHeaderView* header = view_->horizontalHeader();
  for (int i = 0; i < static_cast<int>(footer_cache_.size()); ++i) {
    if (!header->isSectionHidden(i) && header->sectionSize(i) < WidthForTotal(i, 0)) {
      // Asking for the present size is enough, because ResizeColumn raises it to the total: a
      // section of 60 pixels whose total needs 95 becomes 95. Columns are not narrowed again when
      // totals shrink.
      ResizeColumn(i, header->sectionSize(i));
    }
  }
}

void DataGrid::ReopenRefusedCell(const QPersistentModelIndex& cell, const QString& typed,
                                 const QString& message) {
  CurrentPrompter().ShowError(message);
  // Checked after the message, since the row may be gone by then. The persistent index follows the
  // cell if sorting has moved it.
  if (!cell.isValid() || !(cell.flags() & Qt::ItemIsEditable)) {
    return;
  }
  view_->setCurrentIndex(cell);
  view_->edit(cell);
  QWidget* editor = view_->indexWidget(cell);
  auto* line = qobject_cast<QLineEdit*>(editor);
  // The editor may be a composite widget, with the line edit as one of its children.
  if (line == nullptr && editor != nullptr) {
    line = editor->findChild<QLineEdit*>();
  }
  if (line != nullptr) {
    // Puts back what the user typed, so it can be corrected instead of entered anew.
    line->setText(typed);
  }
}

QString DataGrid::FooterShownText(int column) const {
  return column >= 0 && column < static_cast<int>(footer_cache_.size()) ? footer_->ShownText(column)
                                                                        : QString();
}

QString DataGrid::FooterText(int column) const {
  return column >= 0 && column < static_cast<int>(footer_cache_.size())
             ? footer_cache_[static_cast<std::size_t>(column)]
             : QString();
}

void DataGrid::SetOddRowColour(bool on) {
  view_->setAlternatingRowColors(on);
  QPalette p = view_->palette();
  // When off, the alternate colour equals the base colour, so nothing that paints with it shows
  // stripes.
  p.setColor(QPalette::AlternateBase,
             on ? palette().color(QPalette::Button) : palette().color(QPalette::Base));
  view_->setPalette(p);
}

bool DataGrid::OddRowColour() const {
  return view_->alternatingRowColors();
}

void DataGrid::SetFontSize(int points) {
  QFont f = view_->font();
  f.setPointSize(points);
  view_->setFont(f);
  // The footer shares the font of the rows; the title font is set separately by SetTitleFontSize.
  footer_->setFont(f);
  view_->verticalHeader()->setDefaultSectionSize(QFontMetrics(f).height() + 6);
  // A larger font can make a total wider than its column.
  WidenToTotals();
}

void DataGrid::SetTitleFontSize(int points) {
  QFont f = view_->horizontalHeader()->font();
  f.setPointSize(points);
  view_->horizontalHeader()->setFont(f);
}

void DataGrid::SetCellStyler(GridProxyModel::CellStyler styler) {
  proxy_->SetCellStyler(std::move(styler));
  view_->viewport()->update();
}

QAction* DataGrid::AddTitleMenuItem(const QString& caption) {
  QAction* action = title_menu_->addAction(caption);
  // The number is the action's position in the menu: in a grid named grdGoods the first item
  // becomes grdGoods_0. The grid's own name has to be set before items are added.
  action->setObjectName(objectName() + QLatin1Char('_') + QString::number(title_menu_->actions().size() - 1));
  return action;
}

void DataGrid::SetReadOnly(bool read_only) {
  read_only_ = read_only;
  // Only the gestures that open an editor change; the read_only flags of the columns stay as they
  // are.
  view_->setEditTriggers(read_only ? QAbstractItemView::NoEditTriggers
                                   : QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                         QAbstractItemView::AnyKeyPressed);
}

void DataGrid::SetMultiSelect(bool on) {
  view_->setSelectionMode(on ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
  // Selecting whole rows goes with the multiple mode, so that SelectedRows finds them as rows; the
  // single mode selects one cell.
  view_->setSelectionBehavior(on ? QAbstractItemView::SelectRows : QAbstractItemView::SelectItems);
}

int DataGrid::CurrentRow() const {
  const QModelIndex current = view_->currentIndex();
  return current.isValid() ? proxy_->mapToSource(current).row() : -1;
}

void DataGrid::SetCurrentRow(int source_row) {
  if (source_.isNull()) {
    return;
  }
  // Stays in the present column where possible; without a usable one the first column is taken.
  const int column = std::max(0, view_->ShownColumn(view_->currentIndex().column()));
  const QModelIndex index = proxy_->mapFromSource(source_->index(source_row, column));
  // A source row that the filter hides has no place in the proxy, and the current row then stays
  // where it was.
  if (index.isValid()) {
    view_->setCurrentIndex(index);
    view_->scrollTo(index);
  }
}

int DataGrid::CurrentShownRow() const {
  const QModelIndex current = view_->currentIndex();
  return current.isValid() ? current.row() : -1;
}

void DataGrid::SetCurrentShownRow(int shown_row) {
  // With no rows the clamp below would get an upper bound of -1, under its lower one, which
  // std::clamp does not allow.
  if (RowCount() == 0) {
    return;
  }
  const int column = std::max(0, view_->ShownColumn(view_->currentIndex().column()));
  const QModelIndex index = proxy_->index(std::clamp(shown_row, 0, RowCount() - 1), column);
  view_->setCurrentIndex(index);
  view_->scrollTo(index);
}

std::vector<int> DataGrid::SelectedRows() const {
  std::vector<int> rows;
  for (const QModelIndex& index : view_->selectionModel()->selectedRows()) {
    rows.push_back(proxy_->mapToSource(index).row());
  }
  // selectedRows lists only rows selected across all columns, so in cell mode the rows are taken
  // from the single cells.
  if (rows.empty()) {
    for (const QModelIndex& index : view_->selectionModel()->selectedIndexes()) {
      rows.push_back(proxy_->mapToSource(index).row());
    }
  }
  std::sort(rows.begin(), rows.end());
  // Several cells of one row give the same number more than once; unique drops only neighbours,
  // hence the sort before it. The result follows the source order, not the shown one.
  rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
  return rows;
}

int DataGrid::RowCount() const {
  return proxy_->rowCount();
}

QString DataGrid::RecordCountText() const {
  const int total = source_.isNull() ? 0 : source_->rowCount();
  const int shown = RowCount();
  // The shown count appears next to the total only when a filter or search hides rows.
  return shown == total ? QStringLiteral("Записів: %1").arg(total)
                        : QStringLiteral("Записів: %1 з %2").arg(shown).arg(total);
}

QString DataGrid::CellText(int shown_row, int column) const {
  return proxy_->DisplayText(shown_row, column);
}

std::vector<int> DataGrid::ShownColumns() const {
  std::vector<int> out;
  const QHeaderView* header = view_->horizontalHeader();
  // Walks the positions on screen, so the result follows the order to which the user has dragged
  // the columns.
  for (int visual = 0; visual < header->count(); ++visual) {
    const int column = header->logicalIndex(visual);
    if (!header->isSectionHidden(column)) {
      out.push_back(column);
    }
  }
  return out;
}

}  // namespace gui
