#include "gui/keys/key_hints.h"

#include <QAbstractButton>
#include <QAction>
#include <QKeySequence>

namespace gui {

QString KeyText(QKeyCombination key) {
  if (key.key() == Qt::Key_unknown || key.toCombined() == 0) {
    return {};
  }
  // Keyboards and our users call the Return key Enter.
  QString text = QKeySequence(key).toString(QKeySequence::PortableText);
  text.replace(QStringLiteral("Return"), QStringLiteral("Enter"));
  return text;
}

QString HintWithKey(const QString& hint, QKeyCombination key) {
  const QString text = KeyText(key);
  if (text.isEmpty() || hint.endsWith(QStringLiteral(" (") + text + QLatin1Char(')'))) {
    return hint;
  }
  return hint.isEmpty() ? text : hint + QStringLiteral(" (") + text + QLatin1Char(')');
}

QString HintWithoutKey(const QString& hint, QKeyCombination key) {
  const QString text = KeyText(key);
  const QString shown = QStringLiteral(" (") + text + QLatin1Char(')');
  return !text.isEmpty() && hint.endsWith(shown) ? hint.left(hint.size() - shown.size()) : hint;
}

void ShowKey(QAction& action, QKeyCombination key) {
  action.setShortcut(QKeySequence(key));
  // Active only while the menu or bar itself has the focus: the window's own key handling stays the
  // only one, with no ambiguous shortcuts.
  action.setShortcutContext(Qt::WidgetShortcut);
  action.setToolTip(HintWithKey(action.toolTip(), key));
}

void ShowKey(QAbstractButton& button, QKeyCombination key) {
  button.setToolTip(HintWithKey(button.toolTip().isEmpty() ? button.text() : button.toolTip(), key));
}

}  // namespace gui
