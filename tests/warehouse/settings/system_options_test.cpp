/*
 * Drives the options window against the demo database, looking both at its widgets and at the rows
 * it leaves in s_settings. The first test stores a working period and expects a window opened
 * afterwards to read it. The second compares what rights 3 and 4 allow, edits and deletes settings
 * through the window's data set, and then takes a text through the credential coding and back.
 */
#include <QCalendarWidget>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>

#include <gtest/gtest.h>

#include "fb/statement.h"
#include "fb/transaction.h"
#include "gui/app/mdi_area.h"
#include "gui/grid/data_grid.h"
#include "program_window_test.h"
#include "warehouse/settings/system_options.h"

namespace warehouse {
namespace {

class SystemOptionsTest : public common::ProgramWindowTest {
 protected:
  // The rights are set before the window is built, so that it sees them while it sets itself up.
  // The window joins the MDI area like one the program opens.
  TfrmOptions* Open(int rights) {
    main_->SetUser(1, rights);
    auto* window = new TfrmOptions;
    main_->MdiArea()->AddChild(window);
    return window;
  }
  void Execute(const std::string& sql) {
    fb::Transaction write(db_, fb::TransactionParams::WriteReadCommitted());
    write.ExecuteImmediate(sql);
    write.Commit();
  }
};

// The start row is there beforehand and the end row is not, so storing has to update one and
// insert the other.
TEST_F(SystemOptionsTest, ThePeriodIsStoredWholeAndReadByNewWindows) {
  // A missing end row is created rather than reported as set.
  Execute("delete from s_settings where key_name = 'STOPWORKDATE'");
  TfrmOptions* window = Open(3);
  EXPECT_EQ(window->mncStart()->selectedDate(), QDate(2024, 3, 1));
  window->mncStart()->setSelectedDate(QDate(2024, 4, 1));
  window->mncStop()->setSelectedDate(QDate(2024, 4, 30));
  window->ApplyPeriod();
  EXPECT_EQ(window->lblResult()->text(), QStringLiteral("Робочий період задано з 01.04.2024 по 30.04.2024"));
  // Dates are stored as year-month-day text, although the label shows them as day.month.year. The
  // pattern matches both keys, and STARTWORKDATE sorts first.
  EXPECT_EQ(Rows("select key_name || '=' || key_value from s_settings where key_name like '%WORKDATE' "
                 "order by key_name"),
            (std::vector<std::string>{"STARTWORKDATE=2024-04-01", "STOPWORKDATE=2024-04-30"}));
  // The first window stays open; the new one must take its end date from the database.
  TfrmOptions* second = Open(3);
  EXPECT_EQ(second->StopDate(), QDate(2024, 4, 30));
}

// Rights 3 get a read-only grid and no coding group, rights 4 get both.
TEST_F(SystemOptionsTest, OnlyTheDeveloperEditsSettingsAndCodesCredentials) {
  TfrmOptions* viewer = Open(3);
  EXPECT_TRUE(viewer->egrDBSettings()->ReadOnly());
  EXPECT_TRUE(viewer->grpCoding()->isHidden());
  ASSERT_TRUE(viewer->fdsDBSettings().Locate("KEY_NAME", std::string("PREFER_LAST_PRICE")));
  EXPECT_EQ(viewer->fdsDBSettings().FieldByName("KEY_COMMENT").AsString(),
            "Ціна нового приходу береться з останнього");

  TfrmOptions* window = Open(4);
  EXPECT_FALSE(window->egrDBSettings()->ReadOnly());
  EXPECT_FALSE(window->grpCoding()->isHidden());
  // A setting without a note is changed like any other.
  data::SqlDataSet& settings = window->fdsDBSettings();
  ASSERT_TRUE(settings.Locate("KEY_NAME", std::string("REPAIR_CANCEL_CODE")));
  // Makes sure the demo row really has a null note, otherwise the edit below would not cover that
  // case.
  ASSERT_TRUE(settings.FieldByName("KEY_COMMENT").IsNull());
  settings.Edit();
  settings.FieldByName("KEY_VALUE").SetAsString("2000000031028");
  settings.Post();
  EXPECT_EQ(Rows("select key_value from s_settings where key_name = 'REPAIR_CANCEL_CODE'"),
            (std::vector<std::string>{"2000000031028"}));
  // Of two rows with one name only the row edited changes.
  ASSERT_TRUE(settings.Locate("KEY_VALUE", std::string("Чохол")));
  // Two rows are named REPAIR_COMPLECT, so a delete by name would remove both. Located by its
  // value, one goes and the charger's row must remain.
  settings.Delete();
  EXPECT_EQ(Rows("select key_value from s_settings where key_name = 'REPAIR_COMPLECT'"),
            (std::vector<std::string>{"Зарядний пристрій"}));

  // The stored form of settings.ini and back; with both filled the text is encoded again.
  window->edtDecrypted()->setText(QStringLiteral("SYSDBA"));
  // The direction follows from which box is filled: with the encrypted one empty, the plain text
  // is encoded.
  window->Crypt();
  const QString stored = window->edtEncrypted()->text();
  EXPECT_FALSE(stored.isEmpty());
  EXPECT_NE(stored, QStringLiteral("SYSDBA"));
  window->edtDecrypted()->setText(QStringLiteral("пароль"));
  // Both boxes are filled now, so the plain text wins and the older stored form is overwritten.
  window->Crypt();
  EXPECT_NE(window->edtEncrypted()->text(), stored);
  window->edtDecrypted()->clear();
  window->edtEncrypted()->setText(stored);
  // With the plain box empty, the same call decodes, and the form kept from the first step gives
  // SYSDBA again.
  window->Crypt();
  EXPECT_EQ(window->edtDecrypted()->text(), QStringLiteral("SYSDBA"));
  // A text that is not in the stored form is refused and leaves the plain text empty.
  window->edtDecrypted()->clear();
  window->edtEncrypted()->setText(QStringLiteral("не base64!"));
  // The refusal asks a question, so its answer must be waiting before Crypt is called.
  prompter_->Queue(gui::Answer::kOk);
  window->Crypt();
  EXPECT_TRUE(window->edtDecrypted()->text().isEmpty());
  EXPECT_FALSE(prompter_->asked().empty());
}

}  // namespace
}  // namespace warehouse
