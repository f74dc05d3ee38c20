/*
 * Holds the fixed caption table of the counterparty types and three small text tests, none of
 * which touches the database.
 */
#include "common/core/shop/counterparty_types.h"

namespace common {

const std::array<const char*, 10>& CounterpartyTypeCaptions() {
  static const std::array<const char*, 10> captions = {
      "Системний контрагент", "Внутрішній контрагент", "Постачальник",
      "Оптовий покупець",     "Постійний клієнт",      "Постачальник і постійний клієнт",
      "Працівник зі знижкою", "Працівник з націнкою",  "Дистриб'ютор",
      "Постійний покупець"};
  return captions;
}

std::optional<data::MacroValue> CounterpartyTypeFilter(std::string_view type_list) {
  // Text of nothing but blanks and tabs counts as empty too, so no condition is built.
  if (type_list.find_first_not_of(" \t") == std::string_view::npos) {
    return std::nullopt;
  }
  return data::MacroValue::InIntList("CTYPE", data::ParseIntList(type_list));
}

// Only length and prefix are tested; letters after "99" pass.
bool IsLoyaltyCardCode(std::string_view code) {
  return code.size() == 13 && code.starts_with("99");
}

bool IsNullCardText(std::string_view text) {
  return text.empty() || text == "-1";
}

}  // namespace common
