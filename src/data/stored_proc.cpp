/*
 * Runs one SQL statement through a lazily prepared handle and copies its result row into a buffer
 * that stays readable afterwards. Parameter checks, execution and output lookups all prepare on
 * first use, so the transaction and SQL must be set before them.
 */
#include "data/stored_proc.h"

#include "data/data_error.h"
#include "fb/transaction.h"

namespace data {

void StoredProc::set_transaction(fb::Transaction* transaction) {
  transaction_ = transaction;
  // Parameter values went into the dropped statement, so they must be set again before the next
  // run.
  statement_.reset();
}

void StoredProc::SetSql(std::string sql) {
  sql_ = std::move(sql);
  statement_.reset();
  outputs_.clear();
}

fb::Statement& StoredProc::Prepared() {
  if (!statement_) {
    if (transaction_ == nullptr) {
      throw Error(name_ + ": no transaction");
    }
    if (sql_.empty()) {
      throw Error(name_ + ": no statement");
    }
    statement_.emplace(*transaction_, sql_);
    // Sized to the columns here, so Output can index it even before ExecProc has run.
    outputs_.assign(statement_->ColumnCount(), fb::Value());
  }
  return *statement_;
}

bool StoredProc::HasParam(std::string_view name) {
  return Prepared().FindParam(name).has_value();
}

void StoredProc::SetParam(std::string_view name, fb::Value value) {
  fb::Statement& st = Prepared();
  if (!st.FindParam(name)) {
    throw Error(name_ + ": Parameter '" + std::string(name) + "' not found");
  }
  st.SetParam(name, std::move(value));
}

void StoredProc::ExecProc() {
  fb::Statement& st = Prepared();
  st.Execute();
  if (st.HasCursor()) {
    // A selectable procedure: its first row.
    if (!st.Fetch()) {
      // No row: overwrites what an earlier run left.
      outputs_.assign(st.ColumnCount(), fb::Value());
      return;
    }
  }
  for (std::size_t i = 0; i < st.ColumnCount(); ++i) {
    outputs_[i] = st.Get(i);
  }
  if (st.HasCursor()) {
    st.Close();
  }
}

bool StoredProc::HasOutput(std::string_view name) {
  return Prepared().FindColumn(name).has_value();
}

const fb::Value& StoredProc::Output(std::string_view name) {
  const auto index = Prepared().FindColumn(name);
  if (!index) {
    throw Error(name_ + ": Field '" + std::string(name) + "' not found");
  }
  // The reference is into outputs_, so SetSql invalidates it.
  return outputs_[*index];
}

}  // namespace data
