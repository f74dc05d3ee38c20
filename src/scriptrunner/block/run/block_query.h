#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "fb/statement.h"
#include "scriptrunner/block/run/row_into_vars.h"
#include "scriptrunner/block/run/row_spool.h"
#include "scriptrunner/block/syntax/connection_query.h"

namespace qvs {

namespace odbc {
class OdbcStatement;
}  // namespace odbc

class TQVSBlockConnection;
class QueryStatement;

// How a query hands out its rows. A forward query reads one row at a time from the server; a
// scrollable one moves the server's scrollable cursor (its statement is prepared with
// `scrollable`), or, where the client cannot scroll over the network, moves over its rows read
// once into memory; a snapshot reads all rows when it opens into a temporary file and closes the
// server's cursor, so that a loop sees the rows as they were when it began (not the rows its own
// body inserts) and a COMMIT in its body leaves it running, in bounded memory either way.
enum class QueryMode { kForward, kScrollable, kSnapshot };

// A result a block keeps open between statements: a FOR SELECT loop's rows or a cursor's, on a
// Firebird connection or an ODBC one alike. An ODBC driver that gives no scrollable cursor has its
// rows read into memory, as a Firebird server over the network has.
class TBlockQuery : public TConnectionQuery {
 public:
  TBlockQuery(const TQVSBlockConnection& connection, fb::Statement statement, QueryMode mode);
  // An ODBC statement prepared from a text whose ":NAME" markers became "?"; `markers` names each
  // "?" in order.
  TBlockQuery(const TQVSBlockConnection& connection, std::unique_ptr<odbc::OdbcStatement> statement,
              std::vector<std::string> markers, QueryMode mode);
  ~TBlockQuery() override;
  TBlockQuery(const TBlockQuery&) = delete;  // row_ reads this query
  TBlockQuery& operator=(const TBlockQuery&) = delete;

  bool IsOpen() const override { return open_; }
  void Close() override;

  const TQVSBlockConnection& Connection() const { return *connection_; }
  const std::vector<fb::ColumnInfo>& Columns() const;
  // The Firebird statement of a query on a Firebird connection.
  fb::Statement& Statement();
  // The names of the ":NAME" markers, whose values SetParam takes by their position here.
  const std::vector<std::string>& ParamNames() const;
  void SetParam(std::size_t index, fb::Value value);
  // The current row for copying into variables; its values are valid while the query stays where
  // it is.
  const ResultRow& Row() const { return row_; }
  // Executes again from the first row.
  void Open();

  // Forward moves; false past the last row.
  bool Next();
  // Scrollable moves (`offset` of kAbsolute and kRelative); false when the row does not exist.
  // A move that finds none stays at the row nearest to where it went, the first or the last.
  bool Scroll(fb::FetchMove move, long offset = 0);

  bool HasRow() const { return has_row_; }
  // A forward move found no further row.
  bool PastEnd() const { return past_end_; }
  // The number of the current row, from 1; 0 before the first.
  std::int32_t RecNo();
  fb::Value Get(std::size_t column) const;
  // A SMALLINT, INTEGER or BIGINT column of scale 0 as an integer, none for NULL.
  std::optional<std::int64_t> GetInteger(std::size_t column) const;

 private:
  void Spool();
  TBlockQuery(const TQVSBlockConnection& connection, std::unique_ptr<QueryStatement> statement,
              QueryMode mode);
  // None when the cursor turns out not to scroll.
  std::optional<bool> ServerScroll(fb::FetchMove move, long offset);
  // Reads the result again into memory, for a connection whose cursor cannot scroll.
  void BufferRows();
  bool BufferedScroll(fb::FetchMove move, long offset);
  // The rows of a scrollable result, counted once; the cursor comes back to where it was.
  long CountRows();

  const TQVSBlockConnection* connection_;
  std::unique_ptr<QueryStatement> statement_;
  QueryMode mode_;
  std::unique_ptr<RowSpool> spool_;  // snapshot: the rows read when it opened
  std::vector<fb::Value> spooled_;   // snapshot: the current row
  bool open_ = false;
  bool has_row_ = false;
  bool past_end_ = false;
  std::int32_t rec_no_ = 0;
  // Scrollable: the current row from the first (1 = first) or, after a move from the end, from
  // the last (-1 = last); 0 before the first row.
  long position_ = 0;
  std::optional<long> row_count_;                                // scrollable, once counted
  std::optional<std::vector<std::vector<fb::Value>>> buffered_;  // scrollable over the network
  ResultRow row_;  // reads through Get: made once, not on every row
};

// A query of the connection's kind on `sql` (":NAME" markers bound through SetParam), prepared and
// not yet opened; on Firebird in the connection's transaction.
std::unique_ptr<TBlockQuery> NewBlockQuery(const TQVSBlockConnection& connection, const std::string& sql,
                                           QueryMode mode);

}  // namespace qvs
