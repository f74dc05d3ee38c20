#pragma once

#include <cstdint>
#include <optional>

#include "fb/value.h"

namespace cashdesk {

// What a check's live lines give the tax service. The database decides it (CHECK_FISCAL_KIND, which
// also makes the document row): the close guard and the fiscal call only ask.
enum class TCheckFiscalKind { kSale, kReturn, kMixed };

// With the check id as P1.
inline constexpr const char* kCheckFiscalKindSql = "select check_fiscal_kind(:P1) from rdb$database";

inline constexpr const char* kMixedCheckRefusal =
    "Не можна фіскалізовувати чек де є одночасно продажі і повернення.";

// None: no line moves goods (no line, or only lines at 0).
inline std::optional<TCheckFiscalKind> CheckFiscalKindOf(const fb::Value& value) {
  if (value.IsNull()) {
    return std::nullopt;
  }
  const std::int64_t code = value.AsInt64();
  return code == 0   ? TCheckFiscalKind::kSale
         : code == 1 ? TCheckFiscalKind::kReturn
                     : TCheckFiscalKind::kMixed;
}

}  // namespace cashdesk
