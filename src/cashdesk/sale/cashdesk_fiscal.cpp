// The sale window's fiscal register and service printer: fiscal checks, stornos, the shift line and
// the fiscal receipt values.
#include <cmath>

#include "cashdesk/sale/cashdesk_window.h"
#include "cashdesk/sale/check/check_bottom_panel.h"
#include "cashdesk/sale/check_styles.h"
#include "common/ui/host/main_hardware.h"
#include "common/ui/host/main_host.h"
#include "common/ui/reports/report_printing.h"
#include "data/field.h"
#include "gui/app/prompter.h"
#include "kelvarn/kelvarn_settings.h"

namespace cashdesk {
namespace {

QString Q(const std::string& text) {
  return QString::fromStdString(text);
}

}  // namespace

// Fiscalises the current check after a confirmation and then prints its receipt. Each
// std::exception from the try block, the missing register included, ends in one handler, which
// brings the head and the shift line up to date before it shows the error.
void TfrmCashdesk::btnPrintFiscalCheckClick() {
  const int check = CheckID();
  if (check <= 0) {
    return;
  }
  // Create has to run before Fiscal is asked for, and the pointer may still be null afterwards.
  devices_.Create();
  TRROFiscal* fiscal = devices_.Fiscal();
  try {
    if (fiscal == nullptr) {
      throw EFiscalRefusal("Це робоче місце не може друкувати фіскальні чеки.");
    }
    // Comes before the question, so the cashier is not asked about a check that would be refused
    // anyway.
    fiscal->CheckFiscalisable(check);
    if (!gui::CurrentPrompter().ConfirmYesNo(
            QStringLiteral("Ви справді хочете роздрукувати фіскальний чек?"))) {
      return;
    }
    devices_.RunFiscal(QStringLiteral("Фіскалізація чеку…"), [&] { fiscal->FiscaliseCheck(check); });
  } catch (const std::exception& error) {
    // A failed call may still have changed the check, so the head is read again first:
    // ShowFiscalWait judges by its values.
    RefreshHead();
    RefreshShiftInfo();
    ShowFiscalWait();
    devices_.ShowError(error);
    return;
  }
  // The order matters: the receipt values come from the refreshed head, and the printing below
  // uses those values.
  RefreshHead();
  RefreshShiftInfo();
  UpdateFiscalReceiptParams();
  // The number was obtained by asking the server and not from the reply to the check, so the
  // cashier is told which one it is.
  if (fiscal->NumberRecovered()) {
    pnl_bottom_->ShowRestMessage(
        QStringLiteral("Відповідь фіскального сервісу на чек не надійшла, тож його фіскальний номер ") +
            Q(HeadValue("ORDERTAXNUM").AsString()) + QStringLiteral(" з'ясовано на сервері ПСУ."),
        Qt::black);
  }
  const kelvarn::TKelvarnSettings& service = hardware_.Kelvarn();
  // The service's own printer has precedence; without it the receipt goes through the report
  // template named in the same settings.
  if (service.PrinterEnabled) {
    devices_.Print(devices_.PrintJobs().RROCheckDocument(check, fiscal_receipt_));
  } else {
    Host()->ReportPrinting().PrintDocument(kDocumentType, service.RROReceiptTemplate);
  }
}

void TfrmCashdesk::CancelRROCheck(int check_id) {
  devices_.Create();
  TRROFiscal* fiscal = devices_.Fiscal();
  if (fiscal == nullptr || !gui::CurrentPrompter().ConfirmYesNo(QStringLiteral(
                               "Ви справді хочете сторнувати (скасувати фіскалізацію) поточний чек?"))) {
    return;
  }
  // The check to be reversed must be the current one, since RefreshHead below works on the current
  // head. When it is current already, the search is skipped.
  if (check_id != CheckID() && !fdsHeaders().Locate("ID", fb::Value(check_id))) {
    gui::CurrentPrompter().ShowError(QStringLiteral("Не можу знайти чек ") + QString::number(check_id));
    return;
  }
  std::string number;
  try {
    // The lambda fills number by reference. The storno document below is printed for this returned
    // value, not for the number of the sale.
    devices_.RunFiscal(QStringLiteral("Сторнування чеку…"),
                       [&] { number = fiscal->CancelRROCheck(check_id); });
  } catch (const std::exception& error) {
    RefreshShiftInfo();
    devices_.ShowError(error);
    return;
  }
  RefreshHead();
  RefreshShiftInfo();
  const kelvarn::TKelvarnSettings& service = hardware_.Kelvarn();
  if (service.PrinterEnabled) {
    devices_.Print(devices_.PrintJobs().RROStCheckDocument(number, fiscal_receipt_));
  } else {
    Host()->ReportPrinting().PrintDocument(kDocumentType, service.RROStReceiptTemplate);
  }
}

void TfrmCashdesk::ShowFiscalWait() {
  // HeadValue is handed over as a function, so the rule can ask for the fields it needs. Without a
  // current check it receives null for each.
  if (WaitsForFiscalNumber([this](const char* field) { return HeadValue(field); })) {
    pnl_bottom_->ShowRestMessage(
        QStringLiteral("Чек чекає на фіскальний номер: відповіді фіскального сервісу на нього немає. "
                       "Натисніть кнопку фіскального чека, щоб з'ясувати його стан."),
        FiscalWaitColour());
  }
}

// Builds the values in a copy and stores them only at the end, so an exception from a query on the
// way leaves fiscal_receipt_ as it was.
void TfrmCashdesk::UpdateFiscalReceiptParams() {
  kelvarn::TFiscalReceiptParams receipt = fiscal_receipt_;
  const std::string url_template =
      hardware_.Kelvarn().RROQRCodeURL.empty() ? kelvarn::kDefaultCheckURL : hardware_.Kelvarn().RROQRCodeURL;
  const fb::Value number = HeadValue("ORDERTAXNUM");
  // Both a check and a non-empty number are needed. Otherwise the values are reset one by one, so
  // nothing of an earlier check stays in the receipt.
  if (CheckID() > 0 && !number.IsNull() && !number.AsString().empty()) {
    receipt.Available = true;
    receipt.FiscalNumber = number.AsString();
    // The time the tax service has for the document: the check's verification link must match it.
    if (const std::optional<fb::Timestamp> fiscal = Checks().FiscalTime(CheckID())) {
      const base::TDateTime stamp = data::ToDateTime(fb::Value(*fiscal));
      // The whole part counts days and the fraction is the time of day: 45000.75 splits into the
      // date 45000 and the time 0.75, which is 18:00.
      receipt.FiscalDate = std::floor(stamp);
      receipt.FiscalTime = stamp - std::floor(stamp);
    } else {
      // Without a fiscal time the check's own date and time stand in, and a missing time becomes
      // 0, which is midnight.
      receipt.FiscalDate = data::ToDateTime(HeadValue("DOC_DATE"));
      const fb::Value time = HeadValue("DOC_TIME");
      receipt.FiscalTime = time.IsNull() ? 0 : data::ToDateTime(time);
    }
    const fb::Value summ = HeadValue("SLL_SUMM");
    receipt.Summ = summ.IsNull() ? 0 : summ.AsDouble();
  } else {
    receipt.Available = false;
    receipt.FiscalNumber.clear();
    receipt.FiscalDate = 0;
    receipt.FiscalTime = 0;
    receipt.Summ = 0;
  }
  // Formed in both cases, so the link belongs to the values just set and not to the check shown
  // before.
  receipt.CheckURL =
      kelvarn::FormatCheckURL(url_template, receipt.FiscalNumber, hardware_.PRROStatus().FiscalNum,
                              receipt.FiscalDate, receipt.FiscalTime, receipt.Summ);
  fiscal_receipt_ = receipt;
}

void TfrmCashdesk::RefreshShiftInfo() {
  // The running call owns the shift state; the line is refreshed when it has ended.
  if (devices_.Running()) {
    return;
  }
  pnl_bottom_->ShowShiftInfo(Q(ShiftInfoText(hardware_.PRROStatus())));
}

}  // namespace cashdesk
