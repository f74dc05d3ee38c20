#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fb/attachment.h"
#include "fb/value.h"

namespace cashdesk {

using TSqlParams = std::vector<std::pair<std::string, fb::Value>>;
using TSqlRow = std::vector<fb::Value>;

// The fiscal operations' statements. Each write is committed at once in its own transaction, so a
// document row and its state survive whatever happens after the statement; reads see what is
// committed.
class TFiscalDb {
 public:
  // `before_write` sees each write statement before it runs; it may raise to fail the write.
  explicit TFiscalDb(fb::Attachment& db, std::function<void(std::string_view sql)> before_write = {});

  // The first row (empty when there is none).
  TSqlRow Row(std::string_view sql, const TSqlParams& params = {});
  std::vector<TSqlRow> Rows(std::string_view sql, const TSqlParams& params = {});
  // The first column of the first row, null when there is no row.
  fb::Value Value(std::string_view sql, const TSqlParams& params = {});
  // The "out" values of a procedure's rows joined in order.
  std::string JoinedOut(std::string_view sql, const TSqlParams& params);

  void Execute(std::string_view sql, const TSqlParams& params = {});
  // A write whose RETURNING gives one value.
  fb::Value ExecuteReturning(std::string_view sql, const TSqlParams& params);
  // A write that gives one row (RETURNING, or an executed procedure's outputs).
  TSqlRow ExecuteReturningRow(std::string_view sql, const TSqlParams& params);

  fb::Attachment& attachment() { return db_; }

 private:
  fb::Attachment& db_;
  std::function<void(std::string_view)> before_write_;
};

}  // namespace cashdesk
