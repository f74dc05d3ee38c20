// Tarvo as a shop runs it: the built program in its own process, on the embedded engine and on a
// Firebird server over loopback.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <memory>

#include "common/core/settings/start_options.h"
#include "fb/statement.h"
#include "fb/transaction.h"
#include "gui/app/application.h"
#include "gui/app/prompter.h"
#include "program_process.h"
#include "server_login.h"
#include "shop_database.h"
#include "warehouse/shell/tarvo_dialogs.h"
#include "warehouse/shell/tarvo_main.h"

namespace warehouse {
namespace {

using namespace std::chrono_literals;

// Runs the program as a child process and judges it from outside, by its log, stderr, exit code
// and the files it leaves. Settings reach it through environment variables and the database
// through a `dbname=` argument. The interactive cases wait for kLoginShown before they act, so a
// signal or an event meets a program that has finished starting. The server cases add a second
// workstation inside the test process, built by StartHere, whose form and connection can be
// inspected directly.
constexpr const char* kFrontDesk = "192.168.1.21";
// Logged once the login dialog is up, after the event registration of the start-up.
constexpr const char* kLoginShown = "dlgLogin shown";

// Tarvo on `dbname` as the demo front desk.
std::unique_ptr<testsupport::ProgramProcess> StartTarvo(const std::vector<std::string>& arguments,
                                                        const std::string& user = testsupport::kDemoLogin,
                                                        const std::string& password = "") {
  auto tarvo = std::make_unique<testsupport::ProgramProcess>("tarvo");
  tarvo->SetEnv("TORNEL_SUBSTIP", kFrontDesk);
  tarvo->SetEnv("TORNEL_DBUSER", user);
  tarvo->SetEnv("TORNEL_DBPASS", password);
  // A process gets its environment when it is created, so the variables have to be set before this
  // call.
  tarvo->Start(arguments);
  return tarvo;
}

TEST(TarvoProcessTest, EndsCleanlyOnTerminationSignalsAtItsLoginDialog) {
  for (const int signal_number : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(signal_number);
    // Each signal gets a database and a process of its own, so the second round starts from
    // nothing the first one left.
    const testsupport::ShopDatabase shop;
    const auto tarvo = StartTarvo({"dbname=" + shop.path()});
    ASSERT_TRUE(tarvo->WaitForLog(kLoginShown, 30s)) << tarvo->LogText() << tarvo->Stderr();

    tarvo->Signal(signal_number);
    // The shell's convention for an end by signal: 143 for SIGTERM (15) and 130 for SIGINT (2).
    // The log line checked below shows that the program handled the signal itself and was not just
    // killed by it.
    EXPECT_EQ(tarvo->WaitForExit(60s), 128 + signal_number) << tarvo->LogText();
    const std::string name = signal_number == SIGTERM ? "SIGTERM" : "SIGINT";
    EXPECT_NE(tarvo->LogText().find("Received " + name + "; closing the database and ending."),
              std::string::npos);
  }
}

TEST(TarvoProcessTest, BatchModeFailuresEndAtOnceWithTheMessageOnStderr) {
  const testsupport::ShopDatabase shop;
  const testsupport::TempDir empty;
  struct Case {
    std::string database;
    std::string substip;
    std::string message;
  };
  // Each case has one thing wrong: a file that was never created, asked for from the front desk's
  // address, then a good database asked for from another address.
  const Case cases[] = {
      {(empty.path() / "missing.fdb").string(), kFrontDesk, "База даних недоступна."},
      {shop.path(), "10.0.0.99", "Адреса вашого комп'ютера (10.0.0.99) не зареєстрована"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    // StartTarvo would set the front desk's address, and the second case needs its own.
    auto tarvo = std::make_unique<testsupport::ProgramProcess>("tarvo");
    tarvo->SetEnv("TORNEL_SUBSTIP", c.substip);
    tarvo->SetEnv("TORNEL_DBUSER", testsupport::kDemoLogin);
    tarvo->Start({"dbname=" + c.database, "genconfig"});
    // A run that stopped to wait for a user would still be alive when the time is up.
    EXPECT_EQ(tarvo->WaitForExit(20s), 1) << tarvo->Stderr();
    EXPECT_NE(tarvo->Stderr().find("tarvo: " + c.message), std::string::npos) << tarvo->Stderr();
    EXPECT_NE(tarvo->LogText().find(c.database), std::string::npos);
  }
}

TEST(TarvoProcessTest, AProgramFileInTheDatabaseWithoutTheReleaseSignatureNeverRuns) {
  const testsupport::ShopDatabase shop;
  const testsupport::TempDir scratch;
  // The stored script creates this file, so its absence shows that the script did not run.
  const std::filesystem::path ran = scratch.path() / "ran";
  {
    // What a workstation's own login could store: a shell script as a newer Tarvo.
    fb::Attachment db = shop.Attach();
    fb::Transaction write(db, fb::TransactionParams::WriteReadCommitted());
    fb::Statement insert(write,
                         "insert into s_binaries (binary_name, binary_build, binary_body) values ('tarvo', "
                         "999999, :BODY)");
    insert.SetParam("BODY", fb::Bytes{"#!/bin/sh\ntouch '" + ran.string() + "'\n"});
    insert.Execute();
    // Tarvo reads over its own connection and sees the row only once it is committed. The end of
    // the block then closes the transaction and the attachment before the program starts.
    write.Commit();
  }
  const auto tarvo = StartTarvo({"dbname=" + shop.path()});
  ASSERT_TRUE(tarvo->WaitForLog(kLoginShown, 30s)) << tarvo->LogText() << tarvo->Stderr();
  EXPECT_FALSE(std::filesystem::exists(ran));
  // Shows that the stored build was found and refused; without this check, a row that was simply
  // overlooked would pass too.
  EXPECT_NE(tarvo->LogText().find("Error updating tarvo to build 999999"), std::string::npos)
      << tarvo->LogText();
  EXPECT_FALSE(std::filesystem::exists(tarvo->folder() / "tarvo.prev"));
  tarvo->Signal(SIGTERM);
  EXPECT_EQ(tarvo->WaitForExit(60s), 128 + SIGTERM);
}

// Workstations of one shop on the server database.
class TarvoOnServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto info = testsupport::LoopbackServer();
    // A failed ASSERT leaves SetUp at once and gtest skips the test body, so `*info` is read only
    // when it holds a value.
    ASSERT_TRUE(info) << "the fbserver fixture is not running (TORNEL_FBSERVER_DIR)";
    server_ = *info;
    shop_ = std::make_unique<testsupport::ServerShopDatabase>(server_);
    login_ = std::make_unique<testsupport::ServerLogin>(*shop_, "TORNEL_BACKOFFICE");
    // SetPrompter returns the prompter it replaces; TearDown puts that one back for later tests in
    // this process.
    previous_prompter_ = gui::SetPrompter(prompter_);
  }
  void TearDown() override {
    // The dialogs were created from `*main_`, so they go before it.
    dialogs_.reset();
    main_.reset();
    unsetenv("TORNEL_SUBSTIP");
    unsetenv("TORNEL_TOKEN");
    gui::SetPrompter(previous_prompter_);
  }

  // Tarvo in this process, logged in by the storekeeper's token; its exit requests are recorded.
  TfrmTarvoMain& StartHere() {
    // The address and login go through a settings file here, in the same folder that TStartPlace
    // names below.
    common::WriteDatabaseSettings(program_dir_.path() / common::kSettingsFileName, shop_->address(),
                                  login_->user(), login_->password());
    setenv("TORNEL_SUBSTIP", kFrontDesk, 1);
    setenv("TORNEL_TOKEN", "sklad-token-demo", 1);
    main_ = std::make_unique<TfrmTarvoMain>(
        TfrmTarvoMain::TStartPlace{program_dir_.path(), {}, program_dir_.path()});
    // Set before FormCreate, so that an exit requested during the start-up is recorded as well.
    main_->SetExitHook([this](int code) { exit_codes_.push_back(code); });
    main_->FormCreate();
    dialogs_ = CreateTarvoDialogs(*main_);
    main_->DoStuffAfterLoad();
    return *main_;
  }

  // Members are destroyed in reverse order: the login goes before the shop database it was made
  // on.
  testsupport::ServerInfo server_;
  std::unique_ptr<testsupport::ServerShopDatabase> shop_;
  // The back office's own login, as a shop sets it up.
  std::unique_ptr<testsupport::ServerLogin> login_;
  testsupport::TempDir program_dir_;
  std::unique_ptr<TfrmTarvoMain> main_;
  std::unique_ptr<TTarvoDialogs> dialogs_;
  std::vector<int> exit_codes_;
  std::shared_ptr<gui::ScriptedPrompter> prompter_ = std::make_shared<gui::ScriptedPrompter>();
  std::shared_ptr<gui::Prompter> previous_prompter_;
};

TEST_F(TarvoOnServerTest, LogsInAndShowsItsWindows) {
  const auto tarvo = StartTarvo({"dbname=" + shop_->address()}, login_->user(), login_->password());
  ASSERT_TRUE(tarvo->WaitForLog(kLoginShown, 30s)) << tarvo->LogText() << tarvo->Stderr();
  EXPECT_NE(tarvo->LogText().find("Database " + shop_->address() + " is now active."), std::string::npos);
  tarvo->Signal(SIGTERM);
  EXPECT_EQ(tarvo->WaitForExit(60s), 128 + SIGTERM);

  TfrmTarvoMain& here = StartHere();
  EXPECT_EQ(here.UserID(), 3);  // petro, by his token
  EXPECT_TRUE(here.isVisible());
  EXPECT_TRUE(here.EventsRegistered());
  fb::Transaction read(here.fdbMain(), fb::TransactionParams::ReadCommitted());
  // Asked over the program's own connection, so the answer describes that link; an embedded
  // attachment has no network protocol to report.
  fb::Statement protocol(read, "select rdb$get_context('SYSTEM', 'NETWORK_PROTOCOL') from rdb$database");
  protocol.Execute();
  ASSERT_TRUE(protocol.Fetch());
  EXPECT_EQ(protocol.Get(0).AsString(), "TCPv4");
}

TEST_F(TarvoOnServerTest, AnEventPostedAtOneWorkstationReachesTheOther) {
  const auto other = StartTarvo({"dbname=" + shop_->address()}, login_->user(), login_->password());
  ASSERT_TRUE(other->WaitForLog(kLoginShown, 30s)) << other->LogText() << other->Stderr();
  TfrmTarvoMain& here = StartHere();

  // The administrator's "end the program on every workstation", as the database posts it.
  fb::Transaction write(here.fdbMain(), fb::TransactionParams::WriteReadCommitted());
  // POST_EVENT exists only in procedural SQL, hence the block around it.
  write.ExecuteImmediate("execute block as begin post_event 'srv_disconnect_app_tarvo'; end");
  // Firebird delivers posted events at commit; a rollback would drop them.
  write.Commit();

  EXPECT_EQ(other->WaitForExit(15s), 0) << other->LogText();
  EXPECT_NE(other->LogText().find("Event \"srv_disconnect_app_tarvo\" received"), std::string::npos);
  // The form in this process handles its events only while this loop runs; it stops at the first
  // recorded exit code or after 15 seconds.
  gui::ProcessEventsWhile([this] { return exit_codes_.empty(); }, 15000, main_.get());
  EXPECT_EQ(exit_codes_, std::vector<int>{0});
}

}  // namespace
}  // namespace warehouse
