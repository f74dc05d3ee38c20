// The bar's main window: its touch window and the actions of the cash day (cash in and out,
// containers, the day report and the day's close, the stock count).

#include <QDate>

#include "bar/bar_day.h"
#include "bar/day_dialogs.h"
#include "bar/dish_picker.h"
#include "bar/dravik_main.h"
#include "bar/inventory_window.h"
#include "bar/touch_dialogs.h"
#include "common/core/shop/cash_movement.h"
#include "common/core/shop/shop_codes.h"
#include "common/ui/goods/goods_picker.h"
#include "common/ui/money/pass_cash_dialog.h"
#include "common/ui/money/take_money_dialog.h"
#include "common/ui/reports/report_printing.h"
#include "common/ui/windows/option_choice_dialog.h"
#include "gui/app/mdi_area.h"
#include "gui/app/prompter.h"

namespace bar {
namespace {

base::TDateTime SerialOf(const QDate& date) {
  return base::EncodeDate(date.year(), date.month(), date.day());
}

}  // namespace

// --- touch window ----------------------------------------------------------------------------

TTouchServices TfrmDravikMain::TouchServices() {
  TTouchServices services;
  // The lambdas below capture this copy, so a touch window keeps the dialogs known when it was
  // opened; a later SetDialogs does not reach it. The pointers own nothing, so the dialogs must
  // live as long as the window can call a service.
  const TDravikMainDialogs dialogs = dialogs_;
  services.login = [this] { return AskLogin(); };
  services.pick_dishes = [this, dialogs]() -> std::optional<std::vector<std::pair<int, double>>> {
    if (dialogs.dish_picker == nullptr) {
      return std::nullopt;
    }
    // The same picker serves order after order: without this the dishes of the last order would
    // come back with the new ones. A cancel gives nullopt, which is not the same as a confirmed
    // empty list.
    dialogs.dish_picker->ClearTovarList();
    if (!RunModal(*dialogs.dish_picker)) {
      return std::nullopt;
    }
    return dialogs.dish_picker->TovarList();
  };
  services.close_check = [this, dialogs](base::Currency to_pay) -> std::optional<TCloseCheck> {
    if (dialogs.close_order == nullptr) {
      return std::nullopt;
    }
    dialogs.close_order->SetOrderSumm(to_pay);
    if (!RunModal(*dialogs.close_order)) {
      return std::nullopt;
    }
    return TCloseCheck{{dialogs.close_order->UserID(), dialogs.close_order->UserRights()},
                       dialogs.close_order->PayedSumm()};
  };
  services.make_discount = [this, dialogs](base::Currency sum,
                                           base::Currency given) -> std::optional<TCheckDiscount> {
    if (dialogs.discount == nullptr) {
      return std::nullopt;
    }
    dialogs.discount->SetDocSumm(sum);
    dialogs.discount->SetDiscountSumm(given);
    if (!RunModal(*dialogs.discount)) {
      return std::nullopt;
    }
    return TCheckDiscount{{dialogs.discount->UserID(), dialogs.discount->UserRights()},
                          dialogs.discount->DiscountCode(),
                          dialogs.discount->DiscountSumm()};
  };
  // The calculator does not go through RunModal: PopupUnder gets the widget that asked and gives
  // the yes or no itself, so a runner set with SetModalRunner is not called from here.
  services.calculate = [dialogs](QWidget& under) -> std::optional<double> {
    if (dialogs.calculator == nullptr || !dialogs.calculator->PopupUnder(under)) {
      return std::nullopt;
    }
    return dialogs.calculator->ExpResult();
  };
  services.choose_option = [this, dialogs](const QString& title, const QStringList& options,
                                           int preselected) -> std::optional<int> {
    if (dialogs.options == nullptr) {
      return std::nullopt;
    }
    // The options go over as one string, each in double quotes and parted by commas: the two
    // options Tea and Milk, cold become "Tea","Milk, cold", so a comma inside a name stays within
    // its quotes.
    QStringList quoted;
    for (const QString& option : options) {
      quoted << QLatin1Char('"') + option + QLatin1Char('"');
    }
    dialogs.options->SetOptionsTitle(title);
    dialogs.options->SetOptionsItems(quoted.join(QLatin1Char(',')));
    dialogs.options->SetSelectedOption(preselected);
    // The index counts from 0, so 0 is a real choice; a negative one means that nothing was
    // selected and ends like a cancel.
    if (!RunModal(*dialogs.options) || dialogs.options->SelectedOption() < 0) {
      return std::nullopt;
    }
    return dialogs.options->SelectedOption();
  };
  services.take_money = [this] { TakeMoney(); };
  services.print_check = [this] { ReportPrinting().PrintDocument(TfrmTouchBar::kDocumentType); };
  return services;
}

TfrmTouchBar* TfrmDravikMain::OpenTouchWindow() {
  TfrmTouchBar* touch = nullptr;
  try {
    // A failure is logged and thrown on, so the caller never gets a null window.
    touch = new TfrmTouchBar(TouchServices());
  } catch (...) {
    WriteToLog("Error creating form frmTouchbar", common::LogLevel::kError);
    throw;
  }
  MdiArea()->AddChild(touch);
  touch->showMaximized();
  touch_windows_.emplace_back(touch);
  WriteToLog("Created form frmTouchbar", common::LogLevel::kDetail);
  return touch;
}

TfrmTouchBar* TfrmDravikMain::TouchBar() const {
  // Goes from the newest back, past the entries of deleted windows: with A, B and C opened in turn
  // and C gone, B is returned. With no window left the answer is null.
  for (auto it = touch_windows_.rbegin(); it != touch_windows_.rend(); ++it) {
    if (!it->isNull()) {
      return it->data();
    }
  }
  return nullptr;
}

TfrmInventory* TfrmDravikMain::OpenInventory() {
  common::TdlgSelTovar* picker = dialogs_.goods_picker;
  auto* count = new TfrmInventory([this, picker]() -> std::optional<TCountGoods> {
    if (picker == nullptr) {
      return std::nullopt;
    }
    // The order windows use this picker too, so its mode is set on each call and not taken for
    // granted.
    picker->SetAllowEdits(false);
    // An id of 0 or less counts as nothing picked, even when the dialog was confirmed.
    if (!RunModal(*picker) || picker->TovarID() <= 0) {
      return std::nullopt;
    }
    return TCountGoods{picker->TovarID(), picker->TovarCode(), picker->TovarName()};
  });
  MdiArea()->AddChild(count);
  count->showMaximized();
  return count;
}

// --- cash day --------------------------------------------------------------------------------

void TfrmDravikMain::TakeMoney() {
  common::TdlgTakeMoney* dialog = dialogs_.take_money;
  if (dialog == nullptr || !RunModal(*dialog)) {
    return;
  }
  // What the cashier confirmed by a login is kept: the cash desk's day report counts it.
  const common::TCashMovement movement{dialog->PayType() == common::TdlgTakeMoney::kCashIn,
                                       dialog->PaySumm(),
                                       dialog->PayReason().toStdString(),
                                       dialog->ContragentID(),
                                       dialog->OperatorID(),
                                       SerialOf(dialog->PayDate())};
  // A failed write ends here: the log gets the cause and the cashier a message. Nothing keeps the
  // movement for a second try, so it has to be entered again.
  try {
    common::WriteCashMovement(fdbMain(), movement, StorageID(), CachedeskID());
  } catch (const std::exception& error) {
    WriteToLog(std::string("The cash movement was not stored: ") + error.what(), common::LogLevel::kError);
    gui::CurrentPrompter().ShowError(QStringLiteral("Не вдалось записати операцію з готівкою."));
  }
}

void TfrmDravikMain::TakeContainer() {
  const std::optional<TBarLogin> login = AskLogin();
  // Checked from left to right: the container dialog opens only after a login with rights above 0,
  // and its id is read only once it was confirmed.
  if (!login || login->rights <= 0 || dialogs_.containers == nullptr || !RunModal(*dialogs_.containers) ||
      dialogs_.containers->ContainerID() <= 0) {
    return;
  }
  // Recorded under the user of this fresh login, who may differ from UserID().
  TBarDay(fdbMain(), {CachedeskID(), StorageID(), ContractorID()})
      .TakeContainer(dialogs_.containers->ContainerID(), login->user_id);
}

void TfrmDravikMain::ShowDayReport() {
  if (dialogs_.day_report != nullptr) {
    RunModal(*dialogs_.day_report);
  }
}

void TfrmDravikMain::PassCash() {
  common::TdlgPassCash* dialog = dialogs_.pass_cash;
  // A dismissed dialog, or rights of 0 or less, leaves the day open. The rights come from the
  // dialog once it is confirmed, not from the main window's user.
  if (dialog == nullptr || !RunModal(*dialog) || dialog->UserRights() <= 0) {
    return;
  }
  TBarDay(fdbMain(), {CachedeskID(), StorageID(), ContractorID()}).CloseDay();
  // The order window may still show orders from before the close, so it is read again. Without any
  // order window Bar() is null and there is nothing to reload.
  if (TfrmBar* bar = Bar()) {
    bar->ReloadForm();
  }
}

}  // namespace bar
