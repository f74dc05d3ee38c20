/*
 * Builds the program's dialogs and the sale window and connects them to the main window. The
 * returned object owns the dialogs, while the main window, the sale window and several callbacks
 * hold plain pointers to them, so it must live as long as those are used. The order of creation
 * matters: a dialog has to exist before its pointer is handed on, and the sale window must exist
 * before its payment and code choice dialogs can be set.
 */
#include "cashdesk/shell/vesk_dialogs.h"

#include "cashdesk/reports/cash_report_dialog.h"
#include "cashdesk/sale/cashdesk_window.h"
#include "cashdesk/sale/payment/payment_method_dialog.h"
#include "cashdesk/shell/vesk_main.h"
#include "common/ui/reports/report_printing.h"
#include "gui/app/mdi_area.h"

namespace cashdesk {
namespace {

constexpr int kLoginWidth = 360;

}  // namespace

std::unique_ptr<TVeskDialogs> CreateVeskDialogs(TfrmVeskMain& main) {
  auto dialogs = std::make_unique<TVeskDialogs>();
  dialogs->dlgMngColumns = std::make_unique<common::TdlgMngColumns>(&main);
  dialogs->dlgSelReport = std::make_unique<common::TdlgSelReport>(&main);
  dialogs->dlgSelTovar = std::make_unique<common::TdlgSelTovar>(&main);
  dialogs->dlgAddTovar = std::make_unique<common::TdlgAddTovar>(&main);
  dialogs->dlgSelCAgent = std::make_unique<common::TdlgSelCAgent>(&main);
  dialogs->dlgAddCAgent = std::make_unique<common::TdlgAddCAgent>(&main);
  dialogs->dlgTovarHistory = std::make_unique<common::TdlgTovarHistory>(&main);
  dialogs->dlgAddGroup = std::make_unique<common::TdlgAddGroup>(&main);
  dialogs->dlgCorPeriod = std::make_unique<common::TdlgCorPeriod>(&main);
  dialogs->dlgLogin = std::make_unique<common::TdlgLogin>(&main);
  dialogs->dlgLogin->setMinimumWidth(kLoginWidth);
  // Captures the dialog's plain pointer, which stays the same when the owning object is returned
  // to the caller. A login that does not succeed gives nothing.
  main.SetLoginDialog([dialog = dialogs->dlgLogin.get()]() -> std::optional<TLogin> {
    if (!dialog->Login(QString())) {
      return std::nullopt;
    }
    return TLogin{dialog->UserID(), dialog->UserRights()};
  });
  dialogs->dlgECRCash = std::make_unique<TdlgECRCash>(&main);
  dialogs->dlgPassCash = std::make_unique<common::TdlgPassCash>(&main);
  dialogs->dlgShowCheck = std::make_unique<TdlgShowCheck>(&main);
  dialogs->dlgCorrectBarcode = std::make_unique<TdlgCorrectBarcode>(&main);
  dialogs->dlgCashReport = std::make_unique<TdlgCashReport>(&main);
  dialogs->dlgBirthdays = std::make_unique<TdlgBirthdays>(&main);
  dialogs->dlgChecksHistory = std::make_unique<TdlgChecksHistory>(&main);
  dialogs->dlgAddTimeBonus = std::make_unique<TdlgAddTimeBonus>(&main);
  dialogs->dlgValuesList = std::make_unique<common::TdlgValuesList>(&main);
  dialogs->dlgTakeMoney = std::make_unique<common::TdlgTakeMoney>(&main);
  // Needs the values list and the counterparty picker created above; their pointers are taken at
  // this moment.
  dialogs->dlgTakeMoney->SetChoiceDialogs(dialogs->dlgValuesList.get(), dialogs->dlgSelCAgent.get(),
                                          [&main](QDialog& dialog) { return main.RunModal(dialog); });
  dialogs->dlgGuaranty = std::make_unique<common::TdlgGuaranty>(&main);
  // The guarantee card shares the one goods picker with the sale window's two picking callbacks
  // below.
  dialogs->dlgGuaranty->SetGoodsChooser(common::PickedGoodsChooser(
      *dialogs->dlgSelTovar, [&main](QDialog& dialog) { return main.RunModal(dialog); }));
  // The values are matched by position, so a dialog added here must stand at the same place as its
  // member in the structure.
  main.SetDialogs({dialogs->dlgSelTovar.get(), dialogs->dlgSelCAgent.get(), dialogs->dlgAddCAgent.get(),
                   dialogs->dlgTovarHistory.get(), dialogs->dlgCorPeriod.get(), dialogs->dlgECRCash.get(),
                   dialogs->dlgPassCash.get(), dialogs->dlgShowCheck.get(), dialogs->dlgCashReport.get(),
                   dialogs->dlgBirthdays.get(), dialogs->dlgChecksHistory.get(),
                   dialogs->dlgAddTimeBonus.get(), dialogs->dlgTakeMoney.get(), dialogs->dlgGuaranty.get()});

  TSaleDialogs sale;
  // The callbacks refer to the main window, which therefore has to outlive the sale window that
  // receives them.
  sale.login = [&main] { return main.Login(); };
  sale.choose_option = [&main](const QString& question, const QStringList& options) {
    return main.ChooseOption(question, options);
  };
  sale.pick_goods = [&main, picker = dialogs->dlgSelTovar.get()]() -> std::optional<QString> {
    // Set before each run, because the picker is shared and another use may have left it in a
    // different state.
    picker->SetAllowEdits(false);
    // Accepting the picker with goods that have no code counts as picking nothing, since the
    // caller needs a code.
    if (!main.RunModal(*picker) || picker->TovarCode().isEmpty()) {
      return std::nullopt;
    }
    return picker->TovarCode();
  };
  sale.pick_favourite = [&main, picker = dialogs->dlgSelTovar.get()]() -> std::optional<TPickedGoods> {
    picker->SetAllowEdits(false);
    // Here the id decides instead of the code, so goods without a code can still be put on a
    // favourite button.
    if (!main.RunModal(*picker) || picker->TovarID() <= 0) {
      return std::nullopt;
    }
    return TPickedGoods{picker->TovarID(), picker->TovarName()};
  };
  sale.run_modal = [&main](QDialog& dialog) { return main.RunModal(dialog); };
  // Unlike the dialogs, the window is kept as a plain pointer and placed in the MDI area. The
  // callbacks are moved into it, so they must be complete by this line.
  dialogs->frmCashdesk = new TfrmCashdesk(main.Hardware(), std::move(sale));
  main.MdiArea()->AddChild(dialogs->frmCashdesk);
  dialogs->frmCashdesk->showMaximized();
  // Until this call the main window has no sale window, and actions such as IssueGuaranty return
  // without doing anything.
  main.SetCashdesk(dialogs->frmCashdesk);

  dialogs->dlgPayment = std::make_unique<common::TdlgPayment>(&main);
  dialogs->dlgSelAccount = std::make_unique<common::TdlgSelAccount>(&main);
  dialogs->dlgDocHistory = std::make_unique<common::TdlgDocHistory>(&main);
  dialogs->dlgRestSerial = std::make_unique<common::TdlgRestSerial>(&main);
  dialogs->dlgTagValues = std::make_unique<common::TdlgTagValues>(&main);
  dialogs->dlgAddTag = std::make_unique<common::TdlgAddTag>(&main);
  dialogs->dlgBonusCalcs = std::make_unique<TdlgBonusCalcs>(&main);
  dialogs->frmCashdesk->SetPaymentDialog(dialogs->dlgBonusCalcs.get());
  // TSaleLines::ChooseCode does nothing while it has no dialog, so this call is what makes the
  // code choice work.
  dialogs->frmCashdesk->SetCodeChoiceDialog(dialogs->dlgCorrectBarcode.get());
  // Connected last, with the report chooser run through the main window like the other modal
  // dialogs.
  main.ReportPrinting().SetReportChooser(common::ReportChooserOf(
      *dialogs->dlgSelReport, [&main](QDialog& dialog) { return main.RunModal(dialog); }));
  return dialogs;
}

}  // namespace cashdesk
