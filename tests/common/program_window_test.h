#pragma once

#include <memory>

#include "program_test.h"
#include "test_main_window.h"

namespace common {

// ProgramTest with the program's main window started on it, where the windows under test open.
// Rows the window must find when it starts are written in PrepareShop.
class ProgramWindowTest : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    PrepareShop();
    main_ = std::make_unique<TestMain>(Place());
    main_->FormCreate();
  }
  void TearDown() override {
    main_.reset();
    ProgramTest::TearDown();
  }
  virtual void PrepareShop() {}

  // Logs the worker in on the program's own attachment, as its login dialog does: the database then
  // acts for him.
  void LogIn(const std::string& login, const std::string& password) {
    fb::Transaction write(main_->fdbMain(), fb::TransactionParams::WriteReadCommitted());
    fb::Statement call(write, "execute procedure login_user(:L, :P)");
    call.SetParam("L", login);
    call.SetParam("P", password);
    call.Execute();
    main_->SetUser(static_cast<int>(call.Get(0).AsInt64()), static_cast<int>(call.Get(1).AsInt64()));
    write.Commit();
  }

  std::unique_ptr<TestMain> main_;
};

}  // namespace common
