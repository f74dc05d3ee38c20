/*
 * Exercises five small dialogs: option choice, stored values, documents, codes and the correction
 * of a closed document. Those backed by tables are filled through SQL first and checked afterwards
 * both in their widgets and in the database. Answers to questions are queued on the fixture's
 * prompter before the call that asks them. Dialogs that run modally are driven by a zero timer
 * started beforehand, because exec and Login do not return until the dialog closes.
 */
#include <QApplication>
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include "common/ui/documents/closed_doc_correction_dialog.h"
#include "common/ui/documents/documents_list_dialog.h"
#include "common/ui/windows/codes_list_dialog.h"
#include "common/ui/windows/option_choice_dialog.h"
#include "common/ui/windows/values_list_dialog.h"
#include "fb/statement.h"
#include "fb/transaction.h"
#include "program_window_test.h"

namespace common {
namespace {

class ListDialogsTest : public ProgramWindowTest {
 protected:
  // Texts in list order, so comparisons also check the sorting.
  static QStringList Items(const QListWidget& list) {
    QStringList items;
    for (int i = 0; i < list.count(); ++i) {
      items << list.item(i)->text();
    }
    return items;
  }
};

// Outside quotes a comma and a blank both separate options, while inside quotes both belong to the
// text. So "Одна, дві" in quotes followed by три gives two options, not three.
TEST_F(ListDialogsTest, OptionsSplitAsCommaText) {
  TdlgSelOptions options(main_.get());
  struct Case {
    const char* text;
    QStringList expected;
  };
  const Case cases[] = {
      {R"("Усі товари","Лише вибраний рядок")", {"Усі товари", "Лише вибраний рядок"}},
      {R"("Одна, дві" три)", {"Одна, дві", "три"}},
      {"Перший Другий", {"Перший", "Другий"}},
      {"Без,пробілів", {"Без", "пробілів"}},
  };
  for (const Case& c : cases) {
    options.SetOptionsItems(QString::fromUtf8(c.text));
    QStringList got;
    for (int i = 0; i < options.OptionCount(); ++i) {
      got << options.OptionText(i);
    }
    EXPECT_EQ(got, c.expected) << c.text;
  }
  // Refilling drops the old options; the choice starts empty and can be cleared again.
  options.SetOptionsItems(QStringLiteral("a,b,c"));
  // Three, not five: the two options of the last case are gone.
  EXPECT_EQ(options.OptionCount(), 3);
  EXPECT_EQ(options.SelectedOption(), -1);
  options.SetSelectedOption(2);
  EXPECT_EQ(options.SelectedOption(), 2);
  options.SetSelectedOption(-1);
  EXPECT_EQ(options.SelectedOption(), -1);
  // A long title widens the dialog even when every option is short.
  const int narrow = options.width();
  options.SetOptionsTitle(
      QStringLiteral("Застосувати націнку до всіх позицій накладної чи лише до вибраної"));
  EXPECT_GT(options.width(), narrow);
}

TEST_F(ListDialogsTest, ValuesAreKeptSortedAndDeletedByKeyAndValue) {
  Execute("insert into s_settings (key_name, key_value) values ('TAKEMONEY_REASONS', 'Інкасація')");
  Execute("insert into s_settings (key_name, key_value) values ('TAKEMONEY_REASONS', 'Закупівля')");
  Execute("insert into s_settings (key_name, key_value) values ('OTHER_KEY', 'Закупівля')");
  TdlgValuesList values(main_.get());
  values.SetValueType(QStringLiteral("TAKEMONEY_REASONS"));
  // Stored in the opposite order, and the row under OTHER_KEY is not listed.
  EXPECT_EQ(Items(*values.lstValues()), (QStringList{"Закупівля", "Інкасація"}));
  EXPECT_TRUE(values.CurrentValue().isEmpty());

  // Cancel and an empty answer add nothing; a value that exists already is added a second time.
  prompter_->Queue(std::optional<QString>());
  // An empty optional is a cancelled prompt; the next one holds an empty string, an answer given
  // without text. Both must leave the list as it was.
  values.AddValue();
  prompter_->Queue(std::optional<QString>(QString()));
  values.AddValue();
  prompter_->Queue(std::optional<QString>(QStringLiteral("Інкасація")));
  values.AddValue();
  prompter_->Queue(std::optional<QString>(QStringLiteral("Аванс 'О'")));
  values.AddValue();
  EXPECT_EQ(Items(*values.lstValues()), (QStringList{"Аванс 'О'", "Закупівля", "Інкасація", "Інкасація"}));
  EXPECT_EQ(Value("select count(*) from s_settings where key_name = 'TAKEMONEY_REASONS'"), "4");
  // The value just added becomes the current one, which is why DeleteValue below asks about it.
  EXPECT_EQ(values.CurrentValue(), QStringLiteral("Аванс 'О'"));

  // The question doubles inner quotes; No keeps the value.
  prompter_->Queue(gui::Answer::kNo);
  values.DeleteValue();
  EXPECT_EQ(prompter_->asked().back().question.text, QStringLiteral("Видалити з переліку 'Аванс ''О'''?"));
  EXPECT_EQ(values.lstValues()->count(), 4);

  // Deleting a value stored twice removes both rows but one list item; other keys keep theirs.
  values.lstValues()->setCurrentRow(2);
  prompter_->Queue(gui::Answer::kYes);
  values.DeleteValue();
  // One of the equal items stays on screen although both of its rows are gone, as the two checks
  // around the database show: the delete matches key and value, not a single row.
  EXPECT_EQ(Items(*values.lstValues()), (QStringList{"Аванс 'О'", "Закупівля", "Інкасація"}));
  EXPECT_EQ(Value("select count(*) from s_settings where key_value = 'Інкасація'"), "0");
  // One row under each of the two keys, so the delete did not touch its neighbours.
  EXPECT_EQ(Value("select count(*) from s_settings where key_value = 'Закупівля'"), "2");
}

// The four rows differ in one respect each: 501 is posted, 502 is not posted, 503 is posted but
// deleted, and 504 belongs to another counterparty. Filtering by 11 can therefore show 501 and 502
// at most.
TEST_F(ListDialogsTest, DocumentListShowsPostedOrAlsoUnpostedDeliveries) {
  Execute(
      "insert into out_delivery (id, doc_date, doc_number, ext_contragent, sll_summ, commited) "
      "values (501, '2026-01-10', 'В-1', 11, 120.5, 1)");
  Execute(
      "insert into out_delivery (id, doc_date, doc_number, ext_contragent, sll_summ, commited) "
      "values (502, '2026-01-12', 'В-2', 11, 80, 0)");
  Execute(
      "insert into out_delivery (id, doc_date, doc_number, ext_contragent, sll_summ, commited, deleted) "
      "values (503, '2026-01-13', 'В-3', 11, 80, 1, 1)");
  Execute(
      "insert into out_delivery (id, doc_date, doc_number, ext_contragent, sll_summ, commited) "
      "values (504, '2026-01-14', 'В-4', 12, 10, 1)");
  TdlgDocsList docs(main_.get());
  // True goes with an unticked box and a list of posted deliveries; ticking the box turns the
  // property to false and brings in 502. Keep this inversion in mind when reading the checks
  // below.
  docs.SetShowUncommited(true);
  docs.SetExtCagentID(11);
  EXPECT_FALSE(docs.ecbShowUncommited()->isChecked());
  EXPECT_EQ(docs.fdsDocs().RecordCount(), 1);
  EXPECT_EQ(docs.DocumentID(), 501);
  // Sums are displayed with a decimal comma and two places, so 120.5 becomes 120,50.
  EXPECT_EQ(docs.fdsDocs().FieldByName("SLL_SUMM").DisplayText(), "120,50");

  docs.ecbShowUncommited()->click();
  EXPECT_FALSE(docs.ShowUncommited());
  EXPECT_EQ(docs.fdsDocs().RecordCount(), 2);
  docs.fdsDocs().First();
  EXPECT_EQ(docs.DocumentID(), 502);  // the newest first

  docs.SetExtCagentID(99);
  // With no rows the id is -1, not 0.
  EXPECT_EQ(docs.DocumentID(), -1);
}

TEST_F(ListDialogsTest, CodesListClosesWithItsClearResult) {
  TdlgCodesList codes(main_.get());
  codes.SetCodesList({"4820000000017", "2900000000015"});
  // A second call replaces the first list instead of adding to it.
  codes.SetCodesList({"4820000000024"});
  EXPECT_EQ(Items(*codes.lstCodes()), QStringList{"4820000000024"});
  // The timer fires once exec has started its event loop; a click made before exec would come too
  // early to end it.
  QTimer::singleShot(0, [&] { codes.btnClear()->click(); });
  EXPECT_EQ(codes.exec(), TdlgCodesList::kClearList);
}

// Login is modal, so the timer's lambda plays the user from inside its loop. Just the amount is
// edited, from 2.5 to 3.125; the prices and the reason must come back as they were set.
TEST_F(ListDialogsTest, CorrectionCarriesItsValuesAndTheConfirmingLogin) {
  TdlgCorrectClosedDoc correction(main_.get());
  correction.SetAmount(2.5);
  correction.SetIncPrice(10.25);
  correction.SetOutPrice(14);
  correction.SetReason(QStringLiteral("Пересорт"));
  QTimer::singleShot(0, [&] {
    // Found through the application, which also proves that the dialog is the active modal window
    // at that moment.
    auto* dialog = qobject_cast<TdlgCorrectClosedDoc*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    dialog->eedNewAmount()->setValue(3.125);
    dialog->edtUsername()->setText(QStringLiteral("oksana"));
    dialog->edtPassword()->setText(QStringLiteral("kasa-2024"));
    dialog->btnOK()->click();
  });
  ASSERT_TRUE(correction.Login(QString()).has_value());
  // The id and rights are those of the worker whose login was typed, not of a user of the main
  // window.
  EXPECT_EQ(correction.UserID(), 2);
  EXPECT_EQ(correction.UserRights(), 3);
  EXPECT_DOUBLE_EQ(correction.Amount(), 3.125);
  EXPECT_DOUBLE_EQ(correction.IncPrice(), 10.25);
  EXPECT_DOUBLE_EQ(correction.OutPrice(), 14);
  EXPECT_EQ(correction.Reason(), QStringLiteral("Пересорт"));
}

}  // namespace
}  // namespace common
