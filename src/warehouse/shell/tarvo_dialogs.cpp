#include "warehouse/shell/tarvo_dialogs.h"

#include "common/core/shop/shop_codes.h"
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
#include "warehouse/shell/cafe_windows.h"
#include "warehouse/shell/tarvo_main.h"
#include "warehouse/shop/online_shop_window.h"
#include "warehouse/widgets/window_classes.h"

namespace warehouse {
namespace {

constexpr int kLoginWidth = 360;

template <typename Window>
void Register(TfrmTarvoMain& main, const char* class_name) {
  main.RegisterWindow(class_name, []() -> QWidget* { return new Window; });
}

// The stock, sales, cash and repair reports and the mass revaluation.
void RegisterReportWindows(TfrmTarvoMain& main) {
  Register<TfrmRpRestTovar>(main, window_class::kTfrmRpRestTovar);
  Register<TfrmRpRestsNow>(main, window_class::kTfrmRpRestsNow);
  Register<TfrmMassRevaluate>(main, window_class::kTfrmMassRevaluate);
  Register<TfrmPriceAnalyze>(main, window_class::kTfrmPriceAnalyze);
  Register<TfrmRpPriceOffset>(main, window_class::kTfrmRpPriceOffset);
  Register<TfrmRpSaleReport>(main, window_class::kTfrmRpSaleReport);
  Register<TfrmRpSaleStat>(main, window_class::kTfrmRpSaleStat);
  Register<TfrmGrGroupSales>(main, window_class::kTfrmGrGroupSales);
  Register<TfrmRpClientsPurchases>(main, window_class::kTfrmRpClientsPurchases);
  Register<TfrmRpSalesByProvider>(main, window_class::kTfrmRpSalesByProvider);
  Register<TfrmRpNetMarketing>(main, window_class::kTfrmRpNetMarketing);
  Register<TfrmRpCashPeriod>(main, window_class::kTfrmRpCashPeriod);
  Register<TfrmWorkTimesReport>(main, window_class::kTfrmWorkTimesReport);
  Register<TfrmRepECR>(main, window_class::kTfrmRepECR);
  Register<TfrmRpRepairs>(main, window_class::kTfrmRpRepairs);
  Register<TfrmRpReparers>(main, window_class::kTfrmRpReparers);
  Register<TfrmRpRepairsDaily>(main, window_class::kTfrmRpRepairsDaily);
  Register<TfrmRpRestExcise>(main, window_class::kTfrmRpRestExcise);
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
  dialogs.dtmExportECommerce->SetLogSink(
      [&main](const std::string& text) { main.WriteToLog(text, common::LogLevel::kNormal); });
  dialogs.dlgMagentoOptions->SetExportModule(dialogs.dtmExportECommerce.get());
  dialogs.dlgGuaranty->SetGoodsChooser(common::PickedGoodsChooser(
      *dialogs.dlgSelTovar, [&main](QDialog& dialog) { return main.RunModal(dialog); }));
  // The goods card imports the shop's categories as chosen in the shop's options.
  dialogs.dlgAddTovar->tshTags()->SetShopCategorySource(
      [&main,
       options = dialogs.dlgMagentoOptions.get()]() -> std::optional<std::vector<common::TShopCategory>> {
        options->SetConnection(common::ShopConnectionOf(main.CurrentSettings(), ShopToken(main)));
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
  main.RegisterWindow(window_class::kTfrmRTovar, [&main, dialogs = dialogs.get()]() -> QWidget* {
    return new TfrmRTovar({dialogs->dlgAddTovar.get(), dialogs->dlgSelOneGroup.get(),
                           dialogs->dlgTovarHistory.get(),
                           [&main](QDialog& dialog) { return main.RunModal(dialog); }});
  });
  main.RegisterWindow(window_class::kTfrmRStorages, []() -> QWidget* { return new TfrmRStorages; });
  main.RegisterWindow(window_class::kTfrmMassSendMail, []() -> QWidget* { return new TfrmMassSendMail; });
  main.RegisterWindow(window_class::kTfrmMassSendSms, []() -> QWidget* { return new TfrmMassSendSms; });
  main.RegisterWindow(window_class::kTfrmReduceSystem, []() -> QWidget* { return new TfrmReduceSystem; });
  main.RegisterWindow(window_class::kTfrmServClients, []() -> QWidget* { return new TfrmServClients; });
  main.RegisterWindow(window_class::kTfrmServGuaranties, []() -> QWidget* { return new TfrmServGuaranties; });
  main.RegisterWindow(window_class::kTfrmDIDelivery, []() -> QWidget* { return new TfrmDIDelivery; });
  for (const std::string_view window_class : common::StockDocClasses()) {
    main.RegisterWindow(std::string(window_class),
                        [window_class]() -> QWidget* { return CreateStockDocWindow(window_class); });
  }
  const TModalRunner run_modal = [&main](QDialog& dialog) { return main.RunModal(dialog); };
  main.RegisterWindow(window_class::kTfrmCourses, [dialogs = dialogs.get(), run_modal]() -> QWidget* {
    return new TfrmCourses(dialogs->dlgNewCurrency.get(), dialogs->dlgNewCourse.get(), run_modal);
  });
  main.RegisterWindow(window_class::kTfrmRpCCalcs, [dialogs = dialogs.get(), run_modal]() -> QWidget* {
    return new TfrmRpCCalcs(dialogs->dlgPayment.get(), run_modal);
  });
  main.RegisterWindow(window_class::kTfrmRAccounts, [dialogs = dialogs.get(), run_modal]() -> QWidget* {
    return new TfrmRAccounts(dialogs->dlgEditAccount.get(), run_modal);
  });
  main.RegisterWindow(window_class::kTfrmRpAccountState, []() -> QWidget* { return new TfrmRpAccountState; });
  main.RegisterWindow(window_class::kTfrmRpCashdesk, [dialogs = dialogs.get(), run_modal]() -> QWidget* {
    return new TfrmRpCashdesk(dialogs->dlgTovarHistory.get(), run_modal);
  });
  main.RegisterWindow(window_class::kTfrmTovCredyt, [dialogs = dialogs.get(), run_modal]() -> QWidget* {
    return new TfrmTovCredyt({dialogs->dlgPayCredyt.get(), dialogs->dlgSelTovar.get(),
                              dialogs->dlgTovarHistory.get(), dialogs->dlgAddCAgent.get()},
                             run_modal);
  });
  main.RegisterWindow(window_class::kTfrmDAPayments, [dialogs = dialogs.get(), run_modal]() -> QWidget* {
    return new TfrmDAPayments({dialogs->dlgSelCAgent.get(), dialogs->dlgDocsList.get(),
                               dialogs->dlgSelAccount.get(), dialogs->dlgValuesList.get()},
                              run_modal);
  });
  main.RegisterWindow(window_class::kTfrmCGroups, [dialogs = dialogs.get(), run_modal]() -> QWidget* {
    return new TfrmCGroups(dialogs->dlgSelCAgent.get(), run_modal);
  });
  main.RegisterWindow(window_class::kTfrmRWorkers, [dialogs = dialogs.get(), run_modal]() -> QWidget* {
    return new TfrmRWorkers(
        {dialogs->dlgPayment.get(), dialogs->dlgPayCredyt.get(), dialogs->dlgSelTovar.get()}, run_modal);
  });
  main.RegisterWindow(window_class::kTfrmOptions, []() -> QWidget* { return new TfrmOptions; });
  main.RegisterWindow(window_class::kTfrmTovCatogeires, [dialogs = dialogs.get(), run_modal]() -> QWidget* {
    return new TfrmTovCatogeires({dialogs->dlgSelTovar.get(), dialogs->dlgGroupList.get()}, run_modal);
  });
  main.RegisterWindow(window_class::kTfrmEquivalentGoods, [dialogs = dialogs.get(), run_modal]() -> QWidget* {
    return new TfrmEquivalentGoods(dialogs->dlgSelTovar.get(), run_modal);
  });
  main.RegisterWindow(window_class::kTfrmTagOptions, [dialogs = dialogs.get(), run_modal]() -> QWidget* {
    return new TfrmTagOptions({dialogs->dlgSubstTags.get(), dialogs->dlgTagValues.get()}, run_modal);
  });
  main.RegisterWindow(window_class::kTfrmComplects, [dialogs = dialogs.get(), run_modal]() -> QWidget* {
    return new TfrmComplects(dialogs->dlgSelTovar.get(), run_modal);
  });
  main.RegisterWindow(window_class::kTfrmExtWisdoms, []() -> QWidget* { return new TfrmExtWisdoms; });
  main.RegisterWindow(window_class::kTfrmService, []() -> QWidget* { return new TfrmService; });
  main.RegisterWindow(window_class::kTfrmConfEditor, [dialogs = dialogs.get(), run_modal]() -> QWidget* {
    return new TfrmConfEditor(
        {dialogs->dlgNewConfigItem.get(), dialogs->dlgTextSearch.get(), dialogs->dlgTextReplace.get()},
        run_modal);
  });
  main.RegisterWindow(window_class::kTfrmCodeChange, [dialogs = dialogs.get(), run_modal]() -> QWidget* {
    return new TfrmCodeChange({dialogs->dlgSelTovar.get(), dialogs->dlgTovarHistory.get()}, run_modal);
  });
  main.RegisterWindow(window_class::kTfrmBarcodes, [dialogs = dialogs.get(), run_modal]() -> QWidget* {
    return new TfrmBarcodes(
        {dialogs->dlgSelTovar.get(), dialogs->dlgGroupList.get(), dialogs->dlgTovarHistory.get()}, run_modal);
  });
  main.RegisterWindow(window_class::kTfrmGivenGuaranties, [dialogs = dialogs.get(), run_modal]() -> QWidget* {
    return new TfrmGivenGuaranties(dialogs->dlgGuaranty.get(), run_modal);
  });
  main.RegisterWindow(window_class::kTfrmRpClients, []() -> QWidget* { return new TfrmRpClients; });
  main.RegisterWindow(window_class::kTfrmEcommMagento, [dialogs = dialogs.get(), run_modal]() -> QWidget* {
    return new TfrmEcommMagento(
        {dialogs->dtmExportECommerce.get(), dialogs->dlgMagentoOptions.get(), dialogs->dlgSelTovar.get(),
         dialogs->dlgGroupList.get(), dialogs->dlgSelCAgent.get(), dialogs->dlgAddTovar.get()},
        run_modal);
  });
  RegisterReportWindows(main);
  main.RegisterWindow(window_class::kTfrmRepBalanceSheet,
                      []() -> QWidget* { return new TfrmRepBalanceSheet; });
  main.RegisterWindow(window_class::kTfrmRpBuhAccState, [dialogs = dialogs.get(), run_modal]() -> QWidget* {
    return new TfrmRpBuhAccState(dialogs->dlgEditEntry.get(), run_modal);
  });
  main.RegisterWindow(window_class::kTfrmRCagent, [dialogs = dialogs.get(), run_modal]() -> QWidget* {
    return new TfrmRCagent({dialogs->dlgAddBonus.get(), dialogs->dlgCagentHistory.get()}, run_modal);
  });
  RegisterCafeWindows(main, *dialogs);
  return dialogs;
}

}  // namespace warehouse
