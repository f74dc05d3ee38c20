#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "block_fixture.h"
#include "fb/error.h"
#include "fb/statement.h"
#include "fb/transaction.h"
#include "temp_database.h"

namespace qvs {

using Rows = std::vector<std::string>;

// A block on an embedded database with the table M (N NUMERIC(18,2), S VARCHAR(10)), its rows and
// unhandled errors set against what the server's own EXECUTE BLOCK gives for the same text.
class BlockServerTest : public BlockTest {
 protected:
  void SetUp() override {
    BlockTest::SetUp();
    db_.Execute({"CREATE TABLE M (N NUMERIC(18,2), S VARCHAR(10))"});
    transaction_ = std::make_unique<fb::Transaction>(db_.attachment());
  }

  // The rows of the block, or "error: " and the first line of its first unhandled error.
  Rows RunBlock(const std::string& text) {
    rows_.clear();
    errors_.clear();
    block_.SetText(text);
    block_.Prepare();
    EXPECT_TRUE(block_.GetPrepared()) << block_.SyntaxErrorMessage();
    block_.GetDefaultConnection()->Bind(&db_.attachment(), transaction_.get());
    block_.Execute();
    for (const auto& error : errors_) {
      if (!error.handled_inside) {
        rows_.push_back("error: " + error.message.substr(0, error.message.find('\n')));
      }
    }
    return rows_;
  }

  // The same through the server's own EXECUTE BLOCK.
  Rows RunOnServer(const std::string& text) {
    Rows rows;
    try {
      fb::Statement statement(*transaction_, text, {.named_params = false});
      statement.Execute();
      while (statement.Fetch()) {
        rows.push_back(statement.IsNull(0) ? "<null>" : statement.Get(0).AsString());
      }
    } catch (const fb::Error& error) {
      const std::string message = error.what();
      rows.push_back("error: " + message.substr(0, message.find('\n')));
    }
    return rows;
  }

  testsupport::TempDatabase db_;
  std::unique_ptr<fb::Transaction> transaction_;
};

inline std::string Wrapped(const std::string& head, const std::string& declarations,
                           const std::string& body) {
  return head + " RETURNS (R VARCHAR(100)) AS\n" + declarations + "\nBEGIN\n" + body + "\nSUSPEND;\nEND";
}

}  // namespace qvs
