#pragma once

#include <optional>
#include <string>

#include "base/numbers/currency.h"
#include "base/time/date_serial.h"
#include "fb/attachment.h"

namespace common {

// The reason a cash movement starts with, until one is chosen or typed.
inline constexpr const char* kCashReasonPrompt = "Вкажіть причину операції";

// Cash taken into the cash desk or out of it: how much, why, for whom, by whom and on which day.
struct TCashMovement {
  bool incoming = true;
  base::Currency sum;
  std::string reason;
  int counterparty_id = -1;
  int operator_id = 0;
  base::TDateTime day = 0;
};

// The day a cash movement is for: yesterday before 06:00, or while the time of day is before the
// shop's `CASH_SHIFT_TIME`; otherwise today.
base::TDateTime CashMovementDay(fb::Attachment& db, base::TDateTime now);

// What choosing a counterparty proposes: the operation, the reason and the sum, by its type. A part
// left empty stays as it was.
struct TCashProposal {
  std::optional<bool> incoming;
  std::optional<std::string> reason;
  std::optional<base::Currency> sum;
};
// `current_sum` and `current_reason` decide whether a supplier's balance and reason are proposed:
// only over an empty sum and the prompt.
TCashProposal ProposeForCounterparty(fb::Attachment& db, int counterparty_id, int counterparty_type,
                                     const std::string& alias, base::Currency current_sum,
                                     const std::string& current_reason);
// The type and alias of a counterparty.
std::pair<int, std::string> CounterpartyTypeAndAlias(fb::Attachment& db, int counterparty_id);

// Stores the movement as a committed cash money row of the workplace; its id. `pay_type` is the row's
// operation kind, where the program records one.
int WriteCashMovement(fb::Attachment& db, const TCashMovement& movement, int storage_id, int cashdesk_id,
                      std::optional<int> pay_type = std::nullopt);

}  // namespace common
