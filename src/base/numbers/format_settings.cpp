/*
 * Supplies two shared settings objects, one holding the struct's defaults and one overridden with
 * Ukrainian values. Each is built on the first call and then handed out by const reference for the
 * rest of the program.
 */
#include "base/numbers/format_settings.h"

namespace base {
namespace {

FormatSettings MakeUkrainian() {
  // Starts from the struct's defaults, so a field not assigned here, such as
  // two_digit_year_century_window, keeps its default.
  FormatSettings s;
  s.decimal_separator = ",";
  s.thousand_separator = "\u00A0";
  s.date_separator = ".";
  s.time_separator = ":";
  s.short_date_format = "dd.MM.yyyy";
  s.long_date_format = "d MMMM yyyy 'р.'";
  s.short_time_format = "HH:mm";
  s.long_time_format = "HH:mm:ss";
  s.time_am_string = "дп";
  s.time_pm_string = "пп";
  s.short_month_names = {"січ", "лют", "бер", "кві", "тра", "чер", "лип", "сер", "вер", "жов", "лис", "гру"};
  s.long_month_names = {"січень", "лютий",   "березень", "квітень", "травень",  "червень",
                        "липень", "серпень", "вересень", "жовтень", "листопад", "грудень"};
  s.short_day_names = {"нд", "пн", "вт", "ср", "чт", "пт", "сб"};
  s.long_day_names = {"неділя", "понеділок", "вівторок", "середа", "четвер", "п'ятниця", "субота"};
  s.currency_string = "₴";
  s.currency_format = 3;
  // Together with placement 3 above, amounts read "5,00 ₴" and "-5,00 ₴".
  s.negative_currency_format = 8;
  s.currency_decimals = 2;
  return s;
}

}  // namespace

const FormatSettings& InvariantFormatSettings() {
  static const FormatSettings kSettings;
  return kSettings;
}

const FormatSettings& UkrainianFormatSettings() {
  static const FormatSettings kSettings = MakeUkrainian();
  return kSettings;
}

}  // namespace base
