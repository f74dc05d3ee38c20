#pragma once

#include <QObject>

namespace gui {

// Makes the numeric keypad type digits whatever the state of NumLock: its navigation keys (Home,
// arrows, Page Up, Insert, Delete, ...) become the digits printed on them, Delete the decimal
// separator. The separate navigation block keeps its keys. Install on the application.
class KeypadRemap : public QObject {
  Q_OBJECT
 public:
  explicit KeypadRemap(QObject* parent = nullptr) : QObject(parent) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace gui
