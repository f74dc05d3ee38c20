/*
 * Runs SQL through the ODBC driver manager and hands rows back as Firebird values. A statement is
 * prepared in its constructor, then takes SetParam, Execute and Fetch or FetchScroll in that
 * order; Execute describes the columns and ReadRow uses that description to parse what the driver
 * sends, mostly as text. The connection keeps a list of its live statements so that Disconnect can
 * release their handles first. A statement released this way stays a valid object, but calls that
 * need the handle raise.
 */
#include "scriptrunner/odbc/odbc_database.h"

#include <sqlext.h>

#include <cstdio>
#include <stdexcept>
#include <type_traits>
#include <utility>
#include <variant>

namespace qvs::odbc {
namespace {

// The driver's messages for a handle, "[state] text" each.
std::string Diagnostics(SQLSMALLINT type, SQLHANDLE handle) {
  std::string text;
  SQLCHAR state[6] = {};
  SQLCHAR message[1024] = {};
  SQLINTEGER native = 0;
  SQLSMALLINT length = 0;
  // Diagnostic records are numbered from 1, and the call stops returning success once they run
  // out. Two records come out as "[HY000] first; [01000] second".
  for (SQLSMALLINT i = 1;
       SQLGetDiagRec(type, handle, i, state, &native, message, sizeof message, &length) == SQL_SUCCESS; ++i) {
    text += (text.empty() ? "" : "; ") + std::string("[") + reinterpret_cast<char*>(state) + "] " +
            reinterpret_cast<char*>(message);
  }
  return text;
}

// Success with information counts as success, but SQL_NO_DATA does not, so callers that expect it
// must test for it first. The handle has to be the one that holds the diagnostics: for a failed
// allocation that is the parent handle, and with a null handle the message stands alone.
void Check(SQLRETURN result, SQLSMALLINT type, SQLHANDLE handle, const std::string& what) {
  if (!SQL_SUCCEEDED(result)) {
    const std::string reason = handle != SQL_NULL_HANDLE ? Diagnostics(type, handle) : std::string();
    throw std::runtime_error(what + (reason.empty() ? std::string() : ": " + reason));
  }
}

// The type chosen here decides how ReadRow parses the column's text. Both the older and the newer
// codes for dates and times are accepted, and a type not listed is kept as text.
fb::SqlType FirebirdType(SQLSMALLINT type) {
  switch (type) {
    case SQL_SMALLINT:
    case SQL_TINYINT:
    case SQL_BIT:
      return fb::SqlType::kShort;
    case SQL_INTEGER:
      return fb::SqlType::kLong;
    case SQL_BIGINT:
      return fb::SqlType::kInt64;
    case SQL_NUMERIC:
    case SQL_DECIMAL:
    case SQL_REAL:
    case SQL_FLOAT:
    case SQL_DOUBLE:
      return fb::SqlType::kDouble;
    case SQL_TYPE_DATE:
    case SQL_DATE:
      return fb::SqlType::kDate;
    case SQL_TYPE_TIME:
    case SQL_TIME:
      return fb::SqlType::kTime;
    case SQL_TYPE_TIMESTAMP:
    case SQL_TIMESTAMP:
      return fb::SqlType::kTimestamp;
    case SQL_BINARY:
    case SQL_VARBINARY:
    case SQL_LONGVARBINARY:
      return fb::SqlType::kBlob;
    default:
      return fb::SqlType::kVarying;
  }
}

bool IsBinary(SQLSMALLINT type) {
  return type == SQL_BINARY || type == SQL_VARBINARY || type == SQL_LONGVARBINARY;
}

// A long value read in pieces; null when the driver says so.
bool ReadLong(SQLHSTMT statement, SQLUSMALLINT column, SQLSMALLINT c_type, std::string& bytes) {
  bytes.clear();
  char buffer[4096];
  for (;;) {
    SQLLEN length = 0;
    // Repeated calls continue where the last one stopped, and length tells what was left before
    // the call. A text of 10000 bytes gives lengths 10000, 5905 and 1810, of which 4095, 4095 and
    // 1810 are appended.
    const SQLRETURN result = SQLGetData(statement, column, c_type, buffer, sizeof buffer, &length);
    // The value ended exactly with the previous piece; a null would have been reported by the
    // first call.
    if (result == SQL_NO_DATA) {
      return true;
    }
    Check(result, SQL_HANDLE_STMT, statement, "Cannot read column " + std::to_string(column));
    // SQL_NULL_DATA is negative, so it must be caught before the length is cast to an unsigned
    // size below.
    if (length == SQL_NULL_DATA) {
      return false;
    }
    // Text comes with a terminating zero that is not part of it.
    const std::size_t room = c_type == SQL_C_CHAR ? sizeof buffer - 1 : sizeof buffer;
    const std::size_t got = length == SQL_NO_TOTAL || static_cast<std::size_t>(length) > room
                                ? room
                                : static_cast<std::size_t>(length);
    bytes.append(buffer, got);
    // Success with information means the piece was cut and more follows; plain success marks the
    // last piece.
    if (result == SQL_SUCCESS) {
      return true;
    }
  }
}

// ODBC's literal forms: 2024-03-05, 10:11:12.3450.
std::string ParamText(const fb::Value& value) {
  char text[64];
  // Both lambdas write to the same buffer but return copies, so a timestamp can join their
  // results. The fraction counts ten-thousandths of a second: 3450 prints as .3450.
  const auto time_text = [&text](const fb::Time& t) {
    std::snprintf(text, sizeof text, "%02d:%02d:%02d.%04d", t.hour, t.minute, t.second, t.fraction);
    return std::string(text);
  };
  const auto date_text = [&text](const fb::Date& d) {
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", d.year, d.month, d.day);
    return std::string(text);
  };
  return std::visit(
      [&](const auto& v) -> std::string {
        using T = std::decay_t<decltype(v)>;
        // bool is an integral type too, so it has to be tested before the integer branch.
        if constexpr (std::is_same_v<T, bool>) {
          return v ? "1" : "0";
        } else if constexpr (std::is_integral_v<T>) {
          return std::to_string(v);
        } else if constexpr (std::is_floating_point_v<T>) {
          // Seventeen significant digits are enough to read the same double back.
          std::snprintf(text, sizeof text, "%.17g", static_cast<double>(v));
          return text;
        } else if constexpr (std::is_same_v<T, fb::Numeric>) {
          return v.ToString();
        } else if constexpr (std::is_same_v<T, std::string>) {
          return v;
        } else if constexpr (std::is_same_v<T, fb::Date>) {
          return date_text(v);
        } else if constexpr (std::is_same_v<T, fb::Time>) {
          return time_text(v);
        } else if constexpr (std::is_same_v<T, fb::Timestamp>) {
          return date_text(v.date) + " " + time_text(v.time);
        } else {
          // Nulls and byte strings would end here as well, but SetParam handles them before it
          // calls this function.
          throw std::runtime_error("This value cannot be sent through ODBC");
        }
      },
      value.storage());
}

}  // namespace

OdbcDatabase::OdbcDatabase(const std::string& connection_string) : connection_string_(connection_string) {
  Check(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &environment_), SQL_HANDLE_ENV, SQL_NULL_HANDLE,
        "Cannot start the ODBC driver manager");
  // The version must be set before a connection is allocated on the environment; the driver
  // manager refuses the allocation otherwise.
  SQLSetEnvAttr(environment_, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
  try {
    Check(SQLAllocHandle(SQL_HANDLE_DBC, environment_, &connection_), SQL_HANDLE_ENV, environment_,
          "Cannot make an ODBC connection");
    SQLCHAR out[1024] = {};
    SQLSMALLINT out_length = 0;
    // Without prompting, a connection string that lacks something the driver needs fails here
    // instead of opening a dialog.
    Check(SQLDriverConnect(connection_, nullptr,
                           reinterpret_cast<SQLCHAR*>(const_cast<char*>(connection_string.c_str())), SQL_NTS,
                           out, sizeof out, &out_length, SQL_DRIVER_NOPROMPT),
          SQL_HANDLE_DBC, connection_, "Cannot connect through ODBC");
    connected_ = true;
  } catch (...) {
    // The destructor does not run for an object whose constructor throws, so the handles are freed
    // here, the connection before its environment.
    if (connection_ != SQL_NULL_HDBC) {
      SQLFreeHandle(SQL_HANDLE_DBC, connection_);
    }
    SQLFreeHandle(SQL_HANDLE_ENV, environment_);
    throw;
  }
}

OdbcDatabase::~OdbcDatabase() {
  // An exception leaving a destructor would end the program, so a refused disconnect is swallowed.
  try {
    Disconnect();
  } catch (const std::exception&) {
    // freeing the handles below ends what the driver still holds
  }
  SQLFreeHandle(SQL_HANDLE_DBC, connection_);
  SQLFreeHandle(SQL_HANDLE_ENV, environment_);
}

void OdbcDatabase::Disconnect() {
  // The list is emptied before the loop, and Release clears the statement's pointer back, so a
  // statement destroyed later does not touch this connection.
  for (OdbcStatement* statement : std::exchange(statements_, {})) {
    statement->Release();
  }
  if (connected_) {
    Check(SQLDisconnect(connection_), SQL_HANDLE_DBC, connection_,
          "Cannot disconnect from the ODBC data source");
    // Reached only on success: after a refusal connected_ stays true and Disconnect may be called
    // again, though the statements are already released. After a success another call does
    // nothing.
    connected_ = false;
  }
}

OdbcStatement::OdbcStatement(const OdbcDatabase& database, const std::string& sql, bool scrollable)
    : database_(&database) {
  if (!database.Connected()) {
    throw std::runtime_error("There is no active connection.");
  }
  Check(SQLAllocHandle(SQL_HANDLE_STMT, database.Handle(), &statement_), SQL_HANDLE_DBC, database.Handle(),
        "Cannot make an ODBC statement");
  try {
    // Before the statement is prepared, and always: a driver may scroll by default. One that has no
    // cursor of the type asked gives its own, which Execute reads back.
    SQLSetStmtAttr(statement_, SQL_ATTR_CURSOR_TYPE,
                   reinterpret_cast<SQLPOINTER>(scrollable ? SQL_CURSOR_DYNAMIC : SQL_CURSOR_FORWARD_ONLY),
                   0);
    Check(SQLPrepare(statement_, reinterpret_cast<SQLCHAR*>(const_cast<char*>(sql.c_str())), SQL_NTS),
          SQL_HANDLE_STMT, statement_, "Cannot prepare the statement");
    SQLSMALLINT count = 0;
    Check(SQLNumParams(statement_, &count), SQL_HANDLE_STMT, statement_, "Cannot count the parameters");
    param_count_ = static_cast<std::size_t>(count);
    // Sized once and not resized afterwards, because the driver keeps addresses of the elements
    // between SetParam and Execute.
    param_bytes_.resize(param_count_);
    param_lengths_.resize(param_count_);
  } catch (...) {
    SQLFreeHandle(SQL_HANDLE_STMT, statement_);
    throw;
  }
  // Registered last, so a constructor that threw leaves no dangling pointer in the list.
  database.statements_.push_back(this);
}

OdbcStatement::~OdbcStatement() {
  // Null after the connection has released the statement; the connection object may itself be gone
  // by then.
  if (database_ != nullptr) {
    std::erase(database_->statements_, this);
  }
  Release();
}

// Can run twice, from Disconnect and then from the destructor, since the handle is nulled after
// freeing. The column descriptions stay, but the row is dropped, so Get returns null values from
// here on.
void OdbcStatement::Release() noexcept {
  if (statement_ != SQL_NULL_HSTMT) {
    SQLFreeStmt(statement_, SQL_CLOSE);
    SQLFreeHandle(SQL_HANDLE_STMT, statement_);
    statement_ = SQL_NULL_HSTMT;
  }
  database_ = nullptr;
  row_.clear();
}

void OdbcStatement::RequireOpen() const {
  if (statement_ == SQL_NULL_HSTMT) {
    throw std::runtime_error("The ODBC connection of this statement is closed");
  }
}

// The index counts from 0 and ODBC's markers from 1, so SetParam(0, ...) binds parameter 1; an
// index past the last marker raises std::out_of_range. The driver stores the addresses of the text
// and its length and reads them at execution, which is why both live in members. Binding is
// repeated for each new value because assigning a string may move its buffer.
void OdbcStatement::SetParam(std::size_t index, const fb::Value& value) {
  RequireOpen();
  const auto number = static_cast<SQLUSMALLINT>(index + 1);
  std::string& bytes = param_bytes_.at(index);
  SQLLEN& length = param_lengths_.at(index);
  SQLSMALLINT c_type = SQL_C_CHAR;
  SQLSMALLINT sql_type = SQL_VARCHAR;
  if (value.IsNull()) {
    bytes.clear();
    length = SQL_NULL_DATA;
  } else if (value.Is<fb::Bytes>()) {
    bytes = value.Get<fb::Bytes>().data;
    length = static_cast<SQLLEN>(bytes.size());
    c_type = SQL_C_BINARY;
    sql_type = SQL_VARBINARY;
  } else {
    // Every other value as its text: drivers convert text to their column's type.
    bytes = ParamText(value);
    length = static_cast<SQLLEN>(bytes.size());
  }
  // An empty or null value is given a column size of 1, since drivers may refuse a size of 0 for a
  // variable-length type; its real length still goes through the length variable.
  Check(SQLBindParameter(statement_, number, SQL_PARAM_INPUT, c_type, sql_type,
                         bytes.empty() ? 1 : bytes.size(), 0, bytes.data(), static_cast<SQLLEN>(bytes.size()),
                         &length),
        SQL_HANDLE_STMT, statement_, "Cannot bind parameter " + std::to_string(number));
}

void OdbcStatement::Execute() {
  RequireOpen();
  // A cursor left from an earlier run would make SQLExecute fail. With none open this call reports
  // an error, as on the first run, so its result is ignored.
  SQLCloseCursor(statement_);
  const SQLRETURN result = SQLExecute(statement_);
  if (result != SQL_NO_DATA) {  // a searched UPDATE or DELETE that met no row
    Check(result, SQL_HANDLE_STMT, statement_, "The statement failed");
  }
  Describe();
  SQLULEN cursor_type = SQL_CURSOR_FORWARD_ONLY;
  // The driver may have replaced the requested cursor type, so the actual one is asked for. Any
  // type other than forward-only counts as scrollable, and a statement without result columns
  // never does.
  scrollable_ = !columns_.empty() &&
                SQL_SUCCEEDED(SQLGetStmtAttr(statement_, SQL_ATTR_CURSOR_TYPE, &cursor_type, 0, nullptr)) &&
                cursor_type != SQL_CURSOR_FORWARD_ONLY;
}

// Fills columns_ and column_types_ side by side, so the same index serves both. A statement
// without a result has a count of 0 and leaves both empty, which makes Fetch return false without
// asking the driver.
void OdbcStatement::Describe() {
  columns_.clear();
  column_types_.clear();
  SQLSMALLINT count = 0;
  Check(SQLNumResultCols(statement_, &count), SQL_HANDLE_STMT, statement_, "Cannot describe the result");
  for (SQLUSMALLINT i = 1; i <= count; ++i) {
    SQLCHAR name[256] = {};
    SQLSMALLINT name_length = 0;
    SQLSMALLINT type = 0;
    SQLULEN size = 0;
    SQLSMALLINT digits = 0;
    SQLSMALLINT nullable = 0;
    Check(SQLDescribeCol(statement_, i, name, sizeof name, &name_length, &type, &size, &digits, &nullable),
          SQL_HANDLE_STMT, statement_, "Cannot describe column " + std::to_string(i));
    fb::ColumnInfo column;
    column.name = reinterpret_cast<char*>(name);
    column.alias = column.name;
    column.type = FirebirdType(type);
    column.length = static_cast<unsigned>(size);
    // A driver that cannot tell counts as nullable.
    column.nullable = nullable != SQL_NO_NULLS;
    if (IsBinary(type)) {
      column.charset = 1;  // bytes, as OCTETS are
    }
    columns_.push_back(std::move(column));
    column_types_.push_back(type);
  }
}

bool OdbcStatement::Fetch() {
  RequireOpen();
  // Cleared before the fetch, so that after the last row or a failure Get does not return values
  // of the previous row.
  row_.clear();
  if (columns_.empty()) {
    return false;
  }
  const SQLRETURN result = SQLFetch(statement_);
  if (result == SQL_NO_DATA) {
    return false;
  }
  Check(result, SQL_HANDLE_STMT, statement_, "Cannot fetch a row");
  ReadRow();
  return true;
}

bool OdbcStatement::FetchScroll(fb::FetchMove move, long offset) {
  RequireOpen();
  row_.clear();
  if (!scrollable_) {
    throw std::runtime_error("The ODBC cursor cannot scroll");
  }
  SQLSMALLINT orientation = SQL_FETCH_NEXT;
  switch (move) {
    case fb::FetchMove::kNext:
      break;
    case fb::FetchMove::kPrior:
      orientation = SQL_FETCH_PRIOR;
      break;
    case fb::FetchMove::kFirst:
      orientation = SQL_FETCH_FIRST;
      break;
    case fb::FetchMove::kLast:
      orientation = SQL_FETCH_LAST;
      break;
    case fb::FetchMove::kAbsolute:
      orientation = SQL_FETCH_ABSOLUTE;
      break;
    case fb::FetchMove::kRelative:
      orientation = SQL_FETCH_RELATIVE;
      break;
  }
  // The offset matters for absolute and relative moves and is ignored for the others. A relative
  // move with -2 goes two rows back, and an absolute one with -1 goes to the last row.
  const SQLRETURN result = SQLFetchScroll(statement_, orientation, static_cast<SQLLEN>(offset));
  if (result == SQL_NO_DATA) {
    return false;
  }
  Check(result, SQL_HANDLE_STMT, statement_, "Cannot fetch a row");
  ReadRow();
  return true;
}

void OdbcStatement::ReadRow() {
  row_.clear();
  // Each column once, in order: drivers need not return a column twice.
  for (std::size_t i = 0; i < columns_.size(); ++i) {
    const auto number = static_cast<SQLUSMALLINT>(i + 1);
    const SQLSMALLINT type = column_types_[i];
    std::string bytes;
    if (!ReadLong(statement_, number, IsBinary(type) ? SQL_C_BINARY : SQL_C_CHAR, bytes)) {
      // A null still takes its place in the row, so that later values keep their column index.
      row_.emplace_back();
      continue;
    }
    switch (columns_[i].type) {
      case fb::SqlType::kShort:
      case fb::SqlType::kLong:
      case fb::SqlType::kInt64:
        // Integers of all sizes are widened to 64 bits, whatever the column's declared type.
        row_.emplace_back(static_cast<std::int64_t>(std::stoll(bytes)));
        break;
      case fb::SqlType::kDouble:
        row_.emplace_back(std::stod(bytes));
        break;
      case fb::SqlType::kDate: {
        fb::Date date;
        std::sscanf(bytes.c_str(), "%d-%d-%d", &date.year, &date.month, &date.day);
        row_.emplace_back(date);
        break;
      }
      case fb::SqlType::kTime: {
        fb::Time time;
        std::sscanf(bytes.c_str(), "%d:%d:%d", &time.hour, &time.minute, &time.second);
        row_.emplace_back(time);
        break;
      }
      case fb::SqlType::kTimestamp: {
        fb::Timestamp stamp;
        double seconds = 0;
        std::sscanf(bytes.c_str(), "%d-%d-%d %d:%d:%lf", &stamp.date.year, &stamp.date.month, &stamp.date.day,
                    &stamp.time.hour, &stamp.time.minute, &seconds);
        // The seconds are read with their decimals and then split: 12.345 gives second 12 and
        // fraction 3450. Adding 0.5 rounds the fraction, as the subtraction may land just below
        // the whole number.
        stamp.time.second = static_cast<int>(seconds);
        stamp.time.fraction = static_cast<int>((seconds - stamp.time.second) * 10000 + 0.5);
        row_.emplace_back(stamp);
        break;
      }
      case fb::SqlType::kBlob:
        row_.emplace_back(fb::Bytes{std::move(bytes)});
        break;
      default:
        row_.emplace_back(std::move(bytes));
    }
  }
}

// Columns count from 0. A column past the end, or a call with no current row, gives the same null
// value as a database null.
fb::Value OdbcStatement::Get(std::size_t column) const {
  return column < row_.size() ? row_[column] : fb::Value();
}

std::int64_t OdbcStatement::RowsAffected() const {
  SQLLEN count = 0;
  // Drivers report -1 when the number of rows is not known; that, a failed call and a released
  // statement all give 0.
  return statement_ != SQL_NULL_HSTMT && SQL_SUCCEEDED(SQLRowCount(statement_, &count)) && count > 0 ? count
                                                                                                     : 0;
}

void OdbcStatement::Close() {
  if (statement_ != SQL_NULL_HSTMT) {
    // Ends the cursor but keeps the prepared statement and its bound parameters, so Execute can
    // run it again. Unlike SQLCloseCursor, this is no error when no cursor is open.
    SQLFreeStmt(statement_, SQL_CLOSE);
  }
  row_.clear();
}

}  // namespace qvs::odbc
