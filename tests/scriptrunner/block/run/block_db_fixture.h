#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "block_fixture.h"
#include "fb/transaction.h"
#include "temp_database.h"

namespace qvs {

// A block whose DEFAULT connection is bound to a fresh embedded database; SUSPEND rows of its
// single output R are collected.
class BlockOnDatabase : public BlockTest {
 protected:
  using Rows = std::vector<std::string>;

  void SetUp() override {
    BlockTest::SetUp();
    transaction_ = std::make_unique<fb::Transaction>(db_.attachment());
  }

  // Runs the body with R VARCHAR(1000) as output after the declarations.
  void RunBody(const std::string& declarations, const std::string& body) {
    block_.SetText("EXECUTE QVSBLOCK\nRETURNS (R VARCHAR(1000))\nAS\n" + declarations + "\nBEGIN\n" + body +
                   "\nEND");
    block_.Prepare();
    ASSERT_TRUE(block_.GetPrepared()) << block_.SyntaxErrorMessage();
    block_.GetDefaultConnection()->Bind(&db_.attachment(), transaction_.get());
    block_.Execute();
  }

  // The errors no TRY part took.
  std::vector<std::string> ErrorTexts() const {
    std::vector<std::string> texts;
    for (const auto& error : errors_) {
      if (!error.handled_inside) {
        texts.push_back(error.message);
      }
    }
    return texts;
  }

  testsupport::TempDatabase db_;
  testsupport::TempDir dir_;
  std::unique_ptr<fb::Transaction> transaction_;
};

}  // namespace qvs
