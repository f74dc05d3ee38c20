#pragma once

#include <QPointer>
#include <QWidget>
#include <vector>

namespace common {

// The dialogs that are active, in activation order; the last is the topmost, which scanned codes
// reach first.
class TDialogStack {
 public:
  void Push(QWidget* dialog) { dialogs_.emplace_back(dialog); }
  void Pop();
  void Clear() { dialogs_.clear(); }
  QWidget* Top() const { return dialogs_.empty() ? nullptr : dialogs_.back().data(); }
  // Cancels the modal ones and closes the others, topmost first.
  void CancelAll();
  bool AnyVisible() const;

 private:
  std::vector<QPointer<QWidget>> dialogs_;
};

}  // namespace common
