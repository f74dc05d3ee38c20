#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fb/statement.h"
#include "fb/value.h"

namespace fb {
class Transaction;
}

namespace data {

// An "EXECUTE PROCEDURE name (?IN1, ?IN2)" statement with named inputs and named outputs. Inputs keep
// their values between runs; outputs are those of the last run.
class StoredProc {
 public:
  explicit StoredProc(std::string name = {}) : name_(std::move(name)) {}

  const std::string& name() const { return name_; }
  // Usually the read transaction. Changing it or the SQL prepares the statement again.
  void set_transaction(fb::Transaction* transaction);
  void SetSql(std::string sql);
  const std::string& sql() const { return sql_; }

  bool HasParam(std::string_view name);
  void SetParam(std::string_view name, fb::Value value);
  void ExecProc();

  bool HasOutput(std::string_view name);
  // Throws data::Error for an unknown output; NULL before the first run.
  const fb::Value& Output(std::string_view name);

 private:
  fb::Statement& Prepared();

  std::string name_;
  fb::Transaction* transaction_ = nullptr;
  std::string sql_;
  std::optional<fb::Statement> statement_;
  std::vector<fb::Value> outputs_;
};

}  // namespace data
