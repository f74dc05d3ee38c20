#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/numbers/currency.h"
#include "common/core/sql/bound_sql.h"
#include "fb/attachment.h"
#include "fb/kept_statements.h"
#include "fb/transaction.h"
#include "fb/value.h"

namespace cashdesk {

// A buyer's card as the sale reads it.
struct TBuyerCard {
  std::string name;
  int ctype = 0;
  std::optional<int> memorable_day;  // day of the year, from 1
  bool disabled = false;
};

// What the sale shows of a goods item's stock: its minimum and its kind (1 goods, 2 a service).
struct TGoodsStockRule {
  double min_amount = 0;
  int kind = 0;
};

// A gift certificate sold as goods: the bank account its money sits on and the balance there.
struct TCertificate {
  int account = 0;
  base::Currency balance;
};

// One code a goods item came under, as the code choice lists them.
struct TGoodsCodeRow {
  std::string code;
  std::string delivery_date;
  std::string incoming_price;
  std::string outgoing_price;
  std::string amount;
};

using TPickList = std::vector<std::pair<std::string, std::string>>;

// What the cash desk reads of goods, counterparties and reference lists. Reads on the program's write
// transaction are committed after each statement; those on its read transaction leave it open. With
// `statements`, what the sale reads at every line is prepared once there.
class TSaleLookups {
 public:
  TSaleLookups(fb::Attachment& attachment, fb::Transaction& read, fb::Transaction& write,
               fb::KeptStatements* statements = nullptr)
      : attachment_(attachment), read_(read), write_(write), statements_(statements) {}

  // Goods.
  // False only for goods stored as not divisible; unknown goods are divisible.
  bool Divisible(const fb::Value& tovar_id);
  int MeasureOf(const fb::Value& tovar_id);
  // The code the goods first came under; none without stock movements.
  std::optional<std::string> FirstCodeOf(int tovar_id);
  // The goods' stock in the storage, over all its codes: what its movements add up to there.
  double StockAt(const fb::Value& tovar_id, int storage_id);
  std::optional<TGoodsStockRule> StockRule(const fb::Value& tovar_id);
  std::vector<TGoodsCodeRow> CodesOf(int tovar_id);
  // The certificate sold under the code; none when the code is not one.
  std::optional<TCertificate> CertificateOf(const std::string& code);
  // The serial number came in with some goods.
  bool SerialKnown(const std::string& serial);

  // Counterparties.
  std::optional<int> BuyerByCard(const std::string& card_code);
  // The buyer whose card carries that printed number, when no goods has it as its code.
  std::optional<int> BuyerByPrintedCard(const std::string& number);
  std::optional<TBuyerCard> Buyer(int id);
  // CTYPE on the write transaction, on the read transaction; none for a null type or no row.
  std::optional<int> TypeOf(const fb::Value& id);
  std::optional<int> ReadTypeOf(int id);
  std::string NameOf(const fb::Value& id);
  std::string CardCodeOf(int id);
  base::Currency BonusBalance(const fb::Value& id);
  // Counterparties whose memorable date falls on that day.
  int MemorableDatesOn(int month, int day);

  // Reference lists: ids and names.
  TPickList Currencies();
  TPickList PaymentForms();
  std::string CashdeskName(int cashdesk_id);

 private:
  TPickList PickList(const char* sql);
  // The first value of a statement of every line, through the statements when given.
  fb::Value LineQuery(fb::Transaction& transaction, std::string_view sql, const common::TSqlParams& params);

  fb::Attachment& attachment_;
  fb::Transaction& read_;
  fb::Transaction& write_;
  fb::KeptStatements* statements_;
};

}  // namespace cashdesk
