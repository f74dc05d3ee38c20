/*
 * Checks the money side of the warehouse below its windows: reading currency courses from a bank's
 * page, settlements with counterparties, a payment that clears a goods credit, and the balance
 * sheet. The course tests go from cutting a piece of text to a whole download by TCourseUpdater
 * from a local HTTP server. The others query stored procedures such as getcalcs_cagent1 and
 * compare the answers with sums taken straight from the document tables or with fixed figures of
 * the demo data. Tests that write read a figure first, act, and then compare, so the ids and sums
 * of the demo rows matter.
 */
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStringList>

#include <gtest/gtest.h>

#include "common/ui/money/payment_dialog.h"
#include "fb/statement.h"
#include "fb/transaction.h"
#include "http_server.h"
#include "program_window_test.h"
#include "warehouse/money/course_download.h"
#include "warehouse/money/course_update.h"

namespace warehouse {
namespace {

// Adds nothing to the base fixture and gives this suite its own name; main_, db_, Value, Rows and
// Execute are not declared here.
class MoneyTest : public common::ProgramWindowTest {
 protected:
};

// The bank's page as the configured search texts find it.
constexpr const char* kBankPage =
    "<html><body><table>\r\n"
    "<tr><td>USD</td><td class=\"rate\">\r\n  41,2345 \r\n</td></tr>\r\n"
    "<tr><td>EUR</td><td class=\"rate\">44.87</td></tr>\r\n"
    "</table></body></html>\r\n";

// Each entry holds the currency id, the search text, the offset of the course from the start of
// that text, and the length to cut. The USD text is itself 29 long, so the cut starts right behind
// it, and 14 takes in the line breaks and blanks around 41,2345. The EUR text is 12 long and the
// rate cell's tag adds 17, which gives 29 again; 5 is exactly 44.87. A change to kBankPage must be
// matched here.
TCourseImportSettings BankSettings(quint16 port) {
  TCourseImportSettings settings;
  settings.enabled = true;
  settings.url = "http://127.0.0.1:" + std::to_string(port) + "/kurs";
  settings.currencies = {{2, "<td>USD</td><td class=\"rate\">", 29, 14}, {3, "<td>EUR</td>", 29, 5}};
  return settings;
}

TEST(CourseTextTest, CutsTrimsAndParsesTheCourseAtItsPlace) {
  // Offset 4 skips the search text itself. The next ten characters are a blank, CR, LF, a blank,
  // 41,25 and a newline, so the cut stops short of the < and leaves only white space to trim.
  const TCourseSource usd{2, "USD:", 4, 10};
  EXPECT_EQ(CutCourseText("курс USD: \r\n 41,25\n <", usd), "41,25");
  EXPECT_EQ(CutCourseText("курс EUR: 44,1", usd), "") << "search text not in the page";
  EXPECT_EQ(CutCourseText("USD:", usd), "") << "the course would start past the page";
  EXPECT_EQ(CutCourseText("USD: 41,25", {2, "USD:", 4, 0}), "") << "no length";

  struct Case {
    const char* text;
    bool ok;
    const char* stored;
  };
  // Comma and dot both serve as the decimal sign, but only once. Nine decimals are rounded to
  // eight: 1.123456789 becomes 1.12345679. For refused texts only the result of ParseCourse is
  // checked, not the number.
  for (const Case& c : {Case{"41,2345", true, "41.2345"}, Case{"41.2345", true, "41.2345"},
                        Case{"1.123456789", true, "1.12345679"}, Case{"0", false, ""}, Case{"", false, ""},
                        Case{"41,2,3", false, ""}, Case{"-41.2", false, ""}, Case{"41 грн", false, ""}}) {
    fb::Numeric course;
    EXPECT_EQ(ParseCourse(c.text, course), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(course.ToString(), c.stored) << c.text;
    }
  }
}

TEST_F(MoneyTest, CoursesDownloadedFromTheBankAreStoredAndABadAnswerChangesNothing) {
  QByteArray page = kBankPage;
  int status = 200;
  // The handler holds page and status by reference, so assigning them later changes the next
  // answer of the same server.
  fake_http::HttpServer bank([&](const fake_http::HttpRequest& request, fake_http::HttpExchange& exchange) {
    EXPECT_EQ(request.path, QByteArray("/kurs"));
    exchange.Reply(status, page, "text/html; charset=utf-8");
  });
  // Port 0 lets the system pick a free port, which BankSettings gets from bank.Port(), so
  // listening has to come first.
  ASSERT_TRUE(bank.Listen(0));
  QStringList statuses;
  QList<int> percents;
  TCourseUpdater updater([&](const QString& text) { statuses << text; },
                         [&](int percent) { percents << percent; });
  std::optional<bool> finished;
  QObject::connect(&updater, &TCourseUpdater::Finished, [&](bool ok) { finished = ok; });
  // Runs one download to its end. The result and the statuses are reset, so each run is judged by
  // its own, while percents keeps collecting. Finished arrives through the event loop, which
  // therefore has to be turned here. After 20 seconds the run counts as failed, the same false as
  // a refusal; the statuses tell the two apart.
  const auto run = [&] {
    finished.reset();
    statuses.clear();
    updater.Start(BankSettings(bank.Port()), main_->fdbMain(), 3);
    QElapsedTimer waited;
    waited.start();
    while (!finished && waited.elapsed() < 20000) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return finished.value_or(false);
  };
  const std::string courses = "select count(*) from r_currency_courses";
  const std::string before = Value(courses);

  ASSERT_TRUE(run()) << statuses.join(QStringLiteral(" / ")).toStdString();
  EXPECT_EQ(statuses, (QStringList{QStringLiteral("Імпорт курсів валют з ") +
                                       QString::fromStdString(BankSettings(bank.Port()).url),
                                   QStringLiteral("Імпорт курсів валют завершено.")}));
  EXPECT_EQ(percents.back(), 100);
  EXPECT_EQ(Rows("select id, course_value, operator_id from r_currencies where id in (2, 3) order by id"),
            (std::vector<std::string>{"2|41.23450000|3", "3|44.87000000|3"}));
  EXPECT_EQ(std::stoi(Value(courses)), std::stoi(before) + 2);

  // Each bad answer is refused whole, with its reason, and stores no course.
  struct Bad {
    QByteArray page;
    int status;
    const char* reason;
  };
  QByteArray no_euro = kBankPage;
  // The dollar can still be read from this page, so it shows that one missing currency keeps the
  // other from being stored too.
  no_euro.replace("EUR", "GBP");
  QByteArray letters = kBankPage;
  // The two blanks pad the text to the five characters of 44.87, so the markup behind it stays out
  // of the cut.
  letters.replace("44.87", "н/д  ");
  // The last case sends a good page with status 503: the status alone must be enough to refuse it.
  for (const Bad& bad : {Bad{no_euro, 200, "у відповіді немає тексту"}, Bad{letters, 200, "не є числом"},
                         Bad{kBankPage, 503, "кодом 503"}}) {
    page = bad.page;
    status = bad.status;
    EXPECT_FALSE(run()) << bad.reason;
    EXPECT_TRUE(statuses.back().startsWith(QStringLiteral("Курси валют не змінено: ")))
        << statuses.back().toStdString();
    EXPECT_TRUE(statuses.back().contains(QString::fromUtf8(bad.reason))) << statuses.back().toStdString();
    // The count is the telling check. The dollar's course is the same on all these pages, so
    // storing it again would leave the value below unchanged but add a history row.
    EXPECT_EQ(std::stoi(Value(courses)), std::stoi(before) + 2);
    EXPECT_EQ(Value("select course_value from r_currencies where id = 2"), "41.23450000");
  }
}

TEST_F(MoneyTest, SettlementsOfACounterpartyAreItsDocumentsMinusItsPayments) {
  // Supplier 2: posted incoming deliveries against posted payments (an unposted one does not count).
  const std::string deliveries =
      "select cast(sum(b.amount * b.price) as numeric(18, 2)) from inc_delivery d join inc_deliverybody b on "
      "b.doc_id = d.id where d.ext_cagent = 2 and d.commited = 1 and d.deleted = 0 and b.deleted = 0";
  const std::string payments =
      "select cast(sum(pay_summ) as numeric(18, 2)) from m_money where ext_contragent = 2 and commited = 1 "
      "and deleted = 0 and incoming = 0";
  const std::string returns =
      "select cast(sum(b.amount * b.price) as numeric(18, 2)) from out_return r join out_returnbody b on "
      "b.return_id = r.id where r.ext_contragent = 2 and r.commited = 1 and r.deleted = 0 and b.deleted = 0";
  // Goods received raise the balance; payments made and goods returned lower it. Each of the three
  // sums needs a matching row, because a sum over no rows is null and would turn the whole
  // difference into null.
  const std::string expected = Value("select cast((" + deliveries + ") - (" + payments + ") - (" + returns +
                                     ") as numeric(18, 2)) from rdb$database");
  EXPECT_EQ(Value("select saldo_human from getcalcs_cagent1(null, 2, null, null)"), expected);
  // A positive balance stands whole in saldo_incfin and leaves saldo_outfin at zero.
  EXPECT_EQ(Value("select saldo_incfin || '|' || saldo_outfin from getcalcs_cagent1(1, 2, null, null)"),
            expected + "|0.00");

  // Over a period: the opening balance carries what came before, the period its own movements.
  EXPECT_EQ(Value("select saldo_incstart - saldo_outstart + saldo_incperiod - saldo_outperiod - saldo_human "
                  "from getcalcs_cagent1(1, 2, '2024-03-01', '2024-03-31')"),
            "0.00");
  // 1491.84 is the return of 93.24 plus the payment of 1398.60, the two documents listed next.
  EXPECT_EQ(Value("select saldo_outperiod from getcalcs_cagent1(1, 2, '2024-03-01', '2024-03-31')"),
            "1491.84");
  EXPECT_EQ(
      Rows("select doc_type, doc_number, doc_summ from getcalcs_cagent(1, 2, 0, '2024-03-01', '2024-03-31')"),
      (std::vector<std::string>{"12|ПВ-0001|93.24", "8|101|1398.60"}))
      << "the return of the 15th and the payment";
  // A buyer's delivery lies on the other side; its payment settles it.
  EXPECT_EQ(
      Value("select saldo_human from getcalcs_cagent1(1, 15, null, null)"),
      Value("select cast((select sum(pay_summ) from m_money where ext_contragent = 15 and incoming = 1) - "
            "sll_summ as numeric(18, 2)) from out_delivery where id = 1 and commited = 1"));
  EXPECT_EQ(Rows("select doc_type, doc_summ from getcalcs_cagent(1, 15, 0, null, null)"),
            (std::vector<std::string>{"2|311.00"}));
}

// A posted return to a supplier lowered neither side of the settlements, nor did a buyer's return.
TEST_F(MoneyTest, ReturnsCountOnTheirSidesOfTheSettlements) {
  struct Case {
    const char* head;
    const char* lines;
    const char* price;  // the money of a line
    int counterparty;
    int doc_type;
    int incoming;  // the side the return lies on
    int sign;      // what it does to the balance
  };
  const Case cases[] = {
      {"out_return", "out_returnbody", "price", 2, 12, 0, -1},
      {"inc_return", "inc_returnbody", "out_price", 15, 11, 1, 1},
  };
  // Incremented before use, so the heads get 871 and 872, clear of the 879 used at the end.
  int id = 870;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.head);
    const std::string balance =
        "select saldo_human from getcalcs_cagent1(1, " + std::to_string(c.counterparty) + ", null, null)";
    const double before = std::stod(Value(balance));
    const std::string head = std::to_string(++id);
    fb::Transaction write(db_, fb::TransactionParams::WriteReadCommitted());
    write.ExecuteImmediate(std::string("insert into ") + c.head +
                           " (id, int_contragent, ext_contragent, doc_number, storage) values (" + head +
                           ", 1, " + std::to_string(c.counterparty) + ", 'R-" + head + "', 1)");
    write.ExecuteImmediate(std::string("insert into ") + c.lines +
                           " (return_id, tovar_id, tovar_code, amount, " + c.price + ") values (" + head +
                           ", 11, '4824866030201', 2, 86.32)");
    // The head goes in unposted and is posted once its line exists, so the procedure sees a posted
    // return with its money.
    write.ExecuteImmediate(std::string("update ") + c.head + " set commited = 1 where id = " + head);
    write.Commit();
    // Two pieces at 86.32 make 172.64. The balances pass through double, hence the tolerance.
    EXPECT_NEAR(std::stod(Value(balance)), before + c.sign * 172.64, 0.001);
    EXPECT_EQ(Rows("select doc_type || '|' || doc_number || '|' || doc_summ from getcalcs_cagent(1, " +
                   std::to_string(c.counterparty) + ", " + std::to_string(c.incoming) +
                   ", null, null) where doc_id = " + head + " and doc_type = " + std::to_string(c.doc_type)),
              (std::vector<std::string>{std::to_string(c.doc_type) + "|R-" + head + "|172.64"}));
  }
  // An unposted or deleted return counts for nothing.
  const std::string supplier = "select saldo_human from getcalcs_cagent1(1, 2, null, null)";
  const std::string before = Value(supplier);
  fb::Transaction write(db_, fb::TransactionParams::WriteReadCommitted());
  write.ExecuteImmediate(
      "insert into out_return (id, int_contragent, ext_contragent, storage) values (879, 1, 2, 1)");
  write.ExecuteImmediate(
      "insert into out_returnbody (return_id, tovar_id, tovar_code, amount, price) values (879, 11, "
      "'4824866030201', 1, 50)");
  // Committing the transaction stores the return but does not post it: the insert leaves commited
  // out, so its 50 must not reach the balance.
  write.Commit();
  EXPECT_EQ(Value(supplier), before);
}

TEST_F(MoneyTest, PaymentSettlingToZeroConvertsTheGoodsCreditInTheSameTransaction) {
  // Client 17 took goods on credit and brought goods back: the balance is what the goods cost less the
  // return.
  const std::string credit = Value(
      "select cast(sum(tovar_amount * tovar_sll) as numeric(18, 2)) from s_tovarcredyt "
      "where cagent_id = 17");
  // The client is the one who owes, so the balance is negative and its sign is turned to get a sum
  // to pay.
  const std::string owed = Value("select -saldo_human from getcalcs_cagent1(null, 17, null, null)");
  ASSERT_EQ(owed,
            Value("select cast(" + credit +
                  " - sum(b.amount * b.out_price) as numeric(18, 2)) from inc_return r join inc_returnbody b "
                  "on b.return_id = r.id where r.ext_contragent = 17 and r.commited = 1"));

  // Two open bills of the client: the reconciliation counts them as paid.
  for (const char* id : {"901", "902"}) {
    Execute(std::string(
                "insert into out_bill (id, int_contragent, ext_contragent, doc_number, commited) values (") +
            id + ", 1, 17, 'Р-" + id + "', 1)");
  }
  const std::string bills =
      "select list(payed, '|') from (select payed from out_bill where id in (901, 902) order by id)";

  // A conversion that the database refuses stores no payment either.
  Execute("insert into s_settings (key_name, key_value) values ('TEST_REFUSE_DELIVERY', '1')");
  // The trigger looks for the setting on each insert, so deleting that one row later lifts the
  // refusal without dropping the trigger.
  Execute(
      "create trigger refuse_delivery for out_delivery before insert as begin "
      "if (exists (select 1 from s_settings where key_name = 'TEST_REFUSE_DELIVERY')) then "
      "exception e_dynamic 'refused'; end");
  const std::string payments = "select count(*) from m_money";
  const std::string before = Value(payments);
  // Called twice with the same data, once refused and once accepted. Each call builds its own
  // dialog, so nothing is carried over from the failed attempt. The sum is the whole debt, and
  // SetZeroCalcs marks the payment as one that settles it.
  const auto pay = [&] {
    common::TdlgPayment payment(main_.get());
    payment.SetPaymentID(-1);
    payment.SetSenderID(1);
    payment.SetReceiverID(17);
    payment.SetIncoming(true);
    payment.SetPayForm(1);
    payment.SetPayType(1);
    payment.SetCurrency(1);
    payment.SetCource(fb::Numeric{1, 0});
    payment.SetSumm(fb::Numeric::Parse(owed));
    payment.SetReason(QStringLiteral("Вирівнювання взаєморозрахунків."));
    payment.SetUserID(3);
    payment.SetZeroCalcs(true);
    payment.btnOKClick();
  };
  EXPECT_ANY_THROW(pay());
  EXPECT_EQ(Value(payments), before);
  EXPECT_EQ(Value("select count(*) from s_tovarcredyt where cagent_id = 17"), "2");
  EXPECT_EQ(Value(bills), "0|0");

  // Accepted, the credit becomes a posted outgoing delivery and the settlements come to zero.
  Execute("delete from s_settings where key_name = 'TEST_REFUSE_DELIVERY'");
  pay();
  EXPECT_EQ(std::stoi(Value(payments)), std::stoi(before) + 1);
  EXPECT_EQ(Value("select count(*) from s_tovarcredyt where cagent_id = 17"), "0");
  // The delivery is for the full credit although the payment was only for owed. The client's
  // return covers the difference, so credit less return less payment comes to zero.
  EXPECT_EQ(Value("select commited || '|' || cast(sll_summ as numeric(18, 2)) from out_delivery "
                  "where ext_contragent = 17"),
            "1|" + credit);
  EXPECT_EQ(Value("select saldo_human from getcalcs_cagent1(null, 17, null, null)"), "0.00");
  EXPECT_EQ(Value(bills), "1|1");
}

TEST_F(MoneyTest, DemoBalanceSheetBalances) {
  // Only top accounts are summed: their figures already hold those of their sub-accounts, which
  // would otherwise count twice.
  const std::string totals =
      "select sum(startdt) - sum(startkt), sum(perioddt) - sum(periodkt), sum(findt) - sum(finkt), "
      "sum(perioddt) from select_balance_sheet('2024-03-01', '2024-03-31') where acc_parent = 0";
  const auto row = Value(totals);
  // Everything before the last bar is the three differences of debit and credit. The turnover
  // behind it must not be zero, because an empty sheet would balance too.
  EXPECT_EQ(row.substr(0, row.rfind('|')), "0.00|0.00|0.00");
  EXPECT_NE(row.substr(row.rfind('|') + 1), "0.00") << "the demo has entries in March";
  // A sub-account's figures are part of its parent's.
  EXPECT_EQ(Value("select findt || '|' || finkt from select_balance_sheet('2024-03-01', '2024-03-31') "
                  "where acc_code = '31'"),
            Value("select findt || '|' || finkt from select_balance_sheet('2024-03-01', '2024-03-31') "
                  "where acc_code = '311'"));
}

}  // namespace
}  // namespace warehouse
