#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "data/macro.h"

namespace common {

// Captions of the counterparty types (CTYPE 0-9), in code order.
const std::array<const char*, 10>& CounterpartyTypeCaptions();

// The CTYPE condition of a counterparty list for a comma-separated list of type codes ("0,4");
// nothing (every type) for an empty text. Anything but integers raises data::Error, so a caller's
// text never reaches the statement.
std::optional<data::MacroValue> CounterpartyTypeFilter(std::string_view type_list);

// A loyalty card code: 13 characters beginning with "99".
bool IsLoyaltyCardCode(std::string_view code);

// The texts of the counterparty card that are stored as null: empty ones and "-1".
bool IsNullCardText(std::string_view text);

}  // namespace common
