#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/numbers/currency.h"
#include "common/core/shop/field_labels.h"
#include "fb/attachment.h"
#include "fb/transaction.h"
#include "fb/value.h"

namespace data {
class SqlDataSet;
}  // namespace data

namespace cashdesk {

// The statements of the sale window's list of checks: the checks of this desk for a period, through
// their updatable view. Rows marked deleted show with SHOWDEL 1.
void ConfigureCheckHeads(data::SqlDataSet& heads);
// The checks the heads list holds, as a condition on the columns of OUT_CHECK with the list's parameters.
std::string_view CheckListCondition();
// Their captions and default columns.
std::span<const common::TFieldLabel> CheckHeadLabels();
// A check's time as the lists show it.
inline constexpr const char* kCheckTimeFormat = "hh:nn";

// What a return of a sale may still take back: each live sale line with what the sale's earlier
// returns left of it, in paper order.
struct TReturnable {
  struct TLine {
    int line_id = 0;
    base::Currency amount;
  };
  std::vector<TLine> lines;
  // Some of the sale went back already.
  bool earlier_returns = false;
};

// A check's head as the check viewer shows it.
struct TCheckCaption {
  std::string fiscal_number;
  std::string number;
  std::string client;
};

// The checks of the cash desk as the database keeps them, beside the window's datasets. The calls
// run on the program's transactions: reads and changes on the write transaction are committed after
// each statement (a failed change is rolled back), as the datasets' own posts are.
class TCheckStore {
 public:
  TCheckStore(fb::Attachment& attachment, fb::Transaction& write) : attachment_(attachment), write_(write) {}

  // The time of day before which the previous day's checks are still today's; none when not set.
  std::optional<fb::Time> CashShiftTime();
  // The desk's cash was handed over today: whether the checks that follow count for tomorrow; none
  // before the hand-over.
  std::optional<bool> HandedOverToday(int storage_id, int cashdesk_id);
  // Open checks of earlier days at the desk, and moving them to today.
  int EarlierOpenChecks(int cashdesk_id);
  void MoveEarlierChecksToToday(int cashdesk_id);

  // A storno of the check's fiscal document was confirmed.
  bool StornoConfirmed(int check_id);
  // The check's sale or return document went to the tax service and its answer is not known yet.
  bool AwaitsFiscalAnswer(int check_id);
  // Why the check may not be reopened, restored or deleted now: a fiscal check stays as the tax
  // service has it until a storno cancels it there, and a check whose document was sent waits for
  // its answer (recovery would give that number to whatever the check holds by then). None when it may.
  std::optional<std::string> ChangeRefusal(int check_id);
  // When the tax service registered the check's fiscal document (Kyiv time, as the document says);
  // none for a check without one.
  std::optional<fb::Timestamp> FiscalTime(int check_id);
  // The check's live lines both sell and take back: no fiscal document can hold it.
  bool MixesSalesAndReturns(int check_id);
  // What the sale's earlier returns left to take back.
  TReturnable ReturnableOf(int sale_check);
  // A return of a sale: what is left of the sale's live lines, their amounts negated, for the sale's
  // buyer and selling firm, and the sale's fiscal number in the return's note, without which the
  // return cannot be fiscalised. The database keeps every later change of the return within the sale.
  void FillReturnOf(int sale_check, int return_check);
  // The cash part of a mixed payment (0 when there is none).
  base::Currency CashPart(int check_id);

  // The check counts for the network marketer's client.
  void LinkMarketAgent(int agent_id, int check_id);
  // The marketer of the check's buyer; gives the statement run, for the log.
  std::string LinkMarketer(int marketer_id, int buyer_id, int check_id);

  // The live lines of a check, the given columns as the cashier reads them (amounts with up to three
  // decimals, money with two, in the programs' number format), in paper order; and its caption.
  std::vector<std::vector<std::string>> LineTexts(int check_id, const std::vector<std::string>& columns);
  std::optional<TCheckCaption> Caption(int check_id);

 private:
  fb::Attachment& attachment_;
  fb::Transaction& write_;
};

}  // namespace cashdesk
