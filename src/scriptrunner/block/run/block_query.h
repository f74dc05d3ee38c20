#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "fb/statement.h"
#include "scriptrunner/block/run/row_into_vars.h"
#include "scriptrunner/block/syntax/connection_query.h"

namespace qvs {

class TQVSBlockConnection;

// A result a block keeps open between statements: a FOR SELECT loop's rows or a cursor's. A
// forward query reads one row at a time from the server, so a loop over any number of rows runs
// in bounded memory; a scrollable one reads all rows at its first move, since the client moves
// back and forth over them.
class TBlockQuery : public TConnectionQuery {
 public:
  TBlockQuery(const TQVSBlockConnection& connection, fb::Statement statement, bool scrollable);

  bool IsOpen() const override { return open_; }
  void Close() override;

  const TQVSBlockConnection& Connection() const { return *connection_; }
  const std::vector<fb::ColumnInfo>& Columns() const { return statement_.Columns(); }
  fb::Statement& Statement() { return statement_; }
  // The current row for copying into variables; valid while the query stays where it is.
  ResultRow Row() const;
  // Executes again from the first row.
  void Open();

  // Forward moves; false past the last row.
  bool Next();
  // Scrollable moves over the read rows; false when the target row does not exist.
  bool First();
  bool Last();
  bool Prior();
  // Moves by `distance` rows; returns how far it moved.
  std::size_t MoveBy(long distance);
  std::size_t RecordCount();

  bool HasRow() const { return has_row_; }
  fb::Value Get(std::size_t column) const;

 private:
  void ReadAll();

  const TQVSBlockConnection* connection_;
  fb::Statement statement_;
  bool scrollable_;
  bool open_ = false;
  bool has_row_ = false;
  std::optional<std::vector<std::vector<fb::Value>>> rows_;  // scrollable: every row once read
  long position_ = -1;                                       // scrollable: index into rows_
};

}  // namespace qvs
