/*
 * Runs the repair desk window against a test database with no operator present. Its dialogs are
 * lambdas that read login_, confirm_ and item_ at the moment of the call, so a test plays the
 * operator by assigning these members between steps. Query and Int look past the window at what
 * was stored.
 */
#pragma once

#include <memory>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "fb/statement.h"
#include "fb/transaction.h"
#include "program_test.h"
#include "repair/service_dialogs.h"
#include "repair/service_main.h"

namespace repair {

// The repair desk's program on a fresh shop database, its login and closing dialogs answered by the
// test.
class ServiceTest : public common::ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    // The repair desk's workstation: cash desk 4.
    setenv("TORNEL_SUBSTIP", "192.168.1.23", 1);
    main_ = std::make_unique<TfrmServiceMain>(Place());
    main_->FormCreate();
    StoreDefaults();
    dialogs_ = CreateServiceDialogs(*main_);
    main_->SetLoginDialog([this] { return login_; });
    TRepairServices services;
    services.login = [this] { return login_; };
    services.confirm_success = [this] { return confirm_; };
    services.confirm_refusal = [this] { return confirm_; };
    services.edit_item = [this](TAcceptMode, const TRepairItem&) { return item_; };
    main_->SetServices(services);
  }
  void TearDown() override {
    // dialogs_ was made from *main_, so it goes before the window, and both go before the base
    // class undoes its own set-up.
    dialogs_.reset();
    main_.reset();
    ProgramTest::TearDown();
  }
  // The default configuration stored and read, as after genconfig.
  void StoreDefaults() {
    const std::unique_ptr<common::TAppSettings> defaults = main_->BuildDefaultSettings();
    main_->CustomizeDefaultConfig(*defaults);
    main_->SaveSettingsBlock("default", "", defaults->ToSerializedString());
    main_->LoadSettingsManager();
  }
  fb::Value Query(const std::string& sql) {
    // A transaction of its own sees only what the program has committed. No row gives a default
    // fb::Value.
    fb::Transaction t(db_, fb::TransactionParams::ReadCommitted());
    fb::Statement s(t, sql);
    s.Execute();
    return s.Fetch() ? s.Get(std::size_t{0}) : fb::Value();
  }
  int Int(const std::string& sql) { return static_cast<int>(Query(sql).AsInt64()); }

  std::unique_ptr<TfrmServiceMain> main_;
  std::unique_ptr<TServiceDialogs> dialogs_;
  // The worker's id, then the rights; rights 0 are refused.
  std::optional<TRepairConfirm> login_ = TRepairConfirm{2, 3};
  std::optional<TRepairConfirm> confirm_ = TRepairConfirm{3, 2, true, 1};
  std::optional<TRepairItem> item_;
};

}  // namespace repair
