#pragma once

#include <QObject>
#include <QString>

class QLineEdit;

namespace gui {

struct EditText {
  QString text;
  int caret = 0;
  bool operator==(const EditText&) const = default;
};

// Ctrl+Backspace: cuts the text from the nearest blank at or before the caret up to the caret;
// a caret right after a blank cuts nothing, and without a blank everything before the caret goes.
EditText DeleteWordBeforeCaret(const EditText& edit);

// Word-wise keys of edit boxes: Ctrl+Backspace as above, Ctrl+A selects all.
class EditKeys : public QObject {
  Q_OBJECT
 public:
  // Filters `edit` and is owned by it.
  static void Install(QLineEdit* edit);

 protected:
  using QObject::QObject;
  bool eventFilter(QObject* watched, QEvent* event) override;
};

// Upper-cases a letter typed at the start of the text or right after a blank (names of people).
class CapitalizeKeys : public QObject {
  Q_OBJECT
 public:
  static void Install(QLineEdit* edit);

 protected:
  using QObject::QObject;
  bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace gui
