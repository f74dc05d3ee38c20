#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fb/blob.h"
#include "fb/sql_type.h"
#include "fb/value.h"

namespace fb {

class Transaction;
struct StatementCore;

enum class StatementType {
  kSelect,
  kInsert,
  kUpdate,
  kDelete,
  kDdl,
  kGetSegment,
  kPutSegment,
  kExecProcedure,
  kStartTransaction,
  kCommit,
  kRollback,
  kSelectForUpdate,
  kSetGenerator,
  kSavepoint,
  kUnknown,
};

struct ColumnInfo {
  std::string name;      // field name
  std::string alias;     // name shown for the column
  std::string relation;  // table or view, "" for expressions
  std::string owner;
  SqlType type = SqlType::kUnset;
  int sub_type = 0;
  int scale = 0;
  unsigned length = 0;   // bytes
  unsigned charset = 0;  // Firebird character set id (OCTETS = 1)
  bool nullable = true;
};

struct StatementOptions {
  // Turn ":NAME" into parameters; off for text where ':' must stay as it is.
  bool named_params = true;
  // A SELECT opens a cursor that moves both ways (FetchScroll).
  bool scrollable = false;
  // Text a user typed: its literals may hold anything, so statement logs show none of them.
  bool typed_by_hand = false;
};

enum class FetchMove { kNext, kPrior, kFirst, kLast, kAbsolute, kRelative };

// A prepared statement bound to a transaction, which it starts on demand. Parameters are set by name
// (case-insensitive; a repeated name is one parameter) or by index; they keep their values between
// executions. After Execute, a SELECT has an open forward cursor (Fetch); other statements with
// outputs (EXECUTE PROCEDURE, RETURNING) have their single row ready to read.
class Statement {
 public:
  Statement(Transaction& transaction, std::string_view sql, StatementOptions options = {});
  Statement(Statement&&) noexcept;
  Statement& operator=(Statement&&) noexcept;
  ~Statement();

  const std::string& sql() const;  // as given
  // Still prepared, and on the attachment of `transaction`: Execute(transaction) may run it.
  bool Usable(const Transaction& transaction) const;
  const std::string& prepared_sql() const;  // with positional markers
  StatementType Type() const;
  // Plan text; detailed gives the explained form.
  std::string Plan(bool detailed = false) const;

  // Distinct parameters (see ParsedSql) and their server-side description.
  std::size_t ParamCount() const;
  const std::vector<std::string>& ParamNames() const;
  // Metadata of the first marker of each parameter.
  const std::vector<ColumnInfo>& Params() const;
  std::optional<std::size_t> FindParam(std::string_view name) const;
  // Throws fb::Error for an unknown name.
  void SetParam(std::string_view name, Value value);
  void SetParam(std::size_t index, Value value);
  const Value& Param(std::size_t index) const;
  // Sets every parameter to NULL.
  void ClearParams();

  const std::vector<ColumnInfo>& Columns() const;
  std::size_t ColumnCount() const;
  // Matches the alias first, then the field name, case-insensitive.
  std::optional<std::size_t> FindColumn(std::string_view name) const;
  std::size_t ColumnIndex(std::string_view name) const;  // throws for an unknown name

  // Executes in the bound transaction (or another one of the same attachment).
  void Execute();
  void Execute(Transaction& transaction);
  // Next row of the cursor; false at the end (the cursor is then closed).
  bool Fetch();
  // Scrollable cursors: the row the move reaches (`offset` for kAbsolute, counted from 1, negative
  // from the end, and for kRelative); false where there is none, and the cursor stays open.
  bool FetchScroll(FetchMove move, int offset = 0);
  bool HasCursor() const;
  void Close();
  // Rows inserted, updated and deleted by the last execution.
  std::uint64_t RowsAffected() const;

  // Current row. Blobs are read whole: text blobs (sub-type 1) as UTF-8 text, others as Bytes,
  // decoded by the filter registered for their sub-type.
  bool IsNull(std::size_t column) const;
  Value Get(std::size_t column) const;
  Value Get(std::string_view column) const { return Get(ColumnIndex(column)); }
  // The integer of a SMALLINT, INTEGER or BIGINT column of scale 0, none for NULL; read without a
  // Value, for the callers that copy a row at a time. Throws fb::Error for another column.
  std::optional<std::int64_t> GetInteger(std::size_t column) const;
  // Blob column access without reading it whole.
  std::optional<BlobId> GetBlobId(std::size_t column) const;
  // raw: the stored bytes, bypassing the sub-type's filter.
  BlobReader OpenBlob(std::size_t column, bool raw = false) const;

  const std::shared_ptr<StatementCore>& core() const { return core_; }

 private:
  std::shared_ptr<StatementCore> core_;
};

}  // namespace fb
