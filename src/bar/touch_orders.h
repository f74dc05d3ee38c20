#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "bar/bar_orders.h"
#include "fb/attachment.h"
#include "fb/value.h"

namespace bar {

// A place of the touch screen's plan: a table of a hall, or a bar counter of the café.
struct TPlanPlace {
  int id = 0;
  int hall_id = 0;
  std::string hall_name;
  std::string name;
  std::optional<int> state;
  double order_summ = 0;
  bool bar = false;
};

// A check of a table, as "Перенести в інший чек" lists them.
struct TTableCheck {
  int id = 0;
  std::string number;
};

// The orders of the touch screen: checks per table, their dishes, and the tables of the plan.
// Every operation is one transaction of its own.
class TTouchOrders {
 public:
  TTouchOrders(fb::Attachment& attachment, TBarDesk desk) : attachment_(attachment), desk_(desk) {}

  // The desk's tables hall by hall, then its bar counters, with the sum of their open checks.
  std::vector<TPlanPlace> PlanPlaces();
  // A new check at a table, taken by the waiter.
  int NewCheck(int table_id, int waiter_id);
  // The dishes into the check: goods and count each, all of them or none.
  void AddDishes(int check_id, const std::vector<std::pair<int, double>>& dishes, int waiter_id);
  fb::Value LineWaiter(int line_id);
  // The table's open checks of the current shift by number: a paid check takes no more dishes.
  std::vector<TTableCheck> TableChecks(int table_id);
  // The dishes into another check of the table, all of them or none.
  void MoveDishes(const std::vector<int>& line_ids, int check_id);
  // The check at another table of the desk.
  void MoveCheck(int check_id, int table_id);
  void SetVisitors(int check_id, int visitors);
  // The check paid, its dishes with it.
  void CloseCheck(int check_id);
  // A paid check open again: it and its dishes back at "sent to the kitchen".
  void ReopenCheck(int check_id);
  // The client of a card, when the shop knows the client; false when not.
  bool SetClient(int check_id, int client_id);

  // The plan's tables: a new one in a hall, renamed, deleted (only marked so).
  int AddTable(int hall_id, const std::string& name);
  void RenameTable(int table_id, const std::string& name);
  void DeleteTable(int table_id);

 private:
  fb::Attachment& attachment_;
  TBarDesk desk_;
};

}  // namespace bar
