/*
 * Keeps the queue of goods to export to the online shop and turns a queued row into the fields of
 * the export module. Goods enter the queue by group, by supplier or through the insert statement,
 * ShopQueue reads them back, and PrepareItem fills the module for one of them. EnsureMagentoTag
 * gives the tag id that StoreMagentoId needs to keep the shop's id with the goods, and
 * MarkProcessed flags the row. The functions work in the caller's transaction and do not commit
 * it.
 */
#include "warehouse/shop/online_shop.h"

#include <charconv>
#include <fstream>
#include <iterator>

#include "common/core/shop/goods_store.h"
#include "common/core/sql/bound_sql.h"
#include "net/http_request.h"

namespace warehouse {
namespace {

using common::ExecuteBound;
using common::QueryBound;
using common::RunBound;

// The columns of the queue and the joins they need, written once for the list and its refresh. The
// stock is summed code by code: the codes in a condition on the stock view sum up every code of the shop.
#define SHOP_QUEUE_COLUMNS                                                                              \
  "select q.TOVAR_ID, q.TOVAR_CODE, t.NAME, t.SEC_NAME, "                                               \
  "(select first 1 a.SLL_PRICE from C_AGGRTOVAR a where a.TOVAR_CODE = q.TOVAR_CODE order by a.ID) as " \
  "SLL_PRICE, "                                                                                         \
  "(select coalesce(sum((select sum(g.TOVAR_AMOUNT) from M_TOVAR_AGG_SLOT g where g.TOVAR_CODE = "      \
  "d.TOVAR_CODE)), 0) from (select distinct a.TOVAR_CODE from C_AGGRTOVAR a where a.TOVAR_ID = "        \
  "q.TOVAR_ID) d) as AMOUNT, q.PROCESSED "                                                              \
  "from S_EXPORTECOMMERCE q left join R_TOVAR t on t.ID = q.TOVAR_ID "

// The whole text must be a number: "320" gives 320, while "320 p", an empty text or a value too
// large for int gives 0.
int NumberOf(const std::string& text) {
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size() ? value : 0;
}

// FromRaw takes the number at scale -4, so 12.50 is passed as 125000. Null becomes a default
// Currency.
base::Currency MoneyOf(const fb::Value& value) {
  return value.IsNull() ? base::Currency() : base::Currency::FromRaw(value.AsNumeric().Rescaled(-4).value);
}

std::string TextOf(const fb::Value& value) {
  return value.IsNull() ? std::string() : value.AsString();
}

}  // namespace

// ShopQueue reads these columns by position, so their order is part of the contract.
const char* const kExportQueueSelect = SHOP_QUEUE_COLUMNS "order by t.NAME, q.TOVAR_ID";
const char* const kExportQueueRefresh = SHOP_QUEUE_COLUMNS "where q.TOVAR_ID = :TOVAR_ID";
#undef SHOP_QUEUE_COLUMNS
// Queueing the same goods again replaces the code and adds no second row. PROCESSED is not listed,
// so an existing row keeps its flag.
const char* const kExportQueueInsert =
    "update or insert into S_EXPORTECOMMERCE (TOVAR_ID, TOVAR_CODE) values (:TOVAR_ID, :TOVAR_CODE) "
    "matching (TOVAR_ID)";
const char* const kExportQueueUpdate =
    "update S_EXPORTECOMMERCE set TOVAR_CODE = :TOVAR_CODE, PROCESSED = :PROCESSED where TOVAR_ID = "
    ":TOVAR_ID";
const char* const kExportQueueDelete = "delete from S_EXPORTECOMMERCE where TOVAR_ID = :TOVAR_ID";

std::vector<TShopQueueRow> ShopQueue(fb::Transaction& read) {
  fb::Statement queue = RunBound(read, kExportQueueSelect);
  std::vector<TShopQueueRow> rows;
  while (queue.Fetch()) {
    // The name is null when the goods record is gone, because of the left join, and the price is
    // null when no stock row has the code; the helpers turn both into plain values.
    rows.push_back({static_cast<int>(queue.Get(0).AsInt64()), TextOf(queue.Get(1)), TextOf(queue.Get(2)),
                    TextOf(queue.Get(3)), MoneyOf(queue.Get(4)), MoneyOf(queue.Get(5))});
  }
  return rows;
}

int EnsureMagentoTag(fb::Transaction& write) {
  // With several tags of this name the lowest ID wins, so repeated calls agree.
  const fb::Value existing =
      QueryBound(write, "select first 1 ID from TAG_NAMES where NAME = :NAME and TTYPE = 2 order by ID",
                 {{"NAME", kMagentoIdTag}});
  if (!existing.IsNull()) {
    return static_cast<int>(existing.AsInt64());
  }
  // The id is drawn before the insert so that it can be returned without reading the row back. A
  // rollback does not return it to the generator.
  const int id = common::QueryBoundInt(write, "select gen_id(GEN_TAG_NAMES_ID, 1) from rdb$database");
  ExecuteBound(write, "insert into TAG_NAMES (ID, NAME, TTYPE) values (:ID, :NAME, 2)",
               {{"ID", id}, {"NAME", kMagentoIdTag}});
  return id;
}

// The module is reused from item to item, so its fields are reset first; otherwise a tag missing
// here would leave the previous item's value in place.
void PrepareItem(fb::Transaction& read, const TShopQueueRow& row, const TShopExportDefaults& defaults,
                 common::TdtmExportECommerce& module) {
  module.ItemID = row.tovar_id;
  // Stays -1 unless the goods carry a stored shop id.
  module.ItemMagentoID = -1;
  module.ItemQuantity = row.amount;
  module.ItemPrice = row.price;
  module.ItemName = row.name;
  module.ItemCode = row.code;
  module.BookAuthor = row.sec_name;
  module.BookPublisher.clear();
  module.BookCover.clear();
  module.BookPrintType.clear();
  module.BookFormat.clear();
  module.ItemDesc.clear();
  module.ItemPicture.clear();
  module.BookYear = 0;
  module.BookPages = 0;
  // A starting value that the goods' own group tag, read below, may replace.
  module.GroupID = defaults.group_id;

  // A list parameter stores the id of its value: the value's own text is what the shop shows.
  fb::Statement tags =
      RunBound(read,
               "select n.NAME, c.TAG_VALUE, coalesce(v.TAG_VALUE, c.TAG_VALUE) from CR_TOVAR_TAGS c "
               "join TAG_NAMES n on n.ID = c.TAG_ID left join TAG_VALUES v on n.TTYPE = 1 and "
               "v.TAG_ID = c.TAG_ID and cast(v.ID as varchar(256)) = c.TAG_VALUE "
               "where c.TOVAR_ID = :TOVAR_ID",
               {{"TOVAR_ID", row.tovar_id}});
  while (tags.Fetch()) {
    const std::string name = TextOf(tags.Get(0));
    // The two id tags use the stored value; the descriptive ones use the resolved text. If a list
    // tag stores 7 and value 7 reads "A5", stored is "7" and text is "A5".
    const std::string stored = TextOf(tags.Get(1));
    const std::string text = TextOf(tags.Get(2));
    if (name == "Видавництво") {
      module.BookPublisher = text;
    } else if (name == "Обкладинка") {
      module.BookCover = text;
    } else if (name == "Рік видання") {
      module.BookYear = NumberOf(text);
    } else if (name == "Кількість сторінок") {
      module.BookPages = NumberOf(text);
    } else if (name == "Тип друку") {
      module.BookPrintType = text;
    } else if (name == "Формат") {
      module.BookFormat = text;
    } else if (name == kMagentoIdTag) {
      module.ItemMagentoID = stored.empty() ? -1 : NumberOf(stored);
    } else if (name == kMagentoGroupTag && !stored.empty()) {
      module.GroupID = NumberOf(stored);
    }
  }
  module.ItemDesc =
      TextOf(QueryBound(read, "select DESCR from R_TOVAR where ID = :ID", {{"ID", row.tovar_id}}));
  const std::string photo = common::LoadGoodsPhoto(read, row.tovar_id);
  module.ItemPicture = net::BytesToBase64(photo.data(), photo.size());
  // The default replaces a picture that is too short only if it is long enough itself; otherwise
  // the goods' own picture stays. Lengths are of Base64 text, where 3 bytes take 4 characters.
  if (module.ItemPicture.size() < common::TdtmExportECommerce::kMinPictureLength &&
      defaults.picture.size() >= common::TdtmExportECommerce::kMinPictureLength) {
    module.ItemPicture = defaults.picture;
  }
}

// Matching on both goods and tag makes a repeated export overwrite the old id. It is stored as
// text, which PrepareItem parses back.
void StoreMagentoId(fb::Transaction& write, int tovar_id, int tag_id, int magento_id) {
  ExecuteBound(
      write,
      "update or insert into CR_TOVAR_TAGS (TOVAR_ID, TAG_ID, TAG_VALUE) values (:TOVAR_ID, :TAG_ID, :VALUE) "
      "matching (TOVAR_ID, TAG_ID)",
      {{"TOVAR_ID", tovar_id}, {"TAG_ID", tag_id}, {"VALUE", std::to_string(magento_id)}});
}

std::string PictureFileBase64(const std::filesystem::path& file) {
  // Binary mode keeps the bytes as they are; text mode on Windows would change line endings inside
  // the image.
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    return {};
  }
  const std::string bytes{std::istreambuf_iterator<char>(in), {}};
  return net::BytesToBase64(bytes.data(), bytes.size());
}

void QueueShopGroups(fb::Transaction& write, const std::vector<int>& groups) {
  // Goods in two of the groups are queued once: the second insert already sees the first one's
  // rows. The smallest code stands for goods with several.
  for (const int group : groups) {
    ExecuteBound(
        write,
        "insert into S_EXPORTECOMMERCE (TOVAR_ID, TOVAR_CODE) "
        "select g.TOVAR_ID, min(cast(g.TOVAR_CODE as varchar(13))) from GENERATE_GROUPTOVAR(:GROUP_ID, null, "
        "null) g where not exists (select 1 from S_EXPORTECOMMERCE q where q.TOVAR_ID = g.TOVAR_ID) "
        "group by g.TOVAR_ID",
        {{"GROUP_ID", group}});
  }
}

// Takes goods from the supplier's committed deliveries, without deleted lines, and skips those
// already queued.
void QueueSupplierGoods(fb::Transaction& write, int supplier) {
  ExecuteBound(
      write,
      "insert into S_EXPORTECOMMERCE (TOVAR_ID, TOVAR_CODE) "
      "select b.TOVAR_ID, min(b.INT_EAN13) from INC_DELIVERYBODY b join INC_DELIVERY d on d.ID = b.DOC_ID "
      "where d.EXT_CAGENT = :SUPPLIER and d.COMMITED = 1 and b.DELETED = 0 and b.TOVAR_ID is not null "
      "and not exists (select 1 from S_EXPORTECOMMERCE q where q.TOVAR_ID = b.TOVAR_ID) "
      "group by b.TOVAR_ID",
      {{"SUPPLIER", supplier}});
}

void ClearShopQueue(fb::Transaction& write) {
  ExecuteBound(write, "delete from S_EXPORTECOMMERCE");
}

// Clears only the flag; the rows and their codes stay in the queue.
void ResetProcessed(fb::Transaction& write) {
  ExecuteBound(write, "update S_EXPORTECOMMERCE set PROCESSED = 0");
}

void MarkProcessed(fb::Transaction& write, int tovar_id) {
  ExecuteBound(write, "update S_EXPORTECOMMERCE set PROCESSED = 1 where TOVAR_ID = :TOVAR_ID",
               {{"TOVAR_ID", tovar_id}});
}

}  // namespace warehouse
