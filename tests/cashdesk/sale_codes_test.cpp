/*
 * Checks the cash desk's small helpers by value: scanned codes, the scales' reply, birthday
 * messages, whole amounts, serial ranges, typed arithmetic and the check's summary text. The tests
 * share no state, so their order does not matter, and the table-driven ones print the input that
 * failed. The last test works on a settings tree instead: it stores a few values, lets
 * CustomizeCashdeskDefaults complete the tree and reads the result back by path.
 */
#include <gtest/gtest.h>

#include "cashdesk/clients/birthday_greetings.h"
#include "cashdesk/sale/check/check_summary.h"
#include "cashdesk/sale/lines/sale_codes.h"
#include "cashdesk/shell/cashdesk_defaults.h"
#include "common/core/text/calculator.h"

namespace cashdesk {
namespace {

using base::Currency;

// A weight code has 13 digits: "29", five for the goods, five for the grams and a check digit.
// 2901234007508 splits into 29, 01234, 00750 and 8.
TEST(SaleCodes, WeightCodesCarryGoodsAndGrams) {
  struct Case {
    const char* code;
    std::optional<int> tovar;
    // Kilograms, held raw in ten-thousandths: a gram is 10 raw units, so 750 g is 7500, or 0.75.
    Currency amount;
  };
  const Case cases[] = {
      {"2901234007508", 1234, Currency::FromRaw(7500)},  // 750 g, the check digit is not read
      {"2999999999990", 99999, Currency::FromRaw(999990)},
      {"2900001000011", 1, Currency::FromRaw(10)},  // one gram
      {"290123400750", std::nullopt, {}},           // 12 characters: an ordinary code
      {"2001234007508", std::nullopt, {}},          // not "29"
      {"29012340075A8", std::nullopt, {}},
  };
  for (const Case& c : cases) {
    const auto weight = ParseWeightCode(c.code);
    // Stops the test on a mismatch, so the block below dereferences c.tovar only when both sides
    // hold a value.
    ASSERT_EQ(weight.has_value(), c.tovar.has_value()) << c.code;
    if (weight) {
      EXPECT_EQ(weight->tovar_id, *c.tovar) << c.code;
      EXPECT_EQ(weight->amount, c.amount) << c.code;
    }
  }
}

// The weight may come as text or as a number. Without a weight an "ok" reply counts as 0 grams,
// while a negative or unreadable one gives no value, like a reply that is not an object.
TEST(SaleCodes, TheScalesReplyGivesGramsOnlyWhenOk) {
  using nlohmann::json;
  const struct {
    json reply;
    std::optional<int> grams;
  } cases[] = {
      {{{"status", "ok"}, {"weight", "750"}}, 750},
      {{{"status", "ok"}, {"weight", 1234.4}}, 1234},
      {{{"status", "ok"}}, 0},
      {{{"status", "unstable"}, {"weight", "750"}}, std::nullopt},
      {{{"status", "ok"}, {"weight", "7,5"}}, std::nullopt},
      {{{"status", "ok"}, {"weight", "-5"}}, std::nullopt},
      {json::array(), std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ScalesGrams(c.reply), c.grams) << c.reply.dump();
  }
}

// Punctuation is dropped and the missing start of 380 is filled in: ten digits gain "38", eleven
// gain "3", twelve stay as they are. Seven or thirteen digits give no number.
TEST(BirthdayGreetings, PhonesBecomeTwelveDigitsOrAreSkipped) {
  const struct {
    const char* phone;
    std::optional<std::string> number;
  } cases[] = {
      {"(067) 123-45-67", "380671234567"},
      {"80671234567", "380671234567"},
      {"+380671234567", "380671234567"},
      {"123-45-67", std::nullopt},
      {"", std::nullopt},
      {"3806712345678", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(GreetingPhone(c.phone), c.number) << c.phone;
  }
}

// The text box's line break counts: 69 characters on one line are 71, two messages.
TEST(BirthdayGreetings, TheGreetingCountsItsLineBreaks) {
  // The last line gets its break too, which is why one typed line costs two characters more than
  // its text.
  EXPECT_EQ(GreetingText({"Вітаємо!", "Ваш магазин"}), "Вітаємо!\r\nВаш магазин\r\n");
  EXPECT_EQ(GreetingMessages(69 + 2), 2);
  EXPECT_EQ(GreetingMessages(68 + 2), 2);
  // 67 typed characters and the break make 69, which still fit one message; the 70 of the case
  // above already need two.
  EXPECT_EQ(GreetingMessages(67 + 2), 1);
}

TEST(SaleCodes, NonDivisibleGoodsTakeWholeUnitsWithinHalfAThousandth) {
  EXPECT_TRUE(IsWholeAmount(2.0004));
  EXPECT_TRUE(IsWholeAmount(1.9996));
  EXPECT_TRUE(IsWholeAmount(-3));
  // Doubles of this size lie 1/64 apart, so the literal is held as about 0.0156 over the whole
  // number. That is far beyond 0.0005, yet it must pass, because the type cannot come closer to
  // such sums reliably.
  EXPECT_TRUE(IsWholeAmount(99999999999999.02));  // the nearest double to a whole amount this large
  EXPECT_FALSE(IsWholeAmount(2.0006));
  EXPECT_FALSE(IsWholeAmount(0.5));
}

TEST(SaleCodes, SerialRangesNeedDigitTailsAndOneStem) {
  const auto range = SerialRangeOf("AB10003", "AB10007");
  ASSERT_TRUE(range);
  // ToAdd takes the serial already entered and leaves it out, so the range of five numbers yields
  // four.
  EXPECT_EQ(range->ToAdd("AB10003"), (std::vector<std::string>{"AB10004", "AB10005", "AB10006", "AB10007"}));
  // Scanned downwards: the same numbers, the previous one left out.
  EXPECT_EQ(SerialRangeOf("AB10007", "AB10005")->ToAdd("AB10007"),
            (std::vector<std::string>{"AB10005", "AB10006"}));
  // Leading zeros of the tail stay.
  EXPECT_EQ(SerialRangeOf("X00009", "X00011")->ToAdd("X00009"),
            (std::vector<std::string>{"X00010", "X00011"}));

  EXPECT_FALSE(SerialRangeOf("", "AB10007"));
  EXPECT_FALSE(SerialRangeOf("AB10003", "AB100070")) << "lengths differ";
  EXPECT_FALSE(SerialRangeOf("AB10003", "AC10007")) << "stems differ";
  EXPECT_FALSE(SerialRangeOf("AB20003", "AB10007")) << "more than the last four differ";
  // Four digits at the end are not enough: the fifth character from the end is the letter C here,
  // a digit in the accepted codes above.
  EXPECT_FALSE(SerialRangeOf("ABC0003", "ABC0007")) << "a tail that is no number";
}

// A leading plus adds to the cell's present value, so "+2" on 3 gives 5; without it the text
// replaces the value, so "3*2" gives 6 whatever stood there. A comma works as the decimal point,
// and a malformed expression throws instead of yielding a number.
TEST(SaleCodes, TypedCellTextsAddToTheValueOrAreEvaluated) {
  EXPECT_DOUBLE_EQ(EvaluateCellText("+2", 3), 5);
  EXPECT_DOUBLE_EQ(EvaluateCellText("3*2", 7), 6);
  EXPECT_DOUBLE_EQ(EvaluateCellText("+0,5", 1.25), 1.75);
  EXPECT_DOUBLE_EQ(EvaluateCellText("10/4", 0), 2.5);
  EXPECT_ANY_THROW(EvaluateCellText("3**", 1));
  EXPECT_ANY_THROW(EvaluateCellText("(2", 1));
}

TEST(CheckSummary, ThreeLinesOnlyWhileAReductionShows) {
  TCheckFigures figures;
  figures.total = Currency(100);
  figures.to_pay = Currency(100);
  // The expected text uses MoneyText itself, so this test fixes the captions and the layout, not
  // the format of money.
  EXPECT_EQ(CheckSummaryText(figures), "Всього по чеку:\t" + MoneyText(Currency(100)));

  figures.to_pay = Currency::FromRaw(999960);  // 99.996: closer than 0.005
  EXPECT_EQ(CheckSummaryText(figures), "Всього по чеку:\t" + MoneyText(Currency(100)));

  figures.to_pay = Currency(90);
  figures.reduction = Currency(10);
  EXPECT_EQ(CheckSummaryText(figures), "Всього по чеку:\t" + MoneyText(Currency(100)) +
                                           "\r\nЗнижка по чеку:\t" + MoneyText(Currency(10)) +
                                           "\r\nСума до оплати:\t" + MoneyText(Currency(90)));
  // Only the caption of the total changes with this flag; the figures stay those of the reduced
  // check.
  figures.after_reduce_edit = true;
  EXPECT_NE(CheckSummaryText(figures).find("Сума по чеку:   \t"), std::string::npos);

  // Fresh figures, so that the reduction set above cannot add its lines to the mixed payment's
  // text.
  TCheckFigures mixed;
  mixed.total = mixed.to_pay = Currency(50);
  mixed.pay_form = kMixedPayment;
  mixed.cash_part = Currency(20);
  EXPECT_EQ(CheckSummaryText(mixed), "Всього по чеку:    \t" + MoneyText(Currency(50)) +
                                         "\r\nДо оплати готівкою:\t" + MoneyText(Currency(20)));
}

TEST(CashdeskDefaults, BehaviourSectionsAndTheLinesGridHeight) {
  common::TAppSettings settings;
  // A stored height of 0 must not survive: it reads back as 400 below.
  settings.Root().AddOrSetMapping("TfrmCashdesk").AddOrSetMapping("Aligns").SetValue("Height", 0);
  settings.Root().AddOrSetMapping("Behaviour").AddOrSetMapping("export").SetValue("TargetDir", "/x/");
  CustomizeCashdeskDefaults(settings);

  EXPECT_EQ(settings.FormNode("TfrmCashdesk").GetIntByPath("Aligns.Height", 0), 400);
  const common::TSettingsNode behaviour = settings.BehaviourNode();
  EXPECT_EQ(behaviour.GetStrByPath("export.TargetDir"), "/x/") << "other sections stay";
  EXPECT_EQ(behaviour.GetStrByPath("cashdesk.Description"), "Настройки головного вікна касової програми");
  // The fallback differs from the expected value here and in the integer checks, so a missing key
  // fails the test instead of passing by its default.
  EXPECT_FALSE(behaviour.GetBoolByPath("cashdesk.strict_new_check", true));
  EXPECT_EQ(behaviour.GetIntByPath("cashdesk.buttonclosecheck.userid", 0), -1);
  EXPECT_EQ(behaviour.GetIntByPath("cashdesk.paint_checks.user3.colour", 0), 12367058);
  EXPECT_EQ(behaviour.GetStrByPath("cashdesk.paint_checks.user7.colourname"), "pink");
  EXPECT_EQ(behaviour.GetStrByPath("takemoney.ctype"), "2,3,4,5,6");
  EXPECT_EQ(behaviour.GetIntByPath("printer.autoprint_money_order.report_id", 0), -1);
  EXPECT_EQ(behaviour.GetIntByPath("scales.baud", 0), 4800);
  EXPECT_FALSE(behaviour.Node("scales").Contains("Description")) << "the scales section has none";
  EXPECT_EQ(behaviour.GetStrByPath("birthday.greeting"), "Текст СМС");
  EXPECT_EQ(behaviour.GetStrByPath("mailinfo.receiver"), "Отримувач звіту");
  // "export" was in the tree before the call and keeps the first place; the nine sections added
  // follow it in this order.
  const char* const order[] = {"export",  "screen", "seltovar", "passcash", "takemoney",
                               "printer", "scales", "birthday", "cashdesk", "mailinfo"};
  // Must stop the test on a mismatch, since the loop indexes order by the section count.
  ASSERT_EQ(behaviour.Count(), 10);
  for (int i = 0; i < behaviour.Count(); ++i) {
    EXPECT_EQ(behaviour.KeyAt(i), order[i]);
  }
}

}  // namespace
}  // namespace cashdesk
