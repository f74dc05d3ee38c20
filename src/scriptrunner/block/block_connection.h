#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "scriptrunner/parser/variant.h"

namespace fb {
class Attachment;
class Transaction;
}  // namespace fb

namespace qvs {

inline constexpr std::string_view kDefaultConnectionName = "DEFAULT";

// A database a block reaches by name. DEFAULT borrows the script's attachment and transaction;
// the block never owns them.
class TQVSBlockConnection {
 public:
  explicit TQVSBlockConnection(std::string name) : name_(std::move(name)) {}

  const std::string& Name() const { return name_; }
  void Bind(fb::Attachment* database, fb::Transaction* transaction);
  bool Connected() const;
  fb::Transaction& Transaction() const;

  int RowsAffected() const { return rows_affected_; }
  void SetRowsAffected(int rows) { rows_affected_ = rows; }

  // The first column of the first row of `sql`, or none when there is no row. `params` bind the
  // statement's "?" markers in order; values are never spliced into the text.
  std::optional<Variant> QueryValue(const std::string& sql, const std::vector<Variant>& params) const;
  // Runs a statement that returns no rows; returns the rows it affected.
  int ExecuteStatement(const std::string& sql, const std::vector<Variant>& params) const;

 private:
  std::string name_;
  fb::Attachment* database_ = nullptr;
  fb::Transaction* transaction_ = nullptr;
  int rows_affected_ = 0;
};

// The connections of a block, with the one USE made active.
class TQVSBlockConnections {
 public:
  // Adds the DEFAULT connection, unbound, and makes it active.
  TQVSBlockConnection& AddDefault();
  TQVSBlockConnection* Find(std::string_view name) const;
  TQVSBlockConnection* Active() const { return active_; }
  void SetActive(TQVSBlockConnection* connection) { active_ = connection; }
  // DEFAULT when it is the first connection.
  TQVSBlockConnection* Default() const;
  void Clear();

 private:
  std::vector<std::unique_ptr<TQVSBlockConnection>> items_;
  TQVSBlockConnection* active_ = nullptr;
};

}  // namespace qvs
