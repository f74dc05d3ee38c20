#pragma once

#include <optional>
#include <string>

#include "base/numbers/currency.h"
#include "base/time/date_serial.h"
#include "fb/attachment.h"

namespace common {

// The switches of the `passcash` settings that shape the proposed amount.
struct THandoverOptions {
  bool previous_day_include = false;
  bool money_include = false;
  bool service_include = false;
  // How far the fiscal documents' clock is ahead of the desk's, in minutes: their time stamps are
  // the tax service's local time.
  int fiscal_minutes_ahead = 0;
};

// The day's cash a hand-over proposes and the day it is for.
struct THandoverProposal {
  base::Currency total;
  base::TDateTime day = 0;
};

// One hand-over of a desk's day cash.
struct THandover {
  base::TDateTime day = 0;
  base::Currency passed;
  base::Currency rest;
  std::string note;
  int worker = 0;
  bool use_tomorrow = false;
};

// The cash desk's day: yesterday while the time of day is not after `CASH_SHIFT_TIME`, else today.
base::TDateTime AccountingDay(fb::Attachment& db, base::TDateTime now);

// Cash sales of the day; with the switches also the rest left the day before, the cash money
// documents with the confirmed service cash documents of the desk's fiscal register, and
// (subtracted) the services sold. A part whose query fails is left out.
THandoverProposal ProposeHandover(fb::Attachment& db, int storage_id, int cashdesk_id,
                                  const THandoverOptions& options, base::TDateTime now);

// What the last hand-over of the storage and desk left in the drawer, with the cash moved in and out
// since it was made, whatever day each movement is dated: the drawer's cash but for its takings.
base::Currency CashSinceHandover(fb::Attachment& db, int storage_id, int cashdesk_id);

// Checks of that day still open at the desk.
int OpenChecksOfDay(fb::Attachment& db, base::TDateTime day, int storage_id, int cashdesk_id);

// Hours between the usual hour of the hand-overs of the last 100 days and this one.
int HandoverHourDeviation(fb::Attachment& db);

// Writes the hand-over; a second one of the same day, storage and desk replaces the first.
void WriteHandover(fb::Attachment& db, const THandover& handover, int storage_id, int cashdesk_id);

// The worker of a login, with the rights it gives (below 1: refused). A login is checked in a write
// transaction of its own: the database counts failed attempts. The database's refusal (a name locked
// after repeated failures) is raised as fb::Error.
struct THandoverLogin {
  int user_id = -1;
  int rights = -1;
};
THandoverLogin CheckLogin(fb::Attachment& db, const std::string& login, const std::string& password);

// The body of the day's cash report mailed after a hand-over: the first column of each row of the
// shop's active "CASHREPORT_MAIL" statement for that day, each followed by CR LF. None when the shop
// has no such statement. The statement runs read-only: a report never changes the database.
std::optional<std::string> CashReportMailBody(fb::Attachment& db, base::TDateTime day);

// An amount typed with "," or "." as the decimal separator; 0 when it is no number.
base::Currency ParseHandoverAmount(const std::string& text);
// The same, none when the text is no number; an empty text is 0.
std::optional<base::Currency> TryParseHandoverAmount(const std::string& text);

}  // namespace common
