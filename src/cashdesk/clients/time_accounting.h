#pragma once

#include <optional>
#include <string>

#include "common/core/shop/cash_handover.h"
#include "fb/attachment.h"

namespace data {
class SqlDataSet;
}  // namespace data

namespace cashdesk {

// The running sessions of clients who buy time, oldest first, through their updatable view: a new
// row starts a session of the client (by id or card code). A session still running from an earlier
// day is shown too: it is billed when it ends, not lost at midnight.
void ConfigureActiveSessions(data::SqlDataSet& sessions);
// The additional facts the database gives of a client's tariff and session (OUT_DESC, OUT_VALUE),
// for the current session's client and tariff (a detail of the sessions).
void ConfigureTimeInfo(data::SqlDataSet& info);

// Seconds as the window shows them: whole hours and minutes ("1:30" for 5400), and a time of day
// ("01:30"; a day and more wraps as a clock does). Seconds of a begun minute do not count.
std::string HoursAndMinutes(int seconds);
std::string ClockTime(int seconds);

// The worker a time check is made as: the logged-in worker, or the administrator (1) when none is
// logged in or the default one (0, 1) is.
int TimeCheckUser(int user_id);

// Bills a session into a new open check of the desk and returns the check: its whole minutes, first
// from the client's card, the rest at the tariff's price. Billing a billed session again returns its
// check. Committed on a transaction of its own.
int TimeToCheck(fb::Attachment& db, int session_id, int user_id, int storage_id, int cashdesk_id);

// The client of a scanned card with the active time tariff; none when the card has no client on a
// tariff.
struct TTimeClient {
  int client_id = 0;
  std::string alias;
  int tariff_id = 0;
  std::string tariff;
};
std::optional<TTimeClient> FindTimeClient(fb::Attachment& db, const std::string& card_code);

// Hours put on a client's card by an administrator (rights 3 and up), with the reason.
struct TTimeBonus {
  TTimeClient client;
  int hours = 0;
  std::string reason;
};
enum class TTimeBonusResult { kAdded, kNoClient, kNoHours, kNoRights };
TTimeBonusResult AddTimeBonus(fb::Attachment& db, const TTimeBonus& bonus,
                              const common::THandoverLogin& admin);

// The photo of a client; empty when there is none.
std::string ClientPhoto(fb::Attachment& db, int client_id);
void StoreClientPhoto(fb::Attachment& db, int client_id, const std::string& bytes);

}  // namespace cashdesk
