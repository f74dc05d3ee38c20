/*
 * Filters key presses of line edits. EditKeys handles Ctrl+Backspace and Ctrl+A, leaving the
 * choice of what to cut to DeleteWordBeforeCaret, which works on plain text and touches no widget.
 * CapitalizeKeys swaps a lower-case letter for its capital before the edit sees it. Install gives
 * each edit its own filter object, with the edit as parent.
 */
#include "gui/keys/edit_keys.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>

namespace gui {

// With "one two" and the caret at 7, the scan stops at q = 4 and returns "one " with the caret at
// 4.
EditText DeleteWordBeforeCaret(const EditText& edit) {
  const int p = std::clamp(edit.caret, 0, static_cast<int>(edit.text.size()));
  // Positions are counted from 1: q is the blank's position, so the blank itself stays.
  for (int q = p; q >= 1; --q) {
    if (edit.text[q - 1] == QLatin1Char(' ')) {
      return {edit.text.left(q) + edit.text.mid(p), q};
    }
  }
  return {edit.text.mid(p), 0};
}

void EditKeys::Install(QLineEdit* edit) {
  edit->installEventFilter(new EditKeys(edit));
}

bool EditKeys::eventFilter(QObject* watched, QEvent* event) {
  auto* edit = qobject_cast<QLineEdit*>(watched);
  if (edit == nullptr || (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride)) {
    return false;
  }
  auto* key = static_cast<QKeyEvent*>(event);
  if (!(key->modifiers() & Qt::ControlModifier) ||
      (key->key() != Qt::Key_Backspace && key->key() != Qt::Key_A)) {
    return false;
  }
  // Accepting the override keeps a matching shortcut from firing, so the key comes back as the
  // KeyPress handled below.
  if (event->type() == QEvent::ShortcutOverride) {
    event->accept();
    return true;
  }
  if (key->key() == Qt::Key_A) {
    edit->selectAll();
    return true;
  }
  const EditText result = DeleteWordBeforeCaret({edit->text(), edit->cursorPosition()});
  if (result.text != edit->text()) {
    // Through the edit's own undo stack and change signals.
    edit->setSelection(result.caret, edit->cursorPosition() - result.caret);
    edit->del();
  }
  edit->setCursorPosition(result.caret);
  return true;
}

void CapitalizeKeys::Install(QLineEdit* edit) {
  edit->installEventFilter(new CapitalizeKeys(edit));
}

bool CapitalizeKeys::eventFilter(QObject* watched, QEvent* event) {
  auto* edit = qobject_cast<QLineEdit*>(watched);
  if (edit == nullptr || event->type() != QEvent::KeyPress) {
    return false;
  }
  auto* key = static_cast<QKeyEvent*>(event);
  const QString text = key->text();
  const int caret = edit->cursorPosition();
  // Keys that produce no text or several characters pass through unchanged, as do capitals and
  // letters inside a word.
  if (text.size() != 1 || !text[0].isLower() || (caret > 0 && edit->text()[caret - 1] != QLatin1Char(' '))) {
    return false;
  }
  QKeyEvent upper(key->type(), key->key(), key->modifiers(), text.toUpper(), key->isAutoRepeat(),
                  static_cast<ushort>(key->count()));
  // Straight to the edit: this filter is not asked again.
  static_cast<QObject*>(edit)->event(&upper);
  return true;
}

}  // namespace gui
