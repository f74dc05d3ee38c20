/*
 * Drives the repair desk through whole orders: login, acceptance, closing, return, discounts, SMS
 * and the printed receipt. A typical test logs in, takes the order window from Repair(), makes an
 * order current with Locate on fdsHeaders, and then acts on that current record. Results are
 * checked in three places: the widgets, the database rows and the questions kept by prompter_. An
 * answer has to be queued before the call that asks for it, and asked() keeps growing through a
 * test, so its size counts all questions so far.
 */
#include <QAbstractItemModel>
#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolBar>

#include <gtest/gtest.h>

#include "common/ui/reports/report_printing.h"
#include "control_walk.h"
#include "gui/app/status_bar.h"
#include "gui/grid/data_grid.h"
#include "repair/repair_texts.h"
#include "service_fixture.h"
#include "template_preview.h"

namespace repair {
namespace {

TEST_F(ServiceTest, FailedLoginsOpenNothingAndKeepTheUser) {
  // Two different refusals: {-1, -1} carries no valid id, while {4, 0} names worker 4 but with
  // rights 0. An id alone must not be enough, so UserID() stays at -1 after both.
  login_ = TRepairConfirm{-1, -1};
  main_->Login();
  login_ = TRepairConfirm{4, 0};
  main_->Login();
  EXPECT_TRUE(main_->RepairWindows().empty());
  EXPECT_EQ(main_->UserID(), -1) << "a wrong password does not become the desk's user";
  EXPECT_EQ(main_->StatusBar()->PanelText(gui::StatusBar::kMessagePanel),
            QStringLiteral("Невірне ім'я користувача або пароль"));
  login_ = TRepairConfirm{2, 3};
  main_->Login();
  EXPECT_EQ(main_->StatusBar()->PanelText(gui::StatusBar::kMessagePanel), QString())
      << "a successful login clears the refusal";
  // The two refused logins left no window; the two successful ones together leave two, with worker
  // 2 as the user.
  main_->Login();
  EXPECT_EQ(main_->RepairWindows().size(), 2u);
  EXPECT_EQ(main_->UserID(), 2);
  TfrmRepair* repair = main_->Repair();
  ASSERT_NE(repair, nullptr);
  // Open orders and those handed back today; the newest is current.
  EXPECT_EQ(repair->fdsHeaders().RecordCount(), 5);
  EXPECT_EQ(repair->RepairID(), 5);
  EXPECT_FALSE(repair->Button(QStringLiteral("btnSuccess"))->isEnabled()) << "a returned order is closed";
  // HeaderStyle counts rows from zero: row 4 is the last of the five, the returned order 5, and
  // rows 0 and 1 are orders 1 and 2.
  EXPECT_EQ(repair->HeaderStyle(4).background, QColor(192, 220, 192));
  EXPECT_EQ(repair->HeaderStyle(0).background, QColor(139, 0, 0)) << "order 1 is due within the hour";
  EXPECT_EQ(repair->HeaderStyle(1).background, QColor(255, 165, 0)) << "order 2 waits for a part";
  EXPECT_TRUE(repair->edtReduce()->isHidden()) << "the defaults hide the discount controls";
  // The order stores the part's status as a number and the column's pick list supplies the words,
  // so 2 has to map to the text for an ordered part.
  const int preorder = repair->edbHeaders()->ColumnIndex(QStringLiteral("PREORDER_STATUS"));
  ASSERT_GE(preorder, 0);
  EXPECT_EQ(repair->edbHeaders()->Column(preorder).pick_items.value(2), QStringLiteral("Деталь замовлено"));
}

TEST_F(ServiceTest, AnOrderIsAcceptedGetsLinesAndClosesWithSuccessOrRefusal) {
  main_->Login();
  TfrmRepair* repair = main_->Repair();
  item_ = TRepairItem{};
  item_->tovar_id = 3001;
  item_->defect = "Не вмикається";
  item_->client_name = "Іван Петренко";
  item_->client_phone = "+380661112233";
  repair->NewRepair();
  const int id = repair->RepairID();
  EXPECT_GT(id, 5);
  EXPECT_EQ(repair->lblTovarName()->text(), QStringLiteral("Стільниковий термінал Норд X1"));
  EXPECT_EQ(repair->Text("TOVAR_NAME"), "Стільниковий термінал Норд X1");
  // The record and the label carry the full goods name, while the grid's model shows it without
  // the leading kind of goods. The cell is therefore read through the model and not from the
  // field.
  const QAbstractItemModel* heads = repair->edbHeaders()->source_model();
  const int name_column = repair->fdsHeaders().FieldByName("TOVAR_NAME").index();
  EXPECT_EQ(heads->data(heads->index(repair->fdsHeaders().RecNo(), name_column)).toString(),
            QStringLiteral("Норд X1"));

  repair->ScanBarcode(QStringLiteral("2000000031028"));
  repair->ScanBarcode(QStringLiteral("2000000032018"));
  // An amount cell takes an expression: 3*2 makes 6 on the current line, and with 1 on the other
  // scanned line the sum below is 7.
  repair->TypedIntoLine("TOVAR_AMOUNT", QStringLiteral("3*2"));
  EXPECT_EQ(Query("select sum(tovar_amount) from int_repairbody where repair_id = " + std::to_string(id))
                .AsDouble(),
            7);
  EXPECT_EQ(repair->lblRestCode()->text(), QStringLiteral("Залишилось 3,00 одиниць товару Екран Норд X1 "));

  prompter_->Queue(gui::Answer::kOk);
  repair->FinishWithSuccess();
  EXPECT_TRUE(repair->Success());
  // Both scanned lines go to worker 3, who confirmed the closing through confirm_, and not to
  // worker 2, who is logged in.
  EXPECT_EQ(
      Int("select count(*) from int_repairbody where operator_id = 3 and repair_id = " + std::to_string(id)),
      2);
  prompter_->Queue(gui::Answer::kOk);
  // The refusal is applied to an order already finished with success. It turns Success() back and
  // adds a second SMS; the first one stays in the table, as the two fetches below show.
  repair->FinishWithRefusal();
  EXPECT_FALSE(repair->Success());
  EXPECT_NE(
      repair->lblCheckSumm()->text().indexOf(QStringLiteral("Причина відмови: Причина відмови у ремонті")),
      -1);

  fb::Transaction t(db_, fb::TransactionParams::ReadCommitted());
  // Ordering by id gives the messages as they were queued: first the success text with the sum to
  // pay, then the refusal text. Only the beginnings are compared.
  fb::Statement sms(t, "select sms_number, sms_text from s_logsms where sms_docid = :ID order by id");
  sms.SetParam("ID", id);
  sms.Execute();
  ASSERT_TRUE(sms.Fetch());
  EXPECT_EQ(sms.Get(std::size_t{0}).AsString(), "+380661112233");
  EXPECT_TRUE(
      sms.Get(std::size_t{1}).AsString().starts_with("Zaberit telefon z remontu. Do oplaty 11200 grn."));
  ASSERT_TRUE(sms.Fetch());
  EXPECT_TRUE(sms.Get(std::size_t{1}).AsString().starts_with("Zaberit telefon z remontu. Dla dovidok"));

  // The resend reports the account's balance.
  prompter_->Queue(gui::Answer::kYes);
  // The resend asks twice: kYes agrees to send, kOk closes the message with the result, which is
  // the last question asked.
  prompter_->Queue(gui::Answer::kOk);
  repair->ResendSMS();
  EXPECT_EQ(prompter_->asked().back().question.text,
            QStringLiteral("Повідомлення поставлено в чергу.\r\nНа вашому рахунку зараз 125,40 грн."));
}

TEST_F(ServiceTest, TheItemGoesBackByTheStaffCardOfWhoeverLoggedIn) {
  main_->Login();
  TfrmRepair* repair = main_->Repair();
  ASSERT_TRUE(repair->fdsHeaders().Locate("ID", 3));
  // Handing the item back asks for a login again although worker 2 is already logged in, so
  // changing login_ here changes who returns it. {4, 0} leaves the order as it was; {4, 1} returns
  // it and stores 4 in out_operator_id.
  login_ = TRepairConfirm{4, 0};
  main_->ReturnToClient();
  EXPECT_FALSE(repair->Committed()) << "rights 0 change nothing";
  login_ = TRepairConfirm{4, 1};
  main_->ReturnToClient();
  EXPECT_TRUE(repair->Committed());
  EXPECT_EQ(Int("select out_operator_id from int_repair where id = 3"), 4);
  EXPECT_EQ(main_->UserID(), 4) << "the card's worker becomes the desk's user";
  EXPECT_FALSE(repair->Button(QStringLiteral("btnAdd"))->isEnabled());
  // Cancel steps back: returned, then finished, then deletion after a login.
  repair->DelRepair();
  EXPECT_FALSE(repair->Committed());
  repair->DelRepair();
  EXPECT_EQ(Int("select finished from int_repair where id = 3"), 0);
  // The card still held {4, 1} from the return; deletion is tried with worker 2 and rights 3.
  login_ = TRepairConfirm{2, 3};
  repair->DelRepair();
  EXPECT_EQ(Int("select count(*) from int_repair where id = 3"), 0);
}

TEST_F(ServiceTest, NoSmsIsSaidQueuedForAPhoneItCannotGoTo) {
  {
    // An order of an older program that took any text for the phone.
    fb::Transaction t(db_, fb::TransactionParams::WriteReadCommitted());
    // The text is written and committed before the login, so the window loads order 2 with the
    // unusable phone already in place.
    fb::Statement(t, "update int_repair set client_phone = 'abc' where id = 2").Execute();
    t.Commit();
  }
  main_->Login();
  TfrmRepair* repair = main_->Repair();
  ASSERT_TRUE(repair->fdsHeaders().Locate("ID", 2));
  prompter_->Queue(gui::Answer::kOk);
  // A phone that cannot take an SMS does not stop the closing: the order still counts as a success
  // and only the message to the operator changes.
  repair->FinishWithSuccess();
  EXPECT_TRUE(repair->Success());
  prompter_->Queue(gui::Answer::kYes);
  prompter_->Queue(gui::Answer::kOk);
  repair->ResendSMS();
  EXPECT_EQ(Int("select count(*) from s_logsms"), 0);
  ASSERT_EQ(prompter_->asked().size(), 3u);
  // Question 0 comes from finishing, 1 is the resend's yes or no, and 2 is the resend's result.
  // The refusal must be told at 0 and 2, so question 1 is left out.
  for (const std::size_t i : {std::size_t{0}, std::size_t{2}}) {
    EXPECT_EQ(prompter_->asked()[i].question.text,
              QStringLiteral("СМС не відправлено: номер телефону клієнта \"abc\" не підходить для СМС."));
  }
}

TEST_F(ServiceTest, ANegativeLinePriceIsRefusedAloudAndThePriceStays) {
  main_->Login();
  TfrmRepair* repair = main_->Repair();
  ASSERT_TRUE(repair->fdsHeaders().Locate("ID", 1));
  ASSERT_TRUE(repair->fdsContents().Locate("TOVAR_CODE", fb::Value("2000000031028")));
  // Typing TOVAR_OUT moves TOVAR_SLL along with it, which gives both cells the same known start of
  // 450.
  repair->TypedIntoLine("TOVAR_OUT", QStringLiteral("450"));
  EXPECT_EQ(repair->fdsContents().FieldByName("TOVAR_OUT").Value().AsDouble(), 450);
  EXPECT_EQ(repair->fdsContents().FieldByName("TOVAR_SLL").Value().AsDouble(), 450);
  // "-" in front takes from the cell's value; an expression stands for itself.
  prompter_->Queue(gui::Answer::kOk);
  prompter_->Queue(gui::Answer::kOk);
  // Both entries end below zero: 450 - 500 = -50 for the first, 100 - 600 = -500 for the second.
  // Each one uses up a queued kOk and leaves its cell at 450.
  repair->TypedIntoLine("TOVAR_SLL", QStringLiteral("-500"));
  repair->TypedIntoLine("TOVAR_OUT", QStringLiteral("100-600"));
  ASSERT_EQ(prompter_->asked().size(), 2u);
  EXPECT_EQ(prompter_->asked().back().question.text, QStringLiteral("Ціна не може бути від'ємною."));
  EXPECT_EQ(repair->fdsContents().FieldByName("TOVAR_OUT").Value().AsDouble(), 450);
  EXPECT_EQ(repair->fdsContents().FieldByName("TOVAR_SLL").Value().AsDouble(), 450);
  // The same leading minus is accepted while the result stays above zero: 450 - 50 = 400.
  repair->TypedIntoLine("TOVAR_SLL", QStringLiteral("-50"));
  EXPECT_EQ(repair->fdsContents().FieldByName("TOVAR_SLL").Value().AsDouble(), 400);
}

// Neither a discount beyond the repair's price nor a negative amount of a line leaves the client
// something below zero to pay.
TEST_F(ServiceTest, NothingBringsTheAmountToPayBelowZero) {
  main_->Login();
  TfrmRepair* repair = main_->Repair();
  ASSERT_TRUE(repair->fdsHeaders().Locate("ID", 1));
  const base::Currency price = repair->RepairPrice();
  const base::Currency to_pay = repair->AmountToPay();
  // With a price of zero the free repair further down would prove nothing, so the test stops here
  // in that case.
  ASSERT_GT(price, base::Currency());
  const QString discount_shown = repair->edtReduce()->text();
  prompter_->Queue(gui::Answer::kOk);
  prompter_->Queue(gui::Answer::kOk);
  // One more than the price is just past the upper limit, and -10 is below the lower one. Each is
  // refused with its own text, and neither may change the amount to pay.
  repair->ReduceByMoney(QString::number(price.ToDouble() + 1));
  repair->ReduceByMoney(QStringLiteral("-10"));
  ASSERT_EQ(prompter_->asked().size(), 2u);
  EXPECT_EQ(prompter_->asked()[0].question.text,
            QStringLiteral("Знижка не може бути більшою за вартість ремонту."));
  EXPECT_EQ(prompter_->asked()[1].question.text, QStringLiteral("Знижка не може бути від'ємною."));
  EXPECT_EQ(repair->AmountToPay(), to_pay);
  EXPECT_EQ(repair->edtReduce()->text(), discount_shown) << "the refused discount is taken back";
  // The limit itself is allowed: a discount equal to the price brings the amount to pay to exactly
  // zero.
  repair->ReduceByMoney(QString::number(price.ToDouble()));
  EXPECT_EQ(repair->AmountToPay(), base::Currency()) << "the whole price off is a free repair";

  ASSERT_TRUE(repair->fdsContents().Locate("TOVAR_CODE", fb::Value("2000000031028")));
  const double amount = repair->fdsContents().FieldByName("TOVAR_AMOUNT").Value().AsDouble();
  prompter_->Queue(gui::Answer::kOk);
  repair->TypedIntoLine("TOVAR_AMOUNT", QStringLiteral("-5"));
  // Three, because the two refused discounts above are still in the list; the accepted one asked
  // nothing.
  ASSERT_EQ(prompter_->asked().size(), 3u);
  EXPECT_EQ(prompter_->asked().back().question.text, QStringLiteral("Кількість не може бути від'ємною."));
  EXPECT_EQ(repair->fdsContents().FieldByName("TOVAR_AMOUNT").Value().AsDouble(), amount);
}

TEST_F(ServiceTest, APaidRepairPrintsItsReceiptFromTheTemplate) {
  main_->Login();
  TfrmRepair* repair = main_->Repair();
  ASSERT_TRUE(repair->fdsHeaders().Locate("ID", 3));
  main_->ReturnToClient();
  ASSERT_TRUE(repair->Committed());
  common::TemplatePreview preview("Квитанція ремонту");
  // Both hooks have to be set before the button is triggered. Afterwards preview.offered lists the
  // templates that could be chosen and preview.printed holds the text of the receipt.
  main_->SetModalRunner(preview.Chooser());
  main_->ReportPrinting().SetPreviewShower(preview.Shower());
  main_->ToolButton(QStringLiteral("tbtPreview"))->trigger();
  EXPECT_EQ(preview.offered, QStringList{QStringLiteral("Квитанція ремонту")}) << LogText();
  // The receipt has to join the order, its client and device, the part used and the sum, which
  // appears both in figures and in words: 650,00 and its Ukrainian wording.
  for (const char* expected : {"Квитанція № Р-3", "Марія Коваленко", "+380933456789", "Норд X1", "NX1-000456",
                               "Швидко сідає батарея", "Акумулятор Норд X1", "До оплати: 650,00 грн.",
                               "Шістсот п'ятдесят гривень"}) {
    EXPECT_NE(preview.printed.find(expected), std::string::npos) << expected << "\n" << preview.printed;
  }
}

TEST_F(ServiceTest, TheDevicePasswordIsMaskedInTheOrderList) {
  {
    fb::Transaction t(db_, fb::TransactionParams::WriteReadCommitted());
    fb::Statement(t, "update int_repair set client_password = '1379' where id = 2").Execute();
    t.Commit();
  }
  main_->Login();
  TfrmRepair* repair = main_->Repair();
  ASSERT_TRUE(repair->fdsHeaders().Locate("ID", 2));
  const QAbstractItemModel* heads = repair->edbHeaders()->source_model();
  const int column = repair->fdsHeaders().FieldByName("CLIENT_PASSWORD").index();
  // RecNo() of the located record serves directly as the model's row, and the field's index as its
  // column.
  const QModelIndex cell = heads->index(repair->fdsHeaders().RecNo(), column);
  EXPECT_EQ(heads->data(cell).toString(), QStringLiteral("********"));
  // An editor takes its text from the edit role, so masking the display role alone would still
  // show the password. The eight stars do not follow the length of the four-digit value.
  EXPECT_EQ(heads->data(cell, Qt::EditRole).toString(), QStringLiteral("********"));
  EXPECT_EQ(LogText().find("1379"), std::string::npos);
}

TEST_F(ServiceTest, EveryToolButtonActsOrIsDisabledWithAHint) {
  main_->Login();
  // Every modal dialog a button opens ends at once as not accepted, so the walk does not wait for
  // an operator.
  main_->SetModalRunner([](QDialog&) { return false; });
  const auto refusing = std::make_shared<common::RefusingPrompter>();
  // From here on questions go to the refusing prompter and no longer to prompter_, so no answers
  // are queued.
  gui::SetPrompter(refusing);
  common::WalkToolButtons(*main_, [this] { return LogText(); });
  // Stricter than the test's name: after a login not one action of the main toolbar may be
  // disabled. The object name tells which one failed.
  for (QAction* action : main_->MainToolBar()->actions()) {
    EXPECT_TRUE(action->isEnabled()) << action->objectName().toStdString();
  }
}

}  // namespace
}  // namespace repair
