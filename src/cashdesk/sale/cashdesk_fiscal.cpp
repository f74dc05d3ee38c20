// The sale window's fiscal register and service printer: fiscal checks, stornos, the shift line and
// the fiscal receipt values.
#include <QLabel>
#include <cmath>

#include "cashdesk/sale/cashdesk_window.h"
#include "cashdesk/sale/service_call.h"
#include "common/ui/reports/report_printing.h"
#include "data/field.h"
#include "gui/app/prompter.h"

namespace cashdesk {
namespace {

QString Q(const std::string& text) {
  return QString::fromStdString(text);
}

}  // namespace

void TfrmCashdesk::CreateFiscal() {
  common::TfrmParentMain* main = MainForm();
  const kelvarn::TKelvarnSettings& settings = main->Kelvarn();
  if (!settings.Enabled || kelvarn_client_) {
    return;
  }
  // The service is called from a worker thread; whatever it asks of the program (tokens from the
  // database, the log, a login, a message) is done on the window's thread.
  TServiceCalls* calls = service_calls_.get();
  const auto log = [main, calls](const std::string& text, int level) {
    calls->PostToWindowThread([main, text, level] { main->WriteToLog(text, level); });
  };
  const auto token = [main, calls](int user, const std::string& url) {
    std::string result;
    calls->OnWindowThread([&] { result = main->GetUserToken(user, "kelvarn", url); });
    return result;
  };
  kelvarn_client_ = std::make_unique<kelvarn::TKelvarnClient>(settings);
  kelvarn_client_->SetLogger(log);
  kelvarn_client_->SetStatus(&main->KelvarnStatus());
  kelvarn_client_->SetTokenResolver([token](const std::string& url) { return token(-1, url); });
  kelvarn_client_->SetRROTokenResolver(
      [token, main](const std::string& url) { return token(main->UserID(), url); });
  kelvarn::TKelvarnTransport transport = kelvarn_client_->Transport();
  transport.cancelled = calls->Cancelled();
  kelvarn_client_->SetTransport(transport);
  kelvarn_client_->InitializeEndpoints();
  TFiscalServices services;
  services.log = log;
  services.show_message = [calls](const std::string& text) {
    calls->OnWindowThread([&] { gui::CurrentPrompter().ShowError(Q(text)); });
  };
  services.login_cashier = [this, calls](const std::string&) -> std::optional<int> {
    std::optional<TLogin> login;
    calls->OnWindowThread([&] { login = services_.login ? services_.login() : std::nullopt; });
    if (!login || login->rights <= 0) {
      return std::nullopt;
    }
    return login->user_id;
  };
  services.cash_passed = [this] { return cash_passed_; };
  // An attachment of its own: the worker never shares one with the window's datasets.
  fiscal_db_ = std::make_unique<fb::Attachment>(main->fdbMain().Clone());
  fiscal_ = std::make_unique<TRROFiscal>(*fiscal_db_, *kelvarn_client_, main->PRROStatus, main->RROID(),
                                         std::move(services));
}

void TfrmCashdesk::RunServiceCall(const QString& text, const std::function<void()>& call) {
  service_calls_->Run(text, call);
}

void TfrmCashdesk::ShowFiscalError(const std::exception& error) {
  QString text = Q(error.what());
  if (service_calls_->Cancelled()->load()) {
    text += QStringLiteral(
        "\n\nОперацію скасовано. Якщо документ уже дійшов до сервісу, його буде звірено перед наступною "
        "фіскальною операцією.");
  }
  gui::CurrentPrompter().ShowError(text);
}

bool TfrmCashdesk::Confirm(const QString& question) {
  return gui::CurrentPrompter().ConfirmYesNo(question);
}

TKelvarnPrintJobs TfrmCashdesk::PrintJobs() {
  common::TfrmParentMain* main = MainForm();
  TPrintContext context;
  context.database_uuid8 = main->DatabaseUUID8();
  context.rro_status = &main->PRROStatus;
  context.receipt = &main->FiscalReceiptParams;
  context.storage_id = main->StorageID();
  context.cashdesk_id = main->CachedeskID();
  context.rro_id = main->RROID();
  return TKelvarnPrintJobs(main->fdbMain(), context);
}

void TfrmCashdesk::PrintToKelvarn(const TPrintDocument& document) {
  common::TfrmParentMain* main = MainForm();
  if (!kelvarn_client_) {
    CreateFiscal();
  }
  if (!kelvarn_client_) {
    return;
  }
  std::string failure;
  const std::string printer = main->Kelvarn().PrinterName;
  TServiceCalls* calls = service_calls_.get();
  RunServiceCall(QStringLiteral("Друк через сервіс…"), [&] {
    cashdesk::PrintToKelvarn(
        *kelvarn_client_, document, printer,
        [main, calls](const std::string& text, int level) {
          calls->PostToWindowThread([main, text, level] { main->WriteToLog(text, level); });
        },
        [&failure](const std::string& text) { failure = text; });
  });
  if (!failure.empty()) {
    gui::CurrentPrompter().ShowError(Q(failure));
  }
}

void TfrmCashdesk::btnPrintFiscalCheckClick() {
  const int check = CheckID();
  if (check <= 0) {
    return;
  }
  CreateFiscal();
  try {
    if (!fiscal_) {
      throw EFiscalRefusal("Це робоче місце не може друкувати фіскальні чеки.");
    }
    fiscal_->CheckFiscalisable(check);
    if (!Confirm(QStringLiteral("Ви справді хочете роздрукувати фіскальний чек?"))) {
      return;
    }
    RunServiceCall(QStringLiteral("Фіскалізація чеку…"), [&] { fiscal_->FiscaliseCheck(check); });
  } catch (const std::exception& error) {
    RefreshHead();
    RefreshShiftInfo();
    ShowFiscalError(error);
    return;
  }
  RefreshHead();
  RefreshShiftInfo();
  UpdateFiscalReceiptParams();
  common::TfrmParentMain* main = MainForm();
  if (main->Kelvarn().PrinterEnabled) {
    PrintToKelvarn(PrintJobs().RROCheckDocument(check));
  } else {
    main->ReportPrinting().PrintDocument(kDocumentType, main->Kelvarn().RROReceiptTemplate);
  }
}

void TfrmCashdesk::CancelRROCheck(int check_id) {
  CreateFiscal();
  if (!fiscal_ ||
      !Confirm(QStringLiteral("Ви справді хочете сторнувати (скасувати фіскалізацію) поточний чек?"))) {
    return;
  }
  if (check_id != CheckID() && !fdsHeaders().Locate("ID", fb::Value(check_id))) {
    gui::CurrentPrompter().ShowError(QStringLiteral("Не можу знайти чек ") + QString::number(check_id));
    return;
  }
  std::string number;
  try {
    RunServiceCall(QStringLiteral("Сторнування чеку…"), [&] { number = fiscal_->CancelRROCheck(check_id); });
  } catch (const std::exception& error) {
    RefreshShiftInfo();
    ShowFiscalError(error);
    return;
  }
  RefreshHead();
  RefreshShiftInfo();
  common::TfrmParentMain* main = MainForm();
  if (main->Kelvarn().PrinterEnabled) {
    PrintToKelvarn(PrintJobs().RROStCheckDocument(number));
  } else {
    main->ReportPrinting().PrintDocument(kDocumentType, main->Kelvarn().RROStReceiptTemplate);
  }
}

void TfrmCashdesk::UpdateFiscalReceiptParams() {
  common::TfrmParentMain* main = MainForm();
  kelvarn::TFiscalReceiptParams& receipt = main->FiscalReceiptParams;
  const std::string url_template =
      main->Kelvarn().RROQRCodeURL.empty() ? kelvarn::kDefaultCheckURL : main->Kelvarn().RROQRCodeURL;
  const fb::Value number = HeadValue("ORDERTAXNUM");
  if (CheckID() > 0 && !number.IsNull() && !number.AsString().empty()) {
    receipt.Available = true;
    receipt.FiscalNumber = number.AsString();
    // The time the tax service has for the document: the check's verification link must match it.
    if (const std::optional<fb::Timestamp> fiscal = Checks().FiscalTime(CheckID())) {
      const base::TDateTime stamp = data::ToDateTime(fb::Value(*fiscal));
      receipt.FiscalDate = std::floor(stamp);
      receipt.FiscalTime = stamp - std::floor(stamp);
    } else {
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
  receipt.CheckURL = kelvarn::FormatCheckURL(url_template, receipt.FiscalNumber, main->PRROStatus.FiscalNum,
                                             receipt.FiscalDate, receipt.FiscalTime, receipt.Summ);
}

void TfrmCashdesk::RefreshShiftInfo() {
  // The running call owns the shift state; the line is refreshed when it has ended.
  if (service_calls_->Running()) {
    return;
  }
  lbl_shift_info_->setText(Q(ShiftInfoText(MainForm()->PRROStatus)));
}

}  // namespace cashdesk
