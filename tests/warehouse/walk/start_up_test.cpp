#include <QMdiSubWindow>

#include <gtest/gtest.h>

#include "common/core/settings/app_settings.h"
#include "common/core/settings/settings_blocks.h"
#include "demo_tarvo.h"
#include "gui/app/mdi_area.h"
#include "warehouse/documents/order_windows.h"
#include "warehouse/documents/outgoing_documents.h"
#include "warehouse/documents/price_list_window.h"
#include "warehouse/documents/sales_check_window.h"
#include "warehouse/documents/stock_count_window.h"
#include "warehouse/documents/transfer_window.h"
#include "warehouse/shell/tarvo_window_factories.h"

namespace warehouse {
namespace {

class StartUpTest : public testing::DemoTarvoTest {
 protected:
  std::unique_ptr<common::TAppSettings> DefaultBlock() {
    return common::TAppSettings::CreateFromString(
        common::TSettingsBlocks(db_, {}).Load("app_tarvo", "default", ""));
  }
};

// Every dialog is made once when the program starts, in the program's order, so that the default
// configuration holds a layout for each and each keeps its layout as the windows do. The data module
// has no layout; the configuration editor's search and replace dialogs sit beside the goods book's.
TEST_F(StartUpTest, TheDefaultConfigurationHoldsEveryDialogInItsCreationOrder) {
  const std::vector<std::string> expected = {
      "TdlgMngColumns",        "TdlgCorPeriod",       "TdlgAddGroup",      "TdlgAddTovar",
      "TdlgTovarHistory",      "TdlgAddCAgent",       "TdlgSelCAgent",     "TdlgSelTovar",
      "TdlgSelConvert",        "TdlgSelReport",       "TdlgPosPriceInfo",  "TdlgGenPrice",
      "TdlgCorBarcode",        "TdlgPrintLabels",     "TdlgSelAccount",    "TdlgExtOrderInfo",
      "TdlgMoveTovar",         "TdlgOffTovar",        "TdlgPriceHistory",  "TdlgPayment",
      "TdlgGuarantiesHistory", "TdlgOrderTovar",      "TdlgPayCredyt",     "TdlgExportReports",
      "TdlgComposite",         "TdlgSelCAgentType",   "TdlgPassCash",      "TdlgDocHistory",
      "TdlgGroupList",         "TdlgSerials",         "TdlgDocsList",      "TdlgRestSerial",
      "TdlgCorrectClosedDoc",  "TdlgAbout",           "TdlgNewConfigItem", "TdlgCodesList",
      "TdlgFindReplace",       "TdlgTextSearch",      "TdlgTextReplace",   "TdlgSelOptions",
      "TdlgValuesList",        "TdlgTagValues",       "TdlgAddTag",        "TdlgWarnChecks",
      "TdlgConfirmReplace",    "TdlgCagentHistory",   "TdlgChangePrices",  "TdlgGuaranty",
      "TdlgNewCourse",         "TdlgNewCurrency",     "TdlgSendMail",      "TdlgImportSettings",
      "TdlgTovarArticles",     "TdlgWhatsNew",        "TdlgCompareGroups", "TdlgSelOneGroup",
      "TdlgTovarSelection",    "TdlgAddBonus",        "TdlgSubstTags",     "TdlgLogin",
      "TdlgNewDiscount",       "TdlgMagentoOptions",  "TdlgSelCustomers",  "TdlgEditAccount",
      "TdlgEditEntry",         "TdlgTovarHistExcise", "TdlgSelTag",
  };
  const auto settings = DefaultBlock();
  std::vector<std::string> dialogs;
  for (int i = 0; i < settings->RootCount(); ++i) {
    const std::string key = settings->Root().KeyAt(i);
    if (key.starts_with("Tdlg")) {
      dialogs.push_back(key);
    }
  }
  EXPECT_EQ(dialogs, expected);
}

// The database's service commands run any SQL and the configuration editor changes every workstation's
// settings: by default only the administrator opens them, after a fresh login.
TEST_F(StartUpTest, ServiceWindowAndConfigurationEditorAreTheAdministratorsOnly) {
  const auto settings = DefaultBlock();
  for (const char* item : {"mniServService", "mniConfEditor"}) {
    EXPECT_EQ(settings->MenuNode().Node("mniService").Node(item).GetStr("Allowed"), "~1~") << item;
  }
  EXPECT_EQ(settings->MenuNode().Node("mniService").Node("mniServCodeChange").GetStr("Allowed"), "all");

  int logged_in = 3;  // the storekeeper, rights 2
  main_->SetLoginHandler([&logged_in](const std::string&) -> std::optional<int> { return logged_in; });
  for (const char* item : {"mniServService", "mniConfEditor"}) {
    const qsizetype before = main_->MdiArea()->subWindowList().size();
    main_->MenuItem(QString::fromLatin1(item))->trigger();
    EXPECT_EQ(main_->MdiArea()->subWindowList().size(), before) << item << " opened for the storekeeper";
  }
  logged_in = 1;
  main_->MenuItem(QStringLiteral("mniServService"))->trigger();
  ASSERT_NE(main_->ActiveChild(), nullptr);
  EXPECT_EQ(main_->ActiveChild()->windowTitle(), QStringLiteral("Обслуговування бази даних"));
}

// The café's windows bear the captions of their menu items.
TEST_F(StartUpTest, CafeWindowsAreCaptionedAsTheirMenuItems) {
  for (const char* item : {"mniExtCabarePlaces", "mniExtCabareMenu"}) {
    QAction* entry = main_->MenuItem(QString::fromLatin1(item));
    ASSERT_NE(entry, nullptr) << item;
    entry->trigger();
    ASSERT_NE(main_->ActiveChild(), nullptr) << item;
    EXPECT_EQ(main_->ActiveChild()->windowTitle().toStdString(),
              entry->text().remove(QLatin1Char('&')).toStdString())
        << item;
  }
}

// Every window opens on the stored working period: after a restart it still lists the demo's
// documents and today's.
TEST_F(StartUpTest, TheStoredWorkingPeriodHoldsTheDemoDocumentsAndToday) {
  Execute(
      "insert into int_move (id, snd_storage, snd_cagent, rcv_storage, rcv_cagent, doc_number, doc_date, "
      "operator) "
      "values (900, 2, 1, 1, 1, 'АП-0900', current_timestamp, 3)");
  Start({}).ApplyLogin(Login("petro", "sklad-2024"));
  auto& moves = OpenFromMenu<common::TfrmStockDoc>("mniDocIntMove");
  for (const int id : {1, 900}) {
    EXPECT_TRUE(moves.fdsHeaders().Locate("ID", fb::Value(id))) << "transfer " << id;
  }
}

}  // namespace
}  // namespace warehouse
