/*
 * Turns fiscal XML into documents and books them into in-memory shifts per register.
 * ParseFiscalXml produces a FiscalDocument with amounts in integer kopecks, or an error text;
 * Register then applies the shift rules: opening (100), checks (0), Z report (32768), closing
 * (101), in that order. ShiftTotals, Documents and Ledger read the same registers_ map without
 * changing it and turn kopecks back into text.
 */
#include "fiscal_registers.h"

#include <regex>

namespace kelvarn_sim {
namespace {

using nlohmann::json;

// Searches the text with patterns instead of parsing XML; the attribute form is tried first and
// wins over a child element. The first match counts, so the root's attributes have to come before
// those of its children. The word boundary keeps TYPE from matching inside SUBTYPE. Values come
// back as written, with XML entities undecoded.
std::optional<std::string> Field(const std::string& xml, const std::string& name) {
  const std::regex attribute("\\b" + name + "\\s*=\\s*\"([^\"]*)\"");
  const std::regex element("<" + name + ">([^<]*)</" + name + ">");
  std::smatch match;
  if (std::regex_search(xml, match, attribute) || std::regex_search(xml, match, element)) {
    return match[1].str();
  }
  return std::nullopt;
}

std::optional<int> IntField(const std::string& xml, const std::string& name) {
  const std::optional<std::string> text = Field(xml, name);
  // At most nine digits keep std::stoi within int: 999999999 is below 2147483647. Missing and
  // malformed values both give nullopt.
  if (!text || !std::regex_match(*text, std::regex("-?[0-9]{1,9}"))) {
    return std::nullopt;
  }
  return std::stoi(*text);
}

// "12", "12.5", "-3.40" -> kopecks.
std::optional<std::int64_t> MoneyField(const std::string& xml, const std::string& name) {
  const std::optional<std::string> text = Field(xml, name);
  std::smatch m;
  if (!text || !std::regex_match(*text, m, std::regex("(-?)([0-9]{1,12})(?:\\.([0-9]{1,2}))?"))) {
    return std::nullopt;
  }
  std::string fraction = m[3].str();
  // Pads on the right, since one decimal digit means tens of kopecks: "12.5" gives "50" and 12 *
  // 100 + 50 = 1250, where a bare 5 would give 1205. A missing fraction becomes "00", so
  // std::stoll does not get an empty string.
  fraction.resize(2, '0');
  const std::int64_t value = std::stoll(m[2].str()) * 100 + std::stoll(fraction);
  return m[1].str().empty() ? value : -value;
}

// The <PAY .../> children; false when one of them is malformed.
bool ReadPayments(const std::string& xml, std::map<std::string, std::int64_t>& payments) {
  // The boundary after PAY keeps out longer element names such as PAYMENT. The greedy group also
  // takes the slash of a self-closing element, which Field ignores.
  const std::regex pay("<PAY\\b([^>]*)/?>");
  for (auto it = std::sregex_iterator(xml.begin(), xml.end(), pay); it != std::sregex_iterator(); ++it) {
    const std::string element = (*it)[1].str();
    const std::optional<std::string> name = Field(element, "NAME");
    const std::optional<std::int64_t> sum = MoneyField(element, "SUM");
    if (!name || name->empty() || !sum) {
      return false;
    }
    // Elements with the same name are merged: 100.00 and 50.00 become 15000. After a false return
    // the map may be partly filled; ParseFiscalXml then drops the whole document.
    payments[*name] += *sum;
  }
  return true;
}

json Money(std::int64_t kop) {
  return KopToText(kop);
}

}  // namespace

// Works on the magnitude and adds the sign by hand, since -5 / 100 is 0 and would lose it: -5
// gives "-0.05". The extra zero makes 1505 "15.05" instead of "15.5".
std::string KopToText(std::int64_t kop) {
  const std::int64_t whole = (kop < 0 ? -kop : kop) / 100;
  const std::int64_t cents = (kop < 0 ? -kop : kop) % 100;
  return std::string(kop < 0 ? "-" : "") + std::to_string(whole) + "." + (cents < 10 ? "0" : "") +
         std::to_string(cents);
}

std::optional<FiscalDocument> ParseFiscalXml(const std::string& xml, std::string& error) {
  FiscalDocument document;
  const std::optional<int> type = IntField(xml, "TYPE");
  const std::optional<int> local_num = IntField(xml, "LOCALNUM");
  const std::optional<std::string> timestamp = Field(xml, "TS");
  if (!type || !local_num || !timestamp) {
    error = "Документ без TYPE, LOCALNUM або TS.";
    return std::nullopt;
  }
  document.type = *type;
  document.subtype = IntField(xml, "SUBTYPE").value_or(0);
  document.local_num = *local_num;
  document.timestamp = *timestamp;
  document.test = Field(xml, "TEST").value_or("0") == "1";
  const std::optional<std::int64_t> sum = MoneyField(xml, "SUM");
  // MoneyField gives nullopt both for a missing sum and for a malformed one. Asking Field again
  // tells them apart: an unreadable SUM is refused, a missing one counts as 0.
  if (!sum && Field(xml, "SUM")) {
    error = "Некоректна сума документа.";
    return std::nullopt;
  }
  document.sum_kop = sum.value_or(0);
  if (!ReadPayments(xml, document.payments)) {
    error = "Некоректна форма оплати.";
    return std::nullopt;
  }
  // Cash in (2) and cash out (4) are left out, so they need no payment forms and their sum is not
  // compared with any.
  const bool check =
      document.type == 0 && (document.subtype == 0 || document.subtype == 1 || document.subtype == 5);
  if (check && document.payments.empty()) {
    document.payments["ГОТІВКА"] = document.sum_kop;
  }
  std::int64_t paid = 0;
  for (const auto& [name, kop] : document.payments) {
    paid += kop;
  }
  // Whole kopecks make the comparison exact: 100.00 by card and 50.00 in cash give 10000 + 5000 =
  // 15000 and match a check of 150.00, while 49.99 in cash gives 14999 and is refused.
  if (check && paid != document.sum_kop) {
    error = "Сума форм оплати не дорівнює сумі чека.";
    return std::nullopt;
  }
  return document;
}

// Increments first, so register 7 starts at FN7-1. The counter belongs to the register, not the
// shift, so numbers do not repeat across shifts until Clear.
std::string FiscalRegisters::NextNumber(const std::string& register_id, RegisterState& reg) {
  return "FN" + register_id + "-" + std::to_string(++reg.sequence);
}

FiscalRegisters::Outcome FiscalRegisters::Register(const std::string& register_id,
                                                   const FiscalDocument& document) {
  RegisterState& reg = registers_[register_id];
  // Only the last shift can be open, because a new one is refused until it is closed. Null stands
  // for no open shift.
  Shift* shift = reg.shifts.empty() || reg.shifts.back().closed ? nullptr : &reg.shifts.back();
  // A document sent again after its answer was lost keeps its number.
  if (shift != nullptr) {
    for (const Stored& stored : shift->documents) {
      // This runs before the rules below, so a repeated opening or Z report gets its old number
      // instead of a refusal, and a repeated sale is not added to the totals twice.
      if (stored.local_num == document.local_num && stored.type == document.type) {
        return {true, stored.fiscal_number, "Документ уже зареєстровано: " + stored.fiscal_number};
      }
    }
  }
  if (document.type == 100) {
    if (shift != nullptr) {
      return Refused("Зміну вже відкрито.");
    }
    reg.shifts.emplace_back();
    // Taken after emplace_back, which may move the vector's elements.
    shift = &reg.shifts.back();
    // The shift and its opening document share this number; Documents finds the shift by it.
    shift->fiscal_number = NextNumber(register_id, reg);
    shift->documents.push_back({document.local_num, shift->fiscal_number, 100, 0, 0, {}});
    return {true, shift->fiscal_number, "Зміну відкрито."};
  }
  if (shift == nullptr) {
    return Refused("Зміну не відкрито.");
  }
  // After the Z report the totals are final, and closing is the one new document still accepted.
  if (shift->z_report && document.type != 101) {
    return Refused("Z-звіт уже сформовано, зміну треба закрити.");
  }
  switch (document.type) {
    case 0:
      switch (document.subtype) {
        case 0:
          shift->sales += document.sum_kop;
          for (const auto& [name, kop] : document.payments) {
            shift->pay_forms[name] += kop;
          }
          break;
        case 1:
          shift->returns += document.sum_kop;
          break;
        case 2:
          shift->cash_in += document.sum_kop;
          break;
        case 4:
          shift->cash_out += document.sum_kop;
          break;
        case 5:
          // A storno lowers sales and payment forms together: 150.00 in cash less a storno of
          // 50.00 leaves 10000 in both. Returns are counted apart and leave pay_forms alone.
          shift->sales -= document.sum_kop;
          for (const auto& [name, kop] : document.payments) {
            shift->pay_forms[name] -= kop;
          }
          break;
        default:
          return Refused("Невідомий підтип документа " + std::to_string(document.subtype) + ".");
      }
      break;
    case 32768:
      shift->z_report = true;
      break;
    case 101:
      if (!shift->z_report) {
        return Refused("Перед закриттям зміни потрібен Z-звіт.");
      }
      shift->closed = true;
      break;
    default:
      return Refused("Невідомий тип документа " + std::to_string(document.type) + ".");
  }
  // Refusals have returned by now, so a refused document changes no total and uses up no number.
  const std::string number = NextNumber(register_id, reg);
  shift->documents.push_back(
      {document.local_num, number, document.type, document.subtype, document.sum_kop, document.payments});
  return {true, number, "Документ зареєстровано. Фіскальний номер " + number + "."};
}

json FiscalRegisters::ShiftTotals(const std::string& register_id) const {
  const auto it = registers_.find(register_id);
  const Shift* shift =
      it == registers_.end() || it->second.shifts.empty() ? nullptr : &it->second.shifts.back();
  // A register without shifts reports this empty one: sums of "0.00", ShiftState 0 and Closed
  // true.
  const Shift none{};
  const Shift& s = shift != nullptr ? *shift : none;
  const bool open = shift != nullptr && !shift->closed;
  json pay_forms = json::array();
  for (const auto& [name, kop] : s.pay_forms) {
    pay_forms.push_back({{"PayFormName", name}, {"Sum", Money(kop)}});
  }
  // Both shapes of the totals are in use: the sums under "Real" and beside it.
  return json{{"ShiftState", open ? 1 : 0},
              {"Closed", open ? json(nullptr) : json(true)},
              {"ZRepPresent", s.z_report},
              {"ShiftFiscalNum", s.fiscal_number},
              {"Totals",
               {{"Real",
                 {{"Sum", Money(s.sales)},
                  {"Ret", Money(s.returns)},
                  {"ServiceInput", Money(s.cash_in)},
                  {"ServiceOutput", Money(s.cash_out)},
                  {"PayForm", pay_forms}}},
                {"Ret", {{"Sum", Money(s.returns)}}},
                {"ServiceInput", Money(s.cash_in)},
                {"ServiceOutput", Money(s.cash_out)}}}};
}

json FiscalRegisters::Documents(const std::string& register_id, const std::string& shift_fiscal_num) const {
  json documents = json::array();
  const auto it = registers_.find(register_id);
  if (it != registers_.end() && !it->second.shifts.empty()) {
    const std::vector<Shift>& shifts = it->second.shifts;
    // An empty number picks the last shift even if it is closed. An unknown number leaves the
    // pointer null and the list empty.
    const Shift* shift = shift_fiscal_num.empty() ? &shifts.back() : nullptr;
    for (const Shift& candidate : shifts) {
      if (candidate.fiscal_number == shift_fiscal_num) {
        shift = &candidate;
      }
    }
    if (shift != nullptr) {
      for (const Stored& stored : shift->documents) {
        documents.push_back({{"NumLocal", stored.local_num}, {"NumFiscal", stored.fiscal_number}});
      }
    }
  }
  return json{{"Documents", documents}};
}

json FiscalRegisters::Ledger(const std::string& register_id) const {
  json shifts = json::array();
  const auto it = registers_.find(register_id);
  if (it != registers_.end()) {
    for (const Shift& shift : it->second.shifts) {
      json documents = json::array();
      for (const Stored& stored : shift.documents) {
        // Starts as an object so that a document without payments shows an empty object rather
        // than null.
        json payments = json::object();
        for (const auto& [name, kop] : stored.payments) {
          payments[name] = KopToText(kop);
        }
        documents.push_back({{"local", stored.local_num},
                             {"fiscal", stored.fiscal_number},
                             {"type", stored.type},
                             {"subtype", stored.subtype},
                             {"sum", KopToText(stored.sum_kop)},
                             {"payments", payments}});
      }
      json pay_forms = json::object();
      for (const auto& [name, kop] : shift.pay_forms) {
        pay_forms[name] = KopToText(kop);
      }
      shifts.push_back({{"fiscal", shift.fiscal_number},
                        {"closed", shift.closed},
                        {"z_report", shift.z_report},
                        {"sales", KopToText(shift.sales)},
                        {"returns", KopToText(shift.returns)},
                        {"cash_in", KopToText(shift.cash_in)},
                        {"cash_out", KopToText(shift.cash_out)},
                        {"pay_forms", pay_forms},
                        {"documents", documents}});
    }
  }
  return json{{"shifts", shifts}};
}

}  // namespace kelvarn_sim
