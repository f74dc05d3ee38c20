/*
 * Holds the SQL and the arithmetic behind the print queue, with no user interface. The queue is
 * the table S_PRINTING; the list is read through SELECT_PRINTLIST and the rows for the templates
 * through SELECT_PRINTLABELS, while changes go to the table itself. Functions that take a `read`
 * transaction query, and those that take `write` change data and leave the commit to the caller,
 * who can therefore join several of them into one change.
 */
#include "warehouse/labels/labels_queue.h"

#include "base/numbers/format.h"
#include "common/core/sql/bound_sql.h"

namespace warehouse {
namespace {

using common::ExecuteBound;
using common::QueryBound;
using common::RunBound;

// Rounds up: with 65 a sheet, 130 labels need 2 sheets and 131 need 3. `per_sheet` must not be
// zero.
int Sheets(int count, int per_sheet) {
  return count / per_sheet + (count % per_sheet != 0 ? 1 : 0);
}

// The enum's numbers are what PRINT_ID stores, so renumbering the enum would change the meaning of
// rows already in the tables.
int TypeCode(TPrintType type) {
  return static_cast<int>(type);
}

}  // namespace

const char* const kPrintListSelect =
    "select ID, TOVAR_ID, TOVAR_CODE, NAME, SEC_NAME, AMOUNT, SELL_PRICE, ALIAS, PRINT_ID, PRINT_ORDER, "
    "GROUP_NAME, PARENT_NAME from SELECT_PRINTLIST";
// Keeps the columns of kPrintListSelect, so a refreshed line has the same fields as a listed one.
const char* const kPrintListRefresh =
    "select ID, TOVAR_ID, TOVAR_CODE, NAME, SEC_NAME, AMOUNT, SELL_PRICE, ALIAS, PRINT_ID, PRINT_ORDER, "
    "GROUP_NAME, PARENT_NAME from SELECT_PRINTLIST where ID = :ID";
// The list calls the price SELL_PRICE while the table calls it PRICE; the parameter bears the
// list's name because it is filled from the dataset's field.
const char* const kPrintLineInsert =
    "insert into S_PRINTING (ID, TOVAR_ID, TOVAR_CODE, AMOUNT, PRICE, PRINT_ID) "
    "values (:ID, :TOVAR_ID, :TOVAR_CODE, :AMOUNT, :SELL_PRICE, :PRINT_ID)";
const char* const kPrintLineUpdate =
    "update S_PRINTING set TOVAR_CODE = :TOVAR_CODE, AMOUNT = :AMOUNT, PRICE = :SELL_PRICE, "
    "PRINT_ID = :PRINT_ID, PRINT_ORDER = :PRINT_ORDER where ID = :ID";
const char* const kPrintLineDelete = "delete from S_PRINTING where ID = :ID";
// The first argument is the print type, 1 for labels here and 2 in the price-tag query.
const char* const kPrintLabelsSelect =
    "select TOVAR_ID, TOVAR_NAME, TOVAR_SECNAME, TOVAR_CODE, TOVAR_PRICE "
    "from SELECT_PRINTLABELS(1, :EMPTYCNT, :SKIPHOLES)";
const char* const kPrintTagsSelect =
    "select TOVAR_ID, TOVAR_NAME, TOVAR_SECNAME, TOVAR_CODE, TOVAR_PRICE from SELECT_PRINTLABELS(2)";

// Without a LabelSizes node the result has no formats and a selected size of 0.
TLabelFormats ReadLabelFormats(const common::TSettingsNode& printer) {
  TLabelFormats result;
  const common::TSettingsNode sizes = printer.Node("LabelSizes");
  if (sizes.IsNil()) {
    return result;
  }
  result.selected = sizes.GetInt("selected", 0);
  const common::TSettingsNode formats = sizes.Node("formats");
  for (int i = 0; i < formats.Count(); ++i) {
    const common::TSettingsNode entry = formats.NodeAt(i);
    if (entry.GetStr("Name") == "Label") {
      result.formats.push_back({entry.GetInt("size", 0), entry.GetStr("description")});
    }
  }
  return result;
}

std::string LabelsTotalText(int labels, int labels_per_sheet, int price_tags) {
  // A format of no labels a sheet would divide by nothing: count one a sheet instead.
  const int per_sheet = labels_per_sheet > 0 ? labels_per_sheet : 1;
  const int sheets = Sheets(labels, per_sheet);
  // A remainder of 0 means a full last sheet, unless there are no labels at all: at 65 a sheet,
  // 130 leaves 65 on the last, 131 leaves 1 and 0 leaves 0.
  const int on_last = labels % per_sheet != 0 ? labels % per_sheet : (labels > 0 ? per_sheet : 0);
  // On a single sheet the last-sheet count would repeat the total, so it is left out. An empty
  // queue has 0 sheets and takes the longer text.
  std::string text = sheets == 1
                         ? base::Format("В черзі %d етикеток на %d листі", labels, sheets)
                         : base::Format("В черзі %d етикеток на %d листах; %d етикеток на останньому листі.",
                                        labels, sheets, on_last);
  // No price tags means 0 sheets and no addition; 20 tags fit on one sheet and 21 take two.
  const int tag_sheets = Sheets(price_tags, kPriceTagsPerSheet);
  if (tag_sheets == 1) {
    text += base::Format("; %d цінників на 1 листі", price_tags);
  } else if (tag_sheets > 1) {
    text += base::Format("; %d цінників на %d листах", price_tags, tag_sheets);
  }
  return text;
}

TQueuedCopies QueuedCopies(fb::Transaction& read) {
  // A sum without grouping gives one row even for an empty table, and coalesce turns its null into
  // 0, so the Fetch needs no check.
  fb::Statement sums = RunBound(read,
                                "select coalesce(sum(iif(PRINT_ID = 1, AMOUNT, 0)), 0), "
                                "coalesce(sum(iif(PRINT_ID = 2, AMOUNT, 0)), 0) from S_PRINTING");
  sums.Fetch();
  return {static_cast<int>(sums.Get(0).AsInt64()), static_cast<int>(sums.Get(1).AsInt64())};
}

std::optional<TCodeInfo> GoodsOfCode(fb::Transaction& read, const std::string& code) {
  fb::Statement info = RunBound(read, "execute procedure GETINFO_BY_EAN13(:EAN13)", {{"EAN13", code}});
  // The procedure's outputs are read without a Fetch; a null TOVAR_ID is how an unknown code
  // shows.
  if (info.Get("TOVAR_ID").IsNull()) {
    return std::nullopt;
  }
  TCodeInfo goods;
  goods.tovar_id = static_cast<int>(info.Get("TOVAR_ID").AsInt64());
  const fb::Value name = info.Get("TOVAR_NAME");
  goods.name = name.IsNull() ? std::string() : name.AsString();
  // A null price leaves sell_price unset, so the caller can tell a missing price from a price of
  // 0.
  if (const fb::Value price = info.Get("SELL_PRICE"); !price.IsNull()) {
    goods.sell_price = price.AsDouble();
  }
  return goods;
}

// Movements with a receiving storage alone add to the stock, those with a sending storage alone
// subtract, and transfers with both count as 0. Receiving 10, selling 3 and moving 2 between
// storages gives 7.
std::string StockLineText(fb::Transaction& read, const std::string& code, const std::string& name) {
  const fb::Value stock =
      QueryBound(read,
                 "select coalesce(sum(case when SND_STORAGE is not null and RCV_STORAGE is "
                 "not null then 0 when SND_STORAGE is not null then -AMOUNT else AMOUNT "
                 "end), 0) from M_TOVAR where TOVAR_CODE = :CODE",
                 {{"CODE", code}});
  const fb::Value price = QueryBound(
      read,
      "select first 1 SELL_PRICE from R_PRICES where TOVAR_CODE = :CODE order by DATE_CHANGE desc, ID desc",
      {{"CODE", code}});
  const double amount = stock.IsNull() ? 0 : stock.AsDouble();
  // The stock text needs both a price and an amount other than 0; a negative amount is shown as it
  // is.
  if (!price.IsNull() && amount != 0) {
    // Rescaling to four decimals gives the raw count that Currency takes, so 12.50 becomes 125000.
    return base::Format("На залишку %g шт '%s' по ціні %m", amount, name,
                        base::Currency::FromRaw(price.AsNumeric().Rescaled(-4).value));
  }
  return "На залишку немає товару " + name;
}

// Runs one insert per group with one copy of each row, skipping goods without a code. An empty
// list changes nothing.
void QueueGroups(fb::Transaction& write, const std::vector<int>& groups, TPrintType type) {
  for (const int group : groups) {
    ExecuteBound(write,
                 "insert into S_PRINTING (TOVAR_ID, TOVAR_CODE, PRINT_ID, AMOUNT, PRICE) "
                 "select distinct TOVAR_ID, cast(TOVAR_CODE as varchar(13)), :PRINT_ID, 1, OUT_PRICE "
                 "from GENERATE_GROUPTOVAR(:GROUP_ID, null, null) where TOVAR_CODE is not null",
                 {{"PRINT_ID", TypeCode(type)}, {"GROUP_ID", group}});
  }
}

// Reads at most one row, since it matters whether such a line exists and not how many there are.
bool AnyLineOfOtherType(fb::Transaction& read, TPrintType type) {
  return !QueryBound(read, "select first 1 1 from S_PRINTING where PRINT_ID <> :PRINT_ID",
                     {{"PRINT_ID", TypeCode(type)}})
              .IsNull();
}

void ConvertQueue(fb::Transaction& write, TPrintType type) {
  ExecuteBound(write, "update S_PRINTING set PRINT_ID = :PRINT_ID where PRINT_ID <> :PRINT_ID",
               {{"PRINT_ID", TypeCode(type)}});
}

void ClearQueue(fb::Transaction& write) {
  ExecuteBound(write, "delete from S_PRINTING");
}

// The ID breaks ties between equal names, which keeps the order stable.
std::vector<TSavedQueue> SavedQueues(fb::Transaction& read) {
  fb::Statement list =
      RunBound(read, "select ID, QUEUE_NAME from S_PRINT_NAMES where DELETED = 0 order by QUEUE_NAME, ID");
  std::vector<TSavedQueue> queues;
  while (list.Fetch()) {
    queues.push_back({static_cast<int>(list.Get(0).AsInt64()), list.Get(1).AsString()});
  }
  return queues;
}

int SaveCurrentQueue(fb::Transaction& write, const std::string& name, int user_id, int storage_id,
                     int cashdesk_id) {
  return common::QueryBoundInt(
      write, "select QUEUE_ID from SAVE_CURRENT_QUEUE(:NAME, :USER_ID, :STORAGE, :DESK)",
      {{"NAME", name}, {"USER_ID", user_id}, {"STORAGE", storage_id}, {"DESK", cashdesk_id}});
}

// Adds to the queue without emptying it, so a caller that wants a replacement runs ClearQueue
// first in the same transaction. PRICE is not copied, while PRINT_ORDER is.
void LoadSavedQueue(fb::Transaction& write, int queue_id) {
  ExecuteBound(write,
               "insert into S_PRINTING (TOVAR_CODE, PRINT_ID, AMOUNT, TOVAR_ID, PRINT_ORDER) "
               "select TOVAR_CODE, PRINT_ID, AMOUNT, TOVAR_ID, PRINT_ORDER from S_PRINT_ARCHIVE "
               "where QUEUE_ID = :QUEUE_ID order by ID",
               {{"QUEUE_ID", queue_id}});
}

// The reverse of LoadSavedQueue: PRICE is copied, and PRINT_ORDER merely sorts the inserts, with
// unordered lines last, so saved positions do not mix with those of the current lines.
void AppendSavedQueue(fb::Transaction& write, int queue_id) {
  ExecuteBound(write,
               "insert into S_PRINTING (TOVAR_CODE, PRINT_ID, AMOUNT, PRICE, TOVAR_ID) "
               "select TOVAR_CODE, PRINT_ID, AMOUNT, PRICE, TOVAR_ID from S_PRINT_ARCHIVE "
               "where QUEUE_ID = :QUEUE_ID order by PRINT_ORDER nulls last, ID",
               {{"QUEUE_ID", queue_id}});
}

std::optional<int> HistoryGoodsOfCode(fb::Transaction& read, const std::string& code) {
  fb::Value goods = QueryBound(
      read, "select first 1 TOVAR_ID from INC_DELIVERYBODY where INT_EAN13 = :CODE and TOVAR_ID is not null",
      {{"CODE", code}});
  // The second lookup runs when no delivery line names goods for the code; the lowest ID then
  // decides.
  if (goods.IsNull()) {
    goods = QueryBound(read, "select first 1 TOVAR_ID from C_AGGRTOVAR where TOVAR_CODE = :CODE order by ID",
                       {{"CODE", code}});
  }
  if (goods.IsNull()) {
    return std::nullopt;
  }
  return static_cast<int>(goods.AsInt64());
}

}  // namespace warehouse
