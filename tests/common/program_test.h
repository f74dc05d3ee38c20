#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "base/text/codepage.h"
#include "common/core/settings/start_options.h"
#include "common/ui/shell/main_window_base.h"
#include "fb/attachment.h"
#include "fb/statement.h"
#include "fb/transaction.h"
#include "gui/app/prompter.h"
#include "shop_database.h"

namespace common {

// A program folder with settings.ini pointing at a fresh shop database, started as the demo front
// desk, with message boxes answered by a scripted prompter.
class ProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteDatabaseSettings(program_dir_.path() / kSettingsFileName, shop_.path(), testsupport::kDemoLogin,
                          "unused-embedded");
    setenv("TORNEL_SUBSTIP", "192.168.1.21", 1);
    previous_prompter_ = gui::SetPrompter(prompter_);
  }
  void TearDown() override {
    unsetenv("TORNEL_SUBSTIP");
    gui::SetPrompter(previous_prompter_);
  }

  // The database's owner instead of the workstation's login, as for an administrator's maintenance.
  void UseOwnerLogin() {
    WriteDatabaseSettings(program_dir_.path() / kSettingsFileName, shop_.path(), "SYSDBA", "unused-embedded");
  }

  TfrmParentMain::TStartPlace Place(std::vector<std::string> arguments = {}) const {
    return {program_dir_.path(), std::move(arguments), program_dir_.path()};
  }

  // Every log file of the program folder, as UTF-8.
  std::string LogText() const {
    std::string text;
    for (const auto& entry : std::filesystem::directory_iterator(program_dir_.path() / "logs")) {
      std::ifstream in(entry.path(), std::ios::binary);
      text += base::ToUtf8(std::string(std::istreambuf_iterator<char>(in), {}), "CP1251");
    }
    return text;
  }

  // The rows of the select, one text per row.
  std::vector<std::string> Rows(const std::string& sql) { return testsupport::QueryRows(shop_.path(), sql); }
  // The first column of the first row, "<none>" when there is no row.
  std::string Value(const std::string& sql) {
    const auto rows = Rows(sql);
    return rows.empty() ? std::string("<none>") : rows.front();
  }
  void Execute(const std::string& sql) {
    fb::Transaction write(db_, fb::TransactionParams::WriteReadCommitted());
    fb::Statement statement(write, sql);
    statement.Execute();
    write.Commit();
  }

  // Answers the modal dialog that `open` shows.
  template <typename Dialog>
  void WithDialog(const std::function<void()>& open, const std::function<void(Dialog&)>& answer) {
    bool answered = false;
    QTimer::singleShot(0, [&] {
      auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget());
      ASSERT_NE(dialog, nullptr);
      answer(*dialog);
      answered = true;
    });
    open();
    EXPECT_TRUE(answered);
  }

  testsupport::ShopDatabase shop_;
  testsupport::TempDir program_dir_;
  fb::Attachment db_ = shop_.Attach();
  std::shared_ptr<gui::ScriptedPrompter> prompter_ = std::make_shared<gui::ScriptedPrompter>();
  std::shared_ptr<gui::Prompter> previous_prompter_;
};

}  // namespace common
