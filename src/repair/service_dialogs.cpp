/*
 * Creates the repair desk's dialogs once and hands them to the main window as functions and
 * pointers, so that a repair window can ask for a login, a confirmation, an item or goods without
 * knowing which dialog answers. The helpers, apart from AskLogin, run their dialog through
 * TfrmServiceMain::RunModal; a cancelled dialog gives std::nullopt. The dialogs are reused, so
 * their input is set again before a showing.
 */
#include "repair/service_dialogs.h"

#include "common/ui/reports/report_printing.h"
#include "gui/app/prompter.h"
#include "repair/repair_texts.h"
#include "repair/service_main.h"

namespace repair {
namespace {

constexpr int kLoginWidth = 360;

// Rights are passed on unjudged, zero or negative ones too: TfrmServiceMain::Login tells the two
// failures apart by them. A plain login asks for no SMS and has no refusal reason.
std::optional<TRepairConfirm> AskLogin(common::TdlgLogin& dialog, const QString& info) {
  if (!dialog.Login(info)) {
    return std::nullopt;
  }
  return TRepairConfirm{dialog.UserID(), dialog.UserRights(), false, std::nullopt};
}

// A closing is confirmed by a fresh login in its own dialog, which also asks about the SMS.
std::optional<TRepairConfirm> ConfirmSuccess(TfrmServiceMain& main, TdlgSubmitRepair& dialog) {
  if (!main.RunModal(dialog)) {
    return std::nullopt;
  }
  return TRepairConfirm{dialog.UserID(), dialog.UserRights(), dialog.SendSMS(), std::nullopt};
}

std::optional<TRepairConfirm> ConfirmRefusal(TfrmServiceMain& main, TdlgCancelRepair& dialog) {
  const common::TAppSettings* settings = main.CurrentSettings();
  // The reasons are taken from the current settings at each showing, not once at creation. While
  // there are no settings, an empty node stands in.
  dialog.SetCancelReason(
      0, settings != nullptr ? settings->BehaviourNode().Node("CancelCodes") : common::TSettingsNode());
  if (!main.RunModal(dialog)) {
    return std::nullopt;
  }
  return TRepairConfirm{dialog.UserID(), dialog.UserRights(), dialog.SendSMS(), dialog.CancelReason()};
}

// The goods card for new goods (0) or the goods to edit: the goods' id after OK.
std::optional<int> GoodsCard(TfrmServiceMain& main, common::TdlgAddTovar& card, int tovar_id, int group_id,
                             const QString& name) {
  card.SetTovarID(tovar_id);
  if (group_id > 0) {
    card.SetGroups({group_id});
  }
  if (tovar_id == 0) {
    card.SetNewName(name);
  }
  // An OK that left no positive id counts as cancelled, so the caller gets a usable goods id or
  // nothing.
  if (!main.RunModal(card) || card.TovarID() <= 0) {
    return std::nullopt;
  }
  return card.TovarID();
}

std::optional<std::vector<int>> ChooseGroups(TfrmServiceMain& main, common::TdlgGroupList& list,
                                             const std::vector<int>& ticked) {
  // The groups are filled in before the ticks are set on them. An empty list in return means that
  // nothing is ticked, unlike std::nullopt, which means cancelled.
  list.FillGroups();
  list.SetGroupList(ticked);
  if (!main.RunModal(list)) {
    return std::nullopt;
  }
  return list.GroupList();
}

std::optional<QString> PickGoods(TfrmServiceMain& main, common::TdlgSelTovar& picker) {
  picker.SetAllowEdits(false);
  if (!main.RunModal(picker) || picker.TovarCode().isEmpty()) {
    return std::nullopt;
  }
  return picker.TovarCode();
}

}  // namespace

// The dialogs are children of main and owned by the struct at once, so the struct has to be
// destroyed before main. The functions set here hold plain pointers to the dialogs and must not be
// called after that.
std::unique_ptr<TServiceDialogs> CreateServiceDialogs(TfrmServiceMain& main) {
  auto dialogs = std::make_unique<TServiceDialogs>();
  dialogs->dlgAddTovar = std::make_unique<common::TdlgAddTovar>(&main);
  dialogs->dlgMngColumns = std::make_unique<common::TdlgMngColumns>(&main);
  dialogs->dlgCorPeriod = std::make_unique<common::TdlgCorPeriod>(&main);
  dialogs->dlgAddGroup = std::make_unique<common::TdlgAddGroup>(&main);
  dialogs->dlgTovarHistory = std::make_unique<common::TdlgTovarHistory>(&main);
  dialogs->dlgAddCAgent = std::make_unique<common::TdlgAddCAgent>(&main);
  dialogs->dlgSelTovar = std::make_unique<common::TdlgSelTovar>(&main);
  dialogs->dlgSelReport = std::make_unique<common::TdlgSelReport>(&main);
  dialogs->dlgSelCAgent = std::make_unique<common::TdlgSelCAgent>(&main);
  dialogs->dlgGroupList = std::make_unique<common::TdlgGroupList>(&main);
  dialogs->dlgLogin = std::make_unique<common::TdlgLogin>(&main);
  dialogs->dlgLogin->setMinimumWidth(kLoginWidth);
  // One login dialog serves the accept form, the main window and the repair windows.
  common::TdlgLogin* login = dialogs->dlgLogin.get();
  // These functions are moved into dlgIncRepair's constructor below, so the card, the group list
  // and the login whose pointers they capture have to exist by then.
  TAcceptServices accept;
  accept.goods_card = [&main, card = dialogs->dlgAddTovar.get()](int tovar_id, int group_id,
                                                                 const QString& name) {
    return GoodsCard(main, *card, tovar_id, group_id, name);
  };
  accept.choose_groups = [&main, list = dialogs->dlgGroupList.get()](const std::vector<int>& ticked) {
    return ChooseGroups(main, *list, ticked);
  };
  accept.login_rights = [&main, login]() -> std::optional<int> {
    if (!main.RunModal(*login)) {
      return std::nullopt;
    }
    return login->UserRights();
  };
  dialogs->dlgIncRepair = std::make_unique<TdlgIncRepair>(std::move(accept), &main);
  dialogs->dlgSearchRepared = std::make_unique<TdlgSearchRepared>(&main);
  dialogs->dlgCancelRepair = std::make_unique<TdlgCancelRepair>(&main);
  dialogs->dlgReport = std::make_unique<TdlgReport>(&main);
  dialogs->dlgTakeMoney = std::make_unique<common::TdlgTakeMoney>(&main);
  dialogs->dlgSubmitRepair = std::make_unique<TdlgSubmitRepair>(&main);
  dialogs->dlgSelOptions = std::make_unique<common::TdlgSelOptions>(&main);
  dialogs->dlgDocHistory = std::make_unique<common::TdlgDocHistory>(&main);
  dialogs->dlgValuesList = std::make_unique<common::TdlgValuesList>(&main);
  // Taking money borrows two other dialogs and runs them through RunModal too, so a replaced modal
  // runner covers them.
  dialogs->dlgTakeMoney->SetChoiceDialogs(dialogs->dlgValuesList.get(), dialogs->dlgSelCAgent.get(),
                                          [&main](QDialog& dialog) { return main.RunModal(dialog); });

  main.SetLoginDialog([login] { return AskLogin(*login, QString()); });
  // Filled by position. DoStuffAfterLoad reads the accept form from here, so the wiring has to
  // come before the main window loads.
  main.SetDeskDialogs({dialogs->dlgIncRepair.get(), dialogs->dlgSearchRepared.get(), dialogs->dlgReport.get(),
                       dialogs->dlgTakeMoney.get()});
  TRepairServices services;
  services.login = [login] { return AskLogin(*login, QString()); };
  services.confirm_success = [&main, submit = dialogs->dlgSubmitRepair.get()] {
    return ConfirmSuccess(main, *submit);
  };
  services.confirm_refusal = [&main, cancel = dialogs->dlgCancelRepair.get()] {
    return ConfirmRefusal(main, *cancel);
  };
  services.edit_item = [&main, form = dialogs->dlgIncRepair.get()](
                           TAcceptMode mode, const TRepairItem& item) -> std::optional<TRepairItem> {
    // The one form serves different modes, so it is prepared anew before each showing; Item() is
    // read only after OK.
    form->Prepare(mode, item);
    if (!main.RunModal(*form)) {
      return std::nullopt;
    }
    return form->Item();
  };
  services.pick_goods = [&main, picker = dialogs->dlgSelTovar.get()] { return PickGoods(main, *picker); };
  main.SetServices(std::move(services));
  main.ReportPrinting().SetReportChooser(common::ReportChooserOf(
      *dialogs->dlgSelReport, [&main](QDialog& dialog) { return main.RunModal(dialog); }));
  return dialogs;
}

}  // namespace repair
