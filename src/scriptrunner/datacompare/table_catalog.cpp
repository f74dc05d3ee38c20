/*
 * Reads table names, key columns, stored columns and foreign keys from the Firebird system tables.
 * Each lookup hands its SQL and a row handler to ForEachRow, which starts the transaction if
 * needed, binds the table name and fetches row by row. The handlers collect into local variables
 * of the lookup, which is sound because they run before ForEachRow returns. Table names are
 * compared exactly, so callers should pass the stored name that FindTable returns.
 */
#include "scriptrunner/datacompare/table_catalog.h"

#include <functional>

#include "base/text/ascii_case.h"
#include "fb/statement.h"
#include "fb/transaction.h"

namespace qvs {
namespace {

using RowHandler = std::function<bool(const fb::Statement&)>;

// Runs a catalog query with the table name as its one parameter; the handler returns false to stop.
void ForEachRow(fb::Transaction& transaction, const std::string& sql, const std::string& table,
                const RowHandler& handle) {
  transaction.EnsureStarted();
  fb::Statement query(transaction, sql);
  // ForeignKeyPairs has no marker in its query and passes an empty name, which is then not bound.
  if (query.ParamCount() > 0) {
    query.SetParam(std::size_t{0}, fb::Value(table));
  }
  query.Execute();
  while (query.Fetch()) {
    if (!handle(query)) {
      // The handler has seen enough: the cursor is closed with rows possibly still unread.
      query.Close();
      return;
    }
  }
}

// System tables may pad names with blanks, so the right end is trimmed; otherwise comparisons with
// other names would fail. Null becomes an empty string.
std::string Text(const fb::Statement& query, std::size_t column) {
  return query.IsNull(column) ? std::string() : base::TrimRight(query.Get(column).AsString());
}

// Null becomes 0, so a caller that must tell the two apart has to ask IsNull itself.
int Int(const fb::Statement& query, std::size_t column) {
  return query.IsNull(column) ? 0 : static_cast<int>(query.Get(column).AsInt64());
}

}  // namespace

std::optional<std::string> FindTable(fb::Transaction& transaction, const std::string& name) {
  // The exact name goes first, so a quoted mixed-case table wins over its upper-case namesake. For
  // "Orders" the lookups are "Orders", then "ORDERS". Just ASCII letters are raised.
  for (const std::string& candidate : {name, base::AsciiUpper(name)}) {
    bool found = false;
    // One row settles the question, so the handler stops at the first.
    ForEachRow(transaction, "select rdb$relation_name from rdb$relations where rdb$relation_name = ?",
               candidate, [&found](const fb::Statement&) {
                 found = true;
                 return false;
               });
    if (found) {
      return candidate;
    }
  }
  return std::nullopt;
}

std::vector<std::string> KeyFieldNames(fb::Transaction& transaction, const std::string& table,
                                       int unique_key_mode) {
  std::vector<std::string> fields;
  ForEachRow(transaction,
             "select i.rdb$field_name\n"
             "from rdb$relation_constraints rc, rdb$index_segments i\n"
             "where (i.rdb$index_name = rc.rdb$index_name) and\n"
             "(rc.rdb$constraint_type = 'PRIMARY KEY')\n"
             "and (rc.rdb$relation_name = ?)\n"
             "order by i.rdb$field_position",
             table, [&fields](const fb::Statement& row) {
               fields.push_back(Text(row, 0));
               return true;
             });
  // The system table test ignores case. Mode 1 allows the fallback for "rdb$relations" but not for
  // "ORDERS"; mode 2 allows it for both, and other values for neither.
  const bool unique_allowed =
      unique_key_mode == 2 || (unique_key_mode == 1 && base::AsciiUpper(table).starts_with("RDB$"));
  // A primary key wins whatever the mode is.
  if (!fields.empty() || !unique_allowed) {
    return fields;
  }
  std::string first_index;
  // Rows come sorted by index name, then by position, so "first" means first by name and not by
  // creation. With UQ_A on X, Y and UQ_B on Z the result is X, Y: the row of UQ_B ends the
  // reading. Without the sort, columns of different constraints could mix.
  ForEachRow(transaction,
             "select i.rdb$index_name, i.rdb$field_name\n"
             "from rdb$relation_constraints rc, rdb$index_segments i\n"
             "where (i.rdb$index_name = rc.rdb$index_name) and\n"
             "(rc.rdb$constraint_type = 'UNIQUE')\n"
             "and (rc.rdb$relation_name = ?)\n"
             "order by i.rdb$index_name, i.rdb$field_position",
             table, [&](const fb::Statement& row) {
               const std::string index = Text(row, 0);
               if (first_index.empty()) {
                 first_index = index;
               } else if (index != first_index) {
                 return false;
               }
               fields.push_back(Text(row, 1));
               return true;
             });
  return fields;
}

std::vector<TableField> StoredFields(fb::Transaction& transaction, const std::string& table,
                                     bool with_blobs) {
  std::vector<TableField> fields;
  // A column's own COLLATE overrides its domain's.
  ForEachRow(transaction,
             "SELECT RF.RDB$FIELD_NAME, F.RDB$FIELD_TYPE, F.RDB$COMPUTED_SOURCE, F.RDB$DIMENSIONS,\n"
             "F.RDB$CHARACTER_LENGTH, F.RDB$CHARACTER_SET_ID,\n"
             "COALESCE(RF.RDB$COLLATION_ID, F.RDB$COLLATION_ID, 0), CS.RDB$CHARACTER_SET_NAME,\n"
             "CO.RDB$COLLATION_NAME\n"
             "FROM RDB$RELATION_FIELDS RF\n"
             "JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE\n"
             "LEFT JOIN RDB$CHARACTER_SETS CS ON CS.RDB$CHARACTER_SET_ID = F.RDB$CHARACTER_SET_ID\n"
             "LEFT JOIN RDB$COLLATIONS CO ON CO.RDB$CHARACTER_SET_ID = F.RDB$CHARACTER_SET_ID\n"
             "  AND CO.RDB$COLLATION_ID = COALESCE(RF.RDB$COLLATION_ID, F.RDB$COLLATION_ID, 0)\n"
             "WHERE RF.RDB$RELATION_NAME = ?\n"
             "ORDER BY RF.RDB$FIELD_POSITION",
             table, [&](const fb::Statement& row) {
               // The numbers are positions in the select list above, and the values follow the
               // member order of TableField. A change to either list must be made in both. The
               // outer joins keep columns that have no character set, such as integers; their set
               // and collation names come out empty.
               TableField field{Text(row, 0), fb::FieldTypeCodeOf(Int(row, 1)),
                                Int(row, 4),  Int(row, 5),
                                Int(row, 6),  Text(row, 7),
                                Text(row, 8)};
               // A computed column is known by its source being present, whatever the text is,
               // hence the null test on the row and not a test for an empty string.
               const bool computed = !row.IsNull(2);
               const bool array = Int(row, 3) > 0;
               // A BLOB passes just with with_blobs; computed columns and arrays are dropped in
               // either case.
               if (!computed && !array && (with_blobs || field.type != fb::FieldTypeCode::kBlob)) {
                 fields.push_back(std::move(field));
               }
               return true;
             });
  return fields;
}

std::vector<std::pair<std::string, std::string>> ForeignKeyPairs(fb::Transaction& transaction) {
  std::vector<std::pair<std::string, std::string>> pairs;
  // Constraint A is the foreign key and C the key it refers to, linked through B. DISTINCT folds
  // several foreign keys between the same two tables into one pair. A table that refers to itself
  // gives a pair of equal names.
  ForEachRow(transaction,
             "select DISTINCT A.RDB$RELATION_NAME, C.RDB$RELATION_NAME\n"
             "from RDB$REF_CONSTRAINTS B, RDB$RELATION_CONSTRAINTS A, RDB$RELATION_CONSTRAINTS C\n"
             "where (A.RDB$CONSTRAINT_TYPE = 'FOREIGN KEY') and\n"
             "(A.RDB$CONSTRAINT_NAME = B.RDB$CONSTRAINT_NAME) and\n"
             "(B.RDB$CONST_NAME_UQ=C.RDB$CONSTRAINT_NAME)",
             {}, [&pairs](const fb::Statement& row) {
               pairs.emplace_back(Text(row, 0), Text(row, 1));
               return true;
             });
  return pairs;
}

}  // namespace qvs
