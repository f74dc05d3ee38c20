// Fiscal documents of the cash desk against a shop database and the service simulator: each test
// has a register of its own.
#include <gtest/gtest.h>

#include <date/date.h>

#include <cstdlib>
#include <ctime>
#include <iostream>

#include "cashdesk/sale/check/check_payment.h"
#include "cashdesk/sale/check/check_store.h"
#include "fiscal_desk.h"
#include "shop_database.h"

namespace vesk_test {
namespace {

using cashdesk::EFiscalRefusal;
using nlohmann::json;

// Fixture with one simulator process for the whole suite, and a shop database and a desk for each
// test. The simulator keeps its ledger between tests, so they stay apart by using different
// register ids.
class FiscalTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { sim_ = new SimProcess(); }
  static void TearDownTestSuite() {
    delete sim_;
    sim_ = nullptr;
  }
  void SetUp() override {
    static int next = 0;
    ++next;
    // The counter starts at 1 and grows with each test; the last digit comes from the process id.
    // For the third test in process 4321 the register is 700000 + 30 + 1 = 700031 and the last
    // argument is 103.
    desk_ = std::make_unique<FiscalDesk>(db_, *sim_, 700000 + next * 10 + (getpid() % 10), 100 + next);
  }

  void TearDown() override {
    // On a failure the desk's log and the register's ledger are printed. The simulator can still
    // be asked here, because it is deleted after the last test of the suite.
    if (HasFailure()) {
      for (const std::string& line : desk_->log()) {
        std::cerr << "log: " << line << "\n";
      }
      std::cerr << "ledger: " << desk_->Ledger().dump() << "\n";
    }
  }
  // Opens today's shift (the login gives worker 2).
  void OpenShift() {
    desk_->fiscal().CheckOpenRROShift();
    ASSERT_TRUE(desk_->status().IsActiveShift);
  }
  // Turns a refusal into its text so that a test can compare it. Other exceptions pass through,
  // which is why failed database writes are expected with EXPECT_THROW instead. The fallback text
  // marks an action that went through.
  std::string Refusal(const std::function<void()>& action) {
    try {
      action();
    } catch (const EFiscalRefusal& refusal) {
      return refusal.what();
    }
    return "(no refusal)";
  }
  // Documents of the register on the simulator: type/subtype -> count, over every shift.
  int LedgerCount(int type, int subtype) {
    int count = 0;
    const json ledger = desk_->Ledger();
    for (const json& shift : ledger["shifts"]) {
      for (const json& doc : shift["documents"]) {
        count += doc["type"] == type && doc["subtype"] == subtype;
      }
    }
    return count;
  }
  // Faults are set by path, so this one hits the documents this register sends and leaves other
  // registers alone.
  std::string DocPath() const { return "/doc/" + std::to_string(desk_->rro_id()) + "/"; }
  // The path on which the service is asked what it has registered. It differs from DocPath, so a
  // test can lose the answers to sent documents and still let recovery read them, or block both.
  std::string DocumentsPath() const { return "/40" + std::to_string(desk_->rro_id()) + "/shifts/"; }
  // Counts the register's document rows with status 0, those whose answer from the service has not
  // been stored. A finished action leaves 0; 1 means that a later action has to settle the row
  // first.
  int Unconfirmed() {
    return static_cast<int>(desk_
                                ->Value("select count(*) from rro_docs where doc_status = 0 and rro_id = " +
                                        std::to_string(desk_->rro_id()))
                                .AsInt64());
  }

  static SimProcess* sim_;
  // The order of these members matters: the attachment is made from the database and the desk uses
  // the attachment. C++ destroys them in reverse, so the desk goes first and the database last.
  testsupport::ShopDatabase shop_;
  fb::Attachment db_ = shop_.Attach();
  std::unique_ptr<FiscalDesk> desk_;
};

SimProcess* FiscalTest::sim_ = nullptr;

TEST_F(FiscalTest, ASaleAReturnAndAStornoAreRegisteredWithTheServicesNumbers) {
  OpenShift();
  const int sale = desk_->NewCheck({{FiscalDesk::kMilk, 2}});
  const std::string sale_number = desk_->fiscal().FiscaliseCheck(sale);
  // A negative amount makes the check a return, and the second argument puts the sale's fiscal
  // number in its note, without which the return would be refused.
  const int back = desk_->NewCheck({{FiscalDesk::kMilk, -1}}, sale_number);
  const std::string return_number = desk_->fiscal().FiscaliseCheck(back);
  const int other = desk_->NewCheck({{FiscalDesk::kMilk, 1}});
  desk_->fiscal().FiscaliseCheck(other);
  const std::string storno_number = desk_->fiscal().CancelRROCheck(other);

  const json shift = desk_->Ledger()["shifts"][0];
  // Documents are looked up by fiscal number and not by position, because the shift's list also
  // holds its opening document.
  std::map<std::string, json> by_fiscal;
  for (const json& doc : shift["documents"]) {
    by_fiscal[doc["fiscal"]] = doc;
  }
  EXPECT_EQ(by_fiscal[sale_number]["sum"], "77.00");
  EXPECT_EQ(by_fiscal[return_number]["subtype"], 1);
  EXPECT_EQ(by_fiscal[return_number]["sum"], "38.50");
  EXPECT_EQ(by_fiscal[storno_number]["subtype"], 5);
  EXPECT_EQ(shift["sales"], "77.00");  // the storno took back the second sale
  // Three sales units came to 115.50, and the storno of one took 38.50 off, which leaves 77.00.
  // The return is kept in its own total and does not reduce the sales.
  EXPECT_EQ(shift["returns"], "38.50");
  EXPECT_EQ(
      desk_->Value("select ordertaxnum from vw_out_check where id = " + std::to_string(back)).AsString(),
      return_number);
  EXPECT_EQ(Refusal([&] { desk_->fiscal().FiscaliseCheck(sale); }), "Чек уже фіскалізовано.");
  EXPECT_EQ(Refusal([&] { desk_->fiscal().CancelRROCheck(other); }), "Чек уже сторновано.");
  EXPECT_EQ(Unconfirmed(), 0);
}

// A card sale is no cash sale: the document names its payment forms and the service's totals by
// form agree with the database's.
TEST_F(FiscalTest, ChecksCarryTheirPaymentFormsToTheService) {
  OpenShift();
  desk_->fiscal().FiscaliseCheck(desk_->NewCheck({{FiscalDesk::kMilk, 1}}));
  const int card = desk_->NewCheck({{FiscalDesk::kMilk, 2}}, "", cashdesk::pay_form::kTerminal);
  const std::string card_number = desk_->fiscal().FiscaliseCheck(card);
  const int mixed = desk_->NewCheck({{FiscalDesk::kMilk, 4}});
  cashdesk::TPaymentParts parts;
  parts.cash = base::Currency(100);
  parts.terminal = base::Currency(54);
  // Four units at 38.50 make 154.00, which the parts cover exactly: 100 in cash and 54 by card.
  // The split has to be stored before the fiscal call, which reads the payment forms from the
  // check.
  ASSERT_EQ(cashdesk::PayCheck(db_, mixed, parts, 1, desk_->cachedesk_id()).pay_form,
            cashdesk::pay_form::kMixed);
  const std::string mixed_number = desk_->fiscal().FiscaliseCheck(mixed);
  const int second_card = desk_->NewCheck({{FiscalDesk::kMilk, 1}}, "", cashdesk::pay_form::kTerminal);
  desk_->fiscal().FiscaliseCheck(second_card);
  desk_->fiscal().CancelRROCheck(second_card);

  const json shift = desk_->Ledger()["shifts"][0];
  std::map<std::string, json> by_fiscal;
  for (const json& doc : shift["documents"]) {
    by_fiscal[doc["fiscal"]] = doc;
  }
  EXPECT_EQ(by_fiscal[card_number]["payments"], json({{"КАРТКА", "77.00"}}));
  EXPECT_EQ(by_fiscal[mixed_number]["payments"], json({{"ГОТІВКА", "100.00"}, {"КАРТКА", "54.00"}}));
  // Cash is 38.50 + 100.00 = 138.50 and card is 77.00 + 54.00 = 131.00. The second card sale of
  // 38.50 is missing from the sum because its storno took it back.
  EXPECT_EQ(shift["pay_forms"], json({{"ГОТІВКА", "138.50"}, {"КАРТКА", "131.00"}}));

  // The X report compares the service's forms with the database's by name.
  const json service = desk_->fiscal().GetRROShiftInfo()["Totals"]["Real"]["PayForm"];
  const json database = cashdesk::DatabaseShiftTotals(desk_->fiscal().Db(), desk_->status().ActiveShiftID,
                                                      desk_->rro_id())["Totals"]["Real"]["PayForm"];
  ASSERT_EQ(service.size(), 2u);
  ASSERT_EQ(database.size(), 2u);
  for (const json& form : service) {
    // The two lists may come in different orders, so forms are matched by name. With both sizes
    // fixed at 2 above, a form known to one side alone cannot slip through.
    const auto same = std::find_if(database.begin(), database.end(),
                                   [&](const json& d) { return d["PayFormName"] == form["PayFormName"]; });
    ASSERT_NE(same, database.end()) << form.dump();
    EXPECT_EQ(cashdesk::ShiftTotal(*same, {"Sum"}), cashdesk::ShiftTotal(form, {"Sum"})) << form.dump();
  }
}

TEST_F(FiscalTest, ChecksThatCannotBeFiscalisedAreRefused) {
  OpenShift();
  const int open = desk_->NewCheck({{FiscalDesk::kMilk, 1}});
  // NewCheck gives a closed check, so this one is set back to open to reach the refusal for checks
  // that are not closed.
  desk_->Execute("update out_check set commited = 0 where id = " + std::to_string(open));
  struct Case {
    std::vector<TLine> lines;
    std::string note;
    const char* refusal;
  } cases[] = {
      {{{FiscalDesk::kMilk, 2}, {FiscalDesk::kMilk, -1}},
       "",
       "Не можна фіскалізовувати чек де є одночасно продажі і повернення."},
      {{{FiscalDesk::kMilk, -1}}, "", "Потрібно вказати номер чеку, для якого робиться повернення"},
      {{{FiscalDesk::kMilk, -1}},
       "FN-none",
       "Потрібно вказати ПРАВИЛЬНИЙ номер чеку, для якого робиться повернення"},
  };
  for (const Case& c : cases) {
    const int check = desk_->NewCheck(c.lines, c.note);
    EXPECT_EQ(Refusal([&] { desk_->fiscal().FiscaliseCheck(check); }), c.refusal);
  }
  EXPECT_EQ(Refusal([&] { desk_->fiscal().FiscaliseCheck(open); }),
            "Не можна фіскалізовувати незакриті чеки.");
  const int plain = desk_->NewCheck({{FiscalDesk::kMilk, 1}});
  EXPECT_EQ(Refusal([&] { desk_->fiscal().CancelRROCheck(plain); }),
            "Ви не можете сторнувати нефіскалізований чек.");
  // The refusals come before anything is registered: the ledger holds neither a sale (subtype 0)
  // nor a return (subtype 1).
  EXPECT_EQ(LedgerCount(0, 0) + LedgerCount(0, 1), 0);
}

// The program and the database decide the kind of a check's document alike, from its lines: a sale line
// at a negative price (a head sum below 0) is still a sale. A check the database makes no document for
// is refused with what to do.
TEST_F(FiscalTest, TheDocumentKindFollowsTheLinesAsTheProgramReadsThem) {
  OpenShift();
  const int check = desk_->NewCheck({{FiscalDesk::kMilk, 1}});
  desk_->Execute("update out_check set commited = 0 where id = " + std::to_string(check));
  // The price is changed while the check is open, and closing it again follows. The head sum must
  // then be 1 × -10 = -10.00; the ASSERT below makes sure of it, since otherwise the case of a
  // sale with a negative sum would not be tested.
  desk_->Execute("update out_checkbody set sll_price = -10 where check_id = " + std::to_string(check));
  desk_->Execute("update out_check set commited = 1 where id = " + std::to_string(check));
  ASSERT_EQ(desk_->Value("select sll_summ from out_check where id = " + std::to_string(check)).AsString(),
            "-10.00");
  EXPECT_FALSE(desk_->fiscal().FiscaliseCheck(check).empty());
  EXPECT_EQ(
      desk_->Value("select doc_subtype from rro_docs where check_id = " + std::to_string(check)).AsInt64(),
      0);

  // A check of a desk that works with another register gets no document in this one.
  const int elsewhere = desk_->NewCheck({{FiscalDesk::kMilk, 1}});
  desk_->Execute("update out_check set cachedesk = 1 where id = " + std::to_string(elsewhere));
  EXPECT_EQ(Refusal([&] { desk_->fiscal().FiscaliseCheck(elsewhere); }),
            "Не вдалося фіскалізувати чек.\nБаза даних не створила фіскальний документ чека: каса чека "
            "працює з іншим фіскальним реєстратором, ніж це робоче місце. Фіскалізуйте чек на його касі або "
            "призначте касі цей реєстратор у довіднику кас.");
}

// The close guard, the fiscal call and the document row take one kind from the lines: a line at 0 neither
// sells nor takes back, so a check that closed is registered as what its other lines give.
TEST_F(FiscalTest, TheCloseGuardAndTheFiscalCallReadOneKindFromTheLines) {
  OpenShift();
  // This sale provides a valid number for the notes of the checks below, so that the returns among
  // them are not refused for a missing one.
  const std::string sold = desk_->fiscal().FiscaliseCheck(desk_->NewCheck({{FiscalDesk::kMilk, 3}}));
  // The store's transaction is read committed, so it can see checks that are created and committed
  // in the loop after it began. A snapshot would not show them.
  fb::Transaction write(db_, fb::TransactionParams::WriteReadCommitted());
  cashdesk::TCheckStore store(db_, write);
  // The cases keep a bare pointer into this string through c_str(), so it has to outlive them and
  // stay unchanged.
  const std::string mixed = "Не можна фіскалізовувати чек де є одночасно продажі і повернення.";
  struct Case {
    const char* what;
    std::vector<TLine> lines;
    bool mixes;           // the close guard refuses it
    const char* refusal;  // the fiscal call's; none: it gets a number
    int subtype;          // of its document row; -1: none
  } cases[] = {
      {"a sale", {{FiscalDesk::kMilk, 2}}, false, nullptr, 0},
      {"a sale with a line at 0", {{FiscalDesk::kMilk, 2}, {FiscalDesk::kMilk, 0}}, false, nullptr, 0},
      {"a return with a line at 0", {{FiscalDesk::kMilk, -1}, {FiscalDesk::kMilk, 0}}, false, nullptr, 1},
      {"a sale and a return", {{FiscalDesk::kMilk, 2}, {FiscalDesk::kMilk, -1}}, true, mixed.c_str(), -1},
      {"a sale, a line at 0 and a return",
       {{FiscalDesk::kMilk, 2}, {FiscalDesk::kMilk, 0}, {FiscalDesk::kMilk, -1}},
       true,
       mixed.c_str(),
       -1},
      {"only a line at 0",
       {{FiscalDesk::kMilk, 0}},
       false,
       "Рядки чека не дають ні продажу, ні повернення: перевірте кількості в рядках чека.",
       -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const int check = desk_->NewCheck(c.lines, sold);
    // The guard and the fiscal call can differ in one case: a check with just a line at 0 mixes
    // nothing, so the guard lets it close, but the fiscal call refuses it because it has no kind.
    EXPECT_EQ(store.MixesSalesAndReturns(check), c.mixes);
    if (c.refusal == nullptr) {
      EXPECT_FALSE(desk_->fiscal().FiscaliseCheck(check).empty());
    } else {
      EXPECT_EQ(Refusal([&] { desk_->fiscal().FiscaliseCheck(check); }), c.refusal);
    }
    // max() returns one row even when no document exists, with a null in it. The comparison below
    // turns that null into -1, so that "no document" can be told from subtype 0, a sale.
    const fb::Value subtype =
        desk_->Value("select max(doc_subtype) from rro_docs where check_id = " + std::to_string(check));
    EXPECT_EQ(subtype.IsNull() ? -1 : subtype.AsInt64(), c.subtype);
  }
}

// The conditions are met one after another on the same check: first the workplace is enabled, then
// a purchase is entered. This also shows that a refusal leaves the check fit for a later attempt.
TEST_F(FiscalTest, ExciseGoodsNeedTheWorkplaceAndAPurchaseByTheSellingFirm) {
  OpenShift();
  desk_->Execute("insert into tag_names (id, name) values (-1, 'Підакцизний')");
  desk_->Execute("insert into cr_tovar_tags (tovar_id, tag_id, tag_value) values (1, -1, '1')");
  const int check = desk_->NewCheck({{FiscalDesk::kMilk, 1}});
  EXPECT_EQ(Refusal([&] { desk_->fiscal().FiscaliseCheck(check); }),
            "Це робоче місце не може продавати фіскальні товари.");
  kelvarn::TKelvarnSettings settings = desk_->settings();
  settings.RROExciseEnabled = true;
  desk_->Reconnect(settings);
  const std::string name = desk_->Value("select name from r_tovar where id = 1").AsString();
  EXPECT_EQ(Refusal([&] { desk_->fiscal().FiscaliseCheck(check); }),
            "Підприємець ніколи не купував товар \"" + name + "\"");
  // The purchase needs a closed delivery head and a line with the goods; with both rows in place
  // the check goes through.
  desk_->Execute("insert into inc_delivery (id, int_cagent, commited) values (900, 1, 1)");
  desk_->Execute("insert into inc_deliverybody (id, doc_id, tovar_id, amount) values (900, 900, 1, 10)");
  EXPECT_FALSE(desk_->fiscal().FiscaliseCheck(check).empty());
}

TEST_F(FiscalTest, AnAnswerLostAfterAcceptanceIsRecoveredWithoutASecondRegistration) {
  OpenShift();
  const int check = desk_->NewCheck({{FiscalDesk::kMilk, 1}});
  // Three lost answers use up the call's attempts, while the path for reading documents stays
  // open. The number is therefore found by asking the service, within the same call.
  desk_->Fault("lost-reply", 3, DocPath());
  const std::string number = desk_->fiscal().FiscaliseCheck(check);
  EXPECT_EQ(LedgerCount(0, 0), 1);
  // Index 0 is the document that opened the shift, so the first check stands at index 1.
  EXPECT_EQ(desk_->Ledger()["shifts"][0]["documents"][1]["fiscal"], number);
  EXPECT_EQ(Unconfirmed(), 0);
}

TEST_F(FiscalTest, AFailedWriteOfTheAnswerIsRecoveredAtTheNextAttempt) {
  OpenShift();
  const int check = desk_->NewCheck({{FiscalDesk::kMilk, 1}});
  // The service registers the check, but writing its answer to the database fails once. The row
  // stays unconfirmed, and the next attempt takes the number from the service, so the ledger still
  // has one sale.
  desk_->FailWrites("doc_receipt_blob", 1);
  EXPECT_THROW(desk_->fiscal().FiscaliseCheck(check), std::runtime_error);
  EXPECT_EQ(Unconfirmed(), 1);
  const std::string number = desk_->fiscal().FiscaliseCheck(check);
  EXPECT_EQ(LedgerCount(0, 0), 1);
  EXPECT_EQ(desk_->Ledger()["shifts"][0]["documents"][1]["fiscal"], number);
}

TEST_F(FiscalTest, ARowTheServiceDoesNotKnowIsDiscardedAndTheCheckRegisteredAnew) {
  OpenShift();
  const int check = desk_->NewCheck({{FiscalDesk::kMilk, 1}});
  // In contrast to a lost reply, a request that hangs registers nothing. The next attempt learns
  // that the service does not know the row, drops it and sends the check anew; the count of 1
  // below shows that just one of them arrived.
  desk_->Fault("hang", 3, DocPath());
  // The message says what happened and what to do next below its first line.
  EXPECT_TRUE(
      Refusal([&] { desk_->fiscal().FiscaliseCheck(check); }).starts_with("Не вдалося фіскалізувати чек.\n"));
  EXPECT_EQ(Unconfirmed(), 1);
  const std::string number = desk_->fiscal().FiscaliseCheck(check);
  EXPECT_FALSE(number.empty());
  EXPECT_EQ(LedgerCount(0, 0), 1);
  EXPECT_EQ(Unconfirmed(), 0);
}

TEST_F(FiscalTest, AServiceThatCannotBeAskedKeepsTheRowAndStopsTheNextAction) {
  OpenShift();
  const int first = desk_->NewCheck({{FiscalDesk::kMilk, 1}});
  desk_->Fault("lost-reply", 3, DocPath());
  // With the reads dropped too, the desk cannot learn whether the first check was registered. It
  // must keep the row: discarding it could lead to a second registration.
  desk_->Fault("drop", 3, DocumentsPath());
  EXPECT_TRUE(
      Refusal([&] { desk_->fiscal().FiscaliseCheck(first); }).starts_with("Не вдалося фіскалізувати чек.\n"));
  const int second = desk_->NewCheck({{FiscalDesk::kMilk, 2}});
  desk_->Fault("drop", 3, DocumentsPath());
  EXPECT_NE(Refusal([&] { desk_->fiscal().FiscaliseCheck(second); }).find("Не вдалося з'ясувати стан"),
            std::string::npos);
  // Still 1: the second check was stopped before it got a row of its own, because the first one's
  // row has to be settled before anything new is sent.
  EXPECT_EQ(Unconfirmed(), 1);
  // Reachable again: the first check turns out registered, the second goes through once.
  desk_->fiscal().FiscaliseCheck(second);
  EXPECT_FALSE(
      desk_->Value("select ordertaxnum from out_check where id = " + std::to_string(first)).IsNull());
  EXPECT_EQ(LedgerCount(0, 0), 2);
}

TEST_F(FiscalTest, AStornoWithoutAnswerIsRecoveredAndARefusedOneSaysSo) {
  OpenShift();
  const int check = desk_->NewCheck({{FiscalDesk::kMilk, 1}});
  desk_->fiscal().FiscaliseCheck(check);
  desk_->Fault("error", 1, DocPath());
  // An error answer is a plain refusal, and the storno may be tried again. The lost replies that
  // follow are different: there the storno was accepted, so its number is recovered and the ledger
  // counts one.
  EXPECT_EQ(Refusal([&] { desk_->fiscal().CancelRROCheck(check); }), "Не вдалося сторнувати чек");
  desk_->Fault("lost-reply", 3, DocPath());
  EXPECT_FALSE(desk_->fiscal().CancelRROCheck(check).empty());
  EXPECT_EQ(LedgerCount(0, 5), 1);
}

// A shift is stored with its opening document or not at all: a shift row alone would be one the
// service never opened and that no closing could ever end.
TEST_F(FiscalTest, AFailedOpeningLeavesNoShiftWithoutItsOpening) {
  desk_->FailWrites("rro_open_shift", 1);
  EXPECT_THROW(desk_->fiscal().CheckOpenRROShift(), std::runtime_error);
  // Finds shift rows of this register that have no opening document, type 100. It is run after the
  // failed opening and again after a full open and close.
  const std::string orphans =
      "select count(*) from rro_shifts s where s.rro_id = " + std::to_string(desk_->rro_id()) +
      " and not exists (select 1 from rro_docs d where d.shift_id = s.id and d.doc_type = 100)";
  EXPECT_EQ(desk_->Value(orphans).AsInt64(), 0);
  OpenShift();
  desk_->fiscal().CloseRROShift(desk_->status().ActiveShiftID);
  EXPECT_EQ(desk_->Value(orphans).AsInt64(), 0);
  EXPECT_EQ(desk_
                ->Value("select count(*) from rro_shifts where shift_end is null and rro_id = " +
                        std::to_string(desk_->rro_id()))
                .AsInt64(),
            0);
}

TEST_F(FiscalTest, AShiftOpensAndClosesWithItsZReport) {
  OpenShift();
  EXPECT_EQ(desk_->fiscal().ShiftInfoText().rfind("Зміну відкрито о ", 0), 0u);
  desk_->fiscal().FiscaliseCheck(desk_->NewCheck({{FiscalDesk::kMilk, 1}}));
  // The id is kept before closing, because the status has no active shift to read it from
  // afterwards.
  const int shift = desk_->status().ActiveShiftID;
  desk_->fiscal().CloseRROShift(shift);
  EXPECT_FALSE(desk_->status().IsActiveShift);
  const json ledger = desk_->Ledger()["shifts"][0];
  EXPECT_TRUE(ledger["closed"]);
  EXPECT_TRUE(ledger["z_report"]);
  EXPECT_FALSE(desk_->Value("select shift_end from rro_shifts where id = " + std::to_string(shift)).IsNull());
  EXPECT_EQ(desk_->fiscal().ShiftInfoText(), "");
}

// The Z report and the closing whose answers are lost: the service is asked before a failure is told,
// and a shift the service reports closed is closed here too. Each document goes once.
TEST_F(FiscalTest, AZReportWithLostRepliesClosesTheShiftOnce) {
  struct Case {
    const char* name;
    bool service_can_tell;  // the shift's documents can be read from the service
  };
  for (const Case c : {Case{"recovered", true}, Case{"closed on the service", false}}) {
    OpenShift();
    desk_->fiscal().FiscaliseCheck(desk_->NewCheck({{FiscalDesk::kMilk, 1}}));
    const int shift = desk_->status().ActiveShiftID;
    // Three lost answers of the Z report, one of the closing, whose repeat the service then refuses.
    desk_->Fault("lost-reply", 4, DocPath());
    if (!c.service_can_tell) {
      desk_->Fault("500", 100, DocumentsPath());
    }
    EXPECT_EQ(Refusal([&] { desk_->fiscal().CloseRROShift(shift); }), "(no refusal)") << c.name;
    // The second case sets far more faults than it uses up; the rest must go before the desk and
    // the ledger are checked.
    desk_->ClearFailures();
    EXPECT_FALSE(desk_->status().IsActiveShift) << c.name;
    EXPECT_FALSE(
        desk_->Value("select shift_end from rro_shifts where id = " + std::to_string(shift)).IsNull())
        << c.name;
    // Both cases run on one register, so the second adds a shift to the ledger and the last one is
    // the shift under test.
    const json last = desk_->Ledger()["shifts"].back();
    EXPECT_TRUE(last["closed"]) << c.name;
    int z_reports = 0;
    for (const json& document : last["documents"]) {
      z_reports += document["type"] == 32768;
    }
    EXPECT_EQ(z_reports, 1) << c.name;
    EXPECT_EQ(desk_->fiscal().ShiftInfoText(), "") << c.name;
  }
}

TEST_F(FiscalTest, ClosingAfterAnEarlierZReportSendsOnlyTheClosing) {
  OpenShift();
  const int shift = desk_->status().ActiveShiftID;
  // The first attempt's closing is refused after its Z report went through.
  desk_->FailWrites("values(:P1, :P2, 101", 1);
  EXPECT_THROW(desk_->fiscal().CloseRROShift(shift), std::runtime_error);
  EXPECT_EQ(LedgerCount(32768, 32768), 1);
  desk_->fiscal().CloseRROShift(shift);
  EXPECT_EQ(LedgerCount(32768, 32768), 1);
  EXPECT_EQ(LedgerCount(101, 0), 1);
}

TEST_F(FiscalTest, AnOpeningWhoseAnswerWasLostIsRecoveredNotSentAgain) {
  // All three attempts lose their answer, so the desk reports a failure although the service has
  // opened the shift. The next opening finds that document: the ledger has one of type 100, and
  // nothing is left unconfirmed.
  desk_->Fault("lost-reply", 3, DocPath());
  EXPECT_NE(Refusal([&] {
              desk_->fiscal().CheckOpenRROShift();
            }).find("Не вдалося відкрити зміну на сервері ПСУ: "),
            std::string::npos);
  EXPECT_FALSE(desk_->status().IsActiveShift);
  OpenShift();
  EXPECT_EQ(LedgerCount(100, 0), 1);
  EXPECT_EQ(desk_->status().ActiveShiftStatus, 1);
  EXPECT_EQ(Unconfirmed(), 0);
}

TEST_F(FiscalTest, CashOutIsLimitedToTheRevenue) {
  OpenShift();
  desk_->fiscal().FiscaliseCheck(desk_->NewCheck({{FiscalDesk::kMilk, 2}}));
  EXPECT_FALSE(desk_->fiscal().DoRROCashinout(base::Currency(10), cashdesk::rro::kCashIn).empty());
  EXPECT_EQ(Refusal([&] {
              // The limit is the sale of 77.00 plus 10.00 put in, 87.00. 870100 ten-thousandths
              // are 87.01, one hundredth too much, while taking out exactly 87 is allowed below.
              desk_->fiscal().DoRROCashinout(base::Currency::FromRaw(870100), cashdesk::rro::kCashOut);
            }),
            "Ви намагаєтесь вилучити 87,01 ₴ в той час як сумарний виторг становить 87,00 ₴");
  EXPECT_FALSE(desk_->fiscal().DoRROCashinout(base::Currency(87), cashdesk::rro::kCashOut).empty());
  const json shift = desk_->Ledger()["shifts"][0];
  EXPECT_EQ(shift["cash_in"], "10.00");
  EXPECT_EQ(shift["cash_out"], "87.00");
}

TEST_F(FiscalTest, ServiceCashGoesIntoTheShiftTheServiceHasOpen) {
  OpenShift();
  const int first = desk_->status().ActiveShiftID;
  // Any number of service cash documents in one shift.
  for (int i = 0; i < 2; ++i) {
    EXPECT_FALSE(desk_->fiscal().DoRROCashinout(base::Currency(10), cashdesk::rro::kCashIn).empty());
  }
  // The Z report goes through, then the closing's answer is not stored: the service closed the
  // shift, the desk still takes it for open until the next action recovers the closing.
  desk_->FailWrites("values(:P1, :P2, 101", 1);
  EXPECT_THROW(desk_->fiscal().CloseRROShift(first), std::runtime_error);
  // The Z report is already stored by now, so the one answer left to store is the closing's, and
  // the failure hits that. Set on the first attempt, it would have hit the Z report instead.
  desk_->FailWrites("doc_receipt_blob", 1);
  EXPECT_THROW(desk_->fiscal().CloseRROShift(first), std::runtime_error);
  EXPECT_TRUE(desk_->status().IsActiveShift);
  // Settles the closing that the service has already accepted. The cash put in next therefore
  // opens a new shift: the ledger shows 10 + 10 = 20.00 in the first and 5.00 in the second.
  desk_->fiscal().CheckUnfinishedRRODoc(first);
  EXPECT_FALSE(desk_->fiscal().DoRROCashinout(base::Currency(5), cashdesk::rro::kCashIn).empty());
  EXPECT_NE(desk_->status().ActiveShiftID, first);
  const json shifts = desk_->Ledger()["shifts"];
  ASSERT_EQ(shifts.size(), 2u);
  EXPECT_EQ(shifts[0]["cash_in"], "20.00");
  EXPECT_TRUE(shifts[0]["closed"]);
  EXPECT_EQ(shifts[1]["cash_in"], "5.00");
  EXPECT_EQ(Unconfirmed(), 0);
  EXPECT_EQ(desk_
                ->Value("select count(*) from rro_docs where doc_subtype = 2 and shift_id = " +
                        std::to_string(desk_->status().ActiveShiftID))
                .AsInt64(),
            1);
}

TEST_F(FiscalTest, NoShiftIsOpenedAfterTheCashHandOver) {
  desk_->SetCashPassed(true);
  const int check = desk_->NewCheck({{FiscalDesk::kMilk, 1}});
  EXPECT_EQ(Refusal([&] { desk_->fiscal().FiscaliseCheck(check); }), "Не вдалося відкрити фіскальну зміну.");
  // The messages are compared before the next call, so that the list holds just what the first
  // refusal produced.
  EXPECT_EQ(desk_->messages(),
            std::vector<std::string>{"Не можна відкривати фіскальну зміну після того як ви здали касу."});
  EXPECT_EQ(Refusal([&] { desk_->fiscal().DoRROCashinout(base::Currency(5), cashdesk::rro::kCashIn); }),
            "Не вдалося відкрити фіскальну зміну.");
  EXPECT_EQ(desk_->Ledger()["shifts"].size(), 0u);
}

// Kyiv time does not depend on the machine's zone, also at the changes to and from summer time.
TEST(KyivTimeTest, StampsAreKyivWallClockInAnyZone) {
  using namespace std::chrono;
  // Kyiv is two hours ahead of UTC in winter and three in summer. On 29 March 2026 the clock jumps
  // from 02:59:59 to 04:00:00, and on 25 October it falls from 03:59:59 back to 03:00:00, both at
  // 01:00 UTC. The last case crosses into the next year.
  struct Case {
    date::sys_seconds utc;
    fb::Timestamp kyiv;
  } cases[] = {
      {date::sys_days{date::year{2026} / 3 / 29} + hours(0) + minutes(59) + seconds(59),
       {{2026, 3, 29}, {2, 59, 59, 0}}},
      {date::sys_days{date::year{2026} / 3 / 29} + hours(1), {{2026, 3, 29}, {4, 0, 0, 0}}},
      {date::sys_days{date::year{2026} / 10 / 25} + hours(0) + minutes(59) + seconds(59),
       {{2026, 10, 25}, {3, 59, 59, 0}}},
      {date::sys_days{date::year{2026} / 10 / 25} + hours(1), {{2026, 10, 25}, {3, 0, 0, 0}}},
      {date::sys_days{date::year{2026} / 12 / 31} + hours(22) + minutes(30), {{2027, 1, 1}, {0, 30, 0, 0}}},
  };
  const char* saved = std::getenv("TZ");
  // The value is copied because setenv may invalidate the pointer getenv returned. Whether the
  // variable existed at all is remembered through saved, so that it can be unset again instead of
  // being left empty.
  const std::string before = saved != nullptr ? saved : "";
  for (const char* zone : {"UTC", "Africa/Johannesburg", "Europe/Kyiv"}) {
    setenv("TZ", zone, 1);
    // Makes the C library read the changed TZ; without it the local time functions could go on
    // using the previous zone.
    tzset();
    for (const Case& c : cases) {
      EXPECT_EQ(cashdesk::KyivTime(c.utc), c.kyiv) << zone;
    }
    // Times shown are Kyiv's; the machine in another zone is told so.
    EXPECT_EQ(cashdesk::KyivZoneNote(cases[1].utc), std::string(zone) == "Europe/Kyiv" ? "" : " (Київ)")
        << zone;
  }
  saved != nullptr ? setenv("TZ", before.c_str(), 1) : unsetenv("TZ");
  tzset();
}

TEST_F(FiscalTest, DocumentsAreStampedWithKyivTime) {
  const auto now = std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
  // The clock is frozen at a whole second, so the stored stamp can be compared for equality,
  // however long the opening and the fiscal call take.
  desk_->SetClock([now] { return now; });
  setenv("TZ", "Africa/Johannesburg", 1);
  tzset();
  OpenShift();
  const int check = desk_->NewCheck({{FiscalDesk::kMilk, 1}});
  desk_->fiscal().FiscaliseCheck(check);
  unsetenv("TZ");
  tzset();
  const fb::Value stamp =
      desk_->Value("select doc_timestamp from rro_docs where check_id = " + std::to_string(check));
  EXPECT_EQ(stamp.Get<fb::Timestamp>(), cashdesk::KyivTime(now));
}

}  // namespace
}  // namespace vesk_test
