#pragma once

#include <string>

#include "base/numbers/currency.h"
#include "base/time/date_serial.h"

namespace common {

// Group kinds of NumberToWords.
enum TNumberGroup {
  kGroupUnits = 1,
  kGroupThousands = 2,
  kGroupMillions = 3,
  kGroupBillions = 4,
  kGroupTrillions = 5
};

// Words of one three-digit group (0-999) followed by its group word; with `fraction` the group
// word is the kopeck (cent) word whatever the kind.
std::string NumberToWords(int number, int kind, bool fraction, bool usd);

// The fraction part of an amount (0-99): two digits and the word with `kpk`, else words.
std::string KopecksToWords(int kopecks, bool kpk, bool usd);

// An amount of money in Ukrainian words; fractions below a kopeck are dropped, negative amounts
// read "Мінус ...".
std::string MoneyToString(base::Currency amount, bool kpk, bool usd);

// "5 січня 2024 р."
std::string DateForDocs(base::TDateTime date);

}  // namespace common
