// The cash desk's windows opened by its tool bar, a new one at each press: the time accounting and
// the veterinary front desk.
#include "cashdesk/clients/time_accounting_window.h"
#include "cashdesk/shell/vesk_main.h"
#include "cashdesk/vet/vet_window.h"
#include "common/ui/documents/client_orders_window.h"
#include "common/ui/goods/goods_picker.h"
#include "gui/app/mdi_area.h"

namespace cashdesk {

// The bonus dialog's pointer is read once, while the window is being built, so SetDialogs has to
// run before the button is used.
TfrmTimeAcc* TfrmVeskMain::CreateTimeAccounting() {
  auto* window = new TfrmTimeAcc({[this](QDialog& dialog) { return RunModal(dialog); }, dialogs_.time_bonus});
  MdiArea()->AddChild(window);
  return window;
}

TfrmVetService* TfrmVeskMain::CreateVetService() {
  TfrmVetService::TServices services;
  services.login = [this] { return Login(); };
  // Reads the picker from dialogs_ at call time. No picker, a dialog not accepted and an empty
  // code all come back as no goods.
  services.pick_goods = [this]() -> std::optional<QString> {
    common::TdlgSelTovar* picker = dialogs_.goods_picker;
    if (picker == nullptr) {
      return std::nullopt;
    }
    // The picker is not created here, so editing is switched off before every run instead of
    // relying on its earlier state.
    picker->SetAllowEdits(false);
    if (!RunModal(*picker) || picker->TovarCode().isEmpty()) {
      return std::nullopt;
    }
    return picker->TovarCode();
  };
  auto* window = new TfrmVetService(std::move(services));
  MdiArea()->AddChild(window);
  return window;
}

TfrmTimeAcc* TfrmVeskMain::OpenTimeAccounting() {
  return qobject_cast<TfrmTimeAcc*>(OpenFormFromButton([this] { return CreateTimeAccounting(); },
                                                       ToolButton(QStringLiteral("tbtTimeAcc"))));
}

common::TfrmDIOrders* TfrmVeskMain::OpenClientOrders() {
  return qobject_cast<common::TfrmDIOrders*>(OpenFormFromButton(
      [this] {
        auto* window = new common::TfrmDIOrders;
        MdiArea()->AddChild(window);
        return window;
      },
      ToolButton(QStringLiteral("tbtOrder"))));
}

TfrmVetService* TfrmVeskMain::OpenVetService() {
  auto* window = qobject_cast<TfrmVetService*>(
      OpenFormFromButton([this] { return CreateVetService(); }, ToolButton(QStringLiteral("tbtVetService"))));
  // The sale window's client is handed over only above id 3: client 4 is passed on, client 3
  // leaves the new window without one.
  if (window != nullptr && cashdesk_ != nullptr && IsVetClient(cashdesk_->ClientID())) {
    window->SetClientID(cashdesk_->ClientID());
  }
  return window;
}

// Null when no child is active or the active one is of another kind.
TfrmVetService* TfrmVeskMain::ActiveVetService() const {
  return qobject_cast<TfrmVetService*>(ActiveChild());
}

TfrmTimeAcc* TfrmVeskMain::ActiveTimeAccounting() const {
  return qobject_cast<TfrmTimeAcc*>(ActiveChild());
}

// Creates both windows directly, without their tool buttons. They have to be in the MDI area
// before the base method runs, so that their layouts can go into the configuration.
void TfrmVeskMain::MakeDefaultConfig() {
  MdiArea()->AddChild(new common::TfrmDIOrders);
  CreateVetService();
  TfrmParentMain::MakeDefaultConfig();
}

}  // namespace cashdesk
