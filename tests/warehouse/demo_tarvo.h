#pragma once

#include <QAction>
#include <QDialog>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/core/settings/start_options.h"
#include "fb/statement.h"
#include "gui/app/prompter.h"
#include "shop_database.h"
#include "warehouse/shell/tarvo_dialogs.h"
#include "warehouse/shell/tarvo_main.h"

namespace warehouse::testing {

// Tarvo as scripts/run starts it on a fresh demo shop: its default configuration stored, the
// storekeeper logged in, message boxes answered by a scripted prompter and modal dialogs by the
// test's `answer` (false when it leaves one unanswered).
class DemoTarvoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    common::WriteDatabaseSettings(program_dir_.path() / common::kSettingsFileName, shop_.path(),
                                  testsupport::kDemoLogin, "unused-embedded");
    setenv("TORNEL_SUBSTIP", "192.168.1.21", 1);
    previous_prompter_ = gui::SetPrompter(prompter_);
    Start({"genconfig"}).DoStuffAfterLoad();
    TfrmTarvoMain& main = Start({});
    main.ApplyLogin(Login("petro", "sklad-2024"));
    main.SetModalRunner([this](QDialog& dialog) { return answer ? answer(dialog) : false; });
  }
  void TearDown() override {
    dialogs_.reset();
    main_.reset();
    unsetenv("TORNEL_SUBSTIP");
    gui::SetPrompter(previous_prompter_);
  }

  TfrmTarvoMain& Start(std::vector<std::string> arguments) {
    dialogs_.reset();
    main_.reset();
    main_ = std::make_unique<TfrmTarvoMain>(
        TfrmTarvoMain::TStartPlace{program_dir_.path(), std::move(arguments), program_dir_.path()});
    main_->FormCreate();
    dialogs_ = CreateTarvoDialogs(*main_);
    return *main_;
  }
  TLoginResult Login(const std::string& login, const std::string& password) {
    // On the program's own attachment, as its login dialog logs in: that makes the worker its acting one.
    fb::Transaction read(main_ ? main_->fdbMain() : db_, fb::TransactionParams::WriteReadCommitted());
    fb::Statement call(read, "EXECUTE PROCEDURE LOGIN_USER (:L, :P)");
    call.SetParam("L", login);
    call.SetParam("P", password);
    call.Execute();
    return {static_cast<int>(call.Get(0).AsInt64()), static_cast<int>(call.Get(1).AsInt64())};
  }
  void Execute(const std::string& sql) {
    fb::Transaction write(db_, fb::TransactionParams::WriteReadCommitted());
    write.ExecuteImmediate(sql);
    write.Commit();
  }
  std::vector<std::string> Rows(const std::string& sql) { return testsupport::QueryRows(shop_.path(), sql); }

  // The window of the menu item, opened as a user opens it.
  template <typename Window>
  Window& OpenFromMenu(const char* item_name) {
    QAction* item = main_->MenuItem(QString::fromLatin1(item_name));
    EXPECT_TRUE(item != nullptr && item->isEnabled()) << item_name;
    item->trigger();
    auto* window = dynamic_cast<Window*>(main_->ActiveChild());
    if (window == nullptr) {
      throw std::logic_error(std::string(item_name) + " opened no window of its kind");
    }
    return *window;
  }

  std::function<bool(QDialog&)> answer;
  testsupport::ShopDatabase shop_;
  testsupport::TempDir program_dir_;
  fb::Attachment db_ = shop_.Attach();
  std::shared_ptr<gui::ScriptedPrompter> prompter_ = std::make_shared<gui::ScriptedPrompter>();
  std::shared_ptr<gui::Prompter> previous_prompter_;
  std::unique_ptr<TfrmTarvoMain> main_;
  std::unique_ptr<TTarvoDialogs> dialogs_;
};

}  // namespace warehouse::testing
