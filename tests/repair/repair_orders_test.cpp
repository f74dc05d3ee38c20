/*
 * Checks the repair orders against a shop database and the desk's texts and discounts without one.
 * The database tests act through orders_ and then read the tables back in a new transaction, so
 * they judge what was stored and not what the object remembers. Their usual path is to accept an
 * item, add lines, finish it with success or refusal and compare the order's head in int_repair
 * with its lines in int_repairbody. Demo order 1 serves where lines with and without a master must
 * already exist. The text tests call plain functions with settings built from short strings.
 */
#include "repair/repair_orders.h"

#include <gtest/gtest.h>

#include "common/core/program/main_services.h"
#include "common/core/settings/app_settings.h"
#include "fb/statement.h"
#include "fb/transaction.h"
#include "repair/repair_texts.h"
#include "repair/service_defaults.h"
#include "shop_database.h"

namespace repair {
namespace {

// Goods codes for AddLine. The sums below rest on their demo prices: 1800 for kScreen and 400 for
// kScreenWork.
constexpr const char* kScreen = "2000000032018";
constexpr const char* kScreenWork = "2000000031028";
// The demo setting REPAIR_CANCEL_CODE has to give this same code, because the refusal test
// compares the line it adds with it.
constexpr const char* kDiagnostics = "2000000031011";

class RepairOrdersTest : public ::testing::Test {
 protected:
  // Gives the first column of the first row, or a default Value when there is no row. The
  // transaction is new for each call, so it sees whatever orders_ has committed just before.
  fb::Value Query(const std::string& sql) {
    fb::Transaction t(db_, fb::TransactionParams::ReadCommitted());
    fb::Statement s(t, sql);
    s.Execute();
    return s.Fetch() ? s.Get(std::size_t{0}) : fb::Value();
  }
  // NULL becomes -1, which keeps it apart from a count or an id of 0.
  int Int(const std::string& sql) {
    const fb::Value value = Query(sql);
    return value.IsNull() ? -1 : static_cast<int>(value.AsInt64());
  }
  // Stores a valid item as operator 2 and returns the new order's id. The phone is written the way
  // people write it, with blanks and dashes.
  int Accept() {
    TRepairItem item;
    item.tovar_id = 3001;
    item.tovar_serial = "NX1-777";
    item.defect = "Не тримає заряд";
    item.client_name = "Тетяна Гнатюк";
    item.client_phone = "050 765-43-21";
    item.client_password = "1234";
    return orders_.Accept(item, 2);
  }
  // Filters int_repairbody, whose lines point to their order by repair_id; int_repair itself is
  // searched by id. The leading blank lets the text be appended to a query.
  std::string Of(int id) { return " where repair_id = " + std::to_string(id); }

  // The order of these members matters: the attachment is made from shop_ and orders_ is made from
  // db_. They are destroyed in reverse, so the attachment goes before its database.
  testsupport::ShopDatabase shop_;
  fb::Attachment db_ = shop_.Attach();
  // The 4 is the desk that accepted orders carry in cachedesk.
  TRepairOrders orders_{db_, {1, 4, 1}};
};

TEST_F(RepairOrdersTest, AnAcceptedItemGetsLinesAndIsReturnedOnce) {
  const int id = Accept();
  const std::string head = " from int_repair where id = " + std::to_string(id);
  EXPECT_EQ(Query("select tovar_name" + head).AsString(), "Стільниковий термінал Норд X1");
  EXPECT_EQ(Int("select cachedesk" + head), 4);
  EXPECT_EQ(Int("select inc_operator_id" + head), 2);
  EXPECT_FALSE(Query("select repair_number" + head).IsNull());
  const int part = orders_.AddLine(id, kScreen);
  orders_.AddLine(id, kScreenWork, 3);
  orders_.SetLineAmount(part, 2);
  // Two screens at 1800 and one work at 400 make 4000. Changing a line's amount has to reach the
  // totals in the order's head as well.
  EXPECT_EQ(Query("select out_price" + head).AsDouble(), 2 * 1800 + 400);
  EXPECT_EQ(Query("select sll_price" + head).AsDouble(), 2 * 1800 + 400);
  // A deleted line is kept and merely left out of the count: LineCount falls to 1, and
  // UndeleteLines brings it back to 2.
  orders_.DeleteLine(part);
  EXPECT_EQ(orders_.LineCount(id), 1);
  orders_.UndeleteLines(id);
  EXPECT_EQ(orders_.LineCount(id), 2);

  // The first return records operator 4. The second is refused and must not replace 4 with 2,
  // which the query on out_operator_id confirms.
  EXPECT_TRUE(orders_.ReturnToClient(id, 4));
  EXPECT_FALSE(orders_.ReturnToClient(id, 2)) << "handed back already";
  EXPECT_EQ(Int("select out_operator_id" + head), 4);
  EXPECT_FALSE(Query("select out_repair_time" + head).IsNull());
  // Cancel steps back one state at a time; only an accepted order needs a login to go.
  EXPECT_EQ(orders_.StepBack(id), TStepBack::kReopened);
  // The reopened order is finished again so that the next two steps can be seen apart: the first
  // takes the finish away, the second finds an order that is merely accepted and leaves it in
  // place.
  orders_.FinishWithSuccess(id, 3);
  EXPECT_EQ(orders_.StepBack(id), TStepBack::kUnfinished);
  EXPECT_EQ(orders_.StepBack(id), TStepBack::kNeedsLogin);
  orders_.DeleteRepair(id);
  EXPECT_EQ(Int("select count(*)" + head), 0);
}

TEST_F(RepairOrdersTest, AnItemWithoutClientOrDefectOrWithAPartOfAPhoneIsRefusedAndNothingIsStored) {
  TRepairItem item;
  item.tovar_id = 3001;
  item.client_name = "Тетяна Гнатюк";
  item.defect = "Не тримає заряд";
  item.client_phone = "+380507654321";
  // Each case spoils one field of a valid item, so the field that the check names can only be the
  // spoilt one.
  struct Case {
    const char* what;
    void (*spoil)(TRepairItem&);
    TItemField field;
  };
  const Case cases[] = {
      {"no goods", [](TRepairItem& i) { i.tovar_id = 0; }, TItemField::kGoods},
      {"no client", [](TRepairItem& i) { i.client_name = "  "; }, TItemField::kClient},
      {"no defect", [](TRepairItem& i) { i.defect.clear(); }, TItemField::kDefect},
      {"letters for a phone", [](TRepairItem& i) { i.client_phone = "abc"; }, TItemField::kPhone},
      {"a phone cut short", [](TRepairItem& i) { i.client_phone = "+38 (050) 765-4"; }, TItemField::kPhone},
      // The acceptance form's mask with its last digit left blank.
      {"a digit missing", [](TRepairItem& i) { i.client_phone = "+38067123456"; }, TItemField::kPhone},
      {"a blank in the mask", [](TRepairItem& i) { i.client_phone = "+38067123456_"; }, TItemField::kPhone},
  };
  const int before = Int("select count(*) from int_repair");
  for (const Case& c : cases) {
    // A fresh copy for each case, or the fault of one case would still be there in the next.
    TRepairItem bad = item;
    c.spoil(bad);
    // The check reports the problem as a value, while Accept and Edit throw for the same item.
    // Both ways are tried, so that the form and the storage keep to the same rules.
    const std::optional<TItemProblem> problem = CheckRepairItem(bad);
    ASSERT_TRUE(problem) << c.what;
    EXPECT_EQ(problem->field, c.field) << c.what;
    EXPECT_FALSE(problem->message.empty()) << c.what;
    EXPECT_THROW(orders_.Accept(bad, 2), TRepairItemError) << c.what;
    EXPECT_THROW(orders_.Edit(1, bad, 2), TRepairItemError) << c.what;
  }
  // The count shows that no Accept got through, and the unchanged phone of order 1 that no Edit
  // did.
  EXPECT_EQ(Int("select count(*) from int_repair"), before);
  EXPECT_EQ(Query("select client_phone from int_repair where id = 1").AsString(), "+380501234567");
  // The unspoilt item has to pass, otherwise the refusals above would prove nothing about the
  // spoilt fields.
  EXPECT_FALSE(CheckRepairItem(item));
  EXPECT_GT(orders_.Accept(item, 2), 5);
  // A client without a phone gets no SMS, and is accepted.
  item.client_phone.clear();
  EXPECT_FALSE(CheckRepairItem(item));
  const int without = orders_.Accept(item, 2);
  // An empty phone is stored as NULL, not as an empty string.
  EXPECT_TRUE(Query("select client_phone from int_repair where id = " + std::to_string(without)).IsNull());
}

TEST_F(RepairOrdersTest, ALinePriceIsSetOrANegativeOneRefusedWithTheLineKept) {
  const int id = Accept();
  const int line = orders_.AddLine(id, kScreenWork, 3);
  const std::string of_line = " from int_repairbody where id = " + std::to_string(line);
  // Setting the price also sets the amount to pay: 350 in both columns. Setting the amount to pay
  // leaves the price alone, so the line ends with 350 and 300, and the head's total follows the
  // 300.
  orders_.SetLinePrice(line, TLinePrice::kPrice, 350);
  EXPECT_EQ(Query("select tovar_out" + of_line).AsDouble(), 350);
  EXPECT_EQ(Query("select tovar_sll" + of_line).AsDouble(), 350) << "the amount to pay follows the price";
  orders_.SetLinePrice(line, TLinePrice::kToPay, 300);
  EXPECT_EQ(Query("select tovar_sll" + of_line).AsDouble(), 300);
  EXPECT_EQ(Query("select sll_price from int_repair where id = " + std::to_string(id)).AsDouble(), 300);
  for (const TLinePrice price : {TLinePrice::kPrice, TLinePrice::kToPay}) {
    // A try block instead of EXPECT_THROW, because the text shown to the clerk is checked too.
    try {
      orders_.SetLinePrice(line, price, -50);
      ADD_FAILURE() << "a negative price was taken";
    } catch (const TRepairItemError& error) {
      EXPECT_STREQ(error.what(), "Ціна не може бути від'ємною.");
    }
  }
  // Both columns still hold the values from before the two refused calls.
  EXPECT_EQ(Query("select tovar_out" + of_line).AsDouble(), 350);
  EXPECT_EQ(Query("select tovar_sll" + of_line).AsDouble(), 300);
}

TEST_F(RepairOrdersTest, SuccessGivesEveryLineTheMasterAndAddsNoLine) {
  const int empty = Accept();
  orders_.FinishWithSuccess(empty, 3);
  EXPECT_EQ(Int("select count(*) from int_repairbody" + Of(empty)), 0);
  // The order is refused between two successes, so that it carries a cancel reason for the second
  // success to clear.
  orders_.FinishWithRefusal(empty, 3, 1, kDiagnostics);
  orders_.FinishWithSuccess(empty, 3);
  const TRepairState state = orders_.State(empty);
  EXPECT_TRUE(state.finished);
  EXPECT_TRUE(state.success);
  EXPECT_TRUE(state.cancel_reason.IsNull()) << "a repeated success clears the refusal";

  // Demo order 1: one line by master 3, one without a master.
  orders_.FinishWithSuccess(1, 2);
  // Both lines must now belong to operator 2: success replaces master 3 as well as filling the
  // empty one.
  EXPECT_EQ(
      Int("select count(*) from int_repairbody where operator_id = 2" + std::string(" and repair_id = 1")),
      2);
}

TEST_F(RepairOrdersTest, RefusalGivesOnlyMasterlessLinesTheMasterOrAddsTheFreeRefusalLine) {
  const int id = Accept();
  orders_.AddLine(id, kScreen, 3);
  orders_.AddLine(id, kScreenWork, 4);
  orders_.AddLine(id, kScreenWork);
  // The lines have masters 3, 4 and none. Refusal by operator 2 fills the third alone, so one line
  // carries 2 and the number of lines stays 3.
  orders_.FinishWithRefusal(id, 2, 1, kDiagnostics);
  EXPECT_EQ(Int("select count(*) from int_repairbody" + Of(id) + " and operator_id = 2"), 1);
  EXPECT_EQ(Int("select count(*) from int_repairbody" + Of(id)), 3);
  EXPECT_EQ(Int("select cancel_reason from int_repair where id = " + std::to_string(id)), 1);

  const int bare = Accept();
  // An order without lines gets one from the given code: amount 1, nothing to pay, and the
  // refusing operator as its master.
  orders_.FinishWithRefusal(bare, 2, 1, orders_.Setting("REPAIR_CANCEL_CODE"));
  EXPECT_EQ(Int("select count(*) from int_repairbody" + Of(bare)), 1);
  EXPECT_EQ(Query("select tovar_code from int_repairbody" + Of(bare)).AsString(), kDiagnostics);
  EXPECT_EQ(Query("select tovar_amount from int_repairbody" + Of(bare)).AsDouble(), 1);
  EXPECT_EQ(Query("select tovar_sll from int_repairbody" + Of(bare)).AsDouble(), 0);
  EXPECT_EQ(Int("select operator_id from int_repairbody" + Of(bare)), 2);
  EXPECT_FALSE(orders_.State(bare).success);
}

TEST_F(RepairOrdersTest, ResultMessagesAreQueuedForTheClientsPhone) {
  // The settings start empty, so the message texts come from CustomizeServiceDefaults.
  const auto settings = common::TAppSettings::CreateFromString("{}");
  CustomizeServiceDefaults(*settings);
  const common::TSettingsNode behaviour = settings->BehaviourNode();
  const int id = Accept();
  orders_.AddLine(id, kScreenWork, 3);
  orders_.FinishWithSuccess(id, 3);
  // The second argument ends up in sms_type and the third in sms_docid. The phone is queued in its
  // international form: "050 765-43-21" becomes "+380507654321".
  common::LogSMS(db_, 2, id, ResultSmsText(behaviour, true, base::Currency(400)), "050 765-43-21");
  orders_.FinishWithRefusal(id, 3, 1, kDiagnostics);
  // The sum of 400 is passed here too, but the refusal text leaves it out.
  common::LogSMS(db_, 2, id, ResultSmsText(behaviour, false, base::Currency(400)), "050 765-43-21");

  fb::Transaction t(db_, fb::TransactionParams::ReadCommitted());
  fb::Statement rows(t, "select sms_type, sms_docid, sms_number, sms_text from s_logsms order by id");
  rows.Execute();
  ASSERT_TRUE(rows.Fetch());
  EXPECT_EQ(rows.Get(std::size_t{0}).AsInt64(), 2);
  EXPECT_EQ(rows.Get(std::size_t{1}).AsInt64(), id);
  EXPECT_EQ(rows.Get(std::size_t{2}).AsString(), "+380507654321");
  EXPECT_EQ(
      rows.Get(std::size_t{3}).AsString(),
      "Zaberit telefon z remontu. Do oplaty 400 grn. Dla dovidok dzvonit +380442345678 abo +380442345679");
  ASSERT_TRUE(rows.Fetch());
  EXPECT_EQ(rows.Get(std::size_t{3}).AsString(),
            "Zaberit telefon z remontu. Dla dovidok dzvonit +380442345678 abo +380442345679");
  // A third row would mean that finishing an order had queued a message by itself, besides the two
  // LogSMS calls.
  EXPECT_FALSE(rows.Fetch());
}

TEST(RepairTextsTest, NamesReasonsAndBalance) {
  // The general words for a mobile phone are dropped from the front of the name; other goods keep
  // their whole name.
  EXPECT_EQ(DisplayTovarName("Стільниковий термінал X1"), "X1");
  EXPECT_EQ(DisplayTovarName("Планшет Вега 10"), "Планшет Вега 10");
  EXPECT_EQ(TextOrNotSet(""), "не задано");
  // Two entries share index 4 and the first has no text, so the search has to go on past it.
  // Reasons are found by their Index and not by their place in the list: 7 is the third entry.
  const auto settings = common::TAppSettings::CreateFromString(
      "CancelCodes:\n  - {Index: 4}\n  - {Description: 'Немає запчастин', Index: 4}\n  - {Description: "
      "'Клієнт "
      "відмовився', Index: 7}");
  EXPECT_EQ(CancelReasonText(settings->Root(), 7), "Клієнт відмовився");
  EXPECT_EQ(CancelReasonText(settings->Root(), 4), "Немає запчастин") << "entries without a text are skipped";
  EXPECT_EQ(CancelReasonText(settings->Root(), 9), "Причина не зареєстрована");
  EXPECT_EQ(FirstCancelReason(settings->Root()), 4);
  // Without a list of reasons there is no first one, which is told apart from a reason numbered 0.
  EXPECT_EQ(FirstCancelReason(common::TAppSettings::CreateFromString("{}")->Root()), std::nullopt);

  struct Balance {
    const char* stored;
    const char* shown;
  };
  // The balance is shown with a decimal comma. The amount 0.01, a text that is no number and an
  // empty text all leave the balance line out.
  for (const Balance& b :
       {Balance{"125.40", "Повідомлення поставлено в чергу.\r\nНа вашому рахунку зараз 125,40 грн."},
        Balance{"0.01", "Повідомлення поставлено в чергу."},
        Balance{"нема", "Повідомлення поставлено в чергу."},
        Balance{"", "Повідомлення поставлено в чергу."}}) {
    EXPECT_EQ(QueuedSmsMessage(b.stored), b.shown) << b.stored;
  }
}

TEST(RepairTextsTest, DiscountsInMoneyAndPerCent) {
  // 100 off 400 leaves 300 to pay and is 25 per cent; the other way round, 10 per cent of 400 is
  // 40 and leaves 360.
  const TReduce money = ReduceByMoney(base::Currency(400), base::Currency(100));
  EXPECT_EQ(money.amount_to_pay, base::Currency(300));
  EXPECT_EQ(money.percent, 25);
  const TReduce percent = ReduceByPercent(base::Currency(400), 10);
  EXPECT_EQ(percent.amount_to_pay, base::Currency(360));
  EXPECT_EQ(percent.discount, base::Currency(40));
  // A price of zero has no percentage to work out, since the division would be by zero; the result
  // is 0.
  EXPECT_EQ(ReduceByMoney(base::Currency(0), base::Currency(0)).percent, 0);
  EXPECT_EQ(ShownReduce(base::Currency(0), base::Currency(0)).percent, 0);
  // Both halves are needed: rounding up would give 3 for 2.5, and cutting off would give 3 for
  // 3.5, so only rounding to even passes the two.
  EXPECT_EQ(ReduceByMoney(base::Currency(200), base::Currency(5)).percent, 2) << "2.5 rounds to even";
  EXPECT_EQ(ReduceByMoney(base::Currency(200), base::Currency(7)).percent, 4) << "3.5 rounds to even";
}

}  // namespace
}  // namespace repair
