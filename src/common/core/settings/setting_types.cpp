/*
 * Checks the text of typed database settings before use and words the complaint in Ukrainian. A
 * key is looked up in a small table that gives its kind, and the kind picks the check; keys
 * outside the table pass with any value. The order of a working period is checked separately, on
 * two dates already in the fixed form.
 */
#include "common/core/settings/setting_types.h"

#include <algorithm>
#include <cctype>
#include <regex>

#include "base/time/date_parse.h"

namespace common {
namespace {

enum class Kind { kDate, kTime, kWholeNumber };

struct TypedKey {
  const char* name;
  Kind kind;
};

// Names must be in capitals here, since the key is raised to capitals before the comparison.
constexpr TypedKey kTypedKeys[] = {
    {"STARTWORKDATE", Kind::kDate},
    {"STOPWORKDATE", Kind::kDate},
    {"CASH_SHIFT_TIME", Kind::kTime},
    {"CBR_MENU_GROUP", Kind::kWholeNumber},
    {"SMS_TOTAL_AVAILABLE", Kind::kWholeNumber},
};

std::string Upper(std::string_view text) {
  std::string upper(text);
  std::transform(upper.begin(), upper.end(), upper.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return upper;
}

bool IsDate(const std::string& value) {
  // The form is fixed: the periods are read back as yyyy-mm-dd whatever the workstation's locale.
  if (!std::regex_match(value, std::regex(R"(\d{4}-\d{2}-\d{2})"))) {
    return false;
  }
  // The pattern proves only the shape, which 2023-02-31 also has; the parse decides whether the
  // date exists.
  base::FormatSettings format;
  format.short_date_format = "yyyy-mm-dd";
  format.date_separator = "-";
  return base::TryStrToDate(value, format).has_value();
}

bool IsTime(const std::string& value) {
  // Hours may have one digit and seconds are optional: 6:00, 06:00 and 23:59:59 pass, 24:00 does
  // not.
  return std::regex_match(value, std::regex(R"(([01]?\d|2[0-3]):[0-5]\d(:[0-5]\d)?)"));
}

bool IsWholeNumber(const std::string& value) {
  // Nine digits at most, so the largest value, 999999999, fits a 32-bit int. A sign, a blank or an
  // empty text fails.
  return std::regex_match(value, std::regex(R"(\d{1,9})"));
}

}  // namespace

std::optional<std::string> SettingValueProblem(std::string_view key, std::string_view value) {
  const std::string name = Upper(key);
  const auto typed = std::find_if(std::begin(kTypedKeys), std::end(kTypedKeys),
                                  [&](const TypedKey& k) { return name == k.name; });
  if (typed == std::end(kTypedKeys)) {
    return std::nullopt;
  }
  const std::string text(value);
  const std::string quoted = "«" + text + "»";
  switch (typed->kind) {
    case Kind::kDate:
      if (IsDate(text)) {
        return std::nullopt;
      }
      return "Значення " + quoted + " параметра " + name +
             " не є датою: вкажіть дату як рррр-мм-дд, "
             "наприклад 2026-12-31.";
    case Kind::kTime:
      if (IsTime(text)) {
        return std::nullopt;
      }
      return "Значення " + quoted + " параметра " + name +
             " не є часом: вкажіть час як гг:хх, наприклад 06:00.";
    case Kind::kWholeNumber:
      if (IsWholeNumber(text)) {
        return std::nullopt;
      }
      return "Значення " + quoted + " параметра " + name + " не є цілим невід'ємним числом.";
  }
  return std::nullopt;
}

std::optional<std::string> WorkPeriodOrderProblem(std::string_view start, std::string_view stop) {
  // yyyy-mm-dd sorts as the dates do
  if (stop >= start) {
    return std::nullopt;
  }
  // Turns 2024-02-01 into 01.02.2024 by position. It relies on the full yyyy-mm-dd form: substr
  // throws std::out_of_range when the text is shorter than eight characters.
  const auto shown = [](std::string_view iso) {
    return std::string(iso.substr(8, 2)) + "." + std::string(iso.substr(5, 2)) + "." +
           std::string(iso.substr(0, 4));
  };
  return "Кінець робочого періоду (" + shown(stop) + ") раніше за його початок (" + shown(start) + ")";
}

}  // namespace common
