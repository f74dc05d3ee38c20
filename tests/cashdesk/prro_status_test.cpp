/*
 * Checks how the state of a fiscal register is read from the shop database and worded for the
 * shift line. A test writes the register, shift and document rows it needs, commits them, and
 * reads them back through LoadPRROStatus in a second transaction. It then compares the status
 * fields, or the text that ShiftInfoText makes of them.
 */
#include <gtest/gtest.h>

#include "cashdesk/fiscal/rro_fiscal.h"
#include "cashdesk/fiscal/prro_status_loader.h"
#include "fb/transaction.h"
#include "shop_database.h"
#include "temp_database.h"

namespace cashdesk {
namespace {

class PRROStatusTest : public ::testing::Test {
 protected:
  void Run(std::initializer_list<std::string_view> statements) {
    fb::Transaction tx(db_);
    tx.Start();
    for (std::string_view sql : statements) {
      db_.ExecuteImmediate(tx, sql);
    }
    // Load reads in a transaction of its own, so rows left uncommitted here would not be seen by
    // it.
    tx.Commit();
  }
  kelvarn::TPRROStatus Load(bool enabled, int cachedesk, int rro) {
    fb::Transaction tx(db_);
    tx.Start();
    return LoadPRROStatus(tx, enabled, cachedesk, rro);
  }

  // Must stay before db_, whose initialiser attaches to it: members are built in this order and
  // destroyed in reverse, so the attachment goes first.
  testsupport::ShopDatabase shop_;
  fb::Attachment db_ = shop_.Attach();
};

TEST_F(PRROStatusTest, DisabledServiceSetsOnlyAvailability) {
  const kelvarn::TPRROStatus status = Load(false, 1, 1);
  EXPECT_FALSE(status.Available);
  EXPECT_TRUE(status.OrgName.empty());
  EXPECT_FALSE(status.IsActiveShift);
}

TEST_F(PRROStatusTest, ARegisterWithoutItsRowReadsUnknown) {
  const kelvarn::TPRROStatus status = Load(true, 2, 7);
  // Available follows the enabled flag, not the row: register 7 has no row, and its names fall
  // back to "Unknown".
  EXPECT_TRUE(status.Available);
  EXPECT_EQ(status.OrgName, "Unknown");
  EXPECT_EQ(status.FiscalNum, "Unknown");
  EXPECT_FALSE(status.IsOldShift);
  EXPECT_FALSE(status.IsActiveShift);
}

TEST_F(PRROStatusTest, ShiftsOfEarlierDaysAndOfTodayAreFound) {
  Run({"insert into r_rro (id, orgnm, cashregisternum) values (1, 'ТОВ \"Затишок\"', '4000123456')",
       "update r_cachedesks set rro_id = 1 where id = 1",
       "insert into rro_shifts (id, rro_id, shift_start, cashier) values (5, 1, current_date - 2, 'Мельник "
       "О.')",
       "insert into rro_shifts (id, rro_id, shift_start, cashier, ordertaxnum_start) "
       "values (6, 1, current_timestamp, 'Мельник О.', '777')",
       "insert into rro_docs (rro_id, shift_id, doc_type, doc_status) values (1, 6, 100, 1)",
       "insert into rro_shifts (id, rro_id, shift_start, shift_end) values (7, 1, current_date - 3, "
       "current_date - 3)"});
  // Shift 5 began two days ago and has no end, so it is the old shift; shift 7 is a day older but
  // ended, so it is passed over. Shift 6 began today and has its document of type 100, which makes
  // it the active one.
  const kelvarn::TPRROStatus status = Load(true, 1, 1);
  EXPECT_EQ(status.OrgName, "ТОВ \"Затишок\"");
  EXPECT_EQ(status.FiscalNum, "4000123456");
  EXPECT_TRUE(status.IsOldShift);
  EXPECT_EQ(status.OldShiftID, 5);
  EXPECT_TRUE(status.IsActiveShift);
  EXPECT_EQ(status.ActiveShiftID, 6);
  EXPECT_EQ(status.ActiveShiftStatus, 1);
  EXPECT_EQ(status.ActiveShiftCachier, "Мельник О.");
  EXPECT_GT(status.ActiveShiftStarted, 0);
}

// After a restart the shift line tells what the service registered: an opening sent without a
// confirmed answer is no open shift.
TEST_F(PRROStatusTest, TheShiftLineShowsOnlyAConfirmedOpening) {
  Run({"insert into r_rro (id, orgnm, cashregisternum) values (1, 'Org', '1')",
       "insert into rro_shifts (id, rro_id, shift_start, cashier) values (6, 1, current_timestamp, 'Мельник "
       "О.')",
       "insert into rro_docs (id, rro_id, shift_id, doc_type, doc_status) values (60, 1, 6, 100, 0)"});
  EXPECT_EQ(ShiftInfoText(Load(true, 1, 1)), "Відкриття зміни ще не підтверджено сервісом");
  Run({"update rro_docs set doc_status = 1 where id = 60"});
  // Matching the beginning alone leaves out the opening time, which changes from run to run.
  EXPECT_EQ(ShiftInfoText(Load(true, 1, 1)).rfind("Зміну відкрито о ", 0), 0u);
}

TEST_F(PRROStatusTest, TodaysShiftWithoutItsOpeningDocumentIsNotActive) {
  Run({"insert into r_rro (id, orgnm, cashregisternum) values (1, 'Org', '1')",
       "insert into rro_shifts (id, rro_id, shift_start) values (6, 1, current_timestamp)"});
  EXPECT_FALSE(Load(true, 1, 1).IsActiveShift);
}

}  // namespace
}  // namespace cashdesk
