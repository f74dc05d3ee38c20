// The main window's own dialogs: the search among handed-back repairs, the day cash report and
// cash taken in or out.
#include <QDate>

#include "common/core/shop/shop_codes.h"
#include "common/core/sql/bound_sql.h"
#include "common/core/shop/cash_movement.h"
#include "common/core/sql/own_transaction.h"
#include "common/ui/money/take_money_dialog.h"
#include "fb/statement.h"
#include "gui/app/prompter.h"
#include "repair/day_report_dialog.h"
#include "repair/search_dialog.h"
#include "repair/service_main.h"

namespace repair {
namespace {

// The order's values an item brought again starts from, in the order NewCloneRepair takes them.
std::vector<fb::Value> CloneValues(fb::Attachment& db, int repair_id) {
  return common::InOwnTransaction(db, [repair_id](fb::Transaction& t) {
    fb::Statement row =
        common::RunBound(t,
                         "select tovar_id, tovar_serial, tovar_state, repair_defect, repair_note, "
                         "repair_note2, client_name, client_phone from int_repair where id = :ID",
                         {{"ID", repair_id}});
    std::vector<fb::Value> values;
    if (row.Fetch()) {
      for (std::size_t i = 0; i < 8; ++i) {
        values.push_back(row.Get(i));
      }
    }
    return values;
  });
}

}  // namespace

void TfrmServiceMain::SearchRepairs() {
  TdlgSearchRepared* search = desk_dialogs_.search;
  if (search == nullptr) {
    return;
  }
  const bool shown = RunModal(*search);
  // Only the clone button takes the order again; OK (a double click) only closes the search.
  if (shown || search->result() != TdlgSearchRepared::kClone || search->ResultID() <= 0) {
    return;
  }
  TfrmRepair* repair = Repair();
  if (repair == nullptr) {
    return;
  }
  const std::vector<fb::Value> values = CloneValues(fdbMain(), search->ResultID());
  if (!values.empty()) {
    repair->NewCloneRepair(values);
  }
}

void TfrmServiceMain::ShowDayReport() {
  if (desk_dialogs_.report != nullptr) {
    RunModal(*desk_dialogs_.report);
  }
}

void TfrmServiceMain::TakeMoney() {
  common::TdlgTakeMoney* dialog = desk_dialogs_.take_money;
  if (dialog == nullptr || !RunModal(*dialog)) {
    return;
  }
  // What the clerk confirmed by a login is kept, as the cash desk keeps it.
  const QDate day = dialog->PayDate();
  const common::TCashMovement movement{dialog->PayType() == common::TdlgTakeMoney::kCashIn,
                                       dialog->PaySumm(),
                                       dialog->PayReason().toStdString(),
                                       dialog->ContragentID(),
                                       dialog->OperatorID(),
                                       base::EncodeDate(day.year(), day.month(), day.day())};
  try {
    common::WriteCashMovement(fdbMain(), movement, StorageID(), CachedeskID());
  } catch (const std::exception& error) {
    WriteToLog(std::string("The cash movement was not stored: ") + error.what(), common::LogLevel::kError);
    gui::CurrentPrompter().ShowError(QStringLiteral("Не вдалось записати операцію з готівкою."));
  }
}

}  // namespace repair
