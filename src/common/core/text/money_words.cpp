/*
 * Spells amounts of money in Ukrainian and writes dates for documents. MoneyToString cuts the
 * amount into three-digit groups, has NumberToWords spell each with its group word, lets
 * KopecksToWords add the fraction, and puts "нуль", "мінус" and the capital letter on last. The
 * number words end in a blank, so the parts are joined without separators.
 */
#include "common/core/text/money_words.h"

#include <array>
#include <stdexcept>

#include "base/text/utf8.h"
#include "common/core/text/unicode_text.h"

namespace common {

namespace {

using Forms = std::array<const char*, 3>;

// Indexed by digit - 1. One and two are feminine here, to agree with "гривня", "тисяча" and
// "копійка"; UnitWord replaces them for masculine words.
constexpr std::array<const char*, 9> kUnits = {"одна ",  "дві ", "три ",   "чотири ", "п'ять ",
                                               "шість ", "сім ", "вісім ", "дев'ять "};
constexpr std::array<const char*, 9> kTeens = {"одинадцять ",   "дванадцять ",   "тринадцять ",
                                               "чотирнадцять ", "п'ятнадцять ",  "шістнадцять ",
                                               "сімнадцять ",   "вісімнадцять ", "дев'ятнадцять "};
// Starts at twenty, so the index is the tens digit minus 2; ten and the teens are handled apart.
constexpr std::array<const char*, 8> kTens = {"двадцять ",  "тридцять ", "сорок ",      "п'ятдесят ",
                                              "шістдесят ", "сімдесят ", "вісімдесят ", "дев'яносто "};
constexpr std::array<const char*, 9> kHundreds = {
    "сто ", "двісті ", "триста ", "чотириста ", "п'ятсот ", "шістсот ", "сімсот ", "вісімсот ", "дев'ятсот "};

// Each Forms holds the word after 1, after 2-4 and after other numbers, the order of the indices
// from FormOf.
constexpr Forms kKopecks = {"копійка", "копійки", "копійок"};
constexpr Forms kCents = {"цент ", "центи ", "центів "};
constexpr Forms kHryvnias = {"гривня ", "гривні ", "гривень "};
constexpr Forms kDollars = {"долар ", "долари ", "доларів "};
constexpr Forms kThousands = {"тисяча ", "тисячі ", "тисяч "};
constexpr Forms kMillions = {"мільйон ", "мільйони ", "мільйонів "};
constexpr Forms kBillions = {"мільярд ", "мільярди ", "мільярдів "};
constexpr Forms kTrillions = {"трильйон ", "трильйони ", "трильйонів "};

constexpr std::array<const char*, 12> kMonths = {" січня ",   " лютого ", " березня ",   " квітня ",
                                                 " травня ",  " червня ", " липня ",     " серпня ",
                                                 " вересня ", " жовтня ", " листопада ", " грудня "};

// Form index (0-2) after a last digit.
int FormOf(int digit) {
  if (digit == 1)
    return 0;
  if (digit >= 2 && digit <= 4)
    return 1;
  // 0 and 5-9 take the third form. Numbers ending in 11-14 need it as well, which the callers see
  // to, as only the last digit arrives here.
  return 2;
}

const Forms* GroupWord(int kind, bool fraction, bool usd) {
  if (fraction)
    return usd ? &kCents : &kKopecks;
  switch (kind) {
    case kGroupUnits:
      return usd ? &kDollars : &kHryvnias;
    case kGroupThousands:
      return &kThousands;
    case kGroupMillions:
      return &kMillions;
    case kGroupBillions:
      return &kBillions;
    case kGroupTrillions:
      return &kTrillions;
    default:
      // An unknown kind has no group word; NumberToWords then gives the number alone, in the
      // feminine.
      return nullptr;
  }
}

// Masculine group words take "один"/"два" instead of the feminine "одна"/"дві".
bool IsMasculine(const Forms* word) {
  // Compares addresses, so it works only for the pointers GroupWord returns. A null pointer counts
  // as feminine.
  return word == &kCents || word == &kDollars || word == &kMillions || word == &kBillions ||
         word == &kTrillions;
}

const char* UnitWord(int digit, bool masculine) {
  if (masculine && digit == 1)
    return "один ";
  if (masculine && digit == 2)
    return "два ";
  // The digit must be 1-9; both calls in NumberToWords leave out 0, which would index before the
  // array.
  return kUnits[digit - 1];
}

}  // namespace

// For 342 hryvnias the hundreds give "триста ", the remaining 42 gives "сорок " and "дві ", and
// the last digit 2 picks the second form, "гривні ".
std::string NumberToWords(int number, int kind, bool fraction, bool usd) {
  if (number < 0 || number > 999)
    throw std::out_of_range("NumberToWords: the group must be 0-999");
  const Forms* word = GroupWord(kind, fraction, usd);
  const bool masculine = IsMasculine(word);
  std::string text;
  if (number >= 100) {
    text += kHundreds[number / 100 - 1];
    number %= 100;
  }
  // The third form stands for everything that sets no other below: a remainder of 0, ten and the
  // teens, as in "сто гривень" and "дванадцять гривень".
  int form = 2;
  if (number >= 20) {
    text += kTens[number / 10 - 2];
    const int digit = number % 10;
    if (digit != 0)
      text += UnitWord(digit, masculine);
    form = FormOf(digit);
  } else if (number >= 11) {
    text += kTeens[number - 11];
  } else if (number == 10) {
    text += "десять ";
  } else if (number >= 1) {
    text += UnitWord(number, masculine);
    form = FormOf(number);
  }
  if (word)
    text += (*word)[form];
  return text;
}

std::string KopecksToWords(int kopecks, bool kpk, bool usd) {
  if (kopecks < 0 || kopecks > 99)
    throw std::out_of_range("KopecksToWords: kopecks must be 0-99");
  const Forms& word = usd ? kCents : kKopecks;
  if (kpk) {
    // The teens take the third form despite their last digit: "11 копійок" but "21 копійка".
    const int form = kopecks >= 11 && kopecks <= 19 ? 2 : FormOf(kopecks % 10);
    // Two digits are written in any case, so 5 becomes "05".
    const std::string digits = {static_cast<char>('0' + kopecks / 10), static_cast<char>('0' + kopecks % 10)};
    return digits + " " + word[form];
  }
  if (kopecks > 0)
    return NumberToWords(kopecks, kGroupUnits, true, usd);
  // Zero has no word in NumberToWords, which would return the group word alone, so it is written
  // in digits even when words are wanted.
  return usd ? "00 центів" : "00 копійок";
}

// Raw() counts ten-thousandths of a unit. 1234.56 is 12,345,600: one thousand is taken off, then
// 234 units, and the 5,600 left is 56 kopecks.
std::string MoneyToString(base::Currency amount, bool kpk, bool usd) {
  const std::int64_t amount_e4 = amount.Raw();
  const bool negative = amount_e4 < 0;
  // Magnitude without overflow for the most negative value.
  std::uint64_t value = negative ? 0 - static_cast<std::uint64_t>(amount_e4) : amount_e4;
  // The words are of the amount rounded to the kopeck (half away from zero), as its figure is printed.
  value = (value + 50) / 100 * 100;
  // Kept because `value` is used up group by group, while the test for "нуль" below needs the full
  // amount.
  const std::uint64_t whole = value;
  std::string text;
  struct Group {
    std::uint64_t scale;
    int kind;
  };
  // Each scale is the group's size times 10,000. The largest 64-bit amount holds 922 trillions, so
  // every count stays within the 0-999 that NumberToWords accepts.
  constexpr Group kGroups[] = {{10'000'000'000'000'000ULL, kGroupTrillions},
                               {10'000'000'000'000ULL, kGroupBillions},
                               {10'000'000'000ULL, kGroupMillions},
                               {10'000'000ULL, kGroupThousands}};
  for (const Group& group : kGroups) {
    const std::uint64_t count = value / group.scale;
    if (count > 0) {
      text += NumberToWords(static_cast<int>(count), group.kind, false, usd);
      value -= count * group.scale;
    }
  }
  const std::uint64_t units = value / 10'000;
  if (units > 0) {
    text += NumberToWords(static_cast<int>(units), kGroupUnits, false, usd);
  } else {
    // The currency word is needed even when the last group is empty: 5000 reads "п'ять тисяч
    // гривень ".
    text += usd ? "доларів " : "гривень ";
  }
  value -= units * 10'000;
  text += KopecksToWords(static_cast<int>(value / 100), kpk, usd);
  // Below one whole unit no number precedes the currency word, so 0.50 reads "нуль гривень ...".
  // The minus is added after this and so stands before "нуль".
  if (whole < 10'000)
    text = "нуль " + text;
  if (negative)
    text = "мінус " + text;

  // The capital is set after the prefixes, so it falls on whichever word comes first. The cut to
  // 257 counts characters, not bytes, and cannot split a Cyrillic letter.
  std::u32string chars = base::DecodeUtf8(UpperFirst(text));
  if (chars.size() > 257)
    chars.resize(257);
  return base::EncodeUtf8(chars);
}

std::string DateForDocs(base::TDateTime value) {
  const std::chrono::year_month_day date = base::ToYearMonthDay(value);
  const unsigned month = static_cast<unsigned>(date.month());
  std::string year = std::to_string(static_cast<int>(date.year()));
  // Years before 1000 are padded with zeros to four digits. The month names bring their own blanks
  // on both sides.
  if (year.size() < 4)
    year.insert(0, 4 - year.size(), '0');
  return std::to_string(static_cast<unsigned>(date.day())) + kMonths[month - 1] + year + " р.";
}

}  // namespace common
