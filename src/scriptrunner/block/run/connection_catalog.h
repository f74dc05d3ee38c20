#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fb/statement.h"

namespace qvs {

class TQVSBlockConnection;

// Looks into the system tables of a block connection, each in a transaction of its own so that
// the connection's work stays as it is. Errors count as "no": the callers go on without them.

// True when a table of exactly this stored name exists.
bool TableExists(const TQVSBlockConnection& connection, std::string_view name);

// The table's column names in position order, each with its field type code; double-quoted with
// `quote_names`, else upper-cased; computed columns left out with `skip_computed`.
std::vector<std::pair<std::string, int>> GetTableColumns(const TQVSBlockConnection& connection,
                                                         std::string_view table, bool quote_names,
                                                         bool skip_computed);

// The CREATE TABLE text for a table shaped like `columns` of a query on a database of
// `source_dialect`: names double-quoted unless `upper_case_names` or the source is dialect 1.
std::string CreateTableText(std::string_view table_name, const std::vector<fb::ColumnInfo>& columns,
                            int source_dialect, bool upper_case_names);

// Creates that table on the connection and commits it; false when the server refused it.
bool CreateTableForQuery(const TQVSBlockConnection& connection, std::string_view table_name,
                         const std::vector<fb::ColumnInfo>& columns, int source_dialect,
                         bool upper_case_names);

}  // namespace qvs
