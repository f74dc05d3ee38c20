#pragma once

#include <string>

#include "scriptrunner/block/run/block_prompter.h"

class QWidget;

namespace qvs {

// The block's messages and questions as Qt dialogs, for a block hosted by a program with windows.
class QtBlockPrompter : public TBlockPrompter {
 public:
  explicit QtBlockPrompter(QWidget* parent = nullptr) : parent_(parent) {}

  void ShowMessage(const std::string& text) override;
  int MessageDlg(const std::string& text, int dialog_type, int buttons) override;
  bool InputQuery(const std::string& caption, const std::string& prompt, std::string& value,
                  bool masked) override;
  bool CopyToClipboard(const std::string& text) override;
  std::optional<std::string> ClipboardText() override;

 private:
  QWidget* parent_;
};

}  // namespace qvs
