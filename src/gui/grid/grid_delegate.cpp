#include "gui/grid/grid_delegate.h"

#include <exception>
#include <stdexcept>

#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QToolButton>

#include "data/field.h"
#include "gui/grid/grid_proxy.h"
#include "gui/grid/refused_value.h"

namespace gui {

namespace {

const char kColumnProperty[] = "gridColumn";
const char kCellProperty[] = "gridCell";

// The line edit inside an ellipsis editor, or the editor itself.
QLineEdit* TextEditor(QWidget* editor) {
  if (auto* line = qobject_cast<QLineEdit*>(editor)) {
    return line;
  }
  return editor->findChild<QLineEdit*>();
}

}  // namespace

GridDelegate::GridDelegate(const GridProxyModel* proxy, QObject* parent)
    : QStyledItemDelegate(parent), proxy_(proxy) {}

QWidget* GridDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                    const QModelIndex& index) const {
  const int column = index.column();
  const GridColumn* c =
      column < static_cast<int>(proxy_->columns().size()) ? &proxy_->columns()[column] : nullptr;
  QWidget* editor = nullptr;
  if (c != nullptr && !c->pick_keys.isEmpty()) {
    auto* combo = new QComboBox(parent);
    combo->addItems(c->pick_items);
    editor = combo;
  } else if (c != nullptr && c->ellipsis) {
    auto* frame = new QWidget(parent);
    frame->setAutoFillBackground(true);
    auto* layout = new QHBoxLayout(frame);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* line = new QLineEdit(frame);
    line->setFrame(false);
    auto* button = new QToolButton(frame);
    button->setObjectName(QStringLiteral("ellipsis"));
    button->setText(QStringLiteral("..."));
    layout->addWidget(line);
    layout->addWidget(button);
    frame->setFocusProxy(line);
    const int row = index.row();
    connect(button, &QToolButton::clicked, this,
            [this, row, column] { Q_EMIT const_cast<GridDelegate*>(this)->EllipsisClicked(row, column); });
    line->installEventFilter(const_cast<GridDelegate*>(this));
    editor = frame;
  } else {
    editor = QStyledItemDelegate::createEditor(parent, option, index);
  }
  if (editor != nullptr) {
    editor->setProperty(kColumnProperty, column);
    editor->setProperty(kCellProperty, QVariant::fromValue(QPersistentModelIndex(index)));
  }
  return editor;
}

std::optional<QPersistentModelIndex> GridDelegate::EditedCell(const QWidget* editor) {
  const QVariant cell = editor != nullptr ? editor->property(kCellProperty) : QVariant();
  if (!cell.isValid()) {
    return std::nullopt;
  }
  return cell.value<QPersistentModelIndex>();
}

void GridDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
  if (auto* combo = qobject_cast<QComboBox*>(editor);
      combo != nullptr && index.column() < static_cast<int>(proxy_->columns().size())) {
    const GridColumn& c = proxy_->columns()[index.column()];
    if (!c.pick_keys.isEmpty()) {
      combo->setCurrentIndex(static_cast<int>(
          c.pick_keys.indexOf(proxy_->Value(proxy_->mapToSource(index).row(), index.column()).toString())));
      return;
    }
  }
  if (!qobject_cast<QLineEdit*>(editor) && TextEditor(editor) != nullptr) {
    TextEditor(editor)->setText(index.data(Qt::EditRole).toString());
    return;
  }
  QStyledItemDelegate::setEditorData(editor, index);
}

void GridDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const {
  // The view counts a commit as running until this returns; an exception leaving here would make it
  // drop every later commit. A refusal is reported once the commit is over.
  const QLineEdit* line = TextEditor(editor);
  const QString typed = line != nullptr ? line->text() : QString();
  try {
    StoreEditorValue(editor, model, index);
    refused_cell_ = QPersistentModelIndex();
  } catch (const data::ValueError& refused) {
    // The cell was opened again with the refused text and left without mending it: the text is given
    // up and the stored value stays, without the same message at every change of the focus.
    if (refused_cell_ == QPersistentModelIndex(index) && refused_text_ == typed) {
      refused_cell_ = QPersistentModelIndex();
      return;
    }
    refused_cell_ = QPersistentModelIndex(index);
    refused_text_ = typed;
    // Typed text the column's field cannot hold: said in the user's words, naming the column, and
    // the cell opens again with that text to be mended.
    const int column = index.column();
    const QString title = column < static_cast<int>(proxy_->columns().size())
                              ? proxy_->columns()[column].title
                              : QString::fromStdString(refused.field());
    QMetaObject::invokeMethod(
        const_cast<GridDelegate*>(this),
        [self = const_cast<GridDelegate*>(this), cell = QPersistentModelIndex(index), typed,
         message = RefusedValueText(refused, title)] { Q_EMIT self->ValueRefused(cell, typed, message); },
        Qt::QueuedConnection);
  } catch (...) {
    QMetaObject::invokeMethod(
        model, [error = std::current_exception()] { std::rethrow_exception(error); }, Qt::QueuedConnection);
  }
}

void GridDelegate::StoreEditorValue(QWidget* editor, QAbstractItemModel* model,
                                    const QModelIndex& index) const {
  if (auto* combo = qobject_cast<QComboBox*>(editor);
      combo != nullptr && index.column() < static_cast<int>(proxy_->columns().size())) {
    const GridColumn& c = proxy_->columns()[index.column()];
    if (!c.pick_keys.isEmpty()) {
      const int i = combo->currentIndex();
      if (i >= 0 && i < c.pick_keys.size()) {
        model->setData(index, c.pick_keys[i], Qt::EditRole);
      }
      return;
    }
  }
  if (!qobject_cast<QLineEdit*>(editor) && TextEditor(editor) != nullptr) {
    model->setData(index, TextEditor(editor)->text(), Qt::EditRole);
    return;
  }
  QStyledItemDelegate::setModelData(editor, model, index);
}

void GridDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                        const QModelIndex&) const {
  editor->setGeometry(option.rect);
}

bool GridDelegate::eventFilter(QObject* object, QEvent* event) {
  auto* widget = qobject_cast<QWidget*>(object);
  QWidget* editor = widget;
  while (editor != nullptr && !editor->property(kColumnProperty).isValid()) {
    editor = editor->parentWidget();
  }
  if (editor == nullptr) {
    return QStyledItemDelegate::eventFilter(object, event);
  }
  if (event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->text() == QLatin1String(".") || key->text() == QLatin1String(",")) {
      const int column = editor->property(kColumnProperty).toInt();
      const auto& columns = proxy_->columns();
      const QString separator = QLocale().decimalPoint();
      if (column < static_cast<int>(columns.size()) &&
          (columns[column].numeric || columns[column].integral) && key->text() != separator) {
        if (QLineEdit* line = TextEditor(widget)) {
          line->insert(separator);
          return true;
        }
      }
    }
  }
  if (editor != object) {
    // The line inside an ellipsis editor: Enter, Tab and Esc end the edit of the whole editor;
    // its focus moving to the button must not.
    if (event->type() != QEvent::KeyPress) {
      return false;
    }
    const bool handled = QStyledItemDelegate::eventFilter(editor, event);
    const int k = static_cast<QKeyEvent*>(event)->key();
    // Stop here so that the editor itself does not hear the key a second time.
    return handled || k == Qt::Key_Return || k == Qt::Key_Enter || k == Qt::Key_Escape || k == Qt::Key_Tab ||
           k == Qt::Key_Backtab;
  }
  return QStyledItemDelegate::eventFilter(object, event);
}

}  // namespace gui
