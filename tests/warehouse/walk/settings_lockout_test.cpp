#include <QCalendarWidget>
#include <QLabel>

#include <gtest/gtest.h>

#include "demo_tarvo.h"
#include "gui/app/status_bar.h"
#include "warehouse/settings/config_editor.h"
#include "warehouse/settings/system_options.h"

namespace warehouse {
namespace {

class SettingsLockoutTest : public testing::DemoTarvoTest {
 protected:
  std::string Setting(const char* key) {
    const auto rows = Rows(std::string("select key_value from s_settings where key_name = '") + key + "'");
    return rows.empty() ? "<none>" : rows.front();
  }
  QString LastMessage() const {
    return prompter_->asked().empty() ? QString() : prompter_->asked().back().question.text;
  }
};

// "31.13.2026" typed for STOPWORKDATE was stored, and from then on no window opened: a value of a key
// the programs read as a date, a time or a number is checked before it is stored.
TEST_F(SettingsLockoutTest, ATypedSettingIsCheckedBeforeItIsStored) {
  main_->ApplyLogin(Login("admin", "admin-demo"));
  auto& options = OpenFromMenu<TfrmOptions>("mniServSettings");
  data::SqlDataSet& settings = options.fdsDBSettings();
  struct Case {
    const char* key;
    const char* value;
    const char* refusal;  // empty: stored
  };
  const Case cases[] = {
      {"STOPWORKDATE", "31.13.2026",
       "Значення «31.13.2026» параметра STOPWORKDATE не є датою: вкажіть дату як рррр-мм-дд, наприклад "
       "2026-12-31."},
      {"STOPWORKDATE", "2026-02-30",
       "Значення «2026-02-30» параметра STOPWORKDATE не є датою: вкажіть дату як "
       "рррр-мм-дд, наприклад 2026-12-31."},
      {"CASH_SHIFT_TIME", "25:00",
       "Значення «25:00» параметра CASH_SHIFT_TIME не є часом: вкажіть час як гг:хх, наприклад 06:00."},
      {"CASH_SHIFT_TIME", "06:00", ""},
      {"STOPWORKDATE", "2026-12-31", ""},
      {"SHOP_SLOGAN", "31.13.2026", ""},  // a key without a type is free text
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.key) + " " + c.value);
    const std::string before = Setting(c.key);
    if (!settings.Locate("KEY_NAME", fb::Value(std::string(c.key)))) {
      settings.Append();
      settings.FieldByName("KEY_NAME").SetAsString(c.key);
    } else {
      settings.Edit();
    }
    settings.FieldByName("KEY_VALUE").SetAsString(c.value);
    if (*c.refusal != '\0') {
      prompter_->Queue(gui::Answer::kOk);
      EXPECT_ANY_THROW(settings.Post());
      EXPECT_EQ(LastMessage().toStdString(), c.refusal);
      EXPECT_EQ(Setting(c.key), before);
      EXPECT_TRUE(settings.IsEditing()) << "what was typed stays, to be mended";
      settings.Cancel();
    } else {
      settings.Post();
      EXPECT_EQ(Setting(c.key), c.value);
    }
  }
}

// Stored past the window (by isql, or before the check), the bad value no longer locks the office out:
// every window opens with today for the period and says which setting is wrong.
TEST_F(SettingsLockoutTest, AStoredValueThatCannotBeReadLetsTheWindowsOpen) {
  Execute("update s_settings set key_value = '31.13.2026' where key_name = 'STOPWORKDATE'");
  main_->ApplyLogin(Login("admin", "admin-demo"));
  const auto status = [&] {
    return main_->StatusBar()->PanelText(gui::StatusBar::kMessagePanel).toStdString();
  };
  const std::string said =
      "Значення «31.13.2026» параметра STOPWORKDATE не є датою: вкажіть дату як рррр-мм-дд, наприклад "
      "2026-12-31. Вікно відкрито з сьогоднішньою датою.";
  auto& options = OpenFromMenu<TfrmOptions>("mniServSettings");
  EXPECT_EQ(status(), said);
  EXPECT_EQ(options.StopDate(), QDate::currentDate());
  EXPECT_EQ(options.StartDate(), QDate(2024, 3, 1));
  EXPECT_EQ(options.lblResult()->text().toStdString(), said) << "where it is mended";
  main_->StatusBar()->SetPanelText(gui::StatusBar::kMessagePanel, QString());
  // The editor asks the administrator to log in again.
  main_->SetLoginHandler([](const std::string&) -> std::optional<int> { return 1; });
  main_->MenuItem(QStringLiteral("mniConfEditor"))->trigger();
  EXPECT_NE(main_->findChild<TfrmConfEditor*>(), nullptr);
  EXPECT_EQ(status(), said);
}

// STOPWORKDATE before STARTWORKDATE was stored and every list came up empty: an end before the start is
// refused in the period's calendars and in the settings grid, and one stored past them opens the
// windows with today.
TEST_F(SettingsLockoutTest, AWorkingPeriodThatEndsBeforeItStartsIsRefused) {
  main_->ApplyLogin(Login("admin", "admin-demo"));
  auto& options = OpenFromMenu<TfrmOptions>("mniServSettings");
  const std::string start = Setting("STARTWORKDATE");
  const std::string stop = Setting("STOPWORKDATE");
  const std::string refusal =
      "Кінець робочого періоду (01.02.2024) раніше за його початок (01.03.2024): "
      "період не змінено.";
  options.mncStart()->setSelectedDate(QDate(2024, 3, 1));
  options.mncStop()->setSelectedDate(QDate(2024, 2, 1));
  prompter_->Queue(gui::Answer::kOk);
  options.ApplyPeriod();
  EXPECT_EQ(LastMessage().toStdString(), refusal);
  EXPECT_EQ(Setting("STOPWORKDATE"), stop);

  data::SqlDataSet& settings = options.fdsDBSettings();
  ASSERT_TRUE(settings.Locate("KEY_NAME", fb::Value(std::string("STOPWORKDATE"))));
  settings.Edit();
  settings.FieldByName("KEY_VALUE").SetAsString("2024-02-01");
  prompter_->Queue(gui::Answer::kOk);
  EXPECT_ANY_THROW(settings.Post());
  EXPECT_EQ(LastMessage().toStdString(), refusal);
  EXPECT_EQ(Setting("STOPWORKDATE"), stop);
  settings.Cancel();
  options.parentWidget()->close();

  Execute("update s_settings set key_value = '2024-02-01' where key_name = 'STOPWORKDATE'");
  auto& later = OpenFromMenu<TfrmOptions>("mniServSettings");
  EXPECT_EQ(later.StartDate(), QDate::currentDate());
  EXPECT_EQ(later.StopDate(), QDate::currentDate());
  EXPECT_EQ(later.lblResult()->text().toStdString(),
            "Кінець робочого періоду (01.02.2024) раніше за його початок (01.03.2024). Вікно відкрито з "
            "сьогоднішньою датою.");
}

// A window that failed to be built said so only in the log.
TEST_F(SettingsLockoutTest, AWindowThatCannotBeBuiltSaysWhyOnScreen) {
  QAction* item = main_->MenuItem(QStringLiteral("mniServSettings"));
  ASSERT_NE(item, nullptr);
  prompter_->Queue(gui::Answer::kOk);
  EXPECT_ANY_THROW(main_->OpenFormFromMenu(
      []() -> QWidget* { throw std::runtime_error("'31.13.2026' is not a valid date"); }, item));
  ASSERT_FALSE(prompter_->asked().empty());
  EXPECT_EQ(LastMessage().toStdString(), "Вікно не вдалося відкрити: '31.13.2026' is not a valid date");
  EXPECT_EQ(prompter_->asked().back().question.kind, gui::MessageKind::kError);
}

}  // namespace
}  // namespace warehouse
