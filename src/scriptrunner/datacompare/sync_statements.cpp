/*
 * Builds the text of each synchronisation statement from the rows of the two sides, one pair at a
 * time. BeginPair sets the columns and table that Delete, Insert and Update then rely on. These
 * turn cells into SQL through FieldValueToSQL, which hands BLOBs, and bytes that cannot be written
 * as hexadecimal, to BlobValueToSQL. That method may add parameters to the statement or mark it as
 * using the BLOB file, so the same SyncStatement is passed down through every call that builds it.
 */
#include "scriptrunner/datacompare/sync_statements.h"

#include "base/text/utf8.h"
#include "fb/charsets.h"
#include "scriptrunner/toolbox/sql_literals.h"
#include "sql/format/sql_quoting.h"

namespace qvs {
namespace {

bool IsTextColumn(const fb::ColumnInfo& column) {
  return column.type == fb::SqlType::kText || column.type == fb::SqlType::kVarying;
}

bool IsTextBlob(const fb::ColumnInfo& column) {
  return column.type == fb::SqlType::kBlob && column.sub_type == fb::kBlobSubTypeText;
}

// Works for values held as text or as bytes; a BLOB id has to be read from its side first. The
// view points into the value and must not outlive it.
std::string_view InMemory(const fb::Value& value) {
  if (const auto* text = std::get_if<std::string>(&value.storage())) {
    return *text;
  }
  return value.Get<fb::Bytes>().data;
}

// The value a parameter takes: text for text, bytes for everything else, and for text of no
// character set that holds bytes a UTF-8 connection would refuse.
fb::Value ParamValue(std::string content, const fb::ColumnInfo& column) {
  if (IsTextBlob(column) && base::IsValidUtf8(content)) {
    return fb::Value(std::move(content));
  }
  return fb::Value(fb::Bytes{std::move(content)});
}

}  // namespace

SyncStatementWriter::SyncStatementWriter(LiteralSettings settings, SyncScriptFiles* files,
                                         ComparisonSide& master)
    : settings_(settings), files_(files), master_(master) {}

// Only a pointer to the columns is kept, so they must stay alive and in place while statements of
// the pair are written. The cached INSERT head names the previous pair's table and columns and has
// to go.
void SyncStatementWriter::BeginPair(const PairColumns& columns, std::string target_table) {
  columns_ = &columns;
  target_table_ = std::move(target_table);
  insert_head_.clear();
}

// The limit itself is already too long: with a limit of 100, content of 99 bytes is returned and
// content of 100 gives no value. A BLOB is read only up to the limit, so a huge one is not loaded
// just to be turned down.
std::optional<std::string> SyncStatementWriter::ContentBelow(const fb::Value& value,
                                                             const fb::ColumnInfo& column,
                                                             std::int64_t limit) {
  if (!value.Is<fb::BlobId>()) {
    const std::string_view content = InMemory(value);
    return static_cast<std::int64_t>(content.size()) < limit ? std::optional<std::string>(content)
                                                             : std::nullopt;
  }
  std::optional<fb::Value> read;
  {
    // The lock covers the read alone; the length check and the copy below work on a local value.
    std::lock_guard lock(master_.Lock());
    read = master_.ReadBlobUpTo(value.Get<fb::BlobId>(), column, static_cast<std::uint64_t>(limit));
  }
  // Decoded text may be longer than the stored bytes.
  if (!read || static_cast<std::int64_t>(InMemory(*read).size()) >= limit) {
    return std::nullopt;
  }
  return std::string(InMemory(*read));
}

std::string SyncStatementWriter::WholeContent(const fb::Value& value, const fb::ColumnInfo& column) {
  if (!value.Is<fb::BlobId>()) {
    return std::string(InMemory(value));
  }
  std::string content;
  const std::unique_ptr<BlobPieces> pieces = master_.OpenBlob(value.Get<fb::BlobId>(), column);
  while (std::optional<std::string> piece = pieces->Next()) {
    content += *piece;
  }
  return content;
}

// Tries the forms in order: a short hexadecimal literal in the statement itself, then a parameter
// for the online worker, then the BLOB file. With both outputs active a long value is stored
// twice, as a parameter and in the BLOB file, and the text carries the file reference. Values
// written as hexadecimal count as BLOB values too.
std::string SyncStatementWriter::BlobValueToSQL(const fb::Value& value, const fb::ColumnInfo& column,
                                                SyncStatement& statement) {
  ++blob_values_written_;
  const bool octets_text = IsTextColumn(column);
  if (settings_.to_file && !octets_text && settings_.blobs_as_hex && settings_.blob_hex_limit > 0) {
    if (std::optional<std::string> content = ContentBelow(value, column, settings_.blob_hex_limit)) {
      // Text comes as UTF-8; the introducer says so, whatever the connection's character set. Text of
      // no character set may hold any bytes, which go as bytes.
      return (IsTextBlob(column) && base::IsValidUtf8(*content) ? "_UTF8 " : "") + HexLiteral(*content);
    }
  }
  std::optional<std::string> content;
  // A parameter needs the whole content in memory. It is kept in a local so that the file branch
  // below can write it without reading the BLOB a second time.
  if (settings_.sync_online) {
    content = WholeContent(value, column);
    statement.params.push_back({column.type, ParamValue(*content, column)});
  }
  if (!settings_.to_file) {
    // The parameter was appended just above, so the size is its number counted from 1: the second
    // BLOB value of a statement becomes :blob2.
    return (octets_text ? ":octets" : ":blob") + std::to_string(statement.params.size());
  }
  files_->BeginBlob();
  if (content) {
    files_->WriteBlob(*content);
  } else if (value.Is<fb::BlobId>()) {
    // Without an online worker the BLOB goes to the file piece by piece and is never held whole.
    const std::unique_ptr<BlobPieces> pieces = master_.OpenBlob(value.Get<fb::BlobId>(), column);
    while (std::optional<std::string> piece = pieces->Next()) {
      files_->WriteBlob(*piece);
    }
  } else {
    files_->WriteBlob(InMemory(value));
  }
  statement.uses_blob_file = true;
  return files_->EndBlob();
}

// `column` describes the side the value was read from and `other` the side it is matched with. The
// first picks the kind of literal; the second adjusts it where the two types differ.
std::string SyncStatementWriter::FieldValueToSQL(const fb::Value& value, const fb::ColumnInfo& column,
                                                 const fb::ColumnInfo& other, SyncStatement& statement) {
  if (value.IsNull()) {
    return "NULL";
  }
  switch (column.type) {
    case fb::SqlType::kText:
    case fb::SqlType::kVarying:
      // Bytes, and text of no character set that is no UTF-8, which the UTF-8 script would refuse.
      if (value.Is<fb::Bytes>() || other.charset == fb::kCharsetOctets ||
          !base::IsValidUtf8(value.Get<std::string>())) {
        return settings_.hex_octets ? HexLiteral(InMemory(value)) : BlobValueToSQL(value, column, statement);
      }
      return QuoteSQLString(value.Get<std::string>());
    case fb::SqlType::kDate:
      return QuoteSQLString(DateLiteralText(value.Get<fb::Date>()));
    case fb::SqlType::kTime:
      return QuoteSQLString(TimeLiteralText(value.Get<fb::Time>(), settings_.include_milliseconds));
    case fb::SqlType::kTimestamp: {
      const fb::Timestamp& stamp = value.Get<fb::Timestamp>();
      // A timestamp matched with a DATE column is written without its time, so 2020-05-01 13:45
      // gives only the date part.
      if (other.type == fb::SqlType::kDate) {
        return QuoteSQLString(DateLiteralText(stamp.date));
      }
      return QuoteSQLString(DateLiteralText(stamp.date) + " " +
                            TimeLiteralText(stamp.time, settings_.include_milliseconds));
    }
    case fb::SqlType::kBlob:
      return BlobValueToSQL(value, column, statement);
    default:
      return NumberLiteral(value);
  }
}

// The outermost parentheses are left to the caller; only the joints between columns are written
// here. Two key columns A and B give A = 1) AND (B IS NULL, which the caller's brackets complete.
// `row` and `columns` must come from the same side, with the key columns first.
std::string SyncStatementWriter::KeyConditions(const fb::Value* row,
                                               const std::vector<fb::ColumnInfo>& columns,
                                               SyncStatement& statement) {
  std::string conditions;
  for (std::size_t i = 0; i < columns_->key_count; ++i) {
    conditions += (i > 0 ? ") AND (" : "") + columns_->names[i];
    // A NULL key is found by IS NULL: "= NULL" is true for no row.
    conditions += row[i].IsNull()
                      ? std::string(" IS NULL")
                      : " = " + FieldValueToSQL(row[i], columns[i], columns_->target[i], statement);
  }
  return conditions;
}

SyncStatement SyncStatementWriter::Delete(const fb::Value* target_row) {
  SyncStatement statement;
  statement.kind = SyncStatementKind::kDelete;
  statement.text = "DELETE FROM " + target_table_ + "\r\nWHERE (" +
                   KeyConditions(target_row, columns_->target, statement) + ");\r\n";
  return statement;
}

// Since the head is reused, `update_or_insert` takes effect only in the first call of a pair and
// must not change until the next BeginPair.
SyncStatement SyncStatementWriter::Insert(const fb::Value* master_row, bool update_or_insert) {
  const PairColumns& columns = *columns_;
  if (insert_head_.empty()) {
    std::string names;
    for (std::size_t i = 0; i < columns.names.size(); ++i) {
      if (columns.written[i]) {
        // The separator depends on what has been written so far, not on the index, because leading
        // columns may be skipped. The values below skip the same columns, which keeps both lists
        // aligned.
        names += (names.empty() ? "" : ", ") + columns.names[i];
      }
    }
    insert_head_ = std::string(update_or_insert ? "UPDATE OR " : "") + "INSERT INTO " + target_table_ + " (" +
                   names + ")";
  }
  SyncStatement statement;
  statement.kind = SyncStatementKind::kInsert;
  std::string values;
  for (std::size_t i = 0; i < columns.names.size(); ++i) {
    if (columns.written[i]) {
      values += (values.empty() ? "" : ", ") +
                FieldValueToSQL(master_row[i], columns.master[i], columns.target[i], statement);
    }
  }
  statement.text = insert_head_ + "\r\n  VALUES (" + values + ");\r\n";
  return statement;
}

// The result stands inside an SQL comment, so it must not contain the characters that end one;
// `trimmed` tells the caller that it was cut for that reason.
std::string SyncStatementWriter::OldValueText(const fb::Value& value, std::size_t column, bool& trimmed) {
  trimmed = false;
  if (value.IsNull()) {
    return "NULL";
  }
  const fb::ColumnInfo& info = columns_->target[column];
  if (info.type == fb::SqlType::kBlob) {
    return "(BLOB)";
  }
  // Old values are shown, never stored: OCTETS text as hexadecimal, whatever the target reads.
  const bool octets = value.Is<fb::Bytes>() || columns_->master[column].charset == fb::kCharsetOctets;
  std::string text = octets ? HexLiteral(InMemory(value)) : [&] {
    SyncStatement unused;
    return FieldValueToSQL(value, info, columns_->master[column], unused);
  }();
  if (const std::size_t end = text.find("*/"); end != std::string::npos) {
    text = text.substr(0, end) + "...'";
    trimmed = true;
  }
  return text;
}

SyncStatement SyncStatementWriter::Update(const fb::Value* master_row, const fb::Value* target_row,
                                          const std::vector<std::size_t>& changed) {
  const PairColumns& columns = *columns_;
  SyncStatement statement;
  statement.kind = SyncStatementKind::kUpdate;
  std::string text = "UPDATE " + target_table_ + "\r\nSET ";
  for (std::size_t n = 0; n < changed.size(); ++n) {
    const std::size_t i = changed[n];
    const bool last = n + 1 == changed.size();
    // The comma comes directly after the value, ahead of the old value's comment, and the last
    // assignment has none.
    text += columns.names[i] + " = " +
            FieldValueToSQL(master_row[i], columns.master[i], columns.target[i], statement) +
            (last ? "" : ",");
    if (settings_.include_old_values && settings_.to_file) {
      bool trimmed = false;
      const std::string old = OldValueText(target_row[i], i, trimmed);
      text += "\r\n    /* OLD." + columns.names[i] + (trimmed ? " (trimmed)" : "") + " = " + old + " */";
    }
    if (!last) {
      text += "\r\n    ";
    }
  }
  // A key that the target's collation pairs with the master's but spells otherwise is found by the
  // target's spelling: equal to the server either way, and the statement reads as the change it is.
  const bool key_changed = !changed.empty() && changed.front() < columns.key_count;
  // `changed` must be in ascending order, because only its first entry is tested against the key.
  // With two key columns, {1, 4} selects the target's key values, while {3, 4} leaves the key
  // alone and uses the master's. The conditions come after the SET list, so their parameters are
  // numbered after those of the new values.
  text += "\r\nWHERE (" +
          (key_changed ? KeyConditions(target_row, columns.target, statement)
                       : KeyConditions(master_row, columns.master, statement)) +
          ");\r\n\r\n";
  statement.text = std::move(text);
  return statement;
}

}  // namespace qvs
