#pragma once

#include <optional>

#include <QPersistentModelIndex>

#include <QStyledItemDelegate>

namespace gui {

class GridProxyModel;

// Cell editors of the data grid: a drop-down for pick-list columns, a "..." button for ellipsis
// columns, and the locale's decimal separator for "." and "," typed into number columns.
class GridDelegate : public QStyledItemDelegate {
  Q_OBJECT
 public:
  GridDelegate(const GridProxyModel* proxy, QObject* parent);

  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                        const QModelIndex& index) const override;
  void setEditorData(QWidget* editor, const QModelIndex& index) const override;
  void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
  void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                            const QModelIndex& index) const override;

  // The cell an editor of this delegate was made for; nullopt for an editor made elsewhere.
  static std::optional<QPersistentModelIndex> EditedCell(const QWidget* editor);

 Q_SIGNALS:
  // Model column and the proxy row of the cell whose "..." button was pressed.
  void EllipsisClicked(int proxy_row, int column);
  // The typed text of the cell was not taken; `message` says why in the user's words.
  void ValueRefused(const QPersistentModelIndex& cell, const QString& typed, const QString& message);

 protected:
  bool eventFilter(QObject* object, QEvent* event) override;

 private:
  void StoreEditorValue(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const;

  const GridProxyModel* proxy_;
  // The text last refused and its cell: the same text left there again is given up, not refused again.
  mutable QPersistentModelIndex refused_cell_;
  mutable QString refused_text_;
};

}  // namespace gui
