/*
 * Works on guarded pointers: a dialog destroyed elsewhere stays as a null entry until popped or
 * cleared.
 */
#include "common/ui/shell/dialog_stack.h"

#include <QDialog>

namespace common {

void TDialogStack::Pop() {
  if (!dialogs_.empty()) {
    dialogs_.pop_back();
  }
}

void TDialogStack::CancelAll() {
  for (auto dialog = dialogs_.rbegin(); dialog != dialogs_.rend(); ++dialog) {
    // The cast gives null both for a plain widget and for a destroyed one, hence the second test.
    if (auto* modal = qobject_cast<QDialog*>(dialog->data())) {
      modal->reject();
    } else if (!dialog->isNull()) {
      (*dialog)->close();
    }
  }
}

// Null and hidden entries don't count, so a non-empty stack can give false.
bool TDialogStack::AnyVisible() const {
  for (const QPointer<QWidget>& dialog : dialogs_) {
    if (!dialog.isNull() && dialog->isVisible()) {
      return true;
    }
  }
  return false;
}

}  // namespace common
