/*
 * Declares the owner of the program's shared dialogs and the function that fills it. A dialog here
 * exists once and is reused, so state set for one caller can still be there for the next, and
 * callers should set what they depend on before showing it. Other code works with plain pointers
 * and references taken from this struct, so its lifetime is the limit for them. The full dialog
 * headers are included because unique_ptr needs the complete type wherever the struct is
 * destroyed.
 */
#pragma once

#include <memory>

#include "common/core/ecommerce/export_ecommerce.h"
#include "common/ui/counterparties/account_choice_dialog.h"
#include "common/ui/counterparties/counterparty_card.h"
#include "common/ui/counterparties/counterparty_picker.h"
#include "common/ui/documents/closed_doc_correction_dialog.h"
#include "common/ui/documents/conversion_choice_dialog.h"
#include "common/ui/documents/document_history_dialog.h"
#include "common/ui/documents/documents_list_dialog.h"
#include "common/ui/documents/guaranty_dialog.h"
#include "common/ui/documents/import_settings_dialog.h"
#include "common/ui/goods/goods_card.h"
#include "common/ui/goods/goods_history_dialog.h"
#include "common/ui/goods/goods_picker.h"
#include "common/ui/goods/goods_selection_dialog.h"
#include "common/ui/goods/group_dialogs.h"
#include "common/ui/goods/group_list_dialog.h"
#include "common/ui/goods/serial_rests_dialog.h"
#include "common/ui/mail/mail_dialog.h"
#include "common/ui/money/pass_cash_dialog.h"
#include "common/ui/money/payment_dialog.h"
#include "common/ui/online/magento_options_dialog.h"
#include "common/ui/reports/report_choice_dialog.h"
#include "common/ui/windows/codes_list_dialog.h"
#include "common/ui/windows/login_dialog.h"
#include "common/ui/windows/mng_columns_dialog.h"
#include "common/ui/windows/option_choice_dialog.h"
#include "common/ui/windows/values_list_dialog.h"
#include "warehouse/books/counterparty_dialogs.h"
#include "warehouse/books/find_replace_dialog.h"
#include "warehouse/books/goods_info_dialogs.h"
#include "warehouse/books/group_mapping_dialog.h"
#include "warehouse/books/tag_options.h"
#include "warehouse/cafe/warn_checks_dialog.h"
#include "warehouse/clients/discount_dialogs.h"
#include "warehouse/clients/select_customers_dialog.h"
#include "warehouse/clients/service_report_windows.h"
#include "warehouse/documents/barcode_correction_dialog.h"
#include "warehouse/documents/goods_move_dialog.h"
#include "warehouse/documents/goods_order_dialog.h"
#include "warehouse/documents/goods_write_off_dialog.h"
#include "warehouse/documents/price_history_dialog.h"
#include "warehouse/documents/price_list_options_dialog.h"
#include "warehouse/documents/serials_dialog.h"
#include "warehouse/labels/label_print_dialog.h"
#include "warehouse/money/chart_of_accounts.h"
#include "warehouse/money/currency_courses.h"
#include "warehouse/money/goods_credit.h"
#include "warehouse/reports/composite_dialog.h"
#include "warehouse/reports/excise_report.h"
#include "warehouse/reports/export_reports_dialog.h"
#include "warehouse/reports/stock_movement_report.h"
#include "warehouse/reports/stock_now_report.h"
#include "warehouse/settings/config_item_dialog.h"
#include "warehouse/shell/about_dialogs.h"
#include "warehouse/widgets/text_search_dialogs.h"

namespace warehouse {

// A forward declaration is enough for the reference below and spares the including files the main
// window's header.
class TfrmTarvoMain;

// The dialogs created once after the main window has started; they live as long as this object, and a
// window reaches them through SharedDialog. Members are declared in the program's creation order,
// which is also the order of their nodes in the generated default configuration.
struct TTarvoDialogs {
  // Members are destroyed from the bottom up, so an object that a dialog points to outlives that
  // dialog when it is declared above it.
  std::unique_ptr<common::TdlgMngColumns> dlgMngColumns;
  std::unique_ptr<common::TdlgCorPeriod> dlgCorPeriod;
  std::unique_ptr<common::TdlgAddGroup> dlgAddGroup;
  // Opened on its own and from the goods picker. Its category callback points at
  // dlgMagentoOptions, which is destroyed earlier, so the callback must not run while this struct
  // is being torn down.
  std::unique_ptr<common::TdlgAddTovar> dlgAddTovar;
  std::unique_ptr<common::TdlgTovarHistory> dlgTovarHistory;
  std::unique_ptr<common::TdlgAddCAgent> dlgAddCAgent;
  std::unique_ptr<common::TdlgSelCAgent> dlgSelCAgent;
  // Shared by the café services and the guaranty dialog, with one goods list for both. It opens
  // dlgAddTovar for new and edited goods, and that card, declared above, outlives it.
  std::unique_ptr<common::TdlgSelTovar> dlgSelTovar;
  std::unique_ptr<common::TdlgSelConvert> dlgSelConvert;
  // Lent by reference to the main window's report printing as its report chooser.
  std::unique_ptr<common::TdlgSelReport> dlgSelReport;
  std::unique_ptr<TdlgPosPriceInfo> dlgPosPriceInfo;
  std::unique_ptr<TdlgGenPrice> dlgGenPrice;
  std::unique_ptr<TdlgCorBarcode> dlgCorBarcode;
  std::unique_ptr<TdlgPrintLabels> dlgPrintLabels;
  std::unique_ptr<common::TdlgSelAccount> dlgSelAccount;
  std::unique_ptr<TdlgExtOrderInfo> dlgExtOrderInfo;
  std::unique_ptr<TdlgMoveTovar> dlgMoveTovar;
  std::unique_ptr<TdlgOffTovar> dlgOffTovar;
  // The café services hand it name and id before each showing, and the code when there is one.
  std::unique_ptr<TdlgPriceHistory> dlgPriceHistory;
  std::unique_ptr<common::TdlgPayment> dlgPayment;
  std::unique_ptr<TdlgGuarantiesHistory> dlgGuarantiesHistory;
  std::unique_ptr<TdlgOrderTovar> dlgOrderTovar;
  std::unique_ptr<TdlgPayCredyt> dlgPayCredyt;
  std::unique_ptr<TdlgExportReports> dlgExportReports;
  std::unique_ptr<TdlgComposite> dlgComposite;
  std::unique_ptr<TdlgSelCAgentType> dlgSelCAgentType;
  // After an accepted café hand-over the user rights are read from it and become the result.
  std::unique_ptr<common::TdlgPassCash> dlgPassCash;
  std::unique_ptr<common::TdlgDocHistory> dlgDocHistory;
  // The café services refill it when the caller passes ticked groups; otherwise it is shown as it
  // stands.
  std::unique_ptr<common::TdlgGroupList> dlgGroupList;
  std::unique_ptr<TdlgSerials> dlgSerials;
  std::unique_ptr<common::TdlgDocsList> dlgDocsList;
  std::unique_ptr<common::TdlgRestSerial> dlgRestSerial;
  std::unique_ptr<common::TdlgCorrectClosedDoc> dlgCorrectClosedDoc;
  // Goes to the main window in one call with dlgWhatsNew, although the two are created far apart.
  std::unique_ptr<TdlgAbout> dlgAbout;
  std::unique_ptr<TdlgNewConfigItem> dlgNewConfigItem;
  std::unique_ptr<common::TdlgCodesList> dlgCodesList;
  std::unique_ptr<TdlgFindReplace> dlgFindReplace;
  // The configuration editor's search and replace, beside the goods book's.
  std::unique_ptr<TdlgTextSearch> dlgTextSearch;
  std::unique_ptr<TdlgTextReplace> dlgTextReplace;
  std::unique_ptr<common::TdlgSelOptions> dlgSelOptions;
  std::unique_ptr<common::TdlgValuesList> dlgValuesList;
  std::unique_ptr<common::TdlgTagValues> dlgTagValues;
  std::unique_ptr<common::TdlgAddTag> dlgAddTag;
  std::unique_ptr<TdlgWarnChecks> dlgWarnChecks;
  std::unique_ptr<TdlgConfirmReplace> dlgConfirmReplace;
  std::unique_ptr<TdlgCagentHistory> dlgCagentHistory;
  std::unique_ptr<TdlgChangePrices> dlgChangePrices;
  // Chooses goods through dlgSelTovar, which is declared above and so still exists when this
  // dialog is destroyed.
  std::unique_ptr<common::TdlgGuaranty> dlgGuaranty;
  std::unique_ptr<TdlgNewCourse> dlgNewCourse;
  std::unique_ptr<TdlgNewCurrency> dlgNewCurrency;
  std::unique_ptr<common::TdlgSendMail> dlgSendMail;
  std::unique_ptr<common::TdlgImportSettings> dlgImportSettings;
  std::unique_ptr<TdlgTovarArticles> dlgTovarArticles;
  std::unique_ptr<TdlgWhatsNew> dlgWhatsNew;
  std::unique_ptr<TdlgCompareGroups> dlgCompareGroups;
  std::unique_ptr<common::TdlgSelOneGroup> dlgSelOneGroup;
  std::unique_ptr<common::TdlgTovarSelection> dlgTovarSelection;
  std::unique_ptr<TdlgAddBonus> dlgAddBonus;
  std::unique_ptr<TdlgSubstTags> dlgSubstTags;
  // Serves both the main window's login and the café's. User id and rights are read right after a
  // successful login, before another login can replace them.
  std::unique_ptr<common::TdlgLogin> dlgLogin;
  std::unique_ptr<TdlgNewDiscount> dlgNewDiscount;
  // The online shop's export, used by its window, its options and the goods card's categories.
  std::unique_ptr<common::TdtmExportECommerce> dtmExportECommerce;
  // Holds on to the export module above, so the module has to stay declared before it.
  std::unique_ptr<common::TdlgMagentoOptions> dlgMagentoOptions;
  std::unique_ptr<TdlgSelCustomers> dlgSelCustomers;
  std::unique_ptr<TdlgEditAccount> dlgEditAccount;
  std::unique_ptr<TdlgEditEntry> dlgEditEntry;
  std::unique_ptr<TdlgTovarHistExcise> dlgTovarHistExcise;
  // Created last and therefore destroyed first.
  std::unique_ptr<common::TdlgSelTag> dlgSelTag;
};

// Creates the dialogs (each registers itself with the main window) and hands the main window those it
// uses.
std::unique_ptr<TTarvoDialogs> CreateTarvoDialogs(TfrmTarvoMain& main);

}  // namespace warehouse
