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

  std::unique_ptr<TestMain> main_;
};

}  // namespace common
