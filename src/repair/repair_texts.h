#pragma once

#include <optional>
#include <string>

#include "base/numbers/currency.h"
#include "common/core/settings/settings_node.h"

namespace repair {

// "%SUMM%" of an SMS text becomes the amount to pay.
std::string SmsText(const std::string& text, base::Currency amount_to_pay);
// The SMS text of a result: `repare.smssuccess` or `repare.smsfailure`, empty when missing.
std::string ResultSmsText(const common::TSettingsNode& behaviour, bool success, base::Currency amount_to_pay);
// Why no SMS can go to the phone, when none can.
std::optional<std::string> SmsPhoneRefusal(const std::string& phone);
// What the desk says after queueing an SMS: the balance of the account when above 0.01.
std::string QueuedSmsMessage(const std::string& stored_balance);

// How a device password stands in lists.
inline constexpr const char* kMaskedPassword = "********";

// Goods names of phones drop the long common phrase in front.
std::string DisplayTovarName(const std::string& name);
// The text, or "не задано" when it is empty.
std::string TextOrNotSet(const std::string& text);
// The refusal reason of `CancelCodes` with that Index; "Причина не зареєстрована" without one.
std::string CancelReasonText(const common::TSettingsNode& behaviour, int code);
// The first reason's code, when the list has one.
std::optional<int> FirstCancelReason(const common::TSettingsNode& behaviour);

// What the search tells of an order found: its defect, completeness, times, client and where the
// repair and the item stand.
struct TFoundRepair {
  std::string defect;
  std::string complectation;
  std::string received;
  std::string returned;
  std::string client_name;
  std::string client_phone;
  bool finished = false;
  bool success = false;
  bool committed = false;
};
std::string FoundRepairInfo(const TFoundRepair& found);

// The summary under the day cash report: today's paid, free and refused repairs, all handed out,
// and the report's sum.
struct TDayCounts {
  int paid = 0;
  int free = 0;
  int refused = 0;
};
std::string DayReportSummary(const TDayCounts& counts, base::Currency sum);

// The amount to pay and the discount of a repair price, in money and in whole per cent (halves to
// even).
struct TReduce {
  base::Currency amount_to_pay;
  base::Currency discount;
  int percent = 0;
};
TReduce ReduceByMoney(base::Currency price, base::Currency discount);
TReduce ReduceByPercent(base::Currency price, int percent);
TReduce ShownReduce(base::Currency price, base::Currency amount_to_pay);
// Why a money discount cannot be given: below zero, or more than the price (the client would be
// owed for the repair).
std::optional<std::string> DiscountProblem(base::Currency price, base::Currency discount);

// How the list draws an order: committed first, then repaired, finished, and by the part pre-order
// (an order without one is marked only when due within the hour).
struct TRgb {
  int r = 0;
  int g = 0;
  int b = 0;
  bool operator==(const TRgb&) const = default;
};
struct TRepairLook {
  std::optional<TRgb> background;
  bool white_text = false;
};
struct TRepairFlags {
  bool committed = false;
  bool success = false;
  bool finished = false;
  int preorder_status = 0;
  bool due_within_hour = false;
};
TRepairLook HeadLook(const TRepairFlags& flags);

}  // namespace repair
