// Print documents of the service's receipt printer, and their sending to the simulator.
#include <gtest/gtest.h>

#include "cashdesk/sale/devices/print_jobs.h"
#include "fb/transaction.h"
#include "fiscal_desk.h"
#include "shop_database.h"

namespace cashdesk {
namespace {

using nlohmann::json;

// The documents are built from three sources: rows the test inserts, the register's status and the
// print context. The tests compare the resulting JSON, often as text, which also pins the key
// order and whether a number is whole or fractional.
class PrintJobsTest : public testing::Test {
 protected:
  PrintJobsTest() {
    status_.OrgName = "ТОВ \"Затишок\"";
    status_.FiscalNum = "4000123456";
    receipt_.CheckURL = "https://check/?id=1";
    context_.database_uuid8 = "ABCDEFGH";
    // The context keeps a pointer, not a copy, so status_ has to outlive its use; both are members
    // of the fixture.
    context_.rro_status = &status_;
    context_.storage_id = 1;
    context_.cashdesk_id = 1;
    context_.rro_id = 10;
  }
  // Committed at once, so that the document builder finds the row whichever transaction it reads
  // in.
  void Exec(const std::string& sql) {
    fb::Transaction tx(db_);
    tx.Start();
    db_.ExecuteImmediate(tx, sql);
    tx.Commit();
  }

  testsupport::ShopDatabase shop_;
  fb::Attachment db_ = shop_.Attach();
  kelvarn::TPRROStatus status_;
  kelvarn::TFiscalReceiptParams receipt_;
  TPrintContext context_;
};

TEST_F(PrintJobsTest, ChecksPrintTheirLinesSumsAndBarcode) {
  Exec("insert into out_check (id, number, storage, cachedesk, pay_form) values (57, '57', 1, 1, 5)");
  TKelvarnPrintJobs jobs(db_, context_);
  const TPrintDocument empty = jobs.CheckDocument(57);
  // rfind with position 0 tests for a prefix. The text stops before the date's value, which the
  // test does not fix.
  EXPECT_EQ(empty.dump().rfind(R"({"meta":{"type":"receipt"},"header":{"title":"57","date":)", 0), 0u);
  // The code is the database's prefix, then 03 for a check, then the id: ABCDEFGH, 03, 57.
  EXPECT_EQ(empty["header"]["barcode"], (TPrintDocument{{"type", "CODE128"}, {"value", "ABCDEFGH0357"}}));
  EXPECT_EQ(empty["content"], TPrintDocument::array());
  // A check without lines still prints numeric zeros in its footer, not nulls or missing keys.
  EXPECT_EQ(empty["footer"], (TPrintDocument{{"summ", 0.0}, {"discount", 0.0}, {"total", 0.0}}));

  // Only the code and the amount are given; the price of 38.5 is filled in from the goods, and 2 x
  // 38.5 gives the 77.0 in the footer.
  Exec("insert into out_checkbody (check_id, tovar_code, amount) values (57, '2000000000015', 2)");
  Exec("update out_check set ordertaxnum = 'FN-7' where id = 57");
  const TPrintDocument mixed = jobs.RROCheckDocument(57, receipt_);
  EXPECT_EQ(mixed["header"]["rro_receiptno"], "FN-7");
  EXPECT_EQ(mixed["header"]["rro_pointname"], "ТОВ \"Затишок\"");
  EXPECT_EQ(mixed["content"][0]["price"], 38.5);
  EXPECT_EQ(mixed["content"][0]["amount"], 2.0);
  // A mixed payment names neither cash nor card.
  EXPECT_EQ(mixed["footer"].dump(),
            R"({"summ":77.0,"discount":0.0,"total":77.0,"qr":{"value":"https://check/?id=1"}})");
  // Form 1 names its tender, so the footer gains a cash entry with the whole 77.0, which form 5
  // left out.
  Exec("update out_check set pay_form = 1 where id = 57");
  EXPECT_EQ(jobs.RROCheckDocument(57, receipt_)["footer"]["cash"], 77.0);
}

// The receipt of service cash through the register carries the verification link of its own fiscal
// document (number, time, sum), not the current check's, and no money-movement barcode: there is no
// money row to scan.
TEST_F(PrintJobsTest, AServiceCashReceiptCarriesItsFiscalDocument) {
  // The shift goes in first because the fiscal document below refers to it by id 900.
  Exec("insert into rro_shifts (id, rro_id, shift_start) values (900, 10, '2026-12-17 08:00:00')");
  Exec(
      "insert into rro_docs (rro_id, shift_id, doc_type, doc_subtype, doc_sum, doc_status, doc_timestamp, "
      "ordertaxnum) values (10, 900, 0, 2, 5300, 1, '2026-12-17 10:15:30', 'FN10-4')");
  context_.check_url_template = kelvarn::kDefaultCheckURL;
  kelvarn::TPaymentParams params = kelvarn::TPaymentParams::Initial(1, 1);
  // This number matches ordertaxnum of the row above, and the receipt's time is that row's
  // timestamp, 10:15:30.
  params.RRODocumentID = "FN10-4";
  params.PaySumm = 5300;
  params.Incoming = true;
  params.PayReason = "Внесення готівки в касу";
  const TPrintDocument receipt = TKelvarnPrintJobs(db_, context_).RROPaymentDocument(params);
  // The link writes the date without separators and the sum with two decimals, so 5300 becomes
  // 5300.00, while fn is the register's number from status_.
  EXPECT_EQ(receipt["footer"]["qr"]["value"],
            "https://cabinet.tax.gov.ua/cashregs/"
            "check?id=FN10-4&date=20261217&time=10:15:30&fn=4000123456&sm=5300.00");
  EXPECT_FALSE(receipt["header"].contains("barcode")) << receipt["header"].dump();
  EXPECT_EQ(receipt["header"]["time"], "10:15:30");
}

TEST_F(PrintJobsTest, PaymentReceiptsShowOneLineWithoutCode) {
  kelvarn::TPaymentParams params;
  params.PaymentID = 9;
  params.PaySumm = 150;
  params.PayReason = "Розмін";
  params.Incoming = true;
  params.PayDate = base::EncodeDate(2026, 12, 18);
  const TPrintDocument receipt = TKelvarnPrintJobs(db_, context_).PaymentDocument(params);
  EXPECT_EQ(receipt["header"]["title"], "Внесення готівки");
  EXPECT_EQ(receipt["header"]["date"], "18.12.2026");
  // A payment uses the type code 08 where a check uses 03, so payment 9 reads ABCDEFGH, 08, 9, and
  // the two kinds cannot be confused when scanned.
  EXPECT_EQ(receipt["header"]["barcode"]["value"], "ABCDEFGH089");
  EXPECT_EQ(receipt["content"].dump(), R"([{"name":"Розмін","code":"","price":150.0,"amount":1}])");
}

TEST_F(PrintJobsTest, TheXReportComparesTheServicesTotalsWithTheDatabases) {
  // Sum arrives as a string here and as a number in the database's totals; both have to be read as
  // 150, or a false difference would be printed.
  const json service =
      json::parse(R"({"Totals":{"Real":{"Sum":"150.00","Ret":0,"ServiceInput":10,"ServiceOutput":0,
      "PayForm":[{"PayFormName":"Готівка","Sum":100},{"PayFormName":"Картка","Sum":50}]}}})");
  const json database =
      json::parse(R"({"Totals":{"Real":{"Sum":150,"Ret":0,"ServiceInput":10,"ServiceOutput":0,
      "PayForm":[{"PayFormName":"Готівка","Sum":100}]}}})");
  const TPrintDocument report = TKelvarnPrintJobs(db_, context_).XReportDocument(service, database);
  // Each line is flattened to name=price so that one comparison covers the order, the names and
  // the number format. The database has no card entry, so a line with its value, 0.0, follows the
  // service's 50.0. Cash agrees at 100 and gets no such line.
  std::vector<std::string> lines;
  for (const auto& line : report["content"]) {
    lines.push_back(line["name"].get<std::string>() + "=" + line["price"].dump());
  }
  EXPECT_EQ(lines, (std::vector<std::string>{"Загальна виручка=150.0", "Готівка=100.0", "Картка=50.0",
                                             "Значення з БД=0.0", "Повернення=0.0", "Службове внесення=10.0",
                                             "Службова видача=0.0"}));
  EXPECT_EQ(report["footer"][0]["value"], 150.0);
  EXPECT_EQ(report["header"]["title"], "Х-звіт по фіскальній зміні");
  // The last argument changes the title to that of the Z report; the totals passed in are the
  // same.
  EXPECT_EQ(TKelvarnPrintJobs(db_, context_).XReportDocument(service, database, true)["header"]["title"],
            "Z-звіт по фіскальній зміні");
  // Service data without totals gives a document with a notice as its first line, even though the
  // database side is filled in.
  const TPrintDocument empty = TKelvarnPrintJobs(db_, context_).XReportDocument(json::object(), database);
  EXPECT_EQ(empty["content"][0]["name"], "Звіт у базі даних порожній!!!");
}

TEST_F(PrintJobsTest, TheTaxReportHasALineForEachRateRow) {
  const TPrintDocument report =
      TKelvarnPrintJobs(db_, context_)
          .TaxReportDocument(base::EncodeDate(2026, 12, 1), base::EncodeDate(2026, 12, 18));
  EXPECT_EQ(report["header"]["title"], "Звіт по податкових ставках за період з 01.12.2026 по 18.12.2026");
  // No sales are added in this test, yet the three rate rows are still printed, with a day total
  // of 0.
  EXPECT_EQ(report["content"].size(), 3u);
  EXPECT_EQ(report["footer"].dump(), R"([{"name":"Всього за день","value":0}])");
}

TEST_F(PrintJobsTest, DocumentsReachThePrinterAndAnUnreachableServiceIsReported) {
  vesk_test::SimProcess sim;
  kelvarn::TKelvarnSettings settings;
  settings.Enabled = true;
  settings.URL = sim.url();
  settings.PrinterEnabled = true;
  settings.PrinterName = "printer1";
  kelvarn::TKelvarnClient client(settings);
  client.SetTransport({400, 0, [](int) {}});
  // Whatever token name is asked for, the resolver gives the same token, so the test needs no
  // stored credentials.
  client.SetTokenResolver([](const std::string&) { return std::string("sim-token"); });
  client.InitializeEndpoints();
  std::vector<std::string> log;
  std::vector<std::string> shown;
  const auto logger = [&](const std::string& text, int) { log.push_back(text); };
  const auto show = [&](const std::string& text) { shown.push_back(text); };
  const TPrintDocument document = TKelvarnPrintJobs(db_, context_).RROStCheckDocument("FN-9", receipt_);
  PrintToKelvarn(client, document, "printer1", logger, show);
  const json printed = sim.Control("/sim/printed");
  // An assertion that stops the test, since the next line indexes into the list.
  ASSERT_EQ(printed.size(), 1u);
  EXPECT_EQ(printed[0]["document"]["content"][0]["code"], "FN-9");
  EXPECT_TRUE(shown.empty());

  sim.Control("/sim/fault", {{"path", "/api/printer/"}, {"kind", "drop"}, {"count", 3}});
  // The first job logged too, and front() below has to be the first entry of the failing job. The
  // shown list needs no clearing, as it was just found empty.
  log.clear();
  // The failure must not escape as an exception: the cashier gets one message, and the log keeps
  // the full document first and the error last. Only the beginnings of the error texts are
  // compared, because the rest depends on how the connection failed.
  PrintToKelvarn(client, document, "printer1", logger, show);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].rfind("Не вдалося надрукувати документ через Kelvarn:\r\n", 0), 0u);
  EXPECT_EQ(log.front(), "Sending print job to kelvarn: " + document.dump());
  EXPECT_EQ(log.back().rfind("Помилка друку через Kelvarn: ", 0), 0u);
}

}  // namespace
}  // namespace cashdesk
