/*
 * Creates the program's shared dialogs, connects them to the main window and to one another, and
 * registers the windows that use them. CreateTarvoDialogs works in three steps whose order
 * matters: it constructs the dialogs, wires them and then registers the windows, since the later
 * steps need the objects made by the first. The wiring passes raw pointers, references and
 * lambdas, while ownership stays with the returned TTarvoDialogs. Where one dialog opens another,
 * it does so through a callback that ends in the main window's RunModal.
 */
#include "warehouse/shell/tarvo_dialogs.h"

#include "common/core/shop/shop_codes.h"
#include "common/ui/reports/report_printing.h"
#include "warehouse/shell/tarvo_main.h"
#include "warehouse/shell/tarvo_window_factories.h"
#include "warehouse/shop/online_shop_window.h"
#include "warehouse/widgets/window_classes.h"

namespace warehouse {
namespace {

constexpr int kLoginWidth = 360;

// Hands the main window the dialogs it uses and the dialogs the ones they call.
void WireTarvoDialogs(TfrmTarvoMain& main, TTarvoDialogs& dialogs) {
  // Wide enough for its labels and edits side by side.
  dialogs.dlgLogin->setMinimumWidth(kLoginWidth);
  // The main window gets plain pointers here and must not use them after the dialogs object is
  // destroyed.
  main.SetExportReportsDialog(dialogs.dlgExportReports.get());
  main.SetCompositeDialog(dialogs.dlgComposite.get());
  main.SetAboutDialogs(dialogs.dlgAbout.get(), dialogs.dlgWhatsNew.get());
  main.SetMailDialog(dialogs.dlgSendMail.get());
  // The callback yields user id and rights together, or nullopt when the login did not succeed, so
  // the main window handles a plain result instead of the dialog.
  main.SetLoginDialog([dialog = dialogs.dlgLogin.get()]() -> std::optional<TLoginResult> {
    if (!dialog->Login(QString())) {
      return std::nullopt;
    }
    return TLoginResult{dialog->UserID(), dialog->UserRights()};
  });
  // The chooser gets the dialog by reference together with a way to run it, so choosing a report
  // also goes through the main window's RunModal.
  main.ReportPrinting().SetReportChooser(common::ReportChooserOf(
      *dialogs.dlgSelReport, [&main](QDialog& dialog) { return main.RunModal(dialog); }));
  // The export module is constructed without the main window, so this sink is what carries its
  // messages to the program's log.
  dialogs.dtmExportECommerce->SetLogSink(
      [&main](const std::string& text) { main.WriteToLog(text, common::LogLevel::kNormal); });
  // The options dialog works on the shared module object, not on one of its own.
  dialogs.dlgMagentoOptions->SetExportModule(dialogs.dtmExportECommerce.get());
  // The guaranty dialog borrows the shared picker instead of having a second one built with its
  // own goods list.
  dialogs.dlgGuaranty->SetGoodsChooser(common::PickedGoodsChooser(
      *dialogs.dlgSelTovar, [&main](QDialog& dialog) { return main.RunModal(dialog); }));
  // The goods card imports the shop's categories as chosen in the shop's options.
  dialogs.dlgAddTovar->tshTags()->SetShopCategorySource(
      [&main,
       options = dialogs.dlgMagentoOptions.get()]() -> std::optional<std::vector<common::TShopCategory>> {
        // Settings and token are read at each call, not at wiring time, so a change in either
        // counts from the next import on.
        options->SetConnection(common::ShopConnectionOf(main.CurrentSettings(), ShopToken(main)));
        if (!main.RunModal(*options)) {
          // Cancelling gives nullopt, which the card can tell from an accepted dialog with no
          // categories.
          return std::nullopt;
        }
        return options->Categories();
      });
  // The list of the picker, loaded once, shows what the card stores from wherever it was opened.
  QObject::connect(dialogs.dlgAddTovar.get(), &common::TdlgAddTovar::TovarSaved, dialogs.dlgSelTovar.get(),
                   &common::TdlgSelTovar::TovarSaved);
  // New and edited goods of the picker go through the goods card.
  dialogs.dlgSelTovar->SetGoodsCard([&main, card = dialogs.dlgAddTovar.get()](int tovar_id) {
    // The id goes in before the card is shown, and the outcome of RunModal goes back to the picker
    // as the callback's result.
    card->SetTovarID(tovar_id);
    return main.RunModal(*card);
  });
}

}  // namespace

// The main window must outlive any use of the callbacks wired here, because they keep a reference
// to it.
std::unique_ptr<TTarvoDialogs> CreateTarvoDialogs(TfrmTarvoMain& main) {
  auto dialogs = std::make_unique<TTarvoDialogs>();
  // The construction order repeats the member order of TTarvoDialogs, and the nodes of the default
  // configuration follow it, so a new dialog has to take the same place in both lists.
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
  // Takes no main window, unlike the dialogs around it, and gets its log sink later in
  // WireTarvoDialogs.
  dialogs->dtmExportECommerce = std::make_unique<common::TdtmExportECommerce>();
  dialogs->dlgMagentoOptions = std::make_unique<common::TdlgMagentoOptions>(&main);
  dialogs->dlgSelCustomers = std::make_unique<TdlgSelCustomers>(&main);
  dialogs->dlgEditAccount = std::make_unique<TdlgEditAccount>(&main);
  dialogs->dlgEditEntry = std::make_unique<TdlgEditEntry>(&main);
  dialogs->dlgTovarHistExcise = std::make_unique<TdlgTovarHistExcise>(&main);
  dialogs->dlgSelTag = std::make_unique<common::TdlgSelTag>(&main);
  // Wiring dereferences members from dlgAddTovar near the top to dlgMagentoOptions near the end,
  // so it cannot move up among the constructions.
  WireTarvoDialogs(main, *dialogs);
  // Registration comes last because a factory may take its dialog pointers at once, as
  // CafeServices does, and a null taken then would stay null.
  RegisterTarvoWindows(main, *dialogs);
  // Returning the unique_ptr leaves the struct at its address, so references to it or its dialogs
  // stay valid.
  return dialogs;
}

}  // namespace warehouse
