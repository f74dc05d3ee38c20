#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "base/numbers/currency.h"
#include "common/core/shop/field_labels.h"
#include "fb/attachment.h"
#include "fb/value.h"

namespace bar {

// Where the bar works: its cash desk (also the id of its own place), storage and internal
// counterparty.
struct TBarDesk {
  int cashdesk_id = 0;
  int storage_id = 0;
  int contractor_id = 0;
};

// The orders of the latest shift at a desk, by the parameters CASHDESK, WAITER_ID (null: every
// waiter's) and SHOWCLOSED, newest first.
extern const char* const kOrderHeadsSelect;
// The live lines of the current order, with the settings' extra line of the select after them.
std::string OrderLinesSelect(const std::string& filter);
// Their captions and default columns.
std::span<const common::TFieldLabel> OrderHeadLabels();
std::span<const common::TFieldLabel> OrderLineLabels();
// The times of an order (taken, served, paid) as the lists show them: hours and minutes of the shift.
inline constexpr const char* kOrderTimeFields[] = {"ORDER_TIME", "ORDER_DONE", "ORDER_PAYED"};
inline constexpr const char* kOrderTimeFormat = "hh:nn";

// A table of the desk: its hall and its state (the lowest of its orders', none when it has none).
struct TTableState {
  int table_id = 0;
  std::int64_t hall = 0;
  std::string name;
  std::optional<int> state;
};

// How long a table has waited: the lowest state of its unpaid orders and the oldest one's time.
struct TTableWait {
  int table_id = 0;
  std::optional<int> state;
  std::optional<fb::Timestamp> since;
};

// An advance booking of an order.
struct TDeposit {
  int order_id = 0;
  fb::Date order_date;
  fb::Time order_time;
  base::Currency sum;
  std::string note;
  int operator_id = 0;
};

// The orders of the bar as the database keeps them. Every operation is one transaction of its own:
// what it changes is stored whole or not at all.
class TBarOrders {
 public:
  TBarOrders(fb::Attachment& attachment, TBarDesk desk) : attachment_(attachment), desk_(desk) {}

  // The server's hour, which decides whether a login opens the cash day.
  int ServerHour();
  // From 07:00 the first login of the day at the cash desk opens its day; true when this one did.
  bool OpenCashDay(int worker_id, int server_hour);
  // The shift the orders belong to: the latest cash day.
  std::optional<fb::Date> ShiftDate();

  // A new order at the cash desk's own place, taken by the waiter.
  int NewOrder(int waiter_id);
  // A line of one piece of the goods with that code; the database fills goods and prices.
  int AddLine(int order_id, const std::string& code);
  void SetLineAmount(int line_id, double amount);
  void SetLinePrice(int line_id, double price);
  void DeleteLine(int line_id);
  // Deletes the order and records who did it.
  void DeleteOrder(int order_id, int worker_id, const std::string& audit_text);

  int OrderState(int order_id);
  fb::Value OrderWaiter(int order_id);
  // The state; for payment by a waiter the order also becomes the waiter's at this cash desk.
  void SetOrderState(int order_id, int state, std::optional<int> paying_waiter = std::nullopt);
  void SetClient(int order_id, int client_id);
  // Lines below "served" become served.
  void MarkLinesReady(int order_id);
  void MarkOrderPaid(int order_id);

  // The newest order of the shift on the table is taken (states 1 to 4).
  bool TableOccupied(int table_id);
  void MoveOrder(int order_id, int table_id);
  // Moves the lines to the table's open order: all of them or, when the table has none or a line
  // fails, none. False when nothing moved.
  bool MoveLines(const std::vector<int>& line_ids, int table_id);

  // The desk's tables in the order they are laid out, hall after hall.
  std::vector<TTableState> Tables();
  // The waits of the desk's tables in the latest shift.
  std::vector<TTableWait> TableWaits();
  // Every table of the bar: id and name.
  std::vector<std::pair<std::string, std::string>> TableNames();
  // The unit the goods are measured in.
  int MeasureOf(const fb::Value& goods_id);

  // Books the order for a later day and records the deposit as incoming cash.
  void SaveDeposit(const TDeposit& deposit);
  // A copy of the order and its live lines in the document history.
  void SaveDocToHistory(int order_id);

 private:
  fb::Attachment& attachment_;
  TBarDesk desk_;
};

}  // namespace bar
