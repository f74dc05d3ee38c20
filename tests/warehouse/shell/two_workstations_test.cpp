// Two Tarvo workstations on one document of the server database: the clerk at A and, in a process of
// its own, the clerk at B, whose screen still shows what it read before A's change.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include <nlohmann/json.hpp>

#include "common/core/settings/start_options.h"
#include "fb/statement.h"
#include "fb/transaction.h"
#include "gui/app/mdi_area.h"
#include "gui/app/prompter.h"
#include "program_process.h"
#include "shop_database.h"
#include "warehouse/documents/incoming_delivery.h"
#include "warehouse/shell/tarvo_dialogs.h"
#include "warehouse/shell/tarvo_main.h"

namespace warehouse {
namespace {

using namespace std::chrono_literals;

constexpr const char* kFrontDesk = "192.168.1.21";
constexpr const char* kStorekeeperToken = "sklad-token-demo";

class TwoWorkstationsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto info = testsupport::LoopbackServer();
    ASSERT_TRUE(info) << "the fbserver fixture is not running (TORNEL_FBSERVER_DIR)";
    server_ = *info;
    shop_ = std::make_unique<testsupport::ServerShopDatabase>(
        server_, testsupport::ServerShopDatabase::Making::kCopiedFromTemplate);
    previous_prompter_ = gui::SetPrompter(prompter_);
    setenv("TORNEL_SUBSTIP", kFrontDesk, 1);
    setenv("TORNEL_TOKEN", kStorekeeperToken, 1);
  }
  void TearDown() override {
    dialogs_.reset();
    main_.reset();
    unsetenv("TORNEL_SUBSTIP");
    unsetenv("TORNEL_TOKEN");
    gui::SetPrompter(previous_prompter_);
  }
  std::string Value(const std::string& sql) {
    fb::Attachment db = shop_->Attach();
    fb::Transaction read(db, fb::TransactionParams::ReadCommitted());
    fb::Statement statement(read, sql);
    statement.Execute();
    return statement.Fetch() && !statement.IsNull(0) ? statement.Get(0).AsString() : "<none>";
  }
  void Execute(const std::string& sql) {
    fb::Attachment db = shop_->Attach();
    fb::Transaction write(db, fb::TransactionParams::WriteReadCommitted());
    write.ExecuteImmediate(sql);
    write.Commit();
  }
  // Workstation A: Tarvo in this process, the storekeeper logged in by his token.
  TfrmDIDelivery& OpenHere(int delivery) {
    common::WriteDatabaseSettings(program_dir_.path() / common::kSettingsFileName, shop_->address(), "SYSDBA",
                                  server_.sysdba_password);
    main_ = std::make_unique<TfrmTarvoMain>(
        TfrmTarvoMain::TStartPlace{program_dir_.path(), {}, program_dir_.path()});
    main_->FormCreate();
    dialogs_ = CreateTarvoDialogs(*main_);
    main_->DoStuffAfterLoad();
    auto* window = new TfrmDIDelivery;
    main_->MdiArea()->AddChild(window);
    window->fdsHeaders().SetWaitEndMasterScroll(false);
    window->SetDocumentID(delivery);
    return *window;
  }
  static bool WaitForFile(const std::filesystem::path& file, testsupport::ProgramProcess& process) {
    for (int tries = 0; tries < 6000 && !std::filesystem::exists(file); ++tries) {
      if (process.WaitForExit(20ms)) {
        return false;
      }
    }
    return std::filesystem::exists(file);
  }

  testsupport::ServerInfo server_;
  std::unique_ptr<testsupport::ServerShopDatabase> shop_;
  testsupport::TempDir program_dir_;
  testsupport::TempDir other_dir_;
  std::unique_ptr<TfrmTarvoMain> main_;
  std::unique_ptr<TTarvoDialogs> dialogs_;
  std::shared_ptr<gui::ScriptedPrompter> prompter_ = std::make_shared<gui::ScriptedPrompter>();
  std::shared_ptr<gui::Prompter> previous_prompter_;
};

// A set line 1 of an open delivery from 20 to 50; B, still showing 20, set it to 70 without a warning,
// and A posted 70 while seeing 50. B's stale write is refused and B sees 50; A posts what it sees.
TEST_F(TwoWorkstationsTest, AStaleWriteOfAnotherWorkstationIsRefusedAndThePosterSeesWhatIsBooked) {
  Execute(
      "insert into inc_delivery (id, int_cagent, ext_cagent, doc_number, doc_date, storage) "
      "values (990, 1, 10, 'LU-1', current_timestamp, 1)");
  Execute(
      "insert into inc_deliverybody (doc_id, tovar_id, amount, price, sell_price) values (990, 11, 20, "
      "46.62, 53.6)");

  testsupport::ProgramProcess other(TARVO_WORKSTATION_PROGRAM, other_dir_.path());
  other.SetEnv("TORNEL_SUBSTIP", kFrontDesk);
  other.SetEnv("TORNEL_TOKEN", kStorekeeperToken);
  other.SetEnv("TORNEL_DBPASS", server_.sysdba_password);
  other.Start({other_dir_.path().string(), shop_->address(), "990", "70"});
  ASSERT_TRUE(WaitForFile(other_dir_.path() / "read", other)) << other.Stderr();
  std::string shown_at_b;
  std::ifstream(other_dir_.path() / "read") >> shown_at_b;
  EXPECT_EQ(shown_at_b, "20");

  TfrmDIDelivery& here = OpenHere(990);
  data::SqlDataSet& lines = here.fdsContents();
  ASSERT_FALSE(lines.IsEmpty());
  lines.Edit();
  lines.FieldByName("AMOUNT").SetAsFloat(50);
  if (lines.IsEditing()) {
    lines.Post();
  }
  EXPECT_EQ(Value("select amount from inc_deliverybody where doc_id = 990"), "50.000");

  std::ofstream(other_dir_.path() / "go") << "go";
  ASSERT_EQ(other.WaitForExit(60s), 0) << other.Stderr();
  const nlohmann::json report = nlohmann::json::parse(other.Stdout());
  EXPECT_TRUE(report.at("refused").get<bool>()) << report.dump();
  EXPECT_EQ(report.value("message", ""),
            "Запис змінив інший користувач, поки він був відкритий у вас: вашу зміну не збережено. "
            "Показано запис, як він є тепер; внесіть зміну знову, якщо вона ще потрібна.");
  EXPECT_EQ(report.at("shown").get<double>(), 50) << "B is shown the fresh row";
  EXPECT_FALSE(report.at("editing").get<bool>());
  EXPECT_EQ(Value("select amount from inc_deliverybody where doc_id = 990"), "50.000");

  // The line changes once more elsewhere; A posts and sees the document as it is booked.
  Execute("update inc_deliverybody set amount = 60 where doc_id = 990");
  prompter_->Queue(gui::Answer::kYes);
  here.CommitCurrentDocument();
  EXPECT_DOUBLE_EQ(lines.FieldByName("AMOUNT").AsFloat(), 60) << "posting read the document again";
  EXPECT_EQ(Value("select commited from inc_delivery where id = 990"), "1");
  EXPECT_EQ(Value("select sum(amount) from m_tovar where doc_type = 1 and doc_id = 990"), "60.000");
}

}  // namespace
}  // namespace warehouse
