/*
 * Turns the results of Firebird and ODBC queries into datasets with typed fields, and keeps the
 * named ones for a block. Column descriptions are first mapped to field definitions; then the rows
 * are either all copied into a memory table or pulled from the query one at a time. Both ways see
 * the query only through two callbacks, one that fetches a row and one that reads a column, so
 * both kinds of statement share the code. Named datasets are found by upper-cased name or by
 * integer handle, and a refill keeps both.
 */
#include "scriptrunner/block/run/block_datasets.h"

#include <algorithm>
#include <functional>

#include "base/text/ascii_case.h"
#include "data/field.h"
#include "fb/charsets.h"
#include "scriptrunner/block/vm/variant_text.h"
#include "scriptrunner/odbc/odbc_database.h"
#include "scriptrunner/toolbox/fb_types.h"

namespace qvs {
namespace {

// Fields count characters; the server gives bytes in the column's character set.
int CharLength(const fb::ColumnInfo& column) {
  // An unknown or single-byte character set counts as one byte per character, which also keeps the
  // divisor above zero. A column of 40 bytes at four bytes per character gives 10.
  const fb::CharsetInfo* charset = fb::FindCharset(static_cast<int>(column.charset));
  const int bytes_per_char = charset != nullptr && charset->bytes_per_char > 1 ? charset->bytes_per_char : 1;
  return static_cast<int>(column.length) / bytes_per_char;
}

data::MemTable::FieldDef DefOf(const fb::ColumnInfo& column) {
  data::MemTable::FieldDef def;
  def.name = column.alias.empty() ? column.name : column.alias;
  // Firebird describes decimals with a negative scale, while the field wants the number of digits:
  // NUMERIC(9,2) arrives as -2 and becomes 2.
  def.scale = -column.scale;
  switch (column.type) {
    case fb::SqlType::kText:
    case fb::SqlType::kVarying:
      def.kind = data::FieldKind::kString;
      def.size = CharLength(column);
      break;
    case fb::SqlType::kShort:
    case fb::SqlType::kLong:
    case fb::SqlType::kInt64:
      // The scale is tested before the width: a scaled integer of any width becomes a decimal
      // field, so its fraction is kept. Only unscaled columns get an integer field of their own
      // size.
      def.kind = column.scale != 0                    ? data::FieldKind::kBcd
                 : column.type == fb::SqlType::kInt64 ? data::FieldKind::kLargeInt
                 : column.type == fb::SqlType::kShort ? data::FieldKind::kSmallInt
                                                      : data::FieldKind::kInteger;
      break;
    case fb::SqlType::kFloat:
    case fb::SqlType::kDouble:
    case fb::SqlType::kDFloat:
      def.kind = data::FieldKind::kFloat;
      break;
    case fb::SqlType::kDate:
      def.kind = data::FieldKind::kDate;
      break;
    case fb::SqlType::kTime:
      def.kind = data::FieldKind::kTime;
      break;
    case fb::SqlType::kTimestamp:
      def.kind = data::FieldKind::kTimestamp;
      break;
    case fb::SqlType::kBoolean:
      def.kind = data::FieldKind::kBoolean;
      break;
    case fb::SqlType::kBlob:
      // Subtype 1 is Firebird's text blob; other subtypes are treated as binary.
      def.kind = column.sub_type == 1 ? data::FieldKind::kMemo : data::FieldKind::kBlob;
      break;
    default:
      def.kind = data::FieldKind::kString;  // wide numbers and the rest travel as text
      def.size = 64;
      break;
  }
  return def;
}

std::string TypeTextOf(const fb::ColumnInfo& column) {
  const fb::CharsetInfo* charset = fb::FindCharset(static_cast<int>(column.charset));
  // Differs from CharLength in passing 0 instead of the byte length when the character set is
  // unknown or single-byte. For 40 bytes it passes 10 at four bytes per character and 0 at one.
  const int char_length = charset != nullptr && charset->bytes_per_char > 1
                              ? static_cast<int>(column.length) / charset->bytes_per_char
                              : 0;
  return IBTypeToStr(SQLTypeToFieldType(static_cast<int>(column.type)), column.sub_type,
                     static_cast<int>(column.length), column.scale, 0, char_length, 0, 3, true, ServerCode{});
}

}  // namespace

namespace {

// The rows `next` fetches, each read column by column through `get`.
template <typename Next, typename Get>
std::unique_ptr<data::MemTable> TableOfRows(const std::vector<fb::ColumnInfo>& columns, Next next, Get get) {
  // The fields are defined before the table opens, and each row is then appended, filled and
  // posted. Appending leaves the table on its last row, hence the final First(). A query without
  // rows still gives an open table with its fields.
  auto table = std::make_unique<data::MemTable>();
  table->set_format_settings(BlockValueSettings());
  for (const fb::ColumnInfo& column : columns) {
    table->AddFieldDef(DefOf(column));
  }
  table->Open();
  while (next()) {
    table->Append();
    for (std::size_t i = 0; i < columns.size(); ++i) {
      table->GetField(static_cast<int>(i)).SetValue(get(i));
    }
    table->Post();
  }
  table->First();
  return table;
}

// A query's rows as `next` fetches them, each read column by column through `get`, the current
// one alone held; values take their field's form as TableOf's do when they are set.
class QueryRecords : public data::DataSet {
 public:
  QueryRecords(const std::vector<fb::ColumnInfo>& columns, std::function<bool()> next,
               std::function<fb::Value(std::size_t)> get)
      : next_(std::move(next)), get_(std::move(get)) {
    for (const fb::ColumnInfo& column : columns) {
      defs_.push_back(DefOf(column));
    }
    set_format_settings(BlockValueSettings());
    // The callbacks can only move forward, so a row that has been passed cannot be read again.
    SetUnidirectional(true);
  }

 protected:
  // The fields must be complete before the first fetch, because FetchRecord counts them and
  // converts each value through them. That first fetch puts the dataset on its first row; with an
  // empty result no row is added.
  void DoOpen() override {
    BeginFields();
    for (const data::MemTable::FieldDef& def : defs_) {
      DefineField(def.name, def.kind, def.size, def.scale);
    }
    EndFields();
    if (std::vector<fb::Value> values; FetchRecord(values)) {
      AddRow(std::move(values));
    }
  }

  bool FetchRecord(std::vector<fb::Value>& values) override {
    if (!next_()) {
      return false;
    }
    values.clear();
    for (int i = 0; i < FieldCount(); ++i) {
      // These values do not pass through a field's SetValue, as the memory table's do, so each is
      // converted here by its field.
      values.push_back(GetField(i).Convert(get_(static_cast<std::size_t>(i))));
    }
    return true;
  }

 private:
  std::vector<data::MemTable::FieldDef> defs_;
  std::function<bool()> next_;
  std::function<fb::Value(std::size_t)> get_;
};

std::unique_ptr<data::DataSet> OpenRecords(std::unique_ptr<QueryRecords> records) {
  // Opening already reads the first row, so the query must have been executed by now.
  records->Open();
  return records;
}

std::vector<std::string> ColumnTypeTexts(const std::vector<fb::ColumnInfo>& columns) {
  std::vector<std::string> texts;
  for (const fb::ColumnInfo& column : columns) {
    texts.push_back(TypeTextOf(column));
  }
  return texts;
}

}  // namespace

std::unique_ptr<data::MemTable> TableOf(fb::Statement& query) {
  // A statement without a cursor is not fetched from, so it gives a table without rows.
  return TableOfRows(
      query.Columns(), [&query] { return query.HasCursor() && query.Fetch(); },
      [&query](std::size_t i) { return query.Get(i); });
}

std::unique_ptr<data::MemTable> TableOf(odbc::OdbcStatement& query) {
  return TableOfRows(
      query.Columns(), [&query] { return query.Fetch(); }, [&query](std::size_t i) { return query.Get(i); });
}

std::unique_ptr<data::DataSet> RecordsOf(fb::Statement& query) {
  // The callbacks hold `query` by reference and live on inside the returned dataset, so the
  // statement object must outlive it. In TableOf the references end with the call.
  return OpenRecords(std::make_unique<QueryRecords>(
      query.Columns(), [&query] { return query.HasCursor() && query.Fetch(); },
      [&query](std::size_t i) { return query.Get(i); }));
}

std::unique_ptr<data::DataSet> RecordsOf(odbc::OdbcStatement& query) {
  return OpenRecords(std::make_unique<QueryRecords>(
      query.Columns(), [&query] { return query.Fetch(); }, [&query](std::size_t i) { return query.Get(i); }));
}

void TQVSBlockDataset::LoadFrom(fb::Statement& query, bool unicode) {
  type_texts_ = ColumnTypeTexts(query.Columns());
  // Assigning destroys the previous table, so a reference taken from Table() earlier is no longer
  // valid. The dataset's name, handle and user properties stay as they were.
  table_ = TableOf(query);
  unicode_ = unicode;
}

void TQVSBlockDataset::LoadFrom(odbc::OdbcStatement& query) {
  type_texts_ = ColumnTypeTexts(query.Columns());
  table_ = TableOf(query);
  unicode_ = false;  // the driver hands over text as it is
}

void TQVSBlockDataset::Replace(std::unique_ptr<data::MemTable> table, std::vector<std::string> type_texts) {
  // `table` must not be null, since Table() dereferences it. The Unicode flag keeps its earlier
  // value.
  table_ = std::move(table);
  type_texts_ = std::move(type_texts);
}

// An existing dataset comes back with its old rows until it is loaded again, and with the same
// handle, so a variable holding that handle still finds it. The items are held by pointer, so
// references to them stay valid when the list grows.
TQVSBlockDataset& TQVSBlockDatasets::Prepare(std::string_view name) {
  if (TQVSBlockDataset* existing = Find(name)) {
    return *existing;
  }
  items_.push_back(std::make_unique<TQVSBlockDataset>(base::AsciiUpper(name), next_handle_++));
  return *items_.back();
}

TQVSBlockDataset* TQVSBlockDatasets::FindByHandle(const Variant& handle) const {
  // Only a value of exactly the integer type can be a handle; a number in text form, for example,
  // finds nothing.
  if (handle.Type() != VarType::kInteger) {
    return nullptr;
  }
  const std::int32_t id = handle.ToInt32();
  for (const auto& item : items_) {
    if (item->Handle() == id) {
      return item.get();
    }
  }
  return nullptr;
}

TQVSBlockDataset* TQVSBlockDatasets::Find(std::string_view name) const {
  const std::string upper = base::AsciiUpper(name);
  for (const auto& item : items_) {
    if (item->Name() == upper) {
      return item.get();
    }
  }
  return nullptr;
}

bool TQVSBlockDatasets::Remove(std::string_view name) {
  const std::string upper = base::AsciiUpper(name);
  // Destroys the dataset, so pointers to it end here. The handle counter is not turned back, so a
  // variable still holding the old handle does not reach a dataset created later. False means
  // there was none of that name.
  return std::erase_if(items_, [&](const auto& item) { return item->Name() == upper; }) > 0;
}

}  // namespace qvs
