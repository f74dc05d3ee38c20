#pragma once

#include <QKeyCombination>
#include <QObject>
#include <QPointer>
#include <functional>
#include <vector>

class QWidget;

namespace gui {

// Form-level key preview: the form sees a key before the focused control does, wherever the focus is
// inside it. A bound key runs its action and goes no further; other keys reach the control as usual.
class HotKeys : public QObject {
  Q_OBJECT
 public:
  explicit HotKeys(QWidget* form);
  ~HotKeys() override;

  // A later binding of the same key replaces the earlier one.
  void Bind(QKeyCombination key, std::function<void()> action);
  void Unbind(QKeyCombination key);
  bool IsBound(QKeyCombination key) const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct Binding {
    QKeyCombination key;
    std::function<void()> action;
  };
  const Binding* Find(QKeyCombination key) const;

  QPointer<QWidget> form_;
  std::vector<Binding> bindings_;
};

// Both Return keys are one key for the hot keys (Ctrl+Enter on the main block or the keypad).
QKeyCombination NormalizedKey(int key, Qt::KeyboardModifiers modifiers);

}  // namespace gui
