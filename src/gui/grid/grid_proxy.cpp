/*
 * Filters, sorts and styles the rows of a source model for a table view. Setters store the filter
 * texts, the search text and the sort keys, then make the base class run filterAcceptsRow or
 * lessThan again. Value, SourceText and the cell styler take source rows, while data, DisplayText
 * and ColumnSum start from proxy rows and go through mapToSource first. columns_, filters_ and
 * hidden_ are indexed by the same model column, and ResetColumns sizes them together.
 */
#include "gui/grid/grid_proxy.h"

#include <QFont>
#include <QLocale>

namespace gui {

namespace {

// Bool is not listed, so two boolean cells are compared by QVariant as their own type, not as
// doubles.
bool IsNumber(const QVariant& v) {
  switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Short:
    case QMetaType::UShort:
      return true;
    default:
      return false;
  }
}

// Accepts numbers as people type them: spaces and no-break spaces go, a comma becomes a point, so
// "1 234,5" is read as 1234.5. Text that is empty or not wholly a number gives nullopt, and the
// caller then compares as text.
std::optional<double> ParseNumber(QString text) {
  text.remove(QLatin1Char(' ')).remove(QChar(0x00A0)).replace(QLatin1Char(','), QLatin1Char('.'));
  bool ok = false;
  const double d = text.toDouble(&ok);
  return ok ? std::optional<double>(d) : std::nullopt;
}

int CompareValues(const QVariant& a, const QVariant& b) {
  // Empty cells sort first, as nulls do in the database.
  if (a.isNull() || b.isNull()) {
    // Two empty cells are equal, which lets the next sort key decide between their rows.
    return a.isNull() == b.isNull() ? 0 : (a.isNull() ? -1 : 1);
  }
  // Numbers of different types meet as doubles, so an int 9 sorts before a double 10.5; as text
  // "10.5" would come first.
  if (IsNumber(a) && IsNumber(b)) {
    const double x = a.toDouble();
    const double y = b.toDouble();
    return x < y ? -1 : (y < x ? 1 : 0);
  }
  // QVariant's own order serves dates, times and the like when both types match. Strings are kept
  // out of it because they need the locale's alphabet, and mixed or unordered values also end in
  // the text comparison below.
  const QPartialOrdering order = QVariant::compare(a, b);
  if (a.typeId() == b.typeId() && a.typeId() != QMetaType::QString && order != QPartialOrdering::Unordered) {
    return order == QPartialOrdering::Less ? -1 : (order == QPartialOrdering::Greater ? 1 : 0);
  }
  return QString::localeAwareCompare(a.toString(), b.toString());
}

}  // namespace

// The raw value serves the numeric comparison and the shown text serves the rest. In a pick list
// with key 3 shown as "Cash", both "=3" and "=cash" match when the key is stored as a number.
bool MatchesFilter(const QVariant& value, const QString& text, const QString& condition) {
  const QString c = condition.trimmed();
  if (c.isEmpty()) {
    return true;
  }
  // Two-character operators must stay ahead of the one-character ones: with ">" first, ">=5" would
  // be taken as ">" with the operand "=5".
  static const QStringList kOperators = {QStringLiteral(">="), QStringLiteral("<="), QStringLiteral("<>"),
                                         QStringLiteral(">"),  QStringLiteral("<"),  QStringLiteral("=")};
  for (const QString& op : kOperators) {
    if (!c.startsWith(op)) {
      continue;
    }
    const QString operand = c.mid(op.size()).trimmed();
    int cmp = 0;
    const auto number = ParseNumber(operand);
    const auto cell_number = IsNumber(value) ? std::optional<double>(value.toDouble()) : ParseNumber(text);
    if (number && cell_number) {
      cmp = *cell_number < *number ? -1 : (*number < *cell_number ? 1 : 0);
    } else {
      // Reached when either side is not a number. A bare "=" has an empty operand and so finds
      // cells whose text is empty, and a bare "<>" finds the others.
      cmp = text.compare(operand, Qt::CaseInsensitive);
    }
    if (op == QLatin1String(">="))
      return cmp >= 0;
    if (op == QLatin1String("<="))
      return cmp <= 0;
    if (op == QLatin1String("<>"))
      return cmp != 0;
    if (op == QLatin1String(">"))
      return cmp > 0;
    if (op == QLatin1String("<"))
      return cmp < 0;
    return cmp == 0;
  }
  return text.contains(c, Qt::CaseInsensitive);
}

GridProxyModel::GridProxyModel(QObject* parent) : QSortFilterProxyModel(parent) {
  setDynamicSortFilter(true);
}

// Replaces the column set and drops the old filter texts, since they belonged to the former column
// positions. The search text stays.
void GridProxyModel::ResetColumns(std::vector<GridColumn> columns) {
  beginResetModel();
  columns_ = std::move(columns);
  filters_.assign(columns_.size(), QString());
  hidden_.assign(columns_.size(), false);
  for (std::size_t i = 0; i < columns_.size(); ++i) {
    hidden_[i] = !columns_[i].visible;
  }
  // lessThan reads the source at each key's column, so keys pointing past the new last column must
  // go.
  std::erase_if(sort_keys_,
                [&](const GridSortKey& k) { return k.column >= static_cast<int>(columns_.size()); });
  endResetModel();
}

void GridProxyModel::SetColumnFilter(int column, const QString& text) {
  // An unchanged text returns early, which saves running the filter over all rows again.
  if (column < 0 || column >= static_cast<int>(filters_.size()) || filters_[column] == text) {
    return;
  }
  filters_[column] = text;
  Refilter();
}

QString GridProxyModel::ColumnFilter(int column) const {
  return column >= 0 && column < static_cast<int>(filters_.size()) ? filters_[column] : QString();
}

void GridProxyModel::ClearFilters() {
  std::fill(filters_.begin(), filters_.end(), QString());
  search_.clear();
  Refilter();
}

void GridProxyModel::SetSearchText(const QString& text) {
  if (search_ != text) {
    search_ = text;
    Refilter();
  }
}

void GridProxyModel::SetColumnHidden(int column, bool hidden) {
  if (column >= 0 && column < static_cast<int>(hidden_.size()) && hidden_[column] != hidden) {
    hidden_[column] = hidden;
    // Only the search looks at hidden_; a column filter goes on working while its column is
    // hidden. Without a search text the set of accepted rows cannot change here.
    if (!search_.isEmpty()) {
      Refilter();
    }
  }
}

void GridProxyModel::Refilter() {
  // invalidateFilter keeps the sort; a full invalidate would be slower for large sets.
  invalidateFilter();
}

void GridProxyModel::SetSortKeys(std::vector<GridSortKey> keys) {
  sort_keys_ = std::move(keys);
  if (sort_keys_.empty()) {
    // Column -1 tells the base class to return to the source order.
    sort(-1);
  } else {
    // With dynamic sorting, sort() does nothing when column and order are the same as before. As
    // this class always passes column 0 ascending, new keys would go unnoticed without
    // invalidate().
    invalidate();
    // Column 0 is only a placeholder, because lessThan takes its columns from sort_keys_. The
    // order must be ascending, as each key applies its own direction and a descending sort would
    // turn them all round.
    sort(0, Qt::AscendingOrder);
  }
  Q_EMIT headerDataChanged(Qt::Horizontal, 0, std::max(0, columnCount() - 1));
}

void GridProxyModel::SetMarkedRow(int row) {
  const int old = marked_row_;
  marked_row_ = row;
  // Both the row losing the mark and the row gaining it need a repaint. Filtering may have left
  // the old row beyond the end, hence the range check.
  for (const int r : {old, row}) {
    if (r >= 0 && r < rowCount()) {
      Q_EMIT headerDataChanged(Qt::Vertical, r, r);
    }
  }
}

QVariant GridProxyModel::Value(int source_row, int column) const {
  return sourceModel()->index(source_row, column).data(value_role_);
}

// The text used for display, for the search and for "contains" filters alike, so a pick list is
// searched by the names it shows. A check box gives empty text.
QString GridProxyModel::SourceText(int source_row, int column) const {
  const QModelIndex index = sourceModel()->index(source_row, column);
  const GridColumn* c = column < static_cast<int>(columns_.size()) ? &columns_[column] : nullptr;
  if (c != nullptr && c->check_box) {
    return {};
  }
  if (c != nullptr && !c->pick_keys.isEmpty()) {
    const QString key = index.data(value_role_).toString();
    const qsizetype i = c->pick_keys.indexOf(key);
    // pick_keys and pick_items run in parallel. A key that is not listed, or has no item at its
    // position, is shown as it is rather than as a blank.
    return i >= 0 && i < c->pick_items.size() ? c->pick_items[i] : key;
  }
  return index.data(Qt::DisplayRole).toString();
}

QString GridProxyModel::DisplayText(int proxy_row, int column) const {
  return SourceText(mapToSource(index(proxy_row, column)).row(), column);
}

// Walks the proxy's rows, so filtered-out rows do not count. Values that do not convert to a
// number add 0.
double GridProxyModel::ColumnSum(int column) const {
  double sum = 0;
  for (int row = 0; row < rowCount(); ++row) {
    sum += Value(mapToSource(index(row, column)).row(), column).toDouble();
  }
  return sum;
}

bool GridProxyModel::filterAcceptsRow(int source_row, const QModelIndex& source_parent) const {
  if (source_parent.isValid()) {
    return true;
  }
  // The source may have more or fewer columns than were set up here; the smaller count keeps both
  // loops within the model and the vectors.
  const int n = std::min(sourceModel()->columnCount(), static_cast<int>(filters_.size()));
  for (int column = 0; column < n; ++column) {
    if (filters_[column].isEmpty()) {
      continue;
    }
    const QVariant value = Value(source_row, column);
    // Column conditions are joined by "and": the first one that fails rejects the row.
    if (!MatchesFilter(value, SourceText(source_row, column), filters_[column])) {
      return false;
    }
  }
  if (search_.isEmpty()) {
    return true;
  }
  // The search is joined by "or": one visible column holding the text is enough, but only for rows
  // that passed every column filter.
  for (int column = 0; column < n; ++column) {
    if (!hidden_[column] && SourceText(source_row, column).contains(search_, Qt::CaseInsensitive)) {
      return true;
    }
  }
  return false;
}

// Goes through the keys until one tells the rows apart. With keys "city descending, name
// ascending", two rows of the same city are ordered by name.
bool GridProxyModel::lessThan(const QModelIndex& left, const QModelIndex& right) const {
  for (const GridSortKey& key : sort_keys_) {
    const QVariant a = Value(left.row(), key.column);
    const QVariant b = Value(right.row(), key.column);
    const int cmp = CompareValues(a, b);
    if (cmp != 0) {
      return key.ascending ? cmp < 0 : cmp > 0;
    }
  }
  // Equal keys keep the model's order.
  return left.row() < right.row();
}

QVariant GridProxyModel::data(const QModelIndex& index, int role) const {
  const int column = index.column();
  const GridColumn* c = column < static_cast<int>(columns_.size()) ? &columns_[column] : nullptr;
  if (c != nullptr && index.isValid()) {
    const int source_row = mapToSource(index).row();
    switch (role) {
      case Qt::DisplayRole:
        return SourceText(source_row, column);
      case Qt::TextAlignmentRole:
        // A pick list shows the names of its keys, so it reads as text even over a number.
        if (!c->pick_keys.isEmpty()) {
          return QVariant::fromValue(Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter));
        }
        break;
      case Qt::CheckStateRole:
        if (c->check_box) {
          // A state supplied by the styler wins over the stored value; without one the raw value
          // is read as a boolean.
          const std::optional<bool> kept = styler_ ? styler_(source_row, column).checked : std::nullopt;
          return kept.value_or(Value(source_row, column).toBool()) ? Qt::Checked : Qt::Unchecked;
        }
        break;
      case Qt::ToolTipRole: {
        const QVariant own = QSortFilterProxyModel::data(index, role);
        // The source's own tooltip comes first; otherwise the full cell text is offered, which
        // helps when the column is too narrow for it.
        return own.isValid() ? own : QVariant(SourceText(source_row, column));
      }
      case Qt::BackgroundRole:
      case Qt::ForegroundRole:
      case Qt::FontRole:
        if (styler_) {
          // Whatever the style leaves unset falls through to the source model's answer at the end.
          const CellStyle style = styler_(source_row, column);
          if (role == Qt::BackgroundRole && style.background)
            return *style.background;
          if (role == Qt::ForegroundRole && style.foreground)
            return *style.foreground;
          if (role == Qt::FontRole && style.bold) {
            // Only the bold attribute is set on this font, so Qt's item delegate takes family and
            // size from the view.
            QFont font;
            font.setBold(true);
            return font;
          }
        }
        break;
      default:
        break;
    }
  }
  return QSortFilterProxyModel::data(index, role);
}

bool GridProxyModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  const int column = index.column();
  if (role == Qt::CheckStateRole && column < static_cast<int>(columns_.size()) &&
      columns_[column].check_box) {
    // 1 and 0 suit boolean and integer fields alike.
    return QSortFilterProxyModel::setData(index, value.toInt() == Qt::Checked ? 1 : 0, Qt::EditRole);
  }
  return QSortFilterProxyModel::setData(index, value, role);
}

// Starts from the source's flags. Read-only is tested first and so wins over a check box: such a
// box is drawn but cannot be toggled.
Qt::ItemFlags GridProxyModel::flags(const QModelIndex& index) const {
  Qt::ItemFlags f = QSortFilterProxyModel::flags(index);
  const int column = index.column();
  if (column < static_cast<int>(columns_.size())) {
    const GridColumn& c = columns_[column];
    if (c.read_only) {
      f &= ~(Qt::ItemIsEditable | Qt::ItemIsUserCheckable);
    } else if (c.check_box) {
      // A click toggles the box; there is no text editor.
      f = (f & ~Qt::ItemIsEditable) | Qt::ItemIsUserCheckable;
    }
  }
  return f;
}

QVariant GridProxyModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation == Qt::Horizontal && section < static_cast<int>(columns_.size())) {
    const GridColumn& c = columns_[section];
    if (role == Qt::DisplayRole) {
      // "Прихід|Кількість": the shared title over the column's own, on two title rows.
      return QString(c.title).replace(QLatin1Char('|'), QLatin1Char('\n'));
    }
    if (role == Qt::ToolTipRole) {
      // Without a tooltip of its own the title is given unchanged, with its "|" still in it.
      return c.tooltip.isEmpty() ? c.title : c.tooltip;
    }
    if (role == Qt::ForegroundRole && c.title_colour) {
      return *c.title_colour;
    }
  }
  if (orientation == Qt::Vertical && role == Qt::DisplayRole) {
    // The indicator column marks the current row instead of numbering the rows.
    return section == marked_row_ ? QStringLiteral("▸") : QString();
  }
  return QSortFilterProxyModel::headerData(section, orientation, role);
}

}  // namespace gui
