/*
 * Puts a block's messages and questions to the user on a terminal. A message dialog becomes a line
 * of text and a numbered choice that is repeated until an answer matches; an input query becomes a
 * caption and one line to type. Without a terminal or an answer, both fall back to their cancelled
 * result.
 */
#include "scriptrunner/block/run/block_prompter.h"

#include <array>
#include <optional>
#include <string_view>
#include <vector>

#include "base/text/ascii_case.h"

namespace qvs {
namespace {

// The button typed by name (any case) or by its number in the list.
const DialogButton* ChosenButton(const std::vector<const DialogButton*>& offered, const std::string& typed) {
  const std::string answer = base::Trim(typed);
  for (std::size_t i = 0; i < offered.size(); ++i) {
    if (base::AsciiSameText(answer, offered[i]->name) || answer == std::to_string(i + 1)) {
      return offered[i];
    }
  }
  return nullptr;
}

}  // namespace

std::string_view DialogCaption(int dialog_type) {
  static constexpr std::array<std::string_view, 4> kCaptions{"Warning", "Error", "Information", "Confirm"};
  // Types outside 0 to 3 get the general caption, so a bad number from block code cannot index
  // past the array.
  return dialog_type >= 0 && dialog_type < static_cast<int>(kCaptions.size()) ? kCaptions[dialog_type]
                                                                              : "QVSBlock Message";
}

void TConsolePrompter::ShowMessage(const std::string& text) {
  terminal_.Write(text + "\n");
}

int TConsolePrompter::MessageDlg(const std::string& text, int dialog_type, int buttons) {
  std::vector<const DialogButton*> offered;
  std::string choices;
  for (const DialogButton& button : kDialogButtons) {
    if ((buttons & button.bit) != 0) {
      offered.push_back(&button);
      // The number counts the offered buttons, not the bits: buttons 9 (1 + 8) shows "[1] Yes  [2]
      // Cancel", and typing 2 or "cancel" gives kMrCancel.
      choices +=
          (choices.empty() ? "[" : "  [") + std::to_string(offered.size()) + "] " + std::string(button.name);
    }
  }
  terminal_.Write(std::string(DialogCaption(dialog_type)) + ": " + text + "\n");
  // Closing the dialog without a button is a cancel when the dialog offers one.
  const int closed = (buttons & 8) != 0 ? kMrCancel : kMrNone;
  // A mask with no listed bit, such as 1024 alone, offers nothing to choose; asking would loop
  // forever.
  if (offered.empty() || !terminal_.IsTerminal()) {
    return closed;
  }
  for (;;) {
    const std::optional<std::string> typed = terminal_.ReadLine(choices + ": ", false);
    if (!typed) {
      return closed;
    }
    if (const DialogButton* button = ChosenButton(offered, *typed)) {
      return button->result;
    }
  }
}

bool TConsolePrompter::InputQuery(const std::string& caption, const std::string& prompt, std::string& value,
                                  bool masked) {
  if (masked) {
    // Masked input goes to PasswordQuery before the terminal check below, so that function decides
    // what happens without a terminal.
    return PasswordQuery(caption, prompt, value, terminal_);
  }
  if (!terminal_.IsTerminal()) {
    return false;
  }
  terminal_.Write(caption + "\n");
  // Enter alone keeps the preset text, as OK does in a dialog.
  const std::optional<std::string> typed =
      terminal_.ReadLine(prompt + (value.empty() ? "" : " [" + value + "]") + ": ", false);
  if (!typed) {
    return false;
  }
  if (!typed->empty()) {
    value = *typed;
  }
  return true;
}

}  // namespace qvs
