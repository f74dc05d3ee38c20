/*
 * Takes the current check through payment, closing, deletion and return. Paying and closing post
 * pending line edits before they read sums or book money. Commit may run ChoosePayment first,
 * which hands the booked amount to PayedTyped and so to ShowChange; all of them share the text of
 * the panel's paid edit. Refusals leave by early returns, and the window is told to show the check
 * again only after its state was written.
 */
#include "cashdesk/sale/closing/check_closing.h"

#include <QLineEdit>
#include <algorithm>

#include "base/numbers/format_float.h"
#include "cashdesk/fiscal/check_fiscal_kind.h"
#include "cashdesk/sale/check/cashdesk_behaviour.h"
#include "cashdesk/sale/check/check_bottom_panel.h"
#include "cashdesk/sale/check/check_payment.h"
#include "cashdesk/sale/check/check_totals.h"
#include "cashdesk/sale/check/sale_state.h"
#include "cashdesk/sale/check/sale_stores.h"
#include "cashdesk/sale/devices/sale_devices.h"
#include "cashdesk/sale/lines/sale_lines.h"
#include "cashdesk/sale/payment/payment_method_dialog.h"
#include "common/core/shop/shop_codes.h"
#include "common/ui/host/main_host.h"
#include "common/ui/reports/report_printing.h"
#include "gui/app/prompter.h"
#include "kelvarn/kelvarn_settings.h"

namespace cashdesk {
namespace {

using base::Currency;

// Brings the value to four decimals, the scale of Currency's raw number: 12.50 becomes raw 125000.
// Null becomes zero.
Currency MoneyOf(const fb::Value& value) {
  return value.IsNull() ? Currency() : Currency::FromRaw(value.AsNumeric().Rescaled(-4).value);
}

int IntOf(const fb::Value& value, int fallback = 0) {
  return value.IsNull() ? fallback : static_cast<int>(value.AsInt64());
}

common::TMainHost& Main() {
  return common::MainHost();
}

common::TSettingsNode DeskSettings() {
  const common::TAppSettings* settings = Main().CurrentSettings();
  return settings != nullptr ? settings->BehaviourNode().Node("cashdesk") : common::TSettingsNode();
}

// A desk with a fiscal register books no check that it could not fiscalise.
bool RefusedAsUnfiscalisable(const kelvarn::TKelvarnSettings& service, TCheckStore checks, int check) {
  // The check's lines are examined only when both the service and its register are switched on;
  // otherwise mixed checks pass.
  if (!service.Enabled || !service.RROEnabled || !checks.MixesSalesAndReturns(check)) {
    return false;
  }
  gui::CurrentPrompter().ShowError(QString::fromUtf8(kMixedCheckRefusal));
  return true;
}

common::TSettingsNode AutoprintSettings() {
  const common::TAppSettings* settings = Main().CurrentSettings();
  return settings != nullptr ? settings->BehaviourNode().NodeByPath("printer.autoprint_plain_check")
                             : common::TSettingsNode();
}

}  // namespace

// Fills the dialog from the check, runs it, checks its parts and books them with PayCheck. False
// means that nothing was booked, and Commit then stops as well.
bool TCheckClosing::ChoosePayment() {
  const int check = check_.CheckID();
  if (check <= 0 || payment_dialog_ == nullptr) {
    return false;
  }
  // An amount still being edited has to reach the check before its lines are tested and SLL_SUMM
  // is read as the sum due.
  lines_.PostEdited();
  if (RefusedAsUnfiscalisable(service_, stores_.Checks(), check_.CheckID())) {
    return false;
  }
  const fb::Value buyer = check_.Value("EXT_CONTRAGENT");
  TSaleLookups lookups = stores_.Lookups();
  const std::optional<int> client = lookups.TypeOf(buyer);
  // A buyer whose type is not found is compared as 0.
  if (client.value_or(0) != common::CodeOf(common::CounterpartyType::kSystem)) {
    const Currency bonus = lookups.BonusBalance(buyer);
    const std::string name = lookups.NameOf(buyer);
    payment_dialog_->SetBonusTotal(bonus);
    payment_dialog_->SetInfo(QStringLiteral("Клієнт ") + QString::fromStdString(name));
  } else {
    payment_dialog_->SetInfo(QStringLiteral("Клієнта не вказано"));
    payment_dialog_->SetBonusTotal(Currency());
  }
  const Currency due = MoneyOf(check_.Value("SLL_SUMM"));
  // The dialog object is kept between payments, so each part is cleared first; otherwise parts of
  // the check paid before would stay beside the new ones.
  payment_dialog_->SetPaySumm(due);
  payment_dialog_->SetPayWithCash(Currency());
  payment_dialog_->SetPayWithTerm(Currency());
  payment_dialog_->SetPayWithBonus(Currency());
  payment_dialog_->SetPayWithCert(Currency());
  payment_dialog_->SetCertificateAcc(0);
  const int form = IntOf(check_.Value("PAY_FORM"), pay_form::kCash);
  // A return of a sale pays each part back the way the sale was paid.
  const std::optional<TPaymentParts> back = ReturnPaymentParts(Main().fdbMain(), check);
  // The parts of the original sale come before the check's own form. Without them, cash or
  // terminal is preset with the whole sum, and for other forms the parts start at zero.
  if (back) {
    payment_dialog_->SetPayWithCash(back->cash);
    payment_dialog_->SetPayWithTerm(back->terminal);
    payment_dialog_->SetPayWithBonus(back->bonus);
    payment_dialog_->SetPayWithCert(back->certificate);
    payment_dialog_->SetCertificateAcc(back->certificate_account);
  } else if (form == pay_form::kCash) {
    payment_dialog_->SetPayWithCash(due);
  } else if (form == pay_form::kTerminal) {
    payment_dialog_->SetPayWithTerm(due);
  }
  // Without a run_modal step this counts as a cancelled dialog.
  const bool ok = steps_.run_modal ? steps_.run_modal(*payment_dialog_) : false;
  if (!ok) {
    return false;
  }
  TPaymentParts parts = payment_dialog_->Parts();
  // Checked again here: no way past the dialog writes more money than the check is worth.
  if (const std::optional<TPaymentRefusal> refusal = CheckPaymentParts(parts, payment_dialog_->Limits())) {
    gui::CurrentPrompter().ShowError(QString::fromStdString(refusal->message));
    return false;
  }
  // Parts that pass the limits can still differ from the sale's: a sale paid 60 in cash and 40 by
  // terminal cannot be returned as 100 in cash.
  if (back && !SameParts(parts, *back)) {
    gui::CurrentPrompter().ShowError(QStringLiteral("Повернення виплачують так, як було оплачено продаж: ") +
                                     QString::fromStdString(PartsText(*back)) + QStringLiteral("."));
    return false;
  }
  // The certificate account is taken from the sale, whatever the dialog handed back.
  if (back) {
    parts.certificate_account = back->certificate_account;
  }
  lines_.PostEdited();
  const TPaymentOutcome outcome =
      PayCheck(Main().fdbMain(), check, parts, Main().StorageID(), Main().CachedeskID());
  if (!outcome.applied) {
    return false;
  }
  // PayCheck is given the database and the check's id, not check_, so the head is read again
  // before the totals and the PAY_FORM test in PayedTyped use it.
  check_.Refresh();
  totals_.Show();
  // Setting the edit and calling PayedTyped takes the booked amount down the same path as one
  // typed by the cashier.
  if (outcome.payed) {
    QLineEdit* paid = panel_.edtPayed();
    SetMoneyOfEdit(paid, *outcome.payed);
    PayedTyped(paid->text());
  }
  return true;
}

// Runs on unfinished text, so input that is no number just clears the change, and an exception
// from posting or writing does the same instead of leaving the handler.
void TCheckClosing::PayedTyped(const QString& candidate) {
  try {
    const std::optional<Currency> paid = base::TryStrToCurr(candidate.toStdString());
    if (!paid || check_.CheckID() <= 0) {
      panel_.ShowChange(std::nullopt);
      return;
    }
    lines_.PostEdited();
    // A mixed payment's head keeps its PAY_SUMM, and a closed check is not written to; the change
    // is shown in both cases.
    if (IntOf(check_.Value("PAY_FORM")) != pay_form::kMixed && check_.IsOpen()) {
      check_.Write({{"PAY_SUMM", fb::Numeric{paid->Raw(), -4}}});
    }
    ShowChange();
  } catch (const std::exception&) {
    panel_.ShowChange(std::nullopt);
  }
}

// Reads the edit afresh instead of taking an amount, so it can also be called when the sum due
// changed and the paid text did not. For a mixed check of 100.00 with 40.00 in cash, the paid
// amount is set against 40.00.
void TCheckClosing::ShowChange() {
  const std::optional<Currency> paid = base::TryStrToCurr(panel_.edtPayed()->text().toStdString());
  if (!paid || check_.CheckID() <= 0) {
    panel_.ShowChange(std::nullopt);
    return;
  }
  // A mixed payment's change is on its cash part alone.
  const Currency due = IntOf(check_.Value("PAY_FORM")) == pay_form::kMixed
                           ? CashPartOfCheck(Main().fdbMain(), check_.CheckID())
                           : MoneyOf(check_.Value("SLL_SUMM"));
  panel_.ShowChange(CheckChange(*paid, due));
}

// Passes the refusals first, then settles the parts of a return, and only then writes the closed
// state; printing comes last, from the check as written. An already closed check is left alone.
void TCheckClosing::Commit() {
  if (check_.CheckID() <= 0 || IntOf(check_.Value("COMMITED")) == 1) {
    return;
  }
  lines_.PostEdited();
  if (RefusedAsUnfiscalisable(service_, stores_.Checks(), check_.CheckID())) {
    return;
  }
  const common::TSettingsNode desk = DeskSettings();
  // Runs before the edit is read below, because a completed payment step may put its own amount
  // there.
  if (desk.GetBool("always_set_payform", false) && !ChoosePayment()) {
    return;
  }
  QLineEdit* paid_edit = panel_.edtPayed();
  // What the cashier typed is the paid amount the check closes with (a mixed payment keeps it in the
  // edit alone); a return is paid back, so its paid amount is negative.
  const std::optional<Currency> typed_paid = base::TryStrToCurr(paid_edit->text().toStdString());
  // Text that is no number falls back to the head's PAY_SUMM.
  const Currency paid = typed_paid.value_or(MoneyOf(check_.Value("PAY_SUMM")));
  // Raw 100 at four decimals is 0.01. The larger of the amount and its negation is its absolute
  // value, so 0.00 is refused while 0.01 and a return's -5.00 pass.
  if (desk.GetBool("strict_close_check", true) && std::max(paid, -paid) < Currency::FromRaw(100)) {
    paid_edit->setFocus();
    gui::CurrentPrompter().ShowError(QStringLiteral("Необхідно вказати суму оплачену покупцем."));
    return;
  }
  // In strict mode another worker's check closes only after a login by its own operator. A check
  // without an operator reads as -1.
  const bool strict = behaviour_.strict_new_check;
  if (strict) {
    const int check_operator = IntOf(check_.Value("OPERATOR"), -1);
    if (check_operator != Main().UserID()) {
      const std::optional<TLogin> login = steps_.login();
      if (!login || login->user_id != check_operator) {
        return;
      }
    }
  }
  lines_.PostOrCancelEdited();
  // A return of a sale closed without its payment step still pays back the way the sale was paid.
  if (const std::optional<TPaymentParts> back = ReturnPaymentParts(Main().fdbMain(), check_.CheckID())) {
    fb::Transaction read(Main().fdbMain(), fb::TransactionParams::ReadCommitted());
    read.Start();
    const TPaymentParts paid_parts = PaidParts(read, check_.CheckID());
    read.Commit();
    if (!SameParts(paid_parts, *back)) {
      PayCheck(Main().fdbMain(), check_.CheckID(), *back, Main().StorageID(), Main().CachedeskID());
      check_.Refresh();
    }
  }
  TSaleState::THeadValues closed;
  // Strict mode keeps the operator, who was verified above; otherwise whoever closes the check
  // becomes its operator.
  if (!strict) {
    closed.emplace_back("OPERATOR", Main().UserID());
  }
  closed.emplace_back("COMMITED", 1);
  // Goes into the same write as COMMITED. With unreadable text PAY_SUMM is left out and keeps its
  // value.
  if (const std::optional<Currency> typed = base::TryStrToCurr(paid_edit->text().toStdString())) {
    closed.emplace_back("PAY_SUMM", fb::Numeric{typed->Raw(), -4});
  }
  check_.Write(closed);
  lines_.ReadCurrent();
  steps_.show_check();
  const common::TSettingsNode printer = AutoprintSettings();
  if (printer.GetBool("enabled", false)) {
    // The service's printer needs both its setting and a client; lacking either, the receipt goes
    // out as a report.
    if (service_.PrinterEnabled && devices_.Client() != nullptr) {
      devices_.Print(devices_.PrintJobs().CheckDocument(check_.CheckID()));
    } else {
      Main().ReportPrinting().PrintDocument(common::CodeOf(common::DocType::kSalesCheck),
                                            printer.GetInt("report_id", 0));
    }
  }
}

// The user has to be switched before Commit, which compares the user with the check's operator in
// strict mode and writes the user as operator otherwise. The edit gets the focus back even when
// Commit refused.
void TCheckClosing::CloseAsUser(int user_id) {
  lines_.PostEdited();
  check_.PostEdited();
  Main().SetUser(user_id, Main().UserRights());
  Commit();
  QLineEdit* paid = panel_.edtPayed();
  paid->setFocus();
  paid->selectAll();
}

// One command with three outcomes, chosen by the check's state: a closed check is reopened, a
// deleted one restored, any other deleted. COMMITED is tested first, so a check that is both
// closed and deleted is reopened and stays deleted.
void TCheckClosing::Delete() {
  const bool strict = behaviour_.strict_new_check;
  if (strict) {
    const std::optional<TLogin> login = steps_.login();
    if (!login) {
      return;
    }
    Main().SetUser(login->user_id, login->rights);
  }
  const int check = check_.CheckID();
  if (check <= 0) {
    return;
  }
  // Asked before the state is looked at, so a refusal blocks reopening and restoring as well as
  // deleting.
  if (const std::optional<std::string> refusal = stores_.Checks().ChangeRefusal(check)) {
    gui::CurrentPrompter().ShowError(QString::fromStdString(*refusal));
    return;
  }
  if (IntOf(check_.Value("COMMITED")) == 1) {
    TSaleState::THeadValues reopened = {{"COMMITED", 0}};
    if (strict) {
      reopened.emplace_back("OPERATOR", Main().UserID());
    }
    check_.Write(reopened);
  } else if (IntOf(check_.Value("DELETED")) == 1) {
    check_.Write({{"DELETED", 0}});
  } else {
    if (strict) {
      check_.Write({{"OPERATOR", Main().UserID()}});
    }
    // Deleting asks for a login in either mode, in strict mode for the second time, and needs
    // rights above 0. This login does not become the current user.
    const std::optional<TLogin> again = steps_.login();
    if (!again || again->rights <= 0) {
      return;
    }
    check_.Delete();
  }
  steps_.show_check();
  Main().SetUser(0, -1);
}

// Finds out what is left to return before a new check is made, so a sale with nothing left creates
// none.
void TCheckClosing::MakeReturnOf(int check_id) {
  TCheckStore store = stores_.Checks();
  const TReturnable left = store.ReturnableOf(check_id);
  const std::optional<TCheckCaption> sale = store.Caption(check_id);
  // Without a caption the check's id stands in for its number.
  const QString number = QString::fromStdString(sale ? sale->number : std::to_string(check_id));
  if (left.lines.empty()) {
    gui::CurrentPrompter().Inform(
        left.earlier_returns ? QStringLiteral("Чек №") + number + QStringLiteral(" уже повернуто повністю.")
                             : QStringLiteral("У чеку №") + number +
                                   QStringLiteral(" немає проданих товарів, які можна повернути."));
    return;
  }
  steps_.new_check();
  const int check = check_.CheckID();
  // The new_check step returns nothing, so its success shows only in the current check's id. If
  // that is still the sale, going on would write the return lines into the sale itself.
  if (check <= 0 || check == check_id) {
    return;
  }
  store.FillReturnOf(check_id, check);
  // The lines were written by the database: read them all, not only the current one.
  lines_.ReadAll();
  check_.Refresh();
  totals_.Show();
  if (left.earlier_returns) {
    gui::CurrentPrompter().Inform(
        QStringLiteral("Частину товарів чека №") + number +
        QStringLiteral(" уже повернуто: у повернення внесено лише те, що залишилось."));
  }
}

}  // namespace cashdesk
