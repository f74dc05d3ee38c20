#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "fb/transaction.h"
#include "fb/value.h"

namespace warehouse {

// Mass mail: the recipients come from the counterparties of the client kinds; edits of a row go back
// to R_CONTRAGENTS. SENDMAIL starts ticked for a row with an address.
extern const char* const kMailRecipientsSelect;
// A row read again after its post leaves SENDMAIL out: the tick is the user's, not stored.
extern const char* const kMailRecipientRefresh;
extern const char* const kMailRecipientUpdate;

// "Надіслано 21 лист", "… 22 листи", "… 25 листів": the last digit alone chooses the ending.
std::string LettersSentText(int count);

// Whether a server's refusal is of the sender's login rather than of one letter.
bool IsLoginRefusal(std::string_view reason);

struct TMailRecipient {
  std::int64_t id = 0;
  std::string email;
};

struct TMassMailResult {
  std::vector<std::int64_t> sent;
  std::vector<std::pair<TMailRecipient, std::string>> failed;  // with the reason
  std::vector<std::int64_t> had_it;  // left out: they were sent this letter by an earlier run
  bool login_refused = false;
};

// A letter is known by its subject, body and attachment: a run of the same letter again reaches only
// the clients that have not had it, whichever window or program run sent it before.
std::string MailLetterKey(std::string_view subject, std::string_view body, std::string_view attachment);
std::set<std::int64_t> ClientsSentLetter(fb::Transaction& read, const std::string& letter_key);
void StoreLetterSent(fb::Transaction& write, std::int64_t client_id, const std::string& letter_key);

// Sends to each recipient in turn through `send`, which answers the reason of a failure or an empty
// text. A refused login ends the run: every later letter would be refused the same way.
TMassMailResult SendToEach(const std::vector<TMailRecipient>& recipients,
                           const std::function<std::string(const TMailRecipient&)>& send);

// What the run did: the count, each failed address with its reason, and a stop on the login.
std::string MassMailReport(const TMassMailResult& result);

// SMS: a phone reduced to its digits, as the outbox takes it (12 digits, "380…"); nothing for a
// number of another length.
std::optional<std::string> SmsNumberOf(std::string_view phone);

// Messages for a text of `characters` (each line counted with its line break) sent to `queued`
// clients: one per 70 characters begun, for each client.
int SmsMessageCount(int characters, int queued);
std::string SmsCountText(int characters, int messages);
std::string SmsSentText(int count);

extern const char* const kSmsQueueSelect;

// The criteria of the client selection; an unset one holds for every client.
struct TSmsSelection {
  // The memorable date's day of the year between those of the two dates (no wrapping at New Year).
  std::optional<std::pair<fb::Date, fb::Date>> mem_dates;
  std::optional<std::pair<int, int>> mem_years;
  std::optional<fb::Date> purchase_after;   // the latest sales check after this day
  std::optional<std::string> purchase_sum;  // the checks' total above this amount ("1234.50")
};

// An amount as the user typed it (either decimal separator, blanks between thousands); nothing for
// a text that is not a number.
std::optional<std::string> AmountOf(std::string_view text);

// Queues every client with a sales check that meets the selection; the count of queued rows.
int QueueClientsBySelection(fb::Transaction& write, const TSmsSelection& selection);

// One outbox row per queued client with a valid number; the count of rows written.
int SendSmsQueue(fb::Transaction& write, const std::string& message);

}  // namespace warehouse
