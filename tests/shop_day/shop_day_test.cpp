// A shop's day end to end, on one server database, every program's work seen by the others: each
// workstation is its program driven through its own windows in a process of its own (tests/shop_day
// drivers), and the day runs in the shop's order:
//   1. The back office (Tarvo) makes the card of a new weighed goods item and receives a supplier's
//      delivery of three goods, that one among them, and posts it: stock and sale prices change.
//   2. Cash desk 1 (Vesk) opens its fiscal shift with the morning's change, sells in cash and by card
//      (the weighed goods read from the hardware service's scales), takes a sold item back with a
//      fiscal return and takes service cash out, while cash desk 2 sells at the same time.
//   3. The bar (Dravik) takes two table orders on its touch screen from the café's menu, sends their
//      tickets to the kitchen and the bar and takes their payment; the repair desk (Service) accepts
//      an item, repairs it and hands it back paid.
//   4. Both cash desks take the day's cash out and close their shifts with the Z report; the repair
//      desk reads its day's cash report; the bar hands its day's cash over, which closes its paid
//      orders and takes their goods from the stock.
//   5. The back office reads the day's sales checks, the day's cash report, the café's day report,
//      the day's repair works, the stock now and the day's sales statistics.
// Then the figures must agree exactly: the stock of every goods item moved by the delivery, the sales,
// the returns and the bar's closed day, as the stock now shows it; each Z report, the shift's checks by
// payment form and the service's ledger; the back office's reports and the checks of every cash desk,
// the bar's orders and the repairs; every fiscal document registered once and printed once; no error in
// any program's log. The day runs a second time on the same database with cash desk 1 killed (SIGKILL)
// while the service holds back its answer to a card sale it registered; the desk is started again,
// recovers the sale's fiscal number, and the day ends with the same figures.
//
// The repair desk has no day close of its own: its day ends with its day's cash report, read here.
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "day_figures.h"
#include "shop_network.h"

namespace shop_day {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;

constexpr const char* kMilk = "2000000000015";
constexpr const char* kBread = "2000000000022";
constexpr const char* kCoffee = "2000000000039";
constexpr const char* kCheese = "Сир Звенигора ваговий";
constexpr int kStorage = 1;
constexpr const char* kRepairLogin = "--login=oksana:kasa-2024";

struct TDesk {
  const char* cashier;  // LOGIN:PASSWORD:WORKER
  const char* register_id;
  const char* printer;
};
constexpr TDesk kDesks[] = {{"oksana:kasa-2024:2", "10", "printer1"},
                            {"taras:prodavets:4", "11", "printer2"}};

// What one run of the day did, as its steps report it, and what the shop shows afterwards.
struct TDay {
  json delivery;
  json checks[2] = {json::array(), json::array()};
  json cash[2] = {json::array(), json::array()};
  json bar;
  json bar_earlier_lines = json::array();  // of the orders paid before the day, closed with it
  json repair;
  json repair_report;
  json reports;
  std::map<std::string, std::int64_t> stock_before;
  std::map<std::string, std::int64_t> stock_after;
};

void Append(json& into, const json& from) {
  for (const json& item : from) {
    into.push_back(item);
  }
}

void TakeDesk(TDay& day, int desk, const json& reported) {
  Append(day.checks[desk], reported["checks"]);
  Append(day.cash[desk], reported["cash"]);
}

std::map<std::string, std::int64_t> Stock(TShopNetwork& shop) {
  std::map<std::string, std::int64_t> stock;
  for (const std::string& row : shop.Rows("select tovar_code, cast(sum(tovar_amount) * 1000 as bigint) from "
                                          "m_tovar_agg where storage_id = " +
                                          std::to_string(kStorage) + " group by tovar_code")) {
    const auto bar = row.find('|');
    stock[row.substr(0, bar)] = std::stoll(row.substr(bar + 1));
  }
  return stock;
}

std::size_t LedgerDocuments(const TShopNetwork& shop, const char* register_id) {
  const json ledger = shop.sim().Control("/sim/ledger", {{"register", register_id}});
  return ledger["shifts"].empty() ? 0 : ledger["shifts"].back()["documents"].size();
}

// The day's work; with `kill_first_desk` the first cash desk dies during its card sale.
TDay RunDay(TShopNetwork& shop, bool kill_first_desk, std::vector<std::string>& killed_logs) {
  TDay day;
  day.stock_before = Stock(shop);
  const std::string sim = "--sim=" + shop.sim_url();
  const auto desk_options = [&](int desk, const std::string& ops) {
    return std::vector<std::string>{sim, std::string("--cashier=") + kDesks[desk].cashier, "--ops=" + ops};
  };

  // 1. The delivery: 24 milk, 5.25 kg of the new cheese, 6 coffee.
  day.delivery = shop.Run(shop.office(), "delivery",
                          {"--login=petro:sklad-2024", "--supplier=10", std::string("--new-goods=") + kCheese,
                           std::string("--lines=") + kMilk + ":24000:3000:3850,new:5250:21000:28900," +
                               kCoffee + ":6000:14000:18900"});
  const std::string cheese = day.delivery["lines"][1]["code"];

  // 2. The cash desks.
  const json morning =
      shop.Run(shop.desk_a(), "day",
               desk_options(0, std::string("cash-in:50000,sale:cash:") + kMilk + "*2+" + kBread));
  TakeDesk(day, 0, morning);
  const std::string first_sale = std::to_string(morning["checks"][0]["id"].get<int>());
  const std::string rest_of_sales =
      "sale:cash:" + cheese + "@750+" + kMilk + ",return:" + first_sale + ":" + kBread + ",cash-out:10000";
  const std::string second_desk =
      std::string("cash-in:20000,sale:cash:") + kMilk + "+" + kCoffee + ",sale:card:" + kMilk + "*3";
  const std::string card_sale = std::string("sale:card:") + kCoffee;
  if (kill_first_desk) {
    // The service takes the card sale and its answer never arrives; the desk dies waiting for it.
    shop.sim().Control("/sim/fault", {{"path", "/doc/10/"}, {"kind", "lost-reply"}, {"count", 1000}});
    const std::string log_before = TShopNetwork::LogOf(shop.desk_a());
    const std::size_t documents = LedgerDocuments(shop, "10");
    auto killed = shop.Start(shop.desk_a(), "day", desk_options(0, card_sale + "," + rest_of_sales));
    auto second = shop.Start(shop.desk_b(), "day", desk_options(1, second_desk));
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (LedgerDocuments(shop, "10") == documents && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(20ms);
    }
    killed->Kill();
    shop.sim().Control("/sim/clear-faults");
    killed_logs.push_back(TShopNetwork::LogOf(shop.desk_a()).substr(log_before.size()));
    TakeDesk(day, 1, second->Finish());
    TakeDesk(day, 0, shop.Run(shop.desk_a(), "day", desk_options(0, "fiscalise-open," + rest_of_sales)));
  } else {
    auto first = shop.Start(shop.desk_a(), "day", desk_options(0, card_sale + "," + rest_of_sales));
    auto second = shop.Start(shop.desk_b(), "day", desk_options(1, second_desk));
    TakeDesk(day, 0, first->Finish());
    TakeDesk(day, 1, second->Finish());
  }

  // 3. The bar and the repair desk. The bar's hand-over closes every paid order of its day, the café's
  // own paid before the day began too.
  const std::vector<std::string> open_before =
      shop.Rows("select id from cbr_order_head where order_state = 5 and day_closed = 0 and deleted = 0");
  day.bar =
      shop.Run(shop.bar(), "orders", {"--login=taras:prodavets", "--orders=114:2004+2007*2;123:2002+2008"});
  day.repair = shop.Run(shop.repair(), "repair",
                        {kRepairLogin, "--item=2000000030014", "--lines=2000000031028+2000000032018"});

  // 4. The shifts close.
  auto close_first = shop.Start(shop.desk_a(), "day", desk_options(0, "cash-out:all,z-report"));
  auto close_second = shop.Start(shop.desk_b(), "day", desk_options(1, "cash-out:all,z-report"));
  TakeDesk(day, 0, close_first->Finish());
  TakeDesk(day, 1, close_second->Finish());
  // 4b. The repair desk reads its day's cash report; the bar's day closes with its cash handed over.
  day.repair_report = shop.Run(shop.repair(), "day-report", {kRepairLogin});
  shop.Run(shop.bar(), "close-day", {"--login=oksana:kasa-2024"});
  for (const std::string& id : open_before) {
    for (const std::string& row :
         shop.Rows("select b.tovar_code, cast(b.tovar_amount * 1000 as bigint) from cbr_order_body b join "
                   "cbr_order_head o "
                   "on o.id = b.head_id join r_tovar t on t.id = b.tovar_id where o.id = " +
                   id + " and o.day_closed = 1 and b.deleted = 0 and t.ttype <> 2")) {
      const auto bar = row.find('|');
      day.bar_earlier_lines.push_back(
          {{"code", row.substr(0, bar)}, {"amount", std::stoll(row.substr(bar + 1))}});
    }
  }

  // 5. The back office's reports.
  day.reports = shop.Run(shop.office(), "reports",
                         {"--login=admin:admin-demo", "--storage=" + std::to_string(kStorage)});
  day.stock_after = Stock(shop);
  return day;
}

// --- the figures -----------------------------------------------------------------------------

bool IsReturn(const json& check) {
  return check.contains("return_of");
}

// The payment's line on the fiscal register: a terminal payment is a card's, the rest is cash here.
std::string FiscalForm(int pay_form) {
  return pay_form == 3 ? "КАРТКА" : "ГОТІВКА";
}

// The shift's sums by the checks the desk made: sales, returns, service cash, sales by payment form.
json ShiftByChecks(const json& checks, const json& cash) {
  std::int64_t sales = 0, returns = 0, cash_in = 0, cash_out = 0;
  std::map<std::string, std::int64_t> forms;
  for (const json& check : checks) {
    const std::int64_t kop = check["kop"];
    if (IsReturn(check)) {
      returns -= kop;
    } else {
      sales += kop;
      forms[FiscalForm(check["pay_form"].get<int>())] += kop;
    }
  }
  for (const json& moved : cash) {
    (moved["incoming"].get<bool>() ? cash_in : cash_out) += moved["kop"].get<std::int64_t>();
  }
  return {{"sales", sales},
          {"returns", returns},
          {"cash_in", cash_in},
          {"cash_out", cash_out},
          {"pay_forms", forms}};
}

std::int64_t KopOfText(const std::string& text) {
  const auto point = text.find('.');
  const std::int64_t whole = std::stoll(text.substr(0, point));
  const std::int64_t cents =
      point == std::string::npos ? 0 : std::stoll((text.substr(point + 1) + "00").substr(0, 2));
  return text.starts_with('-') ? whole * 100 - cents : whole * 100 + cents;
}

std::int64_t KopOfNumber(const json& number) {
  return static_cast<std::int64_t>(std::llround(number.get<double>() * 100));
}

json ShiftByLedger(const json& shift) {
  std::map<std::string, std::int64_t> forms;
  for (const auto& [name, text] : shift["pay_forms"].items()) {
    if (KopOfText(text) != 0) {
      forms[name] = KopOfText(text);
    }
  }
  return {{"sales", KopOfText(shift["sales"])},
          {"returns", KopOfText(shift["returns"])},
          {"cash_in", KopOfText(shift["cash_in"])},
          {"cash_out", KopOfText(shift["cash_out"])},
          {"pay_forms", forms}};
}

// The printed Z report's lines by name; the lines the database disagrees on are kept under their own name.
json ShiftByZReport(const json& printed, const char* printer) {
  const json* last = nullptr;
  for (const json& print : printed) {
    if (print["printer"] == printer &&
        print["document"]["header"].value("title", "") == "Z-звіт по фіскальній зміні") {
      last = &print["document"];
    }
  }
  if (last == nullptr) {
    return nullptr;
  }
  std::map<std::string, std::int64_t> lines;
  for (const json& line : (*last)["content"]) {
    lines[line["name"]] += KopOfNumber(line["price"]);
  }
  std::map<std::string, std::int64_t> forms;
  for (const auto& [name, kop] : lines) {
    if (name != "Загальна виручка" && name != "Повернення" && name != "Службове внесення" &&
        name != "Службова видача" && name != "Значення з БД" && kop != 0) {
      forms[name] = kop;
    }
  }
  json shift = {{"sales", lines["Загальна виручка"]},
                {"returns", lines["Повернення"]},
                {"cash_in", lines["Службове внесення"]},
                {"cash_out", lines["Службова видача"]},
                {"pay_forms", forms}};
  if (lines.count("Значення з БД")) {
    shift["database_disagrees"] = lines["Значення з БД"];
  }
  return shift;
}

// Stock by the day's work: what came in less what the checks took (a return's lines are negative)
// and the goods the bar's closed day wrote off (its services take no stock).
std::map<std::string, std::int64_t> StockMoves(TShopNetwork& shop, const TDay& day) {
  std::map<std::string, std::int64_t> moves;
  for (const json& line : day.delivery["lines"]) {
    moves[line["code"]] += line["amount"].get<std::int64_t>();
  }
  for (const json& order : day.bar["orders"]) {
    for (const json& line : order["lines"]) {
      const std::string code = line["code"];
      if (shop.Rows("select first 1 t.ttype from cbr_order_body b join r_tovar t on t.id = b.tovar_id "
                    "where b.tovar_code = '" +
                    code + "'") != std::vector<std::string>{"2"}) {
        moves[code] -= line["amount"].get<std::int64_t>();
      }
    }
  }
  for (const json& line : day.bar_earlier_lines) {
    moves[line["code"]] -= line["amount"].get<std::int64_t>();
  }
  for (const json& checks : day.checks) {
    for (const json& check : checks) {
      for (const json& line : check["lines"]) {
        moves[line["code"]] -= line["amount"].get<std::int64_t>();
      }
    }
  }
  return moves;
}

std::map<std::string, std::int64_t> StockDelta(const TDay& day) {
  std::map<std::string, std::int64_t> delta;
  for (const auto& [code, amount] : day.stock_after) {
    const auto before = day.stock_before.find(code);
    const std::int64_t change = amount - (before == day.stock_before.end() ? 0 : before->second);
    if (change != 0) {
      delta[code] = change;
    }
  }
  return delta;
}

void CheckStock(TShopNetwork& shop, const TDay& day, TFigures& figures) {
  figures.Require("the delivery is posted", day.delivery["posted"].get<bool>());
  std::map<std::string, std::int64_t> expected;
  for (const auto& [code, amount] : StockMoves(shop, day)) {
    if (amount != 0) {
      expected[code] = amount;
    }
  }
  figures.Compare("the stock moved at storage 1 (thousandths, by goods code)", json(expected),
                  json(StockDelta(day)));
  // The stock rows are the sum of the movements, for every goods item of the day.
  for (const auto& [code, amount] : day.stock_after) {
    if (!expected.count(code)) {
      continue;
    }
    const std::vector<std::string> moved = shop.Rows(
        "select cast(coalesce(sum(iif(rcv_storage = 1, amount, 0) - iif(snd_storage = 1, amount, 0)), 0) * "
        "1000 "
        "as bigint) from m_tovar where tovar_code = '" +
        code + "'");
    figures.Compare("the stock of " + code + " against its movements", amount, std::stoll(moved.at(0)));
  }
  // The cash desks sell at the prices the delivery set.
  std::map<std::string, std::int64_t> delivered_prices;
  for (const json& line : day.delivery["lines"]) {
    delivered_prices[line["code"]] = line["sell_kop"];
  }
  for (const json& checks : day.checks) {
    for (const json& check : checks) {
      for (const json& line : check["lines"]) {
        if (delivered_prices.count(line["code"])) {
          figures.Compare(
              "the price of " + line["code"].get<std::string>() + " on check " + check["id"].dump(),
              delivered_prices[line["code"]], line["price_kop"]);
        }
      }
    }
  }
}

void CheckShifts(TShopNetwork& shop, const TDay& day, TFigures& figures) {
  const json printed = shop.sim().Control("/sim/printed");
  for (int desk = 0; desk < 2; ++desk) {
    const std::string name = "cash desk " + std::to_string(desk + 1);
    const json by_checks = ShiftByChecks(day.checks[desk], day.cash[desk]);
    const json ledger = shop.sim().Control("/sim/ledger", {{"register", kDesks[desk].register_id}});
    const json& shift = ledger["shifts"].back();
    figures.Require(name + ": the service's shift is closed after its Z report",
                    shift["closed"].get<bool>() && shift["z_report"].get<bool>(), shift.dump());
    figures.Compare(name + ": the Z report against the shift's checks", by_checks,
                    ShiftByZReport(printed, kDesks[desk].printer));
    figures.Compare(name + ": the service's ledger against the shift's checks", by_checks,
                    ShiftByLedger(shift));
    for (const json& check : day.checks[desk]) {
      int prints = 0;
      for (const json& print : printed) {
        prints += print["document"]["header"].value("rro_receiptno", "") == check["fiscal"];
      }
      figures.Compare(name + ": receipts printed of check " + check["id"].dump(), 1, prints);
    }
  }
}

// Every document the service registered is confirmed in the database with its number, and nothing
// else is; each check went to the service once. The shop's documents of earlier days, up to
// `last_earlier`, are not the service's.
void CheckFiscalDocuments(TShopNetwork& shop, const TDay& day, const std::string& last_earlier,
                          TFigures& figures) {
  for (int desk = 0; desk < 2; ++desk) {
    const std::string name = "cash desk " + std::to_string(desk + 1);
    const std::string reg = kDesks[desk].register_id;
    std::set<std::string> registered;
    const json ledger = shop.sim().Control("/sim/ledger", {{"register", reg}});
    for (const json& shift : ledger["shifts"]) {
      for (const json& document : shift["documents"]) {
        registered.insert(document["local"].dump() + " " + document["fiscal"].get<std::string>());
      }
    }
    std::set<std::string> confirmed;
    for (const std::string& row : shop.Rows(
             "select localnum || ' ' || ordertaxnum from rro_docs where doc_status = 1 and rro_id = " + reg +
             " and id > " + last_earlier)) {
      confirmed.insert(row);
    }
    figures.Compare(name + ": documents confirmed in the database against the service's", json(registered),
                    json(confirmed));
    figures.Compare(name + ": documents left unconfirmed", json::array(),
                    json(shop.Rows("select id from rro_docs where doc_status <> 1 and rro_id = " + reg +
                                   " and id > " + last_earlier)));
    for (const json& check : day.checks[desk]) {
      const std::vector<std::string> documents =
          shop.Rows("select ordertaxnum from rro_docs where doc_type = 0 and doc_status = 1 and check_id = " +
                    check["id"].dump());
      figures.Compare(name + ": fiscal documents of check " + check["id"].dump(),
                      json::array({check["fiscal"]}), json(documents));
    }
  }
}

// The back office shows the checks of every cash desk of the day, the runs so far together.
void CheckReports(const TDay& day, const json& all_checks, TFigures& figures) {
  std::set<std::string> expected_checks;
  std::map<std::string, std::int64_t> by_form;
  std::int64_t total = 0;
  std::map<std::string, std::int64_t> sold;
  for (const json& check : all_checks) {
    expected_checks.insert(check["id"].dump() + " " + check["kop"].dump() + " " +
                           check["fiscal"].get<std::string>());
    by_form[check["pay_form"].get<int>() == 1 ? "Продаж: Готівка" : "Продаж: Платіжний термінал"] +=
        check["kop"].get<std::int64_t>();
    total += check["kop"].get<std::int64_t>();
    for (const json& line : check["lines"]) {
      sold[line["code"]] += line["amount"].get<std::int64_t>();
    }
  }
  std::set<std::string> listed;
  for (const json& check : day.reports["checks"]) {
    listed.insert(check["id"].dump() + " " + check["kop"].dump() + " " + check["fiscal"].get<std::string>());
  }
  figures.Compare("the back office's sales checks of the day", json(expected_checks), json(listed));
  const json& summary = day.reports["cash_report"];
  for (const auto& [line, kop] : by_form) {
    figures.Compare("the cash report's \"" + line + "\"", kop, summary.value(line, std::int64_t{0}));
  }
  figures.Compare("the cash report's \"Всього продано\"", total,
                  summary.value("Всього продано", std::int64_t{0}));
  std::map<std::string, std::int64_t> reported;
  for (const json& row : day.reports["sold"]) {
    reported[row["code"]] += row["amount"].get<std::int64_t>();
  }
  std::erase_if(sold, [](const auto& entry) { return entry.second == 0; });
  std::erase_if(reported, [](const auto& entry) { return entry.second == 0; });
  figures.Compare("the cash report's goods sold (thousandths, by code)", json(sold), json(reported));
  std::map<std::string, std::int64_t> statistics;
  for (const auto& [code, amount] : day.reports["sales_statistics"].items()) {
    if (amount.get<std::int64_t>() != 0) {
      statistics[code] = amount;
    }
  }
  figures.Compare("the sales statistics (thousandths, by code)", json(sold), json(statistics));
}

// The back office lists the repair desk's repairs of the day, each finished, handed back and paid,
// the runs so far together; the shop's repairs before the day, up to `last_earlier`, are not the day's.
void CheckRepairWorks(const TDay& day, const json& all_repairs, std::int64_t last_earlier,
                      TFigures& figures) {
  std::set<std::string> listed;
  for (const json& repair : day.reports["repairs"]) {
    if (repair["id"].get<std::int64_t>() > last_earlier) {
      listed.insert(repair.dump());
    }
  }
  std::set<std::string> expected;
  for (const json& repair : all_repairs) {
    expected.insert(
        json{{"id", repair["id"]}, {"kop", repair["kop"]}, {"returned", true}, {"success", true}}.dump());
  }
  figures.Compare("the back office's repair works of the day", json(expected), json(listed));
}

// The repair desk's day cash report adds the day's repairs, the runs so far together, to what it
// showed before the day.
void CheckRepairDayReport(const json& before, const TDay& day, const json& all_repairs, TFigures& figures) {
  const auto total = [](const json& report) {
    std::int64_t kop = 0;
    for (const json& row : report["rows"]) {
      kop += row["kop"].get<std::int64_t>();
    }
    return kop;
  };
  std::int64_t repaired = 0;
  for (const json& repair : all_repairs) {
    repaired += repair["kop"].get<std::int64_t>();
  }
  figures.Compare("the repair desk's day report: repairs handed back",
                  before["rows"].size() + all_repairs.size(), day.repair_report["rows"].size());
  figures.Compare("the repair desk's day report: paid for repairs", total(before) + repaired,
                  total(day.repair_report));
}

// The back office's stock now shows the stock of every goods item the day moved.
void CheckStockNow(const TDay& day, TFigures& figures) {
  std::map<std::string, std::int64_t> expected;
  std::map<std::string, std::int64_t> shown;
  for (const auto& [code, amount] : StockDelta(day)) {
    expected[code] = day.stock_after.at(code);
    shown[code] = day.reports["stock_now"].value(code, std::int64_t{0});
  }
  figures.Compare("the stock now of the goods the day moved (thousandths, by code)", json(expected),
                  json(shown));
}

// The back office's café day report shows the bar's paid orders of the day, the runs so far together,
// and its shift closed by the bar's hand-over.
void CheckCafeReport(const TDay& day, std::int64_t bar_paid, TFigures& figures) {
  const json& cafe = day.reports["cafe_day"];
  figures.Compare("the café day report's paid orders", bar_paid, cafe["paid_kop"]);
  figures.Compare("the café day report's shift", "Зміну закрито", cafe["status"]);
}

void CheckBarAndRepair(TShopNetwork& shop, const TDay& day, TFigures& figures) {
  for (const json& order : day.bar["orders"]) {
    std::int64_t lines = 0;
    for (const json& line : order["lines"]) {
      lines += line["kop"].get<std::int64_t>();
    }
    const std::string name = "the bar's order " + order["id"].dump();
    figures.Compare(name + ": its state", 5, order["state"]);
    figures.Compare(name + ": its sum against its lines", lines, order["kop"]);
    figures.Compare(name + ": closed with the bar's day", std::vector<std::string>{"1"},
                    shop.Rows("select day_closed from cbr_order_head where id = " + order["id"].dump()));
  }
  std::int64_t lines = 0;
  for (const json& line : day.repair["lines"]) {
    lines += line["kop"].get<std::int64_t>();
  }
  figures.Require("the repair is finished and handed back",
                  day.repair["success"].get<bool>() && day.repair["returned"].get<bool>());
  figures.Compare("the repair's sum against its works and parts", lines, day.repair["kop"]);
}

// A line of a log that reports a fault.
bool ErrorLine(const std::string& line) {
  for (const char* mark : {"raised error", "Assert error", " ### ", "Rollback failed", "Shutdown:", "rror",
                           "failed", "Failed", "Помилка", "помилка", "Не вдалося", "не вдалося"}) {
    if (line.find(mark) != std::string::npos) {
      return true;
    }
  }
  return false;
}

void CheckLogs(const TShopNetwork& shop, const std::vector<std::string>& killed_logs, TFigures& figures) {
  for (const TWorkstation* workstation : shop.Workstations()) {
    std::string text = TShopNetwork::LogOf(*workstation);
    // What a killed run wrote while the service held its answer back is the record of that outage.
    for (const std::string& killed : killed_logs) {
      if (const auto at = text.find(killed); !killed.empty() && at != std::string::npos) {
        text.erase(at, killed.size());
      }
    }
    std::string first_error;
    for (std::size_t start = 0; start < text.size() && first_error.empty();) {
      const auto end = text.find('\n', start);
      const std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
      if (ErrorLine(line)) {
        first_error = line;
      }
      start = end == std::string::npos ? text.size() : end + 1;
    }
    figures.Require("the log of " + workstation->name + " is free of errors", first_error.empty(),
                    first_error);
  }
}

// The figures a run of the day must repeat exactly.
json RunTotals(TShopNetwork& /*shop*/, const TDay& day) {
  // The day's own stock moves: the café's orders paid before the first day closed with it only.
  std::map<std::string, std::int64_t> stock = StockDelta(day);
  for (const json& line : day.bar_earlier_lines) {
    stock[line["code"]] += line["amount"].get<std::int64_t>();
  }
  std::erase_if(stock, [](const auto& entry) { return entry.second == 0; });
  json totals = {{"stock", stock}};
  for (int desk = 0; desk < 2; ++desk) {
    totals["desk " + std::to_string(desk + 1)] = ShiftByChecks(day.checks[desk], day.cash[desk]);
  }
  json bar = json::array();
  for (const json& order : day.bar["orders"]) {
    bar.push_back(order["kop"]);
  }
  totals["bar"] = bar;
  totals["repair"] = day.repair["kop"];
  return totals;
}

TEST(ShopDayTest, EveryProgramsFiguresAgreeAndAKilledCashDeskRecoversTheSameDay) {
  const auto server = testsupport::LoopbackServer();
  ASSERT_TRUE(server) << "the fbserver fixture is not running (TORNEL_FBSERVER_DIR)";
  TShopNetwork shop(*server);
  const json repair_report_before = shop.Run(shop.repair(), "day-report", {kRepairLogin});
  const std::int64_t last_earlier_repair =
      std::stoll(shop.Rows("select coalesce(max(id), 0) from int_repair").at(0));
  const std::string last_earlier_document = shop.Rows("select coalesce(max(id), 0) from rro_docs").at(0);
  std::vector<std::string> killed_logs;
  json all_checks = json::array();
  json all_repairs = json::array();
  // The café's day report counts the orders paid today before the day began as well.
  const std::string paid_before = shop.Rows(
                                          "select first 1 cast(coalesce(out_mon, 0) * 100 as bigint) from "
                                          "cbr_get_dailyreport_general(current_date, " +
                                          std::to_string(kStorage) + ")")
                                      .at(0);
  std::int64_t bar_paid = std::stoll(paid_before);
  json first_totals;
  for (const bool kill : {false, true}) {
    SCOPED_TRACE(kill ? "the day again, cash desk 1 killed" : "the day");
    const TDay day = RunDay(shop, kill, killed_logs);
    for (const json& checks : day.checks) {
      Append(all_checks, checks);
    }
    for (const json& order : day.bar["orders"]) {
      bar_paid += order["kop"].get<std::int64_t>();
    }
    TFigures figures;
    CheckStock(shop, day, figures);
    CheckShifts(shop, day, figures);
    CheckFiscalDocuments(shop, day, last_earlier_document, figures);
    CheckReports(day, all_checks, figures);
    CheckBarAndRepair(shop, day, figures);
    CheckCafeReport(day, bar_paid, figures);
    CheckStockNow(day, figures);
    all_repairs.push_back(day.repair);
    CheckRepairWorks(day, all_repairs, last_earlier_repair, figures);
    CheckRepairDayReport(repair_report_before, day, all_repairs, figures);
    CheckLogs(shop, killed_logs, figures);
    const json totals = RunTotals(shop, day);
    if (kill) {
      figures.Compare("the second day's totals against the first's", first_totals, totals);
    }
    first_totals = totals;
    ASSERT_TRUE(figures.Agree()) << figures.FirstDisagreement();
  }
}

}  // namespace
}  // namespace shop_day
