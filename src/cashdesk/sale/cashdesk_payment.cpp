// Paying, closing, deleting and reopening the checks of the sale window.
#include <QLabel>
#include <QLineEdit>
#include <algorithm>

#include "base/format_float.h"
#include "cashdesk/sale/cashdesk_window.h"
#include "cashdesk/sale/check_payment.h"
#include "cashdesk/sale/code_choice_dialog.h"
#include "cashdesk/sale/payment_method_dialog.h"
#include "common/ui/reports/report_printing.h"
#include "gui/grid/data_grid.h"
#include "gui/app/prompter.h"

namespace cashdesk {
namespace {

using base::Currency;

// Brings the number to four decimals, the scale of Currency's raw integer, without going through
// floating point: 12.50 held as 1250 at scale -2 becomes 125000 at scale -4.
Currency MoneyOf(const fb::Value& value) {
  return value.IsNull() ? Currency() : Currency::FromRaw(value.AsNumeric().Rescaled(-4).value);
}

int IntOf(const fb::Value& value, int fallback = 0) {
  return value.IsNull() ? fallback : static_cast<int>(value.AsInt64());
}

// Yields an empty node when there are no settings, so callers can read from the result without a
// test and give a default with each read.
common::TSettingsNode DeskSettings(const common::TfrmParentMain* main) {
  const common::TAppSettings* settings = main->CurrentSettings();
  return settings != nullptr ? settings->BehaviourNode().Node("cashdesk") : common::TSettingsNode();
}

}  // namespace

// Gives null when there is no current check, so callers need only a null test or a fallback
// instead of asking the data set first.
fb::Value TfrmCashdesk::HeadValue(const char* field) const {
  if (!fdsHeaders().Active() || fdsHeaders().IsEmpty()) {
    return {};
  }
  return fdsHeaders().FieldByName(field).Value();
}

// Returns true only when the payment has been written. CommitCheck goes on closing on the strength
// of that, so a cancelled dialog, a refused split and a missing dialog must all return false.
bool TfrmCashdesk::btnPayWithBonusClick() {
  const int check = CheckID();
  if (check <= 0 || payment_dialog_ == nullptr) {
    return false;
  }
  const fb::Value buyer = HeadValue("EXT_CONTRAGENT");
  TSaleLookups lookups = Lookups();
  const std::optional<int> client = lookups.TypeOf(buyer);
  // The system counterparty stands for a check without a named client, so there is no bonus
  // balance to offer.
  if (client.value_or(0) != common::CodeOf(common::CounterpartyType::kSystem)) {
    const Currency bonus = lookups.BonusBalance(buyer);
    const std::string name = lookups.NameOf(buyer);
    payment_dialog_->SetBonusTotal(bonus);
    payment_dialog_->SetInfo(QStringLiteral("Клієнт ") + QString::fromStdString(name));
  } else {
    payment_dialog_->SetInfo(QStringLiteral("Клієнта не вказано"));
    payment_dialog_->SetBonusTotal(Currency());
  }
  const Currency due = MoneyOf(HeadValue("SLL_SUMM"));
  payment_dialog_->SetPaySumm(due);
  // The dialog object is reused, so each part is cleared before the one that fits the check's
  // payment form is filled. For a form other than cash or terminal all parts start at zero.
  payment_dialog_->SetPayWithCash(Currency());
  payment_dialog_->SetPayWithTerm(Currency());
  payment_dialog_->SetPayWithBonus(Currency());
  payment_dialog_->SetPayWithCert(Currency());
  payment_dialog_->SetCertificateAcc(0);
  const int form = IntOf(HeadValue("PAY_FORM"), pay_form::kCash);
  if (form == pay_form::kCash) {
    payment_dialog_->SetPayWithCash(due);
  } else if (form == pay_form::kTerminal) {
    payment_dialog_->SetPayWithTerm(due);
  }
  const bool ok = services_.run_modal ? services_.run_modal(*payment_dialog_) : false;
  if (!ok) {
    return false;
  }
  const TPaymentParts parts = payment_dialog_->Parts();
  // Checked again here: no way past the dialog writes more money than the check is worth.
  if (const std::optional<TPaymentRefusal> refusal = CheckPaymentParts(parts, payment_dialog_->Limits())) {
    gui::CurrentPrompter().ShowError(QString::fromStdString(refusal->message));
    return false;
  }
  // PayCheck works on the database and not on the data set, so the line being edited has to be
  // posted first.
  PostEditedLine();
  const TPaymentOutcome outcome =
      PayCheck(MainForm()->fdbMain(), check, parts, MainForm()->StorageID(), MainForm()->CachedeskID());
  if (!outcome.applied) {
    return false;
  }
  // PayCheck wrote past the data set: without this refresh ShowSummary would draw the old figures.
  RefreshHead();
  ShowSummary();
  if (outcome.payed) {
    SetMoneyOfEdit(edt_payed_, *outcome.payed);
    // Takes the same path as typing, so the change is worked out for the sum just put into the
    // field.
    PayedTyped(edt_payed_->text());
  }
  return true;
}

// Works out the change for the sum in the field. Text that is no amount, a missing check and a
// std::exception all end the same way, with an empty change label and no message.
void TfrmCashdesk::PayedTyped(const QString& candidate) {
  try {
    const std::optional<Currency> paid = base::TryStrToCurr(candidate.toStdString());
    if (!paid || CheckID() <= 0) {
      lbl_rest_->clear();
      return;
    }
    PostEditedLine();
    Currency due;
    // In a mixed payment change is due only on the cash part: for a check of 100 with 60 in cash,
    // 80 handed over is measured against 60. PAY_SUMM is not written in this case.
    if (IntOf(HeadValue("PAY_FORM")) == pay_form::kMixed) {
      due = CashPartOfCheck(MainForm()->fdbMain(), CheckID());
    } else {
      // A closed check is not written to, but its change is still worked out and shown.
      if (CheckIsOpen()) {
        EditHead();
        fdsHeaders().FieldByName("PAY_SUMM").SetValue(fb::Numeric{paid->Raw(), -4});
        fdsHeaders().Post();
      }
      due = MoneyOf(HeadValue("SLL_SUMM"));
    }
    const std::optional<Currency> change = CheckChange(*paid, due);
    if (change) {
      lbl_rest_->setText(QStringLiteral("Решта: ") +
                         QString::fromStdString(base::CurrToStrF(*change, base::FloatFormat::kCurrency, 2)));
    } else {
      lbl_rest_->clear();
    }
  } catch (const std::exception&) {
    lbl_rest_->clear();
  }
}

// Closes the current check. The payment dialog, the paid sum and the operator can each stop it,
// and COMMITED is written only after they have passed. A check that is already closed is left
// alone.
void TfrmCashdesk::CommitCheck() {
  if (CheckID() <= 0 || IntOf(HeadValue("COMMITED")) == 1) {
    return;
  }
  const common::TSettingsNode desk = DeskSettings(MainForm());
  if (desk.GetBool("always_set_payform", false) && !btnPayWithBonusClick()) {
    return;
  }
  // A return is paid back: its paid amount is negative.
  const Currency paid = MoneyOf(HeadValue("PAY_SUMM"));
  // Raw units are ten-thousandths, so the limit is 0.01: a return with -50 paid counts as 50 and
  // passes, while zero or a missing sum is stopped.
  if (desk.GetBool("strict_close_check", true) && std::max(paid, -paid) < Currency::FromRaw(100)) {
    edt_payed_->setFocus();
    gui::CurrentPrompter().ShowError(QStringLiteral("Необхідно вказати суму оплачену покупцем."));
    return;
  }
  if (behaviour_.strict_new_check) {
    const int check_operator = IntOf(HeadValue("OPERATOR"), -1);
    // The check's own operator closes it without a login. With anyone else at the desk that
    // operator has to log in, and another person's login ends the attempt. A missing operator is
    // read as -1.
    if (check_operator != MainForm()->UserID()) {
      const std::optional<TLogin> login = services_.login ? services_.login() : std::nullopt;
      if (!login || login->user_id != check_operator) {
        return;
      }
    }
  }
  PostOrCancelEditedLine();
  EditHead();
  // In strict mode the operator entered when the check was created stays; otherwise whoever closes
  // the check becomes its operator.
  if (!behaviour_.strict_new_check) {
    fdsHeaders().FieldByName("OPERATOR").SetAsInteger(MainForm()->UserID());
  }
  fdsHeaders().FieldByName("COMMITED").SetAsInteger(1);
  // The field is read once more, so the sum in it goes out in the same post as COMMITED. If it
  // holds no amount, PAY_SUMM keeps its value.
  if (const std::optional<Currency> paid = base::TryStrToCurr(edt_payed_->text().toStdString())) {
    fdsHeaders().FieldByName("PAY_SUMM").SetValue(fb::Numeric{paid->Raw(), -4});
  }
  fdsHeaders().Post();
  fdsContents().Refresh();
  // Called by hand, because closing changes the state of the check without moving to another row.
  HeadsScrolled();
  const common::TAppSettings* settings = MainForm()->CurrentSettings();
  const common::TSettingsNode printer =
      settings != nullptr ? settings->BehaviourNode().NodeByPath("printer.autoprint_plain_check")
                          : common::TSettingsNode();
  if (printer.GetBool("enabled", false)) {
    if (MainForm()->Kelvarn().PrinterEnabled && kelvarn_client_) {
      PrintToKelvarn(PrintJobs().CheckDocument(CheckID()));
    } else {
      MainForm()->ReportPrinting().PrintDocument(kDocumentType, printer.GetInt("report_id", 0));
    }
  }
}

// The order matters: pending edits are posted first, and the user is switched before CommitCheck,
// which compares that user with the check's operator or writes the user as operator. The paid
// field gets the focus back even when the check was not closed.
void TfrmCashdesk::CloseCheckAsUser(int user_id) {
  PostEditedLine();
  if (fdsHeaders().IsEditing()) {
    fdsHeaders().Post();
  }
  MainForm()->SetUser(user_id, MainForm()->UserRights());
  CommitCheck();
  edt_payed_->setFocus();
  edt_payed_->selectAll();
}

// Acts by the state of the check: a closed one is reopened, a deleted one restored and an open one
// deleted. COMMITED is tested first, so a check that is both closed and deleted is only reopened
// by the first call.
void TfrmCashdesk::DeleteCheck() {
  if (behaviour_.strict_new_check) {
    const std::optional<TLogin> login = services_.login ? services_.login() : std::nullopt;
    if (!login) {
      return;
    }
    MainForm()->SetUser(login->user_id, login->rights);
  }
  const int check = CheckID();
  if (check <= 0) {
    return;
  }
  // Placed before the branches, so the refusal covers reopening and restoring as well as deleting.
  if (const std::optional<std::string> refusal = Checks().ChangeRefusal(check)) {
    gui::CurrentPrompter().ShowError(QString::fromStdString(*refusal));
    return;
  }
  if (IntOf(HeadValue("COMMITED")) == 1) {
    EditHead();
    fdsHeaders().FieldByName("COMMITED").SetAsInteger(0);
    if (behaviour_.strict_new_check) {
      fdsHeaders().FieldByName("OPERATOR").SetAsInteger(MainForm()->UserID());
    }
    fdsHeaders().Post();
  } else if (IntOf(HeadValue("DELETED")) == 1) {
    EditHead();
    fdsHeaders().FieldByName("DELETED").SetAsInteger(0);
    fdsHeaders().Post();
  } else {
    if (behaviour_.strict_new_check) {
      EditHead();
      fdsHeaders().FieldByName("OPERATOR").SetAsInteger(MainForm()->UserID());
      fdsHeaders().Post();
    }
    // Deleting alone asks for a further login, with rights above zero; without a login service it
    // cannot be done.
    const std::optional<TLogin> again = services_.login ? services_.login() : std::nullopt;
    if (!again || again->rights <= 0) {
      return;
    }
    fdsHeaders().Delete();
  }
  HeadsScrolled();
  // Drops the user back to 0 with rights -1, so the login given for this change does not carry
  // over to the next action.
  MainForm()->SetUser(0, -1);
}

void TfrmCashdesk::ChooseLineCode() {
  if (code_dialog_ == nullptr || TovarID() <= 0 || !services_.run_modal) {
    return;
  }
  code_dialog_->SetTovarID(TovarID());
  // An accepted dialog with an empty code counts as a cancelled one.
  if (!services_.run_modal(*code_dialog_) || code_dialog_->TovarCode().isEmpty()) {
    return;
  }
  if (!fdsContents().IsEditing()) {
    fdsContents().Edit();
  }
  fdsContents().FieldByName("TOVAR_CODE").SetAsString(code_dialog_->TovarCode().toStdString());
  fdsContents().Post();
}

void TfrmCashdesk::MakeReturnOf(int check_id) {
  CreateNewCheck();
  const int check = CheckID();
  // If no new check was made, the current one may still be the sale itself; the comparison keeps
  // FillReturnOf from writing the return into it.
  if (check <= 0 || check == check_id) {
    return;
  }
  Checks().FillReturnOf(check_id, check);
  // The lines were written by the database: read them all, not only the current one.
  fdsContents().FullRefresh();
  RefreshHead();
  ShowSummary();
}

}  // namespace cashdesk
