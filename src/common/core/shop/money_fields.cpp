#include "common/core/shop/money_fields.h"

#include <string_view>

#include "data/dataset.h"
#include "data/field.h"

namespace common {
namespace {

// Quantities are NUMERIC(18,3); these names hold the scaled numbers of other scales that are no money.
constexpr std::string_view kNotMoney[] = {"AMOUNT", "COURCE", "COURSE", "PERCENT"};

}  // namespace

bool IsMoneyField(const data::Field& field) {
  if (field.kind() != data::FieldKind::kBcd || field.scale() < 2 || field.scale() == 3) {
    return false;
  }
  for (const std::string_view word : kNotMoney) {
    if (field.name().find(word) != std::string::npos) {
      return false;
    }
  }
  return true;
}

void ShowMoneyWithKopecks(data::DataSet& dataset) {
  for (int i = 0; i < dataset.FieldCount(); ++i) {
    data::Field& field = dataset.GetField(i);
    if (field.display_format().empty() && IsMoneyField(field)) {
      field.set_display_format(kMoneyDisplayFormat);
    }
  }
}

}  // namespace common
