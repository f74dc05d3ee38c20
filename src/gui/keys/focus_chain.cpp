/*
 * Classifies widgets as edit boxes and searches a window's tab order for one a caller wants.
 * IsEditBox goes by widget type alone, TakesTyping also looks at the read-only state, and either
 * can serve as the predicate of FirstInTabOrder.
 */
#include "gui/keys/focus_chain.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QWidget>

namespace gui {

bool IsEditBox(const QWidget& widget) {
  if (const auto* combo = qobject_cast<const QComboBox*>(&widget)) {
    return combo->isEditable();
  }
  return qobject_cast<const QLineEdit*>(&widget) != nullptr ||
         qobject_cast<const QAbstractSpinBox*>(&widget) != nullptr ||
         qobject_cast<const QTextEdit*>(&widget) != nullptr ||
         qobject_cast<const QPlainTextEdit*>(&widget) != nullptr;
}

bool TakesTyping(const QWidget& widget) {
  if (const auto* line = qobject_cast<const QLineEdit*>(&widget)) {
    return !line->isReadOnly();
  }
  if (const auto* spin = qobject_cast<const QAbstractSpinBox*>(&widget)) {
    return !spin->isReadOnly();
  }
  if (const auto* text = qobject_cast<const QTextEdit*>(&widget)) {
    return !text->isReadOnly();
  }
  if (const auto* plain = qobject_cast<const QPlainTextEdit*>(&widget)) {
    return !plain->isReadOnly();
  }
  // What is left here is a combo box, which counts when editable, or a widget that is no edit box
  // at all.
  return IsEditBox(widget);
}

QWidget* FirstInTabOrder(QWidget& window, const std::function<bool(const QWidget&)>& wanted) {
  // The focus chain is a ring, so coming back to the window means every widget was tried.
  // Visibility is asked relative to the window, so the search also works before the window is
  // shown.
  for (QWidget* next = window.nextInFocusChain(); next != &window; next = next->nextInFocusChain()) {
    if (window.isAncestorOf(next) && next->isEnabled() && next->isVisibleTo(&window) &&
        (next->focusPolicy() & Qt::TabFocus) != 0 && wanted(*next)) {
      return next;
    }
  }
  return nullptr;
}

}  // namespace gui
