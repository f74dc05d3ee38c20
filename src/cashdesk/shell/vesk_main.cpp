/*
 * Runs the main window of the cash desk: its tool bar, its fiscal reports and the start and end of
 * the working session. A click arrives by tool name in RunTool, which passes it to the sale
 * window, the vet window or a dialog opened through RunModal. Fiscal operations go through the
 * sale window's Devices() and are gated by the settings and shift status kept in Hardware().
 * FormCreateVesk loads that status first; DoStuffAfterLoad later settles shifts left open, once
 * the sale window exists. The sale window and the dialogs are plain pointers that may still be
 * null, so handlers test them before use.
 */
#include "cashdesk/shell/vesk_main.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QMdiSubWindow>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>
#include <algorithm>
#include <iterator>
#include <string_view>

#include "base/numbers/format.h"
#include "cashdesk/clients/birthday_dialog.h"
#include "cashdesk/clients/checks_history_dialog.h"
#include "cashdesk/clients/time_accounting_window.h"
#include "cashdesk/fiscal/prro_status_loader.h"
#include "cashdesk/fiscal/rro_fiscal.h"
#include "cashdesk/fiscal/unfiscalised_checks.h"
#include "cashdesk/reports/cash_report_dialog.h"
#include "cashdesk/sale/check/sale_lookups.h"
#include "cashdesk/sale/closing/check_viewer_dialog.h"
#include "cashdesk/sale/devices/ecr_cash_dialog.h"
#include "cashdesk/shell/cashdesk_defaults.h"
#include "cashdesk/vet/vet_window.h"
#include "common/ui/counterparties/counterparty_card.h"
#include "common/ui/counterparties/counterparty_picker.h"
#include "common/ui/documents/conversion_choice_dialog.h"
#include "common/ui/goods/goods_history_dialog.h"
#include "common/ui/goods/goods_picker.h"
#include "common/ui/goods/group_dialogs.h"
#include "common/ui/money/pass_cash_dialog.h"
#include "common/ui/reports/report_printing.h"
#include "common/ui/windows/option_choice_dialog.h"
#include "gui/app/mdi_area.h"
#include "gui/app/prompter.h"
#include "gui/app/tool_bar.h"
#include "kelvarn/kelvarn_settings.h"

namespace cashdesk {
namespace {

// The tool bar in the form's order; three separators divide it.
constexpr gui::ToolSpec kTools[] = {
    {"tbtNew", "ButtonNewCheck", "Створити новий чек", "document-new", false, QKeyCombination(Qt::Key_F9)},
    {"tbtCommit", "ButtonCloseCheck", "Завершити поточний чек", "emblem-default"},
    {"tbtDrop", "ButtonCancelCheck", "Відмінити поточний чек", "edit-delete"},
    {"tbtVisiblity", "ButtonVisiblity", "Показувати видалені чеки і рядки", "edit-select-all"},
    {"tbtPreview", "ButtonPreview", "Перегляд", "document-print-preview"},
    {"tbtPrint", "ButtonPrint", "Друк", "document-print", true},
    {"tbtSelTovar", "ButtonSelectTovar", "Вибрати товар зі списку", "edit-find", false,
     QKeyCombination(Qt::Key_F7)},
    {"tbtChangeReceiver", "ButtonSelectClient", "Вибрати покупця", "x-office-address-book"},
    {"tbtChangeInfo", "ButtonChangeInfo", "Змінити інформацію про покупця", "document-properties"},
    {"tbtConvertDoc", "ButtonConvert", "Перетворити чек", "view-refresh"},
    {"tbtGuaranty", "ButtonGuarantee", "Виписати гарантію", "emblem-documents"},
    {"tbtOrder", "ButtonOrder", "Замовлення", "mail-send"},
    {"tbtTimeAcc", "ButtonTimeAcc", "Контроль часу", "appointment-soon"},
    {"tbtVetService", "ButtonVetService", "Ветеринарне обслуговування", "face-smile"},
    {"tbtBirthday", "ButtonBirthdays", "Іменинники", "x-office-calendar", true},
    {"tbsTakeMoney", "ButtonCash", "Взяти гроші з каси", "accessories-calculator"},
    {"tbtBalance", "ButtonReport", "Звіт по касі за день", "x-office-spreadsheet"},
    {"tbtTovarHistory", "ButtonTovarHostory", "Історія руху товару", "document-open-recent"},
    {"tbtCheckHistory", "ButtonClientHistory", "Подивитись чеки постійного покупця", "edit-copy", true},
    {"tbtXReport", "ButtonXReport", "Роздрукувати Х-звіт", "printer-printing"},
    {"tbtPassCash", "ButtonPassCash", "Здати касу", "go-next"},
};

// Shown when the loaded status says PRRO is not available, whereas kNoRRO answers for the Enabled
// setting being off.
constexpr const char* kDisabledRRO = "Для цього робочого місця не налаштовано ПРРО";
constexpr const char* kNoRRO = "Це робоче місце не працює з ПРРО.";
// Serves two purposes: ShowDocument recognises a sales check by it, and the fiscal templates are
// previewed under this document type.
constexpr int kCheckDocType = common::CodeOf(common::DocType::kSalesCheck);
const QString kOpeningShift = QStringLiteral("Відкриття фіскальної зміни…");

// QString::fromStdString reads the bytes as UTF-8, so text passed here must already be in that
// encoding.
QString Q(const std::string& text) {
  return QString::fromStdString(text);
}

}  // namespace

TfrmVeskMain::TfrmVeskMain(TStartPlace place, QWidget* parent) : TfrmParentMain(std::move(place), parent) {
  setObjectName(QStringLiteral("frmVeskMain"));
  SetAppHumanName("Торнель: веск");
  SetAppCodeName("app_vesk");
  SetBeepOnScan(true);
  BuildToolbar();
  // The templates' fiscal functions read the cash desk's current check, whichever window prints.
  ReportPrinting().SetFiscalReceiptSource(
      [this](const common::TfrmParentChild*) -> const kelvarn::TFiscalReceiptParams* {
        // The pointer is read when a template asks, not when the lambda is made, so the source can
        // be installed before the sale window exists. Until then templates get null.
        return cashdesk_ != nullptr ? &cashdesk_->FiscalReceipt() : nullptr;
      });
}

// Defaulted here, where the header of the option dialog is included, so that the unique_ptr
// holding it can delete a complete type.
TfrmVeskMain::~TfrmVeskMain() = default;

// The names in kTools are the contract between the bar and RunTool: a click delivers the name, and
// a name without a branch there is merely logged. Renaming a tool means changing both places, and
// the lookups by name below as well.
void TfrmVeskMain::BuildToolbar() {
  toolbar_ = gui::AddToolBar(*this, QStringLiteral("tlbMain"), kTools,
                             [this](const std::string& name) { RunTool(name); });
  QAction* visibility = ToolButton(QStringLiteral("tbtVisiblity"));
  visibility->setCheckable(true);
  // The button starts marked, so the first click leaves it unmarked and RunTool then passes true
  // to SetVisiblity.
  visibility->setChecked(true);
  BuildReportsMenu(ToolButton(QStringLiteral("tbtXReport")));
}

// Attaches the fiscal operations as a drop-down menu to the X-report button. The button itself
// also triggers XReport through RunTool, so that report can be reached both ways.
void TfrmVeskMain::BuildReportsMenu(QAction* x_report) {
  ppm_mainbar_ = new QMenu(this);
  ppm_mainbar_->setObjectName(QStringLiteral("ppmMainbar"));
  // Takes a pointer to a member function without arguments, which lets the connection go straight
  // to the method. The storno item needs a condition and the current check's id, so it is
  // connected to a lambda instead.
  const auto add = [this](const char* name, const char* text, void (TfrmVeskMain::*action)()) {
    QAction* item = ppm_mainbar_->addAction(QString::fromUtf8(text));
    item->setObjectName(QString::fromLatin1(name));
    connect(item, &QAction::triggered, this, action);
  };
  add("mniECRXReport", "Друкувати X-звіт", &TfrmVeskMain::XReport);
  add("mniECRZReport", "Друкувати Z-звіт", &TfrmVeskMain::ZReport);
  add("mniRROTaxReport", "Друкувати звіт по податках", &TfrmVeskMain::TaxReport);
  QAction* move_cash = ppm_mainbar_->addAction(QStringLiteral("Внесення/видача готівки"));
  move_cash->setObjectName(QStringLiteral("mniECRMoveCash"));
  connect(move_cash, &QAction::triggered, this, &TfrmVeskMain::MoveCash);
  QAction* storno = ppm_mainbar_->addAction(QStringLiteral("Сторнувати поточний чек"));
  storno->setObjectName(QStringLiteral("mniRROCancelCheck"));
  connect(storno, &QAction::triggered, this, [this] {
    // Both conditions are tested at click time, since the menu is built before the sale window is
    // there. If either fails, the click does nothing.
    if (Hardware().Kelvarn().RROEnabled && cashdesk_ != nullptr) {
      cashdesk_->CancelRROCheck(cashdesk_->CheckID());
    }
  });
  x_report->setMenu(ppm_mainbar_);
  // Hides the whole menu along with its button. LoadPRROStatus shows it again once the status
  // proves available.
  x_report->setVisible(false);
}

QAction* TfrmVeskMain::ToolButton(const QString& name) const {
  return gui::FindToolAction(*toolbar_, name);
}

// Looks for a target in three steps: the active form, then the MDI area's current subwindow, then
// the sale window. The fallbacks let a tool find its window when no form is active. The result can
// still be null while the sale window is not set.
QWidget* TfrmVeskMain::ActiveChild() const {
  if (QWidget* form = MdiArea()->ActiveForm()) {
    return form;
  }
  QMdiSubWindow* current = MdiArea()->currentSubWindow();
  return current != nullptr ? current->widget() : cashdesk_;
}

// --- start and end ---------------------------------------------------------------------------

void TfrmVeskMain::FormCreateVesk() {
  // Comes first because both steps append to the caption. With caption "T", organisation "O" and
  // desk "D" the result is "T O. D"; without an available PRRO it is "T. D".
  LoadPRROStatus();
  const std::string desk = Lookups().CashdeskName(CachedeskID());
  setWindowTitle(windowTitle() + QStringLiteral(". ") + Q(desk));
  QApplication::setApplicationDisplayName(windowTitle());
}

void TfrmVeskMain::LoadPRROStatus() {
  // The namespace qualifier is needed: inside the class the plain name would find this method
  // rather than the free function. The result replaces the shared status that the report and shift
  // methods consult.
  Hardware().MutablePRROStatus() =
      cashdesk::LoadPRROStatus(ftrRead(), Hardware().Kelvarn().Enabled, CachedeskID(), RROID());
  if (!Hardware().PRROStatus().Available) {
    return;
  }
  ToolButton(QStringLiteral("tbtXReport"))->setVisible(true);
  setWindowTitle(windowTitle() + QStringLiteral(" ") + Q(Hardware().PRROStatus().OrgName));
  QApplication::setApplicationDisplayName(windowTitle());
}

std::vector<std::string> TfrmVeskMain::OwnEventNames() const {
  return {"out_check_changed", "out_check_created", "out_check_deleted", "srv_disconnect_app_vesk",
          "srv_reconnect_app_vesk"};
}

// The base class loads first and may leave the program terminating, in which case nothing here may
// touch the sale window.
void TfrmVeskMain::DoStuffAfterLoad() {
  TfrmParentMain::DoStuffAfterLoad();
  if (Terminating() || cashdesk_ == nullptr) {
    return;
  }
  cashdesk_->CheckPrevChecks();
  cashdesk_->FavRestore();
  tmrDBMessage().start();
  // The comparison with the service comes before the question below, so that the cashier is asked
  // about the status as it stands afterwards.
  ReconcileShiftWithService();
  // The question appears only for an old shift, because the left operand is tested first. Choosing
  // the first option gives 0 and closes the shift; the second option, or a cancelled dialog with
  // -1, leaves it open.
  if (Hardware().PRROStatus().IsOldShift &&
      ChooseOption(QStringLiteral("Що робити з незакритою попередньою фіскальною зміною?"),
                   {QStringLiteral("Спробувати автоматично закрити"),
                    QStringLiteral("Не закривати, я проаналізую її вручну")}) == 0) {
    CloseShift(Hardware().PRROStatus().OldShiftID);
  }
  // CloseShift refreshes the display too, but it may not have run, so this call covers the other
  // paths.
  cashdesk_->RefreshShiftInfo();
}

// Asks the service whether the shift recorded as open is still open there. Without a fiscal
// device, or with neither an active nor an old shift, there is nothing to compare.
void TfrmVeskMain::ReconcileShiftWithService() {
  TRROFiscal* fiscal = cashdesk_->Devices().Fiscal();
  if (fiscal == nullptr || (!Hardware().PRROStatus().IsActiveShift && !Hardware().PRROStatus().IsOldShift)) {
    return;
  }
  bool closed = false;
  // A failure is logged and not shown, so an unreachable service does not stop the start. The flag
  // then stays false and the notice is skipped.
  try {
    cashdesk_->Devices().Run(QStringLiteral("Звірка фіскальної зміни з сервісом…"),
                             [&] { closed = fiscal->ReconcileShift(); });
  } catch (const std::exception& error) {
    WriteToLog(std::string("The shift was not compared with the service: ") + error.what(),
               common::LogLevel::kNormal);
  }
  if (closed) {
    gui::CurrentPrompter().Inform(QString::fromUtf8(kShiftGoneNotice));
  }
}

// Gives an empty string when either fiscal setting is off. PassCash hands this method to its
// dialog as a callback, so the text is worked out when the dialog asks for it, not when the
// callback is set.
QString TfrmVeskMain::UnfiscalisedChecksNotice() {
  if (!Hardware().Kelvarn().Enabled || !Hardware().Kelvarn().RROEnabled) {
    return {};
  }
  TFiscalDb db(fdbMain());
  return Q(cashdesk::UnfiscalisedChecksNotice(cashdesk::UnfiscalisedChecks(
      db, StorageID(), CachedeskID(), common::AccountingDay(fdbMain(), base::Now()))));
}

// Closing is held up only while a fiscal shift is active. Anything but the first option keeps the
// program open, including a cancelled question, which returns -1.
void TfrmVeskMain::closeEvent(QCloseEvent* event) {
  if (Hardware().Kelvarn().Enabled && Hardware().PRROStatus().IsActiveShift &&
      ChooseOption(QStringLiteral("Ви не закінчили фіскальну зміну!"),
                   {QStringLiteral("Все одно закрити програму"), QStringLiteral("Не закривати програму")}) !=
          0) {
    event->ignore();
    return;
  }
  // Reached only once the shift question is settled, so a refused close leaves the favourites log
  // and the current user as they were.
  if (cashdesk_ != nullptr) {
    cashdesk_->FavLogSave();
  }
  SetUser(-1, UserRights());
  TfrmParentMain::closeEvent(event);
}

void TfrmVeskMain::CustomizeDefaultConfig(common::TAppSettings& settings) {
  // The base defaults go in first so that the cash desk's values are applied on top of them.
  TfrmParentMain::CustomizeDefaultConfig(settings);
  CustomizeCashdeskDefaults(settings);
}

// The base class handles the request for every document type; for a sales check the viewer then
// opens as well, and the cashier may turn the check into a return from there.
void TfrmVeskMain::ShowDocument(int id, int doc_type, double start_date, double stop_date, int storage_id) {
  TfrmParentMain::ShowDocument(id, doc_type, start_date, stop_date, storage_id);
  if (doc_type != kCheckDocType || dialogs_.show_check == nullptr || cashdesk_ == nullptr) {
    return;
  }
  dialogs_.show_check->SetCheckID(id);
  // RunModal is not used because its bool cannot carry the viewer's own kReturnResult. The outcome
  // is read from result() afterwards, so a substitute runner has to leave that result set on the
  // dialog.
  if (modal_runner_) {
    modal_runner_(*dialogs_.show_check);
  } else {
    dialogs_.show_check->exec();
  }
  if (dialogs_.show_check->result() == TdlgShowCheck::kReturnResult) {
    cashdesk_->MakeReturnOf(id);
  }
}

// --- services --------------------------------------------------------------------------------

bool TfrmVeskMain::RunModal(QDialog& dialog) {
  // The caption whole: the title bar carries the program's name and the cash desk after it.
  QString title = dialog.windowTitle();
  // The title is composed only to measure it; the dialog's own caption is not changed.
  if (!QGuiApplication::applicationDisplayName().isEmpty()) {
    title += QStringLiteral(" — ") + QGuiApplication::applicationDisplayName();
  }
  QFont bold = dialog.font();
  bold.setBold(true);
  // The minimum width can grow but not shrink. A title 400 pixels wide in bold asks for 520: a
  // dialog with a minimum of 300 is raised to 520, and one with 600 keeps 600.
  dialog.setMinimumWidth(std::max(dialog.minimumWidth(), QFontMetrics(bold).horizontalAdvance(title) + 120));
  // The comparison binds tighter than the conditional, so Accepted is compared with exec() alone
  // and the runner's answer is returned as it is.
  return modal_runner_ ? modal_runner_(dialog) : dialog.exec() == QDialog::Accepted;
}

// Returns the chosen option's index, or -1 when the dialog is not accepted. Callers test for 0,
// the first option, so the order of the list decides what a choice does and must not be changed on
// its own.
int TfrmVeskMain::ChooseOption(const QString& question, const QStringList& options) {
  if (choose_option_) {
    return choose_option_(question, options);
  }
  // Created the first time a question is asked, then reused.
  if (!dlg_sel_options_) {
    dlg_sel_options_ = std::make_unique<common::TdlgSelOptions>(this);
  }
  // Options are quoted because they are joined with commas and may contain commas themselves: "Не
  // закривати, я проаналізую її вручну" has to remain one item.
  QStringList quoted;
  for (const QString& option : options) {
    quoted << QLatin1Char('"') + option + QLatin1Char('"');
  }
  dlg_sel_options_->SetOptionsTitle(question);
  dlg_sel_options_->SetOptionsItems(quoted.join(QLatin1Char(',')));
  // The dialog is reused, so the choice made for the previous question has to be cleared.
  dlg_sel_options_->SetSelectedOption(-1);
  return RunModal(*dlg_sel_options_) ? dlg_sel_options_->SelectedOption() : -1;
}

// Without a login handler the answer is the same as for a login that gave nobody, and callers such
// as ConvertCheck then do nothing.
std::optional<TLogin> TfrmVeskMain::Login() {
  return login_ ? login_() : std::nullopt;
}

// Shows the message and returns; stopping is up to the caller. ConvertCheck, for one, carries on
// after it.
void TfrmVeskMain::Refuse(const QString& message) {
  gui::CurrentPrompter().ShowError(message);
}

// --- tool bar --------------------------------------------------------------------------------

void TfrmVeskMain::RunTool(const std::string& name) {
  // Null when the active window is not a TfrmParentChild. Preview and print then do nothing, and
  // the comparisons with the sale window fail.
  auto* child = dynamic_cast<common::TfrmParentChild*>(ActiveChild());
  if (name == "tbtNew") {
    // The same click means a new check in whichever window is active: the sale window is tried
    // first, then the vet window.
    if (cashdesk_ != nullptr && child == cashdesk_) {
      cashdesk_->CreateNewCheck();
    } else if (TfrmVetService* vet = ActiveVetService()) {
      vet->CreateNewCheck();
    }
  } else if (name == "tbtCommit") {
    CloseCheckByLogin();
  } else if (name == "tbtVisiblity") {
    QAction* button = ToolButton(QStringLiteral("tbtVisiblity"));
    const bool marked = button->isChecked();
    if (cashdesk_ != nullptr) {
      // The click has inverted the mark already: the state before it goes to the window.
      cashdesk_->SetVisiblity(!marked);
    }
  } else if (name == "tbtPreview") {
    if (child != nullptr) {
      ReportPrinting().PreviewDocument(child->DocumentType);
    }
  } else if (name == "tbtPrint") {
    if (child != nullptr) {
      // With the device printer enabled, the sale window's current check is printed, provided it
      // has an id above 0. Otherwise the report engine prints by the active child's document type.
      if (Hardware().Kelvarn().PrinterEnabled) {
        if (cashdesk_ != nullptr && cashdesk_->CheckID() > 0) {
          cashdesk_->Devices().Print(cashdesk_->Devices().PrintJobs().CheckDocument(cashdesk_->CheckID()));
        }
      } else {
        ReportPrinting().PrintDocument(child->DocumentType);
      }
    }
  } else if (name == "tbtSelTovar") {
    SelectGoods();
  } else if (name == "tbtChangeReceiver") {
    SelectClient();
  } else if (name == "tbtChangeInfo") {
    ChangeClientInfo();
  } else if (name == "tbtTovarHistory") {
    ShowGoodsHistory();
  } else if (name == "tbtDrop") {
    if (cashdesk_ != nullptr && child == cashdesk_) {
      cashdesk_->DeleteCheck();
    } else if (TfrmVetService* vet = ActiveVetService()) {
      vet->DeleteCheck();
    }
  } else if (name == "tbtOrder") {
    OpenClientOrders();
  } else if (name == "tbtTimeAcc") {
    OpenTimeAccounting();
  } else if (name == "tbtVetService") {
    OpenVetService();
  } else if (name == "tbtConvertDoc") {
    ConvertCheck();
  } else if (name == "tbtCheckHistory") {
    if (dialogs_.checks_history != nullptr && cashdesk_ != nullptr) {
      // The dialog lives on between openings, so it is given the current client each time before
      // it is shown.
      dialogs_.checks_history->SetClientID(cashdesk_->ClientID());
      RunModal(*dialogs_.checks_history);
    }
  } else if (name == "tbtBirthday") {
    if (dialogs_.birthdays != nullptr) {
      RunModal(*dialogs_.birthdays);
    }
  } else if (name == "tbtBalance") {
    if (dialogs_.cash_report != nullptr) {
      RunModal(*dialogs_.cash_report);
    }
  } else if (name == "tbtXReport") {
    XReport();
  } else if (name == "tbtPassCash") {
    PassCash();
  } else if (name == "tbsTakeMoney") {
    TakeMoney();
  } else if (name == "tbtGuaranty") {
    IssueGuaranty();
  } else {
    // Catches tools that have no branch above, leaving a trace in the log instead of a silent
    // click.
    LogNotInThisProgram("Button " + name);
  }
}

void TfrmVeskMain::ConvertCheck() {
  // An id of 0 or less means there is no check to convert, so the worker is not even asked to log
  // in.
  if (cashdesk_ == nullptr || cashdesk_->CheckID() <= 0) {
    return;
  }
  const std::optional<TLogin> login = Login();
  if (!login || login->rights < 1) {
    return;
  }
  auto& convert = common::SharedDialog<common::TdlgSelConvert>(this);
  // The dialog is shared, so the user, the permitted conversions and the document are set anew
  // before it is shown.
  convert.SetUserID(login->user_id);
  convert.SetVisibled(cashdesk_->ConvertDocs());
  convert.SetDocID(cashdesk_->CheckID());
  convert.SetDocType(kCheckDocType);
  if (RunModal(convert)) {
    // A request to print the new document only brings up a message. The conversion itself has been
    // accepted, so the offer to delete the old check still follows.
    if (convert.PrintNewDoc()) {
      Refuse(QStringLiteral("Каса не може надрукувати даний документ."));
    }
    if (Confirm(QStringLiteral("Бажаєте видалити поточний чек?"))) {
      cashdesk_->DeleteCheck();
    }
  }
  // Runs whether the dialog was accepted or cancelled, but not after the early returns above.
  SetUser(0, UserRights());
}

// Does not touch the check itself: the id and rights of the worker are passed to the active
// window. That window is looked up after the login has ended, and nothing happens without a login,
// with rights of 0 or less, or without a suitable window.
void TfrmVeskMain::CloseCheckByLogin() {
  const std::optional<TLogin> login = Login();
  auto* child = dynamic_cast<common::TfrmParentBase*>(ActiveChild());
  if (!login || login->rights <= 0 || child == nullptr) {
    return;
  }
  // The worker just logged in, as if his staff card had been scanned.
  child->PresentStaffCard({login->user_id, login->rights});
}

void TfrmVeskMain::SelectGoods() {
  auto* child = dynamic_cast<common::TfrmParentBase*>(ActiveChild());
  if (dialogs_.goods_picker == nullptr || child == nullptr) {
    return;
  }
  dialogs_.goods_picker->SetAllowEdits(false);
  // Opens the picker on the goods already current in the sale window; with an id of 0 or less the
  // picker's own position is left alone.
  if (cashdesk_ != nullptr && cashdesk_->TovarID() > 0) {
    dialogs_.goods_picker->SetTovarID(cashdesk_->TovarID());
  }
  if (!RunModal(*dialogs_.goods_picker)) {
    return;
  }
  QString code = dialogs_.goods_picker->TovarCode();
  // A code of 11 characters gets a leading zero, so "12345678901" is passed on as "012345678901".
  // Codes of other lengths go unchanged.
  if (code.size() == 11) {
    code.prepend(QLatin1Char('0'));
  }
  if (!code.isEmpty()) {
    // The choice enters by the same route as scanner input, so the active window needs no separate
    // handling for goods picked from a list.
    child->ScanInput(code);
  }
}

// The active window decides both which counterparty types are offered and where the choice goes.
void TfrmVeskMain::SelectClient() {
  common::TdlgSelCAgent* picker = dialogs_.counterparty_picker;
  if (picker == nullptr) {
    return;
  }
  TfrmVetService* vet = ActiveVetService();
  // The vet window takes precedence, then the time accounting window; the long list is for the
  // remaining cases.
  picker->SetCType(vet != nullptr                      ? QStringLiteral("9")
                   : ActiveTimeAccounting() != nullptr ? QStringLiteral("4,9")
                                                       : QStringLiteral("1,3,4,5,6,7,8,9"));
  if (!RunModal(*picker)) {
    return;
  }
  if (vet != nullptr) {
    vet->SetClientID(picker->CID());
    return;
  }
  if (cashdesk_ == nullptr || ActiveChild() != cashdesk_) {
    return;
  }
  // Type "1" is offered only in the long list above, and it is stored on the check by a different
  // setter from the other types.
  if (picker->CType() == QStringLiteral("1")) {
    cashdesk_->SetIntCagentOfCheck(picker->CID());
  } else {
    cashdesk_->SetClientID(picker->CID());
  }
}

// NewID works in both directions: it tells the card which counterparty to open, and after
// acceptance it is read back as the one to put on the check.
void TfrmVeskMain::ChangeClientInfo() {
  common::TdlgAddCAgent* card = dialogs_.counterparty_card;
  if (card == nullptr) {
    return;
  }
  if (const TfrmTimeAcc* time = ActiveTimeAccounting()) {
    card->NewID = time->ClientID();
    RunModal(*card);
    return;
  }
  if (cashdesk_ == nullptr || ActiveChild() != cashdesk_) {
    return;
  }
  // Zero stands for a missing type as well as for a failed read. A client 57 of type 4 opens with
  // NewID 57, while a client whose type comes out as 0 opens with -1.
  int ctype = 0;
  try {
    ctype = Lookups().ReadTypeOf(cashdesk_->ClientID()).value_or(0);
  } catch (const fb::Error&) {
    ctype = 0;  // unreadable: the anonymous buyer
  }
  card->NewID = ctype != 0 ? cashdesk_->ClientID() : -1;
  if (!RunModal(*card) || card->NewID <= 0) {
    return;
  }
  QString text = Q(Lookups().CardCodeOf(card->NewID));
  // A card code of 7 characters is padded to 8, so "1234567" becomes "01234567" before it is
  // treated as scanned.
  if (text.size() == 7) {
    text.prepend(QLatin1Char('0'));
  }
  if (!text.isEmpty()) {
    // The client reaches the check through the scanning route, not through SetClientID as in
    // SelectClient. A counterparty without a card code therefore changes nothing here.
    cashdesk_->ScanInput(text);
  }
}

void TfrmVeskMain::ShowGoodsHistory() {
  common::TdlgTovarHistory* history = dialogs_.goods_history;
  if (history == nullptr || cashdesk_ == nullptr) {
    return;
  }
  // The goods come from the sale window even when another child is active.
  history->SetTovarSerial(cashdesk_->TovarSerial());
  history->SetTovarID(cashdesk_->TovarID());
  history->SetTovarName(cashdesk_->TovarName());
  RunModal(*history);
}

// --- fiscal reports --------------------------------------------------------------------------

bool TfrmVeskMain::Confirm(const QString& question) {
  return gui::CurrentPrompter().ConfirmYesNo(question);
}

// An empty result tells the caller to stop. Failures of the request have been shown to the cashier
// by then; a missing fiscal device is passed over without a message.
std::optional<nlohmann::json> TfrmVeskMain::ServiceShiftTotals() {
  TRROFiscal* fiscal = cashdesk_ != nullptr ? cashdesk_->Devices().Fiscal() : nullptr;
  if (fiscal == nullptr) {
    return std::nullopt;
  }
  nlohmann::json totals;
  try {
    cashdesk_->Devices().RunFiscal(QStringLiteral("Запит підсумків зміни…"),
                                   [&] { totals = fiscal->GetRROShiftInfo(); });
  } catch (const std::exception& error) {
    Refuse(QString::fromStdString(error.what()));
    return std::nullopt;
  }
  // A reply that is not an object yields end() and is returned as it came. The string check must
  // precede get<std::string>(), which throws on another JSON type, and this code lies outside the
  // try block.
  const auto result = totals.is_object() ? totals.find("result") : totals.end();
  if (result != totals.end() && result->is_string() && result->get<std::string>() == "Error") {
    Refuse(QStringLiteral("Не вдається звязатися з сервером ПСУ."));
    return std::nullopt;
  }
  return totals;
}

nlohmann::json TfrmVeskMain::DatabaseShiftTotals(int shift_id) {
  TFiscalDb db(fdbMain());
  return cashdesk::DatabaseShiftTotals(db, shift_id, RROID());
}

// Requires the sale window. Both callers get here only with totals from ServiceShiftTotals, which
// returns none without it. The service totals and the database totals go into the device print
// job; the preview relies on the configured template instead.
void TfrmVeskMain::PrintShiftReport(int shift_id, const nlohmann::json& service, bool z_report) {
  if (Hardware().Kelvarn().PrinterEnabled) {
    cashdesk_->Devices().Print(
        cashdesk_->Devices().PrintJobs().XReportDocument(service, DatabaseShiftTotals(shift_id), z_report));
  } else {
    ReportPrinting().PreviewDocument(kCheckDocType, z_report ? Hardware().Kelvarn().RROZReportTemplate
                                                             : Hardware().Kelvarn().RROXReportTemplate);
  }
}

// Returns true only if the device call finished without an exception. Callers must have asked the
// cashier beforehand, since there is no question here.
bool TfrmVeskMain::CloseShift(int shift_id) {
  TRROFiscal* fiscal = cashdesk_ != nullptr ? cashdesk_->Devices().Fiscal() : nullptr;
  if (fiscal == nullptr) {
    return false;
  }
  try {
    cashdesk_->Devices().RunFiscal(QStringLiteral("Закриття фіскальної зміни…"),
                                   [&] { fiscal->CloseRROShift(shift_id); });
  } catch (const std::exception& error) {
    // The shift display is refreshed after a failure too, so that it follows the state the attempt
    // left behind.
    cashdesk_->RefreshShiftInfo();
    Refuse(QString::fromStdString(error.what()));
    return false;
  }
  cashdesk_->RefreshShiftInfo();
  return true;
}

void TfrmVeskMain::XReport() {
  if (!Hardware().PRROStatus().Available) {
    Refuse(QString::fromUtf8(kDisabledRRO));
    return;
  }
  if (!Hardware().PRROStatus().IsActiveShift) {
    Refuse(QStringLiteral("У вас немає активної фіскальної зміни"));
    return;
  }
  if (!Confirm(QStringLiteral("Ви справді хочете роздрукувати Х-звіт?"))) {
    return;
  }
  // Reads totals without closing anything: the shift stays open, and false selects the X form of
  // the report.
  if (const std::optional<nlohmann::json> totals = ServiceShiftTotals()) {
    PrintShiftReport(Hardware().PRROStatus().ActiveShiftID, *totals, false);
  }
}

void TfrmVeskMain::ZReport() {
  if (!Hardware().Kelvarn().Enabled) {
    Refuse(QString::fromUtf8(kNoRRO));
    return;
  }
  // An old shift is dealt with alone: it is closed without a printed report, and the method ends.
  // The active shift needs another call.
  if (Hardware().PRROStatus().IsOldShift) {
    CloseShift(Hardware().PRROStatus().OldShiftID);
    return;
  }
  if (!Hardware().PRROStatus().IsActiveShift) {
    Refuse(QStringLiteral("У вас немає активної фіскальної зміни."));
    return;
  }
  // Kept in a local because CloseShift refreshes the shift information, while the report printed
  // afterwards must still refer to the shift that was closed.
  const int shift_id = Hardware().PRROStatus().ActiveShiftID;
  TFiscalDb db(fdbMain());
  const base::Currency balance = ShiftCashBalance(db, shift_id, RROID(), false);
  if (balance > base::Currency::FromRaw(100)) {
    // Logged before the question, so the balance is on record whichever answer is given.
    WriteToLog(base::Format("Здача Z-звіту. По зміні %d для ПРРО %d залишок готівки становить %8.2f",
                            shift_id, RROID(), balance.ToDouble()),
               common::LogLevel::kNormal);
    if (ChooseOption(QStringLiteral("Ви не здали готівку з каси!"),
                     {QStringLiteral("Все одно зробити Z-звіт"),
                      QStringLiteral("Не робити Z-звіт, я спершу здам готівку")}) != 0) {
      return;
    }
  }
  // The totals are requested while the shift is still open. If they cannot be had, the condition
  // below stops before CloseShift is called, so the shift is not closed without figures for its
  // report.
  const std::optional<nlohmann::json> totals = ServiceShiftTotals();
  if (!totals || !CloseShift(shift_id)) {
    return;
  }
  PrintShiftReport(shift_id, *totals, true);
}

void TfrmVeskMain::TaxReport() {
  if (!Hardware().PRROStatus().Available) {
    Refuse(QString::fromUtf8(kDisabledRRO));
    return;
  }
  // The period is asked for only on the device printer route; the preview gets nothing but its
  // template.
  if (!Hardware().Kelvarn().PrinterEnabled) {
    ReportPrinting().PreviewDocument(kCheckDocType, Hardware().Kelvarn().RROTaxreportTemplate);
    return;
  }
  if (dialogs_.period == nullptr || cashdesk_ == nullptr || !RunModal(*dialogs_.period)) {
    return;
  }
  const auto serial = [](const QDate& date) {
    return base::EncodeDate(date.year(), date.month(), date.day());
  };
  cashdesk_->Devices().Print(cashdesk_->Devices().PrintJobs().TaxReportDocument(
      serial(dialogs_.period->StartPeriod()), serial(dialogs_.period->StopPeriod())));
}

void TfrmVeskMain::PassCash() {
  common::TdlgPassCash* dialog = dialogs_.pass_cash;
  if (dialog == nullptr || cashdesk_ == nullptr) {
    return;
  }
  // Both callbacks are installed before the dialog runs, so it can ask for the notice and the
  // clock difference while it is open.
  dialog->SetNotice([this] { return UnfiscalisedChecksNotice(); });
  dialog->SetFiscalClockAhead([] { return KyivMinutesAhead(std::chrono::system_clock::now()); });
  // An accepted dialog still counts for nothing if the user's rights in it are 0 or less.
  if (!RunModal(*dialog) || dialog->UserRights() <= 0) {
    return;
  }
  // No new fiscal shift after today's hand-over.
  if (std::abs(dialog->ReportDate().daysTo(QDate::currentDate())) < 1) {
    // Only a report dated today gets here, with a difference of 0 days. A report for yesterday
    // gives 1, and one for tomorrow gives -1, hence the absolute value.
    cashdesk_->SetCashPassed(true, dialog->chbSetTomorrow()->isChecked());
  }
  // Printing does not depend on the date, so a hand-over for an earlier day can be printed as
  // well.
  if (dialog->PrintReport()) {
    const QDate day = dialog->ReportDate();
    cashdesk_->Devices().Print(cashdesk_->Devices().PrintJobs().DayreportDocument(
        dialog->PassSumm().ToDouble(), dialog->RestSumm().ToDouble(),
        base::EncodeDate(day.year(), day.month(), day.day())));
  }
}

// Registers cash put in or taken out, in a fixed order: make sure a shift is open, show the
// balances, take the sum, confirm, register, print. Each step returns on failure, so nothing is
// printed for an operation that was not registered.
void TfrmVeskMain::MoveCash() {
  if (!Hardware().Kelvarn().Enabled) {
    Refuse(QString::fromUtf8(kNoRRO));
    return;
  }
  TRROFiscal* fiscal = cashdesk_ != nullptr ? cashdesk_->Devices().Fiscal() : nullptr;
  if (fiscal == nullptr || dialogs_.ecr_cash == nullptr) {
    return;
  }
  try {
    // With no active shift the cashier must agree to a new one. If a shift is active but its
    // status is 0, the opening is carried out without a question.
    if (!Hardware().PRROStatus().IsActiveShift) {
      if (ChooseOption(QStringLiteral("Немає активної фіскальної зміни"),
                       {QStringLiteral("Створити нову фіскальну зміну"),
                        QStringLiteral("Не створювати фіскальну зміну і скасувати операцію")}) != 0) {
        return;
      }
      cashdesk_->Devices().RunFiscal(kOpeningShift, [&] { fiscal->CheckOpenRROShift(); });
    } else if (Hardware().PRROStatus().ActiveShiftStatus == 0) {
      cashdesk_->Devices().RunFiscal(kOpeningShift, [&] { fiscal->CheckOpenRROShift(); });
    }
  } catch (const std::exception& error) {
    Refuse(QString::fromStdString(error.what()));
    return;
  }
  // A call that did not throw is not taken as proof of an open shift. The information is refreshed
  // and the status tested again before cash is accepted.
  cashdesk_->RefreshShiftInfo();
  if (!Hardware().PRROStatus().IsActiveShift || Hardware().PRROStatus().ActiveShiftStatus == 0) {
    Refuse(QStringLiteral("Не вдалося відкрити фіскальну зміну."));
    return;
  }
  TFiscalDb db(fdbMain());
  const int shift_id = Hardware().PRROStatus().ActiveShiftID;
  // The register's own previous shift: shift ids are shared by every register.
  const int previous = PreviousShiftID(db, shift_id, RROID());
  dialogs_.ecr_cash->SetCashToday(ShiftCashBalance(db, shift_id, RROID(), true));
  // With no earlier shift on this register, PreviousShiftID gives no positive id and the balance
  // shown is zero.
  dialogs_.ecr_cash->SetCashYestday(previous > 0 ? ShiftCashBalance(db, previous, RROID(), true)
                                                 : base::Currency());
  // Clears the sum left from the previous operation. Accepting the dialog without typing a sum
  // then ends in the refusal below instead of repeating the old amount.
  dialogs_.ecr_cash->SetSumm(base::Currency());
  if (!RunModal(*dialogs_.ecr_cash)) {
    return;
  }
  const base::Currency summ = dialogs_.ecr_cash->Summ();
  // The direction is carried by Operation(), so the sum has to be positive for taking out as well
  // as for putting in.
  if (summ <= base::Currency()) {
    Refuse(QStringLiteral("Вкажіть правильну суму."));
    return;
  }
  const bool incoming = dialogs_.ecr_cash->Operation() == TdlgECRCash::kPutIn;
  // The dialog keeps the last direction: the cashier sees which one goes to the register.
  if (!gui::CurrentPrompter().ConfirmYesNo(
          (incoming ? QStringLiteral("Зареєструвати внесення готівки в касу на суму ")
                    : QStringLiteral("Зареєструвати видачу готівки з каси на суму ")) +
              QString::fromStdString(base::Format("%m", summ)) + QStringLiteral("?"),
          true)) {
    return;
  }
  std::string number;
  try {
    cashdesk_->Devices().RunFiscal(
        incoming ? QStringLiteral("Внесення готівки…") : QStringLiteral("Видача готівки…"),
        [&] { number = fiscal->DoRROCashinout(summ, incoming ? rro::kCashIn : rro::kCashOut); });
  } catch (const std::exception& error) {
    Refuse(QString::fromStdString(error.what()));
    return;
  }
  // The receipt is built around the document number, so an empty one ends the operation without
  // printing.
  if (number.empty()) {
    return;
  }
  if (Hardware().Kelvarn().PrinterEnabled) {
    // Initial() receives the storage and the cash desk; the fields of this operation are filled in
    // afterwards.
    kelvarn::TPaymentParams params = kelvarn::TPaymentParams::Initial(StorageID(), CachedeskID());
    params.RRODocumentID = number;
    params.PaySumm = summ.ToDouble();
    params.Incoming = incoming;
    params.PayDate = base::Now();
    params.PayReason = incoming ? "Внесення готівки в касу" : "Видача готівки з каси";
    cashdesk_->Devices().Print(cashdesk_->Devices().PrintJobs().RROPaymentDocument(params));
  } else {
    ReportPrinting().PreviewDocument(kCheckDocType, Hardware().Kelvarn().RROPaymentTemplate);
  }
}

}  // namespace cashdesk
