#pragma once

#include <array>
#include <string>

namespace base {

// Everything the formatting and parsing routines take from a locale. Passed explicitly; the process
// locale is never consulted. Separators are UTF-8 text (one character each).
struct FormatSettings {
  std::string decimal_separator = ".";
  std::string thousand_separator = ",";
  std::string date_separator = "/";
  std::string time_separator = ":";
  std::string short_date_format = "MM/dd/yyyy";
  std::string long_date_format = "dddd, dd MMMM yyyy";
  std::string short_time_format = "HH:mm";
  std::string long_time_format = "HH:mm:ss";
  std::string time_am_string = "AM";
  std::string time_pm_string = "PM";
  std::array<std::string, 12> short_month_names{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  std::array<std::string, 12> long_month_names{"January",   "February", "March",    "April",
                                               "May",       "June",     "July",     "August",
                                               "September", "October",  "November", "December"};
  // Sunday first.
  std::array<std::string, 7> short_day_names{"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  std::array<std::string, 7> long_day_names{"Sunday",   "Monday", "Tuesday", "Wednesday",
                                            "Thursday", "Friday", "Saturday"};
  std::string currency_string = "\u00A4";
  // Placement of the currency string: 0 "$1", 1 "1$", 2 "$ 1", 3 "1 $".
  int currency_format = 0;
  // Placement for negative amounts, 0 "($1)" to 15 "(1 $)", as the run-time library numbers them.
  int negative_currency_format = 0;
  int currency_decimals = 2;
  // Two-digit years fall within this many years before the current one (0: the current century).
  int two_digit_year_century_window = 50;
};

// Invariant settings: "." decimals, "," thousands, English names.
const FormatSettings& InvariantFormatSettings();
// Ukrainian settings: "," decimals, no-break space thousands, "dd.mm.yyyy", Ukrainian names, "₴".
const FormatSettings& UkrainianFormatSettings();
// The settings the programs use unless told otherwise: the Ukrainian ones.
inline const FormatSettings& DefaultFormatSettings() {
  return UkrainianFormatSettings();
}

}  // namespace base
