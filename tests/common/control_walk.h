#pragma once

#include <QAction>
#include <QToolBar>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "common/ui/shell/main_window_base.h"
#include "gui/app/prompter.h"

namespace common {

// Says no to every question: Cancel where there is one, else No, else OK; cancels inputs and files.
class RefusingPrompter : public gui::Prompter {
 public:
  gui::Answer Ask(const gui::Question& question) override {
    ++asked;
    switch (question.buttons) {
      case gui::Buttons::kOk:
        return gui::Answer::kOk;
      case gui::Buttons::kYesNo:
        return gui::Answer::kNo;
      case gui::Buttons::kOkCancel:
      case gui::Buttons::kYesNoCancel:
        return gui::Answer::kCancel;
    }
    return gui::Answer::kCancel;
  }
  std::optional<QString> Input(const QString&, const QString&, const QString&) override {
    return ++asked, std::nullopt;
  }
  std::optional<QString> OpenFile(const gui::FileQuestion&) override { return ++asked, std::nullopt; }
  std::optional<QString> SaveFile(const gui::FileQuestion&) override { return ++asked, std::nullopt; }
  std::optional<QColor> ChooseColor(const QColor&) override { return ++asked, std::nullopt; }

  int asked = 0;
};

// Presses every visible tool button of the main window. A disabled one must say why in its hint; a
// live one must not end in "nothing opens" (read from the program's log after each press).
inline void WalkToolButtons(TfrmParentMain& main, const std::function<std::string()>& log_text) {
  static const std::string kDead = "has no window in this program";
  int live = 0;
  for (QToolBar* toolbar : main.findChildren<QToolBar*>(QString(), Qt::FindDirectChildrenOnly)) {
    for (QAction* button : toolbar->actions()) {
      const std::string name = button->objectName().toStdString();
      if (button->isSeparator() || !button->isVisible()) {
        continue;
      }
      if (!button->isEnabled()) {
        EXPECT_EQ(button->toolTip(), QStringLiteral("Ця дія в програмі недоступна")) << name;
        continue;
      }
      ++live;
      const std::string before = log_text();
      button->trigger();
      const std::string after = log_text();
      EXPECT_EQ(after.find(kDead, before.size()), std::string::npos) << name << " is live and does nothing";
    }
  }
  EXPECT_GT(live, 0);
}

}  // namespace common
