#pragma once

#include <map>
#include <string>
#include <string_view>

#include "fb/statement.h"

namespace fb {

class Transaction;

// Statements prepared once and kept across commits: preparing a statement over views costs the server
// many times what running it costs, and a cash desk runs the same few at every line. The statements
// run in whichever transaction of their attachment the caller names (Statement::Execute(Transaction&));
// one prepared over another attachment, or no longer prepared since its attachment closed, is
// prepared anew. A kept statement holds what it reads in use, so DDL of its own attachment on those
// objects cannot commit: keep statements only where the attachment runs no DDL (StatementCache
// frees its statements before every commit instead).
class KeptStatements {
 public:
  // The statement of that text, prepared on `transaction` at first use.
  Statement& Get(Transaction& transaction, std::string_view sql, StatementOptions options = {});
  void Clear() { statements_.clear(); }

 private:
  std::map<std::string, Statement> statements_;  // by options and text
};

}  // namespace fb
