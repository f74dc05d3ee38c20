// Two Tarvo workstations on one document of the server database: the clerk at A and, in a process of
// its own, the clerk at B, whose screen still shows what it read before A's change.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/files/replacing_file.h"
#include "common/core/settings/start_options.h"
#include "fb/statement.h"
#include "fb/transaction.h"
#include "gui/app/mdi_area.h"
#include "gui/app/prompter.h"
#include "program_process.h"
#include "server_login.h"
#include "shop_database.h"
#include "warehouse/documents/incoming_delivery.h"
#include "warehouse/shell/tarvo_dialogs.h"
#include "warehouse/shell/tarvo_main.h"
#include "warehouse/shell/tarvo_window_factories.h"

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
    login_ = std::make_unique<testsupport::ServerLogin>(*shop_, "TORNEL_BACKOFFICE");
    previous_prompter_ = gui::SetPrompter(prompter_);
    setenv("TORNEL_SUBSTIP", kFrontDesk, 1);
    setenv("TORNEL_TOKEN", kStorekeeperToken, 1);
  }
  void TearDown() override {
    other_.reset();
    dialogs_.reset();
    main_.reset();
    login_.reset();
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
  common::TfrmParentDoc& OpenHere(std::string_view window_class, int document) {
    if (!main_) {
      common::WriteDatabaseSettings(program_dir_.path() / common::kSettingsFileName, shop_->address(),
                                    login_->user(), login_->password());
      main_ = std::make_unique<TfrmTarvoMain>(
          TfrmTarvoMain::TStartPlace{program_dir_.path(), {}, program_dir_.path()});
      main_->FormCreate();
      dialogs_ = CreateTarvoDialogs(*main_);
      main_->DoStuffAfterLoad();
    }
    common::TfrmParentDoc* window =
        window_class == "TfrmDIDelivery"
            ? new TfrmDIDelivery
            : static_cast<common::TfrmParentDoc*>(CreateStockDocWindow(window_class));
    main_->MdiArea()->AddChild(window);
    window->fdsHeaders().SetWaitEndMasterScroll(false);
    window->SetDocumentID(document);
    return *window;
  }
  // Workstation B: the other process on the document, doing the actions once told to go.
  testsupport::ProgramProcess& StartOther(const char* window_class, int document,
                                          std::vector<std::string> actions) {
    other_ = std::make_unique<testsupport::ProgramProcess>(TARVO_WORKSTATION_PROGRAM, other_dir_.path());
    other_->SetEnv("TORNEL_SUBSTIP", kFrontDesk);
    other_->SetEnv("TORNEL_TOKEN", kStorekeeperToken);
    other_->SetEnv("TORNEL_DBUSER", login_->user());
    other_->SetEnv("TORNEL_DBPASS", login_->password());
    std::vector<std::string> args = {other_dir_.path().string(), shop_->address(), window_class,
                                     std::to_string(document)};
    args.insert(args.end(), actions.begin(), actions.end());
    other_->Start(args);
    return *other_;
  }
  // B's question number `number`, once B has it open.
  std::string QuestionAtOther(int number) {
    const auto file = other_dir_.path() / ("asked-" + std::to_string(number));
    if (!WaitForFile(file, *other_)) {
      ADD_FAILURE() << "B was not asked question " << number << ": " << other_->Stderr();
      return {};
    }
    std::ifstream in(file);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // Whole or not at all: B reads the answer as soon as the file is there.
  void AnswerAtOther(int number, const char* answer) {
    base::WriteFileWhole(other_dir_.path() / ("answer-" + std::to_string(number)), answer);
  }
  void GoAtOther() { base::WriteFileWhole(other_dir_.path() / "go", "go"); }
  nlohmann::json ReportOfOther() {
    EXPECT_EQ(other_->WaitForExit(60s), 0) << other_->Stderr();
    return nlohmann::json::parse(other_->Stdout());
  }
  static bool WaitForFile(const std::filesystem::path& file, testsupport::ProgramProcess& process) {
    for (int tries = 0; tries < 6000 && !std::filesystem::exists(file); ++tries) {
      if (process.WaitForExit(20ms)) {
        return false;
      }
    }
    return std::filesystem::exists(file);
  }
  double Stock(const char* code, int storage) {
    return std::stod(Value("select coalesce(sum(tovar_amount), 0) from m_tovar_agg where tovar_code = '" +
                           std::string(code) + "' and storage_id = " + std::to_string(storage)));
  }
  // A write-off of the kefir from the sales floor.
  void WriteOff(int id, double amount) {
    Execute("insert into int_off (id, int_contragent, doc_date, storage) values (" + std::to_string(id) +
            ", 1, current_timestamp, 1)");
    Execute("insert into int_offbody (off_id, tovar_id, amount) values (" + std::to_string(id) + ", 11, " +
            std::to_string(amount) + ")");
  }

  testsupport::ServerInfo server_;
  std::unique_ptr<testsupport::ServerShopDatabase> shop_;
  // The back office's own login, as a shop sets it up: both workstations write through its role.
  std::unique_ptr<testsupport::ServerLogin> login_;
  testsupport::TempDir program_dir_;
  testsupport::TempDir other_dir_;
  std::unique_ptr<testsupport::ProgramProcess> other_;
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

  StartOther("TfrmDIDelivery", 990, {"amount", "70"});
  ASSERT_TRUE(WaitForFile(other_dir_.path() / "read", *other_)) << other_->Stderr();
  std::string shown_at_b;
  std::ifstream(other_dir_.path() / "read") >> shown_at_b;
  EXPECT_EQ(shown_at_b, "20");

  common::TfrmParentDoc& here = OpenHere("TfrmDIDelivery", 990);
  data::SqlDataSet& lines = here.fdsContents();
  ASSERT_FALSE(lines.IsEmpty());
  lines.Edit();
  lines.FieldByName("AMOUNT").SetAsFloat(50);
  if (lines.IsEditing()) {
    lines.Post();
  }
  EXPECT_EQ(Value("select amount from inc_deliverybody where doc_id = 990"), "50.000");

  GoAtOther();
  const nlohmann::json report = ReportOfOther();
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

namespace warehouse {
namespace {

constexpr const char* kKefir = "4824866030201";

// B's "Ви дійсно хочете провести документ?" is open on a write-off of 6 when A makes the line 99: B's
// "Так" books nothing, says why and shows the document as it is.
TEST_F(TwoWorkstationsTest, AChangeMadeWhileThePostersQuestionIsOpenIsNotBookedUnseen) {
  WriteOff(991, 6);
  StartOther("TfrmDIOff", 991, {"post"});
  GoAtOther();
  EXPECT_EQ(QuestionAtOther(1), "Ви дійсно хочете провести документ?");

  common::TfrmParentDoc& here = OpenHere("TfrmDIOff", 991);
  here.fdsContents().Edit();
  here.fdsContents().FieldByName("AMOUNT").SetAsFloat(99);
  if (here.fdsContents().IsEditing()) {
    here.fdsContents().Post();
  }
  AnswerAtOther(1, "yes");
  const nlohmann::json report = ReportOfOther();
  EXPECT_TRUE(report.at("message").get<std::string>().starts_with("Запис змінив інший користувач"))
      << report.dump();
  EXPECT_EQ(report.at("shown").get<double>(), 99) << "B is shown the document as it is";
  EXPECT_FALSE(report.at("posted").get<bool>());
  EXPECT_EQ(Value("select commited from int_off where id = 991"), "0");
  EXPECT_EQ(Value("select count(*) from m_tovar where doc_type = 16 and doc_id = 991"), "0");
}

// A deletes a document B has open: B's edit and B's post are refused, in the database as on B's screen.
TEST_F(TwoWorkstationsTest, ADocumentDeletedAtOneWorkstationIsNotEditedOrPostedAtAnother) {
  WriteOff(992, 2);
  StartOther("TfrmDIOff", 992, {"amount", "5", "post"});
  ASSERT_TRUE(WaitForFile(other_dir_.path() / "read", *other_)) << other_->Stderr();
  Execute("update int_off set deleted = 1 where id = 992");
  GoAtOther();
  const nlohmann::json report = ReportOfOther();
  const auto messages = report.at("messages").get<std::vector<std::string>>();
  ASSERT_EQ(messages.size(), 2u) << report.dump();
  for (const std::string& message : messages) {
    EXPECT_TRUE(message.starts_with("Документ видалено іншим користувачем")) << message;
  }
  EXPECT_TRUE(report.at("questions").empty()) << "nothing to ask about a deleted document";
  EXPECT_EQ(Value("select commited || ' ' || deleted from int_off where id = 992"), "0 1");
  EXPECT_EQ(Value("select amount from int_offbody where off_id = 992"), "2.000");
  EXPECT_EQ(Value("select count(*) from m_tovar where doc_type = 16 and doc_id = 992"), "0");
}

// Both workstations write off the last of the kefir: A posts while B's question, shown enough stock, is
// open. B's "Так" is asked again with the stock as it is now, and "Ні" leaves the stock at 0.
TEST_F(TwoWorkstationsTest, TwoPostsOfTheLastGoodsAtOnceAskTheSecondPosterAgain) {
  const double stock = Stock(kKefir, 1);
  ASSERT_GT(stock, 0);
  WriteOff(993, stock);
  WriteOff(994, stock);
  StartOther("TfrmDIOff", 994, {"post"});
  GoAtOther();
  EXPECT_EQ(QuestionAtOther(1), "Ви дійсно хочете провести документ?");

  common::TfrmParentDoc& here = OpenHere("TfrmDIOff", 993);
  prompter_->Queue(gui::Answer::kYes);
  here.CommitCurrentDocument();
  EXPECT_EQ(Value("select commited from int_off where id = 993"), "1");
  AnswerAtOther(1, "yes");
  const std::string again = QuestionAtOther(2);
  const std::string name = Value("select name from r_tovar where id = 11");
  EXPECT_TRUE(again.starts_with("Залишок змінився, поки ви підтверджували проведення.")) << again;
  char shortage[160];
  std::snprintf(shortage, sizeof shortage, "«%s» — потрібно %g, на залишку 0", name.c_str(), stock);
  EXPECT_NE(again.find(shortage), std::string::npos) << again;
  AnswerAtOther(2, "no");
  const nlohmann::json report = ReportOfOther();
  EXPECT_FALSE(report.at("posted").get<bool>()) << report.dump();
  EXPECT_EQ(Value("select commited from int_off where id = 994"), "0");
  EXPECT_DOUBLE_EQ(Stock(kKefir, 1), 0);
}

}  // namespace
}  // namespace warehouse
