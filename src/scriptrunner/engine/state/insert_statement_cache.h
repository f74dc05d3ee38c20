#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "fb/attachment.h"
#include "fb/statement.h"
#include "fb/transaction.h"

namespace qvs {

// Prepared statements for runs of INSERTs that differ only in their literal values, as data
// scripts are: each shape is prepared once and runs with the literals as parameters, which spares
// the server compiling every row again.
class InsertStatementCache {
 public:
  // Runs the statement through a kept statement when it is a literal INSERT whose values reach the
  // server unchanged as parameters; false when the caller must run the text as it is: another
  // statement, or one whose value does not fit its column, for the server's own error. Other errors
  // of the execution are thrown; they are the ones the text gets.
  bool TryExecute(fb::Attachment& attachment, fb::Transaction& transaction, std::string_view sql);

  // A prepared statement keeps its tables in use: DDL on them must not meet one.
  void Clear() { entries_.clear(); }

 private:
  struct Entry {
    std::string shape;
    fb::Statement statement;
  };

  fb::Statement* Find(const std::string& shape);

  std::weak_ptr<fb::AttachmentCore> attachment_;
  std::vector<Entry> entries_;  // the most recently used last
};

}  // namespace qvs
