#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "scriptrunner/toolbox/console_prompt.h"

namespace qvs {

// Modal results and button bits of message dialogs, as block code names them (__mrOk, __mbYes).
enum ModalResult : int {
  kMrNone = 0,
  kMrOk = 1,
  kMrCancel = 2,
  kMrAbort = 3,
  kMrRetry = 4,
  kMrIgnore = 5,
  kMrYes = 6,
  kMrNo = 7,
  kMrAll = 8,
  kMrNoToAll = 9,
  kMrYesToAll = 10,
};

struct DialogButton {
  int bit;  // of the Buttons argument ("mbYes" 1 .. "mbYesToAll" 512)
  std::string_view name;
  int result;
};

// In the order a dialog shows them; "Help" answers nothing and is left out.
inline constexpr std::array<DialogButton, 10> kDialogButtons{{
    {1, "Yes", kMrYes},
    {2, "No", kMrNo},
    {4, "OK", kMrOk},
    {8, "Cancel", kMrCancel},
    {16, "Abort", kMrAbort},
    {32, "Retry", kMrRetry},
    {64, "Ignore", kMrIgnore},
    {128, "All", kMrAll},
    {256, "No to All", kMrNoToAll},
    {512, "Yes to All", kMrYesToAll},
}};

// The caption of a message dialog of `dialog_type` ("mtWarning" 0 .. "mtCustom").
std::string_view DialogCaption(int dialog_type);

// The messages and questions of block code. A console run asks on the terminal; a program with
// windows hands the block its own dialogs, and tests answer for the user.
class TBlockPrompter {
 public:
  virtual ~TBlockPrompter() = default;
  virtual void ShowMessage(const std::string& text) = 0;
  // A dialog of `dialog_type` ("mtWarning" .. "mtCustom") with the buttons whose bits are set in
  // `buttons` ("mbYes" 1 .. "mbHelp" 1024); the modal result of the button chosen.
  virtual int MessageDlg(const std::string& text, int dialog_type, int buttons) = 0;
  // One edit field preset with `value` (masked for secrets); false, and `value` as it was, when
  // cancelled.
  virtual bool InputQuery(const std::string& caption, const std::string& prompt, std::string& value,
                          bool masked) = 0;
  // The desktop's clipboard, as UTF-8 text. A console has none: nothing is copied to it and
  // nothing comes from it.
  virtual bool CopyToClipboard(const std::string& /*text*/) { return false; }
  virtual std::optional<std::string> ClipboardText() { return std::nullopt; }
};

// Asks on the terminal. Without one, messages are still written and every question counts as
// cancelled, so an unattended run never waits for an answer.
class TConsolePrompter : public TBlockPrompter {
 public:
  explicit TConsolePrompter(TerminalPrompt terminal = TerminalPrompt()) : terminal_(terminal) {}

  void ShowMessage(const std::string& text) override;
  int MessageDlg(const std::string& text, int dialog_type, int buttons) override;
  bool InputQuery(const std::string& caption, const std::string& prompt, std::string& value,
                  bool masked) override;

 private:
  TerminalPrompt terminal_;
};

}  // namespace qvs
