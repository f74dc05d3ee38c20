/*
 * Looks up tables and columns in the system tables of a block connection and creates tables shaped
 * like a query's result. Each function that touches the database starts a transaction of its own
 * on the connection's attachment, apart from the one the connection's statements use. The lookups
 * let their query go before they commit, and a database exception ends in false or a shorter list
 * instead of reaching the caller. The CREATE TABLE text is built without a database, so it can be
 * had on its own or sent straight to the server.
 */
#include "scriptrunner/block/run/connection_catalog.h"

#include <exception>

#include "base/text/ascii_case.h"
#include "fb/attachment.h"
#include "fb/charsets.h"
#include "fb/transaction.h"
#include "scriptrunner/block/run/block_connection.h"
#include "scriptrunner/toolbox/fb_types.h"

namespace qvs {
namespace {

// The same segment size goes into the type text of each column, whatever size the source blob was
// declared with.
constexpr int kBlobSegmentSize = 100;

// A quote inside the name is doubled, as a delimited SQL identifier requires: A"B becomes "A""B".
std::string DoubleQuoted(std::string_view name) {
  std::string out = "\"";
  for (const char c : name) {
    out += c;
    if (c == '"') {
      out += '"';
    }
  }
  return out + "\"";
}

// Commits what is still running; a failure to commit changes nothing the caller could use.
void CommitQuietly(fb::Transaction& transaction) {
  // An inactive transaction is left alone. Dropping the exception lets a caller still return what
  // it has already read.
  try {
    if (transaction.IsActive()) {
      transaction.Commit();
    }
  } catch (const std::exception&) {
  }
}

}  // namespace

// The name is compared as stored, without upper-casing: a table created unquoted as t1 is found as
// T1, not as t1. RDB$RELATIONS lists views too, so the name of a view also gives true.
bool TableExists(const TQVSBlockConnection& connection, std::string_view name) {
  try {
    fb::Transaction transaction(connection.Database());
    bool found = false;
    {
      // The inner scope ends the statement before its transaction is committed.
      fb::Statement query(transaction,
                          "SELECT RDB$RELATION_NAME FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = ?",
                          fb::StatementOptions{.named_params = false});
      query.SetParam(std::size_t{0}, fb::Value(std::string(name)));
      query.Execute();
      // System names can come back padded with blanks, hence the trim. Comparing again here also
      // refuses a near match: the server ignores trailing blanks, so "T1 " would find the row, but
      // the trimmed "T1" differs from it.
      found = query.Fetch() && base::Trim(query.Get(std::size_t{0}).AsString()) == name;
    }
    CommitQuietly(transaction);
    return found;
  } catch (const std::exception&) {
    return false;
  }
}

std::vector<std::pair<std::string, int>> GetTableColumns(const TQVSBlockConnection& connection,
                                                         std::string_view table, bool quote_names,
                                                         bool skip_computed) {
  // Declared outside the try block, so that rows read before an error survive it.
  std::vector<std::pair<std::string, int>> columns;
  try {
    fb::Transaction transaction(connection.Database());
    {
      // A column's type is kept with the domain that RDB$FIELD_SOURCE names, so the join to
      // RDB$FIELDS is needed for the type and for telling computed columns apart.
      fb::Statement query(
          transaction,
          std::string("SELECT RF.RDB$FIELD_NAME, F.RDB$FIELD_TYPE FROM RDB$RELATION_FIELDS RF, "
                      "RDB$FIELDS F WHERE (RF.RDB$RELATION_NAME = ?) AND "
                      "(F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE) ") +
              (skip_computed ? "AND (F.RDB$COMPUTED_BLR IS NULL) " : "") + "ORDER BY RF.RDB$FIELD_POSITION",
          fb::StatementOptions{.named_params = false});
      query.SetParam(std::size_t{0}, fb::Value(std::string(table)));
      query.Execute();
      while (query.Fetch()) {
        const std::string name = base::Trim(query.Get(std::size_t{0}).AsString());
        // A column stored as Id comes out as "Id" in quotes with quote_names and as ID without.
        // The number is the RDB$FIELD_TYPE code, not the SQL type code that fb::ColumnInfo
        // carries.
        columns.emplace_back(quote_names ? DoubleQuoted(name) : base::AsciiUpper(name),
                             static_cast<int>(query.Get(std::size_t{1}).AsInt64()));
      }
    }
    CommitQuietly(transaction);
  } catch (const std::exception&) {
    // the columns read so far stand
  }
  return columns;
}

// The table name goes into the text as given, so a name that needs quotes must arrive quoted.
std::string CreateTableText(std::string_view table_name, const std::vector<fb::ColumnInfo>& columns,
                            int source_dialect, bool upper_case_names) {
  std::string sql = "CREATE TABLE " + std::string(table_name) + " (\r\n";
  for (std::size_t i = 0; i < columns.size(); ++i) {
    const fb::ColumnInfo& column = columns[i];
    // The alias wins, so a renamed or computed column gets the name the query shows for it.
    const std::string& name = column.alias.empty() ? column.name : column.alias;
    const int field_type = SQLTypeToFieldType(static_cast<int>(column.type));
    // Text columns keep their width in characters, not in the bytes of a multi-byte set.
    const fb::CharsetInfo* charset = fb::FindCharset(static_cast<int>(column.charset));
    // A 40-byte column in a set of 4 bytes per character gives 10 characters. Single-byte and
    // unknown sets pass 0.
    const int char_length = charset != nullptr && charset->bytes_per_char > 1
                                ? static_cast<int>(column.length) / charset->bytes_per_char
                                : 0;
    // Dialect 1 has no quoted identifiers, so names from such a source are upper-cased even when
    // the caller wants their case kept.
    sql += "    " + (upper_case_names || source_dialect == 1 ? base::AsciiUpper(name) : DoubleQuoted(name)) +
           " " +
           IBTypeToStr(field_type, column.sub_type, static_cast<int>(column.length), column.scale,
                       kBlobSegmentSize, char_length, 0, source_dialect, true, ServerCode{});
    sql += i + 1 < columns.size() ? ",\r\n" : "";
  }
  return sql + ")";
}

bool CreateTableForQuery(const TQVSBlockConnection& connection, std::string_view table_name,
                         const std::vector<fb::ColumnInfo>& columns, int source_dialect,
                         bool upper_case_names) {
  try {
    fb::Transaction transaction(connection.Database());
    // Building the text, running it and committing share one try block, so a failure in any of the
    // three gives false. True means that the commit has gone through.
    transaction.ExecuteImmediate(CreateTableText(table_name, columns, source_dialect, upper_case_names));
    transaction.Commit();
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace qvs
