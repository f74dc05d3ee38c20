/*
 * Turns settings values, amounts and order states into the wording, discount figures and row
 * colours of the repair desk. The functions keep no state: the caller passes in what it has read
 * and gets back a string, a small struct or an optional. From the two checks, of the phone and of
 * the discount, an empty result means there is no objection. The three discount functions fill the
 * same TReduce from a sum, a per cent or a stored amount to pay.
 */
#include "repair/repair_texts.h"

#include <cmath>

#include "base/numbers/format_float.h"
#include "base/numbers/format_settings.h"
#include "base/numbers/string_convert.h"
#include "base/text/utf8.h"
#include "common/core/program/main_services.h"

namespace repair {
namespace {

constexpr std::string_view kPhonePhrase = "Стільниковий термінал";
// The phrase and the blank after it.
constexpr std::size_t kPhonePrefixChars = 22;
constexpr const char* kQueued = "Повідомлення поставлено в чергу.";

int RoundPercent(double value) {
  // Whole per cent, halves to the even neighbour.
  return static_cast<int>(std::nearbyint(value));
}

std::string ReplaceAll(std::string text, std::string_view from, const std::string& to) {
  // The search goes on behind the inserted text, so a replacement that holds the pattern is not
  // expanded again. The pattern must not be empty: it would be found at every position and the
  // loop would not end.
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

}  // namespace

std::string SmsText(const std::string& text, base::Currency amount_to_pay) {
  return ReplaceAll(text, "%SUMM%", base::CurrToStr(amount_to_pay, base::UkrainianFormatSettings()));
}

std::string ResultSmsText(const common::TSettingsNode& behaviour, bool success,
                          base::Currency amount_to_pay) {
  if (success) {
    return SmsText(behaviour.GetStrByPath("repare.smssuccess", ""), amount_to_pay);
  }
  return behaviour.GetStrByPath("repare.smsfailure", "");
}

std::optional<std::string> SmsPhoneRefusal(const std::string& phone) {
  if (!common::SmsPhoneNumbers(phone).empty()) {
    return std::nullopt;
  }
  if (phone.empty()) {
    return "СМС не відправлено: у замовленні немає номера телефону клієнта.";
  }
  return "СМС не відправлено: номер телефону клієнта \"" + phone + "\" не підходить для СМС.";
}

std::string QueuedSmsMessage(const std::string& stored_balance) {
  const base::FormatSettings& format = base::UkrainianFormatSettings();
  const std::optional<double> balance =
      base::TryStrToFloat(ReplaceAll(stored_balance, ".", format.decimal_separator), format);
  // Text that is no number leaves the balance out, like a spent account. The test comes before the
  // rounding, so 0.014 passes and is shown with two decimals.
  if (!balance || *balance <= 0.01) {
    return kQueued;
  }
  const base::Currency shown = base::Currency::FromDouble(*balance).Round(2);
  return std::string(kQueued) + "\r\nНа вашому рахунку зараз " +
         base::CurrToStrF(shown, base::FloatFormat::kFixed, 2, format) + " грн.";
}

std::string DisplayTovarName(const std::string& name) {
  if (name.find(kPhonePhrase) == std::string::npos) {
    return name;
  }
  // The prefix is counted in characters but cut in bytes, as a Cyrillic letter takes two in UTF-8.
  // The bound keeps substr from throwing on a start behind the end.
  return name.substr(std::min(base::Utf8PrefixBytes(name, kPhonePrefixChars), name.size()));
}

std::string TextOrNotSet(const std::string& text) {
  return text.empty() ? "не задано" : text;
}

std::string CancelReasonText(const common::TSettingsNode& behaviour, int code) {
  const common::TSettingsNode codes = behaviour.Node("CancelCodes");
  if (codes.IsSequence()) {
    for (int i = 0; i < codes.Count(); ++i) {
      const common::TSettingsNode reason = codes.NodeAt(i);
      const std::string description = reason.GetStr("Description", "");
      // An entry without a description is passed over even when its Index fits; a missing Index
      // counts as 0. The first fit wins.
      if (!description.empty() && reason.GetInt("Index", 0) == code) {
        return description;
      }
    }
  }
  return "Причина не зареєстрована";
}

std::optional<int> FirstCancelReason(const common::TSettingsNode& behaviour) {
  const common::TSettingsNode codes = behaviour.Node("CancelCodes");
  if (codes.IsSequence()) {
    for (int i = 0; i < codes.Count(); ++i) {
      const common::TSettingsNode reason = codes.NodeAt(i);
      // The same filter as in CancelReasonText, so a code given here finds its description there.
      if (!reason.GetStr("Description", "").empty()) {
        return reason.GetInt("Index", 0);
      }
    }
  }
  return std::nullopt;
}

TReduce ReduceByMoney(base::Currency price, base::Currency discount) {
  // A zero price must not reach the division. A discount of 25 on 200 is 12.5 and becomes 12 per
  // cent, while the money stays exact.
  const int percent =
      price == base::Currency() ? 0 : RoundPercent(discount.ToDouble() / price.ToDouble() * 100);
  return {price - discount, discount, percent};
}

TReduce ReduceByPercent(base::Currency price, int percent) {
  // The discount is rounded before it is taken off, so both amounts add up to the price: 15% of
  // 99.99 is 14.9985, hence 15.00 off and 84.99 to pay.
  const base::Currency amount = price - base::Currency::FromDouble(price.ToDouble() / 100 * percent).Round(2);
  return {amount, price - amount, percent};
}

std::optional<std::string> DiscountProblem(base::Currency price, base::Currency discount) {
  if (discount < base::Currency()) {
    return "Знижка не може бути від'ємною.";
  }
  if (discount > price) {
    return "Знижка не може бути більшою за вартість ремонту.";
  }
  return std::nullopt;
}

TReduce ShownReduce(base::Currency price, base::Currency amount_to_pay) {
  const base::Currency discount = price - amount_to_pay;
  const base::Currency cent = base::Currency::FromDouble(0.01);
  // With the price or the discount under a cent the per cent is 0, which also keeps a zero price
  // out of the division.
  const int percent =
      price >= cent && discount >= cent ? RoundPercent(discount.ToDouble() / price.ToDouble() * 100) : 0;
  return {amount_to_pay, discount, percent};
}

TRepairLook HeadLook(const TRepairFlags& flags) {
  if (flags.committed) {
    return {TRgb{192, 220, 192}, false};
  }
  // Tested before finished, so the next case is left with repairs that ended without success.
  if (flags.success) {
    return {TRgb{0, 128, 0}, true};
  }
  if (flags.finished) {
    return {TRgb{240, 128, 128}, true};
  }
  switch (flags.preorder_status) {
    case 1:
      return {TRgb{255, 215, 0}, true};
    case 2:
      return {TRgb{255, 165, 0}, true};
    case 3:
      return {TRgb{218, 165, 32}, true};
    default:
      break;
  }
  // Statuses 1 to 3 have returned above; this test keeps a higher one, say 4, plain even when due.
  if (flags.preorder_status <= 0 && flags.due_within_hour) {
    return {TRgb{139, 0, 0}, true};
  }
  return {};
}

std::string FoundRepairInfo(const TFoundRepair& found) {
  std::string text = "Заявлений дефект: " + found.defect + ". Комплектація: " + found.complectation + "\r\n" +
                     "Час прийому " + found.received + ". Час видачі " + found.returned + "\r\n" + "Клієнт " +
                     found.client_name + ", " + found.client_phone + "\r\n";
  text += found.finished ? std::string("Ремонт завершено") + (found.success ? " успішно." : " безуспішно.")
                         : std::string("Ремонт не завершено.");
  text += found.committed ? " Пристрій видано клієнту." : " Пристрій у майстерні.";
  return text;
}

// The total is added up here, so a repair must be counted in one group only: 5 paid, 1 free and 2
// refused give 8.
std::string DayReportSummary(const TDayCounts& counts, base::Currency sum) {
  return "Всього за день оплачено телефонів:   \t" + std::to_string(counts.paid) + "\r\n" +
         "Безкоштовно видано телефонів за день:\t" + std::to_string(counts.free) + "\r\n" +
         "Всього за день відхилено телефонів:  \t" + std::to_string(counts.refused) + "\r\n" +
         "Всього за день видано телефонів:     \t" +
         std::to_string(counts.paid + counts.free + counts.refused) + "\r\n" + "Сума за день:\t\t\t\t\t" +
         base::CurrToStr(sum, base::UkrainianFormatSettings()) + " грн.";
}

}  // namespace repair
