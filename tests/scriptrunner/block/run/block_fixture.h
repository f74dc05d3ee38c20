#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scriptrunner/block/run/qvs_block.h"

namespace qvs {

// A block without a connection that records its SUSPEND rows ("A|B") and its errors.
class BlockTest : public testing::Test {
 protected:
  struct ReportedError {
    std::string message;
    bool handled_inside;
  };

  void SetUp() override {
    block_.Events().on_suspend = [this](TQVSBlock& running) {
      std::string row;
      for (const TVar* var : running.GetOutputVars()) {
        row += (row.empty() ? "" : "|") +
               (var->Value().IsNull() ? std::string("<null>") : var->Value().ToString());
      }
      rows_.push_back(row);
    };
    block_.Events().on_error = [this](TQVSBlock&, const TQVSProcStatement&, const std::exception& error,
                                      bool dont_raise) {
      errors_.push_back({error.what(), dont_raise});
    };
  }

  // Prepares and runs; fails the test on a syntax error.
  void Run(const std::string& text) {
    block_.SetText(text);
    block_.Prepare();
    ASSERT_TRUE(block_.GetPrepared()) << block_.SyntaxErrorMessage();
    block_.Execute();
  }

  TQVSBlock block_;
  std::vector<std::string> rows_;
  std::vector<ReportedError> errors_;
};

}  // namespace qvs
