#pragma once

#include <optional>
#include <string>
#include <vector>

#include "fb/value.h"

namespace fb {
class Attachment;
class Transaction;
}  // namespace fb

namespace common {

// Goods types of R_TOVAR.TTYPE.
enum class TGoodsType {
  kGoods = 1,
  kService = 2,
  kArchived = 3,  // a deleted goods item stays readable under this type
  kPriceList = 4,
  kContainer = 5,
  kCurrency = 6,
  kKit = 7,
  kGiftCertificate = 8,
};

// Captions of the goods types, type 1 first.
const std::vector<std::string>& GoodsTypeCaptions();
// Currencies and gift certificates are never reordered, so they have no minimum stock.
bool GoodsTypeHasMinimum(int type);

// One row of R_TOVAR as the goods card edits it.
struct TGoodsRecord {
  int id = 0;  // 0: not stored yet
  std::string name;
  std::string sec_name;
  std::string short_desc;
  int type = static_cast<int>(TGoodsType::kGoods);
  fb::Value measure_id;  // null: no unit
  fb::Value min_amount;
  fb::Value opt_amount;
  fb::Value term_good;
  fb::Value term_warn;
  bool divisible = false;
  std::string description;
  // The stored photo bytes; nullopt keeps what is stored.
  std::optional<std::string> photo;
};

// The goods row; std::runtime_error when there is none.
TGoodsRecord LoadGoods(fb::Transaction& transaction, int id);
// The stored photo bytes (empty when none).
std::string LoadGoodsPhoto(fb::Transaction& transaction, int id);
// The groups the goods item belongs to.
std::vector<int> GoodsGroups(fb::Transaction& transaction, int id);
// Whether the goods item has a code of its own (documents book by code).
bool GoodsHasCode(fb::Transaction& transaction, int id);

// Stores the row and replaces its group links in one transaction, so a failure leaves the item as
// it was and never without its groups. Returns the id (a new one from GEN_R_TOVAR_ID for id 0).
int SaveGoods(fb::Attachment& attachment, const TGoodsRecord& goods, const std::vector<int>& groups);

// Gives the goods item its in-store EAN-13 code (built from its id) unless it already carries it;
// returns the code.
std::string GenerateGoodsCode(fb::Attachment& attachment, int tovar_id);

// Links the goods item to that group only, in one transaction.
void MoveGoodsToGroup(fb::Attachment& attachment, int tovar_id, int group_id);

}  // namespace common
