#pragma once

#include <string>
#include <vector>

#include "bar/bar_orders.h"
#include "bar/bar_rules.h"
#include "bar/print_client.h"
#include "fb/attachment.h"

namespace bar {

// The lines of an order sent to the kitchen and the bar: each goods item made at a bar counter goes
// on the bar's ticket, every other one on the kitchen's. A line is sent once: after its ticket
// printed it is in the state "sent to the kitchen".
class TOrderTickets {
 public:
  // A ticket that printed: the bar's or the kitchen's, the printer's setting and its dish lines.
  struct TTicket {
    bool at_bar = false;
    std::string printer;
    std::vector<std::string> dishes;
  };
  struct TOutcome {
    int sent = 0;  // lines whose ticket printed
    std::vector<TTicket> printed;
    std::vector<std::string> errors;  // the reasons of the tickets that did not
  };

  TOrderTickets(fb::Attachment& attachment, TdtmPrintClient& printer)
      : attachment_(attachment), printer_(printer) {}

  // Prints the tickets of the order's lines not sent yet. Without a printer nothing is sent.
  TOutcome SendToKitchen(int order_id, const TBarRules& rules);

 private:
  struct TLine {
    int id = 0;
    std::string name;
    double amount = 0;
    bool at_bar = false;
  };
  std::vector<TLine> LinesToSend(int order_id);
  std::vector<std::string> Heading(int order_id, const char* place);
  bool Print(const std::string& printer, const std::vector<std::string>& ticket, std::string& error);
  void MarkSent(const std::vector<int>& line_ids);

  fb::Attachment& attachment_;
  TdtmPrintClient& printer_;
};

// What the waiter is told of the tickets printed: where each went with which dishes, one line each;
// that nothing new was left to send when none printed.
std::string PrintedTicketsText(const TOrderTickets::TOutcome& outcome);

// The host, port and queue of a printer setting "host[:port][/queue]".
struct TPrinterAddress {
  std::string host;  // with "/queue" when one was named
  int port = 0;
};
TPrinterAddress ParsePrinterAddress(const std::string& setting);

}  // namespace bar
