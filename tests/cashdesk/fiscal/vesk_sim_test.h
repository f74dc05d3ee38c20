#pragma once

#include <functional>
#include <iostream>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "cashdesk/shell/vesk_dialogs.h"
#include "cashdesk/shell/vesk_main.h"
#include "fb/statement.h"
#include "fb/transaction.h"
#include "fiscal_desk.h"
#include "program_test.h"

namespace cashdesk {

// Vesk on the demo cash desk's register 10 through a simulator of the test's own, offscreen: the
// logins give worker 2, questions of the option dialog take their first option, and modal dialogs go
// to `modal_`.
class VeskSimTest : public common::ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    fb::Transaction tx(db_, fb::TransactionParams::WriteReadCommitted());
    tx.ExecuteImmediate(
        "update s_blockyaml set block_content = 'location: {storage: 1, cashdesk: 1, contractor: 1, rro: "
        "10}\n"
        "kelvarn: {enabled: true, url: \"" +
        sim_.url() +
        "\", rro: {enabled: true, id: 10, testmode: true}, printer: {enabled: true, name: printer1}, "
        "scales: {enabled: true, name: scales1}}' "
        "where block_type = 'host' and block_name = '192.168.1.21'");
    // Device calls go as nobody (-1), fiscal calls as the worker logged in.
    for (const char* user : {"-1", "2"}) {
      tx.ExecuteImmediate(
          std::string("insert into s_tokens (id, user_id, service_name, service_url, token) values "
                      "(gen_id(gen_s_tokens_id, 1), ") +
          user + ", 'kelvarn', '" + sim_.url() + "', 'sim-token')");
    }
    tx.Commit();
    StartProgram();
  }
  void TearDown() override {
    if (HasFailure()) {
      for (const auto& asked : prompter_->asked()) {
        std::cerr << "asked: " << asked.question.text.toStdString() << "\n";
      }
    }
    StopProgram();
    ProgramTest::TearDown();
  }
  // The program started (again) on the same database.
  void StartProgram() {
    main_ = std::make_unique<TfrmVeskMain>(Place());
    main_->FormCreate();
    main_->FormCreateVesk();
    dialogs_ = CreateVeskDialogs(*main_);
    main_->SetLoginDialog([this] { return LogInCashier(); });
    main_->SetModalRunner([this](QDialog& dialog) { return modal_ ? modal_(dialog) : false; });
    main_->SetOptionChooser([](const QString&, const QStringList&) { return 0; });
  }
  // Worker 2 logs in on the program's attachment, as the login dialog would: the fiscal calls then go
  // with that worker's token, which the database gives only under his login.
  std::optional<TLogin> LogInCashier() {
    fb::Transaction login(main_->fdbMain(), fb::TransactionParams::WriteReadCommitted());
    fb::Statement check(login, "execute procedure login_user('oksana', 'kasa-2024')");
    check.Execute();
    login.Commit();
    return TLogin{2, 3};
  }
  void StopProgram() {
    dialogs_.reset();
    main_.reset();
  }
  std::string HeadText(const char* field) {
    return main_->Cashdesk()->fdsHeaders().FieldByName(field).AsString();
  }
  int DocumentPosts() {
    int posts = 0;
    for (const nlohmann::json& request : sim_.Control("/sim/requests")) {
      posts += request["method"] == "POST" &&
               request["path"].get<std::string>().find("/doc/10/") != std::string::npos;
    }
    return posts;
  }
  nlohmann::json Ledger() { return sim_.Control("/sim/ledger", {{"register", "10"}}); }

  vesk_test::SimProcess sim_;
  std::unique_ptr<TfrmVeskMain> main_;
  std::unique_ptr<TVeskDialogs> dialogs_;
  std::function<bool(QDialog&)> modal_;
};

}  // namespace cashdesk
