/*
 * Runs one query of a block and hands out its rows, hiding whether a Firebird or an ODBC statement
 * lies underneath. NewBlockQuery builds the query, parameters are set, Open executes it, and Next
 * or Scroll choose the row that Get then reads. A forward query reads straight from the cursor, a
 * snapshot copies all rows at Open, and a scrollable one moves the server's cursor until that is
 * refused, then works on rows in memory. The moves share has_row_, past_end_ and the position, and
 * Close resets them.
 */
#include "scriptrunner/block/run/block_query.h"

#include <algorithm>
#include <climits>
#include <exception>
#include <stdexcept>
#include <string>
#include <utility>

#include "fb/error.h"
#include "fb/sql_params.h"
#include "scriptrunner/block/run/block_connection.h"
#include "scriptrunner/odbc/odbc_database.h"

namespace qvs {

// The statement under a TBlockQuery: what it asks of a Firebird statement and of an ODBC one.
class QueryStatement {
 public:
  virtual ~QueryStatement() = default;
  virtual const std::vector<fb::ColumnInfo>& Columns() const = 0;
  virtual const std::vector<std::string>& ParamNames() const = 0;
  virtual void SetParam(std::size_t index, fb::Value value) = 0;
  virtual void Execute() = 0;
  virtual bool HasCursor() const = 0;
  virtual bool Fetch() = 0;
  // None when the cursor cannot scroll.
  virtual std::optional<bool> FetchScroll(fb::FetchMove move, int offset) = 0;
  virtual fb::Value Get(std::size_t column) const = 0;
  virtual std::optional<std::int64_t> GetInteger(std::size_t column) const {
    const fb::Value value = Get(column);
    return value.IsNull() ? std::nullopt : std::optional(value.AsInt64());
  }
  virtual void Close() = 0;
  // Null marks a statement that is not Firebird's; TBlockQuery::Statement turns it into an
  // exception.
  virtual fb::Statement* Firebird() { return nullptr; }
};

namespace {

class FirebirdQueryStatement : public QueryStatement {
 public:
  explicit FirebirdQueryStatement(fb::Statement statement) : statement_(std::move(statement)) {}
  const std::vector<fb::ColumnInfo>& Columns() const override { return statement_.Columns(); }
  const std::vector<std::string>& ParamNames() const override { return statement_.ParamNames(); }
  void SetParam(std::size_t index, fb::Value value) override { statement_.SetParam(index, std::move(value)); }
  void Execute() override { statement_.Execute(); }
  bool HasCursor() const override { return statement_.HasCursor(); }
  bool Fetch() override { return statement_.Fetch(); }
  std::optional<bool> FetchScroll(fb::FetchMove move, int offset) override {
    try {
      return statement_.FetchScroll(move, offset);
    } catch (const fb::Error& error) {
      // The client moves a cursor over the network only forward.
      if (!error.HasGdsCode(fb::kGdsFeatureNotSupported)) {
        throw;
      }
      // The empty result is not "no row": it makes TBlockQuery::Scroll switch to rows in memory.
      return std::nullopt;
    }
  }
  fb::Value Get(std::size_t column) const override { return statement_.Get(column); }
  std::optional<std::int64_t> GetInteger(std::size_t column) const override {
    return statement_.GetInteger(column);
  }
  void Close() override { statement_.Close(); }
  fb::Statement* Firebird() override { return &statement_; }

 private:
  fb::Statement statement_;
};

class OdbcQueryStatement : public QueryStatement {
 public:
  OdbcQueryStatement(std::unique_ptr<odbc::OdbcStatement> statement, std::vector<std::string> markers)
      : statement_(std::move(statement)), markers_(std::move(markers)) {}
  const std::vector<fb::ColumnInfo>& Columns() const override { return statement_->Columns(); }
  const std::vector<std::string>& ParamNames() const override { return markers_; }
  void SetParam(std::size_t index, fb::Value value) override {
    // An index past the parameters the driver reports is ignored instead of passed on.
    if (index < statement_->ParamCount()) {
      statement_->SetParam(index, value);
    }
  }
  void Execute() override {
    statement_->Execute();
    // A statement without result columns has no cursor, which keeps the callers that test
    // HasCursor from fetching.
    open_ = !statement_->Columns().empty();
  }
  bool HasCursor() const override { return open_; }
  bool Fetch() override { return statement_->Fetch(); }
  std::optional<bool> FetchScroll(fb::FetchMove move, int offset) override {
    if (!statement_->Scrollable()) {
      return std::nullopt;
    }
    return statement_->FetchScroll(move, offset);
  }
  fb::Value Get(std::size_t column) const override { return statement_->Get(column); }
  void Close() override {
    statement_->Close();
    open_ = false;
  }

 private:
  std::unique_ptr<odbc::OdbcStatement> statement_;
  std::vector<std::string> markers_;
  bool open_ = false;
};

}  // namespace

TBlockQuery::TBlockQuery(const TQVSBlockConnection& connection, fb::Statement statement, QueryMode mode)
    : TBlockQuery(connection, std::make_unique<FirebirdQueryStatement>(std::move(statement)), mode) {}

TBlockQuery::TBlockQuery(const TQVSBlockConnection& connection,
                         std::unique_ptr<odbc::OdbcStatement> statement, std::vector<std::string> markers,
                         QueryMode mode)
    : TBlockQuery(connection, std::make_unique<OdbcQueryStatement>(std::move(statement), std::move(markers)),
                  mode) {}

// Both public constructors end here. The initialiser of row_ reads statement_, so the class must
// declare statement_ first. The lambda holds this, so the query must stay at its address as long
// as row_ is used.
TBlockQuery::TBlockQuery(const TQVSBlockConnection& connection, std::unique_ptr<QueryStatement> statement,
                         QueryMode mode)
    : connection_(&connection),
      statement_(std::move(statement)),
      mode_(mode),
      row_{statement_->Columns(), [this](std::size_t column) { return Get(column); }} {}

// Defined here because deleting a QueryStatement needs the complete class, which only this file
// has.
TBlockQuery::~TBlockQuery() = default;

const std::vector<fb::ColumnInfo>& TBlockQuery::Columns() const {
  return statement_->Columns();
}

fb::Statement& TBlockQuery::Statement() {
  fb::Statement* statement = statement_->Firebird();
  if (statement == nullptr) {
    throw std::logic_error("A Firebird statement was asked of a query on an ODBC connection");
  }
  return *statement;
}

const std::vector<std::string>& TBlockQuery::ParamNames() const {
  return statement_->ParamNames();
}

void TBlockQuery::SetParam(std::size_t index, fb::Value value) {
  statement_->SetParam(index, std::move(value));
}

void TBlockQuery::Open() {
  // Drops the rows, counts and position of an earlier run, so a query can be opened again. If
  // Execute then throws, open_ stays false.
  Close();
  statement_->Execute();
  open_ = true;
  if (mode_ == QueryMode::kSnapshot) {
    Spool();
  }
}

// Copies the whole result and closes the cursor, so that later reads no longer depend on it.
// Rewind is needed before the first Next because the spool has just been written to its end.
void TBlockQuery::Spool() {
  spool_ = std::make_unique<RowSpool>();
  std::vector<fb::Value> row;
  while (statement_->HasCursor() && statement_->Fetch()) {
    row.clear();
    for (std::size_t i = 0; i < statement_->Columns().size(); ++i) {
      row.push_back(statement_->Get(i));
    }
    spool_->Add(row);
  }
  if (statement_->HasCursor()) {
    statement_->Close();
  }
  spool_->Rewind();
}

void TBlockQuery::Close() {
  try {
    if (statement_->HasCursor()) {
      statement_->Close();
    }
  } catch (const std::exception&) {
    // the transaction ended under the cursor; the server closed it already
  }
  // Reset outside the try block, so the query counts as closed even when closing the cursor
  // failed.
  open_ = false;
  has_row_ = false;
  past_end_ = false;
  rec_no_ = 0;
  spool_.reset();
  spooled_.clear();
  position_ = 0;
  row_count_.reset();
  buffered_.reset();
}

bool TBlockQuery::Next() {
  if (!open_) {
    return false;
  }
  if (mode_ == QueryMode::kScrollable) {
    return Scroll(fb::FetchMove::kNext);
  }
  if (mode_ == QueryMode::kSnapshot) {
    has_row_ = spool_ != nullptr && spool_->Next(spooled_);
  } else {
    has_row_ = statement_->HasCursor() && statement_->Fetch();
  }
  // Counts only rows delivered: after three rows a fourth call leaves rec_no_ at 3 and sets
  // past_end_.
  rec_no_ += has_row_ ? 1 : 0;
  past_end_ = !has_row_;
  return has_row_;
}

namespace {

// Where a scrollable move goes, counted as the cursor's position is (see position_).
long TargetPosition(fb::FetchMove move, long from, long offset) {
  // Positive positions count from the first row, negative ones from the last, and 0 is before the
  // first row. The last row is -1 because the row count is not known here; a step back from it
  // gives -2.
  switch (move) {
    case fb::FetchMove::kNext:
      return from + 1;
    case fb::FetchMove::kPrior:
      return from - 1;
    case fb::FetchMove::kFirst:
      return 1;
    case fb::FetchMove::kLast:
      return -1;
    case fb::FetchMove::kAbsolute:
      return offset;
    case fb::FetchMove::kRelative:
      return from + offset;
  }
  return 0;
}

// Tells at which end a move that found no row stops. Absolute 99 in five rows ends at the last
// row, absolute 0 or -99 at the first.
bool MovesForward(fb::FetchMove move, long offset) {
  switch (move) {
    case fb::FetchMove::kNext:
    case fb::FetchMove::kLast:
      return true;
    case fb::FetchMove::kAbsolute:
      return offset > 0;
    case fb::FetchMove::kRelative:
      return offset >= 0;
    default:
      return false;
  }
}

}  // namespace

bool TBlockQuery::Scroll(fb::FetchMove move, long offset) {
  if (!open_ || mode_ != QueryMode::kScrollable) {
    return false;
  }
  if (!buffered_) {
    // This tests whether the server answered at all, not whether it found a row: a contained false
    // is a final answer and is returned. Only an empty result leads to buffering, which then lasts
    // until Close.
    if (const std::optional<bool> found = ServerScroll(move, offset)) {
      return *found;
    }
    BufferRows();
  }
  return BufferedScroll(move, offset);
}

std::optional<bool> TBlockQuery::ServerScroll(fb::FetchMove move, long offset) {
  if (!statement_->HasCursor()) {
    return false;
  }
  // The statement takes an int; a plain cast of a larger offset could change its sign and so the
  // direction.
  const int wanted = static_cast<int>(std::clamp<long>(offset, INT_MIN, INT_MAX));
  const std::optional<bool> found = statement_->FetchScroll(move, wanted);
  if (!found) {
    return std::nullopt;
  }
  if (*found) {
    position_ = TargetPosition(move, position_, offset);
    has_row_ = true;
    past_end_ = false;
    return true;
  }
  // As a dataset does: a move past either end stays on the row at that end.
  const bool forward = MovesForward(move, offset);
  // The failed move left the cursor off the rows, so it is put on the row at the end it ran past.
  // If that fails too, there are no rows and the position becomes 0. The result is still false
  // although has_row_ may be true; past_end_ tells the two ends apart.
  has_row_ =
      statement_->FetchScroll(forward ? fb::FetchMove::kLast : fb::FetchMove::kFirst, 0).value_or(false);
  position_ = !has_row_ ? 0 : forward ? -1 : 1;
  past_end_ = forward;
  return false;
}

// Executes the query a second time and reads it forward into memory, for a cursor that refuses to
// scroll. The caller must follow with BufferedScroll, which sets has_row_ for the new position.
void TBlockQuery::BufferRows() {
  const long at = position_;
  statement_->Close();
  statement_->Execute();
  // Set even when no row follows, so an empty result also counts as buffered and is not executed
  // again.
  buffered_.emplace();
  while (statement_->HasCursor() && statement_->Fetch()) {
    std::vector<fb::Value> row;
    row.reserve(statement_->Columns().size());
    for (std::size_t i = 0; i < statement_->Columns().size(); ++i) {
      row.push_back(statement_->Get(i));
    }
    buffered_->push_back(std::move(row));
  }
  const long count = static_cast<long>(buffered_->size());
  // Turns the old position into one counted from the first row: with five rows, 3 stays 3 and -1
  // becomes 5 + 1 - 1 = 5. The limits keep it within the new result, should that be shorter.
  position_ = at >= 0 ? std::min(at, count) : std::max(count + 1 + at, 0L);
}

bool TBlockQuery::BufferedScroll(fb::FetchMove move, long offset) {
  const long count = static_cast<long>(buffered_->size());
  long target = TargetPosition(move, position_, offset);
  if (target < 0) {
    // With five rows an absolute move to -2 becomes -2 + 6 = 4, the last row but one.
    target += count + 1;
  }
  if (target >= 1 && target <= count) {
    position_ = target;
    has_row_ = true;
    past_end_ = false;
    return true;
  }
  const bool forward = MovesForward(move, offset);
  // A miss stays on a row, as in ServerScroll: kNext on row 5 of 5 aims at 6, stays at 5 and sets
  // past_end_.
  position_ = count == 0 ? 0 : forward ? count : 1;
  has_row_ = count > 0;
  past_end_ = forward;
  return false;
}

// Walks the whole cursor once and keeps the count until Close. The walk moves the cursor, so it is
// put back at position_ before returning, which also works for positions counted from the end.
long TBlockQuery::CountRows() {
  if (!row_count_) {
    long count = 0;
    if (statement_->FetchScroll(fb::FetchMove::kFirst, 0).value_or(false)) {
      count = 1;
      while (statement_->FetchScroll(fb::FetchMove::kNext, 0).value_or(false)) {
        ++count;
      }
    }
    row_count_ = count;
    // Position 0 goes back to before the first row.
    has_row_ = statement_->FetchScroll(fb::FetchMove::kAbsolute, static_cast<int>(position_)).value_or(false);
  }
  return *row_count_;
}

std::int32_t TBlockQuery::RecNo() {
  // A buffered or non-negative position already is the record number; only one counted from the
  // end needs the row count.
  if (mode_ != QueryMode::kScrollable || buffered_ || position_ >= 0) {
    return mode_ == QueryMode::kScrollable ? static_cast<std::int32_t>(position_) : rec_no_;
  }
  // For the last of five rows, -1 + 5 + 1 = 5. Storing the result spares later calls the
  // conversion until a move counts from the end again.
  position_ += CountRows() + 1;
  return static_cast<std::int32_t>(position_);
}

fb::Value TBlockQuery::Get(std::size_t column) const {
  // Before the first row, after a failed Next and after Close the caller gets an empty value; the
  // reads below rely on a current row.
  if (!has_row_) {
    return {};
  }
  if (mode_ == QueryMode::kSnapshot) {
    return spooled_.at(column);
  }
  if (buffered_) {
    // Positions start at 1 and the vector at 0; has_row_ is set only when the position lies within
    // the buffered rows.
    return (*buffered_)[static_cast<std::size_t>(position_ - 1)].at(column);
  }
  return statement_->Get(column);
}

std::optional<std::int64_t> TBlockQuery::GetInteger(std::size_t column) const {
  // A forward query's row is in the statement; the others hold values already.
  if (has_row_ && mode_ == QueryMode::kForward) {
    return statement_->GetInteger(column);
  }
  const fb::Value value = Get(column);
  return value.IsNull() ? std::nullopt : std::optional(value.AsInt64());
}

std::unique_ptr<TBlockQuery> NewBlockQuery(const TQVSBlockConnection& connection, const std::string& sql,
                                           QueryMode mode) {
  const bool scrollable = mode == QueryMode::kScrollable;
  if (!connection.IsOdbc()) {
    // Whether the cursor can scroll is settled when the statement is created, so the mode must be
    // known here and not first at Open.
    fb::Statement statement(connection.Transaction(), sql, fb::StatementOptions{.scrollable = scrollable});
    return std::make_unique<TBlockQuery>(connection, std::move(statement), mode);
  }
  // The driver knows only "?": each ":NAME" becomes one, and keeps its name for binding.
  const fb::ParsedSql parsed = fb::ParseNamedParams(sql);
  std::vector<std::string> markers;
  for (const std::size_t slot : parsed.slots) {
    // One entry for each "?", in order, repeats included: ":A, :B, :A" gives A, B, A, so a value
    // for A has to be set at both indexes.
    markers.push_back(parsed.names[slot]);
  }
  if (!connection.Connected()) {
    throw std::runtime_error("There is no active connection.");
  }
  return std::make_unique<TBlockQuery>(connection, connection.PrepareOdbc(parsed.sql, {}, scrollable),
                                       std::move(markers), mode);
}

}  // namespace qvs
