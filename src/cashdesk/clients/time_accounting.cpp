/*
 * Supports the accounting of paid time: it sets up the datasets for active sessions and time
 * information, formats durations, turns a session into a check, finds the client of a card, adds
 * bonus hours and keeps client photos. Time is handled in seconds and turned into hours and
 * minutes only for display. The functions that write use a transaction of their own, separate from
 * any the caller has open.
 */
#include "cashdesk/clients/time_accounting.h"

#include <algorithm>
#include <cstdio>

#include "common/core/sql/bound_sql.h"
#include "common/core/sql/own_transaction.h"
#include "data/sql_dataset.h"
#include "fb/transaction.h"

namespace cashdesk {
namespace {

constexpr int kAdministrator = 1;
// The lowest rights level that may add bonus time; AddTimeBonus refuses anything below it.
constexpr int kBonusRights = 3;

}  // namespace

// Only sets up the dataset; opening it is left to the caller. The select and refresh statements
// share one column list, so a refreshed row has the same fields as the opened one.
void ConfigureActiveSessions(data::SqlDataSet& sessions) {
  constexpr const char* kColumns =
      "select ID, CLIENT_ID, CLIENT_ALIAS, CLIENT_CODE, TIME_START, TIME_SPENT, PRICE_ID, PRICE_NAME, "
      "STATUS, "
      "NOTE, SHIFT_DATE, TOTAL_TIME_REST, TOTAL_TIME_REST as TOTAL_HOURS_REST, TIME_SPENT as TIME_CALC, "
      "CHECK_ID "
      "from VW_TIME_SPENDING";
  sessions.SetSelectSql(std::string(kColumns) + " where STATUS = 1 order by TIME_START, ID");
  // Has no STATUS filter, unlike the select, so a session whose status has just changed can still
  // be reread by its id.
  sessions.SetRefreshSql(std::string(kColumns) + " where ID = :OLD_ID");
  sessions.SetInsertSql(
      "insert into VW_TIME_SPENDING (ID, CLIENT_ID, CLIENT_CODE, PRICE_ID, NOTE) values (:ID, :CLIENT_ID, "
      ":CLIENT_CODE, :PRICE_ID, :NOTE)");
  // Only the tariff, status and note are written back; edits to other fields do not reach the
  // database.
  sessions.SetUpdateSql(
      "update VW_TIME_SPENDING set PRICE_ID = :PRICE_ID, STATUS = :STATUS, NOTE = :NOTE where ID = :OLD_ID");
  sessions.SetDeleteSql("delete from VW_TIME_SPENDING where ID = :OLD_ID");
  sessions.SetGenerator("ID", "GEN_TIME_SPENDING_ID", data::GeneratorApply::kOnPost);
  sessions.set_auto_commit(true);
}

// CLIENT_ID and PRICE_ID have to be set by the caller before the dataset is opened.
void ConfigureTimeInfo(data::SqlDataSet& info) {
  info.SetSelectSql("select OUT_DESC, OUT_VALUE from GETINFO_BY_TIME(:CLIENT_ID, :PRICE_ID)");
}

// Hours are not limited to a day: 3725 seconds give "1:02" and 90000 give "25:00". Leftover
// seconds are dropped and negative input gives "0:00".
std::string HoursAndMinutes(int seconds) {
  const int minutes = std::max(seconds, 0) / 60;
  char text[32];
  std::snprintf(text, sizeof text, "%d:%02d", minutes / 60, minutes % 60);
  return text;
}

// Wraps at midnight, unlike HoursAndMinutes: 90000 seconds are 1500 minutes, which leaves 60 after
// a full day and gives "01:00".
std::string ClockTime(int seconds) {
  const int minutes = std::max(seconds, 0) / 60 % (24 * 60);
  char text[16];
  std::snprintf(text, sizeof text, "%02d:%02d", minutes / 60, minutes % 60);
  return text;
}

// Ids below 2, including zero and negative ones, are replaced by user 1.
int TimeCheckUser(int user_id) {
  return user_id >= 2 ? user_id : kAdministrator;
}

// Selecting from the procedure is what runs it, and the check id is its result. The user id is
// passed on unchanged, so any mapping through TimeCheckUser has to happen before the call.
int TimeToCheck(fb::Attachment& db, int session_id, int user_id, int storage_id, int cashdesk_id) {
  return common::InOwnTransaction(db, [&](fb::Transaction& tx) {
    return common::QueryBoundInt(
        tx, "select CHECK_ID from TIME_TO_CHECK(:TS_ID, :USER_ID, :STORAGE_ID, :CASHDESK_ID)",
        {{"TS_ID", session_id},
         {"USER_ID", user_id},
         {"STORAGE_ID", storage_id},
         {"CASHDESK_ID", cashdesk_id}});
  });
}

// If a card has several active tariffs, the link with the lowest id wins. The joins are inner, so
// a client without an active link or whose tariff row is absent is not found.
std::optional<TTimeClient> FindTimeClient(fb::Attachment& db, const std::string& card_code) {
  fb::Transaction tx(db, fb::TransactionParams::ReadCommitted());
  tx.Start();
  fb::Statement found = common::RunBound(
      tx,
      "select first 1 c.id, coalesce(c.alias, c.name), t.id, t.name from r_contragents c "
      "join cr_time_clients tc on tc.client_id = c.id join r_tovar t on t.id = tc.timeprice_id "
      "where c.code_ean8 = :CODE and tc.is_active = 1 order by tc.id",
      {{"CODE", card_code}});
  std::optional<TTimeClient> client;
  if (found.Fetch()) {
    client = TTimeClient{static_cast<int>(found.Get(0).AsInt64()), found.Get(1).AsString(),
                         static_cast<int>(found.Get(2).AsInt64()), found.Get(3).AsString()};
  }
  found.Close();
  tx.Commit();
  return client;
}

// The checks run in the order rights, client, hours, and the first to fail decides the result;
// nothing is written in that case.
TTimeBonusResult AddTimeBonus(fb::Attachment& db, const TTimeBonus& bonus,
                              const common::THandoverLogin& admin) {
  if (admin.rights < kBonusRights) {
    return TTimeBonusResult::kNoRights;
  }
  if (bonus.client.client_id <= 0) {
    return TTimeBonusResult::kNoClient;
  }
  if (bonus.hours <= 0) {
    return TTimeBonusResult::kNoHours;
  }
  common::InOwnTransaction(db, [&](fb::Transaction& tx) {
    common::ExecuteBound(
        tx,
        "insert into time_accounting (CLIENT_ID, AMOUNT, OPERATOR_ID, REASON_VALUE, PRICE_ID) "
        "values (:CLIENT, :AMOUNT, :OPERATOR, :REASON, :PRICE)",
        {{"CLIENT", bonus.client.client_id},
         {"AMOUNT", bonus.hours * 3600},
         {"OPERATOR", admin.user_id},
         {"REASON", bonus.reason},
         {"PRICE", bonus.client.tariff_id}});
  });
  return TTimeBonusResult::kAdded;
}

std::string ClientPhoto(fb::Attachment& db, int client_id) {
  fb::Transaction tx(db, fb::TransactionParams::ReadCommitted());
  tx.Start();
  const fb::Value photo =
      common::QueryBound(tx, "select photo from r_contragents where id = :ID", {{"ID", client_id}});
  tx.Commit();
  return photo.IsNull() ? std::string() : photo.AsString();
}

// Empty bytes are stored as null, which removes the photo, and ClientPhoto returns null as an
// empty string again. An id that matches no client changes nothing.
void StoreClientPhoto(fb::Attachment& db, int client_id, const std::string& bytes) {
  common::InOwnTransaction(db, [&](fb::Transaction& tx) {
    common::ExecuteBound(
        tx, "update r_contragents set photo = :PHOTO where id = :ID",
        {{"PHOTO", bytes.empty() ? fb::Value() : fb::Value(fb::Bytes{bytes})}, {"ID", client_id}});
  });
}

}  // namespace cashdesk
