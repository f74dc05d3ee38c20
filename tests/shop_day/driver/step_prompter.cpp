/*
 * Answers the program's questions without showing a box: Ask tries the head of the expectation
 * queue, then the standing allowances, and otherwise records the text and falls back to a harmless
 * button. Requests for input, a file or a colour cannot be scripted, so each is recorded and gets
 * no value. Faults joins these records with the expectations still queued.
 */
#include "step_prompter.h"

namespace shop_day {
namespace {

gui::Answer HarmlessAnswer(gui::Buttons buttons) {
  switch (buttons) {
    case gui::Buttons::kOk:
      return gui::Answer::kOk;
    case gui::Buttons::kOkCancel:
    case gui::Buttons::kYesNoCancel:
      return gui::Answer::kCancel;
    case gui::Buttons::kYesNo:
      return gui::Answer::kNo;
  }
  // Catches a value that no case names.
  return gui::Answer::kCancel;
}

}  // namespace

void TStepPrompter::Expect(QString text_start, gui::Answer answer) {
  expected_.push_back({std::move(text_start), answer});
}

void TStepPrompter::Allow(QString text_start, gui::Answer answer) {
  allowed_.push_back({std::move(text_start), answer});
}

std::vector<std::string> TStepPrompter::Faults() const {
  std::vector<std::string> faults = unexpected_;
  for (const Expected& expected : expected_) {
    faults.push_back("the question \"" + expected.text_start.toStdString() + "…\" was never asked");
  }
  return faults;
}

gui::Answer TStepPrompter::Ask(const gui::Question& question) {
  // Only the head is compared, so a question out of turn leaves the queue as it is. A match is
  // used up even when an allowance would fit too.
  if (!expected_.empty() && question.text.startsWith(expected_.front().text_start)) {
    const gui::Answer answer = expected_.front().answer;
    expected_.pop_front();
    return answer;
  }
  // The first match in the order of the Allow calls wins: with "Delete" added before "Delete all",
  // the second is never reached.
  for (const Expected& allowed : allowed_) {
    if (question.text.startsWith(allowed.text_start)) {
      return allowed.answer;
    }
  }
  unexpected_.push_back("unexpected message: \"" + question.text.toStdString() + "\"");
  return HarmlessAnswer(question.buttons);
}

std::optional<QString> TStepPrompter::Input(const QString& caption, const QString& prompt, const QString&) {
  unexpected_.push_back("unexpected input box: \"" + caption.toStdString() + "\", \"" + prompt.toStdString() +
                        "\"");
  return std::nullopt;
}

std::optional<QString> TStepPrompter::OpenFile(const gui::FileQuestion& question) {
  unexpected_.push_back("unexpected file dialog: \"" + question.caption.toStdString() + "\"");
  return std::nullopt;
}

std::optional<QString> TStepPrompter::SaveFile(const gui::FileQuestion& question) {
  unexpected_.push_back("unexpected file dialog: \"" + question.caption.toStdString() + "\"");
  return std::nullopt;
}

std::optional<QColor> TStepPrompter::ChooseColor(const QColor&) {
  unexpected_.push_back("unexpected colour dialog");
  return std::nullopt;
}

}  // namespace shop_day
