#include <gtest/gtest.h>

#include "cashdesk/clients/time_accounting.h"
#include "data/sql_dataset.h"
#include "fb/error.h"
#include "fb/transaction.h"
#include "shop_database.h"
#include "temp_database.h"

namespace cashdesk {
namespace {

// The demo's tariffs are priced by the minute: the game hall (2401) at 1.00, the VR zone (2402) at
// 2.50. Client 240 has nothing on the card, 241 five hours, 242 half an hour of the VR zone.
class TimeAccountingTest : public ::testing::Test {
 protected:
  void Run(std::initializer_list<std::string> statements) {
    fb::Transaction tx(db_);
    tx.Start();
    for (const std::string& sql : statements) {
      db_.ExecuteImmediate(tx, sql);
    }
    tx.Commit();
  }
  std::string Row(const std::string& sql) {
    const auto rows = testsupport::QueryRows(shop_.path(), sql);
    return rows.empty() ? "" : rows.front();
  }
  // A session of the client on the tariff that started that many seconds ago (the database's clock),
  // on the day it started.
  int StartSession(int client, int tariff, int seconds_ago) {
    const std::string start = "dateadd(-" + std::to_string(seconds_ago) + " second to current_timestamp)";
    Run({"insert into time_spending (client_id, price_id, time_start, status, shift_date) values (" +
         std::to_string(client) + ", " + std::to_string(tariff) + ", " + start + ", 1, cast(" + start +
         " as date))"});
    return std::stoi(Row("select max(id) from time_spending"));
  }
  std::string Billed(int check) {
    return Row(
        "select b.tovar_id || ' x' || cast(b.amount as integer) || ' = ' || c.sll_summ || ' ' || "
        "c.ext_contragent "
        "|| ' open ' || (1 - c.commited) from out_check c join out_checkbody b on b.check_id = c.id where "
        "c.id = " +
        std::to_string(check));
  }

  testsupport::ShopDatabase shop_;
  fb::Attachment db_ = shop_.Attach();
};

TEST(TimeTextsTest, SecondsShowAsHoursAndMinutesAndTheDefaultUserIsTheAdministrator) {
  EXPECT_EQ(HoursAndMinutes(5400), "1:30");
  EXPECT_EQ(ClockTime(5400), "01:30");
  EXPECT_EQ(HoursAndMinutes(30 * 3600 + 59), "30:00");
  EXPECT_EQ(ClockTime(30 * 3600), "06:00");
  EXPECT_EQ(HoursAndMinutes(-5), "0:00");
  for (const auto& [user, billed_as] : {std::pair{0, 1}, {1, 1}, {2, 2}, {7, 7}}) {
    EXPECT_EQ(TimeCheckUser(user), billed_as) << user;
  }
}

// 1 h 10 min and 40 s bill 70 minutes; billing again, or after the program started again, returns
// the same check.
TEST_F(TimeAccountingTest, ASessionIsBilledByItsWholeMinutesOnce) {
  const int session = StartSession(240, 2401, 70 * 60 + 40);
  const int check = TimeToCheck(db_, session, 2, 1, 1);
  EXPECT_EQ(Billed(check), "2401 x70 = 70.00 240 open 1");
  EXPECT_EQ(
      Row("select status || ' ' || (time_spent / 60) || ' ' || check_id from time_spending where id = " +
          std::to_string(session)),
      "3 70 " + std::to_string(check));
  fb::Attachment restarted = shop_.Attach();
  EXPECT_EQ(TimeToCheck(restarted, session, 2, 1, 1), check);
  EXPECT_EQ(Row("select count(*) from out_check where ext_contragent = 240"), "1");
}

// The card pays first: 25 minutes of a 30-minute card leave nothing to pay and 5 minutes on it; the
// next 40 minutes take those 5 and bill 35.
TEST_F(TimeAccountingTest, TimeOnTheCardIsSpentBeforeAnythingIsBilled) {
  const int first = StartSession(242, 2402, 25 * 60);
  EXPECT_EQ(Billed(TimeToCheck(db_, first, 1, 1, 1)), "2402 x0 = 0.00 242 open 1");
  EXPECT_EQ(Row("select total_time_rest from vw_time_spending where id = " + std::to_string(first)), "300");
  const int second = StartSession(242, 2402, 40 * 60);
  EXPECT_EQ(Billed(TimeToCheck(db_, second, 1, 1, 1)), "2402 x35 = 87.50 242 open 1");
  EXPECT_EQ(Row("select sum(amount) from time_accounting where client_id = 242"), "0");
}

// A session started before midnight is still among the running ones after it and is billed from its
// start.
TEST_F(TimeAccountingTest, ASessionRunningAcrossMidnightStaysListedAndIsBilledWhole) {
  Run(
      {"insert into time_spending (client_id, price_id, time_start, status, shift_date) values (240, 2401, "
       "dateadd(-95 minute to current_timestamp), 1, current_date - 1)"});
  const std::string session = Row("select max(id) from time_spending");
  data::SqlDataSet sessions;
  ConfigureActiveSessions(sessions);
  fb::Transaction tx(db_, fb::TransactionParams::ReadCommitted());
  tx.Start();
  sessions.set_transaction(&tx);
  sessions.Open();
  ASSERT_TRUE(sessions.Locate("ID", std::stoi(session)));
  EXPECT_EQ(sessions.FieldByName("TIME_CALC").AsInteger() / 60, 95);
  sessions.Close();
  tx.Commit();
  EXPECT_EQ(Billed(TimeToCheck(db_, std::stoi(session), 2, 1, 1)), "2401 x95 = 95.00 240 open 1");
}

// The clock changes of Kyiv: a span over the spring change is an hour shorter than its wall-clock
// difference, one over the autumn change an hour longer.
TEST_F(TimeAccountingTest, SpansOverTheClockChangesCountTheRealTime) {
  struct Case {
    const char* from;
    const char* to;
    const char* seconds;
  };
  const Case cases[] = {
      {"2024-03-31 02:30:00", "2024-03-31 04:30:00", "3600"},
      {"2024-10-27 02:30:00", "2024-10-27 04:30:00", "10800"},
      {"2024-06-01 23:50:00", "2024-06-02 01:00:00", "4200"},
      {"2025-03-29 10:00:00", "2025-03-30 10:00:00", "82800"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Row(std::string("select kyiv_seconds_between(timestamp '") + c.from + "', timestamp '" + c.to +
                  "') from rdb$database"),
              c.seconds)
        << c.from;
  }
}

// A bonus needs rights 3, a client and hours; it is put on the client's card in seconds.
TEST_F(TimeAccountingTest, ABonusNeedsAnAdministratorAClientAndHours) {
  const std::optional<TTimeClient> client = FindTimeClient(db_, "9900000002411");
  ASSERT_TRUE(client);
  EXPECT_EQ(client->client_id, 241);
  EXPECT_EQ(client->tariff_id, 2401);
  EXPECT_FALSE(FindTimeClient(db_, "99000174")) << "a regular client without a time tariff";
  const common::THandoverLogin admin = common::CheckLogin(db_, "oksana", "kasa-2024");
  const common::THandoverLogin storekeeper = common::CheckLogin(db_, "petro", "sklad-2024");
  EXPECT_EQ(AddTimeBonus(db_, {*client, 2, "Свято"}, storekeeper), TTimeBonusResult::kNoRights);
  EXPECT_EQ(AddTimeBonus(db_, {TTimeClient{}, 2, "Свято"}, admin), TTimeBonusResult::kNoClient);
  EXPECT_EQ(AddTimeBonus(db_, {*client, 0, "Свято"}, admin), TTimeBonusResult::kNoHours);
  EXPECT_EQ(Row("select count(*) from time_accounting where client_id = 241"), "1");
  EXPECT_EQ(AddTimeBonus(db_, {*client, 2, "Свято"}, admin), TTimeBonusResult::kAdded);
  EXPECT_EQ(Row("select amount || ' ' || operator_id || ' ' || reason_value || ' ' || price_id from "
                "time_accounting "
                "where client_id = 241 and reason_value = 'Свято'"),
            "7200 2 Свято 2401");
}

// Sessions start through the view: by card code, on the client's active tariff, one at a time.
TEST_F(TimeAccountingTest, ASessionStartsByTheCardOnTheActiveTariffOnceAtATime) {
  Run({"insert into vw_time_spending (client_code) values ('9900000002411')"});
  EXPECT_EQ(
      Row("select client_id || ' ' || price_id || ' ' || status from time_spending where client_id = 241"),
      "241 2401 1");
  for (const char* code : {"9900000002411", "0000000000000", "99000174"}) {
    EXPECT_THROW(Run({std::string("insert into vw_time_spending (client_code) values ('") + code + "')"}),
                 fb::Error)
        << code;
  }
}

}  // namespace
}  // namespace cashdesk
