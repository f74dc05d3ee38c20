/*
 * Replaces navigation keys coming from the keypad with digit or decimal separator events. The
 * filter looks up the key, builds a new event of the same type, sends it to the same receiver and
 * swallows the original, for presses and releases alike.
 */
#include "gui/keys/keypad_remap.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLocale>

namespace gui {

namespace {

// The digit printed on a keypad key, 0 for none; -1 for the decimal point.
int KeypadDigit(int key) {
  switch (key) {
    case Qt::Key_Insert:
      return '0';
    case Qt::Key_End:
      return '1';
    case Qt::Key_Down:
      return '2';
    case Qt::Key_PageDown:
      return '3';
    case Qt::Key_Left:
      return '4';
    case Qt::Key_Clear:
      return '5';
    case Qt::Key_Right:
      return '6';
    case Qt::Key_Home:
      return '7';
    case Qt::Key_Up:
      return '8';
    case Qt::Key_PageUp:
      return '9';
    case Qt::Key_Delete:
      return -1;
    default:
      return 0;
  }
}

}  // namespace

bool KeypadRemap::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if (type != QEvent::KeyPress && type != QEvent::KeyRelease) {
    return false;
  }
  auto* key = static_cast<QKeyEvent*>(event);
  if (!(key->modifiers() & Qt::KeypadModifier)) {
    return false;
  }
  const int digit = KeypadDigit(key->key());
  // Insert gives the character '0', not the number 0, so it passes this test.
  if (digit == 0) {
    return false;
  }
  QString text;
  int new_key = 0;
  if (digit > 0) {
    text = QChar(digit);
    // Home gives '7', so the new key is Key_0 + 7, which is Key_7.
    new_key = Qt::Key_0 + (digit - '0');
  } else {
    text = QLocale().decimalPoint();
    new_key = text == QLatin1String(",") ? Qt::Key_Comma : Qt::Key_Period;
  }
  QKeyEvent replaced(type, new_key, key->modifiers(), text, key->isAutoRepeat(),
                     static_cast<ushort>(key->count()));
  // The new event may pass this filter again, but its key is no navigation key, so it goes
  // through.
  QCoreApplication::sendEvent(watched, &replaced);
  return true;
}

}  // namespace gui
