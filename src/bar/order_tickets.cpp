/*
 * Splits an order's unsent lines into a kitchen ticket and a bar ticket, prints each and records
 * which lines went out. SendToKitchen drives it: it reads the lines once, then for each printer
 * builds the heading, adds the dishes, prints, and marks the lines only after success. Reading and
 * marking run in transactions of their own, so none is held open during printing. The free
 * functions parse the printer setting and word the result for the waiter.
 */
#include "bar/order_tickets.h"

#include "base/numbers/format_float.h"
#include "base/numbers/format_settings.h"
#include "common/core/sql/bound_sql.h"
#include "common/core/sql/own_transaction.h"
#include "fb/statement.h"
#include "fb/transaction.h"

namespace bar {
namespace {

using common::InOwnTransaction;
using common::RunBound;

constexpr const char* kRule = "--------------------------------";
constexpr std::string_view kFilePrefix = "file:///";

// Null becomes an empty string; a dish name can be null, as the goods are joined with a left join.
std::string Text(fb::Statement& row, std::size_t column) {
  return row.IsNull(column) ? std::string() : row.Get(column).AsString();
}

}  // namespace

std::string PrintedTicketsText(const TOrderTickets::TOutcome& outcome) {
  if (outcome.printed.empty()) {
    return "Нових страв для друку немає: усе з цього чека вже надіслано.";
  }
  std::string text;
  for (const TOrderTickets::TTicket& ticket : outcome.printed) {
    // Tickets are separated by a line break, with none before the first.
    text += text.empty() ? "" : "\r\n";
    text += std::string("Надіслано ") + (ticket.at_bar ? "на бар" : "на кухню") + " (принтер " +
            ticket.printer + "): ";
    for (std::size_t i = 0; i < ticket.dishes.size(); ++i) {
      text += (i == 0 ? "" : ", ") + ticket.dishes[i];
    }
    text += ".";
  }
  return text;
}

// For example, "kitchen:9100/hot" gives the host "kitchen/hot" and the port 9100. The queue stays
// attached to the host because ReconfigurePrinter splits it off itself.
TPrinterAddress ParsePrinterAddress(const std::string& setting) {
  // A file setting passes through whole, since ReconfigurePrinter looks for the same prefix.
  if (setting.compare(0, kFilePrefix.size(), kFilePrefix) == 0) {
    return {setting, 0};
  }
  // The queue is cut off before the colon is searched for, so a colon in a queue name is not taken
  // for a port.
  const auto slash = setting.find('/');
  const std::string host_port = setting.substr(0, slash);
  const std::string queue = slash == std::string::npos ? std::string() : setting.substr(slash);
  const auto colon = host_port.rfind(':');
  if (colon == std::string::npos) {
    return {host_port + queue, 0};
  }
  int port = 0;
  // A port that is no number, as in "kitchen:abc", becomes 0, which the print client turns into
  // its default port.
  try {
    port = std::stoi(host_port.substr(colon + 1));
  } catch (const std::exception&) {
    port = 0;
  }
  return {host_port.substr(0, colon) + queue, port};
}

std::vector<TOrderTickets::TLine> TOrderTickets::LinesToSend(int order_id) {
  return InOwnTransaction(attachment_, [&](fb::Transaction& t) {
    std::vector<TLine> lines;
    // The bar flag comes from an exists test rather than a join, so goods made at several counters
    // still give one row per order line. States below 2 are those not sent yet.
    fb::Statement rows = RunBound(
        t,
        "select b.id, t.name, b.tovar_amount, iif(exists (select 1 from cbr_production_places pp "
        "join cbr_places p on p.id = pp.place_id where pp.product_id = b.tovar_id and p.place_type = 6 "
        "and p.deleted = 0), 1, 0) from cbr_order_body b left join r_tovar t on t.id = b.tovar_id "
        "where b.head_id = :ID and b.deleted = 0 and b.pos_state < 2 order by b.paper_pos, b.id",
        {{"ID", order_id}});
    while (rows.Fetch()) {
      lines.push_back({static_cast<int>(rows.Get(0).AsInt64()), Text(rows, 1), rows.Get(2).AsDouble(),
                       rows.Get(3).AsInt64() == 1});
    }
    return lines;
  });
}

std::vector<std::string> TOrderTickets::Heading(int order_id, const char* place) {
  return InOwnTransaction(attachment_, [&](fb::Transaction& t) {
    // Date and time come from the database server, not this computer. The day and month are padded
    // to two digits, and the first five characters of the time leave hours and minutes.
    fb::Statement head = RunBound(t,
                                  "select o.order_number, o.table_name, o.waiter_name, "
                                  "lpad(extract(day from current_timestamp), 2, '0') || '.' || "
                                  "lpad(extract(month from current_timestamp), 2, "
                                  "'0') || '.' || extract(year from current_timestamp) || ' ' || "
                                  "substring(cast(current_time as varchar(13)) "
                                  "from 1 for 5) from vw_cbr_order_head o where o.id = :ID",
                                  {{"ID", order_id}});
    std::vector<std::string> lines{place};
    // If the order is not found, the heading is just the place and the rule.
    if (head.Fetch()) {
      lines.push_back("Замовлення № " + Text(head, 0) + ", столик " + Text(head, 1));
      lines.push_back("Офіціант: " + Text(head, 2));
      lines.push_back(Text(head, 3));
    }
    lines.emplace_back(kRule);
    return lines;
  });
}

bool TOrderTickets::Print(const std::string& printer, const std::vector<std::string>& ticket,
                          std::string& error) {
  const TPrinterAddress address = ParsePrinterAddress(printer);
  // Both tickets go through one client, so the address is set and the old lines are dropped before
  // each.
  printer_.ReconfigurePrinter(address.host, address.port);
  printer_.PrepareCheck();
  for (const std::string& line : ticket) {
    printer_.AddCheckLine(line);
  }
  // Failure arrives in two ways, as a result other than kPrinted or as an exception, which a
  // virtual printer file raises. Both end as false with a reason in error.
  try {
    if (printer_.PrintCheck() == TdtmPrintClient::kPrinted) {
      return true;
    }
    error = printer_.ErrorList().empty() ? "the printer is busy" : printer_.ErrorList().back();
  } catch (const std::exception& failure) {
    error = failure.what();
  }
  return false;
}

void TOrderTickets::MarkSent(const std::vector<int>& line_ids) {
  InOwnTransaction(attachment_, [&](fb::Transaction& t) {
    for (const int id : line_ids) {
      // The state test keeps a line that has meanwhile moved past 2 from being set back.
      common::ExecuteBound(t, "update cbr_order_body set pos_state = 2 where id = :ID and pos_state < 2",
                           {{"ID", id}});
    }
  });
}

TOrderTickets::TOutcome TOrderTickets::SendToKitchen(int order_id, const TBarRules& rules) {
  TOutcome outcome;
  if (rules.kitchen_printer.empty() && rules.bar_printer.empty()) {
    return outcome;
  }
  const std::vector<TLine> lines = LinesToSend(order_id);
  for (const bool at_bar : {false, true}) {
    // The bar's lines go to the kitchen when the bar has no printer of its own.
    if (at_bar && rules.bar_printer.empty()) {
      continue;
    }
    const std::string& printer = at_bar ? rules.bar_printer : rules.kitchen_printer;
    // With only a bar printer set, the kitchen's lines are passed over here and stay unsent.
    if (printer.empty()) {
      continue;
    }
    std::vector<std::string> ticket = Heading(order_id, at_bar ? "Бар" : "Кухня");
    TTicket printed{at_bar, printer, {}};
    std::vector<int> ids;
    for (const TLine& line : lines) {
      const bool to_bar = line.at_bar && !rules.bar_printer.empty();
      if (to_bar != at_bar) {
        continue;
      }
      const std::string amount = base::FloatToStr(line.amount, base::UkrainianFormatSettings());
      ticket.push_back(line.name + "  x " + amount);
      printed.dishes.push_back(line.name + " x " + amount);
      ids.push_back(line.id);
    }
    // No lines for this place means no ticket, rather than one with a bare heading.
    if (ids.empty()) {
      continue;
    }
    ticket.emplace_back(kRule);
    std::string error;
    if (Print(printer, ticket, error)) {
      // Marking follows printing, so the lines of a failed ticket are picked up again by the next
      // call. With three kitchen lines failing and one bar line printed, sent is 1 and there is
      // one error.
      MarkSent(ids);
      outcome.sent += static_cast<int>(ids.size());
      outcome.printed.push_back(std::move(printed));
    } else {
      outcome.errors.push_back(error);
    }
  }
  return outcome;
}

}  // namespace bar
