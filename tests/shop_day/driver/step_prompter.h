#pragma once

#include <QString>
#include <deque>
#include <string>
#include <vector>

#include "gui/app/prompter.h"

namespace shop_day {

// The message boxes of one step, answered as the worker at the desk would: each expected question in
// its turn, known by the start of its text. Anything else is a fault of the step: it is recorded and
// answered with the button that changes nothing (OK, No, Cancel), so the program goes on and the step
// fails with every question it did not expect.
class TStepPrompter : public gui::Prompter {
 public:
  void Expect(QString text_start, gui::Answer answer);
  // A question the worker answers so whenever it comes, as often as it comes, or never.
  void Allow(QString text_start, gui::Answer answer);
  // Unanswered expectations and unexpected questions, one line each.
  std::vector<std::string> Faults() const;

  gui::Answer Ask(const gui::Question& question) override;
  std::optional<QString> Input(const QString& caption, const QString& prompt, const QString& value) override;
  std::optional<QString> OpenFile(const gui::FileQuestion& question) override;
  std::optional<QString> SaveFile(const gui::FileQuestion& question) override;
  std::optional<QColor> ChooseColor(const QColor& initial) override;

 private:
  struct Expected {
    QString text_start;
    gui::Answer answer;
  };
  std::deque<Expected> expected_;
  std::vector<Expected> allowed_;
  std::vector<std::string> unexpected_;
};

}  // namespace shop_day
