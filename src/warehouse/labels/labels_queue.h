#pragma once

#include <optional>
#include <string>
#include <vector>

#include "base/numbers/currency.h"
#include "common/core/settings/settings_node.h"
#include "fb/transaction.h"

namespace warehouse {

// What a queue line prints: a barcode label or a price tag.
enum class TPrintType { kLabel = 1, kPriceTag = 2 };

// Price tags go twenty to a sheet whatever the label format.
inline constexpr int kPriceTagsPerSheet = 20;

// A label format of the configuration: labels on one sheet, and how the choice shows it.
struct TLabelFormat {
  int size = 0;
  std::string description;
};

// The formats under `printer`/`LabelSizes` of the Behaviour settings (the "Label" entries of its
// `formats`, in order) and the size chosen there.
struct TLabelFormats {
  std::vector<TLabelFormat> formats;
  int selected = 0;
};
TLabelFormats ReadLabelFormats(const common::TSettingsNode& printer);

// "В черзі 130 етикеток на 2 листах; 65 етикеток на останньому листі." and the price tags after it.
std::string LabelsTotalText(int labels, int labels_per_sheet, int price_tags);

extern const char* const kPrintListSelect;
extern const char* const kPrintListRefresh;
extern const char* const kPrintLineInsert;
extern const char* const kPrintLineUpdate;
extern const char* const kPrintLineDelete;
// The rows the templates print: labels (with the skipped ones and the gaps) and price tags.
extern const char* const kPrintLabelsSelect;
extern const char* const kPrintTagsSelect;

// Copies of each print type in the queue.
struct TQueuedCopies {
  int labels = 0;
  int price_tags = 0;
};
TQueuedCopies QueuedCopies(fb::Transaction& read);

// A goods code's name and sale price; nothing for a code no goods has.
struct TCodeInfo {
  int tovar_id = 0;
  std::string name;
  std::optional<double> sell_price;
};
std::optional<TCodeInfo> GoodsOfCode(fb::Transaction& read, const std::string& code);

// The stock of a code over every storage and its newest sale price, for the status bar.
std::string StockLineText(fb::Transaction& read, const std::string& code, const std::string& name);

// The goods of the groups, each once, at their sale prices, as lines of the print type.
void QueueGroups(fb::Transaction& write, const std::vector<int>& groups, TPrintType type);
// Whether some line prints the other type; the conversion gives every line this one.
bool AnyLineOfOtherType(fb::Transaction& read, TPrintType type);
void ConvertQueue(fb::Transaction& write, TPrintType type);
void ClearQueue(fb::Transaction& write);

// Saved queues: the live ones by name; a name saved again replaces the queue it named.
struct TSavedQueue {
  int id = 0;
  std::string name;
};
std::vector<TSavedQueue> SavedQueues(fb::Transaction& read);
int SaveCurrentQueue(fb::Transaction& write, const std::string& name, int user_id, int storage_id,
                     int cashdesk_id);
// The saved lines at the prices of today.
void LoadSavedQueue(fb::Transaction& write, int queue_id);
// The saved lines at their saved prices, after the current ones.
void AppendSavedQueue(fb::Transaction& write, int queue_id);

// The goods whose documents the history shows for a code: the goods its deliveries name, else the
// goods the code belongs to.
std::optional<int> HistoryGoodsOfCode(fb::Transaction& read, const std::string& code);

}  // namespace warehouse
