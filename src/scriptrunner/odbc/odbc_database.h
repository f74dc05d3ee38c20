#pragma once

#include <sql.h>

#include <cstdint>
#include <string>
#include <vector>

#include "fb/statement.h"
#include "fb/value.h"

namespace qvs::odbc {

class OdbcStatement;

// A connection through the ODBC driver manager, opened from a driver connection string without
// any prompt. The driver commits every statement itself. Failures raise std::runtime_error with
// the driver's diagnostics.
class OdbcDatabase {
 public:
  explicit OdbcDatabase(const std::string& connection_string);
  ~OdbcDatabase();
  OdbcDatabase(const OdbcDatabase&) = delete;
  OdbcDatabase& operator=(const OdbcDatabase&) = delete;

  bool Connected() const { return connected_; }
  // Closes the statements still open on the connection first (a driver refuses to let go of a
  // connection with an open cursor), then disconnects; raises with the driver's diagnostics when the
  // driver refuses all the same.
  void Disconnect();
  const std::string& ConnectionString() const { return connection_string_; }
  SQLHDBC Handle() const { return connection_; }

 private:
  friend class OdbcStatement;

  std::string connection_string_;
  SQLHENV environment_ = SQL_NULL_HENV;
  SQLHDBC connection_ = SQL_NULL_HDBC;
  bool connected_ = false;
  mutable std::vector<OdbcStatement*> statements_;  // alive on the connection
};

// One statement of a connection with "?" markers. Rows come as Firebird values (text, integers,
// exact numbers, doubles, dates, times, bytes), so that the interpreter reads them as it reads a
// Firebird result.
class OdbcStatement {
 public:
  // `scrollable` asks the driver for a cursor that moves both ways; Scrollable tells after Execute
  // whether it gave one.
  OdbcStatement(const OdbcDatabase& database, const std::string& sql, bool scrollable = false);
  ~OdbcStatement();
  OdbcStatement(const OdbcStatement&) = delete;
  OdbcStatement& operator=(const OdbcStatement&) = delete;

  std::size_t ParamCount() const { return param_count_; }
  void SetParam(std::size_t index, const fb::Value& value);
  void Execute();
  // Columns of the result; empty for a statement without one.
  const std::vector<fb::ColumnInfo>& Columns() const { return columns_; }
  bool Fetch();
  bool Scrollable() const { return scrollable_; }
  // Moves a scrollable cursor (`offset` of kAbsolute and kRelative); false when that row does not
  // exist.
  bool FetchScroll(fb::FetchMove move, long offset);
  fb::Value Get(std::size_t column) const;
  std::int64_t RowsAffected() const;
  void Close();

 private:
  friend class OdbcDatabase;

  void Describe();
  // The current row's columns into row_.
  void ReadRow();
  // Raises once the connection has let go of the statement.
  void RequireOpen() const;
  // The connection closes: the handle goes, and the statement reads nothing more.
  void Release() noexcept;

  const OdbcDatabase* database_ = nullptr;
  SQLHSTMT statement_ = SQL_NULL_HSTMT;
  std::size_t param_count_ = 0;
  std::vector<fb::ColumnInfo> columns_;
  std::vector<SQLSMALLINT> column_types_;  // the driver's own type of each column
  std::vector<std::string> param_bytes_;   // what the bound parameters point at
  std::vector<SQLLEN> param_lengths_;
  std::vector<fb::Value> row_;
  bool scrollable_ = false;
};

}  // namespace qvs::odbc
