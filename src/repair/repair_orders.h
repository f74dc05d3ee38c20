#pragma once

#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/core/shop/field_labels.h"
#include "fb/attachment.h"
#include "fb/value.h"

namespace data {
class DataSet;
class SqlDataSet;
}  // namespace data

namespace repair {

// The statements of the repair window's datasets: the open orders and today's, and the live work and
// part lines of the current one.
void ConfigureRepairHeads(data::SqlDataSet& heads);
void ConfigureRepairLines(data::SqlDataSet& lines);
// Their captions and default columns.
std::span<const common::TFieldLabel> RepairHeadLabels();
std::span<const common::TFieldLabel> RepairLineLabels();
// The times of a repair (accepted, handed back, due) as the list shows them.
inline constexpr const char* kRepairTimeFields[] = {"INC_REPAIR_TIME", "OUT_REPAIR_TIME", "REPAIR_BEFORE"};
inline constexpr const char* kRepairTimeFormat = "dd.mm.yy hh:nn";

// Where the repair desk works and who is logged in there.
struct TRepairDesk {
  int storage_id = 0;
  int cashdesk_id = 0;
  int contractor_id = 0;
};

// What the acceptance dialog gives of an item.
struct TRepairItem {
  int tovar_id = 0;
  std::string tovar_state;
  std::string tovar_serial;
  std::string defect;
  std::string note;
  std::string note2;
  std::string client_name;
  std::string client_phone;
  std::string client_address;
  // The device's access password: stored for the master, never logged.
  std::string client_password;
  std::string client_cloud_id;
  std::string complectation;
  std::optional<fb::Timestamp> repair_before;
  int priority = 0;
  int preorder_status = 0;
  // Brought again.
  bool repeat = false;
};

// What the desk cannot accept an item without: the goods, the client, the declared defect and a
// phone an SMS can go to. The first one missing, with the text that says so.
enum class TItemField { kGoods, kClient, kDefect, kPhone };
struct TItemProblem {
  TItemField field;
  std::string message;
};
std::optional<TItemProblem> CheckRepairItem(const TRepairItem& item);

// Input the repair orders refuse; nothing of it was stored.
class TRepairItemError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Which price of a line is set: the price of one piece, or what the client pays for the line.
enum class TLinePrice { kPrice, kToPay };

// Flags of an order head.
struct TRepairState {
  bool finished = false;
  bool success = false;
  bool committed = false;
  fb::Value cancel_reason;
};

// The item of the current order head, as the acceptance form edits it.
TRepairItem ItemOfHead(const data::DataSet& heads);
// The item of a new order made from an earlier one: its goods id, serial, state, defect, note,
// second note, client name and phone.
TRepairItem ItemToClone(const std::vector<fb::Value>& repair);

// What stepping an order back did.
enum class TStepBack { kReopened, kUnfinished, kNeedsLogin };

// The repair orders as the database keeps them. Every operation is one transaction of its own.
class TRepairOrders {
 public:
  TRepairOrders(fb::Attachment& attachment, TRepairDesk desk) : attachment_(attachment), desk_(desk) {}

  // Both refuse an item CheckRepairItem finds wanting (TRepairItemError).
  int Accept(const TRepairItem& item, int operator_id);
  void Edit(int repair_id, const TRepairItem& item, int operator_id);
  // A line of one piece of the goods with that code, by that master (or none).
  int AddLine(int repair_id, const std::string& code, std::optional<int> master = std::nullopt);
  void SetLineAmount(int line_id, double amount);
  // A negative price is refused (TRepairItemError) and the line stays as it was.
  void SetLinePrice(int line_id, TLinePrice which, double price);
  void DeleteLine(int line_id);
  void UndeleteLines(int repair_id);
  int LineCount(int repair_id);

  TRepairState State(int repair_id);
  // Every line gets the master; the order is finished with success.
  void FinishWithSuccess(int repair_id, int master);
  // The order is finished without success for the reason; lines without a master get this one, and
  // an order without lines gets one line of `cancel_code` that costs the client nothing.
  void FinishWithRefusal(int repair_id, int master, int reason, const std::string& cancel_code);
  // Hands the item back in the worker's name; false when it was handed back already.
  bool ReturnToClient(int repair_id, int worker_id);
  // A returned order is reopened, a finished one unfinished; only an accepted one is deleted, and
  // that needs a login first (DeleteRepair).
  TStepBack StepBack(int repair_id);
  void DeleteRepair(int repair_id);
  void SetAmountToPay(int repair_id, double amount);

  // The stock of the goods under the code at the desk's storage, with the goods' name, minimum and kind.
  struct TCodeRest {
    double rest = 0;
    std::string name;
    double minimum = 0;
    int kind = 0;
  };
  TCodeRest RestOfCode(const std::string& code);

  // The goods code of the refusal line (`REPAIR_CANCEL_CODE`), the SMS account's balance text.
  std::string Setting(const std::string& key);

 private:
  fb::Attachment& attachment_;
  TRepairDesk desk_;
};

}  // namespace repair
