#include "bar/dravik_dialogs.h"

#include <algorithm>

#include "bar/bar_day.h"
#include "bar/dravik_main.h"
#include "common/core/shop/cash_handover.h"
#include "common/ui/reports/report_printing.h"

namespace bar {
namespace {

constexpr int kLoginWidth = 360;

}  // namespace

std::unique_ptr<TDravikDialogs> CreateDravikDialogs(TfrmDravikMain& main) {
  auto dialogs = std::make_unique<TDravikDialogs>();
  dialogs->dlgSelReport = std::make_unique<common::TdlgSelReport>(&main);
  dialogs->dlgSelTovar = std::make_unique<common::TdlgSelTovar>(&main);
  dialogs->dlgAddTovar = std::make_unique<common::TdlgAddTovar>(&main);
  dialogs->dlgSelCAgent = std::make_unique<common::TdlgSelCAgent>(&main);
  dialogs->dlgAddCAgent = std::make_unique<common::TdlgAddCAgent>(&main);
  dialogs->dlgTovarHistory = std::make_unique<common::TdlgTovarHistory>(&main);
  dialogs->dlgLogin = std::make_unique<common::TdlgLogin>(&main);
  dialogs->dlgLogin->setMinimumWidth(kLoginWidth);
  dialogs->dlgAddGroup = std::make_unique<common::TdlgAddGroup>(&main);
  dialogs->dlgCorPeriod = std::make_unique<common::TdlgCorPeriod>(&main);
  dialogs->dlgMngColumns = std::make_unique<common::TdlgMngColumns>(&main);
  dialogs->dlgTakeMoney = std::make_unique<common::TdlgTakeMoney>(&main);
  dialogs->dlgBarDailyReport = std::make_unique<TdlgBarDailyReport>(&main);
  dialogs->dlgPassCash = std::make_unique<common::TdlgPassCash>(&main);
  // The bar's takings are its paid orders, not cash checks: the hand-over proposes them.
  const auto takings = [&main] {
    return TBarDay(main.fdbMain(), {main.CachedeskID(), main.StorageID(), main.ContractorID()})
        .PaidOrdersToClose();
  };
  dialogs->dlgPassCash->SetOtherTakings(takings);
  // A cash-out takes no more than the drawer holds: what the last hand-over left, the takings and all
  // the cash moved since, whatever day each movement is dated (a day's first hours go to the day
  // before). Nor more than the hand-over, which counts by day, would propose: it never goes below nothing.
  dialogs->dlgTakeMoney->SetDrawer([&main, takings, pass = dialogs->dlgPassCash.get()] {
    const base::Currency drawer =
        common::CashSinceHandover(main.fdbMain(), main.StorageID(), main.CachedeskID()) + takings();
    return std::min(drawer, pass->Proposal().total);
  });
  dialogs->dlgDocHistory = std::make_unique<common::TdlgDocHistory>(&main);
  dialogs->dlgValuesList = std::make_unique<common::TdlgValuesList>(&main);
  dialogs->dlgContainers = std::make_unique<TdlgContainers>(&main);
  // The calculator first: the dialogs after it pop it up.
  dialogs->dlgCalc = std::make_unique<TdlgCalc>(&main);
  dialogs->dlgSelTovarTouch =
      std::make_unique<TdlgSelTovarTouch>(dialogs->dlgCalc.get(), main.StorageID(), &main);
  dialogs->dlgSelOptions = std::make_unique<common::TdlgSelOptions>(&main);
  dialogs->dlgCloseOrder = std::make_unique<TdlgCloseOrder>(dialogs->dlgCalc.get(), &main);
  dialogs->dlgMakeDiscount = std::make_unique<TdlgMakeDiscount>(dialogs->dlgCalc.get(), &main);
  dialogs->dlgTakeMoney->SetChoiceDialogs(dialogs->dlgValuesList.get(), dialogs->dlgSelCAgent.get(),
                                          [&main](QDialog& dialog) { return main.RunModal(dialog); });
  main.ReportPrinting().SetReportChooser([&main, choice = dialogs->dlgSelReport.get()](int doc_type)
                                             -> std::optional<common::TReportPrinting::TChoice> {
    choice->SetReportType(doc_type);
    if (!main.RunModal(*choice)) {
      return std::nullopt;
    }
    if (choice->IsNew()) {
      return common::TReportPrinting::TChoice{-1, choice->ReportName().toStdString()};
    }
    return common::TReportPrinting::TChoice{choice->ReportID(), {}};
  });
  main.SetLoginDialog([dialog = dialogs->dlgLogin.get()]() -> std::optional<TBarLogin> {
    if (!dialog->Login(QString())) {
      return std::nullopt;
    }
    return TBarLogin{dialog->UserID(), dialog->UserRights()};
  });
  main.SetDialogs({dialogs->dlgSelTovar.get(), dialogs->dlgSelCAgent.get(), dialogs->dlgTakeMoney.get(),
                   dialogs->dlgBarDailyReport.get(), dialogs->dlgPassCash.get(), dialogs->dlgContainers.get(),
                   dialogs->dlgCalc.get(), dialogs->dlgSelTovarTouch.get(), dialogs->dlgSelOptions.get(),
                   dialogs->dlgCloseOrder.get(), dialogs->dlgMakeDiscount.get()});
  return dialogs;
}

}  // namespace bar
