#pragma once

#include <string>
#include <utility>
#include <vector>

#include "bar/bar_orders.h"
#include "base/numbers/currency.h"
#include "fb/attachment.h"

namespace bar {

// A returnable container the bar takes back.
struct TContainerChoice {
  int container_id = 0;
  std::string name;
};

// What the bar does with its day apart from single orders: containers brought back, discounts,
// the day's figures and its close. Every operation is one transaction of its own.
class TBarDay {
 public:
  TBarDay(fb::Attachment& attachment, TBarDesk desk) : attachment_(attachment), desk_(desk) {}

  std::vector<TContainerChoice> Containers();
  // The container back in its storage and its deposit paid back in cash; the return's id.
  int TakeContainer(int container_id, int worker_id);
  // A discount of that sum spread over the order's lines.
  void SetDiscount(int order_id, base::Currency discount);
  // The day's short figures of the cash desk: name and value, a number in the desk's number format.
  std::vector<std::pair<std::string, std::string>> ShortStatistics();
  // Closes the latest cash day of the storage: its paid orders' goods leave the stock.
  int CloseDay();
  // What the paid orders that the day's close will book were paid: the bar's takings of the day, which
  // become no cash checks.
  base::Currency PaidOrdersToClose();

 private:
  fb::Attachment& attachment_;
  TBarDesk desk_;
};

}  // namespace bar
