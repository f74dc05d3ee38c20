#include "gui/keys/hot_keys.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

namespace gui {

QKeyCombination NormalizedKey(int key, Qt::KeyboardModifiers modifiers) {
  if (key == Qt::Key_Enter) {
    key = Qt::Key_Return;
  }
  // The keypad flag says where a key is, not what it means.
  modifiers &= ~Qt::KeypadModifier;
  return QKeyCombination(modifiers, static_cast<Qt::Key>(key));
}

HotKeys::HotKeys(QWidget* form) : QObject(form), form_(form) {
  qApp->installEventFilter(this);
}

HotKeys::~HotKeys() {
  if (qApp != nullptr) {
    qApp->removeEventFilter(this);
  }
}

void HotKeys::Bind(QKeyCombination key, std::function<void()> action) {
  key = NormalizedKey(key.key(), key.keyboardModifiers());
  Unbind(key);
  bindings_.push_back({key, std::move(action)});
}

void HotKeys::Unbind(QKeyCombination key) {
  key = NormalizedKey(key.key(), key.keyboardModifiers());
  std::erase_if(bindings_, [&](const Binding& b) { return b.key == key; });
}

bool HotKeys::IsBound(QKeyCombination key) const {
  return Find(NormalizedKey(key.key(), key.keyboardModifiers())) != nullptr;
}

const HotKeys::Binding* HotKeys::Find(QKeyCombination key) const {
  for (const Binding& b : bindings_) {
    if (b.key == key) {
      return &b;
    }
  }
  return nullptr;
}

bool HotKeys::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if ((type != QEvent::KeyPress && type != QEvent::ShortcutOverride) || form_.isNull()) {
    return false;
  }
  auto* widget = qobject_cast<QWidget*>(watched);
  // isAncestorOf stays inside one window: a dialog over the form previews its own keys.
  if (widget == nullptr || (widget != form_ && !form_->isAncestorOf(widget))) {
    return false;
  }
  auto* key_event = static_cast<QKeyEvent*>(event);
  const Binding* binding = Find(NormalizedKey(key_event->key(), key_event->modifiers()));
  if (binding == nullptr) {
    return false;
  }
  if (type == QEvent::ShortcutOverride) {
    // Claim the key so that no menu shortcut or editor takes it; the key press follows.
    event->accept();
    return true;
  }
  // Copy: the action may rebind keys or close the form.
  const auto action = binding->action;
  action();
  return true;
}

}  // namespace gui
