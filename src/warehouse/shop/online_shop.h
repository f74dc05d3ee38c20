#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "common/core/ecommerce/export_ecommerce.h"
#include "fb/transaction.h"

namespace warehouse {

// The queue of goods for the online shop, with their names, sale price and stock.
extern const char* const kExportQueueSelect;
extern const char* const kExportQueueRefresh;
extern const char* const kExportQueueInsert;
extern const char* const kExportQueueUpdate;
extern const char* const kExportQueueDelete;

// The goods parameter that keeps a goods item's id in the shop: the next export updates it.
inline constexpr const char* kMagentoIdTag = "ІД у базі Magento";
inline constexpr const char* kMagentoGroupTag = "Група у базі Magento";

// A queue row as the export reads it.
struct TShopQueueRow {
  int tovar_id = 0;
  std::string code;
  std::string name;
  std::string sec_name;
  base::Currency price;
  base::Currency amount;
};

// The whole queue, in the order the window shows it.
std::vector<TShopQueueRow> ShopQueue(fb::Transaction& read);

// The id of the parameter that keeps the shop's product id, made when there is none yet.
int EnsureMagentoTag(fb::Transaction& write);

// Fills the data module with one goods item: the row's own fields, its parameters mapped to the book
// attributes, the shop's id when the goods has one, its category (the goods' own, else the default),
// its description and its picture (its photo, else the default picture when there is one).
struct TShopExportDefaults {
  int group_id = 0;
  // The default picture as Base64, read once from its file; empty when there is none.
  std::string picture;
};
void PrepareItem(fb::Transaction& read, const TShopQueueRow& row, const TShopExportDefaults& defaults,
                 common::TdtmExportECommerce& module);

// The shop's id of the goods stored as its parameter, one row whether new or updated.
void StoreMagentoId(fb::Transaction& write, int tovar_id, int tag_id, int magento_id);

// The picture file as Base64, empty when it cannot be read.
std::string PictureFileBase64(const std::filesystem::path& file);

// Queue fillers: every goods item of the groups, everything a supplier delivered in posted
// deliveries; a goods item already queued stays once.
void QueueShopGroups(fb::Transaction& write, const std::vector<int>& groups);
void QueueSupplierGoods(fb::Transaction& write, int supplier);
void ClearShopQueue(fb::Transaction& write);
void ResetProcessed(fb::Transaction& write);
void MarkProcessed(fb::Transaction& write, int tovar_id);

}  // namespace warehouse
