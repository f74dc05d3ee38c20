#include "repair/service_dialogs.h"

#include "common/core/bound_sql.h"
#include "common/core/own_transaction.h"
#include "common/ui/report_printing.h"
#include "gui/prompter.h"
#include "repair/repair_texts.h"
#include "repair/service_main.h"

namespace repair {
namespace {

constexpr int kLoginWidth = 360;

std::optional<TRepairConfirm> AskLogin(common::TdlgLogin& dialog, const QString& info) {
  if (!dialog.Login(info)) {
    return std::nullopt;
  }
  return TRepairConfirm{dialog.UserID(), dialog.UserRights(), false, std::nullopt};
}

// A closing is confirmed by a fresh login; the client may get an SMS about it.
std::optional<TRepairConfirm> Confirm(common::TdlgLogin& dialog, const QString& info) {
  std::optional<TRepairConfirm> confirm = AskLogin(dialog, info);
  if (confirm && confirm->rights > 0) {
    confirm->send_sms = gui::CurrentPrompter().ConfirmYesNo(QStringLiteral("Повідомити клієнта СМС?"));
  }
  return confirm;
}

// The reason from `CancelCodes`: the only one, or the one chosen.
std::optional<int> ChooseReason(TfrmServiceMain& main, common::TdlgSelOptions& options) {
  const common::TAppSettings* settings = main.CurrentSettings();
  const common::TSettingsNode codes =
      settings != nullptr ? settings->BehaviourNode().Node("CancelCodes") : common::TSettingsNode();
  if (!codes.IsSequence()) {
    return std::nullopt;
  }
  std::vector<int> indexes;
  QStringList quoted;
  for (int i = 0; i < codes.Count(); ++i) {
    const std::string text = codes.NodeAt(i).GetStr("Description", "");
    if (!text.empty()) {
      indexes.push_back(codes.NodeAt(i).GetInt("Index", 0));
      quoted << QLatin1Char('"') + QString::fromStdString(text) + QLatin1Char('"');
    }
  }
  if (indexes.size() <= 1) {
    return indexes.empty() ? std::nullopt : std::optional<int>(indexes.front());
  }
  options.SetOptionsTitle(QStringLiteral("Причина відмови"));
  options.SetOptionsItems(quoted.join(QLatin1Char(',')));
  options.SetSelectedOption(0);
  if (!main.RunModal(options) || options.SelectedOption() < 0) {
    return std::nullopt;
  }
  return indexes.at(static_cast<std::size_t>(options.SelectedOption()));
}

std::optional<QString> PickGoods(TfrmServiceMain& main, common::TdlgSelTovar& picker) {
  picker.SetAllowEdits(false);
  if (!main.RunModal(picker) || picker.TovarCode().isEmpty()) {
    return std::nullopt;
  }
  return picker.TovarCode();
}

fb::Value Lookup(TfrmServiceMain& main, const char* sql, fb::Value key) {
  return common::InOwnTransaction(main.fdbMain(), [&](fb::Transaction& t) {
    return common::QueryBound(t, sql, {{"KEY", std::move(key)}});
  });
}

}  // namespace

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
  common::TdlgSelTovar* picker = dialogs->dlgSelTovar.get();
  dialogs->dlgIncRepair = std::make_unique<TdlgIncRepair>(
      [&main](const QString& code) -> std::optional<int> {
        if (code.isEmpty()) {
          return std::nullopt;
        }
        const fb::Value id = Lookup(main, "select first 1 tovar_id from c_aggrtovar where tovar_code = :KEY",
                                    code.toStdString());
        return id.IsNull() ? std::nullopt : std::optional<int>(static_cast<int>(id.AsInt64()));
      },
      [&main, picker] { return PickGoods(main, *picker); }, &main);
  dialogs->dlgLogin = std::make_unique<common::TdlgLogin>(&main);
  dialogs->dlgLogin->setMinimumWidth(kLoginWidth);
  dialogs->dlgSelOptions = std::make_unique<common::TdlgSelOptions>(&main);
  dialogs->dlgDocHistory = std::make_unique<common::TdlgDocHistory>(&main);

  common::TdlgLogin* login = dialogs->dlgLogin.get();
  main.SetLoginDialog([login] { return AskLogin(*login, QString()); });
  TRepairServices services;
  services.login = [login] { return AskLogin(*login, QString()); };
  services.confirm_success = [login] { return Confirm(*login, QStringLiteral("Ремонт завершено")); };
  services.confirm_refusal = [&main, login, options = dialogs->dlgSelOptions.get()] {
    std::optional<TRepairConfirm> confirm = Confirm(*login, QStringLiteral("Ремонт відхилено"));
    if (confirm && confirm->rights > 0) {
      confirm->reason = ChooseReason(main, *options);
    }
    return confirm;
  };
  services.edit_item =
      [&main, accept = dialogs->dlgIncRepair.get()](const TRepairItem& item) -> std::optional<TRepairItem> {
    const fb::Value code =
        item.tovar_id > 0
            ? Lookup(main, "select first 1 tovar_code from c_aggrtovar where tovar_id = :KEY", item.tovar_id)
            : fb::Value();
    accept->SetItem(item, QString::fromStdString(code.AsString()));
    if (!main.RunModal(*accept)) {
      return std::nullopt;
    }
    return accept->Item(item);
  };
  services.pick_goods = [&main, picker] { return PickGoods(main, *picker); };
  main.SetServices(std::move(services));
  main.ReportPrinting().SetReportChooser(common::ReportChooserOf(
      *dialogs->dlgSelReport, [&main](QDialog& dialog) { return main.RunModal(dialog); }));
  return dialogs;
}

}  // namespace repair
