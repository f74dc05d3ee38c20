// The cash desk's tool-bar actions around the drawer and the goods sold: plain cash taken in or out
// of the drawer, and a guarantee card for the current line.
#include <exception>

#include "cashdesk/sale/cashdesk_window.h"
#include "cashdesk/sale/devices/print_jobs.h"
#include "cashdesk/shell/vesk_main.h"
#include "common/core/shop/cash_movement.h"
#include "common/core/shop/shop_codes.h"
#include "common/ui/documents/guaranty_dialog.h"
#include "common/ui/money/take_money_dialog.h"
#include "common/ui/reports/report_printing.h"
#include "gui/app/prompter.h"

namespace cashdesk {
namespace {

// The money row's operation kinds of a plain cash movement.
constexpr int kPayTypeCashOut = 2;
constexpr int kPayTypeCashIn = 3;

base::TDateTime SerialOf(const QDate& date) {
  return base::EncodeDate(date.year(), date.month(), date.day());
}

}  // namespace

// Works in three steps: store the movement, remember it as the last payment, then print it if
// configured. A movement that could not be stored is neither remembered nor printed.
void TfrmVeskMain::TakeMoney() {
  common::TdlgTakeMoney* dialog = dialogs_.take_money;
  if (dialog == nullptr || !RunModal(*dialog)) {
    return;
  }
  // The direction is taken once and used for the stored row, the payment kind and the remembered
  // payment, so the three agree.
  const bool incoming = dialog->PayType() == common::TdlgTakeMoney::kCashIn;
  const common::TCashMovement movement{incoming,
                                       dialog->PaySumm(),
                                       dialog->PayReason().toStdString(),
                                       dialog->ContragentID(),
                                       dialog->OperatorID(),
                                       SerialOf(dialog->PayDate())};
  int payment_id = 0;
  try {
    payment_id = common::WriteCashMovement(fdbMain(), movement, StorageID(), CachedeskID(),
                                           incoming ? kPayTypeCashIn : kPayTypeCashOut);
  } catch (const std::exception& error) {
    // The log receives the technical reason, the cashier a short message without it.
    WriteToLog(std::string("The cash movement was not stored: ") + error.what(), common::LogLevel::kError);
    gui::CurrentPrompter().ShowError(QStringLiteral("Не вдалось записати операцію з готівкою."));
    return;
  }
  // Starts from the initial values for this storage and cash desk, then fills in what was stored,
  // including the new row's id.
  kelvarn::TPaymentParams last = kelvarn::TPaymentParams::Initial(StorageID(), CachedeskID());
  last.PaymentID = payment_id;
  last.ContragentID = movement.counterparty_id;
  last.PaySumm = movement.sum.ToDouble();
  last.PayDate = movement.day;
  last.PayType = dialog->PayType();
  last.Incoming = incoming;
  last.PayReason = movement.reason;
  last.OperatorID = movement.operator_id;
  // Comes before the printing test, so the payment is remembered even when automatic printing is
  // off.
  Hardware().SetLastPaymentParams(last);

  const common::TAppSettings* settings = CurrentSettings();
  // Without settings an empty node stands in, and the false default below then means no printing.
  const common::TSettingsNode printer =
      settings != nullptr ? settings->BehaviourNode().NodeByPath("printer.autoprint_money_order")
                          : common::TSettingsNode();
  if (!printer.GetBool("enabled", false)) {
    return;
  }
  // The device route needs both an enabled printer and a sale window to reach the devices through;
  // if either is lacking, the configured report is printed instead.
  if (Hardware().Kelvarn().PrinterEnabled && cashdesk_ != nullptr) {
    cashdesk_->Devices().Print(cashdesk_->Devices().PrintJobs().PaymentDocument(last));
  } else {
    ReportPrinting().PrintDocument(common::CodeOf(common::DocType::kSalesCheck),
                                   printer.GetInt("report_id", 0));
  }
}

void TfrmVeskMain::IssueGuaranty() {
  common::TdlgGuaranty* card = dialogs_.guaranty;
  if (card == nullptr || cashdesk_ == nullptr) {
    return;
  }
  // The card is filled from the current line before each showing, so it does not keep the goods of
  // the previous one.
  card->SetTovarName(cashdesk_->TovarName());
  card->SetTovarID(cashdesk_->TovarID());
  card->SetCheckID(cashdesk_->CheckID());
  RunModal(*card);
}

}  // namespace cashdesk
