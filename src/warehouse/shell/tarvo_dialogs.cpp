#include "warehouse/shell/tarvo_dialogs.h"

#include "common/ui/reports/report_printing.h"
#include "warehouse/books/aphorisms_book.h"
#include "warehouse/books/code_change.h"
#include "warehouse/books/counterparties_book.h"
#include "warehouse/books/counterparty_groups.h"
#include "warehouse/books/equivalent_goods.h"
#include "warehouse/books/goods_book.h"
#include "warehouse/books/goods_categories.h"
#include "warehouse/books/goods_sets.h"
#include "warehouse/books/storages_book.h"
#include "warehouse/books/workers_book.h"
#include "warehouse/cafe/cafe_windows.h"
#include "warehouse/clients/clients_reports.h"
#include "warehouse/clients/discount_system_window.h"
#include "warehouse/clients/mass_mail_window.h"
#include "warehouse/clients/mass_sms_window.h"
#include "warehouse/clients/service_report_windows.h"
#include "warehouse/documents/incoming_delivery.h"
#include "warehouse/documents/stock_document_windows.h"
#include "warehouse/labels/labels_queue_window.h"
#include "warehouse/money/account_reports.h"
#include "warehouse/money/cash_reports.h"
#include "warehouse/money/money_reports.h"
#include "warehouse/money/payments_journal.h"
#include "warehouse/money/settlements_report.h"
#include "warehouse/reports/excise_report.h"
#include "warehouse/reports/mass_revaluation.h"
#include "warehouse/reports/price_analysis.h"
#include "warehouse/reports/revaluation_reports.h"
#include "warehouse/reports/sales_graph.h"
#include "warehouse/reports/sales_reports.h"
#include "warehouse/reports/stock_movement_report.h"
#include "warehouse/reports/stock_now_report.h"
#include "warehouse/settings/config_editor.h"
#include "warehouse/settings/db_service_window.h"
#include "warehouse/settings/system_options.h"
#include "warehouse/shell/tarvo_main.h"
#include "warehouse/shop/online_shop_window.h"

namespace warehouse {
namespace {

constexpr int kLoginWidth = 360;

template <typename Window>
void Register(TfrmTarvoMain& main, const char* class_name) {
  main.RegisterWindow(class_name, []() -> QWidget* { return new Window; });
}

// The stock, sales, cash and repair reports and the mass revaluation.
void RegisterReportWindows(TfrmTarvoMain& main) {
  Register<TfrmRpRestTovar>(main, "TfrmRpRestTovar");
  Register<TfrmRpRestsNow>(main, "TfrmRpRestsNow");
  Register<TfrmMassRevaluate>(main, "TfrmMassRevaluate");
  Register<TfrmPriceAnalyze>(main, "TfrmPriceAnalyze");
  Register<TfrmRpPriceOffset>(main, "TfrmRpPriceOffset");
  Register<TfrmRpSaleReport>(main, "TfrmRpSaleReport");
  Register<TfrmRpSaleStat>(main, "TfrmRpSaleStat");
  Register<TfrmGrGroupSales>(main, "TfrmGrGroupSales");
  Register<TfrmRpClientsPurchases>(main, "TfrmRpClientsPurchases");
  Register<TfrmRpSalesByProvider>(main, "TfrmRpSalesByProvider");
  Register<TfrmRpNetMarketing>(main, "TfrmRpNetMarketing");
  Register<TfrmRpCashPeriod>(main, "TfrmRpCashPeriod");
  Register<TfrmWorkTimesReport>(main, "TfrmWorkTimesReport");
  Register<TfrmRepECR>(main, "TfrmRepECR");
  Register<TfrmRpRepairs>(main, "TfrmRpRepairs");
  Register<TfrmRpReparers>(main, "TfrmRpReparers");
  Register<TfrmRpRepairsDaily>(main, "TfrmRpRepairsDaily");
  Register<TfrmRpRestExcise>(main, "TfrmRpRestExcise");
}

// Hands the main window the dialogs it uses and the dialogs the ones they call.
void WireTarvoDialogs(TfrmTarvoMain& main, TTarvoDialogs& dialogs) {
  // Wide enough for its labels and edits side by side.
  dialogs.dlgLogin->setMinimumWidth(kLoginWidth);
  main.SetExportReportsDialog(dialogs.dlgExportReports.get());
  main.SetCompositeDialog(dialogs.dlgComposite.get());
  main.SetAboutDialogs(dialogs.dlgAbout.get(), dialogs.dlgWhatsNew.get());
  main.SetMailDialog(dialogs.dlgSendMail.get());
  main.SetLoginDialog([dialog = dialogs.dlgLogin.get()]() -> std::optional<TLoginResult> {
    if (!dialog->Login(QString())) {
      return std::nullopt;
    }
    return TLoginResult{dialog->UserID(), dialog->UserRights()};
  });
  main.ReportPrinting().SetReportChooser(common::ReportChooserOf(
      *dialogs.dlgSelReport, [&main](QDialog& dialog) { return main.RunModal(dialog); }));
  dialogs.dtmExportECommerce->SetLogSink([&main](const std::string& text) { main.WriteToLog(text, 1); });
  dialogs.dlgMagentoOptions->SetExportModule(dialogs.dtmExportECommerce.get());
  dialogs.dlgGuaranty->SetGoodsChooser(common::PickedGoodsChooser(
      *dialogs.dlgSelTovar, [&main](QDialog& dialog) { return main.RunModal(dialog); }));
  // The goods card imports the shop's categories as chosen in the shop's options.
  dialogs.dlgAddTovar->tshTags()->SetShopCategorySource(
      [&main,
       options = dialogs.dlgMagentoOptions.get()]() -> std::optional<std::vector<common::TShopCategory>> {
        options->SetConnection(common::ShopConnectionOf(main.CurrentSettings()));
        if (!main.RunModal(*options)) {
          return std::nullopt;
        }
        return options->Categories();
      });
  // The list of the picker, loaded once, shows what the card stores from wherever it was opened.
  QObject::connect(dialogs.dlgAddTovar.get(), &common::TdlgAddTovar::TovarSaved, dialogs.dlgSelTovar.get(),
                   &common::TdlgSelTovar::TovarSaved);
  // New and edited goods of the picker go through the goods card.
  dialogs.dlgSelTovar->SetGoodsCard([&main, card = dialogs.dlgAddTovar.get()](int tovar_id) {
    card->SetTovarID(tovar_id);
    return main.RunModal(*card);
  });
}

}  // namespace

std::unique_ptr<TTarvoDialogs> CreateTarvoDialogs(TfrmTarvoMain& main) {
  auto dialogs = std::make_unique<TTarvoDialogs>();
  dialogs->dlgMngColumns = std::make_unique<common::TdlgMngColumns>(&main);
  dialogs->dlgCorPeriod = std::make_unique<common::TdlgCorPeriod>(&main);
  dialogs->dlgAddGroup = std::make_unique<common::TdlgAddGroup>(&main);
  dialogs->dlgAddTovar = std::make_unique<common::TdlgAddTovar>(&main);
  dialogs->dlgTovarHistory = std::make_unique<common::TdlgTovarHistory>(&main);
  dialogs->dlgAddCAgent = std::make_unique<common::TdlgAddCAgent>(&main);
  dialogs->dlgSelCAgent = std::make_unique<common::TdlgSelCAgent>(&main);
  // The goods list starts loading here, on its own thread, while the program goes on starting.
  dialogs->dlgSelTovar = std::make_unique<common::TdlgSelTovar>(&main);
  dialogs->dlgSelConvert = std::make_unique<common::TdlgSelConvert>(&main);
  dialogs->dlgSelReport = std::make_unique<common::TdlgSelReport>(&main);
  dialogs->dlgPosPriceInfo = std::make_unique<TdlgPosPriceInfo>(&main);
  dialogs->dlgGenPrice = std::make_unique<TdlgGenPrice>(&main);
  dialogs->dlgCorBarcode = std::make_unique<TdlgCorBarcode>(&main);
  dialogs->dlgPrintLabels = std::make_unique<TdlgPrintLabels>(&main);
  dialogs->dlgSelAccount = std::make_unique<common::TdlgSelAccount>(&main);
  dialogs->dlgExtOrderInfo = std::make_unique<TdlgExtOrderInfo>(&main);
  dialogs->dlgMoveTovar = std::make_unique<TdlgMoveTovar>(&main);
  dialogs->dlgOffTovar = std::make_unique<TdlgOffTovar>(&main);
  dialogs->dlgPriceHistory = std::make_unique<TdlgPriceHistory>(&main);
  dialogs->dlgPayment = std::make_unique<common::TdlgPayment>(&main);
  dialogs->dlgGuarantiesHistory = std::make_unique<TdlgGuarantiesHistory>(&main);
  dialogs->dlgOrderTovar = std::make_unique<TdlgOrderTovar>(&main);
  dialogs->dlgPayCredyt = std::make_unique<TdlgPayCredyt>(&main);
  dialogs->dlgExportReports = std::make_unique<TdlgExportReports>(&main);
  dialogs->dlgComposite = std::make_unique<TdlgComposite>(&main);
  dialogs->dlgSelCAgentType = std::make_unique<TdlgSelCAgentType>(&main);
  dialogs->dlgPassCash = std::make_unique<common::TdlgPassCash>(&main);
  dialogs->dlgDocHistory = std::make_unique<common::TdlgDocHistory>(&main);
  dialogs->dlgGroupList = std::make_unique<common::TdlgGroupList>(&main);
  dialogs->dlgSerials = std::make_unique<TdlgSerials>(&main);
  dialogs->dlgDocsList = std::make_unique<common::TdlgDocsList>(&main);
  dialogs->dlgRestSerial = std::make_unique<common::TdlgRestSerial>(&main);
  dialogs->dlgCorrectClosedDoc = std::make_unique<common::TdlgCorrectClosedDoc>(&main);
  dialogs->dlgAbout = std::make_unique<TdlgAbout>(&main);
  dialogs->dlgNewConfigItem = std::make_unique<TdlgNewConfigItem>(&main);
  dialogs->dlgCodesList = std::make_unique<common::TdlgCodesList>(&main);
  dialogs->dlgFindReplace = std::make_unique<TdlgFindReplace>(&main);
  dialogs->dlgTextSearch = std::make_unique<TdlgTextSearch>(&main);
  dialogs->dlgTextReplace = std::make_unique<TdlgTextReplace>(&main);
  dialogs->dlgSelOptions = std::make_unique<common::TdlgSelOptions>(&main);
  dialogs->dlgValuesList = std::make_unique<common::TdlgValuesList>(&main);
  dialogs->dlgTagValues = std::make_unique<common::TdlgTagValues>(&main);
  dialogs->dlgAddTag = std::make_unique<common::TdlgAddTag>(&main);
  dialogs->dlgWarnChecks = std::make_unique<TdlgWarnChecks>(&main);
  dialogs->dlgConfirmReplace = std::make_unique<TdlgConfirmReplace>(&main);
  dialogs->dlgCagentHistory = std::make_unique<TdlgCagentHistory>(&main);
  dialogs->dlgChangePrices = std::make_unique<TdlgChangePrices>(&main);
  dialogs->dlgGuaranty = std::make_unique<common::TdlgGuaranty>(&main);
  dialogs->dlgNewCourse = std::make_unique<TdlgNewCourse>(&main);
  dialogs->dlgNewCurrency = std::make_unique<TdlgNewCurrency>(&main);
  dialogs->dlgSendMail = std::make_unique<common::TdlgSendMail>(&main);
  dialogs->dlgImportSettings = std::make_unique<common::TdlgImportSettings>(&main);
  dialogs->dlgTovarArticles = std::make_unique<TdlgTovarArticles>(&main);
  dialogs->dlgWhatsNew = std::make_unique<TdlgWhatsNew>(&main);
  dialogs->dlgCompareGroups = std::make_unique<TdlgCompareGroups>(&main);
  dialogs->dlgSelOneGroup = std::make_unique<common::TdlgSelOneGroup>(&main);
  dialogs->dlgTovarSelection = std::make_unique<common::TdlgTovarSelection>(&main);
  dialogs->dlgAddBonus = std::make_unique<TdlgAddBonus>(&main);
  dialogs->dlgSubstTags = std::make_unique<TdlgSubstTags>(&main);
  dialogs->dlgLogin = std::make_unique<common::TdlgLogin>(&main);
  dialogs->dlgNewDiscount = std::make_unique<TdlgNewDiscount>(&main);
  dialogs->dtmExportECommerce = std::make_unique<common::TdtmExportECommerce>();
  dialogs->dlgMagentoOptions = std::make_unique<common::TdlgMagentoOptions>(&main);
  dialogs->dlgSelCustomers = std::make_unique<TdlgSelCustomers>(&main);
  dialogs->dlgEditAccount = std::make_unique<TdlgEditAccount>(&main);
  dialogs->dlgEditEntry = std::make_unique<TdlgEditEntry>(&main);
  dialogs->dlgTovarHistExcise = std::make_unique<TdlgTovarHistExcise>(&main);
  dialogs->dlgSelTag = std::make_unique<common::TdlgSelTag>(&main);
  WireTarvoDialogs(main, *dialogs);
  main.RegisterWindow("TfrmRTovar", [&main, dialogs = dialogs.get()]() -> QWidget* {
    return new TfrmRTovar({dialogs->dlgAddTovar.get(), dialogs->dlgSelOneGroup.get(),
                           dialogs->dlgTovarHistory.get(),
                           [&main](QDialog& dialog) { return main.RunModal(dialog); }});
  });
  main.RegisterWindow("TfrmRStorages", []() -> QWidget* { return new TfrmRStorages; });
  main.RegisterWindow("TfrmMassSendMail", []() -> QWidget* { return new TfrmMassSendMail; });
  main.RegisterWindow("TfrmMassSendSms", []() -> QWidget* { return new TfrmMassSendSms; });
  main.RegisterWindow("TfrmReduceSystem", []() -> QWidget* { return new TfrmReduceSystem; });
  main.RegisterWindow("TfrmServClients", []() -> QWidget* { return new TfrmServClients; });
  main.RegisterWindow("TfrmServGuaranties", []() -> QWidget* { return new TfrmServGuaranties; });
  main.RegisterWindow("TfrmDIDelivery", []() -> QWidget* { return new TfrmDIDelivery; });
  for (const std::string_view window_class : common::StockDocClasses()) {
    main.RegisterWindow(std::string(window_class),
                        [window_class]() -> QWidget* { return CreateStockDocWindow(window_class); });
  }
  const TModalRunner run_modal = [&main](QDialog& dialog) { return main.RunModal(dialog); };
  main.RegisterWindow("TfrmCourses", [dialogs = dialogs.get(), run_modal]() -> QWidget* {
    return new TfrmCourses(dialogs->dlgNewCurrency.get(), dialogs->dlgNewCourse.get(), run_modal);
  });
  main.RegisterWindow("TfrmRpCCalcs", [dialogs = dialogs.get(), run_modal]() -> QWidget* {
    return new TfrmRpCCalcs(dialogs->dlgPayment.get(), run_modal);
  });
  main.RegisterWindow("TfrmRAccounts", [dialogs = dialogs.get(), run_modal]() -> QWidget* {
    return new TfrmRAccounts(dialogs->dlgEditAccount.get(), run_modal);
  });
  main.RegisterWindow("TfrmRpAccountState", []() -> QWidget* { return new TfrmRpAccountState; });
  main.RegisterWindow("TfrmRpCashdesk", [dialogs = dialogs.get(), run_modal]() -> QWidget* {
    return new TfrmRpCashdesk(dialogs->dlgTovarHistory.get(), run_modal);
  });
  main.RegisterWindow("TfrmTovCredyt", [dialogs = dialogs.get(), run_modal]() -> QWidget* {
    return new TfrmTovCredyt({dialogs->dlgPayCredyt.get(), dialogs->dlgSelTovar.get(),
                              dialogs->dlgTovarHistory.get(), dialogs->dlgAddCAgent.get()},
                             run_modal);
  });
  main.RegisterWindow("TfrmDAPayments", [dialogs = dialogs.get(), run_modal]() -> QWidget* {
    return new TfrmDAPayments({dialogs->dlgSelCAgent.get(), dialogs->dlgDocsList.get(),
                               dialogs->dlgSelAccount.get(), dialogs->dlgValuesList.get()},
                              run_modal);
  });
  main.RegisterWindow("TfrmCGroups", [dialogs = dialogs.get(), run_modal]() -> QWidget* {
    return new TfrmCGroups(dialogs->dlgSelCAgent.get(), run_modal);
  });
  main.RegisterWindow("TfrmRWorkers", [dialogs = dialogs.get(), run_modal]() -> QWidget* {
    return new TfrmRWorkers(
        {dialogs->dlgPayment.get(), dialogs->dlgPayCredyt.get(), dialogs->dlgSelTovar.get()}, run_modal);
  });
  main.RegisterWindow("TfrmOptions", []() -> QWidget* { return new TfrmOptions; });
  main.RegisterWindow("TfrmTovCatogeires", [dialogs = dialogs.get(), run_modal]() -> QWidget* {
    return new TfrmTovCatogeires({dialogs->dlgSelTovar.get(), dialogs->dlgGroupList.get()}, run_modal);
  });
  main.RegisterWindow("TfrmEquivalentGoods", [dialogs = dialogs.get(), run_modal]() -> QWidget* {
    return new TfrmEquivalentGoods(dialogs->dlgSelTovar.get(), run_modal);
  });
  main.RegisterWindow("TfrmTagOptions", [dialogs = dialogs.get(), run_modal]() -> QWidget* {
    return new TfrmTagOptions({dialogs->dlgSubstTags.get(), dialogs->dlgTagValues.get()}, run_modal);
  });
  main.RegisterWindow("TfrmComplects", [dialogs = dialogs.get(), run_modal]() -> QWidget* {
    return new TfrmComplects(dialogs->dlgSelTovar.get(), run_modal);
  });
  main.RegisterWindow("TfrmExtWisdoms", []() -> QWidget* { return new TfrmExtWisdoms; });
  main.RegisterWindow("TfrmService", []() -> QWidget* { return new TfrmService; });
  main.RegisterWindow("TfrmConfEditor", [dialogs = dialogs.get(), run_modal]() -> QWidget* {
    return new TfrmConfEditor(
        {dialogs->dlgNewConfigItem.get(), dialogs->dlgTextSearch.get(), dialogs->dlgTextReplace.get()},
        run_modal);
  });
  main.RegisterWindow("TfrmCodeChange", [dialogs = dialogs.get(), run_modal]() -> QWidget* {
    return new TfrmCodeChange({dialogs->dlgSelTovar.get(), dialogs->dlgTovarHistory.get()}, run_modal);
  });
  main.RegisterWindow("TfrmBarcodes", [dialogs = dialogs.get(), run_modal]() -> QWidget* {
    return new TfrmBarcodes(
        {dialogs->dlgSelTovar.get(), dialogs->dlgGroupList.get(), dialogs->dlgTovarHistory.get()}, run_modal);
  });
  main.RegisterWindow("TfrmGivenGuaranties", [dialogs = dialogs.get(), run_modal]() -> QWidget* {
    return new TfrmGivenGuaranties(dialogs->dlgGuaranty.get(), run_modal);
  });
  main.RegisterWindow("TfrmRpClients", []() -> QWidget* { return new TfrmRpClients; });
  main.RegisterWindow("TfrmEcommMagento", [dialogs = dialogs.get(), run_modal]() -> QWidget* {
    return new TfrmEcommMagento(
        {dialogs->dtmExportECommerce.get(), dialogs->dlgMagentoOptions.get(), dialogs->dlgSelTovar.get(),
         dialogs->dlgGroupList.get(), dialogs->dlgSelCAgent.get(), dialogs->dlgAddTovar.get()},
        run_modal);
  });
  RegisterReportWindows(main);
  main.RegisterWindow("TfrmRepBalanceSheet", []() -> QWidget* { return new TfrmRepBalanceSheet; });
  main.RegisterWindow("TfrmRpBuhAccState", [dialogs = dialogs.get(), run_modal]() -> QWidget* {
    return new TfrmRpBuhAccState(dialogs->dlgEditEntry.get(), run_modal);
  });
  main.RegisterWindow("TfrmRCagent", [dialogs = dialogs.get(), run_modal]() -> QWidget* {
    return new TfrmRCagent({dialogs->dlgAddBonus.get(), dialogs->dlgCagentHistory.get()}, run_modal);
  });
  RegisterCafeWindows(main, *dialogs);
  return dialogs;
}

}  // namespace warehouse
