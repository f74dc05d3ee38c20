/*
 * Checks the helpers for money and date wording, initials, barcodes, text clean-up and program
 * information against fixed expected results. Tables of cases walked by a loop cover the wider
 * input ranges, and plain expectations cover single edge cases. The tests share no fixture, but
 * the environment variable set in the last one stays in the process.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "base/files/trailing_slash.h"
#include "common/core/program/abort.h"
#include "common/core/program/platform_info.h"
#include "common/core/shop/ean_codes.h"
#include "common/core/text/money_words.h"
#include "common/core/text/string_utils.h"
#include "net/url_text.h"

namespace common {
namespace {

TEST(MoneyWords, MoneyToString) {
  struct Case {
    // The amount is in ten-thousandths of the currency unit: 1234'5600 is 1234.56, and 5000 is
    // half a unit.
    std::int64_t amount_e4;
    // True writes the kopecks or cents as two digits, false spells them out, though a zero part
    // reads 00 either way.
    bool kpk;
    bool usd;
    const char* words;
  };
  // Halves round away from zero and carry into the whole units: 50 is 0.0050 and reads as 01,
  // while -1'9950 reads as minus two. Spelled-out cents end in a space, which the expected texts
  // must keep.
  const Case cases[] = {
      {0, false, false, "Нуль гривень 00 копійок"},
      {0, true, false, "Нуль гривень 00 копійок"},
      {0, false, true, "Нуль доларів 00 центів"},
      {1000'0000, true, false, "Одна тисяча гривень 00 копійок"},
      {1234'5600, true, false, "Одна тисяча двісті тридцять чотири гривні 56 копійок"},
      {5000, true, false, "Нуль гривень 50 копійок"},
      {21'2100, false, false, "Двадцять одна гривня двадцять одна копійка"},
      // The words are of the amount rounded to the kopeck, as the figure beside them is.
      {2'0599, true, false, "Дві гривні 06 копійок"},
      {2'0549, true, false, "Дві гривні 05 копійок"},
      {1'9990, false, false, "Дві гривні 00 копійок"},
      {9990, true, false, "Одна гривня 00 копійок"},
      {50, true, false, "Нуль гривень 01 копійка"},
      {1'050'790'6150, false, false,
       "Один мільйон п'ятдесят тисяч сімсот дев'яносто гривень шістдесят дві копійки"},
      {-1'9950, true, false, "Мінус дві гривні 00 копійок"},
      {12'1300, true, false, "Дванадцять гривень 13 копійок"},
      {5'0000, false, false, "П'ять гривень 00 копійок"},
      {2'0000, false, true, "Два долари 00 центів"},
      {1'0100, false, true, "Один долар один цент "},
      {22'2200, false, true, "Двадцять два долари двадцять два центи "},
      {11'1100, false, true, "Одинадцять доларів одинадцять центів "},
      {1'001'000'000'0000, true, false, "Один мільярд один мільйон гривень 00 копійок"},
      {2'002'000'000'000'0000, true, false, "Два трильйони два мільярди гривень 00 копійок"},
      {345'678'000'0000, true, false,
       "Триста сорок п'ять мільйонів шістсот сімдесят вісім тисяч гривень 00 копійок"},
      {-1'5000, true, false, "Мінус одна гривня 50 копійок"},
      {-5000, true, false, "Мінус нуль гривень 50 копійок"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MoneyToString(base::Currency::FromRaw(c.amount_e4), c.kpk, c.usd), c.words) << c.amount_e4;
  }
  // The extremes of the money range read without overflow.
  EXPECT_EQ(MoneyToString(base::Currency::Max(), true, false).rfind("Дев'ятсот двадцять два трильйони", 0),
            0u);
  // With a start of 0, rfind can match only at the beginning, so 0 means the text has this prefix.
  EXPECT_EQ(
      MoneyToString(base::Currency::Min(), true, false).rfind("Мінус дев'ятсот двадцять два трильйони", 0),
      0u);
}

TEST(MoneyWords, KopecksForms) {
  struct Case {
    int kopecks;
    const char* digits;
  };
  // The noun follows the last digit, except that 11 to 14 take the same form as 5: 21 goes with 1
  // and 32 with 2, but 12 goes with 10.
  const Case cases[] = {{1, "01 копійка"},  {2, "02 копійки"},  {4, "04 копійки"},  {5, "05 копійок"},
                        {10, "10 копійок"}, {11, "11 копійок"}, {12, "12 копійок"}, {14, "14 копійок"},
                        {21, "21 копійка"}, {32, "32 копійки"}, {99, "99 копійок"}};
  for (const Case& c : cases)
    EXPECT_EQ(KopecksToWords(c.kopecks, true, false), c.digits);
  EXPECT_EQ(KopecksToWords(1, true, true), "01 цент ");
  EXPECT_EQ(KopecksToWords(13, false, false), "тринадцять копійок");
  EXPECT_EQ(NumberToWords(7, 9, false, false), "сім ");  // unknown kind: no group word
  EXPECT_THROW(NumberToWords(1000, 1, false, false), std::out_of_range);
  EXPECT_THROW(KopecksToWords(100, true, false), std::out_of_range);
}

TEST(MoneyWords, DateForDocs) {
  EXPECT_EQ(DateForDocs(base::EncodeDate(2024, 1, 5)), "5 січня 2024 р.");
  EXPECT_EQ(DateForDocs(base::EncodeDate(2023, 12, 1)), "1 грудня 2023 р.");
  EXPECT_EQ(DateForDocs(base::EncodeDate(2000, 11, 30) + 0.75), "30 листопада 2000 р.");  // time ignored
  EXPECT_EQ(DateForDocs(base::EncodeDate(987, 2, 3)), "3 лютого 0987 р.");
}

TEST(Utilities, GetInitials) {
  struct Case {
    const char* name;
    const char* initials;
  };
  // Three words keep the first whole and shorten the other two, while two words are both shortened
  // in the order given. An empty name still yields the two dots.
  const Case cases[] = {
      {"Шевченко Тарас Григорович", "Шевченко Т. Г."},
      {"Тарас Шевченко", "Т. Ш."},
      {"Іван", ".І."},
      {"абв", ".."},
      {"", ".."},
      {"Smith John Paul", "Smith J. P."},
      {"Квітка-Основ'яненко Григорій Федорович", "Квітка-Основ'яненко Г. Ф."},
  };
  for (const Case& c : cases)
    EXPECT_EQ(GetInitials(c.name), c.initials) << c.name;
}

TEST(Utilities, EanCodes) {
  EXPECT_EQ(AppendEanCheckDigit("400638133393"), "4006381333931");
  EXPECT_EQ(AppendEanCheckDigit("978030640615"), "9780306406157");
  // Weights 3 and 1 alternate from the rightmost digit, so the length does not matter: here the
  // weighted sum is 86, and 4 brings it to 90.
  EXPECT_EQ(AppendEanCheckDigit("9638507"), "96385074");  // any length works
  EXPECT_EQ(AppendEanCheckDigit(""), "0");
  EXPECT_THROW(AppendEanCheckDigit("12a4"), std::invalid_argument);
  // Zeros pad the code to twelve digits behind a leading 2, with no check digit. A longer code is
  // kept whole, so the result grows.
  EXPECT_EQ(PadInternalCode("123"), "2000000000123");
  EXPECT_EQ(PadInternalCode("123456789012"), "2123456789012");
  EXPECT_EQ(PadInternalCode("1234567890123"), "21234567890123");
  for (const std::int64_t number : {0LL, 123LL, 4567LL, 99'999'999'999LL}) {
    const std::int64_t ean = MakeInternalEan13(number);
    // The number fills eleven digits after the 2, and the check digit makes thirteen: 123 gives
    // the body 200000000123. From 100'000'000'000 on, the sum would turn the leading 2 into a 3.
    const std::string body = std::to_string(200'000'000'000 + number);
    EXPECT_EQ(std::to_string(ean), AppendEanCheckDigit(body)) << number;
  }
  EXPECT_THROW(MakeInternalEan13(100'000'000'000), std::out_of_range);
  EXPECT_THROW(MakeInternalEan13(-1), std::out_of_range);
}

TEST(Utilities, StringHelpers) {
  EXPECT_EQ(SplitString('.', "a.b c..d"), (std::vector<std::string>{"a", "b c", "", "d"}));
  EXPECT_EQ(SplitString(',', ""), (std::vector<std::string>{""}));
  EXPECT_EQ(SplitString(',', "a,"), (std::vector<std::string>{"a", ""}));
  EXPECT_EQ(net::UrlEncode("a b_Z9-~/\xD0\x87"), "a+b_Z9%2D%7E%2F%D0%87");
  // A run of blanks shrinks to its first character: tab, tab, space leaves a tab, and space, tab
  // leaves a space.
  EXPECT_EQ(CollapseSpaces("a  b\t\t c \td"), "a b\tc d");
  EXPECT_EQ(base::IncludeTrailingSlash(""), "/");
  EXPECT_EQ(base::IncludeTrailingSlash("a/"), "a/");
  EXPECT_EQ(base::IncludeTrailingSlash("a"), "a/");
  EXPECT_EQ(base::ExcludeTrailingSlash("a//"), "a/");
  EXPECT_EQ(base::ExcludeTrailingSlash(""), "");
  const std::u16string text = u"Пароль \u2014 x\U0001F600";
  // Each UTF-16 unit is complemented, 0x0041 to 0xFFBE, so a second pass restores the text,
  // surrogate pairs included.
  EXPECT_EQ(InvertChars(u"A"), std::u16string(1, static_cast<char16_t>(0xFFBE)));
  EXPECT_EQ(InvertChars(InvertChars(text)), text);
  EXPECT_EQ(TrimTrailingCRLF("a\r\n\r\n"), "a\r\n");
  EXPECT_EQ(TrimTrailingCRLF("a\n"), "a\n");
  EXPECT_EQ(TrimTrailingCRLF("\r\n"), "");
  // The literals are split because c is a hex digit and would join the escape before it. Control
  // characters and the bytes above 0x7F go, 0x7F itself stays.
  EXPECT_EQ(StripNonPrintable("a\tb\x7F\xD0\x87"
                              "c\r\n"),
            "ab\x7F"
            "c");
  EXPECT_TRUE(IsDigitsOnly(""));
  EXPECT_TRUE(IsDigitsOnly("0123"));
  EXPECT_FALSE(IsDigitsOnly("12 "));
  struct Quote {
    const char* in;
    const char* out;
  };
  const Quote quotes[] = {{"\"a b\"", "a b"}, {"'x'", "x"},     {"\"x'", "\"x'"}, {"\"", "\""},
                          {"\"\"", ""},       {"'a'b'", "a'b"}, {"abc", "abc"}};
  for (const Quote& q : quotes)
    EXPECT_EQ(Dequote(q.in), q.out) << q.in;
}

TEST(Utilities, ShowErrorAndAbort) {
  std::string shown;
  EXPECT_THROW(ShowErrorAndAbort([&](const std::string& m) { shown = m; }, "Не можна"), AbortError);
  EXPECT_EQ(shown, "Не можна");
}

TEST(Utilities, Platform) {
  EXPECT_FALSE(IsRunningUnderWine());
  EXPECT_EQ(GetFileVersionStr("/proc/self/exe"), ProgramVersion());
  const std::string version = ProgramVersion();
  EXPECT_EQ(std::count(version.begin(), version.end(), '.'), 3);
  EXPECT_EQ(GetFileVersionStr("/etc/hostname"), "");
  EXPECT_EQ(GetFileVersionStr("/no/such/file"), "");
  ::setenv("TORNEL_TEST_VARIABLE", "a=b", 1);
  const auto lines = GetEnvironmentList();
  // The value holds an equals sign of its own, so code that splits such an entry must do so at the
  // first one.
  EXPECT_NE(std::find(lines.begin(), lines.end(), "TORNEL_TEST_VARIABLE=a=b"), lines.end());
}

}  // namespace
}  // namespace common
