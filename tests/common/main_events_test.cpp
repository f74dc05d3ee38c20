/*
 * Tests how a program's main window reacts to database events: ordinary ones go to its open child
 * windows, while srv_disconnect and srv_reconnect events end or restart the program. A test starts
 * a main window, posts events from a second attachment and pumps the Qt loop until the reaction
 * shows. Exit codes and process starts are captured by hooks, so the test process itself keeps
 * running. Saved settings are then read through a fresh attachment, and messages are looked up in
 * the log.
 */
#include <QDialog>
#include <fstream>

#include <gtest/gtest.h>

#include "base/text/codepage.h"
#include "common/core/settings/settings_blocks.h"
#include "common/core/settings/start_options.h"
#include "common/ui/shell/main_window_base.h"
#include "common/ui/windows/window_base.h"
#include "fb/statement.h"
#include "fb/transaction.h"
#include "gui/app/application.h"
#include "gui/app/mdi_area.h"
#include "gui/app/prompter.h"
#include "program_test.h"
#include "shop_database.h"

namespace common {
namespace {

// Stands in for a real program: the code name given decides which shutdown events concern it.
class EventsMain : public TfrmParentMain {
 public:
  EventsMain(TStartPlace place, std::string code_name) : TfrmParentMain(std::move(place)) {
    SetAppCodeName(std::move(code_name));
    SetAppHumanName("Тест");
    // Collects the code where a program would quit; a non-empty list is what the tests wait for.
    SetExitHook([this](int code) { exit_codes.push_back(code); });
  }
  std::vector<std::string> OwnEventNames() const override { return {"out_check_changed"}; }
  std::vector<int> exit_codes;
};

// Records each delivery with its count, in order of arrival.
class EventChild : public TfrmParentBase {
 public:
  EventChild() : TfrmParentBase(QStringLiteral("TfrmEventChild"), QStringLiteral("frmEventChild")) {}
  void ProcessEvent(const QString& event_name, int event_count) override {
    events.emplace_back(event_name.toStdString(), event_count);
  }
  std::vector<std::pair<std::string, int>> events;
};

class MainEventsTest : public ProgramTest {
 protected:
  // FormCreate has to come before DoStuffAfterLoad. The arguments pass through Place just as a
  // command line would.
  std::unique_ptr<EventsMain> Start(std::string code_name, std::vector<std::string> arguments = {}) {
    auto main = std::make_unique<EventsMain>(Place(std::move(arguments)), std::move(code_name));
    main->FormCreate();
    main->DoStuffAfterLoad();
    return main;
  }

  // Posts the events from a second attachment, as the server-side tools do.
  void Post(std::initializer_list<const char*> names) {
    // For two names the text becomes: execute block as begin post_event 'a'; post_event 'b'; end.
    // Names are pasted in without escaping, so they must not hold a quote. Firebird delivers
    // events at commit, hence the commit is what sets things going.
    fb::Attachment other = shop_.Attach();
    fb::Transaction transaction(other, fb::TransactionParams::WriteReadCommitted());
    std::string block = "execute block as begin ";
    for (const char* name : names) {
      block += "post_event '" + std::string(name) + "'; ";
    }
    transaction.ExecuteImmediate(block + "end");
    transaction.Commit();
  }
};

TEST_F(MainEventsTest, OtherEventsReachEveryOpenWindow) {
  const auto main = Start("app_tarvo");
  ASSERT_TRUE(main->EventsRegistered());
  auto* first = new EventChild;
  auto* second = new EventChild;
  main->MdiArea()->AddChild(first);
  main->MdiArea()->AddChild(second);

  Post({"out_check_changed", "srv_disconnect_app_vesk"});
  // The loop must be pumped for the event to arrive; 10000 limits the wait, so a lost event fails
  // the checks below instead of hanging.
  gui::ProcessEventsWhile([&] { return second->events.empty(); }, 10000, main.get());

  // Count 1 and a single entry: the shutdown event for app_vesk is not passed on to the children.
  const std::vector<std::pair<std::string, int>> expected = {{"out_check_changed", 1}};
  EXPECT_EQ(first->events, expected);
  EXPECT_EQ(second->events, expected);
  EXPECT_TRUE(main->exit_codes.empty());  // the other program's shutdown is not ours
  EXPECT_NE(LogText().find("Event \"out_check_changed\" received"), std::string::npos);
}

TEST_F(MainEventsTest, DisconnectShutsDownAfterCancellingDialogsAndSavingTheUser) {
  const auto main = Start("app_tarvo");
  main->SetUser(2, 3);
  // A changed setting gives the shutdown something to save for user 2.
  main->CurrentSettings()->Root().AddOrSetMapping("frmTest").SetValue("Width", 300);
  auto* child = new EventChild;
  main->MdiArea()->AddChild(child);
  QDialog dialog(main.get());
  dialog.show();
  // Registration is what lets the shutdown find the dialog and reject it.
  main->AddDialog(&dialog);

  // The star addresses the event to whichever program is listening, so app_tarvo takes it as its
  // own.
  Post({"srv_disconnect_*"});
  gui::ProcessEventsWhile([&] { return main->exit_codes.empty(); }, 10000, main.get());

  EXPECT_EQ(main->exit_codes, std::vector<int>{0});
  EXPECT_EQ(dialog.result(), QDialog::Rejected);
  EXPECT_FALSE(dialog.isVisible());
  // Service events are handled by the main window and stay hidden from child windows.
  EXPECT_TRUE(child->events.empty());
  EXPECT_TRUE(main->Terminating());
  const std::string log = LogText();
  EXPECT_NE(log.find("Отримано команду srv_disconnect; завершуємо роботу."), std::string::npos);
  EXPECT_NE(log.find("Saved settings for user id 2"), std::string::npos);
  fb::Attachment db = shop_.Attach();
  // Started after the exit, so it sees what the shutdown has committed.
  fb::Transaction read(db, fb::TransactionParams::ReadCommitted());
  fb::Statement saved(read,
                      "select count(*) from s_blockyaml where block_type = 'app_tarvo' and "
                      "block_name = 'user' and block_param = '2'");
  saved.Execute();
  saved.Fetch();
  EXPECT_EQ(saved.Get(0).AsInt64(), 1);
}

// Nobody logs in here. app_tarvo keys its layer by user and so has nothing to save under, whereas
// app_vesk keys it by the workstation address and does save.
TEST_F(MainEventsTest, ShutdownWithoutUserSavesOnlyTheCashDesksLayer) {
  const struct {
    const char* program;
    bool saves;
  } cases[] = {{"app_tarvo", false}, {"app_vesk", true}};
  for (const auto& c : cases) {
    const auto main = Start(c.program);
    main->CurrentSettings()->Root().AddOrSetMapping("frmTest").SetValue("Width", 300);
    // Calls the handler directly, so the result is there on return without any waiting.
    main->feaMainEventAlert("srv_disconnect_*", 1);
    EXPECT_EQ(main->exit_codes, std::vector<int>{0}) << c.program;
    fb::Attachment db = shop_.Attach();
    fb::Transaction read(db, fb::TransactionParams::ReadCommitted());
    fb::Statement saved(read,
                        "select count(*) from s_blockyaml where block_type = :program and "
                        "block_name = 'user' and block_param = '192.168.1.21'");
    saved.SetParam("program", c.program);
    saved.Execute();
    saved.Fetch();
    EXPECT_EQ(saved.Get(0).AsInt64(), c.saves ? 1 : 0) << c.program;
  }
  // Only the cash desk said it saved.
  const std::string log = LogText();
  const std::size_t first = log.find("Saved settings for user id");
  // Both runs share one log, so a second match would mean that app_tarvo had saved too.
  EXPECT_NE(first, std::string::npos);
  EXPECT_EQ(log.find("Saved settings for user id", first + 1), std::string::npos);
}

TEST_F(MainEventsTest, RestartPassesEachArgumentOnAsItCame) {
  // The same database reached through a folder whose name holds a blank.
  const std::filesystem::path spaced = program_dir_.path() / "shop data";
  // The link makes a path with a blank in it lead to the same database. If the restart joined its
  // arguments into one string, this path would fall apart into two.
  std::filesystem::create_directory_symlink(shop_.folder(), spaced);
  const std::string dbname = "dbname=" + (spaced / std::filesystem::path(shop_.path()).filename()).string();
  const std::vector<std::string> arguments = {dbname, "loglevel=3"};
  const auto main = Start("app_dravik", arguments);
  QStringList started;
  // Replaces the real launch: the program and its arguments are stored as one list, and true
  // reports a successful start.
  main->SetProcessStarter([&](const QString& program, const QStringList& args, const QString&) {
    started = QStringList{program} + args;
    return true;
  });

  // Addressed to another program, so it must have no effect; the next event is the one that
  // restarts this window.
  Post({"srv_reconnect_app_tarvo"});
  Post({"srv_reconnect_app_dravik"});
  gui::ProcessEventsWhile([&] { return main->exit_codes.empty(); }, 10000, main.get());

  EXPECT_EQ(main->exit_codes, std::vector<int>{0});
  // The program file plus the two arguments, unquoted and in their given order.
  ASSERT_EQ(started.size(), 3);
  EXPECT_EQ(started[0], QCoreApplication::applicationFilePath());
  EXPECT_EQ(started[1], QString::fromStdString(dbname));
  EXPECT_EQ(started[2], QStringLiteral("loglevel=3"));
}

}  // namespace
}  // namespace common
